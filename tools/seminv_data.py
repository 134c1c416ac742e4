#!/usr/bin/python3
"""Reflection data with reference phases for the tests of the seminvariants
section (tests/relations/seminv/data/).

Generated structures: random models of C, N and O atoms (cctbx
random_structure, one isotropic B) in several space groups; the complete
unique set of calculated structure factors to the given resolution goes to
<name>.hkl in the format (3i4,3f8.2): h k l F sigma phase (degrees), after
a first line beginning ">". generated.txt lists them:
    name|program symbol|a b c alpha beta gamma|cell content

Measured data sets (when /work/shared/testdata exists): the phases that the
published model gives for the unique reflections with d >= 0.8 A (cctbx's
asymmetric unit), one line "h k l phase" each, to <name>_phases.txt; the
measured intensities stay where they are.

Run with /usr/bin/python3 (Debian's python3-cctbx); the output is committed.
"""
import math
import os
import random

from cctbx import crystal, miller
from cctbx.development import random_structure

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tests", "relations", "seminv", "data")
DATA = os.environ.get("ZIX_TESTDATA", "/work/shared/testdata")

# The program's own operators where its origin differs from the tables'
# (the phases depend on it); the other groups are taken by their symbol.
OWN_OPS = {
    "p212121": ["x,y,z", "-x,-y+1/2,z+1/2", "x+1/2,-y,-z", "-x+1/2,y+1/2,-z+1/2"],
    "p43212": ["x,y,z", "-x,-y,z+1/2", "x+1/2,-y+1/2,-z+1/4", "-x+1/2,y+1/2,-z+3/4", "-y,-x,-z+1/2", "y,x,-z",
               "y+1/2,-x+1/2,z+1/4", "-y+1/2,x+1/2,z+3/4"],
}

# name, program symbol, cctbx symbol, cell, elements of the asymmetric unit, d_min, seed
CASES = [
    ("p21c", "p 21/c", "P 1 21/c 1", (9.6, 11.3, 13.7, 90, 103.5, 90), {"C": 18, "N": 3, "O": 4}, 1.0, 11),
    ("pbar1", "p -1", "P -1", (8.4, 9.9, 11.6, 78.5, 84.0, 71.2), {"C": 20, "N": 2, "O": 4}, 1.0, 12),
    ("pbca", "p b c a", "P b c a", (10.4, 12.9, 17.8, 90, 90, 90), {"C": 16, "N": 2, "O": 3}, 1.0, 13),
    ("c2c", "c 2/c", "C 1 2/c 1", (19.8, 8.9, 15.4, 90, 112.0, 90), {"C": 18, "N": 2, "O": 4}, 1.0, 14),
    ("p212121", "p 21 21 21", "P 21 21 21", (8.8, 11.7, 14.9, 90, 90, 90), {"C": 20, "N": 2, "O": 4}, 1.0, 15),
    ("p21", "p 21", "P 1 21 1", (8.1, 10.6, 11.2, 90, 98.4, 90), {"C": 22, "N": 2, "O": 4}, 1.0, 16),
    ("p43212", "p 43 21 2", "P 43 21 2", (9.7, 9.7, 21.3, 90, 90, 90), {"C": 16, "N": 2, "O": 3}, 1.0, 17),
]

# name, model file, cctbx symbol
REAL = [
    ("sucrose", "sucrose_p21/sucrose.res"),
    ("thpp", "thpp_p21n/thpp.ins"),
    ("ru", "ru_p21c/05srv085.ins"),
]


def f8(x):
    return "%8.2f" % x


def make(name, prog_sym, hm, cell, atoms, d_min, seed):
    random.seed(seed)
    from scitbx.array_family import flex

    flex.set_random_seed(seed)
    if name in OWN_OPS:
        from cctbx import sgtbx

        sg = sgtbx.space_group()
        for o in OWN_OPS[name]:
            sg.expand_smx(sgtbx.rt_mx(o))
        cs = crystal.symmetry(unit_cell=cell, space_group_info=sgtbx.space_group_info(group=sg))
    else:
        cs = crystal.symmetry(unit_cell=cell, space_group_symbol=hm)
    elements = []
    for el, n in atoms.items():
        elements += [el] * n
    xs = random_structure.xray_structure(
        space_group_info=cs.space_group_info(),
        unit_cell=cs.unit_cell(),
        elements=elements,
        min_distance=1.3,
        general_positions_only=True,
        use_u_iso=True,
        u_iso=3.0 / (8 * math.pi ** 2),
    )
    xs.scattering_type_registry(table="it1992")
    fc = xs.structure_factors(d_min=d_min, algorithm="direct").f_calc()
    amp = flex.abs(fc.data())
    scale = 999.0 / flex.max(amp)
    with open(os.path.join(OUT, name + ".hkl"), "w") as fh:
        fh.write("> %s: random structure in %s, F sigma phase\n" % (name, hm))
        for h, v in zip(fc.indices(), fc.data()):
            f = abs(v) * scale
            ph = math.degrees(math.atan2(v.imag, v.real)) % 360.0
            fh.write("%4d%4d%4d%s%s%s\n" % (h[0], h[1], h[2], f8(f), f8(0.02 * f + 0.1), f8(ph)))
    nsym = cs.space_group().order_z()
    content = " ".join("%s %d" % (el.lower(), n * nsym) for el, n in atoms.items())
    return "%s|%s|%s|%s" % (name, prog_sym, " ".join("%g" % x for x in cell), content)


def real(name, model):
    import iotbx.shelx

    path = os.path.join(DATA, model)
    if not os.path.exists(path):
        return False
    xs = iotbx.shelx._cctbx_xray_structure_from(filename=path)
    xs.scattering_type_registry(table="it1992")
    ms = miller.build_set(xs.crystal_symmetry(), anomalous_flag=False, d_min=0.8)
    fc = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc()
    with open(os.path.join(OUT, name + "_phases.txt"), "w") as fh:
        fh.write("# %s: phases (degrees) of the published model %s, d >= 0.8 A\n" % (name, model))
        for h, v in zip(fc.indices(), fc.data()):
            fh.write("%d %d %d %d\n" % (h[0], h[1], h[2], int(round(math.degrees(math.atan2(v.imag, v.real)))) % 360))
    return True


def main():
    os.makedirs(OUT, exist_ok=True)
    lines = [make(*c) for c in CASES]
    with open(os.path.join(OUT, "generated.txt"), "w") as fh:
        fh.write("# name|symbol|cell|content, written by tools/seminv_data.py\n")
        for l in lines:
            fh.write(l + "\n")
    for name, model in REAL:
        print(name, "written" if real(name, model) else "skipped (no data)")


if __name__ == "__main__":
    main()
