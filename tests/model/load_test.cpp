// The model window's driver over a structure file: the example model
// loaded from list 5, its bonds by the distance rule, its first picture in
// a 720 x 460 window, the view kept through the list, packing and its way
// back, the write-back coefficients and the release of a mouse drag.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "control/runctl.h"
#include "lists/crystal_lists.h"
#include "lists/xenfile.h"
#include "lists/layout/atoms.h"
#include "lists/liststore.h"
#include "lists/peak_list.h"
#include "lists/strfile.h"
#include "model/ellipsoid.h"
#include "model/fit.h"
#include "model/load.h"
#include "model/packmodel.h"
#include "model/store.h"
#include "model/thermal.h"
#include "model/transforms.h"
#include "model/window.h"
#include "platform/display_offscreen.h"
#include "platform/units.h"
#include "refine/model_edit.h"
#include "screen/palette.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "tests/common/scripted_window.h"
#include "tests/crystal/siteref.h"
#include "tests/lists/sffixture.h"
#include "tests/model/model_ref.h"
#include "tests/model/model_window_fixture.h"
#include "tests/refine/model_lists.h"

namespace zix::model {
namespace {

using testing::RefLine;

// The bonds of the working list between atoms (the cell frame's pieces left out).
std::set<std::pair<int, int>> workingBonds() {
    std::set<std::pair<int, int>> out;
    for (int k = 1; k <= molbnd.nbond; ++k)
        if (molbnd.bond1[k] <= molat.natoms && molbnd.bond2[k] <= molat.natoms) out.insert({molbnd.bond1[k], molbnd.bond2[k]});
    return out;
}

TEST_F(ModelWindow, BondsAtLoadEqualTheDistanceRuleWithTheFileRadii) {
    molwin(3);
    // The radii the reference used are those the cell content took from the file.
    for (const RefLine& r : loadReference("radius")) {
        bool found = false;
        for (int k = 1; k <= lists::celcon.nsp; ++k)
            if (lists::celcon.sym[static_cast<size_t>(k)].substr(0, r.words[0].size()) == r.words[0]) {
                EXPECT_FLOAT_EQ(lists::celcon.rad[static_cast<size_t>(k)], static_cast<float>(r.num(1)));
                found = true;
            }
        EXPECT_TRUE(found) << r.words[0];
    }
    std::set<std::pair<int, int>> want;
    for (const RefLine& b : loadReference("bond")) want.insert({std::stoi(b.words[0]), std::stoi(b.words[1])});
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(molat.natoms, static_cast<int>(atoms_.size()));
    EXPECT_EQ(workingBonds(), want);
    EXPECT_EQ(bondsv.nsbond, static_cast<int>(want.size()));
}

TEST_F(ModelWindow, ScreenPositionsEqualAnIndependentProjection) {
    const RefLine area = loadReference("area").at(0);
    ASSERT_EQ(screen::dlglev.ix1[1], std::stoi(area.words[0]));
    ASSERT_EQ(screen::dlglev.iy1[1], std::stoi(area.words[1]));
    ASSERT_EQ(screen::dlglev.ix2[1], std::stoi(area.words[2]));
    ASSERT_EQ(screen::dlglev.iy2[1], std::stoi(area.words[3]));
    ASSERT_EQ(screen::grfgeom.porgx, area.num(4));
    ASSERT_EQ(screen::grfgeom.porgy, area.num(5));
    molwin(3);
    const auto pixels = loadReference("pixel");
    ASSERT_EQ(pixels.size(), 2 * atoms_.size());
    for (const double d : {kNoPerspective, 15.0}) {
        SCOPED_TRACE(d);
        molview.perspd = d;
        molbox();
        fitAndProject();
        int checked = 0;
        for (const RefLine& p : pixels) {
            if (std::fabs(p.num(0) - d) > 1.0) continue;
            const int i = std::stoi(p.words[1]);
            EXPECT_EQ(molat.scrpos[i][0], std::stoi(p.words[2])) << i;
            EXPECT_EQ(molat.scrpos[i][1], std::stoi(p.words[3])) << i;
            EXPECT_EQ(molat.scrpos[i][2], std::stoi(p.words[4])) << i;
            ++checked;
        }
        EXPECT_EQ(checked, static_cast<int>(atoms_.size()));
    }
}

TEST_F(ModelWindow, PictureIsTheSameAfterTheViewIsStoredAndReloaded) {
    molwin(3);
    fitAndProject();
    const auto first = molat.scrpos;
    ASSERT_TRUE(viewOrientation().set);
    // The view goes into the atom list and comes back from it alone.
    int status = 0;
    refine::getmod(status);
    ASSERT_EQ(status, 0);
    refine::putmod();
    lists::unsetViewOrientation();
    control::resetBlocks(control::BlockOwner::model);
    molwin(3);
    fitAndProject();
    for (int i = 1; i <= molat.natoms; ++i) {
        EXPECT_EQ(molat.scrpos[i], first[i]) << i;
    }
}

TEST_F(ModelWindow, RestoreAfterPackingGivesBackPositionsBondsAndRadii) {
    molwin(3);
    const int n0 = molat.natoms;
    const auto xyz = molat.xyz;
    const auto disprad = molat.disprad;
    const std::set<std::pair<int, int>> bonds = workingBonds();
    molsym.ncells = {2, 1, 1};
    int state = -1;
    molpack(state, 1);
    EXPECT_EQ(state, 0);
    ASSERT_GT(molat.natoms, 4 * n0);
    // Hide atom 2 and all its copies; show the last copy of atom 3 larger
    // (the last shown copy gives its radius).
    molat.disprad[2] = -disprad[2];
    int copy3 = 0;
    for (int i = n0 + 1; i <= molat.natoms; ++i) {
        if (molat.srcatom[i] == 2) molat.disprad[i] = -std::fabs(molat.disprad[i]);
        if (molat.srcatom[i] == 3) copy3 = i;
    }
    molat.disprad[copy3] = 0.5;
    molrest(n0);
    EXPECT_EQ(molat.natoms, n0);
    EXPECT_EQ(workingBonds(), bonds);
    EXPECT_DOUBLE_EQ(molat.disprad[3], 0.5);
    EXPECT_DOUBLE_EQ(molat.disprad[2], -disprad[2]);  // every copy hidden: stays hidden
    for (int i = 1; i <= n0; ++i) {
        EXPECT_EQ(molat.srcatom[i], i);
        EXPECT_EQ(molat.genop[i], 1);
        if (i != 2 && i != 3) {
            EXPECT_EQ(molat.disprad[i], disprad[i]) << i;
        }
    }
    // Relative positions are those of the load.
    for (int i = 2; i <= n0; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(molat.xyz[i][k] - molat.xyz[1][k], xyz[i][k] - xyz[1][k], 1e-5) << i;
}

TEST_F(ModelWindow, SavedBondsAreTheModelsOwnWithoutUserBonds) {
    // A user bond (a frame piece) at the top of the table.
    molwin(3);
    const int own = bondsv.nsbond;
    molbnd.nubond = 1;
    molbnd.bond1[molbnd.bondlim] = 1;
    molbnd.bond2[molbnd.bondlim] = 5;
    bonddst(1);
    EXPECT_EQ(bondsv.nsbond, own);
    for (int k = 1; k <= bondsv.nsbond; ++k) EXPECT_FALSE(bondsv.sbond1[k] == 1 && bondsv.sbond2[k] == 5);
    // The working list carries the user bond behind the model's own.
    EXPECT_EQ(molbnd.nbond, own + 1);
    EXPECT_EQ(molbnd.bond1[molbnd.nbond], 1);
    EXPECT_EQ(molbnd.bond2[molbnd.nbond], 5);
    // A full table leaves the user bond and its copy in place (the warning
    // goes to the listing; no message box here).
    molbnd.bondlim = 6;
    molbnd.bond1[6] = 1;
    molbnd.bond2[6] = 5;
    screen::grfgeom.open = 0;
    bonddst(3);
    screen::grfgeom.open = 1;
    EXPECT_EQ(molbnd.nbond, 4);  // 3 automatic, the user bond's copy
    EXPECT_EQ(molbnd.bond1[6], 1);
    EXPECT_EQ(molbnd.bond2[6], 5);
    EXPECT_EQ(molbnd.bond1[4], 1);
    EXPECT_EQ(molbnd.bond2[4], 5);
}

TEST_F(ModelWindow, ReleaseOfADragShowsTheHiddenCopiesAgainWherever) {
    molwin(3);
    const int n0 = molat.natoms;
    int state = 0;
    molpack(state, 1);
    ASSERT_GT(molat.natoms, n0);
    const auto before = molat.disprad;
    molat.disprad[n0 + 1] = -before[n0 + 1];  // a copy hidden by the user stays hidden
    screen::evdrag.enabled = 1;
    int x = 0, y = 0, k = 0;
    script_->press(1, 400, 200).move(420, 210).release(40, 200);  // released over the side panel
    screen::evwait(x, y, k);
    ASSERT_EQ(screen::evdrag.drag, 1);
    for (int i = n0 + 2; i <= molat.natoms; ++i) ASSERT_LT(molat.disprad[i], 0.0) << i;
    for (int t = 0; t < 4 && screen::evdrag.drag; ++t) screen::evwait(x, y, k);
    EXPECT_EQ(screen::evdrag.drag, 0);
    EXPECT_EQ(molat.disprad[n0 + 1], -before[n0 + 1]);
    for (int i = n0 + 2; i <= molat.natoms; ++i) EXPECT_EQ(molat.disprad[i], before[i]) << i;
    screen::evdrag.enabled = 0;
}

TEST_F(ModelWindow, WriteBackCoefficientsAreTheListsOwnWhateverTheProbability) {
    // Anisotropic atoms: b_ij of a plausible ellipsoid on every carbon.
    const std::array<double, 6> bij = {0.0061, 0.0012, 0.0009, 0.0043, -0.0007, 0.0021};
    int status = 0;
    refine::getmod(status);
    ASSERT_EQ(status, 0);
    std::vector<int> aniso;
    for (size_t i = 0; i < atoms_.size(); ++i)
        if (atoms_[i].symbol == "c") {
            refine::atmedt(static_cast<int>(i) + 1, 7, "", 0, bij);
            aniso.push_back(static_cast<int>(i) + 1);
        }
    refine::atmedt(0, 100, "", 0, {});
    refine::putmod();
    molwin(3);
    for (const double p : {0.5, 0.9, 0.2}) {
        plotopt.probab = p;
        plotopt.probfac = probfac(p);
        const auto back = ellset();
        for (int i : aniso)
            for (int k = 0; k < 6; ++k)
                EXPECT_EQ(back[static_cast<size_t>(i)][static_cast<size_t>(k)], static_cast<double>(static_cast<float>(bij[static_cast<size_t>(k)])))
                    << i << " " << k;
        EXPECT_EQ(back[2], (std::array<double, 6>{}));  // an isotropic atom
    }
}

// A peak list without a bond table leaves no bonds of an earlier model:
// the bonds are those of the distance rule.
TEST_F(ModelWindow, PeakListWithoutBondsIsBondedByDistanceOnly) {
    lists::deleteListFromDirectory(5);
    const int n = static_cast<int>(atoms_.size());
    for (int i = 1; i <= n; ++i) {
        const Atom& a = atoms_[static_cast<size_t>(i - 1)];
        lists::setPeakEntry(i, static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(a.z), 10.0f, 1.0f, 100);
        lists::setPeakLabel(i, a.label);
    }
    lists::setPeakCount(n);
    ASSERT_EQ(lists::putl15(n, 0), 0);
    // Bonds of an earlier model still in the connectivity list.
    lists::setBondCount(2);
    lists::setBond(1, 1, 30, 1);
    lists::setBond(2, 2, 31, 1);
    molwin(3);
    EXPECT_EQ(lists::connls.count, -1);
    std::set<std::pair<int, int>> want;
    for (const RefLine& b : loadReference("bond")) want.insert({std::stoi(b.words[0]), std::stoi(b.words[1])});
    EXPECT_EQ(workingBonds(), want);
}

// An atom whose element is none of the cell content's species is drawn as
// a ghost and keeps no species, whatever its label says.
TEST_F(ModelWindow, ElementOfNoSpeciesIsAGhost) {
    std::vector<refine::fixture::ModelAtom> list;
    for (const auto& a : atoms_) list.push_back({a.symbol.c_str(), a.label.c_str(), a.x, a.y, a.z, 1.0, a.b});
    list[3].symbol = "s";  // c1 of element s
    refine::fixture::storeAtoms(list);
    molwin(3);
    EXPECT_EQ(lists::pktab.code[4], 0);
    EXPECT_EQ(molat.colour[4], screen::palette.drawuse[9]);
    EXPECT_EQ(lists::pktab.code[5], 200);  // c2 is carbon, species 2
    EXPECT_EQ(molat.colour[5], screen::palette.drawuse[2]);
}

// Nothing to show (no atom list, no peak list): an empty model, a finite
// window and no division by zero on the way.
TEST_F(ModelWindow, EmptyModelGivesAFiniteWindow) {
    lists::deleteListFromDirectory(5);
    molwin(3);
    EXPECT_EQ(molat.natoms, 0);
    fitAndProject();
    for (double w : molbnd.wwin) EXPECT_TRUE(std::isfinite(w));
    EXPECT_GT(molbnd.wwin[2] - molbnd.wwin[0], 0.0);
    EXPECT_TRUE(std::isfinite(molview.scaleX));
    EXPECT_EQ(molview.meanPixelRadius, 0.0);
}

// A packing that reaches the entry table's limit stops there, says so on
// the listing and still bonds and shows what it has.
TEST_F(ModelWindow, PackingAtTheEntryLimitStopsWithAMessage) {
    molwin(3);
    const int n = lists::kMaxPeaks;
    for (int i = molat.natoms + 1; i <= n; ++i) {
        const double t = 0.618034 * i;
        lists::setPeakEntry(i, static_cast<float>(t - std::floor(t)), static_cast<float>(0.37 * i - std::floor(0.37 * i)),
                            static_cast<float>(0.71 * i - std::floor(0.71 * i)), 1.0f, 1.0f, 200);
        molat.label[i] = {'C', '9', ' ', ' ', ' ', ' ', ' ', ' '};
        molat.disprad[i] = molat.disprad[5];
        molat.bondrad[i] = molat.bondrad[5];
    }
    lists::setPeakCount(n);
    molat.natoms = n;
    molsym.natoms0 = n;
    molsym.ncells = {3, 3, 3};
    int state = 0;
    screen::grfgeom.open = 0;  // warnings on the listing, no message box to answer
    molpack(state, 1);
    screen::grfgeom.open = 1;
    EXPECT_EQ(state, 1);
    EXPECT_LE(molat.natoms + molat.nadd, kMaxEntries);
    EXPECT_GT(molat.natoms, 9000);
    EXPECT_LE(molbnd.nbond + molbnd.nubond, molbnd.bondlim);
    platform::flushUnit(control::kUnitListing);
    std::ifstream in(dir_ / "t.out");
    const std::string listing((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(listing.find("The number of atoms exceeds the allowed maximum."), std::string::npos);
}

// The distance rule at its edges: two atoms of covalent radius 0.77 (r =
// 1.54) at a distance, or atoms without a radius (r = 2.05), or peaks.
TEST(DistanceBonds, EdgesOfTheRule) {
    struct Case {
        double d;
        double rad;  // covalent radius of both
        bool peak;
        bool bonded;
    } cases[] = {{1.54, 0.77, false, true},  {1.88, 0.77, false, true},  {1.96, 0.77, false, false},
                 {1.18, 0.77, false, false}, {1.71, 0.0, false, true},   {2.45, 0.0, false, true},
                 {1.69, 0.0, false, false},  {2.47, 0.0, false, false},  {1.54, 0.77, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        const double disp = c.rad > 0.0 ? c.rad / 3.0 : 0.22;
        std::vector<BondAtom> atoms = {{{0.3, 0.2, 0.1}, disp, 2.0 * c.rad, c.peak},
                                       {{0.3 + c.d, 0.2, 0.1}, disp, 2.0 * c.rad, false}};
        const BondSearch s = distanceBonds(atoms, 10);
        EXPECT_EQ(s.pairs.size(), c.bonded ? 1u : 0u);
        EXPECT_FALSE(s.full);
    }
    // A full table stops the search after the room it has, in search order.
    std::vector<BondAtom> chain;
    for (int i = 0; i < 6; ++i) chain.push_back({{1.5 * i, 0.0, 0.0}, 0.77 / 3.0, 1.54, false});
    const BondSearch s = distanceBonds(chain, 3);
    EXPECT_TRUE(s.full);
    ASSERT_EQ(s.pairs.size(), 3u);
    EXPECT_EQ(s.pairs[2], (std::array<int, 2>{3, 4}));
}

}  // namespace
}  // namespace zix::model
