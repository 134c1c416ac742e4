#!/usr/bin/python3
"""Reference figures of the CIF that ZIX97 writes for the refined sucrose
model (tests/jobs/cif_sucrose_test.cpp).

The test refines the published sucrose model, moved by 0.05 A, as the
least-squares test does, and writes the CIF ("update" "cif") and the
structure-factor table ("update" "pub6"). Run it with
ZIX_KEEP_SUCROSE_CIF=FOLDER to keep s.cif, s.hcf and r1.txt in FOLDER, then

    /usr/bin/python3 tools/cif_sucrose_ref.py FOLDER > tests/jobs/data/sucrose_cif_ref.txt

This script:
- parses the CIF with gemmi and with iotbx's CIF reader (which builds the
  crystal structure from it), and the structure-factor table with gemmi;
- writes the cell, the space-group number, the atom sites with their
  e.s.d.s, the U(ij), and every bond and angle of the CIF with cctbx's
  value of the same geometry from the CIF's sites (the CIF's values must
  equal those within half their last digit and the rounding of the
  written sites);
- computes cctbx's structure factors of the CIF's model (the sites, U and
  the f', f'' of the CIF's atom types; the curves of the program's
  scattering-factor file data/Korvane.xen, as tools/lsqsf_ref.py hands
  them to cctbx) for the reflections of the table, and R1 =
  sum |Fo - k|Fc|| / sum Fo over the observed reflections (Fo > 3 sigma(Fo),
  the CIF's _refine_ls_R_factor_obs) and over all, with k the
  least-squares scale; the program's R1 (r1.txt, which the test keeps
  beside the CIF, else the CIF's rounded figure) must agree to 0.001.
It exits with status 1 when a check fails.
"""
import math
import os
import sys

import gemmi
import iotbx.cif
from cctbx import crystal, miller, sgtbx, xray
from cctbx.array_family import flex
from cctbx.eltbx import xray_scattering

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lsqsf_ref import read_xen  # noqa: E402


def num(text):
    """A CIF number and its e.s.d.: 0.36906(4) gives (0.36906, 0.00004)."""
    v, _, e = text.partition("(")
    value = float(v)
    if not e:
        return value, 0.0
    decimals = len(v.split(".")[1]) if "." in v else 0
    return value, float(e.rstrip(")")) * 10.0 ** -decimals


def element(label):
    return "".join(c for c in label if c.isalpha()).upper()


