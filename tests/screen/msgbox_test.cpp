// Message boxes driven by clicks on their captions and by keys: every
// button set, the default button, the layout of long messages and the
// word wrap that never writes past the frame.
#include <algorithm>
#include <string>
#include <vector>

#include "screen/boxparts.h"
#include "screen/dialogkit.h"
#include "screen/dlglevel.h"
#include "screen/xwstate.h"
#include "screen_fixture.h"

using zix::platform::ScriptDisplay;

namespace zix::screen {
namespace {

// Runs the message boxes with scripted input and checks the answer, the dialog level and the
// picture left behind. A box waits for its answer inside the call, so clicks, keys and callbacks
// are queued in script_ first and are taken in that order while the box is up. Callbacks measure
// the open box or draw beside it; afterwards the canvas is compared with a copy taken before. The
// word wrap is also tested directly, without a box.
class MessageBox : public CoveredScreen {
protected:
    // The box of the current level and the pixels that differ from
    // `before` outside it, taken while the box waits.
    struct Seen {
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0, level = 0;
        // Stays at -1 if the callback never ran, so a box that was not measured can't pass for one
        // that drew nothing outside.
        int outside = -1;
    };
    // Only queues the measurement. Call it before queuing the key that closes the box, and keep
    // seen alive until the box has returned, since the callback holds a reference to it; before is
    // copied.
    void seeBox(Seen& seen, const std::vector<uint8_t>& before) {
        script_->call([&seen, before] {
            // Read when the callback runs, because the box's level doesn't exist yet when it is
            // queued.
            const int L = dlglev.level;
            seen = {dlglev.x1[L], dlglev.y1[L], dlglev.x2[L], dlglev.y2[L], L, 0};
            const int w = xwstate.canvas.width();
            const auto now = xwstate.canvas.pixels();
            for (size_t i = 0; i < now.size(); ++i) {
                // The pixels lie row by row: with a width of 720, index 1450 is column 10 of row
                // 2.
                const int x = static_cast<int>(i) % w, y = static_cast<int>(i) / w;
                // The edge coordinates belong to the box, so its frame isn't counted as drawn
                // outside.
                const bool inside = x >= seen.x1 && x <= seen.x2 && y >= seen.y1 && y <= seen.y2;
                if (!inside && now[i] != before[i]) ++seen.outside;
            }
        });
    }
};

// Captions of the button sets, as the buttons are found by them.
const std::vector<std::vector<std::string>> kSetCaptions = {
    {"OK"}, {"OK", "Cancel"}, {"Cancel", "Retry", "Ignore"}, {"YES", "NO", "Cancel"}, {"YES", "NO"}, {"Retry", "Cancel"},
};

TEST_F(MessageBox, EveryButtonOfEverySetAnswersItsNumber) {
    const auto before = picture();
    // Number 9 is none of the six sets; msgbox must then show the single "OK" of set 0.
    for (int set : {0, 1, 2, 3, 4, 5, 9}) {
        const auto& caps = kSetCaptions[static_cast<size_t>(set == 9 ? 0 : set)];
        for (size_t i = 0; i < caps.size(); ++i) {
            script_->clickControl(caps[i]);
            int ans = 0;
            msgbox("Question", 8, "Which one?", 10, set, ans);
            // Answers count from 1 in the order of the captions, so "Ignore" of set 2 answers 3.
            EXPECT_EQ(ans, static_cast<int>(i) + 1) << "set " << set << " " << caps[i];
            EXPECT_EQ(dlglev.level, 1);
            EXPECT_TRUE(picture() == before) << "set " << set;
            EXPECT_TRUE(script_->scriptDone());

            // A variable and not a literal, because msgboxnote writes its style argument back.
            int style = set == 9 ? 0 : set;  // the note has no set 9
            script_->clickControl(caps[i]);
            msgboxnote("Note", 4, "Which one?", 10, style, ans);
            EXPECT_EQ(ans, static_cast<int>(i) + 1) << "note set " << set << " " << caps[i];
            EXPECT_TRUE(picture() == before) << "note set " << set;
        }
    }
}

// In the style of msgbox the units digit picks the button set and the tens digit the default
// button. Style 21 is set 1, "OK" and "Cancel", with button 2 as default, so Enter answers 2;
// style 55 asks for button 5 of the two in set 5 and gets the last, 2. A tens digit of 0 leaves
// the first button as default.
TEST_F(MessageBox, KeysAnswerWithTheDefaultButtonOrBeep) {
    struct Case {
        const char* name;
        int style;
        std::function<void(ScriptDisplay&)> script;
        int want;
    };
    // The time-out case queues no event at all: the box has to end by the wait time alone.
    const Case cases[] = {
        {"Enter, YES/NO", 4, [](ScriptDisplay& s) { s.key(13); }, 1},
        {"Enter, default Cancel of OK/Cancel", 21, [](ScriptDisplay& s) { s.key(13); }, 2},
        {"Enter, default Ignore", 32, [](ScriptDisplay& s) { s.key(13); }, 3},
        {"a default past the last button is the last", 55, [](ScriptDisplay& s) { s.key(13); }, 2},
        {"Esc and a letter beep, the box stays", 1,
         [](ScriptDisplay& s) { s.key(27).key('x').clickControl("Cancel"); }, 2},
        {"Ctrl-L asks for a redraw", 9, [](ScriptDisplay& s) { s.key(12); }, -12},
        {"the time-out takes the default", 21, [](ScriptDisplay&) { waittime.cell = -300; }, 2},
    };
    const auto before = picture();
    for (const auto& k : cases) {
        k.script(*script_);
        // The trace keeps growing over the cases, so the beeps so far are subtracted afterwards.
        const size_t beeps0 = std::count(script_->trace().begin(), script_->trace().end(), "beep 100 100");
        int ans = 0;
        // The title length of 80 is larger than the nine characters of the title, and the box has
        // to cope with it.
        msgbox("WARNING !", 80, "Do you really want stop the program?", 36, k.style, ans);
        EXPECT_EQ(ans, k.want) << k.name;
        EXPECT_TRUE(picture() == before) << k.name;
        const size_t beeps = std::count(script_->trace().begin(), script_->trace().end(), "beep 100 100") - beeps0;
        // The check hangs on the word "beep" in the name of a case; renaming that case would
        // silently drop it. Three beeps are the opening, Esc and the letter.
        if (std::string(k.name).find("beep") != std::string::npos) {
            EXPECT_GE(beeps, 3u) << k.name;  // on opening, and at each key
        }
    }
    // The note takes its first button on Enter and beeps at Ctrl-L.
    int style = 1, ans = 0;
    // Were Ctrl-L to end the note as it ends msgbox, the answer would not be the 1 that Enter
    // gives.
    script_->key(12).key(13);
    msgboxnote("Note", 4, "text", 4, style, ans);
    EXPECT_EQ(ans, 1);
}

TEST_F(MessageBox, LongMessagesWidenTheBoxAndLongWordsStayInsideIt) {
    // Grows by 14 characters a turn and stops at 294, the first length not below 290, so substr(0,
    // 300) takes the whole text.
    const std::string words = [] {
        std::string t;
        while (t.size() < 290) t += "several words ";
        return t;
    }();
    const std::string oneWord(300, 'W');
    struct Case {
        const char* name;
        std::string text;
        bool wide;
    };
    // The flag wide expects the box to fill the main window but for one button line height at
    // either side; the others stay centred and at least about half as wide as the window.
    const Case cases[] = {
        {"short", "Short message", false},
        {"120 characters of words", words.substr(0, 120), false},
        {"300 characters of words", words.substr(0, 300), true},
        {"one word of 300 characters", oneWord, true},
        {"words and a long word, widened", "Cannot open " + std::string(150, 'x') + " now", false},
    };
    const auto before = picture();
    const int inner = dlglev.ix2[1] - dlglev.ix1[1];
    for (const auto& k : cases) {
        Seen seen;
        // Queued ahead of Enter, which closes the box.
        seeBox(seen, before);
        script_->key(13);
        int ans = 0;
        msgbox("Message", 7, k.text, static_cast<int>(k.text.size()), 0, ans);
        EXPECT_EQ(seen.level, 2) << k.name;
        EXPECT_EQ(seen.outside, 0) << k.name << ": drawn outside the box";
        const int width = seen.x2 - seen.x1;
        if (k.wide) {
            EXPECT_EQ(seen.x1, dlglev.ix1[1] + ctltab.lineh) << k.name;
            EXPECT_EQ(seen.x2, dlglev.ix2[1] - ctltab.lineh) << k.name;
        } else {
            // The 1 allows for rounding when the width is halved.
            EXPECT_GE(width, inner / 2 - 1) << k.name;
            // The left margin may exceed the right one by one pixel at most.
            EXPECT_LT(seen.x1 - dlglev.ix1[1], dlglev.ix2[1] - seen.x2 + 2) << k.name;  // centred
            EXPECT_GT(seen.x1, dlglev.ix1[1]) << k.name;
        }
        EXPECT_TRUE(picture() == before) << k.name;
    }
    // The note and the box at a place keep long words inside too.
    for (const std::string& text : {oneWord, words.substr(0, 300)}) {
        Seen seen;
        seeBox(seen, before);
        script_->key(13);
        int style = 0, ans = 0;
        msgboxnote("Note", 4, text, static_cast<int>(text.size()), style, ans);
        EXPECT_EQ(seen.outside, 0);
        seeBox(seen, before);
        script_->key(13);
        int lines = 0;
        msgboxat(100, 60, 600, lines, "At", 2, text, static_cast<int>(text.size()), style, ans);
        EXPECT_EQ(seen.outside, 0);
        // msgboxat hands back the bottom edge of its box in lines, so that a caller can place
        // something below it.
        EXPECT_EQ(seen.y2, lines);
    }
}

// Lines are limited both in pixels, here the width of ten M's, and in characters. 25 M's break
// into 10, 10 and 5. A word that is too long starts on a new line: "MM" stays alone before the 12
// M's, which become 10 and 2.
TEST_F(MessageBox, WrapBreaksAtBlanksAndBreaksWordsLongerThanALine) {
    const int w10 = textWidth(std::string(10, 'M'));
    struct Case {
        std::string text;
        int maxChars, maxLines;
        std::vector<std::string> want;
    };
    // Blanks at the ends of a line go, those inside it stay. "MMMM   MMMM" has 11 characters and
    // still fits, which needs a font whose blank is narrower than its M. With two lines allowed,
    // 20 of the 50 M's are kept and the rest is dropped.
    const Case cases[] = {
        {"MMMM MMMM MMMM", 80, 10, {"MMMM MMMM", "MMMM"}},
        {"  MMMM   MMMM MMMM  ", 80, 10, {"MMMM   MMMM", "MMMM"}},
        {std::string(25, 'M'), 80, 10, {std::string(10, 'M'), std::string(10, 'M'), std::string(5, 'M')}},
        {"MM " + std::string(12, 'M'), 80, 10, {"MM", std::string(10, 'M'), "MM"}},
        {"MMMM MMMM MMMM", 4, 10, {"MMMM", "MMMM", "MMMM"}},
        {std::string(50, 'M'), 80, 2, {std::string(10, 'M'), std::string(10, 'M')}},
        {"", 80, 10, {}},
    };
    for (const auto& k : cases) {
        const auto lines = wrapMessage(k.text, w10, k.maxChars, k.maxLines);
        EXPECT_EQ(lines, k.want) << "\"" << k.text << "\"";
        for (const auto& l : lines) EXPECT_LE(textWidth(l), w10);
    }
    // Too narrow for a single character: nothing is written.
    EXPECT_TRUE(wrapMessage("MMMM", 1, 80, 10).empty());
}

TEST_F(MessageBox, NotePlacedAtTheFootAndTheBoxLeftOpenForItsCaller) {
    const auto before = picture();
    Seen seen;
    seeBox(seen, before);
    script_->key(13);
    // For the note the tens digit asks for the place at the foot, not for a default button. It is
    // taken off on return, which leaves set 4.
    int style = 14, ans = 0;
    msgboxnote("Note", 4, "At the foot", 11, style, ans);
    EXPECT_EQ(style, 4);
    EXPECT_EQ(ans, 1);
    EXPECT_EQ(seen.y2, dlglev.iy2[1]);

    // Goes in as a request for three text lines, the 3 in the height expected below, and comes
    // back as the bottom edge.
    int lines = -3;
    style = 14;
    // The left edge is given as -150 and the box stands at 150. No event is queued, since this
    // call returns without waiting for an answer.
    msgboxat(-150, 60, 450, lines, "Creating", 8, "", 0, style, ans);
    EXPECT_EQ(style, 4);
    EXPECT_EQ(dlglev.level, 2);  // left open for the caller to fill
    EXPECT_EQ(dlglev.x1[2], 150);
    EXPECT_EQ(lines, dlglev.y2[2]);
    // The cast covers the whole sum in brackets, so the fraction from 1.4 is cut once, at the end.
    EXPECT_EQ(lines - 60, static_cast<int>(2 * 5 + 20 + 2 * ctltab.lineh + (1.4 * fontmet.charh * 3 + fontmet.charh + 10)));
    EXPECT_FALSE(picture() == before);
    // The level belongs to the caller now; closing it is what puts the covered picture back.
    closeOpenLevel();
    EXPECT_EQ(dlglev.level, 1);
    EXPECT_TRUE(picture() == before);
}

TEST_F(MessageBox, BoxThatCannotBeShownAnswersItsDefaultAndLeavesTheScreen) {
    const auto before = picture();
    dlglev.last[1] = kMaxControls - 2;  // room for the title bar and one button only
    int ans = 0;
    // Style 23 is set 3 with button 2 as default. No event is queued, so the 2 has to come from
    // the default and not from a wait.
    msgbox("Full", 4, "No room for three buttons", 25, 23, ans);
    EXPECT_EQ(ans, 2);
    EXPECT_EQ(dlglev.level, 1);
    EXPECT_TRUE(picture() == before);
    int style = 3;
    msgboxnote("Full", 4, "No room", 7, style, ans);
    EXPECT_EQ(ans, 1);
    EXPECT_EQ(dlglev.level, 1);
    EXPECT_TRUE(picture() == before);
    // Giving up early must not leave the menu hints switched off.
    EXPECT_EQ(menuact.hint, 1);
}

TEST_F(MessageBox, BoxKeepsClearOfTheCrosshairBuffers) {
    // The crosshair of the model window saves its strips in the image
    // buffers of the first two picture slots while a box may be up.
    const auto before = picture();
    // Runs while the box is up and fills both buffers, one with an upright strip and one with a
    // level strip, each two pixels wide. If the box kept its covered picture there, closing it
    // would put back the wrong pixels.
    script_->call([] {
        xwinWithTwoPoints(19, 300, 0, 301, 459, 0, 0, 1);
        xwinWithTwoPoints(20, 88, 200, 719, 201, 0, 0, 1);
    });
    script_->key(13);
    int ans = 0;
    msgbox("Box", 3, "While the crosshair draws", 25, 0, ans);
    EXPECT_TRUE(picture() == before);
    script_->call([] { xwinWithTwoPoints(19, 300, 0, 301, 459, 0, 0, 1); }).key(13);
    int style = 0;
    msgboxnote("Note", 4, "While the crosshair draws", 25, style, ans);
    EXPECT_TRUE(picture() == before);
}

}  // namespace
}  // namespace zix::screen
