#!/usr/bin/python3
"""Reference data for the data-section tests, computed with cctbx.

For each case a random structure in a space group gives calculated
structure factors for a random part of the full sphere of reflections
(equivalents, Friedel opposites and systematic absences included).  Written
to tests/crystal/datasection/data/:

  <case>.hkl      the reflection file, format (3i4,3f8.2): h k l F sigma phase
  <case>_reps.txt one line per unique representative: h k l, the model's
                  phase of that representative (degrees, 0..360), and the
                  phase-restriction angle (0..165, -1 when unrestricted)
  missing_counts.txt  per case the unique reflections missing from the input
                  (within the index and resolution limits of the input)
  ref_counts.txt  one line per case: case, symbol, cell, input reflections,
                  systematic absences, unique reflections, phase-restricted
                  reflections, Rsym(F) in percent, then angle:count pairs

The representative of a set of equivalents is the equivalent (or Friedel
opposite) with the largest h*262144 + k*512 + l, the program's convention;
equivalents, absences and restrictions come from cctbx.

Real data (when /work/shared/testdata exists): the counts of input
reflections, absences and unique reflections of each F-squared file up to
the given s-squared limit go to realdata_counts.txt (counts only).

Run with /usr/bin/python3 (Debian's python3-cctbx).
"""
import os
import random
import sys

from cctbx import crystal, miller, sgtbx, uctbx
from cctbx.array_family import flex
from cctbx.development import random_structure

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tests", "crystal", "datasection", "data")

# The operators are those of the program's own settings (its origin choice
# differs from the tables' for some groups; phases and restriction angles
# depend on it), with the lattice centring and the inversion added here.
CASES = [
    # case, operators, centring, centric, program symbol, cell, d_min
    ("p212121", ["x,y,z", "-x,-y+1/2,z+1/2", "x+1/2,-y,-z", "-x+1/2,y+1/2,-z+1/2"], [], False,
     "p 21 21 21", (9.1, 11.3, 12.7, 90, 90, 90), 1.4),
    ("p61", ["x,y,z", "-x,-y,z+1/2", "-y,x-y,z+1/3", "y-x,-x,z+2/3", "x-y,x,z+1/6", "y,y-x,z+5/6"], [], False,
     "p 61", (10.2, 10.2, 13.5, 90, 90, 120), 1.5),
    ("i41", ["x,y,z", "-x,-y,z", "-y,x+1/2,z+1/4", "y,-x+1/2,z+1/4"], ["1/2,1/2,1/2"], False,
     "i 41", (12.4, 12.4, 9.3, 90, 90, 90), 1.4),
    ("p21c", ["x,y,z", "-x,y+1/2,-z+1/2"], [], True, "p 21/c", (8.2, 10.4, 12.1, 90, 101.5, 90), 1.4),
    ("c2c", ["x,y,z", "-x,y,-z+1/2"], ["1/2,1/2,0"], True, "c 2/c", (14.3, 8.1, 11.2, 90, 109.0, 90), 1.4),
    ("p43212", ["x,y,z", "-x,-y,z+1/2", "x+1/2,-y+1/2,-z+1/4", "-x+1/2,y+1/2,-z+3/4", "-y,-x,-z+1/2", "y,x,-z",
                "y+1/2,-x+1/2,z+1/4", "-y+1/2,x+1/2,z+3/4"], [], False,
     "p 43 21 2", (9.6, 9.6, 15.2, 90, 90, 90), 1.5),
]


def group_of(ops, centring, centric):
    sg = sgtbx.space_group()
    for o in ops:
        sg.expand_smx(sgtbx.rt_mx(o))
    for c in centring:
        sg.expand_ltr(sgtbx.rt_mx("x+%s,y+%s,z+%s" % tuple(c.split(","))).t())
    if centric:
        sg.expand_smx(sgtbx.rt_mx("-x,-y,-z"))
    return sgtbx.space_group_info(group=sg)