def main(folder):
    failed = []
    cif_path = os.path.join(folder, "s.cif")
    hcf_path = os.path.join(folder, "s.hcf")
    block = gemmi.cif.read_file(cif_path).sole_block()
    structures = iotbx.cif.reader(file_path=cif_path).build_crystal_structures()
    xs_cif = list(structures.values())[0]
    table = gemmi.cif.read_file(hcf_path).sole_block()

    cell = [num(block.find_value(n))[0] for n in ("_cell_length_a", "_cell_length_b", "_cell_length_c",
                                                  "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma")]
    sg = xs_cif.space_group_info()
    print("# The CIF of the refined sucrose model: figures read with gemmi, geometry and R1 from cctbx")
    print("# (tools/cif_sucrose_ref.py; gemmi %s, cctbx's structure from iotbx with %d sites)"
          % (gemmi.__version__, xs_cif.scatterers().size()))
    print("cell " + " ".join(block.find_value(n) for n in ("_cell_length_a", "_cell_length_b", "_cell_length_c",
                                                           "_cell_angle_alpha", "_cell_angle_beta",
                                                           "_cell_angle_gamma")))
    print("spacegroup %d %s" % (sg.type().number(), sg.type().lookup_symbol().replace(" ", "_")))

    sites = block.find("_atom_site_", ["label", "fract_x", "fract_y", "fract_z", "occupancy", "U_iso_or_equiv"])
    frac = {}
    print("# site label x y z esd(x) esd(y) esd(z) U(iso or eq)")
    for row in sites:
        x = [num(row[k]) for k in (1, 2, 3)]
        frac[row[0]] = [v for v, _ in x]
        print("site %s %s %s %s" % (row[0], " ".join(repr(v) for v, _ in x), " ".join("%.6g" % e for _, e in x),
                                    num(row[5])[0]))
    if len(frac) != xs_cif.scatterers().size():
        failed.append("iotbx built %d sites of %d" % (xs_cif.scatterers().size(), len(frac)))
    aniso = block.find("_atom_site_aniso_", ["label", "U_11", "U_12", "U_13", "U_22", "U_23", "U_33"])
    print("# aniso label U11 U12 U13 U22 U23 U33")
    for row in aniso:
        print("aniso %s %s" % (row[0], " ".join(repr(num(row[k])[0]) for k in range(1, 7))))

    uc = xs_cif.unit_cell()
    ops = [sgtbx.rt_mx(str(o).replace("'", "")) for o in block.find_loop("_symmetry_equiv_pos_as_xyz")]

    def nearest(a, b):
        """b's symmetry image (with lattice translations) nearest to a."""
        best = None
        for op in ops:
            for t in [(i, j, k) for i in (-1, 0, 1) for j in (-1, 0, 1) for k in (-1, 0, 1)]:
                p = [v + s for v, s in zip(op * frac[b], t)]
                d = uc.distance(frac[a], p)
                if best is None or d < best[0]:
                    best = (d, p)
        return best[1]

    # Half a unit of the last written digit of each site's coordinates, in
    # A: how far a distance or angle from the written sites may stray.
    def half_unit(text):
        v = text.split("(")[0]
        return 0.5 * 10.0 ** -(len(v.split(".")[1]) if "." in v else 0)

    slack = {row[0]: sum(cell[k] * half_unit(row[1 + k]) for k in range(3)) for row in sites}

    bonds = block.find("_geom_bond_", ["atom_site_label_1", "atom_site_label_2", "distance"])
    print("# bond label1 label2 distance esd cctbx's distance of the written sites")
    worst = 0.0
    for row in bonds:
        d, e = num(row[2])
        dc = uc.distance(frac[row[0]], nearest(row[0], row[1]))
        worst = max(worst, abs(d - dc) / (half_unit(row[2]) + slack[row[0]] + slack[row[1]]))
        print("bond %s %s %s %.6g %.6f" % (row[0], row[1], repr(d), e, dc))
    angles = block.find(["_geom_angle_atom_site_label_1", "_geom_angle_atom_site_label_2",
                         "_geom_angle_atom_site_label_3", "_geom_angle"])
    print("# angle label1 label2 label3 angle esd cctbx's angle of the written sites")
    for row in angles:
        a, e = num(row[3])
        centre = frac[row[1]]
        p1, p3 = nearest(row[1], row[0]), nearest(row[1], row[2])
        ac = uc.angle(p1, centre, p3)
        arms = [uc.distance(centre, p1), uc.distance(centre, p3)]
        spread = math.degrees((slack[row[0]] + slack[row[1]]) / arms[0] + (slack[row[2]] + slack[row[1]]) / arms[1])
        worst = max(worst, abs(a - ac) / (half_unit(row[3]) + spread))
        print("angle %s %s %s %s %.6g %.6f" % (row[0], row[1], row[2], repr(a), e, ac))
    print("# bonds %d, angles %d; largest difference of a written value from cctbx's, as a fraction of half"
          " its last digit plus the rounding of the written sites: %.3f" % (len(bonds), len(angles), worst))
    if worst > 1.0 or len(bonds) == 0 or len(angles) == 0:
        failed.append("bond or angle off the sites' geometry")

    # cctbx's structure factors of the CIF's model.
    xen = read_xen()
    types = block.find("_atom_type_", ["symbol", "scat_dispersion_real", "scat_dispersion_imag"])
    disp = {element(r[0]): (float(r[1]), float(r[2])) for r in types}
    xs = xs_cif.deep_copy_scatterers()
    for s in xs.scatterers():
        e = element(s.label)
        s.scattering_type = e
        s.fp, s.fdp = disp[e]
    xs.scattering_type_registry(custom_dict={e: xray_scattering.gaussian(xen[e][0], xen[e][1], xen[e][2])
                                             for e in set(element(s.label) for s in xs.scatterers())})
    refl = table.find("_refln_", ["index_h", "index_k", "index_l", "F_meas", "F_sigma", "F_calc", "observed_status"])
    idx = flex.miller_index([(int(r[0]), int(r[1]), int(r[2])) for r in refl])
    fo = flex.double([float(r[3]) for r in refl])
    sig = flex.double([float(r[4]) for r in refl])
    fc_prog = flex.double([float(r[5]) for r in refl])
    ms = miller.set(xs.crystal_symmetry(), idx, anomalous_flag=True)
    fc = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc().amplitudes().data()

    def r1(sel):
        o, c = fo.select(sel), fc.select(sel)
        k = flex.sum(o * c) / flex.sum(c * c)
        return flex.sum(flex.abs(o - k * c)) / flex.sum(o), k

    def r1_prog(sel):
        o, c = fo.select(sel), fc_prog.select(sel)
        return flex.sum(flex.abs(o - c)) / flex.sum(o)

    obs = fo > 3.0 * sig
    everything = flex.bool(fo.size(), True)
    r_obs, k_obs = r1(obs)
    r_all, _ = r1(everything)
    # The program's R(F) of the refinement (Fo > 3 sigma(Fo), all), which
    # the test keeps beside the CIF; the CIF's rounded figures otherwise.
    kept = os.path.join(folder, "r1.txt")
    if os.path.exists(kept):
        prog_obs, prog_all = (float(v) for v in open(kept).read().split())
    else:
        prog_obs = num(block.find_value("_refine_ls_R_factor_obs"))[0]
        prog_all = num(block.find_value("_refine_ls_R_factor_all"))[0]
    print("# r1: the program's and cctbx's R1 for Fo > 3 sigma(Fo), then for all reflections; reflections"
          " observed, all; cctbx's scale; R1 of the table's own Fc for Fo > 3 sigma(Fo)")
    print("r1 %.5f %.5f %.5f %.5f %d %d %.5f %.5f" % (prog_obs, r_obs, prog_all, r_all, obs.count(True), fo.size(),
                                                    k_obs, r1_prog(obs)))
    if abs(prog_obs - r_obs) > 0.001:
        failed.append("R1(obs) %.5f against cctbx %.5f" % (prog_obs, r_obs))
    if failed:
        sys.stderr.write("FAILED: " + "; ".join(failed) + "\n")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
