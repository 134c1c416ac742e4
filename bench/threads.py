#!/usr/bin/python3
"""Thread scaling of the whole default job, beside cctbx's charge flipping.

Runs the default job ("%data" with cell, spac, cont, refl and fosq, then
"%continue") on the example and the measured data sets with 1 and with 8
threads (ZIX97_THREADS), several times each, and times cctbx's charge
flipping on the same intensities; prints the medians, the speed-up of 8
threads over 1 and the ratios to the charge flipping. Then, when the
benchmark programs are built (-DZIX_BENCH=ON), one least-squares pass
(structure factors, derivatives and normal equations of the ru model) with
1 and with 4 threads. The load average is printed before and after.

usage: bench/threads.py [--zix97 build/bin/zix97] [--sets example,sucrose,thpp,ru] [--runs 3] [--no-peer]
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import solve  # noqa: E402


def example_job():
    """The example's default job, from the cell, group and content of
    examples/example.zix."""
    folder = os.path.join(solve.ROOT, "examples")
    words = {}
    with open(os.path.join(folder, "example.zix")) as f:
        for line in f:
            w = line.split(None, 1)
            if len(w) == 2 and w[0] in ("cell", "spac", "cont"):
                words[w[0]] = w[1].strip()
    cont = words["cont"].split()
    sfac = [x.capitalize() for x in cont[0::2]]
    unit = [float(x) for x in cont[1::2]]
    cell = [float(x) for x in words["cell"].split()]
    text = solve.job_text("example", cell, sfac, unit, words["spac"], os.path.join(folder, "example.hkl"))
    return text, folder, "example.hkl", "example_model.cif"


def job_of(key):
    if key == "example":
        return example_job()
    sub, hkl, model, symbol = solve.SETS[key]
    folder = os.path.join(solve.DATA, sub)
    if not os.path.isdir(folder):
        return None
    cell, sfac, unit = solve.model_words(os.path.join(folder, model))
    return solve.job_text(key, cell, sfac, unit, symbol, os.path.join(folder, hkl)), folder, hkl, model


def median_time(zix97, key, text, threads, runs):
    times, codes = [], set()
    for _ in range(runs):
        rc, dt, _ = solve.run_job(zix97, key, text, threads)
        times.append(dt)
        codes.add(rc)
    return statistics.median(times), min(times), max(times), codes


def lsq_pass(build_bin):
    prog = os.path.join(build_bin, "bench_lsqsf")
    if not os.path.exists(prog):
        print("least squares: %s not built (-DZIX_BENCH=ON)" % prog)
        return
    out = subprocess.run([prog, "--benchmark_filter=passWithNormalEquations/[14]/",
                          "--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true"],
                         capture_output=True, text=True).stdout
    med = {}
    for line in out.splitlines():
        m = re.match(r"passWithNormalEquations/(\d+)/real_time_median\s+([0-9.]+) ms", line)
        if m:
            med[int(m.group(1))] = float(m.group(2))
    if 1 in med and 4 in med:
        print("least-squares pass (ru, 388 parameters): 1 thread %.0f ms, 4 threads %.0f ms, speed-up %.2f"
              % (med[1], med[4], med[1] / med[4]))
    else:
        print(out)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--zix97", default=os.path.join(solve.ROOT, "build", "bin", "zix97"))
    ap.add_argument("--sets", default="example,sucrose,thpp,ru")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--no-peer", action="store_true")
    a = ap.parse_args()
    print("load average before: %.1f %.1f %.1f" % os.getloadavg(), flush=True)
    print("%-8s %9s %9s %8s %10s %9s %9s" % ("set", "1 thread", "8 threads", "speed-up", "flipping", "ratio 1", "ratio 8"))
    for key in a.sets.split(","):
        job = job_of(key)
        if job is None:
            print("%-8s skipped: no data" % key)
            continue
        text, folder, hkl, model = job
        t1, lo1, hi1, c1 = median_time(a.zix97, key, text, 1, a.runs)
        t8, lo8, hi8, c8 = median_time(a.zix97, key, text, 8, a.runs)
        line = "%-8s %8.2fs %8.2fs %8.2f" % (key, t1, t8, t1 / t8)
        if a.no_peer:
            line += "%10s %9s %9s" % ("-", "-", "-")
        else:
            peer, failed = [], []
            for _ in range(a.runs):
                try:
                    peer.append(solve.run_peer(folder, hkl, model)[0])
                except Exception as e:  # a run of the peer may fail (random start)
                    failed.append(type(e).__name__)
            if peer:
                pt = statistics.median(peer)
                line += " %9.2fs %9.3f %9.3f" % (pt, t1 / pt, t8 / pt)
            else:
                line += "%10s %9s %9s" % ("-", "-", "-")
            if failed:
                line += "  (peer failed: %s)" % ",".join(failed)
        line += "  [1: %.2f-%.2f, 8: %.2f-%.2f, exit %s]" % (lo1, hi1, lo8, hi8, ",".join(map(str, sorted(c1 | c8))))
        print(line, flush=True)
    lsq_pass(os.path.dirname(a.zix97))
    print("load average after: %.1f %.1f %.1f" % os.getloadavg())
    return 0


if __name__ == "__main__":
    sys.exit(main())
