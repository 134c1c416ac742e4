#!/usr/bin/python3
"""Reference R of a published model on its measured data, for the recycling's
structure factors.

The thpp set of the test-data folder (P 21/n) is merged as the test merges it:
the intensities of the equivalents under 2/m averaged without weights,
F = sqrt(I) for a positive mean, reflections to 0.9 A. The model of
thpp.ins is taken as the test reads it: the occupancies from their free
variables, an isotropic B of 8 pi^2 (U11 + U22 + U33) / 3. cctbx computes the
structure factors with the it1992 curves and R = sum |k Fo - |Fc|| / sum k Fo
with k = sum |Fc| / sum Fo. The output holds the curves and R; it holds no
data of the set.

Regenerate with: /usr/bin/python3 tools/recsf_realref.py > tests/phasing/data/recsf_realref.txt
"""
import math
import os
import sys

from cctbx import crystal, miller, xray
from cctbx.array_family import flex
from cctbx.eltbx import xray_scattering

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "..", "shared", "testdata", "thpp_p21n")


def read_model(path):
    fvar, atoms, sfac, cell = [], [], [], None
    lines = open(path).read().splitlines()
    i = 0
    while i < len(lines):
        line = lines[i]
        while line.rstrip().endswith("=") and i + 1 < len(lines):
            i += 1
            line = line.rstrip()[:-1] + " " + lines[i]
        i += 1
        w = line.split()
        if not w:
            continue
        key = w[0].upper()
        if key == "CELL":
            cell = tuple(float(v) for v in w[2:8])
        elif key == "SFAC":
            sfac = w[1:]
        elif key == "FVAR":
            fvar = [float(v) for v in w[1:]]
        elif key in ("TITL", "ZERR", "LATT", "SYMM", "UNIT", "EXYZ", "L.S.", "PLAN", "MORE", "FMAP", "REM", "WGHT",
                     "PART", "HKLF", "END"):
            continue
        elif len(w) >= 7:
            x, y, z, occ = (float(v) for v in w[2:6])
            q = int(abs(occ) / 10)
            frac = abs(occ) - 10 * q
            if q >= 2:
                v = fvar[q - 1]
                occ = frac * v if occ > 0 else frac * (1 - v)
            else:
                occ = frac
            u = [float(v) for v in w[6:9]] if len(w) >= 9 else [float(w[6])] * 3
            atoms.append((sfac[int(w[1]) - 1], x, y, z, occ, 8 * math.pi ** 2 * sum(u) / 3))
    return cell, atoms


def main():
    cell, atoms = read_model(os.path.join(DATA, "thpp.ins"))
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol="P 1 21/n 1")
    sums = {}
    for line in open(os.path.join(DATA, "thpp.hkl")):
        if len(line) < 28:
            continue
        h, k, l = int(line[0:4]), int(line[4:8]), int(line[8:12])
        if h == k == l == 0:
            break
        key = max([(h, k, l), (-h, k, -l), (-h, -k, -l), (h, -k, l)])
        s = sums.setdefault(key, [0.0, 0])
        s[0] += float(line[12:20])
        s[1] += 1
    uc = cs.unit_cell()
    idx, fo = flex.miller_index(), flex.double()
    for key in sorted(sums):
        i = sums[key][0] / sums[key][1]
        if i <= 0 or uc.d(key) < 0.9:
            continue
        idx.append(key)
        fo.append(math.sqrt(i))
    scatterers = flex.xray_scatterer()
    for n, (e, x, y, z, occ, b) in enumerate(atoms):
        scatterers.append(xray.scatterer(label="%s%d" % (e, n), scattering_type=e, site=(x, y, z), occupancy=occ,
                                         u=b / (8 * math.pi ** 2)))
    xs = xray.structure(crystal_symmetry=cs, scatterers=scatterers)
    elements = sorted(set(a[0] for a in atoms))
    curves = {e: xray_scattering.it1992(e).fetch() for e in elements}
    xs.scattering_type_registry(custom_dict=curves)
    ms = miller.set(cs, idx, anomalous_flag=False)
    fc = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc().amplitudes().data()
    k = flex.sum(fc) / flex.sum(fo)
    r = flex.sum(flex.abs(k * fo - fc)) / flex.sum(k * fo)
    print("# thpp_p21n: merged reflections, it1992 curves, R of the model")
    for e in elements:
        g = curves[e]
        print("species %s %s %s %.6f" % (e, " ".join("%.6f" % v for v in g.array_of_a()),
                                          " ".join("%.6f" % v for v in g.array_of_b()), g.c()))
    print("reflections %d" % len(fo))
    print("k %.6f" % k)
    print("r %.6f" % r)


if __name__ == "__main__":
    main()
