#!/usr/bin/python3
"""Whole-job benchmark on the measured data sets: the default job ("%data"
with cell, spac, cont, refl and fosq, then "%continue") of ZIX97, timed,
with its final R and its match against the published model
(tools/match_model.py), and beside it cctbx's charge flipping on the same
intensities, timed; prints the ratio of the two times.

usage: bench/solve.py [--zix97 build/bin/zix97] [--sets sucrose,thpp,ru] [--no-peer] [--threads N]

The data are read from ../shared/testdata beside the repository; a set
whose folder is absent is skipped.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
DATA = os.path.join(os.path.dirname(ROOT), "shared", "testdata")

SETS = {
    "sucrose": ("sucrose_p21", "sucrose.hkl", "sucrose.res", "p 21"),
    "thpp": ("thpp_p21n", "thpp.hkl", "thpp.ins", "p 21/n"),
    "ru": ("ru_p21c", "05srv085.hkl", "05srv085.ins", "p 21/c"),
}


def model_words(path):
    """Cell, SFAC symbols and UNIT numbers of a SHELX file."""
    cell, sfac, unit = None, [], []
    with open(path, errors="replace") as f:
        for line in f:
            w = line.split()
            if not w:
                continue
            key = w[0].upper()
            if key == "CELL":
                cell = [float(x) for x in w[2:8]]
            elif key == "SFAC":
                sfac += [x for x in w[1:] if re.fullmatch(r"[A-Za-z]{1,2}", x)]
            elif key == "UNIT":
                unit = [float(x) for x in w[1:]]
            elif key == "END":
                break
    return cell, sfac, unit


def job_text(name, cell, sfac, unit, symbol, hkl):
    cont = " ".join("%s %d" % (s.lower(), round(n)) for s, n in zip(sfac, unit) if n > 0)
    return "\n".join([
        "%structure " + name,
        "%initialize",
        "%job " + name,
        "%data",
        "cell " + " ".join("%g" % x for x in cell),
        "spac " + symbol,
        "cont " + cont,
        "fosq",
        "refl " + hkl,
        "%continue",
        "",
    ])


def final_r(listing):
    r = None
    try:
        with open(listing, errors="replace") as f:
            for line in f:
                m = re.search(r"Final R value using\s+\d+ atoms is\s+([0-9.]+)%", line)
                if m:
                    r = float(m.group(1))
    except OSError:
        pass
    return r


def run_zix(zix97, name, folder, hkl, model, symbol, threads):
    cell, sfac, unit = model_words(os.path.join(folder, model))
    text = job_text(name, cell, sfac, unit, symbol, os.path.join(folder, hkl))
    rc, dt, work = run_job(zix97, name, text, threads)
    match = subprocess.run([sys.executable, os.path.join(ROOT, "tools", "match_model.py"),
                            os.path.join(work, name + ".bin"), os.path.join(folder, model),
                            "--zixdump", os.path.join(os.path.dirname(zix97), "zixdump")],
                           capture_output=True, text=True).stdout.strip()
    return rc, dt, final_r(os.path.join(work, name + ".out")), match, work


def run_job(zix97, name, text, threads):
    """Runs a job as a batch process in a new folder; exit status, wall
    seconds and the folder."""
    work = tempfile.mkdtemp(prefix="zixbench_")
    job = os.path.join(work, name + ".zix")
    with open(job, "w") as f:
        f.write(text)
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    if threads:
        env["ZIX97_THREADS"] = str(threads)
    t0 = time.time()
    p = subprocess.run([zix97, job], cwd=work, env=env, capture_output=True)
    return p.returncode, time.time() - t0, work


def run_peer(folder, hkl, model):
    from smtbx.ab_initio import charge_flipping
    sys.path.insert(0, os.path.join(ROOT, "tools"))
    from match_model import merged_amplitudes, reference_structure
    # Cell and space group from the model file (its atoms are not used).
    xs = reference_structure(os.path.join(folder, model))
    sym = xs.crystal_symmetry()
    f_obs = merged_amplitudes(os.path.join(folder, hkl), sym)
    t0 = time.time()
    flipping = charge_flipping.weak_reflection_improved_iterator(delta=None)
    solving = charge_flipping.solving_iterator(flipping, f_obs)
    charge_flipping.loop(solving, verbose=False)
    return time.time() - t0, solving.had_phase_transition


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--zix97", default=os.path.join(ROOT, "build", "bin", "zix97"))
    ap.add_argument("--sets", default="sucrose,thpp,ru")
    ap.add_argument("--no-peer", action="store_true")
    ap.add_argument("--threads", type=int, default=0)
    a = ap.parse_args()
    for key in a.sets.split(","):
        sub, hkl, model, symbol = SETS[key]
        folder = os.path.join(DATA, sub)
        if not os.path.isdir(folder):
            print("%-8s skipped: no data" % key)
            continue
        rc, dt, r, match, work = run_zix(a.zix97, key, folder, hkl, model, symbol, a.threads)
        line = "%-8s exit %d  time %7.1f s  final R %s  %s" % (
            key, rc, dt, "%.2f %%" % r if r is not None else "-", match)
        if not a.no_peer:
            pt, ok = run_peer(folder, hkl, model)
            line += "  | charge flipping %7.1f s (%s)  ratio %.2f" % (
                pt, "phase transition" if ok else "no transition", dt / pt if pt > 0 else 0.0)
        print(line, flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
