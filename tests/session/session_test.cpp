// The session's dialogs on the scripted off-screen window: the list
// selection and Undelete, the value bar, the mouse rotation and the
// numbered picture names of the hard copy.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lists/crystal_lists.h"
#include "lists/peak_list.h"
#include "model/cell.h"
#include "model/draw.h"
#include "model/store.h"
#include "model/transforms.h"
#include "model/view.h"
#include "screen/menus.h"
#include "screen/menutab.h"
#include "screen/palette.h"
#include "screen/screen.h"
#include "control/autocont.h"
#include "control/runctl.h"
#include "session/listsel.h"
#include "session/restart.h"
#include "tests/common/jobqueue.h"
#include "session/session.h"
#include "session/valbar.h"
#include "tests/screen/screen_fixture.h"

namespace zix::session {
namespace {

// A few atoms of the example structure in the model store.
class SessionWindow : public screen::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        openWindow(720, 460);
        screen::grfgeom.modelup = 1;
        int status = 0;
        screen::palread(status);
        screen::applyPaletteRoles();
        auto& cc = lists::celcon;
        cc.nsp = 2;
        cc.sym[1] = "C ";
        cc.sym[2] = "O ";
        cc.atnum[1] = 6;
        cc.atnum[2] = 8;
        cc.rad[1] = 0.77f;
        cc.rad[2] = 0.66f;
        model::storeCellGeometry(model::cellGeometry({7.9754, 10.7302, 14.8455, 90.0, 101.547, 90.0}));
        const model::Vec3 frac[] = {{0.33, 0.55, 0.93}, {0.50, 0.48, 0.84}, {0.24, 0.36, 0.85}, {0.30, 0.24, 0.87}};
        auto& m = model::molat;
        for (int i = 1; i <= 4; ++i) {
            m.xyz[i] = model::mxv3(model::molcel.orth, frac[i - 1]);
            std::string l = "C(" + std::to_string(i) + ")";
            l.resize(8, ' ');
            std::copy(l.begin(), l.end(), m.label[i].begin());
            m.disprad[i] = 0.25;
            m.bondrad[i] = 1.54;
            m.colour[i] = 1;
            m.srcatom[i] = i;
            m.genop[i] = 1;
            m.order[i] = i;
        }
        m.natoms = 4;
        model::molsym.natoms0 = 4;
        model::molbnd.pstyle = 2;
        model::molview.fitmode = 0;
        model::molbox();
        // The session's main menu stands at the left, as the dialogs expect.
        screen::setCurrentMenu(1);
        int n = 0;
        screen::menulist(0, 1, n);
    }
    std::string label(int i) const { return std::string(model::molat.label[i].data(), 4); }
};

TEST_F(SessionWindow, UndeleteOffersOnlyTheAtomsTheUserDeleted) {
    auto& m = model::molat;
    m.disprad[2] = -10.25;   // deleted by the user
    m.disprad[3] = -100.0;   // a peak hidden by Save or Exit
    m.disprad[4] = -0.25;    // hidden
    ListRequest q;
    q.kind = kListDeleted;
    const ListItems items = listItems(q);
    ASSERT_EQ(items.values.size(), 1u);
    EXPECT_EQ(items.values[0], 2);
    EXPECT_EQ(items.texts[0].substr(0, 5), "   C2");

    // ALL shows it again; the hidden peak and the hidden atom stay as they are.
    script_->waitUntil([] { return screen::dlglev.level == 2; }).clickControl("ALL");
    EXPECT_EQ(undel(70, 141, 60, 300, "Undelete"), 2);
    EXPECT_DOUBLE_EQ(m.disprad[2], 0.25);
    EXPECT_DOUBLE_EQ(m.disprad[3], -100.0);
    EXPECT_DOUBLE_EQ(m.disprad[4], -0.25);
    EXPECT_NE(listing().find(" The following Atom(s) has been un-deleted :\n C2"), std::string::npos) << listing();

    // Nothing left to undelete: the warning, and Cancel.
    script_->waitUntil([] { return screen::dlglev.level == 2; }).clickControl("OK");
    EXPECT_EQ(undel(70, 141, 60, 300, "Undelete"), 3);
}

