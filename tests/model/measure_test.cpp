// Measuring in the model window: distance, angle and torsion texts against
// gemmi, the one-pick neighbour list against cctbx's pair search across
// neighbouring asymmetric units (tools/measure_ref.py), the neighbour
// browser on the off-screen display, and the search kernel's fallbacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lists/crystal_lists.h"
#include "lists/peak_list.h"
#include "lists/symmetry.h"
#include "model/cell.h"
#include "model/measure.h"
#include "model/packmodel.h"
#include "model/picks.h"
#include "model/store.h"
#include "model/transforms.h"
#include "model/view.h"
#include "tests/model/example_content.h"
#include "tests/model/model_ref.h"
#include "tests/phasing/group_of.h"
#include "tests/screen/screen_fixture.h"

namespace zix::model {
namespace {

using testing::referenceLines;

// The text after " |" of a reference line.
std::string refText(const std::string& tag, size_t k) {
    std::ifstream in(std::string(ZIX_SOURCE_DIR) + "/tests/model/data/measure_ref.txt");
    size_t seen = 0;
    // The counter moves only on lines that start with the tag and a blank, so k counts from 0
    // within one tag. With fewer than k + 1 such lines the result is an empty string.
    for (std::string line; std::getline(in, line);)
        if (line.rfind(tag + " ", 0) == 0 && seen++ == k) return line.substr(line.find(" |") + 2);
    return "";
}

// Fills the global lists and the model table straight from the reference atoms. Most tests then
// set picks, run one of the click routines and read the status text or nbrlist.
class MeasureTest : public screen::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        testing::setExampleContent();
        const auto& rad = testing::kExampleRadius;
        storeCellGeometry(cellGeometry({7.9754, 10.7302, 14.8455, 90.0, 101.547, 90.0}));
        lists::setSpaceGroup(testing::groupOf("p 21/c"));
        loadPackingSymmetry();
        // The leading blank makes find count from 1: C gives 1, H 2, N 3 and O 4. That number
        // indexes the radii, and times 100 it is the peak code, so oxygen gets 400. An element
        // outside these four would give -1 and a bad index.
        const std::string species = " CHNO";
        int i = 0;
        for (const auto& r : referenceLines("measure_ref.txt", "atom")) {
            ++i;
            const int sp = static_cast<int>(species.find(r.words[1][0]));
            lists::setPeakSite(i, static_cast<float>(r.num(2)), static_cast<float>(r.num(3)),
                               static_cast<float>(r.num(4)));
            lists::setPeakCode(i, 100 * sp);
            lists::setPeakOccupancy(i, 1.0f);
            // Heights tell the atoms apart in status texts: the browser test reads 40 for C1, the
            // fourth atom of the table.
            lists::setPeakHeight(i, static_cast<float>(10 * i));
            std::string l = r.words[0];
            // Labels are padded with blanks to eight characters; labelOfSource cuts them again at
            // the first blank.
            l.resize(8, ' ');
            std::copy(l.begin(), l.end(), molat.label[i].begin());
            molat.disprad[i] = rad[sp] / 3.0;
            molat.bondrad[i] = 2.0 * rad[sp];
            // An unexpanded model: each entry is its own source, made by operator 1, in table
            // order.
            molat.srcatom[i] = i;
            molat.genop[i] = 1;
            molat.order[i] = i;
            index_[r.words[0]] = i;
        }
        lists::setPeakCount(i);
        // Equal natoms and natoms0 mean that no symmetry copies are present; later tests compare
        // the two to see whether a search left the model packed. Both are set before placeAtoms,
        // which loops up to natoms.
        molat.natoms = i;
        molsym.natoms0 = i;
        placeAtoms();
    }
    // The Cartesian positions of the table's sites, turned by the view
    // orientation (when set) and shifted as a centred view would be.
    void placeAtoms() {
        // The orientation is read at the time of the call, so a test that stores a new one must
        // call placeAtoms again. Rotation and shift leave distances alone, but fractions can then
        // be recovered only by undoing both.
        const ViewOrientation v = viewOrientation();
        for (int i = 1; i <= molat.natoms; ++i) {
            Vec3 c = mxv3(molcel.orth, {lists::pktab.x[i], lists::pktab.y[i], lists::pktab.z[i]});
            if (v.set) c = mxv3(v.v, c);
            molat.xyz[i] = {c[0] - 3.1, c[1] + 1.7, c[2] - 0.4};
        }
    }
    int atom(const std::string& bare) const {
        // C15 -> C(15), H1N -> H(1N)
        const size_t k = bare[0] == 'H' || std::isdigit(static_cast<unsigned char>(bare[1])) ? 1 : 2;
        // A second character that is a letter, after anything but H, counts as part of the
        // element, so Cl1 would become Cl(1). An unknown label throws from at() and fails the
        // test.
        return index_.at(bare.substr(0, k) + "(" + bare.substr(k) + ")");
    }
    void pick(std::initializer_list<std::string> labels) {
        clearPicks();
        int k = 0;
        // Picks are stored from index 1, in the order given, which decides the apex of an angle
        // and the axis of a torsion.
        for (const auto& l : labels) picks.picked[++k] = atom(l);
        picks.npick = k;
    }
    // Only the first len characters count as the message; the text buffer may hold blanks beyond
    // them.
    static std::string status() { return screen::stattext.text.substr(0, static_cast<size_t>(screen::stattext.len)); }
    std::string labelOfSource(int s) const {
        std::string l(molat.label[s].begin(), molat.label[s].end());
        return l.substr(0, l.find(' '));
    }
    // The neighbour list against the reference of one centre: distances in
    // order; labels and positions within each run of equal distances.
    void expectNeighboursOf(const std::string& centre) {
        const auto all = referenceLines("measure_ref.txt", "neighbour");
        std::vector<testing::RefLine> want;
        for (const auto& r : all)
            if (r.words[0] == centre) want.push_back(r);
        // The count must agree before the entries are indexed below. A failure here leaves only
        // this helper, so the calling test goes on to its next check.
        ASSERT_EQ(nbrlist.count, static_cast<int>(want.size())) << centre;
        EXPECT_EQ(labelOfSource(nbrlist.centre), centre);
        for (size_t k = 0; k < want.size(); ++k) {
            EXPECT_NEAR(nbrlist.nb[k + 1].dist, want[k].num(2), 1e-4) << centre << " " << k;
            bool found = false;
            for (size_t m = 0; m < want.size(); ++m) {
                // Reference lines at the same distance as line k mark the places where its match
                // may stand. With distances 1.39, 1.50, 1.50, the second line may match list entry
                // 2 or 3, since nb counts from 1.
                if (std::fabs(want[m].num(2) - want[k].num(2)) > 1e-4) continue;
                const Neighbour& nb = nbrlist.nb[m + 1];
                bool same = labelOfSource(nb.srcatom) == want[k].words[1];
                for (int c = 0; c < 3; ++c) same = same && std::fabs(nb.frac[c] - want[k].num(3 + c)) < 1e-4;
                found = found || same;
            }
            EXPECT_TRUE(found) << centre << ": " << want[k].words[1] << " at " << want[k].num(2);
        }
    }
    std::map<std::string, int> index_;
};

