#!/usr/bin/python3
"""Builds the example data set in examples/.

    /usr/bin/python3 tools/example_gen.py            writes the data from the
                                                     fixed packing below
    /usr/bin/python3 tools/example_gen.py --search   searches a packing anew
                                                     and prints its parameters

The molecule is N-(4-methoxyphenyl)-2-methylbenzamide, C15H15NO2, built
with idealised geometry (aromatic C-C 1.39 A, all sp2 angles 120 degrees,
tetrahedral methyl groups, riding-type hydrogen distances). It is packed as
a rigid body in P 1 21/c 1 with Z = 4: the packing search minimises a
simple atom-atom (exp-6) lattice energy over the cell and the molecule's
orientation and position. The parameters it found are fixed in PACKING, so
that the data do not depend on the optimiser.

Structure factors (hydrogen atoms included, International Tables
four-Gaussian form factors) come from cctbx; the intensities are measured
as a diffractometer counts them (Poisson counts of peak and background from
a fixed seed, a proportional error of a few per cent), and F squared and
sigma(F squared) are written as they come, negative values included, in the
format "(3i4,2f8.2)", ending with a 0 0 0 line (the job reads them with
"fosq").

Outputs: examples/example.hkl, examples/example_model.cif.
"""
import math
import os
import sys

import numpy as np

# ----------------------------------------------------------------- molecule

SP2 = 120.0
TET = 109.4712206
CC_AR, CH_AR, CH_ME, NH = 1.39, 0.95, 0.98, 0.88
TAU_A = 55.0    # twist of the 2-methylphenyl ring about C7-C1
TAU_B = 120.0   # twist of the 4-methoxyphenyl ring about N1-C9


def unit(v):
    return v / np.linalg.norm(v)


def place(a, b, c, bond, angle, torsion):
    """Atom d bonded to c with angle b-c-d and torsion a-b-c-d (degrees)."""
    ang, tor = math.radians(angle), math.radians(torsion)
    bc = unit(c - b)
    n = unit(np.cross(b - a, bc))
    m = np.cross(n, bc)
    d2 = np.array([-bond * math.cos(ang), bond * math.sin(ang) * math.cos(tor),
                   bond * math.sin(ang) * math.sin(tor)])
    return c + d2[0] * bc + d2[1] * m + d2[2] * n


def trigonal(c, n1, n2, bond):
    """Third substituent of a planar centre c bonded to n1 and n2."""
    return c + bond * unit(-(unit(n1 - c) + unit(n2 - c)))


def ring(at, ref, root, names, tau):
    """Benzene ring names[0..5] on the atom names[0] (already placed, bonded
    to root), turned by the torsion ref-root-ipso-ortho = tau."""
    ipso, o1, m1, para, m2, o2 = names
    at[o1] = place(at[ref], at[root], at[ipso], CC_AR, SP2, tau)
    at[o2] = place(at[ref], at[root], at[ipso], CC_AR, SP2, tau + 180.0)
    at[m1] = place(at[root], at[ipso], at[o1], CC_AR, SP2, 180.0)
    at[para] = place(at[ipso], at[o1], at[m1], CC_AR, SP2, 0.0)
    at[m2] = place(at[o1], at[m1], at[para], CC_AR, SP2, 0.0)


