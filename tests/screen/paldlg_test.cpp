// The palette dialog driven by clicks and keys: components stepped by the
// spin arrows within 0..63, Default, Save, the palette switch, OK writing
// the file and Cancel leaving it and the palette as they were; a dialog
// that cannot save or read back unwinds and keeps the palette it found.
#include <filesystem>
#include <functional>
#include <string>

#include "dialog_clicks.h"
#include "screen/palette.h"
#include "screen_fixture.h"

using zix::control::padded;
using zix::control::supfil;
using zix::platform::ScriptDisplay;

namespace zix::screen {
namespace {

// Relative controls of the dialog.
constexpr int kRedUp = 2, kRedDown = 3, kGreenUp = 5, kBlueDown = 9;
// Colours count from 0 and their swatches start at relative control 11, so colour 5 is control 16
// and colour 15 is control 26. The palette options follow directly, palette 1 being control 27.
int swatchOf(int colour) { return 11 + colour; }
int optionOf(int palette) { return 26 + palette; }

class PaletteDialog : public PaletteScreen {
protected:
    void SetUp() override {
        PaletteScreen::SetUp();
        // Copied after the base set-up, so this is the palette a test starts from, and later edits
        // to the global one do not reach it.
        paletteBefore_ = palette;
    }
    // Queues the clicks on the script, which is played once paldlg runs, so a test queues its
    // whole session before calling the dialog.
    ScriptDisplay& click(int rel, int times = 1) {
        for (int i = 0; i < times; ++i) clickRelative(*script_, rel);
        return *script_;
    }
    // The palette file as read back.
    Palette written() const {
        // parsePaletteText puts its result into the global palette. Without the copy and the
        // restore, the palette under test would be replaced by the file's, and comparing the two
        // would prove nothing.
        const Palette keep = palette;
        EXPECT_TRUE(parsePaletteText(fileText(palfile_)));
        Palette p = palette;
        palette = keep;
        return p;
    }
    static void components(int packed, int& r, int& g, int& b) { rgbunp(packed, r, g, b); }
    Palette paletteBefore_;
};

TEST_F(PaletteDialog, SpinArrowsStepTheSelectedColourAndOkWritesIt) {
    int r0, g0, b0;
    // Columns of disp count from 1: swatchOf(5) - 10 is 6, the column of colour 5.
    components(palette.disp[1][swatchOf(5) - 10], r0, g0, b0);
    // Three steps up and one down must fit within 0..63, or a limit would swallow a step and the
    // exact differences below would not hold.
    ASSERT_TRUE(r0 <= 60 && b0 >= 1);
    click(swatchOf(5));
    click(kRedUp, 3);
    click(kBlueDown);
    script_->clickControl("OK");
    const auto before = picture();
    int result = 0;
    paldlg(result);
    // OK ends with -13, Cancel with -27 and the redraw key with -12, the negated codes of Enter,
    // Esc and form feed.
    EXPECT_EQ(result, -13);
    EXPECT_TRUE(script_->scriptDone());
    EXPECT_EQ(dlglev.level, 1);
    EXPECT_TRUE(picture() == before);
    const Palette file = written();
    int r, g, b;
    components(file.disp[1][6], r, g, b);
    EXPECT_EQ(r, r0 + 3);
    EXPECT_EQ(g, g0);
    EXPECT_EQ(b, b0 - 1);
    EXPECT_EQ(palette.disp[1][6], file.disp[1][6]);
    EXPECT_EQ(file.defc[1][6], paletteBefore_.defc[1][6]);  // the default stays
    for (int c = 1; c <= 16; ++c)
        if (c != 6) {
            EXPECT_EQ(file.disp[1][c], paletteBefore_.disp[1][c]) << c;
        }
}

TEST_F(PaletteDialog, ComponentsStopAtTheirLimitsAndArrowsWithoutASwatchDoNothing) {
    // A colour made of 0 and 63 only: white's red cannot rise, black's cannot fall.
    palette.disp[1][16] = rgbpak(63, 63, 63);
    palette.disp[1][1] = rgbpak(0, 0, 0);
    click(kRedUp, 2);  // no swatch yet: nothing
    click(swatchOf(15));
    click(kRedUp, 2);
    click(swatchOf(0));
    click(kRedDown, 2);
    // Black's green can still rise, so the expected (0, 1, 0) shows that the swatch was selected
    // and that it was the limit which stopped red.
    click(kGreenUp);
    script_->clickControl("OK");
    int result = 0;
    paldlg(result);
    const Palette file = written();
    EXPECT_EQ(file.disp[1][16], rgbpak(63, 63, 63));
    EXPECT_EQ(file.disp[1][1], rgbpak(0, 1, 0));
}

TEST_F(PaletteDialog, CancelLeavesTheFileAndThePaletteAsTheyWere) {
    struct Case {
        const char* name;
        std::function<void()> script;
    };
    const Case cases[] = {
        {"an edited colour", [&] { click(swatchOf(4)); click(kRedUp, 4); }},
        {"an edit kept with Save", [&] { click(swatchOf(4)); click(kRedUp, 4); script_->clickControl("Save"); }},
        {"a palette switch", [&] { click(optionOf(3)); }},
        {"Default after an edit", [&] { click(swatchOf(2)); click(kRedDown); script_->clickControl("Default"); }},
    };
    const auto before = picture();
    // The cases share one fixture, so each has to leave file, palette, roles and level as it found
    // them for the next to start clean.
    for (const auto& c : cases) {
        c.script();
        script_->clickControl("Cancel");
        int result = 0;
        paldlg(result);
        EXPECT_EQ(result, -27) << c.name;
        EXPECT_EQ(fileText(palfile_), fileBefore_) << c.name;
        EXPECT_EQ(palette.cur, paletteBefore_.cur) << c.name;
        for (int c2 = 1; c2 <= 16; ++c2) EXPECT_EQ(palette.disp[1][c2], paletteBefore_.disp[1][c2]) << c.name;
        // Dialog roles come from row palette number + 4: row 5 for palette 1, row 7 for palette 3.
        // After the switch case row 5 must be in force again.
        EXPECT_EQ(colrole.c[2][kBodyBack], palette.roles[5][kBodyBack]) << c.name;
        EXPECT_EQ(dlglev.level, 1) << c.name;
        EXPECT_TRUE(picture() == before) << c.name;
    }
}

TEST_F(PaletteDialog, ASwitchedPaletteRecoloursTheDialogAndOkSavesItsNumber) {
    palette.roles[7][kBodyBack] = 9;  // palette 3's dialog body in its own colour
    int L = 0, bodyAfter = -1;
    click(optionOf(3));
    // Runs while the dialog is open and after the option click, so the level and the pixel are
    // those of the recoloured dialog.
    script_->call([&] {
        L = dlglev.level;
        bodyAfter = xwstate.canvas.at(dlglev.ix1[L] + 8, dlglev.iy2[L] - 8);
    });
    script_->clickControl("OK");
    int result = 0;
    paldlg(result);
    EXPECT_EQ(result, -13);
    EXPECT_EQ(bodyAfter, 9);
    EXPECT_EQ(written().cur, 3);
    EXPECT_EQ(palette.cur, 3);
    EXPECT_EQ(colrole.c[2][kBodyBack], 9);
}

TEST_F(PaletteDialog, EnterChoosesOkFirstAndTheRedrawKeyAsksToOpenAgain) {
    script_->key(13);
    int result = 0;
    paldlg(result);
    EXPECT_EQ(result, -13);
    script_->key(12);
    paldlg(result);
    EXPECT_EQ(result, -12);
    EXPECT_EQ(dlglev.level, 1);
}

TEST_F(PaletteDialog, AFailedSaveOrReloadUnwindsAndKeepsThePaletteItFound) {
    struct Case {
        const char* name;
        const char* button;
        std::string name_of_file;
    };
    const std::string gone = (dir_ / "missing" / "Korvane.pal").string();
    const Case cases[] = {{"OK, the file cannot be written", "OK", gone},
                          {"Cancel, the file cannot be read", "Cancel", gone}};
    for (const auto& c : cases) {
        // The previous case left supfil.pal at the missing path, and a failed palette read clears
        // wmode, so both are set again before the good file is reread.
        supfil.pal = padded(palfile_, 80);
        grfgeom.wmode = 1;
        int st = 0;
        palread(st);
        const Palette found = palette;
        click(swatchOf(7));
        click(kRedDown, 2);
        script_->clickControl("Save");
        // The path changes while the dialog is open, so opening and Save work on the good file and
        // just the closing button meets the missing one.
        script_->call([&] { supfil.pal = padded(c.name_of_file, 80); });
        script_->clickControl(c.button);
        int result = 0;
        paldlg(result);
        EXPECT_TRUE(script_->scriptDone()) << c.name;
        EXPECT_EQ(dlglev.level, 1) << c.name;
        for (int k = 1; k <= 16; ++k) EXPECT_EQ(palette.disp[1][k], found.disp[1][k]) << c.name;
        EXPECT_EQ(fileText(palfile_), fileBefore_) << c.name;
    }
}

}  // namespace
}  // namespace zix::screen
