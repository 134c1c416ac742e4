#!/usr/bin/python3
"""Reference connectivity of the published models of the measured data sets.

For each model (SHELX .res/.ins in the test-data folder) cctbx reads the
atoms; hydrogen atoms and residual peaks are left out, and of a disordered
site only the major part is kept (an atom with occupancy below 0.5, or one
within 0.3 A of an atom kept before, is left out). cctbx's pair search over
the symmetry images then lists every bond: a pair closer than the sum of
the covalent radii of cctbx's table plus 0.4 A. The molecules are the
connected groups of atoms under these bonds.

Written to tests/phasing/data/published_bonds.txt: per model the file, the
program's space-group symbol, the number of molecules, the kept atoms
(label and element) and the bonds (two labels and the distance). Only
labels and derived numbers are written; the test reads the coordinates
from the test-data folder itself.

Run: /usr/bin/python3 tools/interp_bonds_ref.py [testdata folder]
"""
import os
import sys

from cctbx import xray
from cctbx.array_family import flex
from cctbx.eltbx import covalent_radii

MODELS = [
    ("sucrose_p21/sucrose.res", "p 21"),
    ("thpp_p21n/thpp.ins", "p 21/n"),
    ("ru_p21c/05srv085.ins", "p 21/c"),
]


def element(sc):
    t = sc.scattering_type
    return t[0].upper() + t[1:].lower()


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "shared", "testdata")
    out = [
        "# Reference bonds of the published models (tools/interp_bonds_ref.py, cctbx).",
        "# model <file> <symbol words...> | molecules <n> | atom <label> <element> | bond <label> <label> <distance>",
    ]
    for rel, symbol in MODELS:
        xs = xray.structure.from_shelx(filename=os.path.join(root, rel))
        uc = xs.unit_cell()
        kept = []
        for i, sc in enumerate(xs.scatterers()):
            if sc.scattering_type in ("H", "D") or sc.label.upper().startswith("Q"):
                continue
            if sc.occupancy < 0.5:
                continue
            if any(uc.distance(sc.site, xs.scatterers()[k].site) < 0.3 for k in kept):
                continue
            kept.append(i)
        sub = xs.select(flex.size_t(kept))
        scs = sub.scatterers()
        radii = [covalent_radii.table(element(sc)).radius() for sc in scs]
        table = sub.pair_asu_table(distance_cutoff=3.6).extract_pair_sym_table(skip_j_seq_less_than_i_seq=True)
        bonds = []
        parent = list(range(len(scs)))

        def find(a):
            while parent[a] != a:
                parent[a] = parent[parent[a]]
                a = parent[a]
            return a

        sites = sub.sites_frac()
        for i, pair_sym_dict in enumerate(table):
            for j, sym_ops in pair_sym_dict.items():
                for op in sym_ops:
                    d = uc.distance(sites[i], op * sites[j])
                    if d <= radii[i] + radii[j] + 0.4 and d > 0.5:
                        bonds.append((scs[i].label, scs[j].label, d))
                        parent[find(i)] = find(j)
        molecules = len({find(k) for k in range(len(scs))})
        out.append("model %s %s" % (rel, symbol))
        out.append("molecules %d" % molecules)
        for sc in scs:
            out.append("atom %s %s" % (sc.label, element(sc)))
        for a, b, d in bonds:
            out.append("bond %s %s %.4f" % (a, b, d))
    path = os.path.join(here, "..", "tests", "phasing", "data", "published_bonds.txt")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")
    print("wrote", os.path.normpath(path))


if __name__ == "__main__":
    main()
