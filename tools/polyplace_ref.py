"""Independent placement of coordination polyhedra for tests/model/polyplace_test.cpp.

Rock salt (F m -3 m, a = 5.64): the octahedron of Cl around Na, and an atom on
the tetrahedral site (1/4, 1/4, 1/4) drawn as a ball beside it. Every
operator of the group (gemmi, centring included) and every cell shift within
three cells is applied to the central atom; the distinct images inside the
cell widened by 2.8 Angstrom carry one octahedron each (6 vertices, 12
edges, 8 triangles, none shared with another placement). The lone atom's
distinct images in the box that meet no vertex add one vertex, one edge and
one point triangle each. Prints the counts that the test expects.

Run with /usr/bin/python3 (python3-gemmi, python3-numpy).
"""

import itertools

import gemmi
import numpy as np

A = 5.64
M = 2.8 / A
LO, HI = -M, 1 + M


def images(x):
    sg = gemmi.SpaceGroup("F m -3 m")
    out = []
    for op in sg.operations():
        y = np.array(op.apply_to_xyz(list(x)))
        for s in itertools.product(range(-3, 4), repeat=3):
            p = y + s
            if np.all(p >= LO) and np.all(p <= HI) and not any(np.allclose(p, q, atol=1e-6) for q in out):
                out.append(p)
    return out


def main():
    centres = images((0.0, 0.0, 0.0))
    ligands = [np.array(v) for v in ((0.5, 0, 0), (-0.5, 0, 0), (0, 0.5, 0), (0, -0.5, 0), (0, 0, 0.5), (0, 0, -0.5))]
    vertices = [c + l for c in centres for l in ligands]
    lone = [p for p in images((0.25, 0.25, 0.25)) if not any(np.allclose(p, v, atol=1e-6) for v in vertices)]
    nc, nl = len(centres), len(lone)
    print(f"placements {nc} vertices {6 * nc + nl} edges {12 * nc + nl} triangles {8 * nc + nl} lone {nl}")


if __name__ == "__main__":
    main()
