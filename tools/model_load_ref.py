#!/usr/bin/python3
"""Reference numbers of the model window's loading and first view.

The example model (examples/example_model.cif, hydrogen atoms included) is
loaded as the model window loads an atom list: fractional coordinates and
the cell as the structure file keeps them (32-bit reals, angles in
radians), Cartesian coordinates with c along Z and a in the X-Z plane, and
covalent radii from the program's scattering-factor file (Korvane.xen,
first line of each element: symbol, Z, weight, covalent radius).

Bonds: every pair of atoms whose distance d lies within r - 0.35 <= d <=
r + 0.41, r the sum of the two covalent radii (2.05 when the first has
none), written as pairs of atom numbers.

First view: the model centred on its centroid, its principal axes by the
cyclic Jacobi method of the model window (45-degree rotation for equal
diagonal elements, a pair skipped below 1e-11, at most 50 sweeps until the
sum of squared diagonal elements settles to 1e-8), sorted ascending; the
model turned so that the axis of least spread moves toward the viewer
(angle arcsin(sqrt(ex^2 + ey^2) / |e|) with the sign of ez, about the axis
(ey, -ex, 0)), centred in x and y, then turned about the viewing axis by the
first multiple of 10 degrees (up to 180) whose fitted width (margin of a
twentieth, widened to the aspect of the drawing area) is strictly smaller
than that of no turn. The picture: the box of the shown atoms grown by
their display radii (covalent radius / 3) through the perspective factor
f = 1 - z / D, a margin of a twentieth, widened to the aspect, mapped to
the 632 x 434 drawing area of a 720 x 460 window (left edge 88, status
strip 26 pixels), pixel = NINT((x / f + offset) scale), rounding half away
from zero; without perspective (D = 9e33) and with D = 15 A.

Written to tests/model/data/model_load_ref.txt.
Run: /usr/bin/python3 tools/model_load_ref.py
"""
import math
import os

import numpy as np
from cctbx import uctbx

from window_fit import fit_window

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..")
OUT = os.path.join(ROOT, "tests", "model", "data", "model_load_ref.txt")

lines = []


def put(*words):
    lines.append(" ".join(repr(float(w)) if isinstance(w, (float, np.floating)) else str(w) for w in words))


def f32(x):
    return float(np.float32(x))


# The model.
cif = open(os.path.join(ROOT, "examples", "example_model.cif")).read().split("\n")
cell = {}
atoms = []
for ln in cif:
    w = ln.split()
    if len(w) == 2 and w[0].startswith("_cell_length_"):
        cell[w[0][13:]] = float(w[1])
    if len(w) == 2 and w[0].startswith("_cell_angle_"):
        cell[w[0][12:]] = float(w[1])
    if len(w) == 6 and not w[0].startswith("_") and not w[0].startswith("'"):
        atoms.append((w[0], w[1], float(w[2]), float(w[3]), float(w[4]), float(w[5])))
par = [cell[k] for k in ("a", "b", "c", "alpha", "beta", "gamma")]
put("cell", *par)
for label, sym, x, y, z, u in atoms:
    put("atom", label, sym, x, y, z, 8 * math.pi ** 2 * u)

# Covalent radii of the scattering-factor file.
radius = {}
xen = open(os.path.join(ROOT, "data", "Korvane.xen")).read().split("\n")
nlines = int(xen[1].split()[0])
k = 2
while k < len(xen) and xen[k].strip():
    w = xen[k].split()
    radius[w[0].upper()] = float(w[3])
    k += nlines
for s in sorted({a[1].upper() for a in atoms}):
    put("radius", s, radius[s])

# The cell as the structure file keeps it.
lengths = [f32(v) for v in par[:3]]
angles = [f32(math.radians(v)) * 180.0 / math.pi for v in par[3:]]
uc = uctbx.unit_cell(lengths + angles)
g = uc.metrical_matrix()
a, b, c = lengths
az = g[4] / c
ax = math.sqrt(a * a - az * az)
bz = g[5] / c
bx = (g[3] - az * bz) / ax
by = math.sqrt(b * b - bx * bx - bz * bz)
orth = np.array([[ax, bx, 0.0], [0.0, by, 0.0], [az, bz, c]])

frac = np.array([[f32(a_[2]), f32(a_[3]), f32(a_[4])] for a_ in atoms])
cen = frac.mean(axis=0)
for k in range(3):
    while abs(cen[k]) > 1.0:
        s = -1.0 if cen[k] >= 1.0 else 1.0
        frac[:, k] += s
        cen[k] += s
xyz = np.array([orth @ p for p in frac])
rad = np.array([f32(radius[a_[1].upper()]) for a_ in atoms])
disp = rad / 3.0

# Bonds by distance.
n = len(atoms)
for i in range(n - 1):
    for j in range(i + 1, n):
        r = 3.0 * (disp[i] + disp[j])
        d = float(np.linalg.norm(xyz[i] - xyz[j]))
        if r - 0.35 <= d <= r + 0.41:
            put("bond", i + 1, j + 1)


