// Names and writing of the report files.
#include "refine/report_files.h"

#include <cctype>
#include <numbers>
#include <utility>

#include "control/runctl.h"
#include "lists/crystal_lists.h"
#include "lists/sfjournal.h"
#include "lists/symmetry.h"
#include "lists/workstore.h"
#include "phasing/map_section.h"
#include "platform/format.h"
#include "platform/units.h"
#include "refine/cif_writer.h"

using zix::control::cfgnam;
using zix::control::fnames;
using zix::control::sameFile;
using zix::control::supfil;
using zix::platform::trimmedFileName;

using zix::platform::closeUnit;
using zix::platform::endFileHere;
using zix::platform::formatText;
using zix::platform::opnseq;
using zix::platform::writeLine;

namespace zix::refine {

std::string structureFileName(std::string_view bin, std::string_view ext) {
    std::string name(bin);
    // For a name of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
    // whole name is erased.
    name.erase(name.find_last_not_of(' ') + 1);
    const std::size_t slash = name.find_last_of('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = name.rfind(".bin");
    // The dot counts only inside the last path component: "run/ab.bin" with "hcf" gives
    // "run/ab.hcf", while "d.bin/ab" keeps its directory and gives "d.bin/ab.hcf".
    if (dot != std::string::npos && dot >= start) name.resize(dot);
    return name + "." + std::string(ext);
}

std::string ownFileRole(const std::string& name) {
    const std::string bin = trimmedFileName(fnames.bin);
    // The first match wins, so a file of this run gets its specific role here before the general
    // test of the extension further down can name it.
    const std::pair<std::string, const char*> own[] = {
        {bin, "the structure file"},
        {lists::journalName(bin), "the structure file's journal"},
        {structureFileName(bin, "upd"), "the structure's update file"},
        {phasing::mapFileName(bin), "the structure's map file"},
        {trimmedFileName(fnames.lst), "the listing"},
        {trimmedFileName(fnames.inp), "the instruction file"},
        {trimmedFileName(fnames.hkl), "the reflection file"},
        {trimmedFileName(supfil.xen), "a support file of the program"},
        {trimmedFileName(supfil.spg), "a support file of the program"},
        {trimmedFileName(supfil.pal), "a support file of the program"},
        {trimmedFileName(supfil.hlp), "a support file of the program"},
        {trimmedFileName(supfil.cif), "a support file of the program"},
        {cfgnam.cfgfile, "the configuration file of the program"},
    };
    // An empty entry names no file and is skipped before the comparison.
    for (const auto& [file, role] : own)
        if (!file.empty() && sameFile(name, file)) return role;
    for (const std::string& file : fnames.inputs)
        if (sameFile(name, file)) return "a file this job reads";
    // The kinds of file a run reads, whichever structure or job they belong
    // to: data read by an earlier job is not named in this one.
    const std::size_t dot = name.find_last_of('.');
    const std::size_t slash = name.find_last_of('/');
    // A dot before the last slash belongs to a directory, so "run.hkl/out" has no extension and is
    // not refused here.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        std::string ext = name.substr(dot + 1);
        // The cast to unsigned char is needed because tolower is undefined for negative
        // characters; lower case lets "A.HKL" match as well.
        for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (ext == "bin") return "named as a structure file";
        if (ext == "zix") return "named as an instruction file";
        if (ext == "hkl") return "named as a reflection file";
    }
    return "";
}

int writeTextFile(int unit, const std::string& name, const std::vector<std::string>& lines) {
    int ios = 0;
    // A failed open that leaves ios at 0 must still read as a failure, hence the -1.
    if (opnseq(unit, name, 80, 0, 0, 1, ios) != 0) return ios != 0 ? ios : -1;
    int st = 0;
    for (const std::string& l : lines)
        if ((st = writeLine(unit, l)) != 0) break;
    // The end of the file is set only after the last line went out; the unit is closed in either
    // case, and the first non-zero status is returned.
    if (st == 0) st = endFileHere(unit);
    closeUnit(unit);
    return st;
}

std::vector<std::string> crystalItems(const std::array<double, 6>& cell, const std::vector<ExportOperator>& ops) {
    static const char* const kNames[6] = {"_cell_length_a", "_cell_length_b", "_cell_length_c",
                                          "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
    std::vector<std::string> out;
    // Padding to 18 columns gives "_cell_length_a" four blanks and the longest names one, so the
    // ten-column values line up from column 19.
    for (std::size_t k = 0; k < 6; ++k)
        out.push_back((std::string(kNames[k]) + std::string(18, ' ')).substr(0, 18) +
                      formatText(k < 3 ? "(F10.4)" : "(F10.3)", {cell[k]}));
    out.push_back("loop_");
    out.push_back("_symmetry_equiv_pos_as_xyz");
    for (const ExportOperator& op : ops) out.push_back(cifOperator(op));
    return out;
}

std::string headerNumber(double v) {
    // G editing can leave blanks on both sides: 10.0 comes out as "  10.000    ", so both ends are
    // cut to give "10.000".
    std::string t = formatText("(G12.5)", {v});
    t.erase(t.find_last_not_of(' ') + 1);
    t.erase(0, t.find_first_not_of(' '));
    return t;
}

std::vector<std::string> loadedCrystalItems() {
    using lists::lsqstore;
    using lists::lstdsc;
    std::array<double, 6> cell{};
    // List 1 must be loaded first, since lstdsc.cell locates its words. The angles are held in
    // radians: 1.5708 becomes 90.
    for (std::size_t j = 0; j < 3; ++j) {
        cell[j] = lsqstore(lstdsc.cell + static_cast<int>(j)).r();
        cell[j + 3] = lsqstore(lstdsc.cell + 3 + static_cast<int>(j)).r() * 180.0 / std::numbers::pi;
    }
    const lists::SpaceGroup& g = lists::spaceGroup();
    CifInput group;
    group.ops = exportOperators(g);
    group.lattice = g.lattice;
    // Only a code of exactly 1 counts as centric here.
    group.centric = g.centric == 1;
    return crystalItems(cell, allOperators(group));
}

}  // namespace zix::refine
