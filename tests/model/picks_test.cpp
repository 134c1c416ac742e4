// Picking and selection in the model window: the pick list block, clicks on
// atoms (scripted on the off-screen display), the selection polygon against
// an independent crossing test, the Select panel actions and the deletion
// listing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "control/blocks.h"
#include "lists/crystal_lists.h"
#include "lists/peak_list.h"
#include "model/picks.h"
#include "model/select.h"
#include "model/store.h"
#include "platform/format.h"
#include "screen/menus.h"
#include "screen/menutab.h"
#include "screen/palette.h"
#include "screen/xwstate.h"
#include "tests/screen/screen_fixture.h"

namespace zix::model {
namespace {

TEST(PickList, ResetEmptiesListPolygonAndFilter) {
    picks.picked[1] = 7;
    picks.npick = 1;
    picks.polyx[3] = 40;
    setPickFilter(8);
    control::resetBlocks(control::BlockOwner::model);
    EXPECT_EQ(picks.npick, 0);
    EXPECT_EQ(picks.picked[1], 0);
    EXPECT_EQ(picks.polyx[3], 0);
    EXPECT_EQ(picks.pickfilter, 0);
}

// A model of atoms placed on the screen by hand: position, radius, label.
class PickTest : public screen::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        openWindow(720, 460);
        if (screen::palette.drawuse[1] == 0) {
            int status = 0;
            screen::palread(status);
            screen::applyPaletteRoles();
        }
        lists::celcon.nsp = 2;
        lists::celcon.atnum[1] = 6;
        lists::celcon.atnum[2] = 8;
    }
    // Adds an atom (species 1 carbon, 2 oxygen) at pixel (x, y) of radius r;
    // its source atom `src` (itself when 0).
    int addAtom(const std::string& label, int x, int y, int r, int species = 1, int src = 0) {
        const int i = ++molat.natoms;
        std::string l = label;
        l.resize(8, ' ');
        std::copy(l.begin(), l.end(), molat.label[i].begin());
        molat.scrpos[i] = {x, y, r};
        molat.disprad[i] = 0.25;
        molat.srcatom[i] = src == 0 ? i : src;
        molat.order[i] = i;
        molat.colour[i] = 3;
        if (src == 0) {
            lists::pktab.code[i] = 100 * species;
            lists::pktab.npk = i;
            molsym.natoms0 = i;
        }
        return i;
    }
    int beeps() const {
        const auto& t = script_->trace();
        return static_cast<int>(std::count(t.begin(), t.end(), "beep 100 100"));
    }
    static std::string status() { return screen::stattext.text.substr(0, static_cast<size_t>(screen::stattext.len)); }
    // The listing with trailing blanks taken off every line.
    std::string trimmedListing() {
        std::string out, line;
        std::istringstream in(listing());
        while (std::getline(in, line)) {
            line.erase(line.find_last_not_of(' ') + 1);
            out += line + "\n";
        }
        return out;
    }
    static int pixel(int x, int y) { return screen::xwstate.canvas.at(x, y); }
    // Draws a polygon through the vertices with polyadd and closes it.
    static int drawPolygon(const std::vector<std::array<int, 2>>& v) {
        int n = 0, xp = 0, yp = 0, close = 0;
        for (auto p : v) polyadd(p[0], p[1], n, xp, yp, close);
        close = 1;
        int x = 0, y = 0;
        polyadd(x, y, n, xp, yp, close);
        return close;
    }
};

TEST_F(PickTest, ScriptedClickOnAnAtomPicksItWithCrossAndStatus) {
    addAtom("C(1)", 200, 150, 10);
    const int o = addAtom("O(12)", 300, 220, 8, 2);
    script_->click(301, 222);
    int x = 0, y = 0, k = 0;
    screen::evwait(x, y, k);
    pickat(x, y, 0);
    ASSERT_EQ(picks.npick, 1);
    EXPECT_EQ(picks.picked[1], o);
    EXPECT_EQ(status(), "O12,");
    const int h = screen::palette.drawuse[13];
    for (int d : {-6, -3, 3, 6}) {
        EXPECT_EQ(pixel(300 + d, 220), h);
        EXPECT_EQ(pixel(300, 220 + d), h);
    }
    EXPECT_NE(pixel(307, 220), h);
    EXPECT_EQ(beeps(), 0);
}

TEST_F(PickTest, RimPicksBeyondTheRimBeeps) {
    const int a = addAtom("C(1)", 200, 150, 10);
    pickat(200, 160, 0);  // distance 10 = radius
    ASSERT_EQ(picks.npick, 1);
    EXPECT_EQ(picks.picked[1], a);
    pickat(208, 157, 0);  // 10.6 rounds to 11
    EXPECT_EQ(picks.npick, 1);
    EXPECT_EQ(beeps(), 1);
}

