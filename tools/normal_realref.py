#!/usr/bin/python3
"""Reference Wilson B and mean |E^2 - 1| of the measured data sets in
../shared/testdata, computed by cctbx on the reflections as the program's
data section keeps them, into tests/relations/normal/data/real_ref.txt.

The reflections are read as the data section reads them: (3I4,2F8.2)
h k l F^2 sigma(F^2) up to 0 0 0; F = sqrt(max(F^2, 0)); sigma(F) =
sigma / (2F) when F^2 >= sigma and F > 0, else sqrt(sigma) / 2; equivalents
(Friedel opposites included) merged by the 1/sigma^2-weighted mean of F.
cctbx then fits its Wilson plot to the reflections with F > 0 (its own
rule) and normalises every merged reflection with that plot; the mean
|E^2 - 1| is taken over all of them, as the program's statistics are:
once as cctbx gives it, and once with the E^2 brought to a multiplicity-
weighted mean of 1 (the program's convention; cctbx's fit leaves out the
reflections with F = 0, so its mean E^2 falls below 1 when they are many).

Only the reference numbers are written; the data stay where they are.
Run with /usr/bin/python3 (Debian's python3-cctbx).
"""
import math
import os
import sys

from cctbx import crystal, miller, statistics
from cctbx.array_family import flex

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.environ.get("ZIX_TESTDATA", "/work/shared/testdata")
OUT = os.path.join(HERE, "..", "tests", "relations", "normal", "data", "real_ref.txt")

SETS = [
    # name, file, cell, space group, content of the asymmetric unit; the
    # shipped example lies beside this project
    ("example", "@examples/example.hkl", (7.9754, 10.7302, 14.8455, 90, 101.547, 90), "P 1 21/c 1",
     {"C": 15, "H": 15, "N": 1, "O": 2}),
    ("sucrose", "sucrose_p21/sucrose.hkl", (7.716, 8.664, 10.812, 90, 102.98, 90), "P 1 21 1",
     {"C": 12, "H": 22, "O": 11}),
    ("thpp", "thpp_p21n/thpp.hkl", (6.9196, 14.5749, 9.7248, 90, 90.637, 90), "P 1 21/n 1",
     {"C": 10, "H": 10, "F": 2, "N": 4}),
    ("ru", "ru_p21c/05srv085.hkl", (14.264, 12.143, 19.665, 90, 99.335, 90), "P 1 21/c 1",
     {"C": 39, "H": 47, "N": 1, "O": 1, "P": 2, "Ru": 1}),
]


def read_hkl(path):
    out = []
    with open(path) as fh:
        for line in fh:
            line = line.rstrip("\n").ljust(28)
            try:
                h, k, l = int(line[0:4]), int(line[4:8]), int(line[8:12])
                i, s = float(line[12:20] or 0), float(line[20:28] or 0)
            except ValueError:
                continue
            if h == 0 and k == 0 and l == 0:
                break
            out.append((h, k, l, i, s))
    return out


def merged(cs, obs):
    idx = flex.miller_index([(h, k, l) for h, k, l, _, _ in obs])
    ms = miller.set(cs, idx, anomalous_flag=False)
    asu = ms.map_to_asu().indices()
    groups = {}
    for (h, k, l, v, sig), a in zip(obs, asu):
        f = math.sqrt(max(v, 0.0))
        if v >= sig and f > 0.0:
            sig = sig / (2.0 * f)
        elif v < sig:
            sig = math.sqrt(sig) / 2.0
        groups.setdefault(tuple(a), []).append((f, sig))
    keys = sorted(groups)
    data, sigmas = flex.double(), flex.double()
    for key in keys:
        g = groups[key]
        if any(s <= 0.0 for _, s in g):
            vals = [f for f, s in g if s <= 0.0]
            data.append(sum(vals) / len(vals))
            sigmas.append(0.0)
        else:
            sw = sum(1.0 / (s * s) for _, s in g)
            data.append(sum(f / (s * s) for f, s in g) / sw)
            sigmas.append(math.sqrt(1.0 / sw))
    arr = miller.array(miller.set(cs, flex.miller_index(keys), anomalous_flag=False), data, sigmas)
    # The data section drops the systematic absences.
    return arr.set_observation_type_xray_amplitude().remove_systematic_absences()


def main():
    have = os.path.isdir(DATA)
    if not have:
        print("no test data at", DATA, "- only the example")
    lines = ["# name wilson_b mean_abs_e2m1 mean_abs_e2m1_at_mean_1 mean_e2 unique_reflections"
             " (cctbx, tools/normal_realref.py)"]
    for name, rel, cell, sg, asu in SETS:
        example = rel.startswith("@")
        if not example and not have:
            continue
        path = os.path.join(HERE, "..", rel[1:]) if example else os.path.join(DATA, rel)
        cs = crystal.symmetry(unit_cell=cell, space_group_symbol=sg)
        f = merged(cs, read_hkl(path))
        f.setup_binner(auto_binning=True)
        wp = statistics.wilson_plot(f, asu)
        norm = f.amplitude_normalisations(asu, wp)
        e = f.data() / norm.data()
        e2 = e * e
        e2m1 = flex.sum(flex.abs(e2 - 1.0)) / e.size()
        m = f.multiplicities().data().as_double()
        mean = flex.sum(m * e2) / flex.sum(m)
        e2m1s = flex.sum(m * flex.abs(e2 / mean - 1.0)) / flex.sum(m)
        lines.append("%s %.4f %.5f %.5f %.4f %d" % (name, wp.wilson_b, e2m1, e2m1s, mean, f.size()))
        print(lines[-1])
    with open(OUT, "w") as fh:
        fh.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
