#!/usr/bin/python3
"""Reference structure factors of the published models of the measured data
sets, for the least-squares structure-factor pass.

Each model (.res/.ins of the test-data folder) is read as the test reads it:
coordinates with the fixed-parameter tens taken off, occupancies from their
free variables, riding hydrogen U as the factor times U(eq) of the last atom
with a U of its own, U(eq) = 1/3 sum U(ij) a*(i) a*(j) a(i).a(j). The curves
and the dispersion corrections f', f'' (Mo line) are those of the program's
scattering-factor file data/Korvane.xen, handed to cctbx explicitly, so that
both sides use the same table. cctbx computes |Fc| directly for every 5th
reflection of the set to 0.8 A (both Friedel mates of an acentric group) in
four cases: isotropic (B = 8 pi^2 U(eq) for every atom) and anisotropic
(the published U(ij)), each without and with anomalous dispersion. As in
the program, the real correction f' is part of the scattering factor in
both; anomalous dispersion adds the imaginary f''.

The output holds per set the reflections and the four |Fc| columns; it holds
no data of the set.

Regenerate with: /usr/bin/python3 tools/lsqsf_ref.py > tests/refine/data/lsqsf_ref.txt
"""
import math
import os

from cctbx import adptbx, crystal, miller, xray
from cctbx.array_family import flex
from cctbx.eltbx import xray_scattering

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "..", "shared", "testdata")
XEN = os.path.join(HERE, "..", "data", "Korvane.xen")
SETS = [("sucrose_p21/sucrose.res", "P 1 21 1"), ("thpp_p21n/thpp.ins", "P 1 21/n 1"),
        ("ru_p21c/05srv085.ins", "P 1 21/c 1")]
STRIDE = 5
D_MIN = 0.8
COMMANDS = {"TITL", "CELL", "ZERR", "LATT", "SYMM", "SFAC", "UNIT", "TEMP", "L.S.", "BOND", "LIST", "ACTA",
            "CONF", "EQIV", "HTAB", "FMAP", "PLAN", "WGHT", "FVAR", "MOLE", "AFIX", "PART", "EXYZ", "MORE",
            "REM", "HKLF", "END", "SIZE", "DFIX", "DANG", "SADI", "SIMU", "DELU", "ISOR", "RIGU", "OMIT",
            "SHEL", "BASF", "EXTI", "SWAT", "CGLS", "BLOC", "DAMP", "STIR", "SUMP", "FREE", "ANIS", "EADP",
            "EQIV", "MPLA", "RTAB", "WPDB", "HFIX", "BUMP", "SAME", "FLAT", "CHIV", "DEFS", "NEUT", "DISP",
            "FRAG", "FEND", "RESI", "SPEC", "TWIN", "ABIN", "ANSC", "ANSR", "LAUE", "GRID", "MERG", "NCSY",
            "SUMP", "XNPD", "HKLF", "ZERR"}


def read_xen():
    lines = open(XEN).read().splitlines()[2:]
    out = {}
    for i in range(0, len(lines) - 8, 9):
        e = lines[i].split()[0]
        l2 = [float(v) for v in lines[i + 1].split()[1:]]
        l3 = [float(v) for v in lines[i + 2].split()[1:]]
        mo = [float(v) for v in lines[i + 3].split()[1:]]
        a = (l2[0], l2[2], l2[4], l3[0])
        b = (l2[1], l2[3], l2[5], l3[1])
        out[e.upper()] = (a, b, l3[2], mo[0], mo[1])
    return out


def metric(cell):
    a, b, c = cell[:3]
    ca, cb, cg = (math.cos(math.radians(v)) for v in cell[3:])
    g = [[a * a, a * b * cg, a * c * cb], [a * b * cg, b * b, b * c * ca], [a * c * cb, b * c * ca, c * c]]
    det = (g[0][0] * (g[1][1] * g[2][2] - g[1][2] * g[2][1]) - g[0][1] * (g[1][0] * g[2][2] - g[1][2] * g[2][0])
           + g[0][2] * (g[1][0] * g[2][1] - g[1][1] * g[2][0]))
    inv = [[0.0] * 3 for _ in range(3)]
    for i in range(3):
        for j in range(3):
            r = [x for x in range(3) if x != j]
            s = [x for x in range(3) if x != i]
            m = g[r[0]][s[0]] * g[r[1]][s[1]] - g[r[0]][s[1]] * g[r[1]][s[0]]
            inv[i][j] = ((-1) ** (i + j)) * m / det
    return g, inv