def molecule():
    """List of (label, element, Cartesian position) in angstrom."""
    at = {}
    at["C7"] = np.zeros(3)
    at["N1"] = np.array([1.34, 0.0, 0.0])
    at["O1"] = 1.23 * np.array([math.cos(math.radians(SP2)), math.sin(math.radians(SP2)), 0.0])
    at["C1"] = trigonal(at["C7"], at["N1"], at["O1"], 1.50)
    at["H1N"] = place(at["O1"], at["C7"], at["N1"], NH, SP2, 180.0)
    at["C9"] = place(at["O1"], at["C7"], at["N1"], 1.42, SP2, 0.0)
    # 2-methylphenyl ring on C7, 4-methoxyphenyl ring on N1
    ring(at, "N1", "C7", ["C1", "C2", "C3", "C4", "C5", "C6"], TAU_A)
    ring(at, "C7", "N1", ["C9", "C10", "C11", "C12", "C13", "C14"], TAU_B)
    at["C8"] = trigonal(at["C2"], at["C1"], at["C3"], 1.51)
    at["O2"] = trigonal(at["C12"], at["C11"], at["C13"], 1.37)
    at["C15"] = place(at["C11"], at["C12"], at["O2"], 1.43, 117.0, 0.0)
    # hydrogen atoms
    for h, c, n1, n2 in (("H3", "C3", "C2", "C4"), ("H4", "C4", "C3", "C5"), ("H5", "C5", "C4", "C6"),
                         ("H6", "C6", "C5", "C1"), ("H10", "C10", "C9", "C11"),
                         ("H11", "C11", "C10", "C12"), ("H13", "C13", "C12", "C14"),
                         ("H14", "C14", "C13", "C9")):
        at[h] = trigonal(at[c], at[n1], at[n2], CH_AR)
    for k, t in enumerate((60.0, 180.0, 300.0)):
        at[f"H8{'ABC'[k]}"] = place(at["C1"], at["C2"], at["C8"], CH_ME, TET, t)
        at[f"H15{'ABC'[k]}"] = place(at["C12"], at["O2"], at["C15"], CH_ME, TET, t)
    order = ["O1", "O2", "N1"] + [f"C{i}" for i in range(1, 16)]
    order += ["H1N", "H3", "H4", "H5", "H6", "H8A", "H8B", "H8C", "H10", "H11", "H13", "H14",
              "H15A", "H15B", "H15C"]
    out = []
    for lab in order:
        el = "H" if lab.startswith("H") else lab[0]
        out.append((lab, el, at[lab]))
    # The rings must close with the same bond length.
    for p, q in (("C5", "C6"), ("C13", "C14")):
        d = np.linalg.norm(at[p] - at[q])
        assert abs(d - CC_AR) < 1e-6, (p, q, d)
    return out


def check_molecule(mol):
    """Non-bonded intramolecular distances must be sensible."""
    pos = np.array([p for _, _, p in mol])
    els = [e for _, e, _ in mol]
    n = len(mol)
    d = np.linalg.norm(pos[:, None, :] - pos[None, :, :], axis=2)
    bond = np.zeros((n, n), bool)
    for i in range(n):
        for j in range(n):
            lim = 1.2 if "H" in (els[i], els[j]) else 1.6
            bond[i, j] = i != j and d[i, j] < lim
    # topological distance
    top = np.full((n, n), 99)
    for i in range(n):
        top[i, i] = 0
        frontier, k = [i], 0
        while frontier:
            k += 1
            nxt = []
            for a in frontier:
                for b in np.nonzero(bond[a])[0]:
                    if top[i, b] > k:
                        top[i, b] = k
                        nxt.append(b)
            frontier = nxt
    worst = 99.0
    for i in range(n):
        for j in range(i + 1, n):
            if top[i, j] >= 4:
                lim = 1.9 if els[i] == "H" and els[j] == "H" else 2.3 if "H" in (els[i], els[j]) else 2.8
                worst = min(worst, d[i, j] - lim)
    assert worst > 0, f"intramolecular contact too short by {worst:.2f}"
    return top


# ----------------------------------------------------------------- packing

# P 1 21/c 1 (unique axis b): the four general positions.
OPS = [
    (np.diag([1, 1, 1]), np.array([0.0, 0.0, 0.0])),
    (np.diag([-1, 1, -1]), np.array([0.0, 0.5, 0.5])),
    (np.diag([-1, -1, -1]), np.array([0.0, 0.0, 0.0])),
    (np.diag([1, -1, 1]), np.array([0.0, 0.5, 0.5])),
]

