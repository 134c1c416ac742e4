#!/usr/bin/python3
"""Reference numbers of measuring in the model window.

The model: the atoms of examples/example_model.cif (gemmi reads it), with
C15 moved to its image under -x, y+1/2, -z+1/2 (shifted into the cell), so
that O2 and C15 are bonded only across neighbouring asymmetric units.

Distances, angles and torsion angles: gemmi (Position.dist,
calculate_angle, calculate_dihedral) on the orthogonalised positions, and
the status texts they give ("%7.4f" and "%6.1f").

Neighbours of one atom: cctbx's pair search (crystal.pair_asu_table over
asu_mappings) up to the largest cutoff, each pair kept when its distance is
at most 1.5 times the sum of the two covalent radii (C 0.77, H 0.37,
N 0.70, O 0.66); in hydrogen-bridge mode the oxygen atoms at 2.0 to 3.5 A.
Each neighbour with its label, distance and fractional position (rt_mx_ji
times the site), nearest first.

Written to tests/model/data/measure_ref.txt.
Run: /usr/bin/python3 tools/measure_ref.py
"""
import os

import gemmi
from cctbx import crystal
from cctbx.array_family import flex

HERE = os.path.dirname(os.path.abspath(__file__))
CIF = os.path.join(HERE, "..", "examples", "example_model.cif")
OUT = os.path.join(HERE, "..", "tests", "model", "data", "measure_ref.txt")

RADIUS = {"C": 0.77, "H": 0.37, "N": 0.70, "O": 0.66}

small = gemmi.read_small_structure(CIF)
cell = small.cell
atoms = []  # label, element, fractional position
for site in small.sites:
    f = [site.fract.x, site.fract.y, site.fract.z]
    if site.label == "C15":
        f = [-f[0] + 2.0, f[1] + 0.5 - 1.0, -f[2] + 0.5 + 1.0]
    atoms.append((site.label, site.type_symbol, f))
index = {a[0]: i for i, a in enumerate(atoms)}


def program_label(label):
    # C15 -> C(15), H1N -> H(1N): the symbol, then the rest in parentheses.
    k = 1 if label[1:2].isdigit() else 2
    k = 1 if label[0] == "H" else k
    return label[:k] + "(" + label[k:] + ")"


def bare(label):
    return program_label(label).replace("(", "").replace(")", "")


def pos(label):
    return cell.orthogonalize(gemmi.Fractional(*atoms[index[label]][2]))


lines = []
for label, element, f in atoms:
    lines.append("atom %s %s %.5f %.5f %.5f" % (program_label(label), element, f[0], f[1], f[2]))

for a, b in [("O1", "C7"), ("N1", "C9"), ("C12", "O2"), ("C3", "H3"), ("C1", "C14")]:
    d = pos(a).dist(pos(b))
    lines.append("distance %s %s | Distance %s- %s = %7.4f" % (a, b, program_label(a), program_label(b), d))
for a, b, c in [("C7", "N1", "C9"), ("O1", "C7", "N1"), ("C2", "C8", "H8A"), ("C3", "C4", "C5")]:
    ang = gemmi.calculate_angle(pos(a), pos(b), pos(c)) * 180.0 / 3.141592653589793
    lines.append("angle %s %s %s | Angle %s- %s- %s = %6.1f" % (a, b, c, bare(a), bare(b), bare(c), ang))
for q in [("O1", "C7", "C1", "C2"), ("O1", "C7", "C1", "C6"), ("C7", "N1", "C9", "C14"), ("H8A", "C8", "C2", "C3")]:
    t = gemmi.calculate_dihedral(*[pos(x) for x in q]) * 180.0 / 3.141592653589793
    lines.append("torsion %s %s %s %s | Torsion angle %s- %s- %s- %s =%6.1f" % (q + tuple(bare(x) for x in q) + (t,)))

# Pair search.
sym = crystal.symmetry(unit_cell=cell.parameters, space_group_symbol="P 1 21/c 1")
sites = flex.vec3_double([tuple(a[2]) for a in atoms])
cutoff = 3.6
asu = sym.asu_mappings(buffer_thickness=cutoff)
asu.process_sites_frac(original_sites=sites, min_distance_sym_equiv=0.5)
table = crystal.pair_asu_table(asu_mappings=asu)
table.add_all_pairs(distance_cutoff=cutoff)
uc = sym.unit_cell()


def pairs_of(i):
    out = []
    for j, groups in table.table()[i].items():
        for group in groups:
            for j_sym in group:
                rt = asu.get_rt_mx(i, 0).inverse().multiply(asu.get_rt_mx(j, j_sym))
                f = rt * sites[j]
                out.append((uc.distance(sites[i], f), j, f))
    return out


def neighbours(centre, hbridge=False):
    i = index[centre]
    found = []
    for d, j, f in pairs_of(i):
        if hbridge:
            keep = atoms[j][1] == "O" and 2.0 <= d <= 3.5
            assert abs(d - 2.0) > 0.01 and abs(d - 3.5) > 0.01
        else:
            limit = 1.5 * (RADIUS[atoms[i][1]] + RADIUS[atoms[j][1]])
            keep = d <= limit
            assert abs(d - limit) > 0.02, (centre, atoms[j][0], d, limit)
        if keep:
            found.append((d, j, f))
    found.sort(key=lambda t: t[0])
    # The model's geometry is idealised: equal distances come in the
    # search's order, which the test does not take as given.
    return found


for centre, hb in [("O2", False), ("C15", False), ("C1", False), ("N1", False), ("H1N", True)]:
    found = neighbours(centre, hb)
    lines.append("centre %s %d %d" % (program_label(centre), 1 if hb else 0, len(found)))
    for d, j, f in found:
        lines.append("neighbour %s %s %.6f %.6f %.6f %.6f" % (program_label(centre), program_label(atoms[j][0]), d, f[0], f[1], f[2]))

with open(OUT, "w") as out:
    out.write("# Written by tools/measure_ref.py (gemmi and cctbx); do not edit.\n")
    out.write("\n".join(lines) + "\n")
print("wrote", OUT, len(lines), "lines")
