// The building actions on a model loaded from a structure file: Regularize,
// Complete in each of its cases, Add Atom and Tetrahedron, what they leave
// in the model store, the peak table and the atom list, and the picks and
// tables that they refuse without changing anything.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "control/runctl.h"
#include "lists/crystal_lists.h"
#include "lists/peak_list.h"
#include "lists/strfile.h"
#include "lists/workstore.h"
#include "lists/xenfile.h"
#include "model/build.h"
#include "model/cell.h"
#include "model/fit.h"
#include "model/load.h"
#include "model/packmodel.h"
#include "model/picks.h"
#include "model/store.h"
#include "model/view.h"
#include "model/writeback.h"
#include "tests/model/vecmath.h"
#include "platform/units.h"
#include "refine/atom_list.h"
#include "refine/model_edit.h"
#include "screen/menus.h"
#include "screen/menutab.h"
#include "screen/window.h"
#include "tests/common/scripted_window.h"
#include "tests/lists/sffixture.h"
#include "tests/model/model_files.h"

namespace zix::model {
namespace {

constexpr double kPi = 3.14159265358979323846;
// The beta angle of 103 degrees makes the cell oblique, so mixing up fractional and Cartesian
// coordinates shows as a wrong distance and not just as a scale.
const std::array<double, 6> kCell{8.1, 9.3, 10.2, 90.0, 103.0, 90.0};

using namespace testvec;

const CellGeometry& cell() {
    static const CellGeometry g = cellGeometry(kCell);
    return g;
}
Vec3 fractional(const Vec3& cart) { return mxv3(cell().deorth, cart); }

// Vertex k of a regular hexagon of edge b about c, in a tilted plane.
Vec3 hexagon(int k, double b, const Vec3& c = {3.0, 4.0, 5.0}) {
    // In a regular hexagon the edge equals the distance from centre to corner, so b serves as the
    // radius and vertex k stands at k times 60 degrees. The tilt is the same for every call, so
    // vertices asked for with different b share one plane and one direction per k.
    static const Mat3 tilt = rotmat(rotmat(kIdentity, 31.0, 1.0, {}), 47.0, 4.0, {0.2, -0.6, 0.7});
    const double a = k * kPi / 3.0;
    const Vec3 r = mxv3(tilt, {b * std::cos(a), b * std::sin(a), 0.0});
    return {c[0] + r[0], c[1] + r[1], c[2] + r[2]};
}

struct Atom {
    std::string symbol, label;
    Vec3 cart;  // crystal frame
    double b = 3.0;
};

// A structure file in P 21/c holding the atoms as list 5; the model loaded
// from it with its bonds by distance (the atoms' own table).
class Build : public test::StructureFile {
protected:
    // The listing is opened after the base fixture is ready because its path uses dir_, and
    // TearDown closes it before the base fixture goes. A failed ASSERT here keeps the test body
    // from running.
    void SetUp() override {
        StructureFile::SetUp();
        test::storeCellAndSpecies(kCell.data(), "p 21/c", {40, 40, 4, 8});
        int ios = 0;
        ASSERT_EQ(platform::opnseq(control::kUnitListing, (dir_ / "t.out").string(), 80, 0, 3, 1, ios), 0);
        control::runctl.lstunit = control::kUnitListing;
    }
    void TearDown() override {
        platform::closeUnit(control::kUnitListing);
        StructureFile::TearDown();
    }
    // Turns the Cartesian positions into fractional ones with occupancy 1, stores them, and then
    // runs cellgeo, viewset and bonddst in that order. A failed cellgeo ends load but not the
    // calling test, because ASSERT returns from the function it stands in.
    void load(const std::vector<Atom>& atoms) {
        std::vector<refine::fixture::ModelAtom> list;
        for (const Atom& a : atoms) {
            const Vec3 f = fractional(a.cart);
            list.push_back({a.symbol.c_str(), a.label.c_str(), f[0], f[1], f[2], 1.0, a.b});
        }
        test::storeModelAtoms(list);
        ASSERT_TRUE(cellgeo());
        viewset();
        bonddst(1);
        atoms_ = atoms;
    }
    // Crystal-frame position of table row i.
    static Vec3 table(int i) {
        // Rows count from 1. The fractional row is turned into the crystal Cartesian frame, so it
        // can be compared with hexagon() and atoms_ directly, unlike molat.xyz, which is in the
        // view frame.
        return mxv3(molcel.orth, {lists::pktab.x[static_cast<size_t>(i)], lists::pktab.y[static_cast<size_t>(i)],
                                  lists::pktab.z[static_cast<size_t>(i)]});
    }
    static refine::AtomList storedList() {
        // The work store is restarted and lists 1, 2 and 5 are read in again, so the atom list is
        // built from what was stored. EXPECT is used because ASSERT cannot stand in a function
        // that returns a value.
        lists::startWorkStore();
        EXPECT_EQ(lists::lsql1(), 0);
        EXPECT_EQ(lists::lsql2(), 0);
        EXPECT_EQ(lists::lsql5(), 0);
        return refine::readAtomList(false);
    }
    static std::string label(int i) {
        std::string s(molat.label[static_cast<size_t>(i)].begin(), molat.label[static_cast<size_t>(i)].end());
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    // What a refused action must leave as it was.
    struct Snapshot {
        // The positions are kept in both frames, xyz from the model and tab from the peak table,
        // since an action could alter one store and leave the other.
        int natoms, nadd, natoms0, npk, nbond, listAtoms;
        std::vector<Vec3> xyz, tab;
    };
    Snapshot snapshot() {
        Snapshot s{molat.natoms, molat.nadd, molsym.natoms0, lists::pktab.npk, molbnd.nbond,
                   static_cast<int>(storedList().atoms.size()), {}, {}};
        for (int i = 1; i <= molat.natoms; ++i) s.xyz.push_back(molat.xyz[static_cast<size_t>(i)]);
        for (int i = 1; i <= lists::pktab.npk; ++i) s.tab.push_back(table(i));
        return s;
    }
    void expectUnchanged(const Snapshot& s) {
        const Snapshot now = snapshot();
        EXPECT_EQ(now.natoms, s.natoms);
        EXPECT_EQ(now.nadd, s.nadd);
        EXPECT_EQ(now.natoms0, s.natoms0);
        EXPECT_EQ(now.npk, s.npk);
        EXPECT_EQ(now.nbond, s.nbond);
        EXPECT_EQ(now.listAtoms, s.listAtoms);
        // Positions are compared for exact equality: a refused action may not even write a
        // coordinate back with a rounding error.
        EXPECT_EQ(now.xyz, s.xyz);
        EXPECT_EQ(now.tab, s.tab);
    }
    // The model's own bonds as a set of pairs, smaller number first.
    static std::vector<std::array<int, 2>> ownBonds() {
        std::vector<std::array<int, 2>> out;
        // The last nubond entries are left out. With the smaller number first and the pairs
        // sorted, a bond can be looked up as {2, a} whichever way round it was stored.
        for (int k = 1; k <= molbnd.nbond - molbnd.nubond; ++k)
            out.push_back({std::min(molbnd.bond1[k], molbnd.bond2[k]), std::max(molbnd.bond1[k], molbnd.bond2[k])});
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<Atom> atoms_;
};

// A puckered, uneven benzene ring with a substituent oxygen.
std::vector<Atom> ringModel() {
    const Vec3 c{3.0, 4.0, 5.0};
    const double jitter[6][3] = {{0.05, -0.03, 0.10}, {-0.04, 0.06, -0.12}, {0.02, 0.05, 0.09},
                                 {-0.06, -0.02, -0.08}, {0.03, -0.05, 0.11}, {-0.02, 0.04, -0.10}};
    std::vector<Atom> out;
    for (int k = 0; k < 6; ++k) {
        // Each corner is moved by up to 0.12 A along an axis, with the z shift changing sign from
        // atom to atom, so neither the edges nor the plane are right beforehand.
        const Vec3 v = hexagon(k, 1.39, c);
        out.push_back({"c", "C(" + std::to_string(k + 1) + ")", {v[0] + jitter[k][0], v[1] + jitter[k][1], v[2] + jitter[k][2]}});
    }
    const Vec3 v = hexagon(0, 1.39 + 1.36, c);
    out.push_back({"o", "O(7)", v});
    return out;
}

TEST_F(Build, RegularizeGivesSixBondsOfTheChosenLengthInOnePlane) {
    load(ringModel());
    ASSERT_EQ(molat.natoms, 7);
    // Picked out of ring order.
    const std::vector<int> picks{2, 5, 1, 3, 6, 4};
    // The second round starts from the ring that the first made regular, so it tests a pure change
    // of size from 1.39 to 1.45.
    for (const double b : {1.39, 1.45}) {
        SCOPED_TRACE(b);
        ASSERT_TRUE(regularizeRing(picks, b));
        for (const bool inTable : {true, false}) {
            std::array<Vec3, 6> p{};
            for (int k = 0; k < 6; ++k) p[static_cast<size_t>(k)] = inTable ? table(k + 1) : molat.xyz[static_cast<size_t>(k + 1)];
            for (int k = 0; k < 6; ++k) EXPECT_NEAR(dist(p[static_cast<size_t>(k)], p[static_cast<size_t>((k + 1) % 6)]), b, 1e-4) << k;
            // A first eigenvalue near zero means no spread out of the plane. Equal edges in a
            // plane still allow a squashed ring, so opposite atoms must also lie 2b apart, 2.78 A
            // for 1.39.
            const PrincipalAxes axes = principalAxes(p);
            EXPECT_LT(axes.eigval[0], 1e-8);
            EXPECT_NEAR(dist(p[0], p[3]), 2 * b, 1e-4);
        }
        for (int k = 1; k <= 6; ++k) EXPECT_EQ(molwrk.editcode[static_cast<size_t>(k)], 6);
        EXPECT_EQ(molwrk.editcode[7], 0);
    }
    // The oxygen stays where it was.
    EXPECT_NEAR(dist(table(7), atoms_[6].cart), 0.0, 1e-5);
}

TEST_F(Build, WriteBackKeepsTheRegularRingAndTheAddedAtom) {
    load(ringModel());
    ASSERT_TRUE(regularizeRing(std::vector<int>{1, 2, 3, 4, 5, 6}, 1.42));
    int result = -1;
    addatom(std::vector<int>{1, 2, 3}, 1.08, result);
    ASSERT_EQ(result, 0);
    molput(0);
    const refine::AtomList list = storedList();
    ASSERT_EQ(list.atoms.size(), 8u);
    EXPECT_EQ(list.atoms[7].label, "c(8)");
    auto at = [&](int i) {
        const auto& x = list.atoms[static_cast<size_t>(i - 1)].x;
        return mxv3(molcel.orth, {x[0], x[1], x[2]});
    };
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(dist(at(k + 1), at((k + 1) % 6 + 1)), 1.42, 1e-4) << k;
    EXPECT_NEAR(dist(at(8), at(2)), 1.08, 1e-4);
}

TEST_F(Build, RegularizeRefusesWhatIsNoRingAndChangesNothing) {
    std::vector<Atom> atoms = ringModel();
    for (int k = 0; k < 6; ++k) atoms.push_back({"h", "H(" + std::to_string(k + 8) + ")", {0.5 + 1.1 * k, 7.0, 1.0}});
    load(atoms);
    const Snapshot before = snapshot();
    const std::vector<std::vector<int>> refused{
        {1, 2, 3, 4, 5},           // five atoms
        {1, 2, 3, 4, 5, 6, 7},     // seven
        {1, 2, 3, 4, 5, 5},        // one atom twice
        {8, 9, 10, 11, 12, 13},    // six on a line
    };
    for (const auto& picks : refused) {
        // The status line is blanked before each try, so a message left by the previous one cannot
        // pass for a new refusal.
        screen::setStatusText(std::string(80, ' '), 0);
        EXPECT_FALSE(regularizeRing(picks, 1.39));
        EXPECT_EQ(screen::stattext.text.substr(0, static_cast<size_t>(screen::stattext.len)), " Sorry ....   Wrong selection !");
        expectUnchanged(before);
        for (int k = 1; k <= molat.natoms; ++k) EXPECT_EQ(molwrk.editcode[static_cast<size_t>(k)], 0);
    }
    // The dialog's way in checks the count before it asks anything.
    ringreg(std::vector<int>{1, 2, 3});
    EXPECT_EQ(screen::stattext.text.substr(0, static_cast<size_t>(screen::stattext.len)), " Sorry ....   Wrong selection !");
    expectUnchanged(before);
}

TEST_F(Build, RegularizeInAPackedModelWorksOnTheSourceAtoms) {
    load(ringModel());
    int state = 0;
    molpack(state, 1);
    setPackingWord(1);
    ASSERT_GT(molat.natoms, 7);
    // Copies of the ring atoms made by the second operator.
    std::vector<int> picks;
    // The seven source atoms come first, so copies start at row 8. For each ring atom the first
    // copy from operator 2 is taken.
    for (int k = 1; k <= 6; ++k)
        for (int i = 8; i <= molat.natoms; ++i)
            if (molat.srcatom[static_cast<size_t>(i)] == k && molat.genop[static_cast<size_t>(i)] == 2) {
                picks.push_back(i);
                break;
            }
    ASSERT_EQ(picks.size(), 6u);
    ASSERT_TRUE(regularizeRing(picks, 1.40));
    // Back at 7 atoms the packing is gone, and the new geometry has to be found in rows 1 to 6,
    // though none of those rows was picked.
    EXPECT_EQ(molat.natoms, 7);
    EXPECT_EQ(molview.packed, 0);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(dist(table(k + 1), table((k + 1) % 6 + 1)), 1.40, 1e-4) << k;
}

// The same in a scripted window, for the actions that ask.
class BuildInWindow : public Build {
protected:
    void SetUp() override {
        Build::SetUp();
        // The display is handed over as a unique_ptr and script_ only borrows it, so it is not to
        // be used once TearDown has cleared the window layer.
        script_ = &testing::openScriptedWindow(std::make_unique<platform::ScriptDisplay>(), dir_ / "home");
    }
    void TearDown() override {
        screen::clearWindowLayer();
        Build::TearDown();
    }
    static void pick(const std::vector<int>& atoms) {
        // Fills the pick store by hand, as ringreg() without arguments takes its atoms from there;
        // the slots of picked count from 1.
        picks.npick = static_cast<int>(atoms.size());
        for (size_t k = 0; k < atoms.size(); ++k) picks.picked[k + 1] = atoms[k];
    }
    platform::ScriptDisplay* script_ = nullptr;
};

TEST_F(BuildInWindow, RegularizeAsksTheBondLengthAndCancelChangesNothing) {
    load(ringModel());
    pick({1, 2, 3, 4, 5, 6});
    // The session's Modify/More bar, whose captions the dialog dims.
    screen::setCurrentMenu(20);
    screen::menubar();
    const Snapshot before = snapshot();
    // Clicks are queued before the call because ringreg runs its dialog to the end. scriptDone
    // then shows that the queued click was used up, so the dialog did appear.
    script_->clickControl("Cancel");
    ringreg();
    EXPECT_TRUE(script_->scriptDone());
    expectUnchanged(before);
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(molwrk.editcode[static_cast<size_t>(k)], 0);
    // OK takes the offered 1.39.
    script_->clickControl("OK");
    ringreg();
    EXPECT_TRUE(script_->scriptDone());
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(dist(table(k + 1), table((k + 1) % 6 + 1)), 1.39, 1e-4) << k;
}

// A tetrahedron model whose atoms stand at their projected pixels.
std::vector<Atom> tetraModel() {
    // t is the tetrahedral angle, about 109.47 degrees. Placing H and O at t/2 to either side of
    // the z direction gives that angle between them and leaves room for two more atoms below.
    const double t = std::acos(-1.0 / 3.0);
    const Vec3 a{3.0, 3.0, 3.0};
    return {{"c", "C(1)", a},
            {"h", "H(2)", {a[0] + 1.09 * std::sin(t / 2), a[1], a[2] + 1.09 * std::cos(t / 2)}, 5.0},
            {"o", "O(3)", {a[0] - 1.09 * std::sin(t / 2), a[1], a[2] + 1.09 * std::cos(t / 2)}, 6.0}};
}

TEST_F(BuildInWindow, TetrahedronTakesTheCentreAndACoupleByClicks) {
    load(tetraModel());
    // winscl and project have to run before the clicks are queued, because at() reads the pixel
    // positions from molat.scrpos.
    winscl(1);
    project();
    auto at = [](int i) { return std::array<int, 2>{molat.scrpos[static_cast<size_t>(i)][0], molat.scrpos[static_cast<size_t>(i)][1]}; };
    // OK before any pick warns; a second click on the centre step beeps.
    script_->clickControl("OK").clickControl("OK");
    script_->click(at(1)[0], at(1)[1]).click(at(2)[0], at(2)[1]).clickControl("OK");
    script_->click(at(2)[0], at(2)[1]).click(at(3)[0], at(3)[1]).clickControl("OK");
    int result = -1;
    tetra(result);
    EXPECT_TRUE(script_->scriptDone());
    const auto& trace = script_->trace();
    EXPECT_NE(std::find_if(trace.begin(), trace.end(),
                           [](const std::string& t) {
                               return t.find("The central atom of the tetrahedron must be selected !") != std::string::npos;
                           }),
              trace.end());
    ASSERT_EQ(result, 0);
    ASSERT_EQ(molat.natoms, 5);
    for (int i : {2, 3, 4, 5}) EXPECT_NEAR(dist(table(i), table(1)), 1.09, 1e-4) << i;
    EXPECT_NEAR(angle(table(4), table(1), table(5)), 109.47, 0.01);
}

TEST_F(BuildInWindow, TetrahedronCancelledInEitherStepChangesNothing) {
    load(tetraModel());
    winscl(1);
    project();
    const Snapshot before = snapshot();
    int result = -1;
    script_->clickControl("Cancel");
    tetra(result);
    EXPECT_EQ(result, 1);
    expectUnchanged(before);
    // This time the centre is accepted and the cancel comes in the second step, so the centre
    // chosen before must have no effect.
    script_->click(molat.scrpos[1][0], molat.scrpos[1][1]).clickControl("OK").clickControl("Cancel");
    tetra(result);
    EXPECT_TRUE(script_->scriptDone());
    EXPECT_EQ(result, 1);
    expectUnchanged(before);
}

// ringCase is the number handed to ringcomp and present says which corners exist: {1, 0, 2} is a
// run of three with its middle atom picked first, leaving corners 3, 4 and 5 to be built.
struct CompletionCase {
    int ringCase;
    std::vector<int> present;  // hexagon vertices in the model, in pick order
};

TEST_F(Build, CompleteRebuildsTheRemovedAtomsOfAnIdealRingInEveryCase) {
    const std::vector<CompletionCase> cases{
        {1, {1, 0, 2}}, {2, {0, 2, 4}}, {3, {0, 1, 3}}, {4, {2, 0, 3, 1}}, {5, {0, 1, 2, 4}}, {6, {0, 1, 2, 3, 4}},
    };
    const double b = 1.41;
    for (const CompletionCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << c.ringCase);
        control::resetBlocks(control::BlockOwner::model);
        std::vector<Atom> atoms;
        for (size_t k = 0; k < c.present.size(); ++k)
            atoms.push_back({"c", "C(" + std::to_string(k + 1) + ")", hexagon(c.present[k], b)});
        atoms.push_back({"o", "O(9)", {0.5, 0.5, 0.5}});  // away from the ring
        load(atoms);
        // The oxygen was added last and so is atom n; the bond count below uses this to leave it
        // out, and new atoms start at n + 1.
        const int n = molat.natoms;
        std::vector<int> picks;
        for (size_t k = 0; k < c.present.size(); ++k) picks.push_back(static_cast<int>(k) + 1);
        const int nadd = molat.nadd;
        int result = -1;
        ringcomp(c.ringCase, picks, b, result);
        ASSERT_EQ(result, 0);
        // Three picks leave three corners to build, four leave two and five leave one; natoms,
        // natoms0 and npk must grow by the same number.
        const int w = 6 - static_cast<int>(c.present.size());
        ASSERT_EQ(molat.natoms, n + w);
        EXPECT_EQ(molsym.natoms0, n + w);
        EXPECT_EQ(lists::pktab.npk, n + w);
        EXPECT_EQ(molat.nadd, nadd);
        // The table: each missing vertex once, to 1e-4 A.
        std::vector<int> found(c.present);
        for (int i = n + 1; i <= n + w; ++i)
            for (int k = 0; k < 6; ++k)
                if (dist(table(i), hexagon(k, b)) < 1e-4) found.push_back(k);
        // found began with the corners present, so after sorting it equals 0 to 5 just when the
        // new atoms filled the gaps once each; a doubled or misplaced atom changes the list.
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, (std::vector<int>{0, 1, 2, 3, 4, 5}));
        // The model store in its view frame: the same distances.
        for (int i = n + 1; i <= n + w; ++i)
            for (int j = 1; j <= static_cast<int>(c.present.size()); ++j)
                EXPECT_NEAR(dist(molat.xyz[static_cast<size_t>(i)], molat.xyz[static_cast<size_t>(j)]), dist(table(i), table(j)), 1e-4);
        // Labels from their places, the species of the first pick.
        for (int i = n + 1; i <= n + w; ++i) EXPECT_EQ(label(i), "C(" + std::to_string(i) + ")");
        // The ring closed in the bonds: each ring atom has two ring neighbours.
        const auto bonds = ownBonds();
        for (int i : std::vector<int>{1, n + 1}) {
            int nb = 0;
            for (const auto& p : bonds)
                if ((p[0] == i || p[1] == i) && p[0] != n && p[1] != n) ++nb;
            EXPECT_EQ(nb, 2) << i;
        }
        // The atom list: the new atoms appended with their bonds.
        const refine::AtomList list = storedList();
        ASSERT_EQ(static_cast<int>(list.atoms.size()), n + w);
        EXPECT_EQ(list.atoms[static_cast<size_t>(n)].label, "c(" + std::to_string(n + 1) + ")");
        EXPECT_EQ(static_cast<int>(list.bonds.size()), static_cast<int>(bonds.size()));
        for (int i = n + 1; i <= n + w; ++i) {
            const auto& a = list.atoms[static_cast<size_t>(i - 1)];
            EXPECT_NEAR(dist(mxv3(molcel.orth, {a.x[0], a.x[1], a.x[2]}), table(i)), 0.0, 1e-5);
        }
        // The list, connls and bondsv each keep a bond count, and these must match the model's own
        // bonds.
        EXPECT_EQ(lists::connls.count, static_cast<int>(bonds.size()));
        EXPECT_EQ(bondsv.nsbond, static_cast<int>(bonds.size()));
    }
}

TEST_F(Build, CompleteRefusesPicksThatDoNotFitTheCase) {
    std::vector<Atom> atoms;
    for (int k : {0, 1, 2}) atoms.push_back({"c", "C(" + std::to_string(k + 1) + ")", hexagon(k, 1.39)});
    load(atoms);
    const Snapshot before = snapshot();
    // Corners 0, 1 and 2 are neighbours, the shape of case 1. Case 2 wants every other corner,
    // case 3 a pair and one apart, case 4 four atoms, and 0 is no case at all.
    for (const int ringCase : {2, 3, 4, 0}) {
        int result = -1;
        ringcomp(ringCase, std::vector<int>{1, 2, 3}, 1.39, result);
        EXPECT_EQ(result, 1) << ringCase;
        expectUnchanged(before);
    }
}

TEST_F(Build, LabelNumbersAreReadUpToTheClosingParenthesis) {
    auto lab = [](const std::string& s) {
        std::array<char, 8> a{};
        a.fill(' ');
        std::copy(s.begin(), s.end(), a.begin());
        return a;
    };
    EXPECT_EQ(labelNumber(lab("C(12)")), 12);
    EXPECT_EQ(labelNumber(lab("CL(305)")), 305);
    EXPECT_EQ(labelNumber(lab("Q(5)")), 5);
    EXPECT_EQ(labelNumber(lab("X(1000)")), 1000);
    // Without a number in parentheses the answer is 0, for an empty label and for O1 alike.
    EXPECT_EQ(labelNumber(lab("")), 0);
    EXPECT_EQ(labelNumber(lab("O1")), 0);
}

// A chain C-C-N whose outer bisector from the middle atom ends on the
// inversion centre at the origin.
std::vector<Atom> chainToTheOrigin(double b) {
    // The outer atoms lie at (1.2, 0.1) and (-1.2, -0.1) at the same height, so their midpoint is
    // straight above the middle atom at (0, 0, b). The outward bisector thus runs down the z axis,
    // and a bond of length b ends at the origin. The highest label number, 20, is on the last
    // atom.
    return {{"c", "C(12)", {1.2, 0.1, b + 0.7}, 2.5}, {"c", "C(3)", {0.0, 0.0, b}, 4.25}, {"n", "N(4)", {-1.2, -0.1, b + 0.7}},
            {"o", "O(20)", {4.0, 4.0, 4.0}}};
}

TEST_F(Build, AddAtomPutsTheSubstituentOnTheBisectorAndSitsItsSiteSymmetry) {
    const double b = 1.45;
    load(chainToTheOrigin(b));
    const int n = molat.natoms;
    int result = -1;
    // The second pick is the middle of the chain, to which the new atom is bonded; the first, here
    // the nitrogen, gives the species.
    addatom(std::vector<int>{3, 2, 1}, b, result);
    ASSERT_EQ(result, 0);
    ASSERT_EQ(molat.natoms, n + 1);
    const int a = n + 1;
    EXPECT_NEAR(dist(table(a), {0.0, 0.0, 0.0}), 0.0, 1e-4);
    EXPECT_NEAR(dist(table(a), table(2)), b, 1e-4);
    EXPECT_NEAR(angle(table(a), table(2), table(1)), angle(table(a), table(2), table(3)), 1e-3);
    // On the inversion centre: half an atom.
    EXPECT_FLOAT_EQ(lists::pktab.occ[static_cast<size_t>(a)], 0.5f);
    // Labelled after the highest number in use, the species of the first pick.
    EXPECT_EQ(label(a), "N(21)");
    // The window shows the middle atom's B; the list starts from the overall B.
    EXPECT_DOUBLE_EQ(molther.bval[static_cast<size_t>(a)], molther.bval[2]);
    const refine::AtomList list = storedList();
    ASSERT_EQ(static_cast<int>(list.atoms.size()), n + 1);
    EXPECT_EQ(list.atoms.back().label, "n(21)");
    // The chain's middle atom has 4.25, so 3.0 shows that the list did not take over the B of the
    // window.
    EXPECT_NEAR(list.atoms.back().u[0], 3.0, 1e-6);
    EXPECT_NEAR(list.atoms.back().occupancy, 0.5, 1e-6);
    const auto bonds = ownBonds();
    EXPECT_NE(std::find(bonds.begin(), bonds.end(), std::array<int, 2>{2, a}), bonds.end());
    EXPECT_EQ(static_cast<int>(list.bonds.size()), static_cast<int>(bonds.size()));
}

TEST_F(Build, AddAtomRefusesALinearChainAndWhatIsNoChain) {
    std::vector<Atom> atoms{{"c", "C(1)", {2.0, 2.0, 2.0}}, {"c", "C(2)", {3.4, 2.0, 2.0}}, {"c", "C(3)", {4.8, 2.0, 2.0}},
                            {"c", "C(4)", {2.0, 6.0, 2.0}}};
    load(atoms);
    const Snapshot before = snapshot();
    int result = -1;
    screen::setStatusText(std::string(80, ' '), 0);
    // The two bond directions, -x and +x, cancel, so there is no bisector to follow.
    addatom(std::vector<int>{1, 2, 3}, 1.39, result);  // C(2) midway between C(1) and C(3)
    EXPECT_EQ(result, 1);
    EXPECT_EQ(screen::stattext.text.substr(0, static_cast<size_t>(screen::stattext.len)), " Sorry ....   Wrong selection !");
    expectUnchanged(before);
    addatom(std::vector<int>{1, 2, 4}, 1.39, result);  // C(4) bonded to neither
    EXPECT_EQ(result, 1);
    expectUnchanged(before);
}

TEST_F(Build, TetrahedronCompletesItAroundTheCentralAtom) {
    const double t = std::acos(-1.0 / 3.0);
    const Vec3 a{3.0, 3.0, 3.0};
    // Species and B differ between the two neighbours, so the checks on atoms 4 and 5 can tell
    // which neighbour each was made from.
    std::vector<Atom> atoms{{"c", "C(1)", a},
                            {"h", "H(2)", {a[0] + 1.09 * std::sin(t / 2), a[1], a[2] + 1.09 * std::cos(t / 2)}, 5.0},
                            {"o", "O(3)", {a[0] - 1.09 * std::sin(t / 2), a[1], a[2] + 1.09 * std::cos(t / 2)}, 6.0}};
    load(atoms);
    int result = -1;
    tetraBuild(1, 2, 3, result);
    ASSERT_EQ(result, 0);
    ASSERT_EQ(molat.natoms, 5);
    const std::array<int, 4> around{2, 3, 4, 5};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(dist(table(around[i]), table(1)), 1.09, 1e-4);
        for (size_t j = i + 1; j < 4; ++j) EXPECT_NEAR(angle(table(around[i]), table(1), table(around[j])), 109.47, 0.01);
    }
    // Each new atom from its neighbour: species, label number and the window's B.
    EXPECT_EQ(label(4), "H(4)");
    EXPECT_EQ(label(5), "O(5)");
    EXPECT_DOUBLE_EQ(molther.bval[4], molther.bval[2]);
    EXPECT_DOUBLE_EQ(molther.bval[5], molther.bval[3]);
    const refine::AtomList list = storedList();
    ASSERT_EQ(list.atoms.size(), 5u);
    EXPECT_EQ(list.atoms[3].species, "h");
    EXPECT_EQ(list.atoms[4].species, "o");
    const auto bonds = ownBonds();
    EXPECT_NE(std::find(bonds.begin(), bonds.end(), std::array<int, 2>{1, 4}), bonds.end());
    EXPECT_NE(std::find(bonds.begin(), bonds.end(), std::array<int, 2>{1, 5}), bonds.end());
}

TEST_F(Build, TetrahedronRefusesDegenerateAtomsAndChangesNothing) {
    std::vector<Atom> atoms{{"c", "C(1)", {3.0, 3.0, 3.0}}, {"c", "C(2)", {4.4, 3.0, 3.0}}, {"c", "C(3)", {1.6, 3.0, 3.0}}};
    load(atoms);
    const Snapshot before = snapshot();
    // The three triples are a straight line through the centre, the same neighbour twice, and the
    // centre as its own neighbour; none of them spans a plane.
    for (const std::array<int, 3>& p : {std::array<int, 3>{1, 2, 3}, std::array<int, 3>{1, 2, 2}, std::array<int, 3>{1, 1, 3}}) {
        int result = -1;
        tetraBuild(p[0], p[1], p[2], result);
        EXPECT_EQ(result, 1);
        expectUnchanged(before);
    }
}

TEST_F(Build, NewAtomsAreRefusedWhenTheAtomTableIsFull) {
    // 498 filler atoms far apart, and a chain for the builders.
    std::vector<Atom> atoms = chainToTheOrigin(1.45);
    // The chain brings four atoms and the loop adds 495, up to 499. They fill a grid of 2.1 A
    // steps, 12 by 12 in a layer: i = 13 goes to x 3.1, y 4.1, z 4.0.
    for (int i = 0; atoms.size() < 499; ++i)
        atoms.push_back({"o", "O(" + std::to_string(i + 30) + ")", {1.0 + 2.1 * (i % 12), 2.0 + 2.1 * (i / 12 % 12), 4.0 + 2.1 * (i / 144)}});
    load(atoms);
    ASSERT_EQ(molat.natoms, 499);
    const Snapshot before = snapshot();
    int result = -1;
    // 499 + 2 would be 501, over the limit of 500, and the refusal covers both atoms: not even the
    // one that would fit is added.
    tetraBuild(2, 1, 3, result);  // two atoms: one too many
    EXPECT_EQ(result, 1);
    expectUnchanged(before);
    addatom(std::vector<int>{1, 2, 3}, 1.45, result);  // the 500th fits
    EXPECT_EQ(result, 0);
    EXPECT_EQ(molat.natoms, 500);
    const Snapshot full = snapshot();
    addatom(std::vector<int>{1, 2, 3}, 1.45, result);
    // Result 2 sets a full table apart from picks that do not fit, for which addatom gives 1.
    EXPECT_EQ(result, 2);
    expectUnchanged(full);
}

}  // namespace
}  // namespace zix::model