# exp-6 parameters (kcal/mol, angstrom): E = B exp(-C r) - A / r^6, Williams'
# hydrocarbon set for C and H; N and O taken as C with slightly smaller size.
EXP6 = {"C": (568.0, 83630.0, 3.60), "H": (32.6, 2654.0, 3.74),
        "N": (568.0, 83630.0, 3.75), "O": (568.0, 83630.0, 3.85)}
P_FINAL = 0.04  # kcal/mol/A^3, about 0.28 GPa
CUTOFF = 8.5   # pair energies are tapered smoothly to zero from 7 A to here
TAPER = 7.0


def orth_matrix(a, b, c, beta):
    """Fractional -> Cartesian for a monoclinic cell (b unique), a along x."""
    be = math.radians(beta)
    return np.array([[a, 0.0, c * math.cos(be)],
                     [0.0, b, 0.0],
                     [0.0, 0.0, c * math.sin(be)]])


def rotation(v):
    th = np.linalg.norm(v)
    if th < 1e-12:
        return np.eye(3)
    k = v / th
    K = np.array([[0, -k[2], k[1]], [k[2], 0, -k[0]], [-k[1], k[0], 0]])
    return np.eye(3) + math.sin(th) * K + (1 - math.cos(th)) * K @ K


def frac_sites(params, mol_local):
    a, b, c, beta = params[0:4]
    R = rotation(np.asarray(params[4:7]))
    M = orth_matrix(a, b, c, beta)
    cart = mol_local @ R.T + M @ np.asarray(params[7:10])
    return cart @ np.linalg.inv(M).T, M


def pair_tables(els):
    kinds = sorted(set(els))
    idx = np.array([kinds.index(e) for e in els])
    A = np.zeros((len(kinds), len(kinds)))
    B = np.zeros_like(A)
    C = np.zeros_like(A)
    for i, p in enumerate(kinds):
        for j, q in enumerate(kinds):
            A[i, j] = math.sqrt(EXP6[p][0] * EXP6[q][0])
            B[i, j] = math.sqrt(EXP6[p][1] * EXP6[q][1])
            C[i, j] = 0.5 * (EXP6[p][2] + EXP6[q][2])
    return idx, A, B, C


def neighbours(params, mol_local, rmax):
    """Distances from the molecule at x to every other molecule nearby:
    (i, j, r) arrays of atom indices and distances."""
    frac, M = frac_sites(params, mol_local)
    n = len(frac)
    cen = frac.mean(axis=0)
    rad = np.max(np.linalg.norm((frac - cen) @ M.T, axis=1))
    reach = 2 * rad + rmax
    lens = np.array(params[0:3])
    span = [int(math.ceil(reach / lens[k])) + 1 for k in range(3)]
    cart0 = frac @ M.T
    grid = np.array(np.meshgrid(*[np.arange(-sp, sp + 1) for sp in span], indexing="ij"),
                    float).reshape(3, -1).T
    I, J, R = [], [], []
    for k, (rot, tr) in enumerate(OPS):
        fk = frac @ rot.T + tr
        ck = fk.mean(axis=0)
        keep = np.linalg.norm((ck + grid - cen) @ M.T, axis=1) <= reach
        if k == 0:
            keep &= np.any(grid != 0, axis=1)
        ts = grid[keep]
        if len(ts) == 0:
            continue
        ct = ((fk[None, :, :] + ts[:, None, :]) @ M.T).reshape(-1, 3)
        d = np.sqrt(((cart0[:, None, :] - ct[None, :, :]) ** 2).sum(axis=2))
        ii, jj = np.nonzero(d < rmax)
        I.append(ii)
        J.append(jj % n)
        R.append(d[ii, jj])
    if not R:
        return np.zeros(0, int), np.zeros(0, int), np.zeros(0)
    return np.concatenate(I), np.concatenate(J), np.concatenate(R)


