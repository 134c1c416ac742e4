#!/usr/bin/python3
"""Writes data/Korvane.xen, the scattering-factor file, for H to Cf.

Run with Debian's interpreter (the packages below are Debian packages):
    /usr/bin/python3 tools/xen_gen.py [output]     (default data/Korvane.xen)

Needs python3-gemmi, python3-cctbx, python3-scipy, python3-xraylib.
The sources of every number are described in tools/README-data.md. The
output is deterministic: the same packages give the same file.

Every number is written as a plain decimal (no exponent), because the
program's line reader accepts only sign, digits and one decimal point.
"""
import math
import os
import sys

import gemmi
import numpy as np
import xraylib
from cctbx.eltbx import attenuation_coefficient, tiny_pse
from scipy.optimize import least_squares

RELEASE = "12.96"
MO = 0.71069   # Mo K-alpha (angstrom), wavelength line 1
CU = 1.54178   # Cu K-alpha (angstrom), wavelength line 2
HC = 12.398419843320026  # keV * angstrom (CODATA 2018)
ZMAX = 98

# Classical single-bond covalent radii (Pauling, The Nature of the Chemical
# Bond, 3rd ed., Table 7-2) for the elements of organic and main-group
# chemistry, where the program's bond search meets them most; every other
# element takes the covalent radius of cctbx (Cordero et al., Dalton Trans.
# 2008, 2832). cctbx answers an unknown symbol with a near one (Bk -> B),
# so values are used only for Z <= 96, where its table is complete.
CLASSICAL_COVALENT = {
    "H": 0.37, "C": 0.77, "N": 0.70, "O": 0.66, "F": 0.64,
    "Si": 1.17, "P": 1.10, "S": 1.04, "Cl": 0.99,
    "Ge": 1.22, "As": 1.21, "Se": 1.17, "Br": 1.14,
    "Sn": 1.40, "Sb": 1.41, "Te": 1.37, "I": 1.33,
}
CORDERO_LAST_Z = 96


def num(x, nd):
    """Fixed-point text with nd decimals, never '-0'."""
    t = "%.*f" % (nd, x)
    if float(t) == 0.0:
        t = "%.*f" % (nd, 0.0)
    return t


def covalent_radius(el):
    if el.name in CLASSICAL_COVALENT:
        return CLASSICAL_COVALENT[el.name]
    if el.atomic_number <= CORDERO_LAST_Z:
        from cctbx.eltbx import covalent_radii
        return covalent_radii.table(el.name).radius()
    # Bk and Cf are not in Cordero's table: gemmi's radius for them.
    return el.covalent_r


def anomalous(z, wavelength):
    """f', f'' (electrons) at the wavelength.

    Cromer-Liberman (gemmi) up to U; gemmi gives zeros beyond, so Np-Cf
    take Kissel's values through xraylib (f'' = -Fii in its convention).
    """
    if z <= 92:
        fp, fpp = gemmi.cromer_liberman(z=z, energy=gemmi.hc / wavelength)
        return fp, fpp
    e = HC / wavelength
    return xraylib.Fi(z, e), -xraylib.Fii(z, e)


def mass_attenuation(el, wavelength):
    """Total mass attenuation coefficient mu/rho in cm^2/g.

    NIST XCOM totals (with coherent scattering) through cctbx up to U;
    xraylib's total cross section beyond.
    """
    z = el.atomic_number
    if z <= 92:
        return attenuation_coefficient.get_table(el.name).mu_rho_at_angstrom(wavelength)
    return xraylib.CS_Total(z, HC / wavelength)


