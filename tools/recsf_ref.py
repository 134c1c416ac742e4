#!/usr/bin/python3
"""Reference structure factors for the recycling's structure-factor kernel.

For each case the space group is built from the operators that the
program's symbol interpreter gives for the symbol (written out below, in the
interpreter's origin), and cctbx computes the structure factors of a few
atoms directly, with the four-Gaussian scattering curves of the it1992 table
given to it explicitly, so that both sides use the same curves. The file
holds per case the symbol, the cell, the curves, the atoms (element, x, y, z,
B) and the reflections (h, k, l, s^2, A, B of the whole cell).

Regenerate with: /usr/bin/python3 tools/recsf_ref.py > tests/phasing/data/recsf_ref.txt
"""
import math

from cctbx import crystal, miller, sgtbx, xray
from cctbx.array_family import flex
from cctbx.eltbx import xray_scattering

CASES = [
    # symbol, interpreter operators (centring added by cctbx), lattice translations, cell, atoms, d_min
    ("p 21 21 21", ["x,y,z", "-x,-y+1/2,z+1/2", "x+1/2,-y,-z", "-x+1/2,y+1/2,-z+1/2"], [],
     (7.2, 9.1, 11.3, 90, 90, 90),
     [("C", 0.112, 0.237, 0.341, 2.1), ("O", 0.323, 0.111, 0.097, 3.0), ("N", 0.407, 0.443, 0.233, 2.5),
      ("S", 0.801, 0.352, 0.412, 1.8)], 1.6),
    ("p 21/c", ["x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2"], [],
     (6.1, 7.3, 8.2, 90, 103.5, 90),
     [("C", 0.112, 0.237, 0.341, 2.0), ("O", 0.323, 0.111, 0.097, 2.4), ("Cl", 0.801, 0.352, 0.412, 1.9)], 1.4),
    ("c 2/c", ["x,y,z", "-x,y,-z+1/2", "-x,-y,-z", "x,-y,z+1/2"], ["1/2,1/2,0"],
     (12.4, 6.6, 10.2, 90, 97.0, 90),
     [("C", 0.091, 0.187, 0.221, 2.2), ("N", 0.243, 0.381, 0.077, 2.6), ("O", 0.377, 0.054, 0.402, 3.1)], 1.6),
    ("p 31", ["x,y,z", "-y,x-y,z+1/3", "-x+y,-x,z+2/3"], [],
     (8.3, 8.3, 6.9, 90, 90, 120),
     [("C", 0.152, 0.337, 0.141, 2.0), ("O", 0.423, 0.211, 0.297, 2.8), ("N", 0.607, 0.143, 0.733, 2.3)], 1.5),
    ("i 41/a", ["x,y,z", "-x,-y+1/2,z", "-y+3/4,x+1/4,z+1/4", "y+1/4,-x+1/4,z+1/4",
                "-x,-y,-z", "x,y+1/2,-z", "y+3/4,-x+1/4,-z+1/4", "-y+1/4,x+1/4,-z+1/4"], ["1/2,1/2,1/2"],
     (10.5, 10.5, 9.7, 90, 90, 90),
     [("C", 0.121, 0.217, 0.311, 2.0), ("O", 0.333, 0.101, 0.087, 2.7)], 1.7),
    ("f d d 2", ["x,y,z", "-x,-y,z", "-x+1/4,y+1/4,z+1/4", "x+1/4,-y+1/4,z+1/4"],
     ["0,1/2,1/2", "1/2,0,1/2", "1/2,1/2,0"],
     (14.2, 16.8, 7.4, 90, 90, 90),
     [("C", 0.061, 0.127, 0.201, 2.0), ("S", 0.183, 0.041, 0.377, 1.7)], 1.8),
]


def main():
    print("# Reference structure factors: case blocks of symbol, cell, species curves, atoms, reflections.")
    for symbol, ops, lattice, cell, atoms, d_min in CASES:
        group = sgtbx.space_group()
        for t in lattice:
            group.expand_ltr(sgtbx.rt_mx("x+%s,y+%s,z+%s" % tuple(t.split(","))).t())
        for o in ops:
            group.expand_smx(sgtbx.rt_mx(o))
        info = sgtbx.space_group_info(group=group)
        cs = crystal.symmetry(unit_cell=cell, space_group_info=info)
        elements = sorted(set(a[0] for a in atoms), key=lambda e: [a[0] for a in atoms].index(e))
        curves = {e: xray_scattering.it1992(e).fetch() for e in elements}
        scatterers = flex.xray_scatterer()
        for i, (e, x, y, z, b) in enumerate(atoms):
            scatterers.append(xray.scatterer(label="%s%d" % (e, i + 1), scattering_type=e, site=(x, y, z),
                                             u=b / (8.0 * math.pi ** 2)))
        structure = xray.structure(crystal_symmetry=cs, scatterers=scatterers)
        structure.scattering_type_registry(custom_dict={e: g for e, g in curves.items()})
        ms = miller.build_set(cs, anomalous_flag=False, d_min=d_min)
        fc = ms.structure_factors_from_scatterers(structure, algorithm="direct").f_calc()
        print("case %s|%s" % (symbol, info))
        print("cell " + " ".join("%.4f" % v for v in cell))
        for e in elements:
            g = curves[e]
            print("species %s %s %s %.6f" % (e, " ".join("%.6f" % v for v in g.array_of_a()),
                                              " ".join("%.6f" % v for v in g.array_of_b()), g.c()))
        for e, x, y, z, b in atoms:
            print("atom %s %.4f %.4f %.4f %.4f" % (e, x, y, z, b))
        for (h, k, l), f, d in zip(fc.indices(), fc.data(), fc.d_spacings().data()):
            s2 = 1.0 / (4.0 * d * d)
            print("refl %d %d %d %.8f %.6f %.6f" % (h, k, l, s2, f.real, f.imag))
        print("end")


if __name__ == "__main__":
    main()
