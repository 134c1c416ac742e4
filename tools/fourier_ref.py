#!/usr/bin/python3
"""Reference maps for the slab synthesis, computed with cctbx's FFT.

For each small structure the calculated structure factors are expanded to
P1, each Friedel pair is written once under the member with l > 0, or l = 0
and h > 0, or h = l = 0 and k >= 0, as four-byte reals, and cctbx computes
the map of exactly those coefficients on the given grid. The file holds the
coefficients, the grid, the scale 3000 / sum |F| and the map as the nearest
integers of scale x value (rows y, then z, then the values along x), and
the cell with every atom of the unit cell.

Regenerate with: /usr/bin/python3 tools/fourier_ref.py > tests/phasing/data/fourier_ref.txt
"""
import math
import sys

import numpy as np
from cctbx import crystal, maptbx, miller, xray
from cctbx.array_family import flex

CASES = [
    # name, cell, space group, atoms (label, element, x, y, z, u_iso), d_min, grid
    ("p21c", (6.1, 7.3, 8.2, 90, 103.5, 90), "P 1 21/c 1",
     [("C1", "C", 0.112, 0.237, 0.341, 0.02), ("O1", "O", 0.323, 0.111, 0.097, 0.025),
      ("N1", "N", 0.407, 0.443, 0.233, 0.03), ("S1", "S", 0.801, 0.352, 0.412, 0.02)],
     1.2, (12, 15, 16)),
    ("p213", (7.5, 7.5, 7.5, 90, 90, 90), "P 21 3",
     [("Cl1", "Cl", 0.173, 0.173, 0.173, 0.02), ("C1", "C", 0.412, 0.081, 0.293, 0.025),
      ("O1", "O", 0.611, 0.287, 0.034, 0.03)],
     1.1, (18, 18, 18)),
]


def nint(v):
    return int(math.floor(abs(v) + 0.5)) * (1 if v >= 0 else -1)


def canonical(h, k, l, f):
    if l > 0 or (l == 0 and h > 0) or (h == 0 and l == 0 and k >= 0):
        return (h, k, l), f
    return (-h, -k, -l), f.conjugate()


def one_case(name, cell, sg, atoms, d_min, grid, out):
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol=sg)
    scatterers = flex.xray_scatterer()
    for label, element, x, y, z, u in atoms:
        scatterers.append(xray.scatterer(label=label, scattering_type=element, site=(x, y, z), u=u))
    structure = xray.structure(crystal_symmetry=cs, scatterers=scatterers)
    fc = structure.structure_factors(d_min=d_min, algorithm="direct").f_calc().expand_to_p1()
    coefficients = []
    for hkl, f in zip(fc.indices(), fc.data()):
        if hkl == (0, 0, 0):
            continue
        idx, f = canonical(*hkl, f)
        re, im = float(np.float32(f.real)), float(np.float32(f.imag))
        coefficients.append((idx, complex(re, im)))
    coefficients.sort()
    hmax = max(abs(c[0][0]) for c in coefficients)
    kmax = max(abs(c[0][1]) for c in coefficients)
    lmax = max(abs(c[0][2]) for c in coefficients)
    assert grid[0] > 2 * hmax and grid[1] > 2 * kmax and grid[2] > 2 * lmax and grid[2] % 2 == 0

    p1 = crystal.symmetry(unit_cell=cell, space_group_symbol="P 1")
    mset = miller.set(p1, flex.miller_index([c[0] for c in coefficients]), anomalous_flag=False)
    marr = mset.array(data=flex.complex_double([c[1] for c in coefficients]))
    gridding = maptbx.crystal_gridding(unit_cell=p1.unit_cell(), space_group_info=p1.space_group_info(),
                                       pre_determined_n_real=grid)
    fmap = marr.fft_map(crystal_gridding=gridding).real_map_unpadded()
    nx, ny, nz = grid

    # The convention check: the sum over every index of F exp(-2 pi i h.x).
    for (x, y, z) in [(0, 0, 0), (1, 2, 3), (nx - 1, ny // 2, nz - 2)]:
        s = 0.0
        for (h, k, l), f in coefficients:
            a = -2 * math.pi * (h * x / nx + k * y / ny + l * z / nz)
            s += 2 * (f * complex(math.cos(a), math.sin(a))).real
        assert abs(s - fmap[(x, y, z)]) < 1e-6 * max(1.0, abs(s)), (s, fmap[(x, y, z)])

    scale = float(np.float32(3000.0 / sum(abs(c[1]) for c in coefficients)))
    out.write("case %s %d %d %d %d %d %d %.9g %d\n" % (name, nx, ny, nz, hmax, kmax, lmax, scale, len(coefficients)))
    for (h, k, l), f in coefficients:
        out.write("%d %d %d %.9g %.9g\n" % (h, k, l, f.real, f.imag))
    sites = structure.expand_to_p1().sites_frac()
    out.write("cell %s atoms %d\n" % (" ".join("%g" % v for v in cell), len(sites)))
    for site in sites:
        out.write("%.6f %.6f %.6f\n" % tuple(v % 1.0 for v in site))
    values = []
    for y in range(ny):
        for z in range(nz):
            for x in range(nx):
                values.append(nint(scale * fmap[(x, y, z)]))
    for i in range(0, len(values), 20):
        out.write(" ".join(str(v) for v in values[i:i + 20]) + "\n")


def main():
    out = sys.stdout
    out.write("# cctbx FFT maps of fixed coefficients, made by tools/fourier_ref.py\n")
    for case in CASES:
        one_case(*case, out)


if __name__ == "__main__":
    main()
