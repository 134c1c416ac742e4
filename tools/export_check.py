#!/usr/bin/python3
"""Runs ZIX97 on the measured data sets and reads the files it hands to
other programs back with gemmi and cctbx, comparing them with the run.

For each set (sucrose, thpp, ru of ../shared/testdata) the job is the
default job, then "%update" "end" (list 5 from the peaks), "%lsq",
"%update" "cif", "%update" "pub6" and "%menu" "calc". Then:

- <s>.hcf and <s>.hkc: gemmi reads the cell and the operators (the space
  group found from them) and the reflection loop; cctbx's CIF reader must
  build Miller arrays with the run's cell and space group. R1 from the
  .hcf's own columns (sum |Fo - Fc| / sum Fo over 'o' rows) against the
  program's R(F) for Fo > 3 sigma(Fo) of list 6 as the CIF gives it; R
  from the .hkc's columns with the factor its header states against the R
  the listing gives for the calculated structure factors.
- <s>.ins: cctbx's refinement builder (smtbx) must accept it; its cell,
  its space group, its number of atoms and its weighting scheme are
  printed beside the run's.
- <s>.cif: every e.s.d. of the atom-site loops has the digits of the usual
  rule (1 to 9, or 10 to 19; 20 may come from rounding 19.5).

Usage: /usr/bin/python3 tools/export_check.py [PROGRAM [TESTDATA [WORKDIR]]]
(defaults: build/bin/zix97, ../shared/testdata, a temporary folder).
Prints one block per set; exit status 1 when a check fails.
"""
import math
import os
import re
import subprocess
import sys
import tempfile

import gemmi
import iotbx.cif
import iotbx.shelx
from cctbx import sgtbx

SETS = [
    ("sucrose", "sucrose_p21/sucrose.hkl", "7.716 8.664 10.812 90 102.98 90", "p 21", "c 24 h 44 o 22", 4),
    ("thpp", "thpp_p21n/thpp.hkl", "6.9196 14.5749 9.7248 90 90.637 90", "p 21/n", "c 40 h 40 f 8 n 16", 14),
    ("ru", "ru_p21c/05srv085.hkl", "14.264 12.143 19.665 90 99.335 90", "p 21/c",
     "c 156 h 188 n 4 o 4 p 8 ru 4", 14),
]


def run_job(program, folder, name, text):
    path = os.path.join(folder, name + ".zix")
    with open(path, "w") as f:
        f.write(text)
    with open(os.path.join(folder, name + ".txt"), "w") as out:
        return subprocess.call([program, name + ".zix"], cwd=folder, stdout=out, stderr=subprocess.STDOUT)


def ops_of(block):
    return [gemmi.Op(str(o).strip("'")) for o in block.find_loop("_symmetry_equiv_pos_as_xyz")]


def cell_of(block):
    return [float(block.find_value("_cell_" + n)) for n in
            ("length_a", "length_b", "length_c", "angle_alpha", "angle_beta", "angle_gamma")]


def check_reflection_file(path, cell, number, failed, what):
    """gemmi and cctbx read the file as the run's crystal; returns the block."""
    block = gemmi.cif.read_file(path).sole_block()
    got = cell_of(block)
    sg = gemmi.find_spacegroup_by_ops(gemmi.GroupOps(ops_of(block)))
    print("  %s: gemmi: cell %s, %d operators, space group %s" % (what, " ".join("%g" % c for c in got),
                                                                  len(ops_of(block)), sg.hm if sg else None))
    if sg is None or sg.number != number:
        failed.append("%s: space group %s, not number %d" % (what, sg, number))
    if any(abs(a - b) > 1e-3 for a, b in zip(got, cell)):
        failed.append("%s: cell %s" % (what, got))
    arrays = iotbx.cif.reader(file_path=path).as_miller_arrays()
    if not arrays:
        failed.append("%s: cctbx builds no Miller array" % what)
    for a in arrays:
        cs = a.crystal_symmetry()
        if cs.space_group_info().type().number() != number or not cs.unit_cell().is_similar_to(
                arrays[0].unit_cell()):
            failed.append("%s: cctbx's symmetry %s" % (what, cs.space_group_info()))
    print("  %s: cctbx: %s" % (what, ", ".join("%s (%d)" % (a.info().labels[1], a.size()) for a in arrays)))
    return block


def esd_digits_ok(text):
    m = re.search(r"\((\d+)\)$", text)
    if not m:
        return True
    e = int(m.group(1))
    return 1 <= e <= 20


