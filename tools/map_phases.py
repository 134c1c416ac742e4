#!/usr/bin/python3
"""True phases of the measured data sets in ../shared/testdata, from their
published models, for the E-map tests of the Fourier section, into
tests/phasing/data/<set>_phases.txt.

For each set cctbx reads the model (.res or .ins), computes the structure
factors of every unique reflection of the asymmetric unit out to the
resolution of the measured data, and keeps those whose normalized
amplitude (|F|^2 over its shell mean, the shells of equal count of
cctbx's quasi-normalization) exceeds 1: the strong reflections an E-map
is made of. Written:

  atom <label> <x> <y> <z> <occupancy>   every non-hydrogen atom of the model
  <h> <k> <l> <phase>                     phase in whole degrees, for
                                          F(h) = sum f exp(+2 pi i h.x)

Only the model's numbers are written; the measured data stay where they
are. Run with /usr/bin/python3 (Debian's python3-cctbx).
"""
import math
import os

from cctbx import xray

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.environ.get("ZIX_TESTDATA", "/work/shared/testdata")
OUT = os.path.join(HERE, "..", "tests", "phasing", "data")

SETS = [
    # name, model, reflection file (for its resolution)
    ("sucrose", "sucrose_p21/sucrose.res", "sucrose_p21/sucrose.hkl"),
    ("thpp", "thpp_p21n/thpp.ins", "thpp_p21n/thpp.hkl"),
    ("ru", "ru_p21c/05srv085.ins", "ru_p21c/05srv085.hkl"),
]


def read_indices(path):
    out = []
    with open(path) as fh:
        for line in fh:
            line = line.rstrip("\n").ljust(28)
            try:
                h, k, l = int(line[0:4]), int(line[4:8]), int(line[8:12])
            except ValueError:
                continue
            if h == 0 and k == 0 and l == 0:
                break
            out.append((h, k, l))
    return out


def main():
    for name, model, hkl in SETS:
        xs = xray.structure.from_shelx(file=open(os.path.join(DATA, model)))
        uc = xs.unit_cell()
        d_min = min(uc.d(h) for h in read_indices(os.path.join(DATA, hkl)))
        fc = xs.structure_factors(d_min=d_min * 0.999, algorithm="direct").f_calc()
        amplitudes = fc.amplitudes()
        amplitudes.setup_binner(auto_binning=True)
        e = amplitudes.quasi_normalize_structure_factors()
        lines = []
        for sc in xs.scatterers():
            if sc.scattering_type in ("H", "D"):
                continue
            lines.append("atom %s %.5f %.5f %.5f %.3f" % (sc.label, sc.site[0], sc.site[1], sc.site[2], sc.occupancy))
        strong = {tuple(h): v for h, v in zip(e.indices(), e.data())}
        count = 0
        for h, f in zip(fc.indices(), fc.data()):
            if strong[tuple(h)] <= 1.0:
                continue
            phase = int(round(math.degrees(math.atan2(f.imag, f.real))))
            lines.append("%d %d %d %d" % (h[0], h[1], h[2], phase))
            count += 1
        path = os.path.join(OUT, name + "_phases.txt")
        with open(path, "w") as fh:
            fh.write("# true phases of the strong reflections of %s to %.3f A (tools/map_phases.py)\n" % (name, d_min))
            fh.write("\n".join(lines) + "\n")
        print(name, "d_min %.3f" % d_min, count, "phases")


if __name__ == "__main__":
    main()
