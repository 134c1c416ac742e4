#!/usr/bin/python3
"""Reference molecular geometry of the published models of the measured data sets.

For sucrose (its CIF, with the e.s.d.s of the coordinates) and the ru complex
(its .ins; the coordinates carry no e.s.d.s there, so every atom k, counted
from 0 in file order, gets sigma(x, y, z) = 0.0001 (1 + k mod 3),
0.0001 (1 + (k + 1) mod 4), 0.00005 (2 + k mod 5) as fractions) the atoms
without the hydrogen atoms are taken in file order. Bonds: pairs of atoms
of the model itself (no symmetry) closer than the sum of the covalent radii
(C 0.77, N 0.70, O 0.66, P 1.10, Ru 1.46) plus 0.4 A. Angles: every pair of
bonded neighbours of every atom. Torsions: every chain A-B-C-D of bonds with
A, B, C, D distinct.

gemmi gives the values (UnitCell.orthogonalize, calculate_angle,
calculate_dihedral). Their e.s.d.s come from a direct propagation: the
derivatives of each value by each fractional coordinate by central
differences (step 1e-6), combined with the diagonal variances of the
coordinates (no covariances, no cell e.s.d.s).

Least-squares planes through given atom sets: the eigenvectors of the
Cartesian scatter matrix of the centred positions (numpy.linalg.eigh); the
smallest eigenvalue and the signed distances of the atoms from the plane
(the sign with the first atom's distance made positive, or the largest).

Written to tests/refine/data/geometry_ref.txt: only labels and derived
numbers; the tests read the coordinates from the test-data folder.

Run: /usr/bin/python3 tools/geometry_ref.py [testdata folder]
"""
import math
import os
import sys

import gemmi
import numpy as np

RADII = {"C": 0.77, "N": 0.70, "O": 0.66, "P": 1.10, "RU": 1.46}
PLANES = {
    "sucrose": [("pyranose", ["O1", "C1", "C2", "C3", "C4", "C5"]), ("furanose", ["O3", "C8", "C9", "C10", "C11"])],
    "ru": [("phenyl", ["C21", "C22", "C23", "C24", "C25", "C26"]), ("cp", ["C11", "C12", "C13", "C14", "C15"]),
           ("ring6", ["C31", "C32", "C33", "C34", "C35", "C36", "P1"])],
}


def read_ins(path):
    cell, sfac, atoms = None, [], []
    for line in open(path):
        w = line.split()
        if not w or line[0] == " ":
            continue
        key = w[0].upper()
        if key in ("HKLF", "END"):
            break
        if key == "CELL":
            cell = [float(v) for v in w[2:8]]
            continue
        if key == "SFAC":
            sfac = [e.upper() for e in w[1:]]
            continue
        if len(w) < 5 or key[0] == "Q":
            continue
        try:
            t = int(w[1])
            x = [float(v) for v in w[2:5]]
        except ValueError:
            continue
        if t < 1 or t > len(sfac):
            continue
        if sfac[t - 1] == "H":
            continue
        atoms.append((w[0], sfac[t - 1], x))
    return cell, atoms


def esd_of(v):
    if "(" not in v:
        return 0.0
    num, e = v.split("(")
    dec = len(num.split(".")[1]) if "." in num else 0
    return float(e.rstrip(")")) * 10.0 ** (-dec)


