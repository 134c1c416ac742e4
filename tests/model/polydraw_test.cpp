// Plot style 7 drawn off-screen: the octahedra of rock salt with the atoms
// on the tetrahedral sites as balls, against a golden picture and by
// properties that do not depend on it (the nearest face's shade, a square
// face filled whole and lit when it faces the viewer), and a full vertex
// table reported while the run goes on.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "control/runctl.h"
#include "lists/crystal_lists.h"
#include "lists/peak_list.h"
#include "model/cell.h"
#include "model/draw.h"
#include "model/ellipsoid.h"
#include "model/measure.h"
#include "model/fit.h"
#include "model/plotstyle.h"
#include "model/polydraw.h"
#include "model/transforms.h"
#include "model/view.h"
#include "screen/palette.h"
#include "screen/xwstate.h"
#include "tests/model/picture_fixture.h"
#include "tests/phasing/group_of.h"
#include "tests/screen/screen_fixture.h"

namespace zix::model {
namespace {

constexpr double kSalt = 5.64;
constexpr int kFaceColour = 3;

struct Atom {
    const char* label;
    int species;
    Vec3 frac;
};
const Atom kAtoms[] = {{"NA(1)", 1, {0, 0, 0}}, {"CL(1)", 2, {0.5, 0, 0}}, {"LI(1)", 3, {0.25, 0.25, 0.25}}};

class PolyPicture7 : public screen::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        openWindow(720, 460);
        testing::useModelColours();
        testing::setSpecies({{"NA", 11, 1.54f}, {"CL", 17, 0.99f}, {"LI", 3, 1.34f}});
        const float rad[] = {0, 1.54f, 0.99f, 1.34f};
        storeCellGeometry(cellGeometry({kSalt, kSalt, kSalt, 90.0, 90.0, 90.0}));
        const int n = 3;
        lists::pktab.npk = n;
        for (int i = 1; i <= n; ++i) {
            const Atom& a = kAtoms[i - 1];
            lists::pktab.x[i] = static_cast<float>(a.frac[0]);
            lists::pktab.y[i] = static_cast<float>(a.frac[1]);
            lists::pktab.z[i] = static_cast<float>(a.frac[2]);
            lists::pktab.code[i] = 100 * a.species;
            molat.xyz[i] = mxv3(molcel.orth, a.frac);
            std::string l = a.label;
            l.resize(8, ' ');
            std::copy(l.begin(), l.end(), molat.label[i].begin());
            molat.disprad[i] = rad[a.species] / 3.0;
            molat.bondrad[i] = 2.0 * rad[a.species];
            molat.colour[i] = screen::palette.drawuse[a.species];
            molat.srcatom[i] = i;
            molat.genop[i] = 1;
            molat.order[i] = i;
        }
        molat.natoms = n;
        molsym.natoms0 = n;
    }
    // The picture of the Na polyhedron with the given ligands, the other
    // atoms beside it, shown and drawn; turned about x and y when asked.
    void show(const std::vector<Vec3>& ligands, double turnX, double turnY, bool onlyOrigin = false) {
        PolyFrame f = polyFrame({kSalt, kSalt, kSalt, 90, 90, 90}, packingSymmetry(testing::groupOf("f m -3 m")));
        if (onlyOrigin) {
            // A box about the origin: one placement, no lone atom.
            f.box = {-0.1, -0.1, -0.1, 0.1, 0.1, 0.1};
            f.cells = {1, 1, 1};
        }
        PolyhedronSpec na;
        na.centre = kAtoms[0].frac;
        na.centreSource = 1;
        na.ligands = ligands;
        na.ligandSources.assign(ligands.size(), 2);
        na.colour = kFaceColour;
        std::vector<unsigned char> used{0, 1, 1, 0};
        const std::vector<LoneAtom> lone = loneAtoms(used);
        keepModelLooks();
        showPolyPicture(buildPolyPicture(f, std::span(&na, 1), lone));
        Mat3 m = kIdentity;
        if (turnX != 0.0) rotate(turnX, 1, m);
        if (turnY != 0.0) rotate(turnY, 2, m);
        molview.frameon = 1;
        molbox();
        int flag = 1;
        redraw(1, flag);
    }
    int pixel(int x, int y) const { return screen::xwstate.canvas.pixels()[y * 720 + x]; }
    static std::vector<Vec3> octahedron() {
        return {{0.5, 0, 0}, {-0.5, 0, 0}, {0, 0.5, 0}, {0, -0.5, 0}, {0, 0, 0.5}, {0, 0, -0.5}};
    }
};

