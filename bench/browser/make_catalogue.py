#!/usr/bin/env python3
"""Makes a catalogue of generated discs the way a person does: CDDB disc
files imported with `rekkatool import-xmcd`, one import per category.

    make_catalogue.py REKKATOOL CATALOGUE DISCS

Artists spread over every letter, the digits and other characters; a few
titles hold markup and non-ASCII letters, so that the pages show escaping.
"""
import os
import random
import subprocess
import sys
import tempfile

CATEGORIES = ["rock", "jazz", "classical", "folk", "blues", "misc"]
SYLLABLES = ["ra", "mo", "ki", "lu", "ten", "sa", "vo", "dre", "an", "el", "or",
             "ys", "qua", "ze", "bo", "ni", "ha", "pe", "gri", "to"]
ODD_STARTS = ["Ørsted", "Élan", "¡Viva", "'Round", "(Hidden)"]


def word(rng, n):
    return "".join(rng.choice(SYLLABLES) for _ in range(n))


def artist_name(rng, i):
    if i % 53 == 0:
        return "%d %s" % (rng.randint(1, 99), word(rng, 2).capitalize())
    if i % 61 == 0:
        return "%s %s" % (rng.choice(ODD_STARTS), word(rng, 2).capitalize())
    first = word(rng, 2)
    first = chr(ord("A") + i % 26) + first[1:]
    return "%s %s" % (first, word(rng, 3).capitalize())


def disc(rng, i, artist, title):
    tracks = 8 + i % 9
    out = ["# xmcd", "#", "# Track frame offsets:"]
    offset = 150
    lengths = []
    for _ in range(tracks):
        out.append("#\t%d" % offset)
        seconds = 120 + rng.randint(0, 300)
        lengths.append(seconds)
        offset += seconds * 75
    total = offset // 75 + 2
    out += ["#", "# Disc length: %d seconds" % total, "#", "# Revision: 1",
            "# Submitted via: generator 1.0", "#"]
    disc_id = ((i % 255) << 24) | ((1800 + i // 255) % 0xFFFF) << 8 | tracks
    out.append("DISCID=%08x" % disc_id)
    out.append("DTITLE=%s / %s" % (artist, title))
    out.append("DYEAR=%d" % (1960 + i % 60))
    out.append("DGENRE=%s" % CATEGORIES[i % len(CATEGORIES)].capitalize())
    for t in range(tracks):
        out.append("TTITLE%d=%s %s" % (t, word(rng, 2).capitalize(), word(rng, 2)))
    out.append("EXTD=Generated disc %d." % i)
    for t in range(tracks):
        out.append("EXTT%d=" % t)
    out.append("PLAYORDER=")
    return "\n".join(out) + "\n"


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    tool, catalogue, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
    rng = random.Random(count)
    artists = [artist_name(rng, i) for i in range(max(1, count // 4))]
    with tempfile.TemporaryDirectory() as folder:
        files = {c: open(os.path.join(folder, c + ".xmcd"), "w", encoding="utf-8")
                 for c in CATEGORIES}
        for i in range(count):
            artist = artists[rng.randrange(len(artists))]
            title = "%s %s" % (word(rng, 2).capitalize(), word(rng, 1))
            if i % 97 == 0:
                title = "<b>Bold</b> & <i>Loud</i> %d" % i
            files[CATEGORIES[i % len(CATEGORIES)]].write(disc(rng, i, artist, title))
        for f in files.values():
            f.close()
        subprocess.run([tool, "create", catalogue], check=True, stdout=subprocess.DEVNULL)
        for c in CATEGORIES:
            subprocess.run([tool, "import-xmcd", catalogue, "--category", c, "--existing",
                            "update", os.path.join(folder, c + ".xmcd")], check=True,
                           stdout=subprocess.DEVNULL)


if __name__ == "__main__":
    main()
