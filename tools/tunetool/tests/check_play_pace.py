"""`tunetool play` to the null output plays in real time: a track of two
seconds takes two seconds, and the position stops at the next track.

    check_play_pace.py TUNETOOL DISCIMAGE
"""
import os
import re
import subprocess
import sys
import tempfile
import time

tool, discimage = sys.argv[1:3]
with tempfile.TemporaryDirectory() as folder:
    description = os.path.join(folder, "pace.disc")
    with open(description, "w") as f:
        f.write("track silence 1\ntrack silence 2\ntrack silence 1\n")
    cue = os.path.join(folder, "pace.cue")
    subprocess.run([discimage, description, cue], check=True)
    started = time.monotonic()
    result = subprocess.run([tool, "play", cue, "--track", "2", "--output", "null"],
                            capture_output=True, text=True, timeout=30)
    took = time.monotonic() - started
    assert result.returncode == 0, result.stderr
    assert re.search(r"Track 03  00:00.00   [A-Z]: \(.*pace.cue\)\n$", result.stdout), result.stdout
    assert took >= 1.8, "two seconds of track played in %.3f s" % took
    print("ok %.2f s" % took)