TEST_F(PolyPicture7, RockSaltOctahedraAgainstTheGoldenPicture) {
    show(octahedron(), 20.0, 30.0);
    EXPECT_EQ(molbnd.pstyle, 7);
    EXPECT_EQ(polydsp.on, 1);
    EXPECT_EQ(molat.natoms, 148);
    testing::expectGoldenPicture(dir_, "polyhedra_rocksalt");
    // The face drawn last whose centre nothing drawn after it covers: its
    // centre pixel in the face's colour, or the darker variant when the
    // face is turned from the light.
    std::vector<Vec3> view;
    for (int k = 1; k <= molat.natoms; ++k) view.push_back(molat.xyz[k]);
    const auto order = polysrt(polydsp.picture, view, molview.perspd);
    const auto& faces = polydsp.picture.faces;
    auto centre = [&](int f) {
        int x = 0, y = 0;
        for (int v : faces[static_cast<size_t>(f)]) {
            x += molat.scrpos[v + 1][0];
            y += molat.scrpos[v + 1][1];
        }
        const int n = static_cast<int>(faces[static_cast<size_t>(f)].size());
        return std::array<int, 2>{x / n, y / n};
    };
    // Whether the pixel lies within a few pixels of a face's polygon or a ball.
    auto near = [&](const PolyTriangle& t, std::array<int, 2> p) {
        if (t.face < 0) {
            const auto& s = molat.scrpos[triangleVertices(polydsp.picture, t)[0] + 1];
            return std::hypot(p[0] - s[0], p[1] - s[1]) <= s[2] + 3;
        }
        const auto& f = faces[static_cast<size_t>(t.face)];
        int inside = 0;
        for (size_t i = 0; i < f.size(); ++i) {
            const auto& a = molat.scrpos[f[i] + 1];
            const auto& b = molat.scrpos[f[(i + 1) % f.size()] + 1];
            const double cr = double(b[0] - a[0]) * (p[1] - a[1]) - double(b[1] - a[1]) * (p[0] - a[0]);
            inside += cr > 0 ? 1 : cr < 0 ? -1 : 0;
        }
        return std::abs(inside) >= static_cast<int>(f.size()) - 1;
    };
    int checked = 0;
    for (size_t k = order.size(); k-- > 0 && checked == 0;) {
        if (order[k].face < 0) continue;
        const auto p = centre(order[k].face);
        bool covered = false;
        for (size_t later = k + 1; later < order.size() && !covered; ++later)
            covered = order[later].face != order[k].face && near(order[later], p);
        if (covered) continue;
        const auto& f = faces[static_cast<size_t>(order[k].face)];
        std::vector<Vec3> corners;
        for (int v : f) corners.push_back(molat.xyz[v + 1]);
        const int b = faceBrightness(corners);
        EXPECT_EQ(pixel(p[0], p[1]), b < 50 ? kFaceColour + 16 : kFaceColour);
        ++checked;
    }
    EXPECT_EQ(checked, 1);
    // The vertices are the model's atoms, labelled with their source atoms.
    EXPECT_EQ(std::string(molat.label[1].data(), 5), "CL(1)");
    EXPECT_EQ(std::string(molat.label[148].data(), 5), "LI(1)");
    // Leaving the picture gives the unexpanded model its looks back.
    restoreModelLooks();
    EXPECT_EQ(std::string(molat.label[1].data(), 5), "NA(1)");
}

TEST_F(PolyPicture7, ASquareFaceFacingTheViewerIsFilledWholeAndLit) {
    // Four ligands in the a-b plane, the view down c: one square per
    // placement, each seen face on.
    show({{0.5, 0, 0}, {-0.5, 0, 0}, {0, 0.5, 0}, {0, -0.5, 0}}, 0.0, 0.0);
    ASSERT_FALSE(polydsp.picture.faces.empty());
    const auto& face = polydsp.picture.faces.back();
    ASSERT_EQ(face.size(), 4u);
    int x = 0, y = 0;
    for (int v : face) {
        x += molat.scrpos[v + 1][0];
        y += molat.scrpos[v + 1][1];
    }
    // The centre of the square lies on the diagonal of its fan.
    x /= 4;
    y /= 4;
    EXPECT_EQ(pixel(x, y), kFaceColour);
    EXPECT_EQ(pixel(x + 3, y + 2), kFaceColour);
}

