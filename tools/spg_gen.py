#!/usr/bin/python3
"""Writes the space-group data base data/Korvane.spg.

One record per symbol that the program's symbol interpreter accepts, in the
compact lower-case form that list 2 keeps (cubic symbols with "3" for "-3"),
with its International Tables number and its asymmetric unit as limits
0 <= x <= 1/nx, 0 <= y <= 1/ny, 0 <= z <= 1/nz; a second record per
Patterson symmetry (the Laue group with the lattice centring) gives the
Patterson asymmetric unit, reached through the link field. The data base
ends with a "$$$$" record.

Where the facts come from:
  - the symbols and their numbers: python3-gemmi's table of settings (the
    same list as tools/spg_ref.py), each symbol checked by the interpreter;
  - the limits: for each group the smallest box (by volume, edges 1/n with
    n = 1, 2, 3, 4, 6, 8) that holds an image of every point of the cell
    under the interpreter's own operators (with the centring vectors; for
    the Patterson records the rotations only, with the centring and the
    inversion). Points are sampled on a generic 20 x 20 x 20 grid, so the box
    covers the asymmetric unit at the program's own origin.
No limit conditions are written: the boxes alone are valid asymmetric
regions (a little larger than the true asymmetric unit in some groups).

Run from the project root after building (it compiles tools/spg_dump.cpp
against the build's layer libraries to get the interpreter's operators):
    /usr/bin/python3 tools/spg_gen.py
"""
import itertools
import os
import subprocess
import sys
import tempfile

import gemmi
import numpy as np

LIMITS = [1, 2, 3, 4, 6, 8]  # denominators of the upper limits
CENTRING = {
    "p": [(0, 0, 0)],
    "a": [(0, 0, 0), (0, 12, 12)],
    "b": [(0, 0, 0), (12, 0, 12)],
    "c": [(0, 0, 0), (12, 12, 0)],
    "i": [(0, 0, 0), (12, 12, 12)],
    "f": [(0, 0, 0), (0, 12, 12), (12, 0, 12), (12, 12, 0)],
    "r": [(0, 0, 0), (16, 8, 8), (8, 16, 16)],
}


def interp_symbol(hm):
    return " ".join(hm.lower().split())


def normalised(sym):
    """The symbol as list 2 keeps it: '-3' in the second group read as '3'."""
    s = sym.ljust(16)
    if s[4:6] == "-3":
        s = s[:4] + "3" + s[6:16] + " "
    return s.rstrip()


def candidates():
    seen = set()
    out = []
    for s in gemmi.spacegroup_table():
        if s.ext.strip("\x00 ") == "R":
            continue
        sym = interp_symbol(s.hm)
        toks = sym.split()
        forms = [sym]
        if 3 <= s.number <= 15 and len(toks) == 4 and toks[1] == "1" and toks[3] == "1":
            forms.insert(0, toks[0] + " " + toks[2])
        for f in forms:
            if f not in seen:
                seen.add(f)
                out.append((f, s.number))
    return out


def interpreter_ops(symbols):
    exe = os.path.join(tempfile.mkdtemp(), "spg_dump")
    subprocess.check_call(["g++", "-std=c++20", "-O1", "-I.", "tools/spg_dump.cpp", "build/libzix_crystal.a", "build/libzix_lists.a",
                           "build/libzix_screen.a", "build/libzix_control.a", "build/libzix_platform.a", "-pthread",
                           "-o", exe])
    res = subprocess.run([exe], input="\n".join(symbols) + "\n", capture_output=True, text=True, check=True)
    ops = {}
    for line in res.stdout.splitlines():
        sym, status, body = line.split("|")
        if status != "0":
            continue
        lst = []
        for o in body.split(";"):
            v = [int(x) for x in o.split(",")]
            lst.append((np.array(v[:9]).reshape(3, 3), np.array(v[9:]) / 24.0))
        ops[sym] = lst
    return ops


GRID = np.array([((i + 0.37) / 20, (j + 0.61) / 20, (k + 0.23) / 20)
                 for i in range(20) for j in range(20) for k in range(20)])


def best_box(ops, letter):
    """Smallest box [0,1/nx] x [0,1/ny] x [0,1/nz] holding an image of every
    grid point; ops are (R, t) pairs, the centring vectors are added here."""
    full = []
    for r, t in ops:
        for c in CENTRING[letter]:
            full.append((r, t + np.array(c) / 24.0))
    imgs = np.stack([(GRID @ r.T + t) % 1.0 for r, t in full])  # ops x points x 3
    # For each image the largest limit index it fits under, per axis.
    lims = np.array([1.0 / n for n in LIMITS])
    fit = (imgs[..., None] <= lims + 1e-9)  # ops x points x 3 x nlim
    best = None
    for a, b, c in itertools.product(range(len(LIMITS)), repeat=3):
        vol = lims[a] * lims[b] * lims[c]
        if best is not None and vol >= best[0] - 1e-12:
            continue
        ok = (fit[:, :, 0, a] & fit[:, :, 1, b] & fit[:, :, 2, c]).any(axis=0).all()
        if ok:
            best = (vol, (LIMITS[a], LIMITS[b], LIMITS[c]))
    return best[1]


def patterson_ops(ops):
    rots = {}
    for r, t in ops:
        for s in (1, -1):
            key = tuple((s * r).flatten())
            rots[key] = (s * r, np.zeros(3))
    return [rots[k] for k in sorted(rots)]


def record(symbol, link, number, box):
    # (A10,2I5,6F5.1,1X,6F2.0,1X,...): limits as denominators, lower limits 0.
    limits = [0, box[0], 0, box[1], 0, box[2]]
    return (symbol.ljust(10)[:10] + "%5d%5d" % (link, number) + "".join("%5.1f" % v for v in limits) + " " +
            "0." * 6 + " ")


def main():
    cands = candidates()
    syms = [normalised(s) for s, _ in cands]
    ops = interpreter_ops(syms)
    fourier = []
    patt = {}
    seen = set()
    for (sym, number), key in zip(cands, syms):
        if key not in ops or key in seen:
            continue
        if len(key) > 10:
            raise SystemExit("symbol longer than its field: " + key)
        seen.add(key)
        box = best_box(ops[key], key[0])
        pops = patterson_ops(ops[key])
        pkey = (key[0], tuple(tuple(r.flatten()) for r, _ in pops))
        if pkey not in patt:
            patt[pkey] = (len(patt), best_box(pops, key[0]), key)
        fourier.append((key, number, box, patt[pkey][0]))
    lines = []
    nf = len(fourier)
    for i, (key, number, box, p) in enumerate(fourier):
        lines.append(record(key, nf + p - i, number, box))
    for pkey, (idx, box, first) in sorted(patt.items(), key=lambda kv: kv[1][0]):
        # A Patterson record's name field starts with "*" so that no symbol
        # look-up stops on it.
        lines.append(record("*" + first[:9], 0, 0, box))
    lines.append("$$$$")
    out = sys.argv[1] if len(sys.argv) > 1 else "data/Korvane.spg"
    with open(out, "w") as f:
        for line in lines:
            f.write(line + "\n")
    print(nf, "symbols,", len(patt), "Patterson records")


if __name__ == "__main__":
    main()
