#!/usr/bin/python3
"""Compares the atoms a run kept in its structure file (list 15) with a
published model, by cctbx's euclidean model matching, which allows the
origin shifts of the space group and the inverted hand.

usage: match_model.py STRUCTURE.bin|EXPORTED.ins|EXPORTED.res|EXPORTED.cif
                      MODEL.res|MODEL.ins|MODEL.cif [--zixdump PATH] [--tol 0.3] [--pairs]

The first file is either the structure file (the atoms of list 15 with a
species) or a model the program exported; hydrogen atoms are left out of
both sides. Prints one line:
  reference N  matched M (fraction)  right-or-neighbouring species S (fraction)
  wrong species W  rms D  atoms kept K
A match counts as right-or-neighbouring when the program's element is the
model's or its neighbour in the cell content (sorted by atomic number,
hydrogen left out); "wrong species" counts the matched atoms whose element
differs from the model's at all. With --pairs every matched pair is listed
(a wrong species marked "<-- wrong"), then the atoms left over on each
side. Exit status 0; 2 when the files cannot be read.
"""
import argparse
import os
import subprocess
import sys
import tempfile

from cctbx import euclidean_model_matching as emma
from cctbx.eltbx import tiny_pse
from cctbx import xray
import iotbx.shelx  # noqa: F401  (registers the SHELX reader)


def dump(zixdump, path, t):
    out = subprocess.run([zixdump, path, str(t)], capture_output=True, text=True)
    if out.returncode != 0:
        return None
    words = {}
    for line in out.stdout.splitlines()[1:]:
        parts = line.split(None, 3)
        if len(parts) < 4:
            continue
        w, kind, text = int(parts[0]), parts[2], parts[3]
        words[w] = text.strip("'") if kind == "T" else float(text)
    return words


def content_symbols(words):
    nsp, off, rl = int(words[6]), int(words[7]), int(words[8])
    syms = []
    for k in range(nsp):
        syms.append(str(words[off + 1 + k * rl]).strip().capitalize())
    return syms


def peak_atoms(words, symbols):
    n, off, rl = int(words[8]), int(words[6]), int(words[7])
    atoms = []
    for k in range(n):
        base = off + 1 + k * rl
        sp = int(words[base])
        if sp <= 0 or sp > len(symbols):
            continue
        atoms.append((symbols[sp - 1], (words[base + 3], words[base + 4], words[base + 5])))
    return atoms


def reference_structure(path):
    if path.lower().endswith(".cif"):
        got = xray.structure.from_cif(file_path=path)
        return list(got.values())[0] if isinstance(got, dict) else got
    # Q peaks and anything behind END are not part of the model.
    lines = []
    with open(path, errors="replace") as f:
        for line in f:
            lines.append(line)
            if line.upper().startswith("END"):
                break
    with tempfile.NamedTemporaryFile("w", suffix=".res", delete=False) as tmp:
        tmp.writelines(lines)
        name = tmp.name
    try:
        return xray.structure.from_shelx(filename=name)
    finally:
        os.unlink(name)


def merged_amplitudes(path, symmetry):
    """Merged F of a reflection file of F squared in the fixed (3I4,2F8.2)
    format, up to its 0 0 0 record."""
    from cctbx import miller
    from cctbx.array_family import flex
    idx, i_obs, s_obs = flex.miller_index(), flex.double(), flex.double()
    with open(path, errors="replace") as f:
        for line in f:
            try:
                h, k, l = int(line[0:4]), int(line[4:8]), int(line[8:12])
                fsq, sig = float(line[12:20]), float(line[20:28])
            except ValueError:
                break
            if h == 0 and k == 0 and l == 0:
                break
            idx.append((h, k, l))
            i_obs.append(fsq)
            s_obs.append(max(sig, 1e-3))
    ms = miller.set(symmetry, idx, anomalous_flag=False)
    f_sq = miller.array(ms, i_obs, s_obs).set_observation_type_xray_intensity()
    return f_sq.merge_equivalents().array().f_sq_as_f()


def non_hydrogen_sites(xs):
    """(element, site) of every scatterer that is not hydrogen."""
    sites = []
    for sc in xs.scatterers():
        e = (sc.element_symbol() or sc.label[:1]).strip().capitalize()
        if e not in ("H", "D"):
            sites.append((e, sc.site))
    return sites


def atomic_number(symbol):
    return tiny_pse.table(symbol).atomic_number()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("structure")
    ap.add_argument("model")
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("--zixdump", default=os.path.join(here, "..", "build", "bin", "zixdump"))
    ap.add_argument("--tol", type=float, default=0.3)
    ap.add_argument("--pairs", action="store_true", help="list the matched pairs and the atoms left over")
    a = ap.parse_args()

    xs = reference_structure(a.model)
    ref_sites = non_hydrogen_sites(xs)
    if a.structure.lower().endswith((".ins", ".res", ".cif")):
        mine = non_hydrogen_sites(reference_structure(a.structure))
        symbols = sorted({e for e, _ in mine} | {e for e, _ in ref_sites}, key=atomic_number)
    else:
        l3 = dump(a.zixdump, a.structure, 3)
        l15 = dump(a.zixdump, a.structure, 15)
        if not l3 or not l15:
            print("cannot read lists 3 and 15 of", a.structure)
            return 2
        symbols = content_symbols(l3)
        mine = [(e, s) for e, s in peak_atoms(l15, symbols) if e != "H"]
    sps = xs.crystal_symmetry().special_position_settings()

    heavy = sorted({s for s in symbols if s != "H"}, key=atomic_number)

    def neighbouring(e1, e2):
        if e1 == e2:
            return True
        if e1 not in heavy or e2 not in heavy:
            return False
        return abs(heavy.index(e1) - heavy.index(e2)) <= 1

    m1 = emma.model(sps, [emma.position("%s%d" % (e, i), s) for i, (e, s) in enumerate(ref_sites)])
    m2 = emma.model(sps, [emma.position("%s%d" % (e, i), s) for i, (e, s) in enumerate(mine)])
    matched = species = wrong = 0
    rms = 0.0
    if len(mine) > 0 and len(ref_sites) > 0:
        matches = emma.model_matches(m1, m2, tolerance=a.tol, models_are_diffraction_index_equivalent=False)
        if len(matches.refined_matches) > 0:
            best = matches.refined_matches[0]
            rms = best.rms
            for i, j in best.pairs:
                matched += 1
                if neighbouring(ref_sites[i][0], mine[j][0]):
                    species += 1
                if ref_sites[i][0] != mine[j][0]:
                    wrong += 1
                if a.pairs:
                    print("  %-3s %2d ~ %-3s %2d%s" % (ref_sites[i][0], i + 1, mine[j][0], j + 1,
                                                     "  <-- wrong" if ref_sites[i][0] != mine[j][0] else ""))
            if a.pairs:
                left = sorted(set(range(len(ref_sites))) - {i for i, _ in best.pairs})
                print("  model atoms without a match:", " ".join("%s%d" % (ref_sites[i][0], i + 1) for i in left))
                extra = sorted(set(range(len(mine))) - {j for _, j in best.pairs})
                print("  kept atoms without a match:", " ".join("%s%d" % (mine[j][0], j + 1) for j in extra))
    n = len(ref_sites)
    print("reference %d  matched %d (%.3f)  right-or-neighbouring species %d (%.3f)  wrong species %d  "
          "rms %.3f  atoms kept %d"
          % (n, matched, matched / max(n, 1), species, species / max(n, 1), wrong, rms, len(mine)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
