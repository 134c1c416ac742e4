"""Reference faces of coordination-polyhedron hulls for tests/model/polyhull_test.cpp.

Random ligand sets (points on a sphere, random prisms with polygonal caps and
quadrilateral sides, a cube among random points, an antiprism) in a triclinic
cell; their faces come from scipy's convex hull (Qhull), whose triangles are
merged into faces where they lie in one plane. Writes
tests/model/data/polyhull_ref.txt:

  cell a b c alpha beta gamma
  set <name> <n>            then n lines of fractional x y z
  faces <count>             then one line per face: its ligand numbers (0-based), sorted

Run with /usr/bin/python3 (python3-numpy, python3-scipy).
"""

import math
import os

import numpy as np
from scipy.spatial import ConvexHull

CELL = (7.1, 8.3, 9.7, 82.0, 97.5, 104.0)


def orthogonalisation(a, b, c, al, be, ga):
    # A frame with b along y; any frame serves, the faces do not depend on it.
    al, be, ga = (math.radians(x) for x in (al, be, ga))
    ca, cb, cg = math.cos(al), math.cos(be), math.cos(ga)
    sg = math.sin(ga)
    v = math.sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg)
    return np.array([[a * sg, 0.0, c * (cb - cg * ca) / sg],
                     [a * cg, b, c * ca],
                     [0.0, 0.0, c * v / sg]])


def sphere(rng, n, r=2.1):
    p = rng.normal(size=(n, 3))
    return r * p / np.linalg.norm(p, axis=1)[:, None]


def prism(rng, k):
    # A convex k-gon (random angles on an ellipse) and its copy shifted off the plane.
    ang = np.sort(rng.uniform(0, 2 * math.pi, k))
    base = np.stack([1.8 * np.cos(ang), 1.3 * np.sin(ang), np.zeros(k)], axis=1)
    shift = np.array([0.3, -0.2, 2.2])
    rot = np.linalg.qr(rng.normal(size=(3, 3)))[0]
    return np.vstack([base, base + shift]) @ rot.T


def cube_and_points(rng):
    cube = np.array([[x, y, z] for x in (-1, 1) for y in (-1, 1) for z in (-1, 1)], float) * 1.4
    inside = rng.uniform(-1.0, 1.0, size=(3, 3))
    apex = np.array([[0.2, -0.1, 2.6]])  # a pyramid over one face: five squares stay
    pts = np.vstack([cube, inside, apex])
    return pts[rng.permutation(len(pts))]


def antiprism(k=4, r=1.9, h=1.2):
    top = [[r * math.cos(2 * math.pi * i / k), r * math.sin(2 * math.pi * i / k), h / 2] for i in range(k)]
    bot = [[r * math.cos(2 * math.pi * (i + 0.5) / k), r * math.sin(2 * math.pi * (i + 0.5) / k), -h / 2]
           for i in range(k)]
    return np.array(top + bot)


def merged_faces(p):
    hull = ConvexHull(p)
    planes = []
    for simplex, eq in zip(hull.simplices, hull.equations):
        for plane in planes:
            if np.allclose(plane[0], eq, atol=1e-7):
                plane[1].update(int(i) for i in simplex)
                break
        else:
            planes.append((eq, set(int(i) for i in simplex)))
    return sorted(sorted(s) for _, s in planes)


def main():
    rng = np.random.default_rng(20261218)
    m = orthogonalisation(*CELL)
    minv = np.linalg.inv(m)
    centre = np.array([0.31, 0.42, 0.27])
    sets = []
    for i in range(6):
        sets.append((f"sphere{i}", sphere(rng, int(rng.integers(5, 15)))))
    for k in (3, 5, 6, 8):
        sets.append((f"prism{k}", prism(rng, k)))
    sets.append(("cube_points", cube_and_points(rng)))
    sets.append(("antiprism", antiprism()))
    out = [f"cell {' '.join(repr(x) for x in CELL)}"]
    for name, cart in sets:
        frac = centre + cart @ minv.T
        out.append(f"set {name} {len(frac)}")
        out += [" ".join(repr(float(x)) for x in row) for row in frac]
        faces = merged_faces(cart)
        out.append(f"faces {len(faces)}")
        out += [" ".join(str(i) for i in f) for f in faces]
    path = os.path.join(os.path.dirname(__file__), "..", "tests", "model", "data", "polyhull_ref.txt")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
