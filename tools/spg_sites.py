#!/usr/bin/python3
"""Writes the reference special positions that the site-symmetry tests check
against (tests/crystal/data/sites.txt).

Facts from Debian's python3-cctbx (and python3-gemmi for the setting): the Wyckoff positions of a set of space
groups covering every crystal family, and for one point of each position its
site-group order and the number of free coordinates and of independent
displacement parameters. Run with /usr/bin/python3 from the project root.

One line per position, fields separated by '|':
  symbol | a,b,c,alpha,beta,gamma | Wyckoff letter | x,y,z | site-group order |
  free coordinates | independent displacement parameters
The point is given in the coordinates of the setting that the symbol names
in the independent tables (the tests move it to the interpreter's origin).
"""
import sys

import gemmi
from cctbx import crystal, sgtbx

GROUPS = [
    ("p -1", (10.1, 11.3, 12.7, 81.0, 97.0, 103.0)),
    ("p 2", (10.1, 11.3, 12.7, 90.0, 103.0, 90.0)),
    ("p 2/m", (10.1, 11.3, 12.7, 90.0, 103.0, 90.0)),
    ("c 2/c", (10.1, 11.3, 12.7, 90.0, 103.0, 90.0)),
    ("p m m m", (10.1, 11.3, 12.7, 90.0, 90.0, 90.0)),
    ("p n m a", (10.1, 11.3, 12.7, 90.0, 90.0, 90.0)),
    ("c m c m", (10.1, 11.3, 12.7, 90.0, 90.0, 90.0)),
    ("f d d d", (10.1, 11.3, 12.7, 90.0, 90.0, 90.0)),
    ("i m m m", (10.1, 11.3, 12.7, 90.0, 90.0, 90.0)),
    ("p 4/m m m", (10.1, 10.1, 12.7, 90.0, 90.0, 90.0)),
    ("p 4 m m", (10.1, 10.1, 12.7, 90.0, 90.0, 90.0)),
    ("i 41/a m d", (10.1, 10.1, 12.7, 90.0, 90.0, 90.0)),
    ("p 42/m n m", (10.1, 10.1, 12.7, 90.0, 90.0, 90.0)),
    ("p -4 21 m", (10.1, 10.1, 12.7, 90.0, 90.0, 90.0)),
    ("p 3 2 1", (10.1, 10.1, 12.7, 90.0, 90.0, 120.0)),
    ("p -3 m 1", (10.1, 10.1, 12.7, 90.0, 90.0, 120.0)),
    ("r -3 m", (10.1, 10.1, 12.7, 90.0, 90.0, 120.0)),
    ("r 3 m", (10.1, 10.1, 12.7, 90.0, 90.0, 120.0)),
    ("p 6/m m m", (10.1, 10.1, 12.7, 90.0, 90.0, 120.0)),
    ("p 63/m m c", (10.1, 10.1, 12.7, 90.0, 90.0, 120.0)),
    ("p -6 2 m", (10.1, 10.1, 12.7, 90.0, 90.0, 120.0)),
    ("p m -3 m", (10.1, 10.1, 10.1, 90.0, 90.0, 90.0)),
    ("f m -3 m", (21.3, 21.3, 21.3, 90.0, 90.0, 90.0)),
    ("i a -3 d", (21.3, 21.3, 21.3, 90.0, 90.0, 90.0)),
    ("f d -3 m", (21.3, 21.3, 21.3, 90.0, 90.0, 90.0)),
    ("p -4 3 m", (10.1, 10.1, 10.1, 90.0, 90.0, 90.0)),
    ("p 21 3", (10.1, 10.1, 10.1, 90.0, 90.0, 90.0)),
    ("p m -3", (10.1, 10.1, 10.1, 90.0, 90.0, 90.0)),
]

GENERIC = [(0.11, 0.05, 0.3), (0.17, 0.09, 0.31), (0.29, 0.13, 0.04), (0.0431, 0.0917, 0.1589), (0.0277, 0.0703, 0.2143), (0.4317, 0.3011, 0.1183), (0.0613, 0.1377, 0.2291), (0.1237, 0.2461, 0.3719), (0.0813, 0.1689, 0.2917), (0.1931, 0.0377, 0.4163), (0.3121, 0.4472, 0.0611)]


def main():
    lines = []
    for sym, cell in GROUPS:
        # The same setting as the reference table: gemmi's first entry for
        # the symbol (origin choice 1 where there are two, hexagonal axes).
        info = sgtbx.space_group_info("Hall: " + gemmi.find_spacegroup_by_name(sym.upper()).hall)
        cs = crystal.symmetry(unit_cell=cell, space_group_info=info)
        near = crystal.special_position_settings(cs, min_distance_sym_equiv=0.5)
        far = crystal.special_position_settings(cs, min_distance_sym_equiv=1.5)
        order = info.group().order_z()
        wt = sgtbx.wyckoff_table(info.type())
        cb = info.change_of_basis_op_to_reference_setting()
        transforms = [sgtbx.rt_mx(), cb.c(), cb.c_inv()]
        for i in range(wt.size()):
            pos = wt.position(i)
            # Wyckoff positions are tabulated for the reference setting of the
            # type; the point is brought into the symbol's own setting, and
            # kept only when its multiplicity there is the position's.
            found = False
            for g in GENERIC:
                for tr in transforms:
                    site = tr * (pos.special_op() * g)
                    site = tuple(float(v) % 1.0 for v in site)
                    ss = near.site_symmetry(site)
                    if ss.multiplicity() != pos.multiplicity():
                        continue
                    if far.site_symmetry(site).multiplicity() != pos.multiplicity():
                        continue  # another image closer than 1.5 A
                    lines.append("|".join([
                        sym,
                        ",".join("%g" % v for v in cell),
                        pos.letter(),
                        ",".join("%.6f" % v for v in site),
                        str(order // pos.multiplicity()),
                        str(ss.site_constraints().n_independent_params()),
                        str(ss.adp_constraints().n_independent_params()),
                    ]))
                    found = True
                    break
                if found:
                    break
            if not found:
                raise SystemExit("no clean point for %s %s" % (sym, pos.letter()))
    out = sys.argv[1] if len(sys.argv) > 1 else "tests/crystal/data/sites.txt"
    with open(out, "w") as f:
        f.write("# Special positions written by tools/spg_sites.py from python3-cctbx.\n")
        for line in lines:
            f.write(line + "\n")
    print(len(lines), "positions")


if __name__ == "__main__":
    main()
