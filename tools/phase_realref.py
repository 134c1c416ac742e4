"""Reference phases of the measured data sets from their published models.

For each data set of the test-data folder: the merged amplitudes
(*_F_merged_hklf3.hkl, F and sigma(F)) written again with the phase that
the published model (.res or .ins, read with iotbx.shelx, hydrogen atoms
included) gives each reflection, in the format (3i4,2f8.2,f8.1) of the data
directive "know". The files go to the folder named on the command line
(never into the project: the data are not ours to copy); the phase
section's errors against them are recorded in bench/README.md.

Run: /usr/bin/python3 tools/phase_realref.py OUTDIR [TESTDATA]
"""
import math
import os
import sys

from cctbx import miller
from cctbx.array_family import flex
import iotbx.shelx  # noqa: F401  (registers the SHELX reader)
from cctbx import xray

SETS = [
    ("sucrose", "sucrose_p21", "sucrose.res", "sucrose_F_merged_hklf3.hkl", 0.8),
    ("thpp", "thpp_p21n", "thpp.ins", None, 0.8),
    ("ru", "ru_p21c", "05srv085.ins", "05srv085_F_merged_hklf3.hkl", 0.8),
]


def read_hkl(path, fsq):
    rows = []
    with open(path) as f:
        for line in f:
            if len(line) < 28:
                continue
            h, k, l = int(line[0:4]), int(line[4:8]), int(line[8:12])
            if h == 0 and k == 0 and l == 0:
                break
            a, s = float(line[12:20]), float(line[20:28])
            if fsq:
                a = math.sqrt(a) if a > 0 else 0.0
                s = 0.5 * s / a if a > 0 else s
            rows.append(((h, k, l), a, s))
    return rows


def main():
    out = sys.argv[1]
    data = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(__file__), "..", "..", "shared",
                                                              "testdata")
    os.makedirs(out, exist_ok=True)
    for name, folder, model, merged, dmin in SETS:
        xs = xray.structure.from_shelx(filename=os.path.join(data, folder, model))
        if merged:
            rows = read_hkl(os.path.join(data, folder, merged), False)
        else:
            rows = read_hkl(os.path.join(data, folder, name + ".hkl"), True)
        idx = flex.miller_index([r[0] for r in rows])
        ms = miller.set(xs.crystal_symmetry(), idx, anomalous_flag=False)
        ms = ms.map_to_asu()
        fo = miller.array(ms, flex.double([r[1] for r in rows]), flex.double([r[2] for r in rows]))
        fo = fo.merge_equivalents().array().resolution_filter(d_min=dmin)
        fc = fo.structure_factors_from_scatterers(xs, algorithm="direct").f_calc()
        scale = 999.0 / max(fo.data())
        with open(os.path.join(out, name + ".hkl"), "w") as f:
            for (h, k, l), a, s, c in zip(fo.indices(), fo.data(), fo.sigmas(), fc.data()):
                ph = math.degrees(math.atan2(c.imag, c.real)) % 360.0
                f.write("%4d%4d%4d%8.2f%8.2f%8.1f\n" % (h, k, l, a * scale, s * scale, ph))
            f.write("%4d%4d%4d%8.2f%8.2f%8.1f\n" % (0, 0, 0, 0.0, 0.0, 0.0))
        print(name, fo.size(), "reflections to", dmin, "A")


main()