TEST_F(MeasureTest, DistanceAngleAndTorsionTextsEqualGemmi) {
    auto cases = [](const std::string& tag) { return referenceLines("measure_ref.txt", tag); };
    size_t k = 0;
    for (const auto& r : cases("distance")) {
        pick({r.words[0], r.words[1]});
        int mode = 1;
        distclk(mode);
        EXPECT_EQ(status(), refText("distance", k++));
    }
    // Without the count, a reference file that is absent or lacks the tag would give an empty loop
    // and a test that passes unchecked.
    ASSERT_EQ(k, 5u);
    k = 0;
    for (const auto& r : cases("angle")) {
        pick({r.words[0], r.words[1], r.words[2]});
        angclk();
        EXPECT_EQ(status(), refText("angle", k++));
    }
    ASSERT_EQ(k, 4u);
    k = 0;
    for (const auto& r : cases("torsion")) {
        pick({r.words[0], r.words[1], r.words[2], r.words[3]});
        torclk();
        EXPECT_EQ(status(), refText("torsion", k++));
    }
    ASSERT_EQ(k, 4u);
}

TEST_F(MeasureTest, AnglesOfCollinearAndPlanarAtomsStayDefined) {
    // The result stops short of 180 degrees, as it does when the cosine is held at -0.999999:
    // acos(0.999999) is about 0.081 degrees, and 180 - 0.081 = 179.92. The planar torsion below
    // has a tolerance of 0.1 for the same reason.
    EXPECT_NEAR(bondAngle({0, 0, 0}, {1, 0, 0}, {2, 0, 0}), 179.92, 0.01);
    EXPECT_NEAR(torsionAngle({0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}), 0.0, 0.1);
    EXPECT_NEAR(std::fabs(torsionAngle({0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {1, -1, 0})), 179.92, 0.01);
    // The fourth atom lies 45 degrees out of the plane, first on the +z side and then on the -z
    // side, so only the sign differs.
    EXPECT_GT(torsionAngle({0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 1}), 0.0);
    EXPECT_LT(torsionAngle({0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, -1}), 0.0);
    // angclk needs exactly three picks.
    pick({"C1", "C2"});
    // Empties the message first, so that the check below shows angclk wrote nothing with two
    // picks.
    screen::setStatusText(std::string(80, ' '), 0);
    angclk();
    EXPECT_EQ(status(), "");
    clearPicks();
    int mode = 1;
    distclk(mode);
    EXPECT_EQ(status(), " Sorry ....   no selection !");
}

TEST_F(MeasureTest, NeighbourListEqualsCctbxPairSearchAcrossAsymmetricUnits) {
    // A turned view: the positions come back to fractions all the same.
    const Mat3 turn = rotmat({1, 0, 0, 0, 1, 0, 0, 0, 1}, 37.0, 4, {0.3, -0.5, 0.81});
    // Must come before placeAtoms, which turns the positions by the stored orientation.
    storeViewOrientation(turn);
    placeAtoms();
    for (const auto& c : referenceLines("measure_ref.txt", "centre")) {
        const std::string name = c.words[0];
        const bool hbridge = c.words[1] == "1";
        // Flag and filter are set for both kinds of centre, so a hydrogen-bridge search does not
        // carry over to the next one. Filter 8 is the atomic number of oxygen.
        setNeighbourSearchWords(0, hbridge ? 1 : 0);
        setPickFilter(hbridge ? 8 : 0);
        std::string bare = name;
        // C(15) becomes C15, the form that pick expects; atom() puts the parentheses back.
        bare.erase(std::remove(bare.begin(), bare.end(), '('), bare.end());
        bare.erase(std::remove(bare.begin(), bare.end(), ')'), bare.end());
        pick({bare});
        int mode = 1;
        distclk(mode);
        expectNeighboursOf(name);
        // The search packed the model and put the unexpanded one back.
        EXPECT_EQ(molat.natoms, molsym.natoms0);
        EXPECT_EQ(picks.npick, 1);
        // The pick must still point at the centre's own entry after the model was expanded and
        // restored.
        EXPECT_EQ(picks.picked[1], index_.at(name));
    }
}

TEST_F(MeasureTest, AModelShownPackedStaysPacked) {
    int state = 0;
    molpack(state, 1);
    ASSERT_EQ(state, 0);
    const int packed = molat.natoms;
    ASSERT_GT(packed, molsym.natoms0);
    // Marks the model on show as packed, so distclk has to leave the expanded entries in place.
    setPackingWord(1);
    setNeighbourSearchWords(0, 0);
    pick({"O2"});
    int mode = 1;
    distclk(mode);
    EXPECT_EQ(molat.natoms, packed);
    expectNeighboursOf("O(2)");
    // The polyhedra session searches its own packed model: distclk neither
    // packs it nor puts the unexpanded model back.
    setPackingWord(0);
    setNeighbourSearchWords(1, 0);
    pick({"C1"});
    distclk(mode);
    EXPECT_EQ(molat.natoms, packed);
    // Its wider limit (1.8) takes the ring's second neighbours as well.
    EXPECT_GT(nbrlist.count, 3);
}

TEST_F(MeasureTest, BrowserStepsThroughTheNeighboursAndWraps) {
    openWindow(720, 460);
    pick({"C1"});
    std::vector<std::string> seen;
    auto snap = [&] { seen.push_back(status()); };
    // The steps are queued here and run once distclk waits for input. The six snapshots are the
    // atom's own line, neighbours 1, 2 and 3, the own line again, and neighbour 3 after Up. Cancel
    // ends the browser, without which distclk would not return.
    script_->call(snap).clickControl("Down").call(snap).clickControl("Down").call(snap).clickControl("Down");
    script_->call(snap).clickControl("Down").call(snap).clickControl("Up").call(snap).clickControl("Cancel");
    // Mode 0 opens the interactive browser; the other tests pass 1 and read the result directly.
    int mode = 0;
    distclk(mode);
    EXPECT_TRUE(script_->scriptDone());
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0], " Atom C1      (x,y,z,Occ,Height)=( 0.239, 0.363, 0.854,1.000,   40)");
    EXPECT_EQ(seen[1].substr(0, 20), "  1 /  3) Dist. C1- ");
    EXPECT_EQ(seen[3].substr(0, 10), "  3 /  3) ");
    EXPECT_EQ(seen[4], seen[0]);  // Down from the last wraps to the atom's own line
    EXPECT_EQ(seen[5], seen[3]);  // Up from the start wraps to the last
    EXPECT_EQ(status(), "Click on wanted atom(s) ...");
    EXPECT_EQ(molat.natoms, molsym.natoms0);
}