TEST_F(SessionWindow, ListSelectionScrollsEndsOnEscAndGivesAllOnAll) {
    ListRequest q;
    q.x1 = 100;
    q.y1 = 40;
    q.y2 = 200;  // far fewer rows than items
    q.itemWidth = 120;
    q.title = "Pick";
    q.kind = kListCaller;
    for (int i = 1; i <= 30; ++i) q.texts.push_back("  item " + std::to_string(i));
    auto inList = [] { return screen::dlglev.level == 2; };
    std::vector<int> buttonNumbers;
    auto noteButtons = [&] {
        const int base = screen::dlglev.last[1];
        for (int n = base + 1; n <= screen::dlglev.last[2]; ++n)
            if (screen::ctltab.caption[n] == "OK" || screen::ctltab.caption[n] == "ALL" || screen::ctltab.caption[n] == "Cancel")
                buttonNumbers.push_back(n - base);
    };

    // Esc is Cancel: nothing marked at the start, nothing chosen.
    script_->waitUntil(inList).call(noteButtons).key(27);
    ListChoice c = listsel(q);
    EXPECT_EQ(c.result, 3);
    EXPECT_TRUE(c.chosen.empty());
    EXPECT_EQ(buttonNumbers, (std::vector<int>{8, 9, 10}));

    // ALL returns every item whether marked or not.
    script_->waitUntil(inList).clickControl("ALL");
    c = listsel(q);
    EXPECT_EQ(c.result, 2);
    ASSERT_EQ(c.chosen.size(), 30u);
    EXPECT_EQ(c.chosen.front(), 1);
    EXPECT_EQ(c.chosen.back(), 30);

    // One down on the scroll bar, then the first row shown is item 2.
    int rowX = 0, rowY = 0, downX = 0, downY = 0;
    script_->waitUntil(inList).call([&] {
        const int base = screen::dlglev.last[1];
        rowX = (screen::ctltab.x1[base + 2] + screen::ctltab.x2[base + 2]) / 2 - 20;
        rowY = screen::ctltab.y1[base + 2] + 5;
        downX = (screen::ctltab.x1[base + 7] + screen::ctltab.x2[base + 7]) / 2;
        downY = (screen::ctltab.y1[base + 7] + screen::ctltab.y2[base + 7]) / 2;
        script_->click(downX, downY).click(rowX, rowY).clickControl("OK");
    });
    c = listsel(q);
    EXPECT_EQ(c.result, 1);
    EXPECT_EQ(c.chosen, (std::vector<int>{2}));

    // Without the scroll bar the buttons keep their numbers.
    q.texts.resize(3);
    buttonNumbers.clear();
    script_->waitUntil(inList).call(noteButtons).clickControl("Cancel");
    c = listsel(q);
    EXPECT_EQ(c.result, 3);
    EXPECT_EQ(buttonNumbers, (std::vector<int>{8, 9, 10}));
}

TEST_F(SessionWindow, ValueBarStepsTheValueAndReportsTheAxisButtons) {
    Options opt{};
    int firstbar = 1;
    double value = 5.0;
    auto onBar = [] { return screen::dlglev.level == 2; };
    // The bar's right arrow steps by 1, then "Y+" ends the call with its number.
    int arrowX = 0, arrowY = 0;
    script_->waitUntil(onBar).call([&] {
        const int base = screen::dlglev.last[1];
        const int right = base + 1 + 5;  // the value field, then the bar's five parts
        arrowX = (screen::ctltab.x1[right] + screen::ctltab.x2[right]) / 2;
        arrowY = (screen::ctltab.y1[right] + screen::ctltab.y2[right]) / 2;
        script_->click(arrowX, arrowY).click(arrowX, arrowY).clickControl("Y+");
    });
    EXPECT_EQ(valset(1, "Rot.", 0.0, 180.0, value, firstbar, opt, 0), 4);
    EXPECT_DOUBLE_EQ(value, 7.0);
    EXPECT_EQ(firstbar, 0);
    // An axis button leaves the bar; Cancel clears it.
    script_->waitUntil(onBar).clickControl("X-");
    EXPECT_EQ(valset(1, "Rot.", 0.0, 180.0, value, firstbar, opt, 0), 1);
    EXPECT_EQ(firstbar, 0);
    script_->waitUntil(onBar).clickControl("Cancel");
    EXPECT_EQ(valset(0, "Shift", 0.0, 100.0, value, firstbar, opt, 0), -27);
    EXPECT_EQ(firstbar, 1);
}

