#!/usr/bin/python3
"""Reference standard deviations of the merged measured data sets, for the
data-section tests: tests/crystal/datasection/data/realdata_sigmas.txt.

Each F-squared file of ../shared/testdata (the sets and limits of
tools/datasection_ref.py) is read as the data section reads it: (3I4,2F8.2)
h k l F^2 sigma(F^2) up to 0 0 0; a negative F^2 is taken as 0; F =
sqrt(F^2), sigma(F) = sigma / (2F) when F^2 >= sigma and F > 0, else
sqrt(sigma) / 2; a negative observation's sigma(F) is raised to a tenth of
the mean positive sigma(F) of the accepted reflections. Systematic
absences (cctbx) and reflections beyond the s-squared limit are left out;
the others are grouped by their set of equivalents (cctbx, Friedel
opposites included) and each group gets the standard error of its
1/sigma^2-weighted mean, sqrt(1 / sum w).

Written: a sample of the groups (every 40th in the order of the program's
representative key), one line each: folder, h k l of the representative (the
program's convention), group size, sqrt(1 / sum w). Only these numbers are
written; the data stay where they are.

Run with /usr/bin/python3 (Debian's python3-cctbx).
"""
import math
import os
import sys

from cctbx import sgtbx, uctbx

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from datasection_ref import REAL, key, representative  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.environ.get("ZIX_TESTDATA", "/work/shared/testdata")
OUT = os.path.join(HERE, "..", "tests", "crystal", "datasection", "data", "realdata_sigmas.txt")
EVERY = 40


def amplitude(v, sig):
    f = math.sqrt(max(v, 0.0))
    if v >= sig and f > 0.0:
        return f, sig / (2.0 * f)
    if v < sig:
        return f, math.sqrt(sig) / 2.0
    return f, sig


def merged(folder, fname, sym, cell, s2lim):
    sg = sgtbx.space_group_info(sym).group()
    uc = uctbx.unit_cell(cell)
    rows = []
    with open(os.path.join(DATA, folder, fname)) as fh:
        for line in fh:
            line = line.rstrip("\n").ljust(28)
            h = (int(line[0:4]), int(line[4:8]), int(line[8:12]))
            if h == (0, 0, 0):
                break
            v, sig = float(line[12:20]), float(line[20:28])
            if sg.is_sys_absent(h) or 0.25 / uc.d(h) ** 2 > s2lim:
                continue
            negative = v < 0.0
            f, s = amplitude(max(v, 0.0), sig)
            rows.append((h, f, s, negative))
    positive = [s for _, _, s, _ in rows if s > 0.0]
    floor = 0.1 * sum(positive) / len(positive)
    groups = {}
    for h, f, s, negative in rows:
        if negative:
            s = max(s, floor)
        groups.setdefault(representative(sg, h), []).append(s)
    return groups


def main():
    if not os.path.isdir(DATA):
        print("no test data at", DATA)
        return 1
    lines = ["# folder h k l group-size sqrt(1/sum w) of the group's weighted mean (tools/merge_realref.py)"]
    for folder, fname, sym, _prog, cell, s2lim in REAL:
        groups = merged(folder, fname, sym, cell, s2lim)
        for i, rep in enumerate(sorted(groups, key=key)):
            if i % EVERY:
                continue
            sig = groups[rep]
            sw = sum(1.0 / (s * s) for s in sig)
            lines.append("%s %d %d %d %d %.6g" % (folder, rep[0], rep[1], rep[2], len(sig), math.sqrt(1.0 / sw)))
        print(folder, len(groups), "groups")
    with open(OUT, "w") as fh:
        fh.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
