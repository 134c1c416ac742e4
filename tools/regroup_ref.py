#!/usr/bin/python3
"""Reference numbers of Regroup in the model window.

The example model (the atoms of tests/model/data/model_load_ref.txt, space
group P 1 21/c 1) is scattered: some atoms are moved to symmetry images of
their positions, so that the molecule falls apart in the cell. Regroup may
move every atom only to a symmetry image of the position it had, so for each
atom the file lists the displaced position and every image of it that the
group gives, reduced into [0, 1): the test finds each new position among
them (modulo whole cells). The bond lengths of the original molecule
(covalent radii of Korvane.xen, the distance rule of the model window) are
listed too: a regrouped model holds its bonds within one asymmetric unit
again.

Lines:
  move  LABEL  OPERATOR            an atom moved and the operator used
  atom  LABEL  SYMBOL  x y z  B    the scattered model
  image LABEL  x y z  R11 .. R33   one image of the scattered position and
                                   the rotation that gives it (row by row),
                                   which turns the b_ij of an anisotropic atom
                                   as b' = R b R^T
  bond  LABEL  LABEL  d            a bond of the original molecule

Written to tests/model/data/regroup_ref.txt.
Run: /usr/bin/python3 tools/regroup_ref.py
"""
import os

from cctbx import crystal, sgtbx, uctbx

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, "..", "tests", "model", "data", "model_load_ref.txt")
TARGET = os.path.join(HERE, "..", "tests", "model", "data", "regroup_ref.txt")
XEN = os.path.join(HERE, "..", "data", "Korvane.xen")

# Atoms moved away from the molecule, and the operator of each.
MOVES = {
    "C11": "-x,y+1/2,-z+3/2",
    "C12": "-x,y+1/2,-z+3/2",
    "C15": "-x+1,-y+1,-z+2",
    "O2": "x,-y+3/2,z+1/2",
    "H8A": "-x+1,-y,-z+2",
    "C3": "x+1,y,z",
}


def covalent_radii():
    radii = {}
    with open(XEN) as f:
        for line in f:
            w = line.split()
            if len(w) >= 4 and w[0].isalpha() and len(w[0]) <= 2 and w[0].upper() not in radii:
                try:
                    radii[w[0].upper()] = float(w[3])
                except ValueError:
                    pass
    return radii


def main():
    cell = None
    atoms = []
    for line in open(SOURCE):
        w = line.split()
        if not w:
            continue
        if w[0] == "cell":
            cell = [float(v) for v in w[1:7]]
        elif w[0] == "atom":
            atoms.append((w[1], w[2], [float(v) for v in w[3:6]], float(w[6])))
    uc = uctbx.unit_cell(cell)
    group = sgtbx.space_group_info("P 1 21/c 1").group()
    radii = covalent_radii()
    out = ["# tools/regroup_ref.py: the example model scattered by symmetry, the images of each position"]
    scattered = []
    for label, symbol, x, b in atoms:
        if label in MOVES:
            op = sgtbx.rt_mx(MOVES[label])
            x = list(op * x)
            out.append("move %s %s" % (label, MOVES[label]))
        scattered.append((label, symbol, x, b))
    for label, symbol, x, b in scattered:
        out.append("atom %s %s %.6f %.6f %.6f %.6f" % (label, symbol, x[0], x[1], x[2], b))
    for label, symbol, x, b in scattered:
        for op in group.all_ops():
            y = [v % 1.0 for v in op * x]
            r = op.r().as_double()
            out.append("image %s %.6f %.6f %.6f %s" % (label, y[0], y[1], y[2], " ".join("%g" % v for v in r)))
    # Bonds of the original molecule by the distance rule.
    for i in range(len(atoms)):
        for j in range(i + 1, len(atoms)):
            ri, rj = radii.get(atoms[i][1].upper(), 0.0), radii.get(atoms[j][1].upper(), 0.0)
            r = ri + rj if ri > 1e-5 else 2.05
            d = uc.distance(atoms[i][2], atoms[j][2])
            if r - 0.35 <= d <= r + 0.41:
                out.append("bond %s %s %.5f" % (atoms[i][0], atoms[j][0], d))
    with open(TARGET, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
