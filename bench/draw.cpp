// The model window's redraw in each plot style (sticks, simple, sticks &
// balls, bubbles, shading, ellipsoids) on the off-screen window at 720 x 460:
// the example's atoms packed in one cell, and the ru complex (86 atoms of
// its .ins, P 21/c) packed over 3 x 3 x 3 cells, about 9,800 entries with
// their bonds by a 1.75 A distance rule. The ru set needs the measured data
// sets.
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "control/blocks.h"
#include "datasets.h"
#include "lists/crystal_lists.h"
#include "lists/peak_list.h"
#include "lists/symmetry.h"
#include "model/cell.h"
#include "model/draw.h"
#include "model/thermal.h"
#include "model/transforms.h"
#include "model/view.h"
#include "platform/display_offscreen.h"
#include "screen/palette.h"
#include "screen/screen.h"
#include "tests/phasing/group_of.h"

namespace {

using namespace zix;
using namespace zix::model;

// Holds only what the text files give: the label and three fractional coordinates. The element is
// not stored; loadModel works it out from the start of the label.
struct Atom {
    std::string label;
    Vec3 frac;
};

// The atoms between FVAR and HKLF or END of a .ins whose second word is a
// scattering-factor number.
std::vector<Atom> insAtoms(const std::filesystem::path& file) {
    // A file that cannot be opened yields no lines, so the list comes back empty and loadModel
    // turns that into a skipped benchmark.
    std::ifstream in(file);
    std::vector<Atom> atoms;
    bool on = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("FVAR", 0) == 0) { on = true; continue; }
        // The closing words only clear the flag; the line itself is then dropped by the !on test
        // below. The match is at column 1, so an indented word does not switch anything.
        if (line.rfind("HKLF", 0) == 0 || line.rfind("END", 0) == 0) on = false;
        std::istringstream s(line);
        Atom a;
        std::string sfac;
        // An atom line needs a label, a second word and three numbers, as in "C1 1 0.25 0.5 0.75".
        // Short instructions in the same block fail to parse here and are passed over.
        if (!on || !(s >> a.label >> sfac >> a.frac[0] >> a.frac[1] >> a.frac[2])) continue;
        // The second word must be all digits. This drops lines made up only of decimals: in "0.021
        // 0.034 0.001 0.002 0.003" the second word holds a point.
        if (sfac.find_first_not_of("0123456789") != std::string::npos) continue;
        atoms.push_back(a);
    }
    return atoms;
}

// The atoms of the example's published model.
std::vector<Atom> cifAtoms(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<Atom> atoms;
    for (std::string line; std::getline(in, line);) {
        std::istringstream s(line);
        Atom a;
        std::string type;
        // Read only to demand a sixth, numeric column; its value is not kept. The numbers must be
        // plain: after 0.1234(5) the next read stops at the bracket and the line is dropped.
        double u = 0.0;
        if (!(s >> a.label >> type >> a.frac[0] >> a.frac[1] >> a.frac[2] >> u)) continue;
        if (a.label.empty() || !std::isalpha(static_cast<unsigned char>(a.label[0]))) continue;
        atoms.push_back(a);
    }
    return atoms;
}

