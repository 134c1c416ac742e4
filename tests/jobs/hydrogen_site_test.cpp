// Hydrogen atoms on a carrier on a special position: 1,1,1-trifluoroethane
// on the three-fold axis of P -3 (both carbon atoms at 1/3, 2/3, z with
// occupancy 1/3), amplitudes computed from the whole molecule. "%hydrogen"
// puts the methyl group's three hydrogen atoms, which the axis maps onto
// one another, and the next "%lsq" refines with them riding on their
// carbon atom.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "lists/crystal_lists.h"
#include "lists/layout/atoms.h"
#include "lists/liststore.h"
#include "lists/strfile.h"
#include "refine/lsqsf.h"
#include "tests/common/jobrun.h"
#include "tests/common/listing.h"
#include "tests/common/scratch.h"
#include "tests/common/sectionjob.h"
#include "tests/jobs/lsq_model.h"
#include "tests/phasing/group_of.h"
#include "tests/refine/model_lists.h"
#include "tests/refine/shelx_model.h"

namespace zix {
namespace {

namespace l5 = lists::l5;

constexpr std::array<double, 6> kCell = {7.0, 7.0, 7.0, 90, 90, 120};
constexpr double kThird = 1.0 / 3.0, kTwoThirds = 2.0 / 3.0;

struct SiteAtom {
    const char* symbol;  // list 3's symbol
    int species;         // 0 c, 1 h, 2 f
    std::array<double, 3> x;
    double occupancy;
};

std::array<double, 3> plus(const std::array<double, 3>& x, const std::array<double, 3>& cartesian) {
    const std::array<double, 3> d = testing::lsqmodel::fractionalStep(kCell, cartesian);
    return {x[0] + d[0], x[1] + d[1], x[2] + d[2]};
}

// The molecule along the axis: C(2) at z 0.2, C(1) 1.53 A above it, one
// fluorine atom at 1.35 A (tetrahedral angle to the C-C bond) and the
// methyl hydrogen atom anti to it; the axis makes the other two of each.
std::vector<SiteAtom> molecule() {
    const double t = std::acos(-1.0) / 180.0 * 109.47;
    const std::array<double, 3> c2 = {kThird, kTwoThirds, 0.2};
    const std::array<double, 3> c1 = plus(c2, {0, 0, 1.53});
    const std::array<double, 3> f = plus(c2, {1.35 * std::sin(t), 0, 1.35 * std::cos(t)});
    const std::array<double, 3> h = plus(c1, {-0.96 * std::sin(t), 0, -0.96 * std::cos(t)});
    return {{"c ", 0, c1, kThird}, {"c ", 0, c2, kThird}, {"f ", 2, f, 1.0}, {"h ", 1, h, 1.0}};
}

// F^2 and sigma(F^2) of the molecule to sin(theta)/lambda 0.6, 1 % noise.
std::string reflections(const std::vector<SiteAtom>& atoms) {
    refine::SfPassInput in;
    in.group = testing::groupOf("p -3");
    in.s2c = testing::s2Coefficients(kCell);
    in.anomalous = false;
    for (const char* e : {"C", "H", "F"}) in.species.push_back(testing::xenSpecies(e));
    for (const SiteAtom& a : atoms) {
        refine::LsqAtom at;
        at.setSlots({a.x[0], a.x[1], a.x[2], a.species == 1 ? 4.0 : 2.5, 0, 0, 0, 0, 0, a.occupancy});
        at.species = a.species;
        in.atoms.push_back(at);
    }
    for (int h = -8; h <= 8; ++h)
        for (int k = -8; k <= 8; ++k)
            for (int l = 0; l <= 8; ++l) {
                const double s2 = in.s2c[0] * h * h + in.s2c[1] * h * k + in.s2c[2] * h * l + in.s2c[3] * k * k +
                                  in.s2c[4] * k * l + in.s2c[5] * l * l;
                if ((h == 0 && k == 0 && l == 0) || s2 > 0.36) continue;
                in.refl.push_back({h, k, l, 0.0, 0.0});
            }
    const refine::SfPassResult r = refine::lsqsfKernel(in);
    std::mt19937 rng(11);
    std::normal_distribution<double> noise(0.0, 0.01);
    std::string out;
    char line[64];
    for (size_t i = 0; i < in.refl.size(); ++i) {
        const double f2 = r.fc[i] * r.fc[i] * (1.0 + noise(rng));
        std::snprintf(line, sizeof line, "%4d%4d%4d%8.2f%8.2f\n", in.refl[i].h, in.refl[i].k, in.refl[i].l, f2,
                      0.01 * f2 + 0.3);
        out += line;
    }
    return out + "   0   0   0    0.00    0.00\n";
}

// List 5 of the carbon and fluorine atoms (the fluorine atom moved by
// 0.05 A, B 3.0) with their bond table.
void storeHeavyAtoms(const std::string& bin, const std::vector<SiteAtom>& atoms) {
    testing::openStructure(bin);
    int n = 0;
    const lists::WordView list = refine::fixture::startList5(3, 1.0, 0.0, n);
    const char* labels[3] = {"c(1)", "c(2)", "f(1)"};
    for (int k = 0; k < 3; ++k) {
        const SiteAtom& a = atoms[static_cast<size_t>(k)];
        const std::array<double, 3> x = k == 2 ? plus(a.x, {0.03, -0.03, 0.03}) : a.x;
        const lists::WordView r = list.at(l5::atomWord(k + 1));
        r.set(l5::atom::kSymbol, a.symbol);
        r.set(l5::atom::kSerial, k == 2 ? 1.0 : k + 1.0);
        r.set(l5::atom::kX, x[0]);
        r.set(l5::atom::kY, x[1]);
        r.set(l5::atom::kZ, x[2]);
        r.set(l5::atom::kB, 3.0);
        r.set(l5::atom::kOccupancy, a.occupancy);
        std::string label = labels[k];
        label.resize(8, ' ');
        for (int w = 0; w < 4; ++w) r.set(l5::atom::kLabel[w], label.substr(static_cast<size_t>(2 * w), 2));
    }
    const lists::WordView t = list.at(l5::atomWord(4));
    const int bonds[2][3] = {{1, 2, 1}, {2, 3, 1}};
    t.set(l5::bonds::kCount, 2);
    for (int b = 0; b < 2; ++b)
        for (int w = 0; w < 3; ++w) t.set(l5::bonds::entry(b + 1, w), bonds[b][w]);
    list.set(l5::kBondFlag, 1.0);
    lists::lststo(5, n + 1 + 2 * l5::bonds::kEntryLength);
    lists::closeStructureFile();
}

struct StoredAtom {
    std::string symbol;
    std::array<double, 3> x;
    double occupancy;
};

std::vector<StoredAtom> storedAtoms(const std::string& bin) {
    testing::openStructure(bin);
    const lists::FetchedList l = lists::fetchList(5);
    const lists::WordView list = lists::store.view(l.first);
    std::vector<StoredAtom> out;
    for (int k = 1; k <= list.count(l5::kAtomCount); ++k) {
        const lists::WordView r = list.at(l5::atomWord(k));
        std::string sym = r.get(l5::atom::kSymbol);
        sym.erase(sym.find_last_not_of(' ') + 1);
        out.push_back({sym, {r.get(l5::atom::kX), r.get(l5::atom::kY), r.get(l5::atom::kZ)}, r.get(l5::atom::kOccupancy)});
    }
    lists::closeStructureFile();
    return out;
}

TEST(HydrogenOnSpecialPosition, MethylOnAThreeFoldAxisSharesItsCarriersSite) {
    const std::vector<SiteAtom> atoms = molecule();
    testing::ScratchDir dir("zixhsite_");
    dir.write("m.hkl", reflections(atoms));
    dir.write("d.zix", "%structure s\n%initialize\n%job methyl\n%data\ncell 7 7 7 90 90 120\nspac p -3\n"
                       "cont c 4 h 6 f 6\nfosq\nrefl m.hkl\n%end\n");
    ASSERT_EQ(testing::runProgram(dir.dir(), "d.zix", dir.file("d.txt"), testing::programPath(), 300), 0);
    storeHeavyAtoms(dir.file("s.bin"), atoms);

    dir.write("h.zix", "%structure s\n%job methyl\n%hydrogen\n%lsq\n%end\n");
    EXPECT_EQ(testing::runProgram(dir.dir(), "h.zix", dir.file("h.txt"), testing::programPath(), 300), 0);
    const std::string text = testing::flat(testing::slurp(dir.file("h.out")));
    EXPECT_NE(text.find(testing::flat(" Atom c ( 1) 3 H-atom(s) bonded to a sp3 atom")), std::string::npos) << text;
    EXPECT_NE(text.find("ZIX97 ends ok"), std::string::npos) << text;
    // z and B of each carbon atom, x, y, z and B of the fluorine atom and
    // the scale: the hydrogen atoms ride on z of their carbon atom, whose
    // x and y the axis fixes.
    EXPECT_NE(text.find(testing::flat("number of refined parameters 9")), std::string::npos) << text;
    // The refinement went on to convergence, not one pass and out.
    EXPECT_NE(text.find(testing::flat("Structure factor least squares calculation 3 ends")), std::string::npos) << text;

    const std::vector<StoredAtom> out = storedAtoms(dir.file("s.bin"));
    ASSERT_EQ(out.size(), 6u);
    int hydrogens = 0;
    for (const StoredAtom& a : out) {
        if (a.symbol != "h") continue;
        ++hydrogens;
        // Three hydrogen atoms the axis maps onto one another: 1/3 each.
        EXPECT_NEAR(a.occupancy, kThird, 1e-5);
    }
    EXPECT_EQ(hydrogens, 3);
    // The carbon atoms stay on the axis: their riders do not set the
    // coordinates their site fixes free.
    for (int k = 0; k < 2; ++k) {
        EXPECT_NEAR(out[static_cast<size_t>(k)].x[0], kThird, 1e-5) << k;
        EXPECT_NEAR(out[static_cast<size_t>(k)].x[1], kTwoThirds, 1e-5) << k;
    }
    // The fluorine atom went back to where the amplitudes put it.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[2].x[static_cast<size_t>(i)], atoms[2].x[static_cast<size_t>(i)], 2e-3) << i;
}

}  // namespace
}  // namespace zix
