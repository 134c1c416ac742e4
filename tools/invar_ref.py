#!/usr/bin/python3
"""Reflection data with reference phases for the tests of the invariants
section (tests/jobs/invariants/data/).

Random structures of point atoms in a space group given by the program's own
operators (so that the phases of symmetry-equivalent reflections follow the
operators the program uses). For each case:

  <case>.hkl     the unique reflections, format (3i4,3f8.2): h k l F sigma
                 phase (degrees), ending with 0 0 0
  <case>.phases  every reflection of the full sphere (equivalents and
                 Friedel opposites): h k l phase (degrees, one decimal)
  cases.txt      one line per case: case | program symbol | cell | content
                 | centric | job directives of %normal

For the measured data sets of ../shared/testdata (when present) the
published models give reference phases of the reflections the invariants
section works with (those whose unique form is among the 1500 strongest and
the 1500 weakest by quasi-normalized |E|, cctbx), for the indices as the
intensity file has them: real_<name>.phases, h k l phase. The measured
intensities stay in the test-data folder.

Run with /usr/bin/python3 (Debian's python3-cctbx); the output is committed.
"""
import math
import os
import random
import sys

from cctbx import crystal, miller, sgtbx, xray
from cctbx.array_family import flex

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tests", "jobs", "invariants", "data")
TESTDATA = os.path.join(HERE, "..", "..", "shared", "testdata")


def group_of(ops, centric):
    sg = sgtbx.space_group()
    for o in ops:
        sg.expand_smx(sgtbx.rt_mx(o))
    if centric:
        sg.expand_smx(sgtbx.rt_mx("-x,-y,-z"))
    return sgtbx.space_group_info(group=sg)


def structure(cs, atoms, b, rng, pseudo=None):
    scatterers = flex.xray_scatterer()
    u = b / (8.0 * math.pi ** 2)
    n = 0
    placed = []
    uc = cs.unit_cell()
    for el, cnt in atoms:
        for _ in range(cnt):
            # Keep atoms apart (1.2 A from every symmetry copy placed so far).
            for _try in range(200):
                site = (rng.random(), rng.random(), rng.random())
                ok = True
                for p in placed:
                    for op in cs.space_group().all_ops():
                        q = op * p
                        d = [site[i] - q[i] for i in range(3)]
                        d = [x - round(x) for x in d]
                        if uc.length(d) < 1.2:
                            ok = False
                            break
                    if not ok:
                        break
                if ok:
                    break
            n += 1
            placed.append(site)
            scatterers.append(xray.scatterer(label="%s%d" % (el, n), site=site, u=u))
            if pseudo and el in pseudo[1]:
                t = pseudo[0]
                site2 = tuple((site[i] + t[i]) % 1.0 for i in range(3))
                n += 1
                scatterers.append(xray.scatterer(label="%s%d" % (el, n), site=site2, u=u))
    xs = xray.structure(crystal_symmetry=cs, scatterers=scatterers)
    xs.scattering_type_registry(table="it1992")
    return xs


def make(case, ops, centric, prog_sym, cell, atoms, b, d_min, seed, normal_dirs="", pseudo=None):
    rng = random.Random(seed)
    sgi = group_of(ops, centric)
    cs = crystal.symmetry(unit_cell=cell, space_group_info=sgi)
    xs = structure(cs, atoms, b, rng, pseudo)
    fc = xs.structure_factors(d_min=d_min, algorithm="direct").f_calc()
    fc = fc.select(flex.bool([max(abs(i) for i in h) <= 63 for h in fc.indices()]))
    amp = fc.amplitudes().data()
    scale = 250.0 / flex.max(amp)
    with open(os.path.join(OUT, case + ".hkl"), "w") as fh:
        for h, v in zip(fc.indices(), fc.data()):
            f = abs(v) * scale
            ph = math.degrees(math.atan2(v.imag, v.real)) % 360.0
            fh.write("%4d%4d%4d%8.2f%8.2f%8.2f\n" % (h[0], h[1], h[2], f, 0.01 * f + 0.3, ph))
        fh.write("%4d%4d%4d\n" % (0, 0, 0))
    p1 = fc.expand_to_p1().generate_bijvoet_mates()
    with open(os.path.join(OUT, case + ".phases"), "w") as fh:
        for h, v in zip(p1.indices(), p1.data()):
            fh.write("%d %d %d %.1f\n" % (h[0], h[1], h[2], math.degrees(math.atan2(v.imag, v.real)) % 360.0))
    content = {}
    for sc in xs.scatterers():
        content[sc.scattering_type] = content.get(sc.scattering_type, 0) + sgi.group().order_z()
    cont = " ".join("%s %d" % (el.lower(), n) for el, n in sorted(content.items()))
    line = "%s|%s|%s|%s|%d|%s" % (case, prog_sym, " ".join("%g" % x for x in cell), cont, 1 if centric else 0,
                                  normal_dirs)
    print(line, fc.size(), "reflections")
    return line