// The off-screen window with the model of the atoms packed over `cells`.
bool loadModel(const std::vector<Atom>& atoms, const std::array<double, 6>& cell, const char* symbol, int cells) {
    // The model lives in global blocks, so each call starts by resetting them and dropping the
    // previous window. The window size is set before grfopen, and the palette before the atoms
    // take their colours from it.
    control::resetAllBlocks();
    screen::clearWindowLayer();
    screen::setWindowDisplay(std::make_unique<platform::ScriptDisplay>(1280, 1024));
    screen::grfgeom.wmode = 1;
    screen::grfgeom.width = 720;
    screen::grfgeom.height = 460;
    screen::grfopen();
    screen::grfgeom.modelup = 1;
    screen::setDefaultPalettes();
    screen::applyPaletteRoles();
    // An empty list means the model file was absent or held no atoms. The upper limit keeps the
    // 1-based peak and atom entries filled below within kMaxPeaks.
    if (atoms.empty() || atoms.size() > static_cast<size_t>(lists::kMaxPeaks)) return false;
    auto& cc = lists::celcon;
    // Both tables are indexed by species from 1, with entry 0 unused, and must stay in the same
    // order: species 6 is RU with radius 1.25.
    const char* sym[] = {"", "C ", "H ", "N ", "O ", "P ", "RU"};
    const float rad[] = {0, 0.77f, 0.37f, 0.70f, 0.66f, 1.10f, 1.25f};
    cc.nsp = 6;
    for (int k = 1; k <= 6; ++k) {
        cc.sym[k] = sym[k];
        cc.rad[k] = rad[k];
        // Species 2, hydrogen, gets 1 and the other species all get 6.
        cc.atnum[k] = k == 2 ? 1 : 6;
    }
    storeCellGeometry(cellGeometry(cell));
    const int n0 = static_cast<int>(atoms.size());
    lists::pktab.npk = n0;
    for (int i = 1; i <= n0; ++i) {
        const Atom& a = atoms[i - 1];
        lists::pktab.x[i] = static_cast<float>(a.frac[0]);
        lists::pktab.y[i] = static_cast<float>(a.frac[1]);
        lists::pktab.z[i] = static_cast<float>(a.frac[2]);
        // Species 1, carbon, is the fallback for a label that matches nothing. The loop does not
        // stop at a match, so a later one would win; among these six symbols none begins with
        // another. "Ru1" is compared as "RU" and gives 6, "H12A" gives 2.
        int sp = 1;
        for (int k = 1; k <= 6; ++k) {
            std::string s = sym[k];
            while (s.back() == ' ') s.pop_back();
            std::string head = a.label.substr(0, s.size());
            for (char& c : head) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (head == s) sp = k;
        }
        // The code is the species times 100, so a nitrogen atom gets 300.
        lists::pktab.code[i] = 100 * sp;
        std::string l = a.label.substr(0, 8);
        for (char& c : l) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Labels are cut to eight characters above and padded with blanks here, so the copy writes
        // exactly eight.
        l.resize(8, ' ');
        std::copy(l.begin(), l.end(), molat.label[i].begin());
        // Both radii scale from the table: carbon with 0.77 gets 0.257 for display and 1.54 for
        // bonds.
        molat.disprad[i] = rad[sp] / 3.0;
        molat.bondrad[i] = 2.0 * rad[sp];
        molat.colour[i] = screen::palette.drawuse[sp];
        molther.bval[i] = 3.5;
        // The same 3.5 goes into bval and into this call; change the two together.
        setupAtomThermal(i, false, {}, 3.5);
    }
    molat.natoms = n0;
    molsym.natoms0 = n0;
    lists::setSpaceGroup(testing::groupOf(symbol));
    loadPackingSymmetry();
    // The count applies along each axis, so 3 means 27 cells. With the four general positions of P
    // 21/c, 86 atoms give 86 x 4 x 27 = 9,288 entries before any extra ones.
    molsym.ncells = {cells, cells, cells};
    packModel();
    // Read again after packing, because natoms now counts the packed entries and no longer the n0
    // atoms put in.
    const int n = molat.natoms;
    // Bonds by distance on a grid of 1.75 A cells.
    std::map<std::array<int, 3>, std::vector<int>> grid;
    // Rounding down keeps each grid cell 1.75 wide below zero too: -0.5 falls in cell -1 and 0.5
    // in cell 0. Two atoms closer than 1.75 A then differ by at most one cell per axis, so the 27
    // cells around an atom hold all its partners.
    auto key = [](const Vec3& x) {
        return std::array<int, 3>{static_cast<int>(std::floor(x[0] / 1.75)), static_cast<int>(std::floor(x[1] / 1.75)),
                                  static_cast<int>(std::floor(x[2] / 1.75))};
    };
    for (int i = 1; i <= n; ++i) grid[key(molat.xyz[i])].push_back(i);
    int nb = 0;
    // Bonds are numbered from 1 and stop at kBondLimit - 40, which leaves the last 40 numbers
    // unused. Further bonds are left out without a message; the inner test repeats the limit
    // because one atom can add several.
    for (int i = 1; i <= n && nb < kBondLimit - 40; ++i) {
        const auto k = key(molat.xyz[i]);
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz) {
                    auto it = grid.find({k[0] + dx, k[1] + dy, k[2] + dz});
                    if (it == grid.end()) continue;
                    for (int j : it->second) {
                        // Taking only j above i stores each pair once, with the lower number in
                        // bond1, and keeps an atom from bonding to itself.
                        if (j <= i || nb >= kBondLimit - 40) continue;
                        const Vec3& a = molat.xyz[i];
                        const Vec3& b = molat.xyz[j];
                        const double d2 = (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                                          (a[2] - b[2]) * (a[2] - b[2]);
                        // Distances are compared as squares, so no root is needed. A 1.54 A pair
                        // gives 2.37, below 3.06, and is bonded; a 2.3 A pair gives 5.29 and is
                        // not. The lower limit of 0.25 rejects entries within 0.5 A of each other,
                        // such as coincident copies.
                        if (d2 < 1.75 * 1.75 && d2 > 0.25) {
                            ++nb;
                            molbnd.bond1[nb] = i;
                            molbnd.bond2[nb] = j;
                        }
                    }
                }
    }
    molbnd.nbond = nb;
    cellfrm();
    molbox();
    return true;
}

// Loads the model untimed, then times only redraw. The plot style is the benchmark argument and is
// set after loadModel, which resets the blocks.
void redrawStyle(benchmark::State& state, const std::vector<Atom>& atoms, const std::array<double, 6>& cell,
                 const char* symbol, int cells) {
    if (!loadModel(atoms, cell, symbol, cells)) {
        state.SkipWithError("model not found (measured data sets absent?)");
        return;
    }
    molbnd.pstyle = static_cast<int>(state.range(0));
    plotopt.lblon = 1;
    for (auto _ : state) {
        int flag = 0;
        redraw(1, flag);
    }
    state.counters["entries"] = static_cast<double>(molat.natoms + molat.nadd);
    state.counters["bonds"] = static_cast<double>(molbnd.nbond);
    screen::clearWindowLayer();
}

void BM_RedrawExample(benchmark::State& state) {
    // Static, so the file is parsed once although the framework calls the function again for each
    // style and while it settles the iteration count.
    static const std::vector<Atom> atoms = cifAtoms(std::filesystem::path(ZIX_SOURCE_DIR) / "examples" / "example_model.cif");
    redrawStyle(state, atoms, {7.9754, 10.7302, 14.8455, 90, 101.547, 90}, "p 21/c", 1);
}
// DenseRange includes both ends, so this registers one run for each of the styles 1 to 6.
BENCHMARK(BM_RedrawExample)->DenseRange(1, 6)->Unit(benchmark::kMillisecond);

void BM_RedrawRu3Cells(benchmark::State& state) {
    static const std::vector<Atom> atoms = insAtoms(zixbench::measuredDataDir() / "ru_p21c" / "05srv085.ins");
    redrawStyle(state, atoms, {14.264, 12.143, 19.665, 90, 99.335, 90}, "p 21/c", 3);
}
BENCHMARK(BM_RedrawRu3Cells)->DenseRange(1, 6)->Unit(benchmark::kMillisecond);

}  // namespace
