// The model session over the solved example in window mode (the scripted
// off-screen display inside the test process): "%menu" hands the window to
// the session, whose Exit, Restart and the frame keys are driven as a user
// would.
#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "control/runctl.h"
#include "control/stop.h"
#include "lists/crystal_lists.h"
#include "lists/layout/atoms.h"
#include "lists/liststore.h"
#include "lists/strfile.h"
#include "lists/peak_list.h"
#include "lists/refl_lists.h"
#include "lists/workstore.h"
#include "platform/canvas.h"
#include "screen/xwstate.h"
#include "platform/text.h"
#include "refine/update_model.h"
#include "model/store.h"
#include "model/window.h"
#include "platform/display_offscreen.h"
#include "platform/units.h"
#include "program/mainprg.h"
#include "screen/menutab.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "tests/common/jobrun.h"
#include "tests/common/scratch.h"
#include "tests/common/sectionjob.h"
#include "tests/screen/screen_fixture.h"

namespace zix {
namespace {

// The tests drive the interactive session inside the test process: the fixture builds a run
// directory and a home directory, gives the window layer a scripted display and runs the main
// program on it. A script only queues steps, so its lambdas run later, while the program is
// running, and hand what they see to the assertions through captured locals. Every click that
// needs a certain screen stands behind a wait for that screen. Afterwards the tests look at the
// exit code and, case by case, at the listing, the pictures and the structure file.
const char* kJob =
    "%structure s\n"
    "%initialize\n"
    "%job example\n"
    "%window\n"
    "%data\n"
    "cell 7.9754 10.7302 14.8455 90 101.547 90\n"
    "spac p 21/c\n"
    "cont c 60 h 60 n 4 o 8\n"
    "fosq\n"
    "refl example.hkl\n"
    "%continue\n";

// The main menu stands beside the model: level 1, menu 1, its last button
// the last control.
bool inSession() {
    // The count is tested before the caption, so the caption is looked up only when the menu has
    // at least 18 controls. An open dialog raises the level to 2 and makes this false, which is
    // why it also serves as the wait for a dialog to close.
    const auto& d = screen::dlglev;
    return d.level == 1 && screen::menutab.current == 1 && d.last[1] >= 18 &&
           screen::ctltab.caption[d.last[1]] == "Restore" && screen::grfgeom.busy == 0;
}

// A control of the current level with this caption.
bool shows(const std::string& caption) {
    const auto& d = screen::dlglev;
    const int L = d.level;
    // All levels share one control table, and a level begins one after the last control of the
    // level below. With last[1] = 18 and last[2] = 26 a dialog at level 2 is searched from 19 to
    // 26, so a button of the main menu with the same caption does not count.
    for (int n = L > 1 ? d.last[L - 1] + 1 : 1; n <= d.last[L]; ++n)
        if (screen::ctltab.caption[n] == caption) return true;
    return false;
}

// The session left by Exit answered YES, then the final click.
void exitAndFinish(platform::ScriptDisplay& s) {
    // Nothing is clicked here, the steps are only appended to the script. "YES" exists only once
    // the question is on the screen, and the last click has to come after the finish text, hence
    // the two waits.
    s.clickControl("Exit")
        .waitUntil([] { return shows("YES"); })
        .clickControl("YES")
        .waitUntil([] { return screen::stattext.text.find("Click to finish !") != std::string::npos; })
        .click(400, 300);
}

// The words of list 5 as the structure file holds them (empty without it).
std::vector<std::uint32_t> list5Words() {
    int times = 0, first = 0, last = 0, hdr = 0, len = 0;
    lists::dirget(5, times, first, last, hdr, len);
    if (first <= 0) return {};
    std::vector<platform::Word> w(static_cast<std::size_t>(len));
    lists::dskrd(first, w, len);
    std::vector<std::uint32_t> out;
    // The words leave as bit patterns, so two copies are equal only if they agree bit for bit. A
    // real number among them has to be recovered with bit_cast, as the restore test does for the
    // atom count.
    for (const auto& x : w) out.push_back(static_cast<std::uint32_t>(x.i()));
    return out;
}

class SessionJob : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir());
        // The temporary stream closes at the end of the statement, so the job file is complete
        // before the program opens it. The job names its reflections without a directory, so
        // example.hkl has to lie beside it.
        std::ofstream(dir() / "s.zix") << kJob;
        std::filesystem::copy_file(std::filesystem::path(ZIX_SOURCE_DIR) / "examples" / "example.hkl",
                                   dir() / "example.hkl");
        home_ = scratch_.path() / "home";
        std::filesystem::create_directories(home_);
        for (const char* n : {"zix97", "Korvane.xen", "Korvane.spg", "Korvane.pal", "Korvane.hlp", "Korvane.cif"})
            std::filesystem::copy_file(std::filesystem::path(ZIX_BIN_DIR) / n, home_ / n);
    }
    std::filesystem::path dir() const { return scratch_.path() / "run"; }

    // Runs the job on a scripted display; script adds the user's steps.
    int run(const std::function<void(platform::ScriptDisplay&)>& script) {
        control::runctl.home = control::padded(home_.string() + "/", 80);
        const auto cwd = std::filesystem::current_path();
        // The working directory belongs to the whole process. It is changed because the job is
        // given by its bare name, and the old one is put back after the run for the tests that
        // follow.
        std::filesystem::current_path(dir());
        screen::clearWindowLayer();
        auto d = std::make_unique<platform::ScriptDisplay>(1280, 1024);
        // The plain pointer is taken before the move, which empties d, and it still points to the
        // same display object afterwards.
        platform::ScriptDisplay* s = d.get();
        screen::setWindowDisplay(std::move(d));
        // The script has to be queued before the program starts, because mainprg returns only when
        // the run is over.
        script(*s);
        control::cfgnam.args = {"s.zix"};
        const int rc = control::runGuarded(&program::mainprg);
        screen::clearWindowLayer();
        std::filesystem::current_path(cwd);
        return rc;
    }
    std::string listing() const { return screen::fileText((dir() / "s.out").string()); }

    // The element symbols of the atoms of the stored list 5.
    std::vector<std::string> storedSymbols() {
        testing::openStructure((dir() / "s.bin").string());
        std::vector<std::string> out;
        lists::startWorkStore();
        // The loaders run in this order and stop at the first one that does not return 0. The
        // result then stays empty, which the caller reports as a failure.
        if (lists::lsql1() == 0 && lists::lsql3() == 0 && lists::lsql5() == 0) {
            for (int k = 0; k < lists::lstdsc.natom; ++k) {
                // Atom records lie one after another: record k starts at atrec + k * atlen, with k
                // counted from 0.
                const lists::WordView r = lists::lsqstore.view(lists::lstdsc.atrec + k * lists::lstdsc.atlen);
                out.push_back(r.get(lists::l5::atom::kSymbol).substr(0, 2));
            }
        }
        lists::closeStructureFile();
        return out;
    }

    testing::ScratchDir scratch_{"zsess", "/tmp"};
    std::filesystem::path home_;
};

