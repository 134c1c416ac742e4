#!/usr/bin/python3
"""Reference table of structure seminvariants for the tests of the
seminvariants section (tests/relations/seminv/data/ssref.txt).

The groups are all the symbols of tests/crystal/data/spgref.txt (every
setting the interpreter reads, which covers every crystal family and lattice
type), each rebuilt in cctbx from the centring vectors and operators listed
there. cctbx's sgtbx.structure_seminvariants then decides, for every
reflection with |h|, |k|, |l| <= 4 (one of each Friedel pair: first non-zero
index positive), whether it is a structure seminvariant; reflections that
the group extinguishes are marked apart.

One line per symbol:  symbol|ss|absent
  ss, absent: one bit per reflection, in the order h = 0..4, k = -4..4,
  l = -4..4, skipping those that are not the first of their Friedel pair
  (and 0 0 0); written as hexadecimal digits, four reflections a digit,
  the first reflection in the digit's highest bit, the last digit padded
  with zero bits.

Run with /usr/bin/python3 from the project root (Debian's python3-cctbx);
the program and its tests never need Python.
"""
import itertools
import os
import sys

from cctbx import sgtbx

HERE = os.path.dirname(os.path.abspath(__file__))
SRC = os.path.join(HERE, "..", "tests", "crystal", "data", "spgref.txt")
OUT = os.path.join(HERE, "..", "tests", "relations", "seminv", "data", "ssref.txt")
BOX = 4


def reflections():
    for h, k, l in itertools.product(range(0, BOX + 1), range(-BOX, BOX + 1), range(-BOX, BOX + 1)):
        hkl = (h, k, l)
        if hkl == (0, 0, 0):
            continue
        first = next(x for x in hkl if x != 0)
        if first < 0:
            continue
        yield hkl


def tohex(bits):
    s = "".join(bits)
    s += "0" * (-len(s) % 4)
    return "".join("%x" % int(s[i:i + 4], 2) for i in range(0, len(s), 4))


def group(ltr, ops):
    g = sgtbx.space_group("P 1", t_den=24)
    for v in ltr:
        if any(v):
            g.expand_ltr(sgtbx.tr_vec(v, 24))
    for op in ops:
        r = op[:9]
        t = op[9:]
        g.expand_smx(sgtbx.rt_mx(sgtbx.rot_mx(r, 1), sgtbx.tr_vec(t, 24)))
    return g


def main():
    out_lines = []
    for line in open(SRC):
        if line.startswith("#") or not line.strip():
            continue
        f = line.rstrip("\n").split("|")
        sym = f[0]
        ltr = [tuple(int(x) for x in v.split(",")) for v in f[6].split(";") if v]
        ops = [[int(x) for x in o.split(",")] for o in f[7].split(";") if o]
        g = group(ltr, ops)
        ss = sgtbx.structure_seminvariants(g)
        bits = []
        absent = []
        for hkl in reflections():
            bits.append("1" if ss.is_ss(hkl) else "0")
            absent.append("1" if g.is_sys_absent(hkl) else "0")
        out_lines.append("%s|%s|%s" % (sym, tohex(bits), tohex(absent)))
    out = sys.argv[1] if len(sys.argv) > 1 else OUT
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with open(out, "w") as fh:
        fh.write("# Structure seminvariants from python3-cctbx, written by tools/seminv_ref.py;\n")
        fh.write("# see the generator for the layout (|h|,|k|,|l| <= %d).\n" % BOX)
        for l in out_lines:
            fh.write(l + "\n")
    print(len(out_lines), "symbols")


if __name__ == "__main__":
    main()