def ueq(u, cell):
    g, gs = metric(cell)
    uu = [[u[0], u[5], u[4]], [u[5], u[1], u[3]], [u[4], u[3], u[2]]]
    rs = [math.sqrt(gs[i][i]) for i in range(3)]
    return sum(uu[i][j] * rs[i] * rs[j] * g[i][j] for i in range(3) for j in range(3)) / 3.0


def numbers(words):
    try:
        [float(v) for v in words]
        int(words[0])
        return True
    except ValueError:
        return False


def instructions(path):
    """The words of every instruction, continuation lines ("=" at the end) joined."""
    pending = []
    for raw in open(path).read().splitlines():
        text = raw.rstrip()
        pending += (text[:-1] if text.endswith("=") else text).split()
        if not text.endswith("="):
            if pending:
                yield pending
            pending = []
    if pending:
        yield pending


def read_model(path):
    """cell, atoms (element, x, y, z, occ, u) with u a 6-tuple U11 U22 U33 U23 U13 U12 or a float."""
    fvar, atoms, sfac, cell = [], [], [], None
    last_u = None
    for w in instructions(path):
        key = w[0].upper()
        if key in ("END", "HKLF"):
            break
        if key == "CELL":
            cell = tuple(float(v) for v in w[2:8])
        elif key == "SFAC":
            sfac = [s.upper() for s in w[1:]]
        elif key == "FVAR":
            fvar = [float(v) for v in w[1:]]
        elif key in COMMANDS or len(w) < 7 or key.startswith("Q") or not numbers(w[1:7]):
            continue
        else:
            xyz = []
            for v in w[2:5]:
                x = float(v)
                if abs(x) > 5:
                    x -= math.copysign(10.0, x)
                xyz.append(x)
            occ = float(w[5])
            q = int(abs(occ) / 10)
            frac = abs(occ) - 10 * q
            if q >= 2:
                v = fvar[q - 1]
                occ = frac * v if occ > 0 else frac * (1 - v)
            elif q == 1:
                occ = frac
            if len(w) >= 12:
                u = tuple(float(v) for v in w[6:12])
                last_u = ueq(u, cell)
            else:
                u = float(w[6])
                if u < 0:
                    u = -u * last_u
                else:
                    last_u = u
            atoms.append((sfac[int(w[1]) - 1], xyz[0], xyz[1], xyz[2], occ, u))
    return cell, atoms


def structure(cs, atoms, xen, aniso, anomalous):
    uc = cs.unit_cell()
    scatterers = flex.xray_scatterer()
    for n, (e, x, y, z, occ, u) in enumerate(atoms):
        s = xray.scatterer(label="%s%d" % (e, n), scattering_type=e, site=(x, y, z), occupancy=occ)
        if isinstance(u, tuple) and aniso:
            u11, u22, u33, u23, u13, u12 = u
            s.u_star = adptbx.u_cif_as_u_star(uc, (u11, u22, u33, u12, u13, u23))
            s.flags.set_use_u_iso(False)
            s.flags.set_use_u_aniso(True)
        else:
            s.u_iso = ueq(u, cs.unit_cell().parameters()) if isinstance(u, tuple) else u
        s.fp = xen[e][3]
        if anomalous:
            s.fdp = xen[e][4]
        scatterers.append(s)
    xs = xray.structure(crystal_symmetry=cs, scatterers=scatterers)
    curves = {e: xray_scattering.gaussian(xen[e][0], xen[e][1], xen[e][2]) for e in set(a[0] for a in atoms)}
    xs.scattering_type_registry(custom_dict=curves)
    return xs


def main():
    xen = read_xen()
    print("# |Fc| of the published models: per set the reflections h k l and |Fc| iso, iso+anom, aniso, aniso+anom")
    for path, symbol in SETS:
        cell, atoms = read_model(os.path.join(DATA, path))
        cs = crystal.symmetry(unit_cell=cell, space_group_symbol=symbol)
        ms = miller.build_set(cs, anomalous_flag=True, d_min=D_MIN)
        idx = flex.miller_index([ms.indices()[i] for i in range(0, ms.size(), STRIDE)])
        sel = miller.set(cs, idx, anomalous_flag=True)
        cols = []
        for aniso in (False, True):
            for anom in (False, True):
                xs = structure(cs, atoms, xen, aniso, anom)
                cols.append(sel.structure_factors_from_scatterers(xs, algorithm="direct").f_calc().amplitudes().data())
        print("set %s %d" % (path, idx.size()))
        for i in range(idx.size()):
            print("%d %d %d " % idx[i] + " ".join("%.4f" % c[i] for c in cols))
        print("end")


if __name__ == "__main__":
    main()
