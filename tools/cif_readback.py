#!/usr/bin/python3
"""Reads a CIF that ZIX97 wrote back into gemmi and cctbx, and compares the
structure they build with the run.

    /usr/bin/python3 tools/cif_readback.py STRUCTURE.cif STRUCTURE.hcf
    /usr/bin/python3 tools/cif_readback.py make-p212121 FOLDER

The first form builds the CIF's structure three ways:
  - cctbx: iotbx's CIF builder (which takes the operator loop first);
  - gemmi, from the CIF's Hall symbol (gemmi.symops_from_hall), after
    checking that it gives exactly the operators of the loop;
  - gemmi, from the Hermann-Mauguin name alone, as gemmi's small-molecule
    reader (make_small_structure_from_block, find_spacegroup) takes it; a
    name that is '?' gives no symmetry at all.
For each it computes |Fc| of the CIF's sites (U(ij) or U(iso), occupancy,
f0 of the program's scattering-factor file data/Korvane.xen as
tools/lsqsf_ref.py reads it, f' and f'' of the CIF's atom types) for the
reflections of the structure-factor table (.hcf), and R1 = sum |Fo - k|Fc||
/ sum Fo over the observed reflections (status o) with k from the table's
own Fc column (the program's scale), and with the least-squares k. The
program's own R1 is that of the table's Fc column. Exit status 1 when
cctbx's R1 or gemmi's R1 from the Hall symbol differs from the program's by
more than 0.002.

"make-p212121" writes a P 21 21 21 set with hydrogen atoms (the published
sucrose molecule of ../shared/testdata placed in an orthorhombic cell) in
the program's own setting of the group, whose origin lies a quarter cell
from the one other programs read under the name: FOLDER/p212121.hkl
(F squared, sigma, the program's "fosq" format), FOLDER/frag.txt (the
non-hydrogen atoms, moved by up to 0.1 A, for "%fourier" "frag") and
FOLDER/p.zix, a job that refines the model and writes the CIF and the
table. Run the job with the program, then the first form on p.cif p.hcf.
"""
import math
import os
import random
import sys

import gemmi
import iotbx.cif
from cctbx import miller, sgtbx, xray
from cctbx.array_family import flex
from cctbx.eltbx import xray_scattering

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lsqsf_ref import read_xen  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The program's setting of P 21 21 21 (crystal/hall.h works it out).
P212121_HALL = "P 2ac 2ab (x+1/4,y+1/4,z)"


def xen_f0(xen, el, stol2):
    a, b, c = xen[el.upper()][:3]
    return sum(ai * math.exp(-bi * stol2) for ai, bi in zip(a, b)) + c


def read_table(path):
    block = gemmi.cif.read_file(path).sole_block()
    rows = block.find("_refln_", ["index_h", "index_k", "index_l", "F_meas", "F_calc", "observed_status"])
    hkl = [(int(r[0]), int(r[1]), int(r[2])) for r in rows]
    fo = [float(r[3]) for r in rows]
    fc = [float(r[4]) for r in rows]
    obs = [r[5].strip() == "o" for r in rows]
    return hkl, fo, fc, obs


def r1(fo, fc, obs, k):
    num = sum(abs(o - k * c) for o, c, u in zip(fo, fc, obs) if u)
    return num / sum(o for o, u in zip(fo, obs) if u)


def scales(fo, fc, fc_prog, obs):
    """k from the table's own Fc (the program's scale) and the least-squares k."""
    k_prog = sum(p * c for p, c in zip(fc_prog, fc)) / sum(c * c for c in fc)
    k_ls = sum(o * c for o, c, u in zip(fo, fc, obs) if u) / sum(c * c for c, u in zip(fc, obs) if u)
    return k_prog, k_ls