def check_set(program, testdata, work, s):
    name, refl, cell, spac, cont, number = s
    folder = os.path.join(work, name)
    os.makedirs(folder, exist_ok=True)
    failed = []
    job = ("%%structure s\n%%initialize\n%%job %s\n%%data\ncell %s\nspac %s\ncont %s\nfosq\nrefl %s\n%%continue\n"
           % (name, cell, spac, cont, os.path.join(testdata, refl)))
    rc = run_job(program, folder, "a", job)
    chain = "%structure s\n%job chain\n%update\nend\n%lsq\n%update\ncif\n%update\npub6\n%menu\ncalc\n%end\n"
    rc2 = run_job(program, folder, "b", chain)
    print("%s: default job exit %d, chain exit %d (in %s)" % (name, rc, rc2, folder))
    if rc != 0 or rc2 != 0:
        failed.append("exit status")
    cellv = [float(v) for v in cell.split()]

    # The CIF: the R of the run and the e.s.d.s of the atom sites.
    cif = gemmi.cif.read_file(os.path.join(folder, "s.cif")).sole_block()
    r_obs = float(cif.find_value("_refine_ls_R_factor_obs") or "nan")
    bad = [v for loop in ("_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z",
                          "_atom_site_U_iso_or_equiv", "_atom_site_aniso_U_11")
           for v in cif.find_loop(loop) if not esd_digits_ok(str(v))]
    sites = len(cif.find_loop("_atom_site_label"))
    print("  cif: %d atom sites, R(obs) %.4f, e.s.d.s off the rule: %d" % (sites, r_obs, len(bad)))
    if bad:
        failed.append("e.s.d.s %s" % bad[:5])

    # The structure-factor table.
    hcf = check_reflection_file(os.path.join(folder, "s.hcf"), cellv, number, failed, "hcf")
    rows = hcf.find("_refln_", ["F_meas", "F_calc", "observed_status"])
    fo = [float(r[0]) for r in rows if r[2] == "o"]
    fc = [float(r[1]) for r in rows if r[2] == "o"]
    r1 = sum(abs(a - b) for a, b in zip(fo, fc)) / sum(fo)
    print("  hcf: R1 of its own columns %.4f against the CIF's R(obs) %.4f (%d observed of %d)"
          % (r1, r_obs, len(fo), len(rows)))
    if not abs(r1 - r_obs) < 0.002:
        failed.append("hcf R1 %.4f" % r1)

    # The calculated structure factors.
    hkc = check_reflection_file(os.path.join(folder, "s.hkc"), cellv, number, failed, "hkc")
    factor = None
    for line in open(os.path.join(folder, "s.hkc")):
        m = re.match(r"# F_meas times (\S+) is on the scale of F_calc", line)
        if m:
            factor = float(m.group(1))
    rows = hkc.find("_refln_", ["F_meas", "F_calc"])
    listed = None
    for line in open(os.path.join(folder, "b.out"), errors="replace"):
        m = re.search(r"reflections,  R =\s*([-0-9.]+)%", line)
        if m:
            listed = float(m.group(1))
    if factor is None:
        failed.append("hkc states no factor")
    else:
        fo = [factor * float(r[0]) for r in rows]
        r = 100.0 * sum(abs(a - float(q[1])) for a, q in zip(fo, rows)) / sum(fo)
        print("  hkc: %d rows, R from its columns %.2f%% against the listing's %s%%" % (len(rows), r, listed))
        if listed is None or abs(r - listed) > 0.05:
            failed.append("hkc R %.2f against %s" % (r, listed))

    # The SHELX file through cctbx's refinement builder.
    try:
        b = iotbx.shelx.parse_smtbx_refinement_model(filename=os.path.join(folder, "s.ins"))
        xs = b.structure
        print("  ins: smtbx builder: cell %s, %s, %d atoms (CIF %d), weights %s" % (
            " ".join("%g" % v for v in xs.unit_cell().parameters()), xs.space_group_info(),
            xs.scatterers().size(), sites, b.weighting_scheme))
        if xs.space_group_info().type().number() != number or xs.scatterers().size() != sites:
            failed.append("ins model")
        if any(abs(a - c) > 1e-3 for a, c in zip(xs.unit_cell().parameters(), cellv)):
            failed.append("ins cell")
    except Exception as e:  # the builder's refusal is the finding
        failed.append("smtbx builder: %r" % e)
    for f in failed:
        print("  FAILED: " + f)
    return not failed


def main(argv):
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    program = os.path.abspath(argv[1]) if len(argv) > 1 else os.path.join(here, "build", "bin", "zix97")
    testdata = os.path.abspath(argv[2]) if len(argv) > 2 else os.path.join(os.path.dirname(here), "shared", "testdata")
    work = argv[3] if len(argv) > 3 else tempfile.mkdtemp(prefix="zixexport_")
    ok = all([check_set(program, testdata, work, s) for s in SETS])
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