def cif_esds(path):
    doc = gemmi.cif.read(path)
    b = doc.sole_block()
    t = b.find("_atom_site_", ["label", "fract_x", "fract_y", "fract_z"])
    return {r[0].upper(): [esd_of(r[1]), esd_of(r[2]), esd_of(r[3])] for r in t}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "shared", "testdata")
    out = [
        "# Reference geometry of the published models (tools/geometry_ref.py, gemmi and numpy).",
        "# model <name> | bond a b d esd | angle a c b deg esd | torsion a b c d deg esd | plane <name> lambda1 <labels> ; <signed distances>",
    ]
    for name, rel, cifrel in [("sucrose", "sucrose_p21/sucrose.res", "sucrose_p21/sucrose.cif"),
                              ("ru", "ru_p21c/05srv085.ins", None)]:
        cellp, atoms = read_ins(os.path.join(root, rel))
        cell = gemmi.UnitCell(*cellp)
        if cifrel:
            e = cif_esds(os.path.join(root, cifrel))
            esd = [e[a[0].upper()] for a in atoms]
        else:
            esd = [[1e-4 * (1 + k % 3), 1e-4 * (1 + (k + 1) % 4), 5e-5 * (2 + k % 5)] for k in range(len(atoms))]
        frac = [np.array(a[2]) for a in atoms]
        lab = [a[0] for a in atoms]
        index = {l.upper(): k for k, l in enumerate(lab)}

        def pos(x):
            return cell.orthogonalize(gemmi.Fractional(*x))

        def propagate(fn, idx):
            x = [frac[i].copy() for i in idx]
            var = 0.0
            for j, i in enumerate(idx):
                for c in range(3):
                    up = [v.copy() for v in x]
                    dn = [v.copy() for v in x]
                    up[j][c] += 1e-6
                    dn[j][c] -= 1e-6
                    d = (fn(up) - fn(dn)) / 2e-6
                    if abs(d) > 1e5:  # a torsion passing +-180
                        d = (((fn(up) - fn(dn)) + 540.0) % 360.0 - 180.0) / 2e-6
                    var += d * d * esd[i][c] ** 2
            return math.sqrt(var)

        def dist(x):
            return pos(x[0]).dist(pos(x[1]))

        def angle(x):
            return math.degrees(gemmi.calculate_angle(pos(x[0]), pos(x[1]), pos(x[2])))

        def torsion(x):
            return math.degrees(gemmi.calculate_dihedral(pos(x[0]), pos(x[1]), pos(x[2]), pos(x[3])))

        n = len(atoms)
        nb = [[] for _ in range(n)]
        out.append("model %s" % name)
        for i in range(n):
            for j in range(i + 1, n):
                d = dist([frac[i], frac[j]])
                if d < RADII[atoms[i][1]] + RADII[atoms[j][1]] + 0.4:
                    nb[i].append(j)
                    nb[j].append(i)
                    out.append("bond %s %s %.6f %.7f" % (lab[i], lab[j], d, propagate(dist, [i, j])))
        for c in range(n):
            for a in range(len(nb[c])):
                for b in range(a + 1, len(nb[c])):
                    i, k = nb[c][a], nb[c][b]
                    v = angle([frac[i], frac[c], frac[k]])
                    out.append("angle %s %s %s %.6f %.6f" % (lab[i], lab[c], lab[k], v, propagate(angle, [i, c, k])))
        for b in range(n):
            for c in nb[b]:
                if c < b:
                    continue
                for a in nb[b]:
                    for d in nb[c]:
                        if len({a, b, c, d}) < 4:
                            continue
                        v = torsion([frac[a], frac[b], frac[c], frac[d]])
                        out.append("torsion %s %s %s %s %.6f %.6f" % (lab[a], lab[b], lab[c], lab[d], v,
                                                                    propagate(torsion, [a, b, c, d])))
        for pname, labels in PLANES[name]:
            p = np.array([pos(frac[index[l.upper()]]).tolist() for l in labels])
            y = p - p.mean(axis=0)
            w, v = np.linalg.eigh(y.T @ y)
            normal = v[:, 0]
            dists = y @ normal
            k = int(np.argmax(np.abs(dists))) if abs(dists[0]) < 1e-9 else 0
            if dists[k] < 0:
                dists = -dists
            out.append("plane %s %.8f %s ; %s" % (pname, w[0], " ".join(labels), " ".join("%.6f" % d for d in dists)))
    path = os.path.join(here, "..", "tests", "refine", "data", "geometry_ref.txt")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")
    print("wrote", path, len(out), "lines")


if __name__ == "__main__":
    main()