def jacobi(a):
    a = a.copy()
    v = np.identity(3)
    s = float(np.sum(np.diag(a) ** 2))
    for _ in range(50):
        for p, q in ((0, 1), (0, 2), (1, 2)):
            diff = a[p, p] - a[q, q]
            if abs(diff) <= 1e-11:
                cs = sn = 1.0 / math.sqrt(2.0)
            elif abs(a[p, q]) <= 1e-11:
                a[p, q] = a[q, p] = 0.0
                continue
            else:
                bb = 2.0 * a[p, q] * (1.0 if diff >= 0 else -1.0)
                r = math.sqrt(bb * bb + diff * diff)
                cs = math.sqrt((abs(diff) / r + 1.0) / 2.0)
                sn = bb / (2.0 * cs * r)
            j = np.identity(3)
            j[p, p] = j[q, q] = cs
            j[q, p] = sn
            j[p, q] = -sn
            a = j.T @ a @ j
            a[p, q] = a[q, p] = 0.0
            v = v @ j
        d = np.diag(a).copy()
        s1 = float(np.sum(d ** 2))
        if abs(s1) <= 1e-5 or 1.0 - s / s1 < 1e-8:
            return d, v
        s = s1
    raise RuntimeError("no convergence")


def axis_rotation(u, angle):
    u = np.array(u) / np.linalg.norm(u)
    t = math.radians(angle)
    c, s = math.cos(t), math.sin(t)
    k = np.array([[0, -u[2], u[1]], [u[2], 0, -u[0]], [-u[1], u[0], 0]])
    return c * np.identity(3) + (1 - c) * np.outer(u, u) + s * k


def about_z(angle):
    t = math.radians(angle)
    c, s = math.cos(t), math.sin(t)
    return np.array([[c, -s, 0.0], [s, c, 0.0], [0.0, 0.0, 1.0]])


AREA = (88, 0, 720, 434)  # inner rectangle of the main window's level
PORG = (88.0, 0.0)        # plot origin
W, H = AREA[2] - AREA[0], AREA[3] - AREA[1]
aspect = W / H
put("area", *AREA, *PORG)


def centre(xyz, d):
    cx = (xyz[:, 0].min() + xyz[:, 0].max()) / 2
    cy = (xyz[:, 1].min() + xyz[:, 1].max()) / 2
    xyz = xyz - np.array([cx, cy, 0.0])
    box = [1e9, 1e9, -1e9, -1e9]
    for p, r in zip(xyz, disp):
        f = 1 - p[2] / d
        for sg in (-1, 1):
            box[0] = min(box[0], (p[0] + sg * r) / f)
            box[2] = max(box[2], (p[0] + sg * r) / f)
            box[1] = min(box[1], (p[1] + sg * r) / f)
            box[3] = max(box[3], (p[1] + sg * r) / f)
    return xyz, box


def fit(box):
    return fit_window(box, aspect)


def width(xyz):
    box = [min(xyz[:, 0] - disp), min(xyz[:, 1] - disp), max(xyz[:, 0] + disp), max(xyz[:, 1] + disp)]
    return fit(box)[2]


def nint(x):
    return int(math.floor(x + 0.5)) if x >= 0 else -int(math.floor(-x + 0.5))


xyz = xyz - xyz.mean(axis=0)
t = sum(np.outer(p, p) for p in xyz)
d, v = jacobi(t)
e = v[:, sorted(range(3), key=lambda k: d[k])[0]]
angle = math.copysign(math.degrees(math.asin(min(1.0, math.hypot(e[0], e[1]) / np.linalg.norm(e)))), e[2])
xyz = np.array([axis_rotation((e[1], -e[0], 0.0), angle) @ p for p in xyz])
xyz, _ = centre(xyz, 9.0e33)
w0 = width(xyz)
turn = 0
for ang in range(10, 190, 10):
    if width(np.array([about_z(ang) @ p for p in xyz])) < w0:
        turn = ang
        break
xyz = np.array([about_z(turn) @ p for p in xyz])
for dist in (9.0e33, 15.0):
    q, box = centre(xyz, dist)
    x1, y1, w, h = fit(box)
    sx, sy = W / w, H / h
    ox = PORG[0] / sx - x1
    oy = -(PORG[1] / sy + y1)
    for i, p in enumerate(q):
        f = 1 - p[2] / dist
        px = nint((p[0] / f + ox) * sx)
        py = int(AREA[3] - PORG[1]) - nint((p[1] / f + oy) * sy)
        put("pixel", dist, i + 1, px, py, nint(disp[i] / f * sx))

with open(OUT, "w") as fh:
    fh.write("# tools/model_load_ref.py: the example model loaded, bonded and projected\n")
    fh.write("\n".join(lines) + "\n")
print(OUT, len(lines))
