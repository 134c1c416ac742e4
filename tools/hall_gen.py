#!/usr/bin/python3
"""The Hall symbols of the program's space-group settings, and their check.

  /usr/bin/python3 tools/hall_gen.py table > crystal/hall_table.cpp
  /usr/bin/python3 tools/hall_gen.py check

"table" writes, for every symbol of data/Korvane.spg, the Hall symbol of the
setting that python3-gemmi's table of settings holds for it: the setting
whose operators are exactly the interpreter's where there is one (any
setting of the same International Tables number), else the setting that
gemmi reads the symbol as (the interpreter's operators then differ from it
by an origin shift, which the program works out itself). The third column
is the Hermann-Mauguin name that both gemmi and cctbx read as exactly that
setting: the program's own symbol when they do, else gemmi's extended name
of the exact setting when both read that one right, else empty.

"check" builds tools/hall_dump.cpp against the build's libraries (run a
build first) and checks, for every symbol, that the Hall symbol the program
writes (crystal/hall.h, settingNames) generates, in gemmi and in cctbx,
exactly the operators the program writes into the CIF's operator loop, and
that the Hermann-Mauguin name it writes (when it writes one) is read by both
as the same operators. Exit status 1 when one fails.
"""
import os
import subprocess
import sys
import tempfile

import gemmi
from cctbx import sgtbx

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from spg_gen import CENTRING, candidates, interpreter_ops, normalised  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def spg_symbols():
    out = []
    with open(os.path.join(ROOT, "data", "Korvane.spg")) as f:
        for line in f:
            if line.startswith("*") or line.startswith("$"):
                continue
            out.append(line[:10].rstrip())
    return out


def key(rot, tran24):
    return (tuple(int(x) for x in rot), tuple(int(x) % 24 for x in tran24))


def gemmi_set(ops):
    return {key([x // 24 for row in o.rot for x in row], o.tran) for o in ops}


def cctbx_set(group):
    out = set()
    for op in group.all_ops():
        g = gemmi.Op(op.as_xyz())
        out.add(key([x // 24 for row in g.rot for x in row], g.tran))
    return out


def program_set(ops, letter):
    out = set()
    for r, t in ops:
        for c in CENTRING[letter]:
            out.add(key(r.flatten(), [int(round(v * 24)) + cc for v, cc in zip(t, c)]))
    return out


def reads_as(name, ops):
    try:
        g = gemmi.find_spacegroup_by_name(name)
        c = sgtbx.space_group_info(name).group()
    except Exception:
        return False
    return g is not None and gemmi_set(g.operations()) == ops and cctbx_set(c) == ops


def table():
    cands = {}
    for form, number in candidates():
        cands.setdefault(normalised(form), (form, number))
    symbols = spg_symbols()
    ops = interpreter_ops(symbols)
    settings = list(gemmi.spacegroup_table())
    rows = []
    for sym in symbols:
        form, number = cands[sym]
        prog = program_set(ops[sym], sym[0])
        ref = gemmi.find_spacegroup_by_name(form)
        exact = [s for s in settings if s.number == number and gemmi_set(s.operations()) == prog]
        if exact:
            s = exact[0]
            hm = sym if reads_as(sym, prog) else s.xhm() if reads_as(s.xhm(), prog) else ""
            rows.append((sym, s.hall, hm))
        else:
            rows.append((sym, ref.hall, ""))
    print("// The Hall symbols of the space-group settings of data/Korvane.spg, made")
    print("// by tools/hall_gen.py from python3-gemmi %s's table of settings." % gemmi.__version__)
    print('#include "crystal/hall.h"')
    print()
    print("namespace zix::crystal {")
    print()
    print("const std::vector<HallEntry>& hallTable() {")
    print("    static const std::vector<HallEntry> table = {")
    for sym, hall, hm in rows:
        print('        {"%s", "%s", "%s"},' % (sym, hall.replace('"', '\\"'), hm))
    print("    };")
    print("    return table;")
    print("}")
    print()
    print("}  // namespace zix::crystal")


def dump():
    exe = os.path.join(tempfile.mkdtemp(), "hall_dump")
    libs = ["build/libzix_crystal.a", "build/libzix_lists.a", "build/libzix_screen.a", "build/libzix_control.a",
            "build/libzix_platform.a"]
    subprocess.check_call(["g++", "-std=c++20", "-O1", "-I.", "tools/hall_dump.cpp"] + libs + ["-pthread", "-o", exe],
                          cwd=ROOT)
    res = subprocess.run([exe], input="\n".join(spg_symbols()) + "\n", capture_output=True, text=True, check=True)
    for line in res.stdout.splitlines():
        sym, hall, hm, body = line.split("|")
        yield sym, hall, hm, [o for o in body.split(";") if o]


def check():
    failed = 0
    counts = {"own": 0, "other": 0, "shifted": 0, "unnamed": 0}
    for sym, hall, hm, loop in dump():
        written = {key([x // 24 for row in gemmi.Op(o).rot for x in row], gemmi.Op(o).tran) for o in loop}
        problems = []
        if len(written) != len(loop):
            problems.append("operators repeated in the loop")
        if not hall:
            problems.append("no Hall symbol")
        else:
            if gemmi_set(gemmi.symops_from_hall(hall)) != written:
                problems.append("gemmi's operators of the Hall symbol differ")
            if cctbx_set(sgtbx.space_group(hall)) != written:
                problems.append("cctbx's operators of the Hall symbol differ")
        if hm and not reads_as(hm, written):
            problems.append("the name %r reads as other operators" % hm)
        if problems:
            failed += 1
            print("%-10s %-28s %-14s FAILS: %s" % (sym, hall, hm, "; ".join(problems)))
        counts["own" if hm == sym else "other" if hm else "shifted" if "(" in hall else "unnamed"] += 1
    print("%d symbols: %d named by their own symbol, %d by another name of the same operators, %d with an origin "
          "shift (Hall symbol with its change of basis, no name), %d with a Hall symbol alone; %d failed"
          % (sum(counts.values()), counts["own"], counts["other"], counts["shifted"], counts["unnamed"], failed))
    return 1 if failed else 0


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "table":
        os.chdir(ROOT)
        table()
    else:
        os.chdir(ROOT)
        sys.exit(check())