REAL = [
    # folder, file, cctbx symbol, program symbol, cell, s-squared limit
    ("ru_p21c", "05srv085.hkl", "P 1 21/c 1", "p 21/c", (14.2642, 12.1427, 19.6653, 90, 99.335, 90), 1.98),
    ("thpp_p21n", "thpp.hkl", "P 1 21/n 1", "p 21/n", (6.9196, 14.5749, 9.7248, 90, 90.637, 90), 1.98),
    ("sucrose_p21", "sucrose.hkl", "P 1 21 1", "p 21", (7.7160, 8.6638, 10.8118, 90, 102.982, 90), 1.0),
]


def key(h):
    return h[0] * 262144 + h[1] * 512 + h[2]


def representative(sg, h):
    best = None
    for e in miller.sym_equiv_indices(sg, h).indices():
        for s in (1, -1):
            c = tuple(s * x for x in e.h())
            if best is None or key(c) > key(best):
                best = c
    return best


def f8(x):
    return "%8.2f" % x


def make_case(case, ops, centring, centric, prog_sym, cell, d_min, seed):
    random.seed(seed)
    flex.set_random_seed(seed)
    sgi = group_of(ops, centring, centric)
    cctbx_sym = str(sgi)
    sg = sgi.group()
    uc = uctbx.unit_cell(cell)
    xs = random_structure.xray_structure(
        space_group_info=sgi, unit_cell=uc, elements=["C"] * 7 + ["N"] + ["O"] * 2,
        min_distance=1.2, u_iso=0.03, use_u_iso=True, general_positions_only=True)
    p1 = xs.expand_to_p1()
    full = miller.build_set(crystal_symmetry=p1.crystal_symmetry(), anomalous_flag=True, d_min=d_min)
    fc = full.structure_factors_from_scatterers(p1, algorithm="direct").f_calc()
    # The model's phases of every index, from the structure in its own group.
    model = miller.set(xs.crystal_symmetry(), full.indices(), anomalous_flag=True)
    fm = model.structure_factors_from_scatterers(xs, algorithm="direct").f_calc()
    phase_of = {}
    for h, f in zip(fm.indices(), fm.data()):
        phase_of[tuple(h)] = (f.real, f.imag)
    amps = flex.abs(fc.data())
    scale = 900.0 / flex.max(amps)
    rows = []
    dropped = {}
    for h, f in zip(fc.indices(), fc.data()):
        h = tuple(h)
        # One set of equivalents in ten is left out whole (unobserved); of
        # the others one reflection in five.
        rep = representative(sg, h)
        if rep not in dropped:
            dropped[rep] = random.random() < 0.1
        if dropped[rep] or random.random() > 0.8:
            continue
        a = abs(f) * scale
        if sg.is_sys_absent(h):
            a = abs(random.gauss(0.0, 1.0))
        fo = max(0.0, a * (1.0 + random.gauss(0.0, 0.02)))
        sig = 0.02 * fo + 0.3 + 0.1 * random.random()
        import math
        re, im = phase_of[h]
        ph = math.degrees(math.atan2(im, re)) % 360.0
        rows.append((h, float(f8(fo)), float(f8(sig)), float(f8(ph)) % 360.0))
    random.shuffle(rows)
    with open(os.path.join(OUT, case + ".hkl"), "w") as out:
        out.write("> %s reference data, random structure in %s\n" % (case, cctbx_sym))
        for h, fo, sig, ph in rows:
            out.write("%4d%4d%4d%s%s%s\n" % (h[0], h[1], h[2], f8(fo), f8(sig), f8(ph)))
        out.write("%4d%4d%4d%s%s%s\n" % (0, 0, 0, f8(0), f8(0), f8(0)))

    import math
    nabs = 0
    groups = {}
    for h, fo, sig, ph in rows:
        if sg.is_sys_absent(h):
            nabs += 1
            continue
        groups.setdefault(representative(sg, h), []).append((fo, sig))
    # Weighted merge of the equivalents, as the listing reports it.
    sumf = sumd = 0.0
    for members in groups.values():
        if len(members) < 2:
            continue
        sw = sum(1.0 / (s * s) for f, s in members)
        mean = sum(f / (s * s) for f, s in members) / sw
        for f, s in members:
            sumf += f
            sumd += abs(f - mean)
    rsym = 100.0 * sumd / sumf if sumf > 0 else 0.0
    hist = {}
    nrestr = 0
    with open(os.path.join(OUT, case + "_reps.txt"), "w") as out:
        for rep in sorted(groups, key=key):
            if sg.is_centric(rep):
                ang = int(round(sg.phase_restriction(rep).ht_angle(True))) % 180
                nrestr += 1
                hist[ang] = hist.get(ang, 0) + 1
            else:
                ang = -1
            re, im = phase_of[rep]
            ph = math.degrees(math.atan2(im, re)) % 360.0
            out.write("%4d%4d%4d %8.2f %4d\n" % (rep[0], rep[1], rep[2], ph, ang))
    pairs = " ".join("%d:%d" % (a, hist[a]) for a in sorted(hist))
    # Reflections missing from the input: every set of equivalents with a
    # member within the largest |h|, |k|, |l| and the largest s squared of
    # the accepted input, wherever its representative lies.
    acc = [h for h, fo, sig, ph in rows if not sg.is_sys_absent(h)]
    mx = [max(abs(h[i]) for h in acc) for i in range(3)]
    s2max = max(0.25 / uc.d(h) ** 2 for h in acc)
    allreps = set()
    for h in range(-mx[0], mx[0] + 1):
        for k in range(-mx[1], mx[1] + 1):
            for l in range(-mx[2], mx[2] + 1):
                if (h, k, l) == (0, 0, 0) or sg.is_sys_absent((h, k, l)):
                    continue
                if 0.25 / uc.d((h, k, l)) ** 2 > s2max:
                    continue
                allreps.add(representative(sg, (h, k, l)))
    missing[case] = len(allreps - set(groups))
    return "%s '%s' %s %d %d %d %d %.2f %s" % (
        case, prog_sym, " ".join("%g" % c for c in cell), len(rows), nabs, len(groups), nrestr, rsym, pairs)