TEST_F(SessionWindow, LeftDragOfHalfTheWindowHeightTurnsByNinetyDegrees) {
    const int h = screen::grfgeom.height;
    model::Mat3 m{1, 0, 0, 0, 1, 0, 0, 0, 1};
    const model::Vec3 before = model::molat.xyz[1];
    const model::Vec3 other = model::molat.xyz[2];
    auto distance = [](const model::Vec3& a, const model::Vec3& b) {
        return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
    };
    const double d0 = distance(before, other);
    // The drag steps as the event wait reports them: a third, then half
    // the height to the right; each step turns from the picture at the press.
    screen::xwevent.button = 1;
    screen::evdrag.px = 300;
    screen::evdrag.py = 200;
    int moved = 0, dx = 0, dy = 0;
    screen::evdrag.moved = 1;
    clearDragWords();
    dragrot(300 + h / 3, 200, moved, m, dx, dy);
    dragrot(300 + h / 2, 200, moved, m, dx, dy);
    EXPECT_EQ(moved, 1);
    // Half the height to the right: a quarter turn about the screen's y axis.
    const model::Mat3 v = model::viewOrientation().v;
    EXPECT_NEAR(v[0], 0.0, 1e-6);                       // x goes to -z or +z
    EXPECT_NEAR(std::abs(v[2]), 1.0, 1e-6);
    EXPECT_NEAR(v[4], 1.0, 1e-6);                       // y stays
    EXPECT_NEAR(distance(model::molat.xyz[1], model::molat.xyz[2]), d0, 1e-9);
    // The release ends the drag in the plot style the drag began with.
    screen::evdrag.moved = 0;
    screen::evdrag.savedstyle = 5;
    dragrot(300 + h / 2, 200, moved, m, dx, dy);
    EXPECT_EQ(moved, 0);
    EXPECT_EQ(model::molbnd.pstyle, 5);
}


TEST_F(SessionWindow, RestartWithoutSetsOrWithoutRoomLeavesTheJobAsItIs) {
    using testing::Cmd;
    const testing::Job job{{control::cmdFourier, {"set 1"}}, {control::cmdMenu, {"shel"}}, {control::cmdEnd, {}}};
    testing::setjob(job, 2);
    auto boxUp = [] { return screen::dlglev.level == 2; };
    // No sets of phases: the message, and the session goes on.
    script_->waitUntil(boxUp).clickControl("OK");
    int mode = -1;
    ManRestart(mode);
    EXPECT_EQ(mode, 4);
    EXPECT_EQ(testing::getjob(), job);
    EXPECT_NE(listing().find("Cannot restart. No sets of phases"), std::string::npos) << listing();
    // A job filled to its limit: the message, the job unchanged, no restart.
    testing::Job full;
    full.push_back({control::cmdPhase, {}});
    for (int i = 2; i < 200; ++i) full.push_back({control::cmdHistory, {}});
    full.push_back({control::cmdMenu, {}});
    testing::setjob(full, 200);
    script_->waitUntil(boxUp).clickControl("OK");
    control::setRestartWord(0);
    EXPECT_FALSE(queueRestart(3, -1));
    EXPECT_EQ(testing::getjob(), full);
    EXPECT_EQ(control::jobq.curpos, 200);
    EXPECT_EQ(control::runctl.restart, 0);
    // With room: the Fourier with its set and cycles in front of "%menu".
    testing::setjob(job, 2);
    EXPECT_TRUE(queueRestart(3, 5));
    EXPECT_EQ(testing::getjob(), (testing::Job{job[0], {control::cmdFourier, {"set        3", "recycle    5"}}, job[1], job[2]}));
    EXPECT_EQ(control::runctl.restart, 2);
}

TEST(PictureNames, NumberedNamesKeepTheFolderAndTheWholeName) {
    const testing::ScratchDir scratch("zfn", "/tmp");
    const auto dir = scratch.path();
    auto touch = [](const std::filesystem::path& p) { std::ofstream(p) << "x"; };
    // Free: the name itself.
    EXPECT_EQ(freefn((dir / "struct.bmp").string()), (dir / "struct.bmp").string());
    touch(dir / "struct.bmp");
    EXPECT_EQ(freefn((dir / "struct.bmp").string()), (dir / "struct01.bmp").string());
    touch(dir / "struct01.bmp");
    EXPECT_EQ(freefn((dir / "struct.bmp").string()), (dir / "struct02.bmp").string());
    touch(dir / "molecule.bmp");
    EXPECT_EQ(freefn((dir / "molecule.bmp").string()), (dir / "molecu01.bmp").string());
    touch(dir / "picture");
    EXPECT_EQ(freefn((dir / "picture").string()), (dir / "pictur01.").string());
    // Every number taken: the plain name, for the overwrite question.
    for (int i = 1; i <= 99; ++i) touch(dir / ((i < 10 ? "pictur0" : "pictur") + std::to_string(i) + "."));
    EXPECT_EQ(freefn((dir / "picture").string()), (dir / "picture").string());
}

}  // namespace
}  // namespace zix::session
