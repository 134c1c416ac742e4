#!/usr/bin/python3
"""Reference numbers of the contour sections: tests/model/data/contour_ref.txt.

Run from the repository with a built program:
    /usr/bin/python3 tools/contour_ref.py build/bin

1. The map of the example's default job: the generator runs the job with
   the built program in a temporary folder, takes the grid counts from the
   header of list 15 (zixdump) and reads the map file with numpy. It writes
   the grid counts ("grid"), the extremes, mean and r.m.s. deviation of the
   map values ("stat") and three sections with their first row and column
   repeated after the last ("section axis s rows cols values...").
2. A synthetic bump map ("bump NX NY values...", the first index fastest),
   its contour levels ("levels ...") and the number of lines of each traced
   level ("lines level count") found by a marching-squares tracer written
   here: every cell crossed twice joins its two crossed edges, and the lines
   are the connected groups of crossed edges. The bumps are placed so that
   no cell is crossed four times (asserted).
"""
import math
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
OUT = os.path.join(ROOT, "tests", "model", "data", "contour_ref.txt")

JOB = """%structure s
%initialize
%job example
%data
cell 7.9754 10.7302 14.8455 90 101.547 90
spac p 21/c
cont c 60 h 60 n 4 o 8
fosq
refl example.hkl
%continue
"""

# Sections written for the example map: (axis, section) with n the count
# along the axis: the last X section, the first Y section, a middle Z one.
def chosen_sections(nx, ny, nz):
    return [(1, nx), (2, 1), (3, nz // 2 + 1)]


def run_example(bindir, work):
    with open(os.path.join(work, "s.zix"), "w") as f:
        f.write(JOB)
    shutil.copy(os.path.join(ROOT, "examples", "example.hkl"), work)
    subprocess.run([os.path.join(bindir, "zix97"), "s.zix", "s.out"], cwd=work, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    dump = subprocess.run([os.path.join(bindir, "zixdump"), os.path.join(work, "s.bin"), "15", "16", "18"],
                          check=True, capture_output=True, text=True).stdout
    grid = []
    for line in dump.splitlines():
        words = line.split()
        if len(words) >= 3 and words[-2] == "I":
            grid.append(int(words[-1]))
    assert len(grid) == 3, dump
    return grid


def section(m, axis, s):
    # m[iy, iz, ix]
    if axis == 1:
        a = m[:, :, s - 1]      # rows iy, columns iz
    elif axis == 2:
        a = m[s - 1, :, :]      # rows iz, columns ix
    else:
        a = m[:, s - 1, :]      # rows iy, columns ix
    return np.pad(a, ((0, 1), (0, 1)), mode="wrap")


def example_lines(bindir):
    work = tempfile.mkdtemp(prefix="zcref")
    try:
        nx, ny, nz = run_example(bindir, work)
        raw = np.fromfile(os.path.join(work, "s.map"), dtype="<i4")
        assert raw.size == nx * ny * nz, (raw.size, nx, ny, nz)
        m = raw.reshape(ny, nz, nx)
        v = raw.astype(np.float64)
        n = float(raw.size)
        mean = v.sum() / n
        rms = math.sqrt(max(0.0, (v * v).sum() / n - mean * mean))
        out = ["grid %d %d %d" % (nx, ny, nz),
               "stat %d %d %.17g %.17g" % (max(raw.max(), -9999), min(raw.min(), 9999), mean, rms)]
        for axis, s in chosen_sections(nx, ny, nz):
            a = section(m, axis, s)
            out.append("section %d %d %d %d %s" % (axis, s, a.shape[0], a.shape[1],
                                                   " ".join(str(int(x)) for x in a.ravel())))
        return out
    finally:
        shutil.rmtree(work)


# The synthetic bump map: NX x NY points, value(i, j) = round(sum of bumps),
# i along u, j along v (both from 1).
NX, NY = 41, 33
BUMPS = [  # centre (u, v) in grid steps from point 1, height, width in steps
    (10.3, 9.6, 900.0, 3.1),
    (29.7, 20.2, 700.0, 4.2),
    (38.5, 4.4, 800.0, 3.4),    # cut by the right and bottom borders: open lines
    (6.2, 28.9, 500.0, 2.7),    # cut by the top border
]
LEVELS = [10.5, 150.5, 300.5, 450.5, 99999.0]


def bump_grid():
    g = np.zeros((NY, NX))
    for j in range(NY):
        for i in range(NX):
            g[j, i] = sum(h * math.exp(-((i - cu) ** 2 + (j - cv) ** 2) / (2 * w * w)) for cu, cv, h, w in BUMPS)
    return np.rint(g).astype(int)


def count_lines(g, level):
    """Marching squares: the number of connected lines of the level."""
    parent = {}

    def find(a):
        while parent[a] != a:
            parent[a] = parent[parent[a]]
            a = parent[a]
        return a

    def crossed(a, b):
        return (a < level < b) or (b < level < a)

    for j in range(NY - 1):
        for i in range(NX - 1):
            corners = [(i, j), (i, j + 1), (i + 1, j + 1), (i + 1, j)]
            edges = []
            for k in range(4):
                p, q = corners[k], corners[(k + 1) % 4]
                if crossed(g[p[1], p[0]], g[q[1], q[0]]):
                    edges.append(tuple(sorted((p, q))))
            assert len(edges) in (0, 2), (i, j, level, edges)
            if edges:
                for e in edges:
                    parent.setdefault(e, e)
                ra, rb = find(edges[0]), find(edges[1])
                if ra != rb:
                    parent[ra] = rb
    return len({find(e) for e in parent})


def bump_lines():
    g = bump_grid()
    out = ["bump %d %d %s" % (NX, NY, " ".join(str(int(g[j, i])) for j in range(NY) for i in range(NX))),
           "levels " + " ".join(repr(x) for x in LEVELS)]
    for k in range(2, len(LEVELS)):
        out.append("lines %d %d" % (k, count_lines(g, LEVELS[k - 1])))
    return out


def main():
    bindir = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "bin"))
    lines = ["# Written by tools/contour_ref.py; do not edit."] + example_lines(bindir) + bump_lines()
    with open(OUT, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
