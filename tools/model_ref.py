#!/usr/bin/python3
"""Reference numbers of the model window's geometry.

Cells: the orthogonalisation matrix built from the metric with numpy (c
along Z, a in the X-Z plane, Y completing a right-handed frame), checked
against cctbx's metrical matrix; the reciprocal cell and the volume from
cctbx.uctbx.

Rotation about an axis: scipy's Rotation.from_rotvec.

Projection: a small model turned by a view matrix, centred on its x-y
extent, fitted with a twentieth margin to a 720 x 460 area and mapped to
pixels (rounding half away from zero), without perspective and with a
perspective distance of 20 A (x and y divided by 1 - z / D).

Ellipsoids: the anisotropic displacements of the refined sucrose model
(its CIF in the test-data folder): the list coefficients b11, b12, b13, b22,
b23, b33 (exp -(b11 h^2 + ... + b12 hk + ...)) from cctbx.adptbx
(u_cif -> u_star -> beta, cross terms doubled) and the eigenvalues of the
Cartesian U (adptbx.eigenvalues); the probability factor at p = 0.5 and
0.9 as the square root of scipy's chi-square quantile with 3 degrees of
freedom.

Packing: every image of each atom under the operators and centrings of
cctbx.sgtbx, brought into [0, 1), merged within 0.001, then every lattice
translation of it that lies in [-m, n + m] along an axis packed over one or
two cells and [-1 - m, 2 + m] over three (m = min(3 / edge, 0.5)).

Written to tests/model/data/model_ref.txt.
Run: /usr/bin/python3 tools/model_ref.py [testdata folder]
"""
import itertools
import math
import os
import sys

import numpy as np
from cctbx import adptbx, sgtbx, uctbx
from scipy.spatial.transform import Rotation
from scipy.stats import chi2

from window_fit import fit_window

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tests", "model", "data", "model_ref.txt")
TESTDATA = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "shared", "testdata")

lines = []


def put(*words):
    lines.append(" ".join(w if isinstance(w, str) else repr(float(w)) if isinstance(w, float) else str(w) for w in words))


def orth_of(cell):
    uc = uctbx.unit_cell(cell)
    g = np.array(uc.metrical_matrix())  # a.a b.b c.c a.b a.c b.c
    a, b, c = cell[:3]
    az = g[4] / c
    ax = math.sqrt(a * a - az * az)
    bz = g[5] / c
    bx = (g[3] - az * bz) / ax
    by = math.sqrt(b * b - bx * bx - bz * bz)
    m = np.array([[ax, bx, 0.0], [0.0, by, 0.0], [az, bz, c]])
    gm = m.T @ m
    want = np.array([[g[0], g[3], g[4]], [g[3], g[1], g[5]], [g[4], g[5], g[2]]])
    assert np.allclose(gm, want, rtol=1e-12, atol=1e-9)
    return m


CELLS = {
    "example": (7.9754, 10.7302, 14.8455, 90.0, 101.547, 90.0),
    "triclinic": (5.123, 6.877, 9.431, 78.42, 85.17, 101.33),
}
for name, cell in CELLS.items():
    uc = uctbx.unit_cell(cell)
    m = orth_of(cell)
    r = uc.reciprocal_parameters()
    put("cell", name, *[float(x) for x in cell])
    put("orth", name, *[float(m[i, j]) for j in range(3) for i in range(3)])
    put("recip", name, *[float(x) for x in r])
    put("volume", name, float(uc.volume()))

# Axis rotations.
for axis, angle in (((1.0, 2.0, -0.5), 37.0), ((0.0, 0.0, 1.0), -120.0), ((-0.3, 0.8, 0.2), 200.0)):
    u = np.array(axis) / np.linalg.norm(axis)
    r = Rotation.from_rotvec(u * math.radians(angle)).as_matrix()
    put("rodrigues", *axis, angle, *[float(r[i, j]) for j in range(3) for i in range(3)])

# Projection of a small model.
model = [((0.0, 0.0, 0.0), 0.25), ((1.4, 0.2, -0.3), 0.25), ((2.1, 1.3, 0.4), 0.22),
         ((-1.2, 2.6, 1.1), 0.3), ((0.5, -1.8, 2.4), 0.22), ((3.3, -0.7, -2.2), 0.25)]
view = Rotation.from_euler("zyx", [25.0, -40.0, 70.0], degrees=True).as_matrix()
for i, (p, r) in enumerate(model):
    put("atom", i + 1, *p, r)
put("view", *[float(view[i, j]) for j in range(3) for i in range(3)])


def nint(x):
    return int(math.floor(x + 0.5)) if x >= 0 else -int(math.floor(-x + 0.5))


W, H = 720.0, 460.0
for d in (9.0e33, 20.0):
    q = [view @ np.array(p) for p, _ in model]
    xs = [v[0] for v in q]
    ys = [v[1] for v in q]
    cx, cy = (min(xs) + max(xs)) / 2, (min(ys) + max(ys)) / 2
    box = [1e9, 1e9, -1e9, -1e9]
    for v, (_, r) in zip(q, model):
        f = 1 - v[2] / d
        for s in (-1, 1):
            box[0] = min(box[0], (v[0] - cx + s * r) / f)
            box[2] = max(box[2], (v[0] - cx + s * r) / f)
            box[1] = min(box[1], (v[1] - cy + s * r) / f)
            box[3] = max(box[3], (v[1] - cy + s * r) / f)
    x1, y1, w, h = fit_window(box, W / H)
    sx, sy = W / w, H / h
    ox, oy = -x1, -y1
    for i, (v, (_, r)) in enumerate(zip(q, model)):
        f = 1 - v[2] / d
        px = nint(((v[0] - cx) / f + ox) * sx)
        py = int(H) - nint(((v[1] - cy) / f + oy) * sy)
        put("pixel", d, i + 1, px, py, nint(r / f * sx))

