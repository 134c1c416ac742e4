// Entry of the "geometry" command: reads the directives, loads the crystal
// and the atom list, runs the directive interpreter and prints its listing;
// the CIF loops of a "cif" directive go to a file of their own beside the
// structure file, so that the full CIF of the report is never overwritten.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "control/runctl.h"
#include "control/section.h"
#include "lists/workstore.h"
#include "phasing/map_section.h"
#include "refine/atom_list.h"
#include "refine/directive_text.h"
#include "refine/entries.h"
#include "refine/geometry_section.h"
#include "refine/report_entries.h"
#include "platform/text.h"

using zix::control::fnames;
using zix::control::listing;
using zix::control::reportError;
using zix::lists::lsql1;
using zix::lists::lsql2;
using zix::lists::lsql5;
using zix::lists::startWorkStore;
using zix::platform::formatText;

namespace zix::refine {


std::string geometryCifName(const std::string& structureFile) {
    std::string name = phasing::mapFileName(structureFile);  // "<structure>.map"
    name.resize(name.size() - 4);
    return name + "_geom.cif";
}

std::vector<std::string> geometryCifLines(const std::string& fileName, const std::vector<std::string>& loops) {
    // The block is named after the file: <structure>_geom.
    std::string block = std::filesystem::path(fileName).stem().string();
    for (char& c : block)
        if (c == ' ' || c == '\t') c = '_';
    std::vector<std::string> out = {"data_" + block};
    out.insert(out.end(), loops.begin(), loops.end());
    return out;
}

void geometryDirectives(const std::vector<std::string>& lines, int& status) {
    status = 0;
    startWorkStore();
    if (lsql1() != 0 || lsql2() != 0 || lsql5() != 0) {
        status = -1;
        return;
    }
    const AtomList model = readAtomList(false);
    GeometryRun run(model);
    run.directives(lines);
    for (const std::string& r : run.listing) listing("(A)", {r});
    if (run.cifRequested) {
        const std::string name = geometryCifName(fnames.bin);
        std::ofstream out(name, std::ios::trunc);
        for (const std::string& r : geometryCifLines(name, run.cif)) out << r << '\n';
        if (!out) {
            listing("(' geom error:',I5)", {1});
            return;
        }
        listing("(A,A)", {" CIF loops of the geometry written to the file ", name});
    }
    // The lines after a refused one were still read; the section fails.
    if (run.errors > 0) reportError(formatText("(I4,' geometry directive(s) refused')", {run.errors}), status);
}


void geometry(int& status) { refine::geometryDirectives(refine::directiveText(), status); }

}  // namespace zix::refine
