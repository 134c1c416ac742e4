// The colour picker and the choice dialog driven by clicks and keys: the
// value each way of ending returns, the inert swatches, the layout of the
// choice box, and the screen left as it was.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "dialog_clicks.h"
#include "screen/dlglevel.h"
#include "screen/menutab.h"
#include "screen/pickers.h"
#include "screen/xwstate.h"
#include "screen_fixture.h"

using zix::platform::ScriptDisplay;

namespace zix::screen {
namespace {

using Script = std::function<void(ScriptDisplay&)>;

class Pickers : public CoveredScreen {
protected:
    // The trace grows through the whole test, so callers compare two counts instead of expecting
    // an absolute number.
    size_t beeps() const { return static_cast<size_t>(std::count(script_->trace().begin(), script_->trace().end(), "beep 100 100")); }
};

// Swatch of colour c is control c + 2 of the picker.
ScriptDisplay& swatch(ScriptDisplay& s, int c) { return clickRelative(s, c + 2); }

TEST_F(Pickers, ColourPickerReturnsThePickedColourOrItsOwnAnswers) {
    struct Case {
        const char* name;
        Script script;
        int colour, reset;
    };
    // In nested swatch calls the inner click is queued first, so swatch(swatch(s, 12), 15) clicks
    // 12 and then 15. Cancel is told by colour -1, Reset by the flag with the colour unchanged.
    // Key 12 redraws the picker and goes on, so OK must still follow it in the script.
    const Case cases[] = {
        {"OK without a swatch keeps the colour", [](ScriptDisplay& s) { s.clickControl("OK"); }, 5, 0},
        {"Enter chooses OK", [](ScriptDisplay& s) { s.key(13); }, 5, 0},
        {"a swatch then OK", [](ScriptDisplay& s) { swatch(s, 9).clickControl("OK"); }, 9, 0},
        {"the last swatch clicked counts", [](ScriptDisplay& s) { swatch(swatch(s, 12), 15).clickControl("OK"); }, 15, 0},
        {"colours 0 and 3 are inert", [](ScriptDisplay& s) { swatch(swatch(s, 0), 3).clickControl("OK"); }, 5, 0},
        {"Cancel after a swatch", [](ScriptDisplay& s) { swatch(s, 9).clickControl("Cancel"); }, -1, 0},
        {"Reset keeps the colour", [](ScriptDisplay& s) { swatch(s, 9).clickControl("Reset"); }, 5, 1},
        {"Esc beeps, the picker stays", [](ScriptDisplay& s) { s.key(27).clickControl("OK"); }, 5, 0},
        {"a redraw forgets the pending colour",
         [](ScriptDisplay& s) { swatch(s, 9).key(12).clickControl("OK"); }, 5, 0},
        {"a navigation key ends it as it was", [](ScriptDisplay& s) { swatch(s, 9).keyDown(1009); }, 5, 0},
    };
    const auto before = picture();
    for (const auto& c : cases) {
        c.script(*script_);
        // Colour 5 differs from the colours clicked, and reset starts at 7, so that an expected 0
        // shows that colpick wrote it.
        int colour = 5, reset = 7, x2 = 0, y2 = 0;
        colpick(100, 50, x2, y2, colour, reset);
        EXPECT_EQ(colour, c.colour) << c.name;
        EXPECT_EQ(reset, c.reset) << c.name;
        EXPECT_EQ(dlglev.level, 1) << c.name;
        // A click or key left over would mean that the picker ended too early, and it would be
        // played into the next case.
        EXPECT_TRUE(script_->scriptDone()) << c.name;
        EXPECT_TRUE(picture() == before) << c.name;
    }
}

TEST_F(Pickers, ColourPickerSpansItsSizeAndDrawsEachSwatchInItsColour) {
    int seenX2 = 0, seenY2 = 0, lower = -1, upper = -1, inert = -1;
    // Level and control tables describe the picker just while it is open, so they are read from
    // inside the script, before OK closes it.
    script_->call([&] {
        const int L = dlglev.level;
        seenX2 = dlglev.x2[L];
        seenY2 = dlglev.y2[L];
        // Control numbers of a level start after its base; colour 9 is the base plus 11.
        const int n = levelBase(L) + 9 + 2;  // colour 9
        const int cx = (ctltab.x1[n] + ctltab.x2[n]) / 2;
        lower = xwstate.canvas.at(cx, ctltab.y2[n] - 3);
        // The upper part of a swatch shows the colour's partner 16 higher, here 25, and the lower
        // part the colour itself.
        upper = xwstate.canvas.at(cx, ctltab.y1[n] + 3);
        inert = ctltab.active[levelBase(L) + 3 + 2];
    });
    script_->clickControl("OK");
    int colour = 1, reset = 0, x2 = 0, y2 = 0;
    colpick(100, 50, x2, y2, colour, reset);
    const int H = ctltab.lineh + 4, b = dlglev.border[2], t = dlglev.titleh[2];
    // With a line height of 16, H is 20; with b = 4 and t = 20 the far corner is x2 = 100 + 180 +
    // 8 + 40 = 328 and y2 = 50 + 128 + 20 + 15 = 213.
    EXPECT_EQ(x2, 100 + 9 * H + 2 * b + 40);
    EXPECT_EQ(y2, 50 + 2 * (b + 3 * H) + t + 15);
    EXPECT_EQ(seenX2, x2);
    EXPECT_EQ(seenY2, y2);
    EXPECT_EQ(lower, 9);
    EXPECT_EQ(upper, 9 + 16);
    EXPECT_EQ(inert, 0);
}

const std::vector<std::string> kCaps = {"Alpha", "Beta", "Gamma", "Delta"};

TEST_F(Pickers, ChoiceMovesTheMarkAndCancelPutsTheChoiceBack) {
    struct Case {
        const char* name;
        Script script;
        int chosen, result;
    };
    // Choices count from 1. The result is 5 for OK, 6 for Cancel and -12 for the redraw key, which
    // here returns to the caller. Cancel has to undo the moved mark, so chosen is 2 again.
    const Case cases[] = {
        {"OK keeps the choice", [](ScriptDisplay& s) { s.clickControl("OK"); }, 2, 5},
        {"Enter chooses OK", [](ScriptDisplay& s) { s.key(13); }, 2, 5},
        {"a caption then OK", [](ScriptDisplay& s) { s.clickControl("Gamma").clickControl("OK"); }, 3, 5},
        {"two captions then OK",
         [](ScriptDisplay& s) { s.clickControl("Delta").clickControl("Alpha").clickControl("OK"); }, 1, 5},
        {"Cancel after moving the mark", [](ScriptDisplay& s) { s.clickControl("Delta").clickControl("Cancel"); }, 2, 6},
        {"the redraw key ends it", [](ScriptDisplay& s) { s.key(12); }, 2, -12},
        {"Esc and a letter beep", [](ScriptDisplay& s) { s.key(27).key('x').clickControl("OK"); }, 2, 5},
    };
    const auto before = picture();
    // The choice box makes menu 14 current while it is open, so a different number beforehand
    // shows whether the caller's menu comes back.
    setCurrentMenu(7);
    for (const auto& c : cases) {
        const size_t beeps0 = beeps();
        c.script(*script_);
        int chosen = 2, result = 0;
        choice(120, 60, kCaps, 8, 4, chosen, result);
        EXPECT_EQ(chosen, c.chosen) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(menutab.current, 7) << c.name;
        EXPECT_EQ(dlglev.level, 1) << c.name;
        EXPECT_TRUE(script_->scriptDone()) << c.name;
        EXPECT_TRUE(picture() == before) << c.name;
        // The case's name switches this check on, so a renamed case must keep the word "beep". Esc
        // and the letter give one beep each, hence two.
        if (std::string(c.name).find("beep") != std::string::npos) {
            EXPECT_EQ(beeps() - beeps0, 2u) << c.name;
        }
    }
}

TEST_F(Pickers, ChoiceMarksOneCaptionAndIsWideEnoughForItsCaptionsAndButtons) {
    struct Seen {
        int width = 0, menu = 0;
        std::vector<bool> marked;
    };
    // Queues two looks into the open box around the given clicks: the first records width and
    // menu, the second the marks after the clicks. OK comes last, as the box must still be open
    // for both.
    auto run = [&](const std::vector<std::string>& caps, int chosen, std::function<void(ScriptDisplay&)> then) {
        Seen seen;
        script_->call([&] {
            const int L = dlglev.level;
            seen.width = dlglev.x2[L] - dlglev.x1[L];
            seen.menu = menutab.current;
        });
        then(*script_);
        script_->call([&] {
            const int base = levelBase(dlglev.level);
            for (size_t i = 0; i < caps.size(); ++i) {
                // The captions start at the second control of the level, so caption index 0 is the
                // base plus 2.
                const int n = base + static_cast<int>(i) + 2;
                // Samples a single pixel near the control's upper left corner, which has the text
                // colour when the mark is drawn there.
                seen.marked.push_back(xwstate.canvas.at(ctltab.x1[n] + 4, ctltab.y1[n] + 6) == role(kBodyFore));
            }
        });
        script_->clickControl("OK");
        int result = 0;
        choice(50, 40, caps, 60, static_cast<int>(caps.size()), chosen, result);
        return seen;
    };
    const int h = ctltab.lineh, H = h + 4, b = dlglev.border[2];
    const Seen shortOnes = run(kCaps, 2, [](ScriptDisplay&) {});
    // Captions this short do not set the width; the minimum does. With a line height of 16 it is 3
    // x 20 + 160 = 220.
    EXPECT_EQ(shortOnes.width, 3 * H + 160);
    EXPECT_EQ(shortOnes.menu, 14);
    EXPECT_EQ(shortOnes.marked, (std::vector<bool>{false, true, false, false}));
    const Seen moved = run(kCaps, 2, [](ScriptDisplay& s) { s.clickControl("Delta"); });
    EXPECT_EQ(moved.marked, (std::vector<bool>{false, false, false, true}));
    const std::string longCap = "A caption far longer than the two buttons below it";
    const Seen longOnes = run({"Short", longCap}, 1, [](ScriptDisplay&) {});
    EXPECT_EQ(longOnes.width, textWidth(longCap) + 3 * h + 2 * b);
    // Makes sure the long caption really exceeds the minimum; otherwise the width check above
    // would not tell the two rules apart.
    EXPECT_GT(longOnes.width, 3 * H + 160);
}

TEST_F(Pickers, WithoutAWindowNothingIsAskedAndTheValuesStand) {
    grfclose();
    int colour = 4, reset = 1, x2 = 0, y2 = 0;
    colpick(10, 10, x2, y2, colour, reset);
    EXPECT_EQ(colour, 4);
    // reset went in as 1, so colpick clears it even when there is no window, while the colour is
    // left alone.
    EXPECT_EQ(reset, 0);
    int chosen = 3, result = 0;
    choice(10, 10, kCaps, 8, 4, chosen, result);
    EXPECT_EQ(chosen, 3);
    // Without a window choice answers as if OK had been pressed on the unchanged choice.
    EXPECT_EQ(result, 5);
}

}  // namespace
}  // namespace zix::screen
