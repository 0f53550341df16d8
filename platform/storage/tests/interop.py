#!/usr/bin/python3
"""Interoperability of our compound files with two other implementations.

  interop.py ours-to-olefile CFBGEN CFBDUMP   files we write, read by olefile
  interop.py ours-to-gsf     CFBGEN CFBDUMP   files we write, read by gsf
  interop.py gsf-to-ours     CFBGEN CFBDUMP   files gsf writes, read by us
  interop.py olefile-to-ours CFBGEN CFBDUMP   olefile's in-place writes, read by us

Every check compares element trees as lines "D path" / "F path size crc32".
"""
import os
import subprocess
import sys
import tempfile
import zlib

import olefile

_BASE = bytes((7 * j) & 0xFF for j in range(512))
_SHIFT = [bytes((x + k) & 0xFF for x in range(256)) for k in range(256)]


def pattern(seed, n):
    """The bytes of testing::Pattern(seed, n)."""
    blocks = []
    for b in range((n + 511) // 512):
        blocks.append(_BASE.translate(_SHIFT[(seed * 131 + b) & 0xFF]))
    return b"".join(blocks)[:n]


def line_for(path, data):
    return "F %s %d %08x" % (path, len(data), zlib.crc32(data) & 0xFFFFFFFF)


class Model:
    """What a cfbgen description should produce."""

    def __init__(self):
        self.items = {}

    def apply(self, line):
        parts = line.split()
        op, path = parts[0], parts[1]
        if op == "D":
            self.remove(path)
            self.items[path] = None
        elif op == "F":
            self.remove(path)
            self.items[path] = bytearray(pattern(int(parts[3]), int(parts[2])))
        elif op == "W":
            offset, size, seed = int(parts[2]), int(parts[3]), int(parts[4])
            data = self.items[path]
            if len(data) < offset + size:
                data.extend(bytes(offset + size - len(data)))
            data[offset:offset + size] = pattern(seed, size)
        elif op == "T":
            data, size = self.items[path], int(parts[2])
            del data[size:]
            data.extend(bytes(size - len(data)))
        elif op == "X":
            self.remove(path)

    def remove(self, path):
        low = path.lower()
        for key in list(self.items):
            if key.lower() == low or key.lower().startswith(low + "/"):
                del self.items[key]

    def lines(self):
        return sorted(("D " + p) if d is None else line_for(p, bytes(d)) for p, d in self.items.items())


# Descriptions of test files: tiny and large streams, nested storages, the
# mini stream cutoff, removals and rewrites, and a file past the 109 FAT
# sectors of the header (DIFAT sectors).
CASES = {
    "tiny": ["F a 1 1", "F b 0 2", "F c 63 3", "F d 64 4"],
    "nested": ["D cd_data", "D cd_data/inner", "F cd_data/inner/deep 5000 1", "F root 12 2",
               "D win_cd_data", "F cd_data/7A0- 300 3", "F global 4 4"],
    "cutoff": ["F m4095 4095 1", "F m4096 4096 2", "F m4097 4097 3", "F grow 100 4", "W grow 100 5000 5",
               "F shrink 9000 6", "T shrink 4000", "F back 5000 7", "T back 4096", "T back 4095"],
    "rewritten": ["F keep 3000 1", "F big 200000 2", "X big", "F big 150000 3", "D s", "F s/x 10 4", "X s",
                  "F small 100 5", "W small 50 20 6", "T keep 100"],
    "many": ["F n%d %d %d" % (i, (i * 37) % 700, i) for i in range(300)] + ["X n%d" % i for i in range(0, 300, 3)],
    "sorted": ["F %03X- 8 %d" % (i, i) for i in range(0, 4096, 2)] + ["X %03X-" % i for i in range(0, 4096, 6)],
    "large": ["F huge %d 1" % (9 * 1024 * 1024), "F after 5000 2", "D d", "F d/mid %d 3" % (300 * 1024)],
}


def generate(cfbgen, path, lines, image=False):
    args = [cfbgen, "--image", path] if image else [cfbgen, path]
    subprocess.run(args, input="\n".join(lines) + "\n", text=True, check=True)
    model = Model()
    for line in lines:
        model.apply(line)
    return model.lines()


def ours(cfbdump, path):
    out = subprocess.run([cfbdump, path], capture_output=True, text=True, check=True).stdout
    return sorted(out.splitlines())


def olefile_lines(path):
    ole = olefile.OleFileIO(path)
    try:
        lines = []
        for parts in ole.listdir(streams=True, storages=True):
            name = "/".join(parts)
            if ole.get_type(parts) == olefile.STGTY_STORAGE:
                lines.append("D " + name)
            else:
                lines.append(line_for(name, ole.openstream(parts).read()))
        return sorted(lines)
    finally:
        ole.close()


def gsf_lines(path):
    out = subprocess.run(["gsf", "list", path], capture_output=True, text=True, check=True).stdout
    lines = []
    for row in out.splitlines()[1:]:
        fields = row.split()
        if not fields or fields[-1] == "*root*":
            continue
        kind, size, name = fields[0], int(fields[-2]), fields[-1]
        if kind == "d":
            lines.append("D " + name)
        else:
            data = subprocess.run(["gsf", "cat", path, name], capture_output=True, check=True).stdout
            if len(data) != size:
                raise AssertionError("gsf list says %d bytes for %s, cat gives %d" % (size, name, len(data)))
            lines.append(line_for(name, data))
    return sorted(lines)


def compare(what, expected, got):
    if expected != got:
        missing = [l for l in expected if l not in got]
        extra = [l for l in got if l not in expected]
        raise AssertionError("%s differs\n  missing: %s\n  extra: %s" % (what, missing[:10], extra[:10]))


def as_gsf_lists(lines):
    """gsf's list shows a storage without children like an empty stream."""
    out = []
    for line in lines:
        if line.startswith("D ") and not any(l.split()[1].startswith(line[2:] + "/") for l in lines):
            out.append(line_for(line[2:], b""))
        else:
            out.append(line)
    return sorted(out)


def ours_to_peer(cfbgen, cfbdump, reader, work):
    # Each case as written element by element, and as a compacted copy
    # written whole.
    for name, lines in CASES.items():
        for image in (False, True):
            label = name + (" (copy written whole)" if image else "")
            path = os.path.join(work, name + (".image" if image else "") + ".cfb")
            expected = generate(cfbgen, path, lines, image)
            compare(label + ": our reading", expected, ours(cfbdump, path))
            compare(label + ": peer reading", as_gsf_lists(expected) if reader is gsf_lines else expected,
                    reader(path))
            print("ok", label)


def gsf_to_ours(cfbgen, cfbdump, work):
    src = os.path.join(work, "src")
    sizes = {"empty": 0, "one": 1, "m4095": 4095, "m4096": 4096, "m4097": 4097, "big": 300000,
             "sub/x": 10, "sub/deeper/y": 70000, "sub/deeper/z": 5}
    expected = []
    for rel, size in sizes.items():
        full = os.path.join(src, rel)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        data = pattern(len(rel), size)
        with open(full, "wb") as f:
            f.write(data)
        expected.append(line_for(rel, data))
    expected += ["D sub", "D sub/deeper"]
    # A large file as well, for a FAT beyond the header's list.
    with open(os.path.join(src, "large"), "wb") as f:
        data = pattern(77, 8 * 1024 * 1024 + 12345)
        f.write(data)
    expected.append(line_for("large", data))
    path = os.path.join(work, "gsf.ole")
    entries = sorted(os.listdir(src))
    subprocess.run(["gsf", "createole", path] + entries, cwd=src, check=True, capture_output=True)
    compare("gsf file: our reading", sorted(expected), ours(cfbdump, path))
    # And we can change it: olefile and gsf still read it afterwards.
    subprocess.run([cfbgen, "--open", path], input="W sub/x 0 10 9\nF added 6000 8\nX big\n", text=True, check=True)
    changed = [l for l in expected if not l.startswith("F sub/x ") and not l.startswith("F big ")]
    changed += [line_for("sub/x", pattern(9, 10)), line_for("added", pattern(8, 6000))]
    compare("gsf file changed by us: olefile", sorted(changed), olefile_lines(path))
    compare("gsf file changed by us: gsf", as_gsf_lists(sorted(changed)), gsf_lines(path))
    print("ok gsf")


def olefile_to_ours(cfbgen, cfbdump, work):
    # olefile writes stream contents in place (same size), in a file made by
    # us and one made by gsf.
    path = os.path.join(work, "ours.cfb")
    expected = generate(cfbgen, path, CASES["nested"] + ["F big 70000 9"])
    ole = olefile.OleFileIO(path, write_mode=True)
    ole.write_stream("root", pattern(50, 12))
    ole.write_stream("cd_data/inner/deep", pattern(51, 5000))
    ole.write_stream("big", pattern(52, 70000))
    ole.close()
    updates = {"root": pattern(50, 12), "cd_data/inner/deep": pattern(51, 5000), "big": pattern(52, 70000)}
    expected = sorted([l for l in expected if l.split()[1] not in updates] +
                      [line_for(p, d) for p, d in updates.items()])
    compare("olefile in-place writes: our reading", expected, ours(cfbdump, path))

    src = os.path.join(work, "src2")
    os.makedirs(src)
    for rel, size in {"a": 100, "b": 8000}.items():
        with open(os.path.join(src, rel), "wb") as f:
            f.write(bytes(size))
    gsf_path = os.path.join(work, "gsf2.ole")
    subprocess.run(["gsf", "createole", gsf_path, "a", "b"], cwd=src, check=True, capture_output=True)
    ole = olefile.OleFileIO(gsf_path, write_mode=True)
    ole.write_stream("a", pattern(60, 100))
    ole.write_stream("b", pattern(61, 8000))
    ole.close()
    compare("olefile writes in a gsf file: our reading",
            sorted([line_for("a", pattern(60, 100)), line_for("b", pattern(61, 8000))]), ours(cfbdump, gsf_path))
    print("ok olefile")


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    mode, cfbgen, cfbdump = sys.argv[1:]
    with tempfile.TemporaryDirectory(prefix="storage-interop-") as work:
        if mode == "ours-to-olefile":
            ours_to_peer(cfbgen, cfbdump, olefile_lines, work)
        elif mode == "ours-to-gsf":
            ours_to_peer(cfbgen, cfbdump, gsf_lines, work)
        elif mode == "gsf-to-ours":
            gsf_to_ours(cfbgen, cfbdump, work)
        elif mode == "olefile-to-ours":
            olefile_to_ours(cfbgen, cfbdump, work)
        else:
            print(__doc__)
            return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