def real_counts(folder, fname, sym, prog_sym, cell, s2lim):
    path = os.path.join("/work/shared/testdata", folder, fname)
    sg = sgtbx.space_group_info(sym).group()
    uc = uctbx.unit_cell(cell)
    nin = nabs = nneg = ns2 = 0
    reps = set()
    with open(path) as f:
        for line in f:
            h = (int(line[0:4]), int(line[4:8]), int(line[8:12]))
            if h == (0, 0, 0):
                break
            nin += 1
            if float(line[12:20]) < 0:
                nneg += 1
            if sg.is_sys_absent(h):
                nabs += 1
                continue
            s2 = 0.25 / uc.d(h) ** 2 if h != (0, 0, 0) else 0.0
            if s2 > s2lim:
                ns2 += 1
                continue
            reps.add(representative(sg, h))
    return "%s %s '%s' %s %g %d %d %d %d %d" % (folder, fname, prog_sym, " ".join("%g" % c for c in cell), s2lim,
                                                nin, nabs, ns2, nneg, len(reps))


missing = {}


def main():
    os.makedirs(OUT, exist_ok=True)
    lines = []
    for i, c in enumerate(CASES):
        lines.append(make_case(*c, seed=1000 + i))
    with open(os.path.join(OUT, "ref_counts.txt"), "w") as out:
        out.write("# case symbol a b c alpha beta gamma input absent unique restricted rsym angle:count...\n")
        for l in lines:
            out.write(l + "\n")
    with open(os.path.join(OUT, "missing_counts.txt"), "w") as out:
        out.write("# case reflections missing from the input (unobserved)\n")
        for c in CASES:
            out.write("%s %d\n" % (c[0], missing[c[0]]))
    if os.path.isdir("/work/shared/testdata"):
        with open(os.path.join(OUT, "realdata_counts.txt"), "w") as out:
            out.write("# folder file symbol a b c alpha beta gamma s2limit input absent rejected-s2 negative unique\n")
            for r in REAL:
                out.write(real_counts(*r) + "\n")
    print("\n".join(lines))


if __name__ == "__main__":
    sys.exit(main())
