#!/usr/bin/python3
"""Writes the reference table of space groups that the interpreter tests
check against (tests/crystal/data/spgref.txt).

Facts come from Debian's python3-gemmi (the list of Hermann-Mauguin
settings) and python3-cctbx (the group of each symbol, its absences, phase
restrictions and structure seminvariants). Run with /usr/bin/python3 from the
project root; the program and its tests never need Python.

One line per symbol, fields separated by '|':
  symbol (lower case, single blanks) | IT number | standard (1 = the standard
  short symbol of its group) | point-group order | centric (0/1) |
  lattice points | centring vectors | operators | absences | restrictions |
  seminvariants
Vectors and translations are in twenty-fourths of the cell edges.
  centring vectors: "a,b,c" separated by ';'
  operators: one per rotation, "r11,r12,...,r33,t1,t2,t3" separated by ';'
  absences: the reflections with |h|,|k|,|l| <= 3 that the centring allows
            and the other operators extinguish, "h,k,l" separated by ';'
  restrictions: the centric reflections with |h|,|k|,|l| <= 2 that are
            present, "h,k,l,p" with p the restricted phase in degrees mod 180
  (reflections are listed once per Friedel pair: first non-zero index > 0)
  seminvariants: "v1,v2,v3,m" separated by ';' (h is a structure
            seminvariant when v.h = 0 mod m for all, m = 0 meaning v.h = 0)
"""
import itertools
import sys
from fractions import Fraction

import gemmi
from cctbx import sgtbx


def interp_symbol(hm):
    return " ".join(hm.lower().split())


def candidates():
    """(symbol, cctbx symbol, standard flag) for every setting gemmi lists."""
    out = []
    seen = set()
    first_of_number = {}
    for s in gemmi.spacegroup_table():
        if s.ext.strip("\x00 ") == "R":  # rhombohedral axes: the interpreter works on hexagonal axes
            continue
        hm = s.hm
        sym = interp_symbol(hm)
        if sym in seen:
            continue
        seen.add(sym)
        std = 0
        if s.number not in first_of_number:
            first_of_number[s.number] = sym
            std = 1
        ref = "Hall: " + s.hall
        ext = s.ext.strip("\x00 ")
        full = hm + (":" + ext if ext else "")
        toks = sym.split()
        if 3 <= s.number <= 15 and len(toks) == 4 and toks[1] == "1" and toks[3] == "1":
            # The standard short monoclinic symbol (b unique) is the standard.
            short = toks[0] + " " + toks[2]
            out.append((short, ref, std, full))
            seen.add(short)
            out.append((sym, ref, 0, full))
        else:
            out.append((sym, ref, std, full))
    return out


def t24(frac):
    v = Fraction(frac) * 24
    assert v.denominator == 1, frac
    return int(v) % 24


def seitz(op):
    r = op.r()
    assert r.den() == 1
    rot = list(r.num())
    t = op.t()
    tr = [t24(Fraction(n, t.den())) for n in t.num()]
    return rot, tr


def number_of(ref):
    return sgtbx.space_group_info(ref).type().number()


def main():
    lines = []
    for sym, ref, std, hm_full in candidates():
        info = sgtbx.space_group_info(ref)
        g = info.group()
        # The symbol itself, read by cctbx, must name the same group.
        # (cctbx does not know every extra setting gemmi lists; those rest on
        # gemmi's Hall symbol alone.)
        try:
            g2 = sgtbx.space_group_info(hm_full).group()
        except (RuntimeError, ValueError):
            g2 = None
        if g2 is not None:
            assert g2.type().number() == g.type().number(), sym
            assert sorted(op.r().num() for op in g2.all_ops()) == sorted(op.r().num() for op in g.all_ops()), sym
        number = info.type().number()
        ltr = []
        for v in g.ltr():
            ltr.append([t24(Fraction(n, v.den())) for n in v.num()])
        ops = {}
        for op in g.all_ops():
            rot, tr = seitz(op)
            key = tuple(rot)
            if key not in ops:
                ops[key] = tr
        order = len(ops)
        absent = []
        restr = []
        box = range(-3, 4)
        for h in itertools.product(box, box, box):
            if h == (0, 0, 0) or next(x for x in h if x != 0) < 0:
                continue  # one of each Friedel pair
            if any(sum(a * b for a, b in zip(h, v)) % 24 for v in ltr):
                continue  # centring absence
            if g.is_sys_absent(h):
                absent.append(h)
            elif max(abs(x) for x in h) <= 2 and g.is_centric(h):
                p = g.phase_restriction(h).ht_angle(True) % 180.0
                restr.append((h, int(round(p)) % 180))
        ss = sgtbx.structure_seminvariants(g)
        sem = [(vm.v, vm.m) for vm in ss.vectors_and_moduli()]
        f_ltr = ";".join("%d,%d,%d" % tuple(v) for v in ltr)
        f_ops = ";".join(",".join(str(x) for x in list(k) + v) for k, v in ops.items())
        f_abs = ";".join("%d,%d,%d" % h for h in absent)
        f_res = ";".join("%d,%d,%d,%d" % (h + (p,)) for h, p in restr)
        f_sem = ";".join("%d,%d,%d,%d" % (tuple(v) + (m,)) for v, m in sem)
        lines.append("|".join([sym, str(number), str(std), str(order), "1" if g.is_centric() else "0",
                               str(len(ltr)), f_ltr, f_ops, f_abs, f_res, f_sem]))
    out = sys.argv[1] if len(sys.argv) > 1 else "tests/crystal/data/spgref.txt"
    with open(out, "w") as f:
        f.write("# Space-group reference table written by tools/spg_ref.py from python3-gemmi and\n")
        f.write("# python3-cctbx; see the generator for the field layout.\n")
        for line in lines:
            f.write(line + "\n")
    print(len(lines), "symbols")


if __name__ == "__main__":
    main()