def lattice_energy(params, mol_local, tables, pressure=0.0):
    """Lattice energy per molecule plus pressure x volume per molecule."""
    idx, A, B, C = tables
    i, j, r = neighbours(params, mol_local, CUTOFF)
    ki, kj = idx[i], idx[j]
    rr = np.maximum(r, 0.5)
    e = B[ki, kj] * np.exp(-C[ki, kj] * rr) - A[ki, kj] / rr ** 6
    x = np.clip((r - TAPER) / (CUTOFF - TAPER), 0.0, 1.0)
    e *= 1.0 - x * x * (3.0 - 2.0 * x)
    # guard against the exp-6 turnover at short range
    e += np.where(r < 2.0, 1.0e4 * (2.0 - r) ** 2, 0.0)
    vol = params[0] * params[1] * params[2] * math.sin(math.radians(params[3]))
    return 0.5 * float(np.sum(e)) + pressure * vol / 4.0


def search(mol, seeds=range(12)):
    from scipy.optimize import minimize
    pos = np.array([p for _, _, p in mol])
    local = pos - pos.mean(axis=0)
    tables = pair_tables([e for _, e, _ in mol])
    best = None
    for seed in seeds:
        rng = np.random.default_rng(1000 + seed)
        v = rng.normal(size=3)
        v = v / np.linalg.norm(v) * rng.uniform(0, math.pi)
        start = np.concatenate([[rng.uniform(10, 16), rng.uniform(7, 13), rng.uniform(12, 18),
                                 rng.uniform(95, 110)], v, rng.uniform(0, 1, 3)])
        bounds = [(4, 30), (4, 30), (4, 30), (93, 120)] + [(None, None)] * 3 + [(None, None)] * 3
        # Compress under pressure first, then relax without it.
        res = minimize(lattice_energy, start, args=(local, tables, 0.05), method="L-BFGS-B",
                       bounds=bounds, options={"maxiter": 300, "eps": 1e-6})
        res = minimize(lattice_energy, res.x, args=(local, tables, 0.0), method="L-BFGS-B",
                       bounds=bounds, options={"maxiter": 300, "eps": 1e-6})
        vol = res.x[0] * res.x[1] * res.x[2] * math.sin(math.radians(res.x[3]))
        print(f"seed {seed}: E = {res.fun:9.2f} kcal/mol, V = {vol:7.1f}", flush=True)
        if best is None or res.fun < best.fun:
            best = res
    # The atom-atom potential has no electrostatic or hydrogen-bond term and
    # packs organic molecules a little loosely; a last relaxation of the best
    # packing under a small pressure brings the density to the usual range.
    best = minimize(lattice_energy, best.x, args=(local, tables, P_FINAL), method="L-BFGS-B",
                    bounds=bounds, options={"maxiter": 300, "eps": 1e-6})
    print("PACKING =", "[" + ", ".join(f"{v:.6f}" for v in best.x) + "]")
    return best.x


# Found by --search (lowest lattice energy of the starts); see the docstring.
PACKING = [7.975378, 10.730231, 14.845504, 101.547053, 0.557030, 0.437654, -0.047832,
           0.525328, 0.496692, 0.878034]

# ----------------------------------------------------------------- data

SEED = 19970101
D_MIN = 0.84
WAVELENGTH = 0.71069
COUNTS_MAX = 400000.0  # counts of the strongest reflection
BKG = 40.0             # background counts under a peak
BKG_RATIO = 4.0        # background measured over four times the peak area
PROP = 0.03            # proportional error of an intensity
OUT_SCALE = 5.0        # written intensities are counts / OUT_SCALE


def u_iso(label, el):
    """Isotropic displacement parameters: ring atoms smaller than the
    terminal groups; riding hydrogen atoms 1.2 (1.5 for methyl) times."""
    if el == "H":
        parent = {"H1N": "N1", "H8A": "C8", "H8B": "C8", "H8C": "C8",
                  "H15A": "C15", "H15B": "C15", "H15C": "C15"}.get(label, "C" + label[1:])
        f = 1.5 if parent in ("C8", "C15") else 1.2
        return f * u_iso(parent, parent[0])
    return {"C8": 0.055, "C15": 0.060, "O2": 0.048, "O1": 0.046, "C7": 0.036,
            "N1": 0.038}.get(label, 0.040)


