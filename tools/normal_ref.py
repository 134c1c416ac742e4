#!/usr/bin/python3
"""Reflection data of known structures and independent reference numbers
for the tests of the normalization (tests/relations/normal/data/*.txt).

Each structure is a random model of point atoms with one isotropic B in a
given space group. Structure factors come from cctbx with the International
Tables (1992) four-Gaussian form factors, the same coefficients as
data/Korvane.xen. The reference numbers come from cctbx's own Wilson plot
and normalised amplitudes on the same reflections.

Run with /usr/bin/python3 (Debian's python3-cctbx); the output is committed.

File layout (one per structure):
    name <name>
    cell a b c alpha beta gamma
    symbol <Hermann-Mauguin symbol as the program reads it>
    content <symbol> <number in cell> ...
    model_b <B of every atom>
    pseudo <1 when the model carries a pseudotranslation, else 0>
    centric <1 or 0>
    cctbx_b <Wilson B>
    cctbx_k <Wilson amplitude scale>
    cctbx_mean_e2m1 <mean |E^2 - 1| of the observed reflections>
    nrefl <count>
    then one line per unique reflection: h k l F sigma E_cctbx
    (an unobserved reflection has F 0, sigma -1 and E_cctbx -1)
<name>.frag, for some: the first atoms of the model as a fragment file, and
<name>.fragphase: h k l, |F| and phase of that fragment alone.
"""
import cmath
import math
import os
import random
import sys

from cctbx import crystal, miller, statistics, xray
from cctbx.array_family import flex

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "relations", "normal", "data")


def random_structure(cs, atoms, b, rng, pseudo=None):
    """atoms: list of (element, count) in the asymmetric unit. pseudo: a
    translation repeated for the atoms of the first entries listed in it."""
    scatterers = flex.xray_scatterer()
    u = b / (8.0 * 3.141592653589793 ** 2)
    n = 0
    for el, cnt in atoms:
        for _ in range(cnt):
            n += 1
            site = (rng.random(), rng.random(), rng.random())
            scatterers.append(xray.scatterer(label="%s%d" % (el, n), site=site, u=u))
            if pseudo and el in pseudo[1]:
                t = pseudo[0]
                site2 = tuple((site[i] + t[i]) % 1.0 for i in range(3))
                n += 1
                scatterers.append(xray.scatterer(label="%s%d" % (el, n), site=site2, u=u))
    xs = xray.structure(crystal_symmetry=cs, scatterers=scatterers)
    xs.scattering_type_registry(table="it1992")
    return xs