TEST_F(PickTest, TieGoesToTheEntryEarlierInTheDrawingOrder) {
    const int a = addAtom("C(1)", 200, 150, 10);
    const int b = addAtom("C(2)", 210, 150, 10);
    pickat(205, 150, 0);
    EXPECT_EQ(picks.picked[1], a);
    molat.order[1] = b;
    molat.order[2] = a;
    pickat(205, 150, 0);
    EXPECT_EQ(picks.picked[2], b);
    // The nearer one wins whatever the order.
    pickat(203, 150, 0);
    EXPECT_EQ(picks.picked[3], a);
}

TEST_F(PickTest, HiddenAtomsFramePointsAndRefusalsOfTheModes) {
    const int a = addAtom("C(1)", 200, 150, 10);
    const int copy = addAtom("C(1)", 400, 150, 10, 1, a);
    const int hidden = addAtom("C(3)", 100, 100, 10);
    molat.disprad[hidden] = -0.25;
    molat.nadd = 1;
    molat.order[4] = 4;
    molat.scrpos[4] = {50, 50, 10};
    pickat(100, 100, 0);  // hidden
    pickat(50, 50, 0);    // frame point
    EXPECT_EQ(picks.npick, 0);
    pickat(200, 150, 1);
    pickat(200, 150, 1);  // already picked
    EXPECT_EQ(picks.npick, 1);
    pickat(400, 150, 2);  // its source atom is picked
    EXPECT_EQ(picks.npick, 1);
    pickat(400, 150, 1);
    EXPECT_EQ(picks.npick, 2);
    EXPECT_EQ(picks.picked[2], copy);
    EXPECT_EQ(beeps(), 4);
}

TEST_F(PickTest, SpeciesFilterTakesTheSourceAtomsSpecies) {
    const int c = addAtom("C(1)", 200, 150, 10, 1);
    const int o = addAtom("O(1)", 300, 150, 10, 2);
    const int oc = addAtom("O(1)", 400, 150, 10, 2, o);
    (void)c;
    setPickFilter(8);
    pickat(200, 150, 0);
    EXPECT_EQ(picks.npick, 0);
    pickat(400, 150, 0);
    ASSERT_EQ(picks.npick, 1);
    EXPECT_EQ(picks.picked[1], oc);
    EXPECT_EQ(beeps(), 1);
}

TEST_F(PickTest, StatusShowsTheThirteenLatestAndTheListStopsAtItsSize) {
    for (int i = 1; i <= 14; ++i) addAtom("C(" + std::to_string(i) + ")", 30 + 40 * i, 100, 10);
    for (int i = 1; i <= 14; ++i) pickat(30 + 40 * i, 100, 0);
    EXPECT_EQ(status(), "C2, C3, C4, C5, C6, C7, C8, C9, C10, C11, C12, C13, C14,");
    for (int i = 15; i <= kMaxPicks; ++i) pickat(70, 100, 0);
    ASSERT_EQ(picks.npick, kMaxPicks);
    EXPECT_EQ(beeps(), 0);
    pickat(110, 100, 0);  // the 1,001st
    EXPECT_EQ(picks.npick, kMaxPicks);
    EXPECT_EQ(beeps(), 1);
    EXPECT_EQ(picks.picked[kMaxPicks], 1);
}

// The even-odd rule in double precision: a ray to the right of the point.
bool insideEvenOdd(const std::vector<std::array<int, 2>>& v, double x, double y) {
    bool in = false;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        const double xi = v[i][0], yi = v[i][1], xj = v[j][0], yj = v[j][1];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
}
// Distance of a point from the polygon's outline.
double edgeDistance(const std::vector<std::array<int, 2>>& v, double x, double y) {
    double best = 1e9;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        const double ax = v[j][0], ay = v[j][1], bx = v[i][0], by = v[i][1];
        const double t = std::clamp(((x - ax) * (bx - ax) + (y - ay) * (by - ay)) /
                                        ((bx - ax) * (bx - ax) + (by - ay) * (by - ay)), 0.0, 1.0);
        best = std::min(best, std::hypot(x - ax - t * (bx - ax), y - ay - t * (by - ay)));
    }
    return best;
}

