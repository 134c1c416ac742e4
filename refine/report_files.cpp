// Names and writing of the report files.
#include "refine/report_files.h"

#include <numbers>

#include "lists/crystal_lists.h"
#include "lists/symmetry.h"
#include "lists/workstore.h"
#include "platform/format.h"
#include "platform/units.h"
#include "refine/cif_writer.h"

using zix::platform::closeUnit;
using zix::platform::endFileHere;
using zix::platform::formatText;
using zix::platform::opnseq;
using zix::platform::writeLine;

namespace zix::refine {

std::string structureFileName(std::string_view bin, std::string_view ext) {
    std::string name(bin);
    name.erase(name.find_last_not_of(' ') + 1);
    const std::size_t slash = name.find_last_of('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = name.rfind(".bin");
    if (dot != std::string::npos && dot >= start) name.resize(dot);
    return name + "." + std::string(ext);
}

int writeTextFile(int unit, const std::string& name, const std::vector<std::string>& lines) {
    int ios = 0;
    if (opnseq(unit, name, 80, 0, 0, 1, ios) != 0) return ios != 0 ? ios : -1;
    int st = 0;
    for (const std::string& l : lines)
        if ((st = writeLine(unit, l)) != 0) break;
    if (st == 0) st = endFileHere(unit);
    closeUnit(unit);
    return st;
}

std::vector<std::string> crystalItems(const std::array<double, 6>& cell, const std::vector<ExportOperator>& ops) {
    static const char* const kNames[6] = {"_cell_length_a", "_cell_length_b", "_cell_length_c",
                                          "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
    std::vector<std::string> out;
    for (std::size_t k = 0; k < 6; ++k)
        out.push_back((std::string(kNames[k]) + std::string(18, ' ')).substr(0, 18) +
                      formatText(k < 3 ? "(F10.4)" : "(F10.3)", {cell[k]}));
    out.push_back("loop_");
    out.push_back("_symmetry_equiv_pos_as_xyz");
    for (const ExportOperator& op : ops) out.push_back(cifOperator(op));
    return out;
}

std::string headerNumber(double v) {
    std::string t = formatText("(G12.5)", {v});
    t.erase(t.find_last_not_of(' ') + 1);
    t.erase(0, t.find_first_not_of(' '));
    return t;
}

std::vector<std::string> loadedCrystalItems() {
    using lists::lsqstore;
    using lists::lstdsc;
    std::array<double, 6> cell{};
    for (std::size_t j = 0; j < 3; ++j) {
        cell[j] = lsqstore(lstdsc.cell + static_cast<int>(j)).r();
        cell[j + 3] = lsqstore(lstdsc.cell + 3 + static_cast<int>(j)).r() * 180.0 / std::numbers::pi;
    }
    const lists::SpaceGroup& g = lists::spaceGroup();
    CifInput group;
    group.ops = exportOperators(g);
    group.lattice = g.lattice;
    group.centric = g.centric == 1;
    return crystalItems(cell, allOperators(group));
}

}  // namespace zix::refine
