#!/usr/bin/python3
"""Writes the reference constraints of atoms on special positions that the
condition-card tests check against (tests/refine/data/site_constraints.txt).

For every position of tests/crystal/data/sites.txt (written by
tools/spg_sites.py: space groups of every crystal family, one point per
Wyckoff position in the symbol's own setting) this asks Debian's
python3-cctbx for the site symmetry of the point and writes
  - the free directions of the coordinates: the columns of the rotation part
    of the site's special operator (a shift of the atom along the site is a
    combination of them), with the number of independent coordinates;
  - the free displacement tensors: the images of the independent
    parameters of the site's displacement constraints, written as the six
    coefficients b11, b12, b13, b22, b23, b33 of the temperature factor with
    each cross term taken once (twice the tensor's off-diagonal element),
    with the number of independent parameters.
Run with /usr/bin/python3 from the project root.

One line per position, fields separated by '|':
  symbol | a,b,c,alpha,beta,gamma | letter | x,y,z | site-group order |
  free coordinates | 9 numbers, the 3x3 matrix by rows |
  free displacement parameters | 6 numbers per independent parameter

It also writes the directions along which the origin of each of those
groups (and of a few more polar ones) floats freely
(tests/refine/data/polar_origins.txt): the structure seminvariant vectors of
modulus 0, one line per group:
  symbol | a,b,c,alpha,beta,gamma | number of directions | 3 integers each
"""
import sys

import gemmi
from cctbx import crystal, sgtbx


# Polar groups beyond those of the sites table: every set of floating axes.
MORE_POLAR = [
    ("p 1", "10.1,11.3,12.7,81,97,103"),
    ("p m", "10.1,11.3,12.7,90,103,90"),
    ("c c", "10.1,11.3,12.7,90,103,90"),
    ("p c a 21", "10.1,11.3,12.7,90,90,90"),
    ("p 41", "10.1,10.1,12.7,90,90,90"),
    ("p 31", "10.1,10.1,12.7,90,90,120"),
    ("p 6 m m", "10.1,10.1,12.7,90,90,120"),
]


def group_info(sym):
    return sgtbx.space_group_info("Hall: " + gemmi.find_spacegroup_by_name(sym.upper()).hall)


def write_origins(groups, out):
    with open(out, "w") as f:
        f.write("# Floating origins written by tools/site_constraints_ref.py from python3-cctbx.\n")
        for sym, cell in groups:
            ss = sgtbx.structure_seminvariants(group_info(sym).group())
            free = [v.v for v in ss.vectors_and_moduli() if v.m == 0]
            f.write("|".join([sym, cell, str(len(free)), ",".join("%d" % x for v in free for x in v)]) + "\n")


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else "tests/crystal/data/sites.txt"
    out = sys.argv[2] if len(sys.argv) > 2 else "tests/refine/data/site_constraints.txt"
    origins = sys.argv[3] if len(sys.argv) > 3 else "tests/refine/data/polar_origins.txt"
    groups = []
    lines = []
    settings = {}
    for line in open(src):
        if line.startswith("#") or not line.strip():
            continue
        sym, cell, letter, pos, order = line.strip().split("|")[:5]
        if int(order) == 1:
            continue
        key = (sym, cell)
        if key not in groups:
            groups.append(key)
        if key not in settings:
            info = sgtbx.space_group_info("Hall: " + gemmi.find_spacegroup_by_name(sym.upper()).hall)
            cs = crystal.symmetry(unit_cell=tuple(float(v) for v in cell.split(",")), space_group_info=info)
            settings[key] = crystal.special_position_settings(cs, min_distance_sym_equiv=0.5)
        ss = settings[key].site_symmetry(tuple(float(v) for v in pos.split(",")))
        assert ss.multiplicity() * int(order) == settings[key].space_group().order_z()
        r = ss.special_op().r().as_double()
        sc = ss.site_constraints()
        ac = ss.adp_constraints()
        n = ac.n_independent_params()
        adp = []
        for k in range(n):
            unit = [0.0] * n
            unit[k] = 1.0
            u11, u22, u33, u12, u13, u23 = ac.all_params(unit)
            adp += [u11, 2 * u12, 2 * u13, u22, 2 * u23, u33]
        lines.append("|".join([
            sym, cell, letter, pos, order,
            str(sc.n_independent_params()), ",".join("%.6g" % v for v in r),
            str(n), ",".join("%.6g" % v for v in adp),
        ]))
    with open(out, "w") as f:
        f.write("# Site constraints written by tools/site_constraints_ref.py from python3-cctbx.\n")
        for line in lines:
            f.write(line + "\n")
    write_origins(groups + MORE_POLAR, origins)
    print(len(lines), "positions,", len(groups + MORE_POLAR), "groups")


if __name__ == "__main__":
    main()
