#!/usr/bin/python3
"""Reads a SHELX-93 atom file with cctbx's SHELX reader and prints the model
it found, as tests/refine/export_test.cpp compares it with the model that
was written:

    wavelength W cell a b c alpha beta gamma ops N
    label x y z occupancy U                       (isotropic atom)
    label x y z occupancy U11 U22 U33 U23 U13 U12 (anisotropic atom)

N is the number of operators of the space group (centring and inversion
included). Usage: tools/shelx_ref.py FILE.ins > FILE_ref.txt
"""
import sys

import iotbx.shelx
from cctbx import adptbx, xray


def wavelength(path):
    """The first number of the CELL command, as the SHELX lexer reads it."""
    for cmd, _line in iotbx.shelx.command_stream(filename=path):
        if cmd[0] == "CELL":
            return float(cmd[1][0])
    return 0.0


def main(path):
    with open(path) as f:
        s = xray.structure.from_shelx(file=f)
    uc = s.unit_cell()
    print("wavelength %.5f cell %s ops %d" % (
        wavelength(path), " ".join("%.4f" % p for p in uc.parameters()),
        s.space_group().order_z()))
    for sc in s.scatterers():
        x = " ".join("%.6f" % v for v in sc.site)
        if sc.flags.use_u_aniso():
            u11, u22, u33, u12, u13, u23 = adptbx.u_star_as_u_cif(uc, sc.u_star)
            u = " ".join("%.6f" % v for v in (u11, u22, u33, u23, u13, u12))
        else:
            u = "%.6f" % sc.u_iso
        print("%s %s %.6f %s" % (sc.label, x, sc.occupancy, u))


if __name__ == "__main__":
    main(sys.argv[1])