def gemmi_fc(block, ops, hkl, xen):
    """|Fc| of the CIF's sites under the operators (gemmi.Op list)."""
    small = gemmi.make_small_structure_from_block(block)
    cell = small.cell
    disp = {}
    for r in block.find("_atom_type_", ["symbol", "scat_dispersion_real", "scat_dispersion_imag"]):
        disp[gemmi.cif.as_string(r[0]).strip().capitalize()] = (float(r[1]), float(r[2]))
    rc = cell.reciprocal()
    astar = (rc.a, rc.b, rc.c)
    mats = [([[x / 24.0 for x in row] for row in o.rot], [t / 24.0 for t in o.tran]) for o in ops]
    out = []
    sites = []
    for s in small.sites:
        el = s.element.name
        u = s.aniso
        aniso = None
        if u.nonzero():
            aniso = [[u.u11, u.u12, u.u13], [u.u12, u.u22, u.u23], [u.u13, u.u23, u.u33]]
        sites.append((el, s.fract, s.occ, s.u_iso, aniso))
    for h in hkl:
        stol2 = 0.25 * cell.calculate_1_d2(list(h))
        a = b = 0.0
        for el, x, occ, uiso, aniso in sites:
            fp, fdp = disp.get(el, (0.0, 0.0))
            f = complex(xen_f0(xen, el, stol2) + fp, fdp) * occ
            for rot, t in mats:
                hr = [sum(h[i] * rot[i][j] for i in range(3)) for j in range(3)]
                phase = 2 * math.pi * (sum(hr[j] * (x.x, x.y, x.z)[j] for j in range(3)) +
                                       sum(h[i] * t[i] for i in range(3)))
                if aniso:
                    e = sum(hr[i] * hr[j] * astar[i] * astar[j] * aniso[i][j] for i in range(3) for j in range(3))
                    tf = math.exp(-2 * math.pi ** 2 * e)
                else:
                    tf = math.exp(-8 * math.pi ** 2 * uiso * stol2)
                z = f * tf * complex(math.cos(phase), math.sin(phase))
                a += z.real
                b += z.imag
        out.append(math.hypot(a, b))
    return out


def cctbx_fc(path, block, hkl, xen):
    xs = list(iotbx.cif.reader(file_path=path).build_crystal_structures().values())[0]
    disp = {}
    for r in block.find("_atom_type_", ["symbol", "scat_dispersion_real", "scat_dispersion_imag"]):
        disp[gemmi.cif.as_string(r[0]).strip().capitalize()] = (float(r[1]), float(r[2]))
    small = gemmi.make_small_structure_from_block(block)
    els = [s.element.name for s in small.sites]
    for s, el in zip(xs.scatterers(), els):
        s.scattering_type = el
        s.fp, s.fdp = disp.get(el, (0.0, 0.0))
    xs.scattering_type_registry(custom_dict={e: xray_scattering.gaussian(*xen[e.upper()][:3]) for e in set(els)})
    ms = miller.set(xs.crystal_symmetry(), flex.miller_index(hkl), anomalous_flag=True)
    fc = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc().amplitudes().data()
    return list(fc), xs.space_group().order_z()


def readback(cif_path, hcf_path):
    xen = read_xen()
    block = gemmi.cif.read_file(cif_path).sole_block()
    hkl, fo, fc_prog, obs = read_table(hcf_path)
    loop = [gemmi.Op(gemmi.cif.as_string(v)) for v in block.find_loop("_symmetry_equiv_pos_as_xyz")]
    loop_set = {o.triplet() for o in loop}
    hall = block.find_value("_symmetry_space_group_name_Hall")
    hm = gemmi.cif.as_string(block.find_value("_symmetry_space_group_name_H-M") or "?")
    prog = r1(fo, fc_prog, obs, 1.0)
    cif_obs = block.find_value("_refine_ls_R_factor_obs")
    print("%s: H-M %r, Hall %s, %d operators in the loop; the program's R1 (table's Fc, %d observed of %d) "
          "%.5f, the CIF's _refine_ls_R_factor_obs %s, _all %s"
          % (os.path.basename(cif_path), hm, hall, len(loop), sum(obs), len(obs), prog, cif_obs,
             block.find_value("_refine_ls_R_factor_all")))
    failed = False
    results = []
    fc, order = cctbx_fc(cif_path, block, hkl, xen)
    results.append(("cctbx (operator loop, %d operators)" % order, fc, True))
    if hall:
        hops = list(gemmi.symops_from_hall(gemmi.cif.as_string(hall)))
        same = {o.triplet() for o in hops} == loop_set
        print("  gemmi's operators of the Hall symbol %s the loop's" % ("equal" if same else "DIFFER FROM"))
        failed = failed or not same
        results.append(("gemmi (Hall symbol)", gemmi_fc(block, hops, hkl, xen), True))
    sg = gemmi.find_spacegroup_by_name(hm) if hm not in ("?", ".") else None
    name_ops = list(sg.operations()) if sg else [gemmi.Op("x,y,z")]
    results.append(("gemmi (the H-M name alone: %s)" % (sg.xhm() if sg else "no group, P 1"),
                    gemmi_fc(block, name_ops, hkl, xen), not hall))
    for what, fc, checked in results:
        k_prog, k_ls = scales(fo, fc, fc_prog, obs)
        r_prog, r_ls = r1(fo, fc, obs, k_prog), r1(fo, fc, obs, k_ls)
        bad = checked and abs(r_prog - prog) > 0.002
        failed = failed or bad
        print("  %-48s R1 %.5f (program's scale), %.5f (least-squares scale)%s"
              % (what, r_prog, r_ls, "  DIFFERS" if bad else ""))
    return 1 if failed else 0


