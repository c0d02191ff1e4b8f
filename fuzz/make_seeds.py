#!/usr/bin/env python3
"""Writes the seeds of the catalog harness that hold damaged directory files, as old disks leave
them: files cut short, headers whose last entry index L is out of step with the entries, zeroed
and repeated entries. Each seed is the harness's input: the project file's bytes, "@@@@\\n", the
MASTER file's bytes, "@@@@\\n", the console input. Run it from anywhere: python3 fuzz/make_seeds.py
"""
import os
import re
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "catalog")
CUT = b"@@@@\n"


def formats():
    """The directory file's numbers as src/files/format.h defines them (plain numbers and names
    of other numbers; the macros made with expressions are not needed here)."""
    found = {}
    with open(os.path.join(HERE, "..", "src", "files", "format.h")) as f:
        for line in f:
            m = re.match(r"#define (\w+) (\w+)\b", line)
            if m and m.group(2).isdigit():
                found[m.group(1)] = int(m.group(2))
            elif m and m.group(2) in found:
                found[m.group(1)] = found[m.group(2)]
    return found


F = formats()
RECORD = F["DIR_RECORD_BYTES"]
ENTRY = F["DIR_ENTRY_BYTES"]
PER_RECORD = F["DIR_ENTRIES_PER_RECORD"]
FLAGS = F["ENTRY_BITS_OFF"]  # BITS, STATUS, then TYPE and the other words of an entry
LAST = F["HEADER_LAST_OFF"]


def name_of(i):
    return "M%02d" % i


def entry(name, type_=2, subj=0, item=0):
    """A map entry as ADD enters it for a map of a type outside 5 to 9."""
    e = bytearray(ENTRY)
    raw = name.encode("ascii")[:10]
    e[0:len(raw)] = raw
    struct.pack_into("<hhhhhhh", e, FLAGS, 1, type_, 0, subj, item, 0, 0)
    return bytes(e)


def catalog(maps, last=None):
    """A directory file of whole records holding maps M00, M01, ...; L = maps + 1 unless given."""
    entries = maps + 1
    records = (entries + PER_RECORD - 1) // PER_RECORD
    b = bytearray(records * RECORD)
    struct.pack_into("<h", b, LAST, maps + 1 if last is None else last)
    for i in range(maps):
        off = (i + 1) * ENTRY
        b[off:off + ENTRY] = entry(name_of(i), type_=1 + i % 18, subj=3, item=i)
    return b


def set_last(b, last):
    b = bytearray(b)
    struct.pack_into("<h", b, LAST, last)
    return b


def zero_entry(b, e):
    """Entry e (1-based) made all zeros."""
    b = bytearray(b)
    off = (e - 1) * ENTRY
    b[off:off + ENTRY] = bytes(ENTRY)
    return b


def repeat_entry(b, e):
    """Entry e + 1 made a copy of entry e."""
    b = bytearray(b)
    off = (e - 1) * ENTRY
    b[off + ENTRY:off + 2 * ENTRY] = b[off:off + ENTRY]
    return b


def script(last_name, first_name="M00"):
    """ADD of a new name and of an existing one, FIND, LIST, DELETE of the first and the last map,
    then FIND and LIST again and FINISH."""
    return ("2 NEW\n2 M01\n3 M02\n4\n5 %s\n5 %s\n3 %s\n4\n1\n" % (first_name, last_name, last_name)).encode()


def damages():
    """(name, damaged directory file, name of its last map) for each damage."""
    eight = catalog(8)
    twenty_four = catalog(24)
    one_record = catalog(15)
    yield "cut-header-1", eight[:1], name_of(7)
    yield "cut-header-17", eight[:17], name_of(7)
    yield "cut-header-31", eight[:31], name_of(7)
    yield "cut-in-record-1", eight[:300], name_of(7)           # the 8 maps and 12 bytes of entry 10
    yield "cut-in-record-2", twenty_four[:700], name_of(23)     # inside entry 22 of 25
    yield "cut-at-record-end", twenty_four[:RECORD], name_of(23)  # L = 25 counts record 2 as well
    yield "last-below-one", set_last(eight, -3), name_of(7)
    yield "header-of-zeros", zero_entry(twenty_four, 1), name_of(23)  # L = 0 before record 2's maps
    yield "last-past-file", set_last(one_record, 40), name_of(14)
    yield "last-32766", set_last(one_record, 32766), name_of(14)
    yield "last-32767", set_last(one_record, 32767), name_of(14)
    yield "zero-entry", zero_entry(eight, 5), name_of(7)       # between M02 and M04
    yield "repeated-entry", repeat_entry(eight, 4), name_of(7)  # M02 twice, M03 gone


def main():
    os.makedirs(OUT, exist_ok=True)
    good = bytes(catalog(8))
    seeds = {}
    for name, damaged, last in damages():
        damaged = bytes(damaged)
        assert CUT not in damaged
        # The project file damaged, no MASTER file's bytes (an empty file: start-up initializes it).
        seeds["project-" + name] = damaged + CUT + CUT + script(last)
        # The MASTER file damaged beside a sound project file of 8 maps.
        seeds["master-" + name] = good + CUT + damaged + CUT + script(name_of(7))
    # The commands one at a time on the longest catalogs, where each one walks the whole range.
    for last in (32766, 32767):
        damaged = bytes(set_last(catalog(15), last))
        for cmd, text in (("add-new", "2 NEW\n"), ("add-existing", "2 M01\n"), ("find", "3 M14\n3 NEW\n"),
                          ("list", "4\n"), ("delete-first", "5 M00\n"), ("delete-last", "5 M14\n")):
            seeds["project-last-%d-%s" % (last, cmd)] = damaged + CUT + CUT + text.encode() + b"1\n"
    for name, data in sorted(seeds.items()):
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)
    print("%d seeds in %s" % (len(seeds), os.path.relpath(OUT)))


if __name__ == "__main__":
    main()