TEST_F(PickTest, PolygonHidesExactlyWhatACrossingTestPutsInside) {
    // A concave star-like outline, its y values more than 2 pixels apart.
    const std::vector<std::array<int, 2>> v = {{100, 60},  {260, 110}, {420, 63},  {360, 200},
                                               {430, 330}, {250, 250}, {110, 340}, {180, 190}};
    std::vector<int> want;
    for (int gx = 0; gx < 24; ++gx)
        for (int gy = 0; gy < 16; ++gy) {
            const int x = 80 + 17 * gx, y = 40 + 19 * gy;
            if (edgeDistance(v, x, y) < 2.0) continue;  // no atom on the outline
            const int i = addAtom("C(" + std::to_string(molat.natoms + 1) + ")", x, y, 3);
            if (insideEvenOdd(v, x, y)) want.push_back(i);
        }
    ASSERT_GT(want.size(), 40u);
    ASSERT_EQ(drawPolygon(v), 1);
    // The closed polygon: the first vertex again, then the end mark.
    EXPECT_EQ(picks.polyx[9], 100);
    EXPECT_EQ(picks.polyx[10], -1);
    int mode = 2;
    atsel(mode);
    EXPECT_EQ(mode, 2);
    std::vector<int> hidden;
    for (int i = 1; i <= molat.natoms; ++i)
        if (molat.disprad[i] < 0.0) hidden.push_back(i);
    EXPECT_EQ(hidden, want);
    EXPECT_EQ(status(), " " + std::to_string(want.size()) + " Atom(s) has been hidden  !");

    // To display on a new polygon around a few of them hides the rest.
    const std::vector<std::array<int, 2>> box = {{90, 30}, {200, 33}, {203, 150}, {92, 146}};
    atsel(mode = 4);
    ASSERT_EQ(drawPolygon(box), 1);
    atsel(mode = 3);
    int shown = 0;
    for (int i = 1; i <= molat.natoms; ++i) {
        const bool in = insideEvenOdd(box, molat.scrpos[i][0], molat.scrpos[i][1]);
        EXPECT_EQ(molat.disprad[i] > 0.0, in) << i;
        shown += in ? 1 : 0;
    }
    EXPECT_EQ(status(), platform::formatText("(I4,' Atom(s) has been hidden  !')", {molat.natoms - shown}));
}

TEST_F(PickTest, SameYVerticesAreSpreadAndAPointBelowAnEdgeCounts) {
    // Three vertices on one line: the later ones move up the screen in
    // one-pixel steps until every pair is more than 2 pixels apart.
    picks.polyx = {};
    const int xs[] = {0, 100, 200, 300, 150, 100, -1};
    const int ys[] = {0, 100, 100, 100, 300, 100, -1};
    for (int i = 1; i <= 6; ++i) {
        picks.polyx[i] = xs[i];
        picks.polyy[i] = ys[i];
    }
    addAtom("C(1)", 150, 200, 3);
    int mode = 2;
    atsel(mode);
    EXPECT_EQ(picks.polyy[1], 100);
    EXPECT_EQ(picks.polyy[2], 97);
    EXPECT_EQ(picks.polyy[3], 94);
    EXPECT_EQ(picks.polyy[5], 100);
    EXPECT_EQ(mode, 2);
    EXPECT_LT(molat.disprad[1], 0.0);
    // inpoly itself: both odd only inside.
    EXPECT_EQ(inpoly(150, 200, 5), -2);
    EXPECT_NE(inpoly(20, 200, 5), -2);
    EXPECT_NE(inpoly(150, 400, 5), -2);
}

TEST_F(PickTest, TooFewVerticesAndAnEmptyPolygon) {
    addAtom("C(1)", 500, 400, 3);
    // Closing two vertices: the message box, close -1, the vertices kept.
    script_->clickControl("OK");
    EXPECT_EQ(drawPolygon({{10, 10}, {50, 60}}), -1);
    EXPECT_TRUE(script_->scriptDone());
    EXPECT_EQ(picks.polyx[2], 50);
    // Duplicates dropped leave too few vertices: status text, mode 0.
    for (int i = 1; i <= 5; ++i) picks.polyx[i] = 10, picks.polyy[i] = 10;
    picks.polyx[3] = 40;
    picks.polyx[6] = -1;
    int mode = 1;
    atsel(mode);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(status(), "No polygon !!!!");
    // A polygon around nothing: the warning and the negated mode.
    script_->clickControl("OK");
    ASSERT_EQ(drawPolygon({{10, 10}, {100, 14}, {60, 90}}), 1);
    atsel(mode = 1);
    EXPECT_EQ(mode, -1);
    EXPECT_TRUE(script_->scriptDone());
    EXPECT_GT(molat.disprad[1], 0.0);
}