def real_phases(name, folder, model, hkl_file, fsq, d_min):
    """Phases of the published model for the measured reflections whose
    unique form is among the strongest or weakest, written for the indices as
    the reflection file has them."""
    path = os.path.join(TESTDATA, folder)
    xs = xray.structure.from_shelx(filename=os.path.join(path, model))
    xs.scattering_type_registry(table="it1992")
    idx = flex.miller_index()
    obs = flex.double()
    for line in open(os.path.join(path, hkl_file)):
        try:
            h = (int(line[0:4]), int(line[4:8]), int(line[8:12]))
            v = float(line[12:20])
        except ValueError:
            break
        if h == (0, 0, 0):
            break
        idx.append(h)
        obs.append(max(v, 0.0) if fsq else max(v, 0.0) ** 2)
    raw = miller.array(miller.set(xs.crystal_symmetry(), idx, anomalous_flag=False), obs)
    ma = raw.map_to_asu().merge_equivalents().array()
    ma = ma.resolution_filter(d_min=d_min)
    ma = ma.select(ma.data() > 0)
    ma.setup_binner(n_bins=20)
    # Quasi-normalized intensity per resolution shell, corrected for epsilon.
    eps = ma.epsilons().data().as_double()
    e2 = flex.double(ma.size(), 0.0)
    for i_bin in ma.binner().range_used():
        sel = ma.binner().selection(i_bin)
        mean = flex.mean(ma.data().select(sel) / eps.select(sel))
        for i in sel.iselection():
            e2[i] = ma.data()[i] / eps[i] / mean
    order = flex.sort_permutation(e2, reverse=True)
    keep = set(tuple(ma.indices()[i]) for i in list(order[:1500]) + list(order[-1500:]))
    asu = raw.map_to_asu().indices()
    wanted = flex.miller_index()
    seen = set()
    for h, a in zip(idx, asu):
        if tuple(a) in keep and tuple(h) not in seen:
            seen.add(tuple(h))
            wanted.append(h)
    fc = miller.set(xs.crystal_symmetry(), wanted, anomalous_flag=True).structure_factors_from_scatterers(
        xs, algorithm="direct").f_calc()
    with open(os.path.join(OUT, "real_%s.phases" % name), "w") as fh:
        for h, v in zip(fc.indices(), fc.data()):
            fh.write("%d %d %d %.0f\n" % (h[0], h[1], h[2], math.degrees(math.atan2(v.imag, v.real)) % 360.0))
    print(name, fc.size(), "phases")


def main():
    os.makedirs(OUT, exist_ok=True)
    lines = [
        # Acentric: equal-ish light atoms, Cochran's distribution applies.
        make("acen", ["x,y,z", "-x,-y+1/2,z+1/2", "x+1/2,-y,-z", "-x+1/2,y+1/2,-z+1/2"], False, "p 21 21 21",
             (8.6, 10.9, 13.4, 90, 90, 90), [("C", 20), ("N", 2), ("O", 4)], 2.5, 0.85, 31),
        make("cen", ["x,y,z", "-x,y+1/2,-z+1/2"], True, "p 21/c", (9.4, 11.2, 12.3, 90, 103.0, 90),
             [("C", 18), ("N", 2), ("O", 4)], 2.5, 0.85, 32),
        # Heavy atoms and most carbons repeat under (1/2, 1/2, 0).
        make("pseudo", ["x,y,z", "-x,y+1/2,-z"], False, "p 21", (12.1, 9.8, 8.4, 90, 98.0, 90),
             [("S", 2), ("C", 12), ("O", 4)], 3.0, 0.85, 33, normal_dirs="pseu", pseudo=((0.5, 0.5, 0.0), ("S", "C"))),
        # A few reflections only: the brute-force count of closing triples.
        make("small", ["x,y,z", "-x,-y+1/2,z+1/2", "x+1/2,-y,-z", "-x+1/2,y+1/2,-z+1/2"], False, "p 21 21 21",
             (6.1, 7.3, 8.2, 90, 90, 90), [("C", 6), ("O", 2)], 2.5, 1.6, 34),
    ]
    with open(os.path.join(OUT, "cases.txt"), "w") as fh:
        fh.write("\n".join(lines) + "\n")
    if os.path.isdir(TESTDATA):
        real_phases("ru", "ru_p21c", "05srv085.ins", "05srv085.hkl", True, 0.7)
        real_phases("sucrose", "sucrose_p21", "sucrose.res", "sucrose.hkl", True, 0.43)
        real_phases("thpp", "thpp_p21n", "thpp.ins", "thpp.hkl", True, 0.7)


if __name__ == "__main__":
    sys.exit(main())