TEST_F(SessionJob, ExitAnsweredNoKeepsListFiveAndYesEndsTheRunOk) {
    // The start value -1 can be told from the expected 0, so the later check also proves that the
    // step after "NO" was reached.
    int buttons = 0, restartAfterNo = -1;
    std::string status;
    std::vector<std::uint32_t> before, afterNo;
    const int rc = run([&](platform::ScriptDisplay& s) {
        s.waitUntil(inSession)
            .call([&] {
                buttons = screen::dlglev.last[1];
                status = screen::stattext.text;
                before = list5Words();
                control::setRestartWord(2);  // Exit clears it whatever the answer
            })
            .clickControl("Exit")
            .waitUntil([] { return shows("NO"); })
            .clickControl("NO")
            .waitUntil(inSession)
            .call([&] {
                afterNo = list5Words();
                restartAfterNo = control::runctl.restart;
            })
            .call([&s] { exitAndFinish(s); });
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(buttons, 18);
    EXPECT_NE(status.find(" R = "), std::string::npos) << status;
    EXPECT_EQ(afterNo, before);
    EXPECT_EQ(restartAfterNo, 0);
    EXPECT_NE(listing().find(" ZIX97 ends ok"), std::string::npos);
    const auto symbols = storedSymbols();
    ASSERT_FALSE(symbols.empty());
    for (const auto& sym : symbols) EXPECT_NE(sym, "  ") << "an entry without species in list 5";
}


TEST_F(SessionJob, RestartQueuesTheFourierWithSetThreeInFrontOfMenu) {
    int sessions = 0, sets = 0;
    std::vector<std::string> queued;
    int queuedCode = 0;
    // The display exists only inside run(), but toSetThree is defined out here, so the script
    // stores its address in d before any step can use it.
    platform::ScriptDisplay* d = nullptr;
    auto inRestart = [] { return screen::dlglev.level == 2 && shows("Cancel") && shows("User defined"); };
    // The set arrows of the dialog: up and down are controls 7 and 8.
    auto toSetThree = [&] {
        // The dialog's controls follow those of the main menu in the common table. With 18 menu
        // controls its control 7 is number 25 and its control 8 is number 26.
        const int base = screen::dlglev.last[1];
        std::vector<platform::Word> a1(1000), a2(1000);
        lists::opnl16(a1, a2, sets);
        // This repeats the set the dialog opens at, so that the clicks can be counted. A choice of
        // 99 with 5 stored sets gives 5 and then two clicks down. The inner max keeps the upper
        // bound at 1 or more when no set is stored, as clamp needs.
        int set = std::clamp(lists::pkrun.setch, 1, std::max(sets, 1));
        const int up = base + 7, down = base + 8;
        auto centre = [](int n) {
            return std::make_pair((screen::ctltab.x1[n] + screen::ctltab.x2[n]) / 2,
                                  (screen::ctltab.y1[n] + screen::ctltab.y2[n]) / 2);
        };
        // With only 2 sets stored neither loop goes beyond them: no click is queued, the dialog
        // stays where it is, and the test skips itself at the end.
        for (; set < 3 && set < sets; ++set) d->click(centre(up).first, centre(up).second);
        for (; set > 3; --set) d->click(centre(down).first, centre(down).second);
        d->clickControl("OK").waitUntil(inSession).call([&] {
            ++sessions;
            // The queue is read once the session is back, and the entry just before the current
            // position is the one checked.
            const int c = control::jobq.curpos - 1;
            queuedCode = control::jobq.code[static_cast<std::size_t>(c)];
            int first = 1;
            // The directives of all commands stand in one list counted from 1, so the counts of
            // the earlier commands give the place of this one's first. With counts 2, 0, 1 and c =
            // 3 it is 1 + 2 + 0 = 3.
            for (int i = 1; i < c; ++i) first += control::jobq.ndir[static_cast<std::size_t>(i)];
            for (int k = 0; k < control::jobq.ndir[static_cast<std::size_t>(c)]; ++k)
                queued.push_back(platform::trimmed(control::jobq.dir[static_cast<std::size_t>(first + k)]));
        });
        exitAndFinish(*d);
    };
    const int rc = run([&](platform::ScriptDisplay& s) {
        d = &s;
        // A set number beyond the stored sets opens the dialog at the last set.
        s.waitUntil(inSession)
            .call([&] {
                ++sessions;
                lists::setPeakSetChoice(99);
            })
            .clickControl("Restart")
            .waitUntil(inRestart)
            .call(toSetThree);
    });
    // The number of sets becomes known only inside the dialog, so the skip can be decided only
    // after the run.
    if (sets < 3) GTEST_SKIP() << "the example stored " << sets << " sets of phases";
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(sessions, 2);
    EXPECT_EQ(queuedCode, control::cmdFourier);
    EXPECT_EQ(queued, (std::vector<std::string>{"set        3"}));
    EXPECT_NE(listing().find(" ZIX97 ends ok"), std::string::npos);
}

TEST_F(SessionJob, SavedModelSurvivesRestoreAndAnInterruptedRun) {
    std::vector<std::uint32_t> saved, edited, restored;
    bool savedCopy = false;
    const int rc = run([&](platform::ScriptDisplay& s) {
        s.waitUntil(inSession)
            .clickControl("Save")
            .waitUntil([] { return shows("OK"); })
            .clickControl("OK")
            .waitUntil(inSession)
            .call([&] {
                saved = list5Words();
                int status = 0;
                // The first atom of the model goes.
                std::string label;
                for (int i = 1; i <= model::molat.natoms && label.empty(); ++i) {
                    const auto& l = model::molat.label[static_cast<std::size_t>(i)];
                    // Entries labelled Q and entries without a display radius are passed over, and
                    // the loop ends at the first label it takes.
                    if (l[0] != 'Q' && model::molat.disprad[static_cast<std::size_t>(i)] > 0.0)
                        label = platform::trimmed(std::string(l.data(), l.size()));
                }
                refine::upddir({"dele " + label, "end"}, status);
                EXPECT_EQ(status, 0) << label;
                edited = list5Words();
            })
            .clickControl("Restore")
            .waitUntil(inSession)
            .call([&] {
                restored = list5Words();
                int times = 0, first = 0, last = 0, hdr = 0, len = 0;
                lists::dirget(35, times, first, last, hdr, len);
                savedCopy = first > 0;
            })
            .key(3);  // Ctrl-C: the run stops
    });
    EXPECT_NE(rc, 0);
    ASSERT_FALSE(saved.empty());
    // Without a real change by the deletion, the equality after "Restore" would prove nothing.
    EXPECT_NE(edited, saved);
    // The atoms and bonds (the header keeps the loaders' bookkeeping, and
    // a copy put back writes the element symbols in lower case).
    const auto atoms = [](const std::vector<std::uint32_t>& w) {
        // The first 36 words are the header and are cut off. The atom count is read from word 10
        // of the full list, before the cut, and each atom takes 38 words from there on.
        std::vector<std::uint32_t> a = w.size() > 36 ? std::vector<std::uint32_t>(w.begin() + 36, w.end()) : w;
        const std::size_t n = w.size() > 11 ? static_cast<std::size_t>(std::bit_cast<float>(w[10])) : 0;
        for (std::size_t k = 0; k < n && 38 * k < a.size(); ++k)
            for (int b = 0; b < 4; ++b) {
                // Each of the four bytes of an atom's first word is put in lower case by itself:
                // 'C' is 0x43 and becomes 0x63. The largest, 'Z', becomes 0x7A, so no carry
                // reaches the next byte, and blanks stay as they are.
                const std::uint32_t c = (a[38 * k] >> (8 * b)) & 0xFFu;
                if (c >= 'A' && c <= 'Z') a[38 * k] += 0x20u << (8 * b);
            }
        return a;
    };
    EXPECT_EQ(atoms(restored), atoms(saved));
    EXPECT_TRUE(savedCopy);
    // What the session stored is on disk although "%menu" never ended.
    testing::openStructure((dir() / "s.bin").string());
    const std::vector<std::uint32_t> onDisk = list5Words();
    int times = 0, first = 0, last = 0, hdr = 0, len = 0;
    lists::dirget(35, times, first, last, hdr, len);
    lists::closeStructureFile();
    EXPECT_EQ(atoms(onDisk), atoms(saved));
    EXPECT_GT(first, 0) << "the saved copy (list 35) is lost";
}

TEST_F(SessionJob, BackspaceSavesThePictureAndCtrlPANumberedWhiteCopy) {
    std::vector<std::uint8_t> shown, after;
    int nested = 0;
    const int rc = run([&](platform::ScriptDisplay& s) {
        // The keys are control characters: 8 is Backspace and 16 is Ctrl-P, P being the sixteenth
        // letter. The pixels are copied before the first key, since the canvas itself is drawn on
        // later.
        s.waitUntil(inSession)
            .call([&] { shown = screen::xwstate.canvas.pixels(); })
            .key(8)
            .key(16)
            .waitUntil([] { return shows("Cancel") && screen::dlglev.level == 2; })
            .key(16)  // Ctrl-P inside the hard copy does nothing
            .call([&] { nested = screen::dlglev.level; })
            .clickControl("OK")
            .waitUntil([] { return shows("White background"); })
            .clickControl("OK")
            .pause(10)
            .click(400, 300)
            .waitUntil(inSession)
            .call([&] { after = screen::xwstate.canvas.pixels(); })
            .call([&s] { exitAndFinish(s); });
    });
    EXPECT_EQ(rc, 0);
    // A second hard copy dialog on top of the first would have raised the level to 3.
    EXPECT_EQ(nested, 2);
    EXPECT_TRUE(std::filesystem::exists(dir() / "s.bmp"));
    ASSERT_TRUE(std::filesystem::exists(dir() / "s01.bmp"));
    EXPECT_EQ(after, shown) << "the window is not as it was before the hard copy";
    int w = 0, h = 0;
    std::vector<std::uint8_t> pix;
    std::vector<std::uint32_t> pal;
    ASSERT_TRUE(platform::readBmp8((dir() / "s01.bmp").string(), w, h, pix, pal));
    // The corner of the picture is background: white.
    ASSERT_FALSE(pix.empty());
    // A pixel is an index into the palette, and the mask leaves the top byte of the palette entry
    // out of the comparison.
    EXPECT_EQ(pal[pix[0]] & 0xFFFFFFu, 0xFFFFFFu);
}

}  // namespace
}  // namespace zix