TEST_F(PolyPicture7, AFullVertexTableIsReportedAndTheRunGoesOn) {
    // Two atoms beside the octahedra on general positions: more images
    // than the vertex table holds.
    lists::pktab.x[3] = 0.11f;
    lists::pktab.y[3] = 0.07f;
    lists::pktab.z[3] = 0.31f;
    lists::pktab.npk = 4;
    lists::pktab.x[4] = 0.21f;
    lists::pktab.y[4] = 0.13f;
    lists::pktab.z[4] = 0.02f;
    lists::pktab.code[4] = 300;
    molat.label[4] = molat.label[3];
    molat.disprad[4] = molat.disprad[3];
    molat.colour[4] = molat.colour[3];
    molat.srcatom[4] = 4;
    molat.natoms = molsym.natoms0 = 4;
    script_->clickControl("OK");  // the message box of the warning
    show(octahedron(), 20.0, 30.0);
    EXPECT_EQ(molat.natoms, kMaxPolyVertices);
    EXPECT_EQ(polydsp.picture.fault, PolyFault::vertices);
    const std::string out = listing();
    EXPECT_NE(out.find("parameter mxa or mxx too low"), std::string::npos) << out;
    EXPECT_NE(out.find("2000"), std::string::npos) << out;
    EXPECT_EQ(control::runctl.errorsReported, 0);
}


TEST_F(PolyPicture7, ThePreviewOutlinesTheFacesAndKeepsTheirSides) {
    // Six chlorine atoms around the sodium atom as atoms 4..9 of the model.
    const std::vector<Vec3> cl = {{0.5, 0, 0}, {-0.5, 0, 0}, {0, 0.5, 0}, {0, -0.5, 0}, {0, 0, 0.5}, {0, 0, -0.5}};
    std::vector<int> atoms;
    for (int k = 0; k < 6; ++k) {
        const int i = 4 + k;
        molat.xyz[i] = mxv3(molcel.orth, cl[static_cast<size_t>(k)]);
        molat.label[i] = molat.label[2];
        molat.disprad[i] = molat.disprad[2];
        molat.colour[i] = molat.colour[2];
        molat.srcatom[i] = 2;
        molat.order[i] = i;
        atoms.push_back(i);
    }
    molat.natoms = 9;
    Mat3 m = kIdentity;
    rotate(20.0, 1, m);
    rotate(30.0, 2, m);
    molbnd.pstyle = 2;
    molbox();
    int flag = 0;
    redraw(1, flag);
    const Hull hull = convexHull(polyFrame({kSalt, kSalt, kSalt, 90, 90, 90}, {}).orth, cl);
    ASSERT_EQ(hull.faces.size(), 8u);
    EXPECT_EQ(polyPreview(hull, atoms, 5), 24);
    ASSERT_EQ(polydsp.bonds.size(), 24u);
    for (const auto& b : polydsp.bonds) {
        EXPECT_GE(b[0], 4);
        EXPECT_LE(b[1], 9);
        EXPECT_EQ(pixel(molat.scrpos[b[0]][0], molat.scrpos[b[0]][1]), 5);
    }
}

TEST_F(PolyPicture7, SticksShowTheSidesOfTheFaces) {
    // One square seen face on: its sides in colour 1, its fan's diagonal
    // not drawn.
    show({{0.5, 0, 0}, {-0.5, 0, 0}, {0, 0.5, 0}, {0, -0.5, 0}}, 0.0, 0.0, true);
    ASSERT_EQ(molat.natoms, 4);
    molview.frameon = 0;
    molbnd.pstyle = 1;
    plotopt.lblon = 0;
    int flag = 0;
    redraw(1, flag);
    const auto& face = polydsp.picture.faces.back();
    ASSERT_EQ(face.size(), 4u);
    auto at = [&](int v) { return molat.scrpos[face[static_cast<size_t>(v)] + 1]; };
    // The midpoint of the side from corner 0 to corner 1 and the centre of the square.
    EXPECT_EQ(pixel((at(0)[0] + at(1)[0]) / 2, (at(0)[1] + at(1)[1]) / 2), 1);
    const int cx = (at(0)[0] + at(2)[0]) / 2, cy = (at(0)[1] + at(2)[1]) / 2;
    EXPECT_NE(pixel(cx, cy), 1);
}

