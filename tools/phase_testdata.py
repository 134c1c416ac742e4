"""Reflection files with reference phases for the phase section's tests.

Random structures of light atoms (cctbx's random structure generator, fixed
seeds) in P 21/c, P 21, P -1, P 41, P 31, P 61, P 43 21 2 and I 41/a; exact F squared to 1.0 A for Mo K-alpha with
a sigma of 1 % and the phase of every reflection, written in the format
(3i4,2f8.2,f8.1) for the data directive "know". Writes
tests/jobs/phase/<name>.hkl, a fragment file <name>.frag with the first
eight atoms of the asymmetric unit (a partial structure for the
normalization's "part"), and prints the cell and content lines of the job.

Run: /usr/bin/python3 tools/phase_testdata.py [name ...]
"""
import math
import os
import random

import numpy as np
from cctbx import crystal
from cctbx.development import random_structure
from cctbx.sgtbx import space_group_info

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tests", "jobs", "phase")

CASES = [
    # name, symbol, elements of the asymmetric unit, seed
    ("rand_p21c", "P 1 21/c 1", ["C"] * 16 + ["N"] * 2 + ["O"] * 4, 11),
    ("rand_p21", "P 1 21 1", ["C"] * 14 + ["N"] * 2 + ["O"] * 4, 23),
    ("rand_p-1", "P -1", ["C"] * 16 + ["O"] * 4, 5),
    # a quarter-turn screw axis: phase shifts of 90 and 270 degrees
    ("rand_p41", "P 41", ["C"] * 10 + ["N"] * 2 + ["O"] * 2, 7),
    # third-, sixth- and quarter-turn screw axes, and a centred group with
    # a glide and a screw axis
    ("rand_p31", "P 31", ["C"] * 10 + ["N"] * 2 + ["O"] * 2, 13),
    ("rand_p61", "P 61", ["C"] * 8 + ["N"] * 1 + ["O"] * 2, 17),
    ("rand_p43212", "P 43 21 2", ["C"] * 8 + ["N"] * 1 + ["O"] * 2, 19),
    ("rand_i41a", "I 41/a :2", ["C"] * 8 + ["N"] * 1 + ["O"] * 2, 29),
]


def make(name, symbol, elements, seed):
    random.seed(seed)
    np.random.seed(seed)
    import scitbx.random
    scitbx.random.set_random_seed(seed)
    xs = random_structure.xray_structure(
        space_group_info(symbol), elements=elements, volume_per_atom=18.0,
        min_distance=1.3, general_positions_only=True, u_iso=0.04, random_u_iso=False)
    fc = xs.structure_factors(d_min=1.0, algorithm="direct").f_calc()
    i = fc.intensities()
    scale = 9999.0 / max(i.data())
    uc = xs.unit_cell().parameters()
    lines = []
    for (h, k, l), f, inten in zip(fc.indices(), fc.data(), i.data()):
        ph = math.degrees(math.atan2(f.imag, f.real)) % 360.0
        fsq = inten * scale
        lines.append("%4d%4d%4d%8.2f%8.2f%8.1f" % (h, k, l, fsq, max(0.01, 0.01 * fsq), ph))
    lines.append("%4d%4d%4d%8.2f%8.2f%8.1f" % (0, 0, 0, 0.0, 0.0, 0.0))
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, name + ".hkl"), "w") as f:
        f.write("\n".join(lines) + "\n")
    with open(os.path.join(OUT, name + ".frag"), "w") as f:
        for sc in xs.scatterers()[:8]:
            x, y, z = sc.site
            f.write("%s %.5f %.5f %.5f 1.0\n" % (sc.scattering_type.lower(), x % 1.0, y % 1.0, z % 1.0))
    counts = {}
    for e in elements:
        counts[e] = counts.get(e, 0) + xs.space_group().order_z()
    print(name, "cell %.4f %.4f %.4f %.3f %.3f %.3f" % uc,
          "cont " + " ".join("%s %d" % (e.lower(), n) for e, n in counts.items()), len(lines) - 1)


import sys

# With names given only those cases are written.
for c in CASES:
    if len(sys.argv) < 2 or c[0] in sys.argv[1:]:
        make(*c)