TEST_F(PickTest, PolygonStopsAtItsLastVertexWithAMessage) {
    std::vector<std::array<int, 2>> v;
    for (int k = 0; k < kMaxPolygonVertices - 1; ++k) {
        const double t = 2.0 * M_PI * k / (kMaxPolygonVertices - 1);
        v.push_back({static_cast<int>(360 + 150 * std::cos(t)), static_cast<int>(230 + 150 * std::sin(t))});
    }
    int n = 0, xp = 0, yp = 0, close = 0;
    for (auto p : v) polyadd(p[0], p[1], n, xp, yp, close);
    EXPECT_EQ(n, kMaxPolygonVertices - 1);
    script_->clickControl("OK");
    int x = 5, y = 5;
    polyadd(x, y, n, xp, yp, close);
    EXPECT_TRUE(script_->scriptDone());
    EXPECT_EQ(n, kMaxPolygonVertices - 1);
    close = 1;
    polyadd(x, y, n, xp, yp, close);
    ASSERT_EQ(close, 1);
    // The Select panel reads the whole closed polygon.
    const int in = addAtom("C(1)", 360, 230, 3);
    const int out = addAtom("C(2)", 600, 230, 3);
    int mode = 2;
    atsel(mode);
    EXPECT_LT(molat.disprad[in], 0.0);
    EXPECT_GT(molat.disprad[out], 0.0);
}

TEST_F(PickTest, DeletingByPolygonTakesTheCopiesAndListsThirteenLabelsALine) {
    for (int i = 1; i <= 14; ++i) addAtom("C(" + std::to_string(i) + ")", 20 + 30 * i, 100, 3);
    const int copy = addAtom("C(1)", 600, 400, 3, 1, 1);
    ASSERT_EQ(drawPolygon({{30, 80}, {490, 83}, {480, 130}, {35, 126}}), 1);
    int mode = 1;
    atsel(mode);
    EXPECT_EQ(mode, 1);
    for (int i = 1; i <= 14; ++i) EXPECT_LE(molat.disprad[i], kDeletedRadius);
    EXPECT_LE(molat.disprad[copy], kDeletedRadius);
    EXPECT_EQ(status(), "  14 Atom(s) has been deleted !");
    // Walked from the last drawn to the first.
    const std::string want =
        "\n The following Atom(s) has been deleted :\n"
        "C(14) C(13) C(12) C(11) C(10) C(9)  C(8)  C(7)  C(6)  C(5)  C(4)  C(3)  C(2)\n"
        "C(1)\n";
    EXPECT_NE(trimmedListing().find(want), std::string::npos) << listing();
    // Show all gives hidden atoms back, never deleted ones.
    molat.disprad[copy] = -0.25;
    atsel(mode = 4);
    EXPECT_LE(molat.disprad[1], kDeletedRadius);
}

TEST_F(PickTest, DeletingTwoCopiesOfOneSourceAtomKeepsItDeleted) {
    const int a = addAtom("C(1)", 100, 100, 5);
    const int c1 = addAtom("C(1)", 200, 100, 5, 1, a);
    const int c2 = addAtom("C(1)", 300, 100, 5, 1, a);
    const int b = addAtom("O(2)", 400, 100, 5, 2);
    for (int x : {200, 300, 400}) pickat(x, 100, 0);
    ASSERT_EQ(picks.npick, 3);
    atdel();
    for (int i : {a, c1, c2, b}) EXPECT_LE(molat.disprad[i], kDeletedRadius) << i;
    EXPECT_EQ(status(), "  2 Atom(s) has been deleted !");
    EXPECT_NE(trimmedListing().find("\n The following Atom(s) has been deleted :\n C(1)  O(2)\n"), std::string::npos)
        << listing();
    EXPECT_EQ(picks.npick, 3);  // the pick list stays
}

TEST_F(PickTest, CancelInTheColourPickerEndsOnlyThatChangeColour) {
    const int a = addAtom("C(1)", 100, 100, 5);
    const int b = addAtom("O(2)", 150, 100, 5, 2);
    screen::chr2tab.count = 2;
    screen::chr2tab.item[0] = "C ";
    screen::chr2tab.item[1] = "O ";
    const std::vector<std::array<int, 2>> box = {{50, 50}, {200, 53}, {203, 150}, {52, 146}};
    ASSERT_EQ(drawPolygon(box), 1);
    // The Select menu's bar is up while the picker is open.
    screen::setCurrentMenu(5);
    screen::menubar();
    script_->clickControl("Cancel");
    int mode = 5;
    atsel(mode);
    EXPECT_TRUE(script_->scriptDone());
    EXPECT_EQ(mode, 5);
    EXPECT_EQ(status(), " No Atom changed !");
    EXPECT_EQ(molat.colour[a], 3);
    EXPECT_EQ(molat.colour[b], 3);
    // The next Change colour asks again: Reset gives the species colours.
    script_->clickControl("Reset");
    atsel(mode);
    EXPECT_TRUE(script_->scriptDone());
    EXPECT_EQ(status(), "   2 Atom(s) has been changed !");
    EXPECT_EQ(molat.colour[a], screen::palette.drawuse[1]);
    EXPECT_EQ(molat.colour[b], screen::palette.drawuse[2]);
}

}  // namespace
}  // namespace zix::model