TEST_F(PolyPicture7, TheWindowsStyleDialogDrivesTheAction) {
    molbnd.pstyle = 2;
    std::array<int, 2> state{2, 0};
    int packed = 0;
    // Cancel: nothing changes.
    script_->clickControl("Sticks & Balls").clickControl("Cancel");
    plotsty(1, state, packed, 1, nullptr);
    EXPECT_TRUE(script_->scriptDone());
    EXPECT_EQ(molbnd.pstyle, 2);
    // A style and OK.
    script_->clickControl("Sticks & Balls").clickControl("OK");
    plotsty(1, state, packed, 1, nullptr);
    EXPECT_TRUE(script_->scriptDone());
    EXPECT_EQ(molbnd.pstyle, 3);
    EXPECT_EQ(state[0], 3);
    // Polyhedra without a session to run: left with none, the simple style.
    script_->clickControl("Polyhedra").clickControl("OK");
    plotsty(1, state, packed, 1, nullptr);
    EXPECT_EQ(molbnd.pstyle, 2);
    EXPECT_EQ(state, (std::array<int, 2>{2, 0}));
}

// The plot style action with a scripted dialog: each call of the dialog
// takes the next change of the words and the next way to end.
struct ScriptedDialog {
    std::vector<std::function<void(StyleWords&)>> changes;
    std::vector<StyleDialogEnd> ends;
    int calls = 0;
    StyleDialogEnd operator()(StyleWords& w) {
        const size_t k = static_cast<size_t>(calls++);
        if (k < changes.size() && changes[k]) changes[k](w);
        return k < ends.size() ? ends[k] : StyleDialogEnd::ok;
    }
};

TEST_F(PolyPicture7, LeavingThePolyhedraStyleGivesTheModelBack) {
    show(octahedron(), 20.0, 30.0);
    ASSERT_EQ(molat.natoms, 148);
    std::array<int, 2> state{7, 1};
    int packed = 0;
    auto dialog = std::make_shared<ScriptedDialog>();
    dialog->changes = {[](StyleWords& w) { w.style = 3; }};
    plotsty(1, state, packed, 1, {[dialog](StyleWords& w) { return (*dialog)(w); }, nullptr});
    EXPECT_EQ(molbnd.pstyle, 3);
    EXPECT_EQ(polydsp.on, 0);
    EXPECT_EQ(molat.natoms, 3);
    EXPECT_EQ(std::string(molat.label[1].data(), 5), "NA(1)");
    EXPECT_EQ(std::string(molat.label[2].data(), 5), "CL(1)");
    EXPECT_NEAR(molat.disprad[2], 0.99 / 3.0, 1e-6);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(molat.colour[i], screen::palette.drawuse[i]) << i;
        EXPECT_EQ(molat.srcatom[i], i);
    }
    EXPECT_NEAR(molat.bondrad[1], 2 * 1.54, 1e-6);
    EXPECT_EQ(state, (std::array<int, 2>{3, 0}));
}

TEST_F(PolyPicture7, ChoosingPolyhedraRunsTheSession) {
    molbnd.pstyle = 2;
    setPackingWord(1);
    setNeighbourSearchWords(1, 0);
    std::array<int, 2> state{2, 0};
    int packed = 0, given = 0;
    auto choose7 = [](StyleWords& w) {
        w.style = 7;
        return StyleDialogEnd::ok;
    };
    // Built: the state says so, the symmetry option went to the caller.
    plotsty(1, state, packed, 1, {choose7, [&](int style) {
                                      given = style;
                                      molbnd.pstyle = 7;
                                      return 0;
                                  }});
    EXPECT_EQ(given, 7);
    EXPECT_EQ(packed, 1);
    EXPECT_EQ(state, (std::array<int, 2>{7, 1}));
    // Left with no polyhedron: the simple style and the unexpanded model.
    molbnd.pstyle = 2;
    plotsty(1, state, packed, 1, {choose7, [](int) { return -2; }});
    EXPECT_EQ(molbnd.pstyle, 2);
    EXPECT_EQ(molview.packed, 0);
    EXPECT_EQ(nbrlist.polyhedra, 0);
    EXPECT_EQ(state, (std::array<int, 2>{2, 0}));
    EXPECT_EQ(molat.natoms, 3);
    // Cancel: no session.
    given = 0;
    plotsty(1, state, packed, 1, {[](StyleWords& w) {
                                      w.style = 7;
                                      return StyleDialogEnd::cancel;
                                  },
                                  [&](int style) {
                                      given = style;
                                      return 0;
                                  }});
    EXPECT_EQ(given, 0);
}