def build(params, mol):
    from cctbx import crystal, xray
    from cctbx.array_family import flex
    pos = np.array([p for _, _, p in mol])
    local = pos - pos.mean(axis=0)
    frac, M = frac_sites(params, local)
    frac = frac - np.floor(frac.mean(axis=0))  # centroid inside the cell
    a, b, c, beta = (float(v) for v in params[0:4])
    # Round the cell as a diffractometer would report it, and the model
    # coordinates to the precision of the reference file.
    cell = (round(a, 4), round(b, 4), round(c, 4), 90.0, round(beta, 3), 90.0)
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol="P 1 21/c 1")
    scat = []
    for (lab, el, _), f in zip(mol, frac):
        site = tuple(round(float(x), 5) for x in f)
        scat.append(xray.scatterer(label=lab, site=site, u=round(u_iso(lab, el), 4),
                                   scattering_type=el))
    xs = xray.structure(crystal_symmetry=cs, scatterers=flex.xray_scatterer(scat))
    xs.scattering_type_registry(table="it1992")
    return xs


def contacts(xs):
    """Shortest intermolecular distances by element pair, from the model
    as written (the asymmetric unit holds the one molecule)."""
    sc = xs.scatterers()
    frac = np.array([s.site for s in sc])
    els = [s.scattering_type for s in sc]
    labs = [s.label for s in sc]
    uc = xs.unit_cell().parameters()
    M = orth_matrix(uc[0], uc[1], uc[2], uc[4])
    cart0 = frac @ M.T
    best = {}
    for k, (rot, tr) in enumerate(OPS):
        for t in np.array(np.meshgrid(*[np.arange(-3, 4)] * 3, indexing="ij")).reshape(3, -1).T:
            if k == 0 and not t.any():
                continue
            ct = (frac @ rot.T + tr + t) @ M.T
            d = np.linalg.norm(cart0[:, None, :] - ct[None, :, :], axis=2)
            for i, j in zip(*np.nonzero(d < 4.0)):
                key = "".join(sorted(els[i] + els[j]))
                if key not in best or d[i, j] < best[key][0]:
                    best[key] = (float(d[i, j]), labs[i], labs[j], f"op {k + 1} + {tuple(int(v) for v in t)}")
    return best


def shell_e2m1(inten, s2, nsh=20):
    """Mean |E^2 - 1| of intensities normalised in shells of s^2."""
    order = np.argsort(s2)
    e2 = np.empty_like(inten)
    for part in np.array_split(order, nsh):
        e2[part] = inten[part] / np.mean(inten[part])
    return float(np.mean(np.abs(e2 - 1.0)))


