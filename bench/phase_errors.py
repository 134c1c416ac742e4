#!/usr/bin/python3
"""Phase errors of the phase command on the measured data sets.

The amplitudes with the phases of the published models come from
tools/phase_realref.py (written to REFDIR, outside the project). For each
set a job of data ("know"), normal, invariants, seminvariants and phase
with the defaults is run twice:

1. as it stands: the table of sets (rank, trial) and the error listing of
   the stored sets over the structure seminvariants, both hands
   (" set    k <error> =  e+  e-  (n)");
2. with "set T" and "tria T1 T2 T3" for the trials of the three best sets:
   the traced trial's closing rows give every reflection's reference phase,
   the "tria" rows every reflection's indices and final phase.

From 2 the mean phase error of each of the three best sets over its
determined phases is taken for the permissible origin (and, in a
non-centrosymmetric group, the hand) that fits the set best: a set may
choose any permissible origin, the reference phases stand at the model's.

Run: /usr/bin/python3 bench/phase_errors.py BUILD/bin/zix97 REFDIR [THREADS]
"""
import math
import os
import re
import subprocess
import sys
import tempfile

SETS = [
    # name, cell, symbol, content, centric
    ("sucrose", "7.716 8.664 10.812 90 102.98 90", "p 21", "c 24 h 44 o 22", False),
    ("thpp", "6.9196 14.5749 9.7248 90 90.637 90", "p 21/n", "c 40 h 40 f 8 n 16", True),
    ("ru", "14.264 12.143 19.665 90 99.335 90", "p 21/c", "c 156 h 188 n 4 o 4 p 8 ru 4", True),
]


def run_job(zix97, work, name, cell, symbol, content, hkl, phase_dirs, threads):
    job = os.path.join(work, name + ".zix")
    with open(job, "w") as f:
        f.write("\n".join([
            "%structure " + name, "%initialize", "%job " + name, "%data", "cell " + cell, "spac " + symbol,
            "cont " + content, "know", "form (3i4,2f8.2,f8.1)", "refl " + hkl, "%normal", "%invariants",
            "%seminvariants", "%phase"] + phase_dirs + ["%end", ""]))
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    if threads:
        env["ZIX97_THREADS"] = str(threads)
    p = subprocess.run([zix97, job], cwd=work, env=env, capture_output=True)
    with open(os.path.join(work, name + ".out"), errors="replace") as f:
        return p.returncode, f.read()


def fold(d):
    a = abs(math.fmod(d, 360.0))
    return 360.0 - a if a > 180.0 else a


def origin_free_error(rows, ref, centric):
    """rows: (h, k, l, phase) of the determined phases; ref: reference by reflection."""
    best = 1e9
    ysteps = 2 if centric else 72
    for sx in range(2):
        for sy in range(ysteps):
            for sz in range(2):
                for hand in ((1,) if centric else (1, -1)):
                    total = 0.0
                    for (h, k, l, phi, r) in rows:
                        shift = 360.0 * (h * 0.5 * sx + k * sy / ysteps + l * 0.5 * sz)
                        total += fold(hand * phi - r - shift)
                    best = min(best, total / len(rows))
    return best


def main():
    zix97, refdir = sys.argv[1], sys.argv[2]
    threads = sys.argv[3] if len(sys.argv) > 3 else None
    for name, cell, symbol, content, centric in SETS:
        work = tempfile.mkdtemp(prefix="zixphaseerr_")
        hkl = os.path.join(refdir, name + ".hkl")
        rc, text = run_job(zix97, work, name, cell, symbol, content, hkl, [], threads)
        table = re.findall(r"^ +(\d+)  \( *(\d+)\)" + r" +(-?[0-9.]+)" * 6 + r" +(\d+) +([0-9.]+) +([0-9.]+)", text, re.M)
        seterr = re.findall(r"^ set +(\d+) <error> = +([0-9.]+) +([0-9.]+) \( *(\d+)\)", text, re.M)
        table = table[:-2]  # the two reference sets close the table
        trials = [int(t[1]) for t in table[:3]]
        if not trials:
            print(name, "exit", rc, "no table")
            continue
        rc2, text2 = run_job(zix97, work, name, cell, symbol, content, hkl,
                             ["set %d" % trials[0], "tria " + " ".join(str(t) for t in trials)], threads)
        # the traced trial's closing rows, behind its last cycle line:
        # (4(I4,')',2I5,F8.2,I2,4X)) reflection, reference, final phase, weight, flag
        tail = text2[text2.rfind(" ncycl="):]
        ref = {}
        for line in tail.splitlines()[1:]:
            if line.strip() == "":
                continue
            if len(line) < 25 or line[4] != ")":
                break
            for j in range(0, len(line), 29):
                c = line[j:j + 29]
                if len(c) >= 25 and c[4] == ")":
                    ref[int(c[0:4])] = int(c[5:10])
        # the "tria" listings come in trial order: (4(I7,3I4,I5,F6.1)) code h k l phi alpha
        blocks = dict(zip(sorted(trials), text2.split("   code    h   k  l  phi alpha\n")[1:]))
        errors = []
        for b in (blocks[t] for t in trials):
            rows = []
            for line in b.splitlines():
                if len(line) < 30 or not line[0:7].strip().isdigit():
                    break
                for j in range(0, len(line), 30):
                    c = line[j:j + 30]
                    if len(c) < 24:
                        continue
                    r, h, k, l, phi = int(c[0:7]), int(c[7:11]), int(c[11:15]), int(c[15:19]), int(c[19:24])
                    if phi != 0 and r in ref:
                        rows.append((h, k, l, phi, ref[r]))
            errors.append((origin_free_error(rows, ref, centric), len(rows)) if rows else (float("nan"), 0))
        print("%s: exit %d/%d, %d sets stored" % (name, rc, rc2, len(table)))
        for k, (t, e) in enumerate(zip(table[:3], errors)):
            print("  rank %d (trial %s): cfom %s, table error %s, origin-free error %.1f over %d phases" %
                  (k + 1, t[1], t[7], t[9], e[0], e[1]))
        for s in seterr[:3]:
            print("  seminvariants, set %s: <error> %s / %s (%s)" % s)


main()
