// The font dialog on the off-screen window: the request texts, the font
// line written into Korvane.cfg, and the dialog driven by clicks.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dialog_clicks.h"
#include "screen/dlglevel.h"
#include "screen/fontdlg.h"
#include "screen/xwstate.h"
#include "screen_fixture.h"

using zix::control::cfgnam;

namespace zix::screen {
namespace {

// Control numbers of the dialog within its level.
enum FontControl { kFaceUp = 3, kFaceDown = 4, kWidthUp = 6, kWidthDown = 7 };

// Line ends are dropped, and a file that can't be opened gives an empty list, so a comparison with
// expected lines fails instead of crashing.
std::vector<std::string> lines(const std::string& path) {
    std::vector<std::string> out;
    std::ifstream in(path);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// Replaces the whole file. The stream closes on return, so the text is on disk before the dialog
// or the writer opens the file.
void writeLines(const std::string& path, const std::vector<std::string>& ls) {
    std::ofstream out(path);
    for (const auto& l : ls) out << l << "\n";
}

TEST(FontRequest, SizesThatAreNotPositiveAreLeftOut) {
    struct Case {
        const char* face;
        int length, height, width;
        const char* request;
    };
    // The width is tested against zero only when a height was written: height 15 with width 0 ends
    // at "h15", while height -1 with width 0 still gives "w0be". The length cuts the face name, so
    // 7 characters of "Courier New" give "Courier".
    const Case cases[] = {
        {"Arial", 5, 15, 6, "t'Arial'h15w6be"},
        {"Arial", 5, 7, 17, "t'Arial'h7w17be"},
        {"Arial", 5, 15, 0, "t'Arial'h15"},     // no width: the height alone
        {"Arial", 5, 15, -2, "t'Arial'h15"},
        {"Arial", 5, 0, 7, "t'Arial'w7be"},     // no height
        {"Arial", 5, -1, 0, "t'Arial'w0be"},    // the width is carried as it is
        {"Courier New", 7, 16, 8, "t'Courier'h16w8be"},  // the face's first characters
    };
    for (const auto& c : cases) EXPECT_EQ(fontRequest(c.face, c.length, c.height, c.width), c.request) << c.request;
}

class FontDialog : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        cfg_ = (dir_ / "Korvane.cfg").string();
        cfgnam.cfgfile = cfg_;
        std::string longDir = "/" + std::string(120, 'd');
        // Entry 4 is the main font line and entry 5 the second font's. The rest is filler that a
        // rewrite must carry over unchanged, including a first line of 121 characters.
        cfgLines_ = {longDir, "/work", "job.zix", "job.out", "  0  0*", " 16  8Courier", "kept line 7", "kept 8"};
        writeLines(cfg_, cfgLines_);
        openWindow();
        // Tests use faceUse as a number counted from 1, and 0 would turn faceUse - 1 into an
        // invalid index.
        ASSERT_GE(xwstate.faces.size(), 3u);
        ASSERT_GE(xwstate.faceUse, 1);
    }
    // Runs the dialog on the script given; the script must end it.
    void run() {
        // The call returns when the dialog closes, so a test queues its clicks on the script
        // before calling run().
        fontdlg(100, 60, 560, 360);
        EXPECT_TRUE(script_->scriptDone());
        EXPECT_EQ(dlglev.level, 1);
    }
    std::string cfg_;
    std::vector<std::string> cfgLines_;
};

TEST_F(FontDialog, OkWritesTheChosenFaceAndWidthIntoTheMainFontLineOnly) {
    // Width and face are read before the run because OK replaces both.
    const int width = static_cast<int>(fontmet.charw);
    const int face = xwstate.faceUse;
    clickRelative(*script_, kWidthUp);
    clickRelative(*script_, kWidthUp);
    clickRelative(*script_, kFaceDown);
    script_->clickControl("OK");
    run();
    // The height is two and a half times the width, cut to a whole number: width 8 gives 20, width
    // 7 gives 17.
    const int w = width + 2, h = static_cast<int>(w * 2.5);
    // faceUse counts from 1 and the vector from 0, so the unchanged number already indexes the
    // following face.
    const std::string chosen = xwstate.faces[static_cast<size_t>(face)];  // the face after the one in use
    auto expected = cfgLines_;
    expected[4] = fontLine(h, w, chosen);
    EXPECT_EQ(lines(cfg_), expected);
    // Checks the number fields without relying on fontLine, which built the expected line: each is
    // right-justified in three columns, so height 20 and width 8 give " 20  8".
    EXPECT_EQ(expected[4].substr(0, 6), std::string(h < 10 ? "  " : " ") + std::to_string(h) + (w < 10 ? "  " : " ") +
                                            std::to_string(w));
    EXPECT_EQ(xwstate.faceUse, face + 1);
    EXPECT_EQ(xwstate.mainface, chosen);
    EXPECT_EQ(xwstate.mainh, h);
    EXPECT_EQ(xwstate.mainw, w);
    // The new font is the one in use: the preset selects the same again.
    const FontMet now = fontmet;
    presetMainFont();
    EXPECT_EQ(fontmet.charh, now.charh);
    EXPECT_EQ(fontmet.charw, now.charw);
}

TEST_F(FontDialog, ArrowsStopAtTheEndsOfTheFaceListAndOfTheWidths) {
    struct Case {
        const char* what;
        int faceUse;     // face in use on entry (0: the last)
        double charw;    // width of the font in use on entry
        int arrow;
        int face;        // chosen face (0: the last)
        int width;
    };
    // Faces are numbered from 1, so the list's size is also the number of its last face.
    const int last = static_cast<int>(xwstate.faces.size());
    const Case cases[] = {
        {"first face, up", 1, 6, kFaceUp, 1, 6},
        {"last face, down", 0, 6, kFaceDown, 0, 6},
        {"widest, up", 1, kMaxFontWidth, kWidthUp, 1, kMaxFontWidth},
        {"narrowest, down", 1, kMinFontWidth, kWidthDown, 1, kMinFontWidth},
        {"width 7", 1, 5, kWidthUp, 1, 7},  // height 17
    };
    for (const auto& c : cases) {
        // The OK of the case before rewrote the font line, so each case starts from a fresh file.
        writeLines(cfg_, cfgLines_);
        xwstate.faceUse = c.faceUse ? c.faceUse : last;
        fontmet.charw = c.charw;
        // Two clicks per case: at an end neither may move the choice, while width 5 goes through 6
        // to 7.
        clickRelative(*script_, c.arrow);
        clickRelative(*script_, c.arrow);
        script_->clickControl("OK");
        run();
        const int face = c.face ? c.face : last;
        EXPECT_EQ(xwstate.faceUse, face) << c.what;
        EXPECT_EQ(xwstate.mainw, c.width) << c.what;
        EXPECT_EQ(xwstate.mainh, static_cast<int>(c.width * 2.5)) << c.what;
        EXPECT_EQ(lines(cfg_)[4], fontLine(static_cast<int>(c.width * 2.5), c.width, xwstate.faces[static_cast<size_t>(face - 1)]))
            << c.what;
    }
}

TEST_F(FontDialog, CancelLeavesFontFileAndScreenAsTheyWere) {
    const auto picture = xwstate.canvas.pixels();
    const FontMet entry = fontmet;
    const int faceUse = xwstate.faceUse;
    const std::string mainface = xwstate.mainface;
    std::vector<uint8_t> before, after;
    clickRelative(*script_, kFaceDown);
    // The snapshots run between the queued clicks, while the dialog is open. The first comes after
    // the face change, so a difference between the two is due to the width click alone.
    script_->call([&] { before = xwstate.canvas.pixels(); });
    clickRelative(*script_, kWidthUp);
    script_->call([&] { after = xwstate.canvas.pixels(); });
    script_->clickControl("Cancel");
    run();
    EXPECT_NE(before, after);  // the sample showed the wider font
    EXPECT_EQ(lines(cfg_), cfgLines_);
    EXPECT_EQ(xwstate.faceUse, faceUse);
    EXPECT_EQ(xwstate.mainface, mainface);
    EXPECT_EQ(fontmet.charh, entry.charh);
    EXPECT_EQ(fontmet.charw, entry.charw);
    EXPECT_EQ(fontmet.ascent, entry.ascent);
    EXPECT_EQ(xwstate.canvas.pixels(), picture);
}

TEST_F(FontDialog, DefaultTakesTheDefaultFontWithoutWritingTheFile) {
    const int def = xwstate.faceDef;
    // The choice is moved in face and width first, so Default has to override what the arrows
    // selected.
    clickRelative(*script_, kFaceDown);
    clickRelative(*script_, kWidthUp);
    script_->clickControl("Default");
    run();
    EXPECT_EQ(xwstate.faceUse, def);
    EXPECT_EQ(xwstate.mainh, xwstate.defh);
    EXPECT_EQ(xwstate.mainw, xwstate.defw);
    EXPECT_EQ(lines(cfg_), cfgLines_);
}

TEST_F(FontDialog, OkWithoutAConfigFileKeepsTheFontForTheRun) {
    // The file goes after the window is open. OK must still set the font but may not create a
    // file.
    std::filesystem::remove(cfg_);
    const int width = static_cast<int>(fontmet.charw);
    clickRelative(*script_, kWidthUp);
    script_->clickControl("OK");
    run();
    EXPECT_FALSE(std::filesystem::exists(cfg_));
    EXPECT_EQ(xwstate.mainw, width + 1);
}

TEST_F(FontDialog, KeysAndClicksOffTheControlsBeepAndTheDialogStaysOpen) {
    script_->key(27).click(5, 5).clickControl("Cancel");
    const auto beeps = [&] {
        return std::count(script_->trace().begin(), script_->trace().end(), std::string("beep 100 100"));
    };
    // The trace keeps growing, so beeps are counted as a difference: one for Esc and one for the
    // click at 5,5. Cancel then closes the dialog.
    const auto before = beeps();
    run();
    EXPECT_EQ(beeps() - before, 2);
}

TEST_F(FontDialog, MainFontLineIsReplacedThroughANewFile) {
    struct stat st {};
    ASSERT_EQ(::stat(cfg_.c_str(), &st), 0);
    // Saved because the second stat overwrites st. A different inode shows that the file was
    // replaced, not rewritten in place.
    const auto inode = st.st_ino;
    ASSERT_TRUE(writeMainFontLine(cfg_, 17, 7, "Liberation Sans"));
    ASSERT_EQ(::stat(cfg_.c_str(), &st), 0);
    EXPECT_NE(st.st_ino, inode);
    auto expected = cfgLines_;
    expected[4] = " 17  7Liberation Sans";
    EXPECT_EQ(lines(cfg_), expected);
    // Nothing of the new file is left beside it.
    int files = 0;
    // Matching by prefix also counts a temporary file named Korvane.cfg plus a suffix.
    for (const auto& e : std::filesystem::directory_iterator(dir_))
        if (e.path().filename().string().rfind("Korvane.cfg", 0) == 0) ++files;
    EXPECT_EQ(files, 1);
}

TEST_F(FontDialog, ShortConfigFileGetsBothFontLines) {
    // Two lines must grow to six: blank lines fill places three and four, so that the main font
    // lands on the fifth and the second font on the sixth.
    writeLines(cfg_, {"/home", "/work"});
    ASSERT_TRUE(writeMainFontLine(cfg_, 15, 6, "Arial"));
    const auto got = lines(cfg_);
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[0], "/home");
    EXPECT_EQ(got[2], "");
    EXPECT_EQ(got[4], " 15  6Arial");
    EXPECT_EQ(got[5], fontLine(xwstate.sech, xwstate.secw, xwstate.secface.empty() ? "*" : xwstate.secface));
    // A missing file is reported as failure and is not created.
    EXPECT_FALSE(writeMainFontLine((dir_ / "absent.cfg").string(), 15, 6, "Arial"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "absent.cfg"));
}

}  // namespace
}  // namespace zix::screen