def write_data(xs, root):
    from cctbx import crystal, miller
    from cctbx.array_family import flex
    rng = np.random.default_rng(SEED)
    cs = xs.crystal_symmetry()
    # every index of the 2/m asymmetric unit, the absent ones too, as a
    # reduced data set from a diffractometer has them
    laue = crystal.symmetry(unit_cell=cs.unit_cell(), space_group_symbol="P 1 2/m 1")
    ms = miller.build_set(laue, anomalous_flag=False, d_min=D_MIN)
    ms = ms.customized_copy(crystal_symmetry=cs)
    p1 = xs.expand_to_p1()
    p1ms = miller.set(crystal.symmetry(cs.unit_cell(), "P 1"), ms.indices(), anomalous_flag=False)
    fc = p1ms.structure_factors_from_scatterers(p1, algorithm="direct").f_calc()
    f = np.abs(np.array(fc.data()))
    absent = np.array(ms.sys_absent_flags().data())
    # Measurement: the intensities in detector counts (the strongest
    # reflection COUNTS_MAX counts above a background of BKG counts under
    # each peak, the background measured over BKG_RATIO times the peak
    # area), each with a proportional error of PROP (absorption, scaling);
    # peak and background counts are drawn from Poisson distributions.
    # I = peak - background, so weak reflections come out negative as they
    # do from a diffractometer, and sigma^2(I) = peak + background /
    # BKG_RATIO + (PROP I)^2. F squared and sigma(F squared) are written,
    # divided by OUT_SCALE to fit the format, negative values included.
    k = COUNTS_MAX / np.max(f * f)
    inten = k * f * f
    true_counts = inten * np.maximum(1.0 + PROP * rng.normal(size=inten.size), 0.0)
    peak = rng.poisson(true_counts + BKG).astype(float)
    bkg = rng.poisson(BKG * BKG_RATIO, size=inten.size).astype(float) / BKG_RATIO
    iobs = peak - bkg
    sig_i = np.sqrt(peak + bkg / BKG_RATIO + (PROP * iobs) ** 2)
    iout, sout = iobs / OUT_SCALE, sig_i / OUT_SCALE
    lines = []
    for (h, kk, l), io, so in zip(ms.indices(), iout, sout):
        assert -9999.0 < io < 99999.0 and so < 99999.0
        lines.append(f"{h:4d}{kk:4d}{l:4d}{io:8.2f}{so:8.2f}")
    lines.append(f"{0:4d}{0:4d}{0:4d}{0.0:8.2f}{0.0:8.2f}")
    with open(os.path.join(root, "examples", "example.hkl"), "w", newline="\n") as fh:
        fh.write("\n".join(lines) + "\n")
    fobs = np.sqrt(np.maximum(iobs, 0.0))
    sig_f = np.where(iobs >= sig_i, sig_i / (2.0 * np.maximum(fobs, 1e-9)), np.sqrt(sig_i) / 2.0)

    # statistics for the report
    present = ~absent
    e2 = inten[present] / np.mean(inten[present])
    s2 = np.array(ms.sin_theta_over_lambda_sq().data())[present]
    # normalise in shells of s^2 for <|E^2 - 1|>
    order = np.argsort(s2)
    nsh = 20
    e2n = np.empty_like(e2)
    for part in np.array_split(order, nsh):
        e2n[part] = inten[present][part] / np.mean(inten[present][part])
    h = np.array(ms.indices())[present]
    parity = {}
    for name, sel in (("h odd", h[:, 0] % 2 == 1), ("k odd", h[:, 1] % 2 == 1),
                      ("l odd", h[:, 2] % 2 == 1), ("h+k odd", (h[:, 0] + h[:, 1]) % 2 == 1),
                      ("h+l odd", (h[:, 0] + h[:, 2]) % 2 == 1), ("k+l odd", (h[:, 1] + h[:, 2]) % 2 == 1)):
        parity[name] = float(np.mean(e2n[sel]))
    return {
        "n": int(ms.size()), "absent": int(absent.sum()),
        "unique_present": int(present.sum()),
        "obs_3sigma": int(np.sum(fobs[present] > 3 * sig_f[present])),
        "e2m1": float(np.mean(np.abs(e2n - 1.0))),
        "e2m1_obs": shell_e2m1(iobs[present], s2),
        "e2m1_clipped": shell_e2m1(np.maximum(iobs[present], 0.0), s2),
        "negative": int(np.sum(iobs < 0.0)),
        "i_over_sigma": float(np.mean(iobs[present] / sig_i[present])),
        "i_over_sigma_outer": float(np.mean((iobs / sig_i)[present][order[-len(order) // 10:]])),
        "parity": parity,
        "fmax": float(fobs.max()),
    }


def write_model(xs, root, stats):
    uc = xs.unit_cell().parameters()
    sc = xs.scatterers()
    lines = [
        "# Reference model of the example data set (examples/example.hkl),",
        "# written by tools/example_gen.py: N-(4-methoxyphenyl)-2-methylbenzamide,",
        "# idealised geometry, hydrogen atoms included in the structure factors.",
        "data_example",
        "_chemical_name_systematic        'N-(4-methoxyphenyl)-2-methylbenzamide'",
        "_chemical_formula_sum            'C15 H15 N O2'",
        "_chemical_formula_weight         241.29",
        f"_cell_length_a                   {uc[0]:.4f}",
        f"_cell_length_b                   {uc[1]:.4f}",
        f"_cell_length_c                   {uc[2]:.4f}",
        f"_cell_angle_alpha                {uc[3]:.3f}",
        f"_cell_angle_beta                 {uc[4]:.3f}",
        f"_cell_angle_gamma                {uc[5]:.3f}",
        f"_cell_volume                     {xs.unit_cell().volume():.1f}",
        "_cell_formula_units_Z            4",
        f"_exptl_crystal_density_diffrn    {stats['density']:.3f}",
        "_symmetry_space_group_name_H-M   'P 1 21/c 1'",
        "_symmetry_Int_Tables_number      14",
        f"_diffrn_radiation_wavelength     {WAVELENGTH}",
        f"_reflns_number_total             {stats['n']}",
        f"_reflns_d_resolution_high        {D_MIN}",
        "loop_",
        "_symmetry_equiv_pos_as_xyz",
        "'x, y, z'",
        "'-x, y+1/2, -z+1/2'",
        "'-x, -y, -z'",
        "'x, -y+1/2, z+1/2'",
        "loop_",
        "_atom_site_label",
        "_atom_site_type_symbol",
        "_atom_site_fract_x",
        "_atom_site_fract_y",
        "_atom_site_fract_z",
        "_atom_site_U_iso_or_equiv",
    ]
    for s in sc:
        x, y, z = s.site
        lines.append(f"{s.label:<5} {s.scattering_type:<2} {x:9.5f} {y:9.5f} {z:9.5f} {s.u_iso:7.4f}")
    with open(os.path.join(root, "examples", "example_model.cif"), "w", newline="\n") as fh:
        fh.write("\n".join(lines) + "\n")


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    mol = molecule()
    check_molecule(mol)
    if "--search" in sys.argv or PACKING is None:
        params = search(mol)
    else:
        params = np.array(PACKING)
    xs = build(params, mol)
    mw = sum({"C": 12.011, "H": 1.008, "N": 14.007, "O": 15.999}[e] for _, e, _ in mol)
    density = 4 * mw / (0.602214076 * xs.unit_cell().volume())
    stats = write_data(xs, root)
    stats["density"] = density
    write_model(xs, root, stats)
    uc = xs.unit_cell().parameters()
    print("cell", " ".join(f"{v:.4f}" for v in uc), f"V = {xs.unit_cell().volume():.1f}",
          f"density {density:.3f} g/cm3, M = {mw:.2f}")
    print(f"reflections {stats['n']} (absent {stats['absent']}), F > 3 sigma "
          f"{stats['obs_3sigma']}, largest F {stats['fmax']:.1f}")
    print(f"intensities below zero {stats['negative']}, mean I/sigma {stats['i_over_sigma']:.1f}, "
          f"in the outer tenth {stats['i_over_sigma_outer']:.1f}")
    print(f"<|E^2-1|> of the measured intensities {stats['e2m1_obs']:.3f}, "
          f"negatives set to zero {stats['e2m1_clipped']:.3f}")
    print(f"<|E^2-1|> = {stats['e2m1']:.3f} (centric 0.968); <E^2> by parity class:",
          ", ".join(f"{k} {v:.2f}" for k, v in stats["parity"].items()))
    for k, (d, a, b, op) in sorted(contacts(xs).items()):
        print(f"shortest {k} contact {d:.2f} A  {a}...{b} ({op})")


if __name__ == "__main__":
    main()
