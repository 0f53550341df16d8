"""Runs `tunetool toc IMAGE --json` and checks the object against the disc's
CDDB file, which the image generator wrote from the same description."""
import json
import re
import subprocess
import sys

tool, image, xmcd = sys.argv[1:4]
toc = json.loads(subprocess.run([tool, "toc", image, "--json"], check=True,
                                capture_output=True, text=True).stdout)
with open(xmcd, encoding="utf-8") as f:
    cddb = f.read()

assert re.fullmatch(r"[0-9a-f]{8}", toc["discid"]), toc["discid"]
assert f"DISCID={toc['discid']}\n" in cddb, "disc id differs from the CDDB file"
offsets = [int(x) for x in re.findall(r"^#\t(\d+)$", cddb, re.M)]
assert [t["offset"] for t in toc["tracks"]] == offsets, (toc["tracks"], offsets)
assert [t["number"] for t in toc["tracks"]] == list(range(1, len(offsets) + 1))
assert all(t["audio"] is True for t in toc["tracks"])
seconds = int(re.search(r"Disc length: (\d+) seconds", cddb).group(1))
assert toc["seconds"] == seconds == toc["leadout"] // 75
assert toc["query"] == "cddb query %s %d %s %d" % (
    toc["discid"], len(offsets), " ".join(map(str, offsets)), seconds)
print("ok", toc["discid"])