TEST_F(PolyPicture7, TheNewPeakSessionCannotHavePolyhedra) {
    molbnd.pstyle = 3;
    std::array<int, 2> state{3, 0};
    int packed = 0;
    bool session = false;
    script_->clickControl("OK");
    plotsty(1, state, packed, 2, {[](StyleWords& w) {
                                      w.style = 7;
                                      return StyleDialogEnd::ok;
                                  },
                                  [&](int) {
                                      session = true;
                                      return 0;
                                  }});
    EXPECT_FALSE(session);
    EXPECT_EQ(molbnd.pstyle, 3);
    // Shown only: a refused choice does not make the run end in error.
    EXPECT_EQ(control::runctl.errorsReported, 0);
    EXPECT_EQ(listing().find("Cannot select Polyhedra"), std::string::npos);
}

TEST_F(PolyPicture7, MonochromeSwitchesThePalettesAndWritesOnlyTheirNumber) {
    molbnd.pstyle = 3;
    std::array<int, 2> state{3, 0};
    int packed = 0;
    auto mono = [](int on) {
        return PlotStyleCalls{[on](StyleWords& w) {
                                  w.mono = on;
                                  return StyleDialogEnd::ok;
                              },
                              nullptr};
    };
    struct Case {
        int start, whileMono, after;
    };
    for (const Case c : {Case{2, 3, 2}, Case{1, 3, 1}, Case{4, 3, 1}, Case{3, 3, 1}}) {
        SCOPED_TRACE(c.start);
        int status = 0;
        screen::palette.cur = c.start;
        screen::palsave(status);
        const std::string before = screen::fileText(palfile_);
        plotsty(1, state, packed, 1, mono(1));
        EXPECT_EQ(screen::palette.cur, c.whileMono);
        EXPECT_EQ(plotopt.mono, 1);
        // The file differs in its first line, the palette number, alone.
        const std::string during = screen::fileText(palfile_);
        EXPECT_EQ(during.substr(during.find('\n')), before.substr(before.find('\n')));
        EXPECT_EQ(std::stoi(during.substr(0, during.find('\n'))), c.whileMono);
        plotsty(1, state, packed, 1, mono(0));
        EXPECT_EQ(screen::palette.cur, c.after);
        EXPECT_EQ(plotopt.mono, 0);
    }
}

TEST_F(PolyPicture7, RedrawsOnlyWhatChanged) {
    molbnd.pstyle = 3;
    molbox();
    int flag = 0;
    redraw(1, flag);
    std::array<int, 2> state{3, 0};
    int packed = 0;
    // A mark in a corner of the drawing area that a redraw wipes.
    auto mark = [&] { gpoint(120, 20, 14); };
    auto marked = [&] { return pixel(120, 20) == 14; };
    mark();
    plotsty(1, state, packed, 1, {[](StyleWords&) { return StyleDialogEnd::ok; }, nullptr});
    EXPECT_TRUE(marked()) << "the same style again redraws";
    // The redraw key opens the dialog again; the probability then changed.
    auto dialog = std::make_shared<ScriptedDialog>();
    dialog->changes = {[](StyleWords& w) { w.probability = 0.6; }, [](StyleWords& w) { w.probability = 0.5; }};
    dialog->ends = {StyleDialogEnd::redraw, StyleDialogEnd::ok};
    plotopt.probab = 0.7;
    plotsty(1, state, packed, 1, {[dialog](StyleWords& w) { return (*dialog)(w); }, nullptr});
    EXPECT_EQ(dialog->calls, 2);
    EXPECT_EQ(plotopt.probab, 0.5);
    EXPECT_EQ(plotopt.probfac, probfac(0.5));
    EXPECT_FALSE(marked());
    // The labels switched off: redrawn.
    mark();
    plotsty(1, state, packed, 1, {[](StyleWords& w) {
                                      w.labels = 0;
                                      return StyleDialogEnd::ok;
                                  },
                                  nullptr});
    EXPECT_FALSE(marked());
}

}  // namespace
}  // namespace zix::model