def make(name, cell, hm, prog_symbol, atoms, b, d_min, seed, pseudo=None, unobs_frac=0.0, fragment=0):
    rng = random.Random(seed)
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol=hm)
    xs = random_structure(cs, atoms, b, rng, pseudo)
    if fragment:
        # The first atoms of the model as a fragment file of known positions
        # (element, x, y, z, occupancy).
        with open(os.path.join(OUT, name + ".frag"), "w") as fh:
            for sc in list(xs.scatterers())[:fragment]:
                fh.write("%s %.5f %.5f %.5f 1.0\n" % ((sc.scattering_type.lower(),) + tuple(sc.site)))
        frag = xray.structure(crystal_symmetry=cs, scatterers=xs.scatterers()[:fragment])
        frag.scattering_type_registry(table="it1992")
        fc = frag.structure_factors(d_min=d_min, algorithm="direct").f_calc()
        with open(os.path.join(OUT, name + ".fragphase"), "w") as fh:
            # h k l, amplitude and phase (degrees) of the fragment alone.
            for hkl, v in zip(fc.indices(), fc.data()):
                fh.write("%d %d %d %.3f %.1f\n" % (hkl[0], hkl[1], hkl[2], abs(v), math.degrees(cmath.phase(v)) % 360.0))
    # Keep indices in the range the list-7 code can pack.
    f = xs.structure_factors(d_min=d_min, algorithm="direct").f_calc().amplitudes()
    # Every reflection the program may not store (|index| > 63) is dropped.
    sel = flex.bool([max(abs(i) for i in hkl) <= 63 for hkl in f.indices()])
    f = f.select(sel)
    data = f.data()
    sig = flex.double([0.02 * x + 0.5 for x in data])
    obs = flex.bool(len(data), True)
    if unobs_frac > 0.0:
        # The weakest reflections become unobserved ones, as a data set
        # whose weak reflections were generated would have them.
        order = flex.sort_permutation(data)
        for i in list(order)[: int(unobs_frac * len(data))]:
            obs[i] = False
    fobs = f.select(obs).customized_copy(sigmas=sig.select(obs))
    fobs.set_observation_type_xray_amplitude()
    # Content of the asymmetric unit (cctbx's Wilson plot multiplies by the
    # group order itself).
    asu = {}
    for sc in xs.scatterers():
        el = sc.scattering_type
        asu[el] = asu.get(el, 0) + 1
    fobs.setup_binner(auto_binning=True)
    wp = statistics.wilson_plot(fobs, asu, e_statistics=True)
    e_by_hkl = {}
    for hkl, e in zip(wp.normalised_f_obs.indices(), wp.normalised_f_obs.data()):
        e_by_hkl[tuple(hkl)] = e
    order = cs.space_group().order_z()
    content = {el: cnt * order for el, cnt in asu.items()}
    a, bb, c, al, be, ga = cell
    lines = [
        "name %s" % name,
        "cell %.4f %.4f %.4f %.3f %.3f %.3f" % (a, bb, c, al, be, ga),
        "symbol %s" % prog_symbol,
        "content " + " ".join("%s %d" % (el, n) for el, n in sorted(content.items())),
        "model_b %.3f" % b,
        "pseudo %d" % (1 if pseudo else 0),
        "centric %d" % (1 if cs.space_group().is_centric() else 0),
        "cctbx_b %.4f" % wp.wilson_b,
        "cctbx_k %.6f" % wp.wilson_k,
        "cctbx_mean_e2m1 %.5f" % wp.mean_e_sq_minus_1,
        "nrefl %d" % len(data),
    ]
    for i, hkl in enumerate(f.indices()):
        if obs[i]:
            lines.append("%d %d %d %.3f %.3f %.5f" % (hkl[0], hkl[1], hkl[2], data[i], sig[i], e_by_hkl.get(tuple(hkl), -1.0)))
        else:
            lines.append("%d %d %d 0.000 -1.000 -1.00000" % tuple(hkl))
    with open(os.path.join(OUT, name + ".txt"), "w") as fh:
        fh.write("\n".join(lines) + "\n")
    print("%-10s %5d refl  B(cctbx) %.3f  <|E2-1|> %.3f" % (name, len(data), wp.wilson_b, wp.mean_e_sq_minus_1))


def main():
    os.makedirs(OUT, exist_ok=True)
    make("pbar1", (9.1, 10.3, 11.7, 87.0, 95.0, 103.0), "P -1", "p -1",
         [("C", 28), ("N", 4), ("O", 6)], 3.0, 0.8, 11, fragment=12)
    make("p21c", (10.2, 8.9, 15.3, 90.0, 104.0, 90.0), "P 1 21/c 1", "p 21/c",
         [("C", 24), ("N", 3), ("O", 5)], 2.5, 0.8, 12, unobs_frac=0.08)
    make("p212121", (7.8, 11.4, 16.2, 90.0, 90.0, 90.0), "P 21 21 21", "p 21 21 21",
         [("C", 26), ("N", 2), ("O", 6)], 3.5, 0.8, 13)
    # Heavy and most carbon atoms repeat under (1/2, 1/2, 0): a C-centred
    # pseudotranslation in a primitive cell.
    make("pseudoc", (12.1, 9.8, 8.4, 90.0, 98.0, 90.0), "P 1 21 1", "p 21",
         [("S", 2), ("C", 12), ("O", 4)], 3.0, 0.8, 14, pseudo=((0.5, 0.5, 0.0), ("S", "C")))


if __name__ == "__main__":
    sys.exit(main())
