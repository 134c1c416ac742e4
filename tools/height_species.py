#!/usr/bin/python3
"""How well peak heights tell the species apart on a measured data set:
an E-map from the observed amplitudes (cctbx's quasi-normalization) with
the phases of the published model, on the program's map grid; the map's
value at every non-hydrogen atom of the model (the highest of the eight
grid points around it, as a grid search sees it, and the interpolated
value at the site), then the atoms ranked by height and given the species
of the content heaviest first, as the recycling's species assignment does.
Prints, per resolution limit, how many atoms that ranking gets wrong.

usage: height_species.py MODEL.res|MODEL.ins REFLECTIONS.hkl NX,NY,NZ DMIN [DMIN ...] [--list]

REFLECTIONS.hkl holds F squared in the fixed (3I4,2F8.2) format. NX,NY,NZ
is the grid of the program's map box ("Number of grid points along X, Y,
Z"). With --list the atoms of the last limit are printed by height.
Run with /usr/bin/python3 (Debian's python3-cctbx).
"""
import math
import os
import sys

from cctbx import maptbx
from cctbx.eltbx import tiny_pse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from match_model import merged_amplitudes, reference_structure  # noqa: E402


def heights(xs, f_obs, grid, d_min):
    sym = xs.crystal_symmetry()
    f = f_obs.resolution_filter(d_min=d_min)
    f.setup_binner(auto_binning=True)
    e = f.quasi_normalize_structure_factors()
    e = e.select(e.data() > 0.0)
    fc = xs.structure_factors(d_min=d_min * 0.99, algorithm="direct").f_calc()
    e, fc = e.common_sets(fc)
    gridding = maptbx.crystal_gridding(sym.unit_cell(), space_group_info=sym.space_group_info(),
                                       pre_determined_n_real=grid)
    m = e.phase_transfer(fc).fft_map(crystal_gridding=gridding).real_map_unpadded()
    n = m.all()
    rows = []
    for sc in xs.scatterers():
        g = [sc.site[i] * n[i] for i in range(3)]
        best = max(m[tuple((int(math.floor(g[i])) + d[i]) % n[i] for i in range(3))]
                   for d in [(a, b, c) for a in (0, 1) for b in (0, 1) for c in (0, 1)])
        rows.append((sc.label, sc.scattering_type.capitalize(), best, maptbx.eight_point_interpolation(m, sc.site)))
    return rows


def wrong_by_rank(rows, column):
    count = {}
    for r in rows:
        count[r[1]] = count.get(r[1], 0) + 1
    ranked = []
    for s in sorted(count, key=lambda s: -tiny_pse.table(s).atomic_number()):
        ranked += [s] * count[s]
    by_height = sorted(rows, key=lambda r: -r[column])
    return sum(1 for r, s in zip(by_height, ranked) if r[1] != s)


def main():
    args = [a for a in sys.argv[1:] if a != "--list"]
    if len(args) < 4:
        print(__doc__)
        return 2
    xs = reference_structure(args[0])
    xs = xs.select(xs.scatterers().extract_scattering_types() != "H")
    f_obs = merged_amplitudes(args[1], xs.crystal_symmetry())
    grid = [int(v) for v in args[2].split(",")]
    rows = []
    for d in args[3:]:
        rows = heights(xs, f_obs, grid, float(d))
        print("d_min %5.2f A  wrong species by grid height %2d, by interpolated height %2d  (of %d atoms)"
              % (float(d), wrong_by_rank(rows, 2), wrong_by_rank(rows, 3), len(rows)))
    if "--list" in sys.argv:
        for r in sorted(rows, key=lambda r: -r[2]):
            print("  %-6s %-3s grid %9.1f  interpolated %9.1f" % r)
    return 0


if __name__ == "__main__":
    sys.exit(main())