TEST(NeighbourKernel, FallbacksOrderAndLimit) {
    // Sites lie on the x axis, so the distance from the centre at 0 is simply |x|. A radius of
    // 12.0 marks a deleted atom.
    auto site = [](double x, int src, double radius = 0.25, int z = 6) {
        NeighbourSite s;
        s.cart = {x, 0, 0};
        s.frac = {x / 10, 0, 0};
        s.srcatom = src;
        s.radius = radius;
        s.atomicNumber = z;
        return s;
    };
    // Bonding limit 1.5 x 3 x (0.25 + 0.25) = 2.25.
    std::vector<NeighbourSite> s = {site(0, 1), site(2.0, 2), site(-1.5, 3), site(1.5, 4), site(2.3, 5),
                                    site(0.5, 6, 12.0)};
    // The sites at -1.5, 1.5 and 2.0 are within 2.25 and 2.3 is not. The one at 0.5 is nearest but
    // deleted, and the centre, index 0, does not list itself.
    NeighbourResult r = neighbourList(s, 0, {});
    ASSERT_EQ(r.list.size(), 3u);
    EXPECT_EQ(r.list[0].srcatom, 3);  // equal distances keep their order
    EXPECT_EQ(r.list[1].srcatom, 4);
    EXPECT_EQ(r.list[2].srcatom, 2);
    EXPECT_FALSE(r.nearestOnly);
    // Nothing within the limit: the nearest candidate alone (deleted ones not).
    s = {site(0, 1), site(4.0, 2), site(3.0, 3), site(0.5, 6, 12.0)};
    r = neighbourList(s, 0, {});
    ASSERT_EQ(r.list.size(), 1u);
    EXPECT_EQ(r.list[0].srcatom, 3);
    EXPECT_TRUE(r.nearestOnly);
    // Hydrogen bridges: oxygens at 2.0 to 3.5; else one closer, else none.
    NeighbourRule hb;
    hb.hbridgeFilter = 8;
    s = {site(0, 1, 0.1, 1), site(2.5, 2, 0.2, 8), site(1.0, 3, 0.2, 7), site(3.6, 4, 0.2, 8)};
    // The nitrogen at 1.0 fails the element filter and the oxygen at 3.6 is beyond 3.5, which
    // leaves the oxygen at 2.5.
    r = neighbourList(s, 0, hb);
    ASSERT_EQ(r.list.size(), 1u);
    EXPECT_EQ(r.list[0].srcatom, 2);
    s = {site(0, 1, 0.1, 1), site(1.5, 2, 0.2, 8), site(3.6, 4, 0.2, 8)};
    r = neighbourList(s, 0, hb);
    ASSERT_EQ(r.list.size(), 1u);
    EXPECT_EQ(r.list[0].srcatom, 2);
    s = {site(0, 1, 0.1, 1), site(3.6, 4, 0.2, 8), site(1.0, 3, 0.2, 7)};
    // Unlike the bonding search, the bridge search does not fall back on a candidate that is too
    // far away.
    EXPECT_TRUE(neighbourList(s, 0, hb).list.empty());
    // More neighbours than the list holds: the nearest kept.
    s = {site(0, 1)};
    // Distances run from 0.700 down to 0.001, so the nearest sites come last in the input. Keeping
    // the first ones met would fail: source 701 at 0.001 must lead the list, and the 600th
    // distance, 0.6, must end it.
    for (int k = 0; k < 700; ++k) s.push_back(site(0.001 * (700 - k), k + 2));
    r = neighbourList(s, 0, {});
    EXPECT_TRUE(r.truncated);
    ASSERT_EQ(static_cast<int>(r.list.size()), kMaxNeighbours);
    EXPECT_EQ(r.list.front().srcatom, 701);
    EXPECT_NEAR(r.list.back().dist, 0.6, 1e-12);
}

}  // namespace
}  // namespace zix::model