def gauss(p, s2):
    return sum(p[2 * i] * np.exp(-p[2 * i + 1] * s2) for i in range(len(p) // 2))


def electron_fit(el):
    """Four Gaussians with zero constant fitted to the five-Gaussian
    electron scattering factors of Peng et al. (International Tables vol. C
    Table 4.3.2.2, gemmi's c4322) over sin(theta)/lambda = 0 to 2 A^-1."""
    c = el.c4322.get_coefs()
    a5, b5 = list(c[0:5]), list(c[5:10])
    s = np.linspace(0.0, 2.0, 401)
    s2 = s * s
    target = gauss([v for pair in zip(a5, b5) for v in pair], s2)
    # Start: merge the two Gaussians whose widths lie closest in log b.
    order = sorted(range(5), key=lambda i: b5[i])
    ratios = [math.log(max(b5[order[k + 1]], 1e-4) / max(b5[order[k]], 1e-4)) for k in range(4)]
    k = ratios.index(min(ratios))
    i, j = order[k], order[k + 1]
    start = []
    for m in order:
        if m == j:
            continue
        if m == i:
            aa = a5[i] + a5[j]
            bb = math.sqrt(max(b5[i], 1e-3) * max(b5[j], 1e-3))
            start += [aa, bb]
        else:
            start += [a5[m], max(b5[m], 1e-3)]
    lo = [-np.inf, 1e-3] * 4
    hi = [np.inf, 2000.0] * 4
    # Weight by 1/(f + 0.05 f(0)) so that the tail is fitted as well as the peak.
    w = 1.0 / (np.abs(target) + 0.05 * target[0])
    res = least_squares(lambda p: (gauss(p, s2) - target) * w, start, bounds=(lo, hi),
                        xtol=1e-14, ftol=1e-14, gtol=1e-14, max_nfev=20000)
    p = res.x
    pairs = sorted([(p[2 * m], p[2 * m + 1]) for m in range(4)], key=lambda t: t[1])
    a = [t[0] for t in pairs]
    b = [t[1] for t in pairs]
    # Rounded coefficients are what the file holds: measure the fit on them.
    ar = [round(v, 4) for v in a]
    br = [round(v, 4) for v in b]
    fit = gauss([v for pair in zip(ar, br) for v in pair], s2)
    err = float(np.max(np.abs(fit - target)))
    return ar, br, err, float(target[0])


def entry(z):
    el = gemmi.Element(z)
    sym = el.name
    pse = tiny_pse.table(sym)
    assert pse.atomic_number() == z and pse.symbol() == sym, sym
    name = pse.name().capitalize()
    if name == "Sulphur":
        name = "Sulfur"
    weight = pse.weight()
    cov = covalent_radius(el)
    vdw = el.vdw_r

    x = el.it92.get_coefs()  # a1..a4, b1..b4, c  (IT vol. C Table 6.1.1.4)
    xa, xb, xc = x[0:4], x[4:8], x[8]

    lines = []
    lines.append(f"{sym:<2} {z:3d} {num(weight, 3):>8} {num(cov, 2):>5} {num(vdw, 2):>5}")
    lines.append(f"{sym:<2} " + " ".join(f"{num(xa[i], 6):>10} {num(xb[i], 6):>10}" for i in range(3)))
    lines.append(f"{sym:<2} {num(xa[3], 6):>10} {num(xb[3], 6):>10} {num(xc, 6):>10}")
    for wl in (MO, CU):
        fp, fpp = anomalous(z, wl)
        mu = mass_attenuation(el, wl)
        lines.append(f"{sym:<2} {num(fp, 4):>9} {num(fpp, 4):>9} {num(mu, 2):>9}")
    ea, eb, err, f0 = electron_fit(el)
    lines.append(f"{sym:<2} " + " ".join(f"{num(ea[i], 4):>9} {num(eb[i], 4):>9}" for i in range(3)))
    lines.append(f"{sym:<2} {num(ea[3], 4):>9} {num(eb[3], 4):>9} {num(0.0, 4):>9}")
    bn = el.neutron92.get_coefs()[0]
    lines.append(f"{sym:<2} {num(bn, 4):>9}")
    lines.append(f"{sym:<2} {name}")
    for ln in lines:
        assert len(ln) <= 80 and "e" not in ln.split(None, 1)[1].lower().replace(name.lower(), ""), ln
    return lines, err / max(f0, 1e-9)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "data", "Korvane.xen")
    text = [f"{RELEASE}  ZIX97 scattering factors, H to Cf (tools/xen_gen.py)", "    9"]
    worst = (0.0, "")
    for z in range(1, ZMAX + 1):
        lines, rel = entry(z)
        text += lines
        if rel > worst[0]:
            worst = (rel, gemmi.Element(z).name)
    with open(out, "w", newline="\n") as f:
        f.write("\n".join(text) + "\n")
    print(f"wrote {out}: {ZMAX} elements; worst electron fit {100 * worst[0]:.2f}% of f(0) ({worst[1]})")


if __name__ == "__main__":
    main()
