#!/usr/bin/python3
"""An independent reader of catalogue files, for the tests: reads a catalogue
with olefile (not our storage code) and prints every element, the root
header, the global record, every bucket with its records field by field,
every lookup stream, the disc list and the attachments, one item per line.

Usage: catalogue_peer.py CATALOGUE [FIELD-NAME...]
Field hashes are printed as names when they match one of the given names.
"""
import json
import struct
import sys

import olefile

BUCKET_MAGIC = 0x19599197


def field_hash(name):
    h = 0
    for b in name.encode("utf-8"):
        if b > 127:
            b -= 256
        h = (h * 33 + b) & 0xFFFFFFFF
    return h


class Reader:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def take(self, n):
        if self.pos + n > len(self.data):
            raise ValueError("ends early at %d" % self.pos)
        piece = self.data[self.pos:self.pos + n]
        self.pos += n
        return piece

    def u16(self):
        return struct.unpack("<H", self.take(2))[0]

    def u32(self):
        return struct.unpack("<I", self.take(4))[0]

    def i32(self):
        return struct.unpack("<i", self.take(4))[0]

    def text(self):
        n = self.take(1)[0]
        if n == 0xFF:
            n = self.u16()
            if n == 0xFFFF:
                n = self.u32()
        return self.take(n).decode("utf-8", "replace")


def value_text(kind, r):
    if kind == 3:
        return "i %d" % r.i32()
    if kind == 8:
        return "t " + json.dumps(r.text(), ensure_ascii=False)
    raise ValueError("kind %d" % kind)


def print_record(r, names, indent):
    for _ in range(r.u32()):
        h = r.u32()
        kind = r.u16()
        print("%sfield %s %s" % (indent, names.get(h, "#%08x" % h), value_text(kind, r)))


def main():
    path = sys.argv[1]
    names = {field_hash(n): n for n in sys.argv[2:]}
    ole = olefile.OleFileIO(path)
    for entry in sorted(ole.listdir(streams=True, storages=True)):
        p = "/".join(entry)
        if ole.get_type(entry) == olefile.STGTY_STREAM:
            print("element %s stream %d" % (p, ole.get_size(entry)))
        else:
            print("element %s storage" % p)
    root = ole.openstream("root").read()
    print("root %08x %08x %d" % struct.unpack("<III", root[:12]))
    print("global")
    print_record(Reader(ole.openstream("global").read()), names, "  ")
    for entry in sorted(ole.listdir(streams=True, storages=False)):
        if len(entry) == 2 and entry[0] == "cd_data" and len(entry[1]) == 4 and entry[1][3] == "-":
            r = Reader(ole.openstream(entry).read())
            if r.u32() != BUCKET_MAGIC:
                raise ValueError("bad bucket magic")
            n = r.u32()
            ids = []
            for _ in range(n):
                disc, used, a, b = struct.unpack("<IIII", r.take(16))
                ids.append("%08x/%d/%d/%d" % (disc, used, a, b))
            print("bucket %s %s" % (entry[1], " ".join(ids)))
            for disc in ids:
                print("  record %s" % disc[:8])
                print_record(r, names, "    ")
        elif len(entry) == 2 and entry[0] == "cd_data":
            print("attachment %s %s" % (entry[1], ole.openstream(entry).read().hex()))
        elif len(entry) == 1 and entry[0].startswith("lookup_"):
            print_lookup(entry[0][7:], ole.openstream(entry).read())
        elif entry == ["disc_list"]:
            print_disc_list(ole.openstream(entry).read())


def print_lookup(name, data):
    # A table is a cache written after the discs: one cut short by a crash
    # is never current, and is rebuilt at its next use.
    lines = []
    r = Reader(data)
    try:
        lines.append("lookup %s %d" % (name, r.u32()))
        for _ in range(r.u32()):
            kind = r.u16()
            value = "-" if kind == 0 else value_text(kind, r)
            keys = ["%08x" % r.u32() for _ in range(r.u32())]
            lines.append("  group %s keys %s" % (value, ",".join(keys)))
    except ValueError:
        lines = ["lookup %s cut short" % name]
    print("\n".join(lines))


def print_disc_list(data):
    # A cache like the tables: what the letter pages list of every disc.
    lines = []
    r = Reader(data)
    try:
        lines.append("disc_list %d" % r.u32())
        for _ in range(r.u32()):
            disc = r.u32()
            artist = r.text()
            lines.append("  disc %08x %s %s" % (disc, json.dumps(artist, ensure_ascii=False),
                                                  json.dumps(r.text(), ensure_ascii=False)))
    except ValueError:
        lines = ["disc_list cut short"]
    print("\n".join(lines))


if __name__ == "__main__":
    main()