def res_atoms(path):
    cell, atoms, sfac = None, [], []
    for line in open(path):
        w = line.split()
        if not w:
            continue
        if w[0] == "HKLF":
            break
        if w[0] == "CELL":
            cell = [float(v) for v in w[2:8]]
        elif w[0] == "SFAC":
            sfac = w[1:]
        elif len(w) >= 7 and w[1].isdigit() and w[0][0].isalpha() and w[0] not in ("UNIT", "FVAR", "WGHT", "SFAC"):
            try:
                atoms.append((sfac[int(w[1]) - 1], [float(v) for v in w[2:5]]))
            except (ValueError, IndexError):
                pass
    return cell, atoms


def make_p212121(folder):
    os.makedirs(folder, exist_ok=True)
    res = os.path.join(ROOT, "..", "shared", "testdata", "sucrose_p21", "sucrose.res")
    cell0, atoms = res_atoms(res)
    uc0 = gemmi.UnitCell(*cell0)
    cell = (11.0, 14.0, 17.0, 90.0, 90.0, 90.0)
    uc = gemmi.UnitCell(*cell)
    orth = [uc0.orthogonalize(gemmi.Fractional(*x)) for _, x in atoms]
    centre = gemmi.Position(*(sum(p.__getattribute__(a) for p in orth) / len(orth) for a in "xyz"))
    sites = []
    for (el, _), p in zip(atoms, orth):
        f = uc.fractionalize(p - centre)
        sites.append((el, (f.x + 0.30, f.y + 0.20, f.z + 0.15)))
    sg = sgtbx.space_group(P212121_HALL)
    from cctbx import crystal
    xs = xray.structure(crystal_symmetry=crystal.symmetry(cell, space_group=sg))
    for n, (el, x) in enumerate(sites):
        xs.add_scatterer(xray.scatterer(label="%s%d" % (el, n + 1), site=x, u=0.012 if el != "H" else 0.018,
                                        scattering_type=el))
    xen = read_xen()
    xs.scattering_type_registry(custom_dict={e: xray_scattering.gaussian(*xen[e.upper()][:3]) for e in ("C", "H", "O")})
    ms = miller.build_set(xs.crystal_symmetry(), anomalous_flag=False, d_min=0.8)
    f = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc().amplitudes().data()
    rng = random.Random(4711)
    scale = 400000.0 / max(v * v for v in f)
    with open(os.path.join(folder, "p212121.hkl"), "w") as out:
        for h, v in zip(ms.indices(), f):
            i = v * v * scale
            s = math.sqrt(i + 40.0 + (0.03 * i) ** 2)
            io = i + rng.gauss(0.0, s)
            out.write("%4d%4d%4d%8.2f%8.2f\n" % (h[0], h[1], h[2], io / 5.0, s / 5.0))
        out.write("%4d%4d%4d%8.2f%8.2f\n" % (0, 0, 0, 0.0, 0.0))
    with open(os.path.join(folder, "frag.txt"), "w") as out:
        for el, x in sites:
            if el == "H":
                continue
            d = [rng.uniform(-0.1, 0.1) / c for c in cell[:3]]
            out.write("%s %.5f %.5f %.5f\n" % (el.lower(), x[0] + d[0], x[1] + d[1], x[2] + d[2]))
    with open(os.path.join(folder, "p.zix"), "w") as out:
        out.write("%%structure p\n%%initialize\n%%job P 21 21 21 sucrose\n%%data\ncell %s\nspac p 21 21 21\n"
                  "cont c 48 h 88 o 44\nfosq\nrefl p212121.hkl\n%%normal\n%%fourier\nrec 0\nfrag frag.txt\n"
                  "%%lsq\ncycl 8\n%%update\ncif\n%%update\npub6\n%%end\n" % " ".join("%g" % c for c in cell))
    print("%d reflections, %d atoms written to %s" % (ms.size(), len(sites), folder))


if __name__ == "__main__":
    if len(sys.argv) > 2 and sys.argv[1] == "make-p212121":
        make_p212121(sys.argv[2])
        sys.exit(0)
    sys.exit(readback(sys.argv[1], sys.argv[2]))