# Ellipsoids of the sucrose model.
put("probfac", 0.5, math.sqrt(chi2.ppf(0.5, 3)))
put("probfac", 0.9, math.sqrt(chi2.ppf(0.9, 3)))
cif = os.path.join(TESTDATA, "sucrose_p21", "sucrose.cif")
text = open(cif).read().split("\n")
cellv = {}
for ln in text:
    for key in ("a", "b", "c", "alpha", "beta", "gamma"):
        tag = ("_cell_length_" if len(key) == 1 else "_cell_angle_") + key
        if ln.startswith(tag + " ") or ln.startswith(tag + "\t"):
            cellv[key] = float(ln.split()[1].split("(")[0])
cell = tuple(cellv[k] for k in ("a", "b", "c", "alpha", "beta", "gamma"))
uc = uctbx.unit_cell(cell)
put("sucrose_cell", *cell)
start = text.index(" _atom_site_aniso_U_12") + 1
for ln in text[start:]:
    w = ln.split()
    if len(w) != 7 or w[0].startswith("_"):
        break
    u11, u22, u33, u23, u13, u12 = (float(x.split("(")[0]) for x in w[1:])
    ucif = (u11, u22, u33, u12, u13, u23)
    beta = adptbx.u_star_as_beta(adptbx.u_cif_as_u_star(uc, ucif))  # b11 b22 b33 b12 b13 b23
    bij = (beta[0], 2 * beta[3], 2 * beta[4], beta[1], 2 * beta[5], beta[2])
    ev = sorted(adptbx.eigenvalues(adptbx.u_cif_as_u_cart(uc, ucif)))
    put("aniso", w[0], *[float(x) for x in bij], *[float(x) for x in ev])

# Packing.
CASES = [
    ("p21c_1", "p 21/c", "P 1 21/c 1", (7.9754, 10.7302, 14.8455, 90, 101.547, 90), (1, 1, 1),
     [(0.1234, 0.2345, 0.3456), (0.4321, 0.0567, 0.7891), (0.8765, 0.6543, 0.0432)]),
    ("p21c_2", "p 21/c", "P 1 21/c 1", (7.9754, 10.7302, 14.8455, 90, 101.547, 90), (2, 2, 2),
     [(0.1234, 0.2345, 0.3456), (0.4321, 0.0567, 0.7891), (0.8765, 0.6543, 0.0432)]),
    ("p21c_3", "p 21/c", "P 1 21/c 1", (7.9754, 10.7302, 14.8455, 90, 101.547, 90), (3, 3, 3),
     [(0.1234, 0.2345, 0.3456), (0.4321, 0.0567, 0.7891), (0.8765, 0.6543, 0.0432)]),
    ("c2c", "c 2/c", "C 1 2/c 1", (12.31, 8.42, 14.07, 90, 105.3, 90), (1, 1, 1),
     [(0.1111, 0.2222, 0.3333), (0.0123, 0.4567, 0.1789)]),
    ("fddd", "f d d d", "F d d d :2", (10.21, 12.37, 14.53, 90, 90, 90), (1, 1, 1),
     [(0.0712, 0.1813, 0.0314), (0.3017, 0.0521, 0.2111)]),
    ("r-3", "r -3", "R -3 :H", (13.12, 13.12, 9.87, 90, 90, 120), (1, 1, 1),
     [(0.1212, 0.0303, 0.2121), (0.2501, 0.3701, 0.0611)]),
    ("p-1", "p -1", "P -1", (6.1, 7.2, 8.3, 81.0, 77.0, 69.0), (1, 1, 1),
     [(0.0, 0.0, 0.0), (0.2113, 0.3127, 0.4211)]),
]
for name, ours, theirs, cell, ncells, atoms in CASES:
    group = sgtbx.space_group_info(theirs).group()
    margin = [min(3.0 / e, 0.5) for e in cell[:3]]
    lo = [(-1 - m) if n == 3 else -m for m, n in zip(margin, ncells)]
    hi = [(2 + m) if n >= 2 else 1 + m for m, n in zip(margin, ncells)]
    entries = []
    for i, x in enumerate(atoms):
        images = []
        for op in group.all_ops():
            p = [float(v) % 1.0 for v in op * x]
            p = [0.0 if abs(v - 1.0) < 1e-9 else v for v in p]
            if not any(all(abs(p[k] - q[k]) < 0.001 for k in range(3)) for q in images):
                images.append(p)
        for p in images:
            for t in itertools.product(range(-3, 4), repeat=3):
                q = [p[k] + t[k] for k in range(3)]
                if all(lo[k] - 1e-9 <= q[k] <= hi[k] + 1e-9 for k in range(3)):
                    entries.append((i + 1, q))
    put("pack", name, ours.replace(" ", "_"), *[float(c) for c in cell], *ncells, len(atoms), len(entries))
    for x in atoms:
        put("packatom", name, *[float(v) for v in x])
    for src, q in entries:
        put("packed", name, src, *q)

os.makedirs(os.path.dirname(OUT), exist_ok=True)
with open(OUT, "w") as f:
    f.write("# Written by tools/model_ref.py; do not edit.\n")
    f.write("\n".join(lines) + "\n")
print(OUT, len(lines), "lines")
