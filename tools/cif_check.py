#!/usr/bin/python3
"""Checks CIF files written by ZIX97: each parses with gemmi, every data
name is one of tools/cif_core_names.txt, and a file with atom sites gives
cctbx a crystal structure. Prints one line per file; exit status 1 when one
fails.

Usage: tools/cif_check.py FILE.cif [FILE.hcf ...]
"""
import os
import sys

import gemmi


def core_names():
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "cif_core_names.txt")) as f:
        return {l.strip() for l in f if l.startswith("_")}


def check(path, core):
    doc = gemmi.cif.read_file(path)
    block = doc.sole_block()
    names = []
    for item in block:
        if item.pair is not None:
            names.append(item.pair[0])
        elif item.loop is not None:
            names.extend(item.loop.tags)
    unknown = [n for n in names if n not in core]
    sites = 0
    if "_atom_site_label" in names:
        import iotbx.cif
        structures = iotbx.cif.reader(file_path=path).build_crystal_structures()
        sites = sum(s.scatterers().size() for s in structures.values())
    return block.name, len(names), unknown, sites


def main(paths):
    core = core_names()
    failed = False
    for p in paths:
        try:
            name, count, unknown, sites = check(p, core)
        except Exception as e:  # a file that does not parse
            print("%s: FAILS: %s" % (p, e))
            failed = True
            continue
        status = "ok" if not unknown else "names not in the core list: " + " ".join(unknown)
        failed = failed or bool(unknown)
        print("%s: data_%s, %d data names, %d atom sites: %s" % (os.path.basename(p), name, count, sites, status))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
