"""Reflections of a small generated structure for the whole-job test that
runs the default chain one command per job.

Ten light atoms (seven C, one N, two O) at random in P 21/c (cctbx's random
structure generator, seed 1), exact F squared to 0.9 A with a sigma of 1 %,
in the format (3i4,2f8.2). Writes tests/jobs/data/gen10_p21c.hkl and prints
the cell of the job.

Run: /usr/bin/python3 tools/chain_testdata.py
"""
import os
import random

import numpy as np
import scitbx.random
from cctbx.development import random_structure
from cctbx.sgtbx import space_group_info

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tests", "jobs", "data", "gen10_p21c.hkl")

SEED = 1
random.seed(SEED)
np.random.seed(SEED)
scitbx.random.set_random_seed(SEED)
xs = random_structure.xray_structure(
    space_group_info("P 1 21/c 1"), elements=["C"] * 7 + ["N"] + ["O"] * 2, volume_per_atom=18.0,
    min_distance=1.3, general_positions_only=True, u_iso=0.04, random_u_iso=False)
fc = xs.structure_factors(d_min=0.9, algorithm="direct").f_calc()
i = fc.intensities()
scale = 9999.0 / max(i.data())
with open(OUT, "w") as f:
    for (h, k, l), inten in zip(fc.indices(), i.data()):
        fsq = inten * scale
        f.write("%4d%4d%4d%8.2f%8.2f\n" % (h, k, l, fsq, max(0.01, 0.01 * fsq)))
print("cell %.4f %.4f %.4f %.3f %.3f %.3f" % xs.unit_cell().parameters())
