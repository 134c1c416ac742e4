// The window, drawing and polyhedra colour dialogs driven by clicks: the
// items cycled past the ones not offered, the sample window in the chosen
// colours, the palette file that OK writes and Cancel reloads, a read-only
// or vanished file leaving the levels, the picture stack and the palette as
// they were; and the palette of monochrome drawing.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dialog_clicks.h"
#include "screen/colourdlg.h"
#include "screen/dialogkit.h"
#include "screen/dlglevel.h"
#include "screen/palette.h"
#include "screen_fixture.h"

using zix::control::padded;
using zix::control::supfil;
using zix::platform::ScriptDisplay;

namespace zix::screen {
namespace {

// Relative controls common to the three dialogs.
constexpr int kUp = 3, kDown = 4;
int swatchOf(int colour) { return 5 + colour; }

// The lines of a palette file.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t a = 0;
    while (a < text.size()) {
        size_t b = text.find('\n', a);
        if (b == std::string::npos) b = text.size();
        out.push_back(text.substr(a, b - a));
        a = b + 1;
    }
    return out;
}
// The lines (1-based) where a file's text differs from the expected lines,
// each with both versions; empty when they agree byte for byte.
std::string differences(const std::string& text, const std::vector<std::string>& expected) {
    const auto got = lines(text);
    std::string out;
    for (size_t i = 0; i < std::max(got.size(), expected.size()); ++i) {
        const std::string a = i < got.size() ? got[i] : "<none>", b = i < expected.size() ? expected[i] : "<none>";
        if (a != b) out += "line " + std::to_string(i + 1) + ": '" + a + "' expected '" + b + "'\n";
    }
    if (out.empty() && (text.empty() || text.back() != '\n')) out = "no newline at the end";
    return out;
}
// Field i (0-based) of a line of right-justified three-column integers set to v.
void setField(std::vector<std::string>& ls, size_t line, size_t i, int v) {
    char b[8];
    std::snprintf(b, sizeof b, "%3d", v);
    ls[line].replace(3 * i, 3, b);
}
// 0-based line of palette p's k-th line (1..22) in the program's block.
size_t paletteLine(int p, int k) { return static_cast<size_t>(1 + (p - 1) * 22 + (k - 1)); }

class ColourDialogs : public PaletteScreen {
protected:
    ScriptDisplay& click(int rel, int times = 1) {
        for (int i = 0; i < times; ++i) clickRelative(*script_, rel);
        return *script_;
    }
    // The colour of the item shown, as the focus mark on its swatch tells.
    void noteFocus(std::vector<int>& seen) {
        script_->call([&seen] { seen.push_back(ctltab.defctl[dlglev.level] - 5); });
    }
    std::vector<std::string> species_{"C", "N", "O"};
    int edgeColour_ = -1;
    DrawingColourModel model() {
        return DrawingColourModel{species_, [this](int c) { edgeColour_ = c; }};
    }
};

TEST_F(ColourDialogs, DrawingItemsCycleBothWaysPastTheSpeciesTheModelHasNot) {
    // Items 1..3 (C, N, O) and 9..13 are offered: give each its own colour
    // (none of the inert 0 and 3) so that the focus mark tells which item
    // is shown.
    for (int i = 1; i <= 13; ++i) palette.draw[1][i] = i < 3 ? i : i + 1;
    int st = 0;
    palsave(st);
    ASSERT_EQ(st, 0);
    std::vector<int> seen;
    noteFocus(seen);
    for (int i = 0; i < 8; ++i) {
        click(kUp);
        noteFocus(seen);
    }
    click(kDown);
    noteFocus(seen);
    click(kDown);
    noteFocus(seen);
    script_->clickControl("Cancel");
    int result = 0;
    dcoldlg(model(), result);
    EXPECT_EQ(result, -27);
    // Items 1, 2, 3, 9, 10, 11, 12, 13, 1 (wrapped), then back 13 and 12.
    std::vector<int> items{1, 2, 3, 9, 10, 11, 12, 13, 1, 13, 12};
    std::vector<int> expected;
    for (int i : items) expected.push_back(palette.draw[1][i]);
    EXPECT_EQ(seen, expected);
}

TEST_F(ColourDialogs, PolyhedraItemsCycleOverTheSitesAndTheClicksStayInTheCallersColours) {
    std::vector<int> colours{4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    const std::vector<std::string> centres{"NA(1)", "CL(2)"};
    std::vector<int> seen;
    noteFocus(seen);
    click(kUp);
    noteFocus(seen);
    click(kUp);  // back to the first site: sites 3..10 are not offered
    noteFocus(seen);
    click(kDown);
    noteFocus(seen);
    click(swatchOf(14));
    click(swatchOf(0));  // inert: colours 0 and 3 cannot be chosen
    click(swatchOf(3));
    script_->key(12);    // the redraw key only beeps here
    script_->clickControl("Cancel");
    int result = 0;
    pcoldlg(colours, centres, result);
    EXPECT_EQ(result, -27);
    EXPECT_EQ(seen, (std::vector<int>{4, 5, 4, 5}));
    EXPECT_EQ(colours, (std::vector<int>{4, 14, 6, 7, 8, 9, 10, 11, 12, 13}));
    EXPECT_EQ(fileText(palfile_), fileBefore_);
    EXPECT_EQ(dlglev.level, 1);
}

TEST_F(ColourDialogs, WindowRolesCycleAndTheSamplePixelsTakeTheColoursClicked) {
    // The dialog window's sample: "Body Background" (role 4) and "Title
    // Background" (role 6); the main window's "Body Background".
    int body = -1, title = -1, mainBody = -1, roleShown = -1;
    auto sampleAt = [](int dx, int dy) {
        // The sample window's level rectangle is that of the level above
        // the dialog, kept in the level cells after it closed.
        const int L = dlglev.level + 1;
        return xwstate.canvas.at(dlglev.x1[L] + dx, dlglev.y1[L] + dy);
    };
    click(kDown);                      // role 11
    click(kUp, 4);                     // 1, 2, 3, 4: Body Background
    script_->call([&] { roleShown = ctltab.defctl[dlglev.level] - 5; });
    click(swatchOf(13));
    click(kUp, 2);                     // Title Background
    click(swatchOf(9));
    script_->call([&] {
        const int L = dlglev.level + 1;
        body = sampleAt(8, dlglev.y2[L] - dlglev.y1[L] - 30);
        title = sampleAt(40, dlglev.border[L] + 3);
    });
    script_->clickControl("Main window");
    click(kDown, 2);                   // the role shown stays: back to Body Background
    click(swatchOf(12));
    script_->call([&] {
        const int L = dlglev.level + 1;
        mainBody = sampleAt(8, dlglev.y2[L] - dlglev.y1[L] - 30);
    });
    script_->clickControl("Cancel");
    const ColRole rolesBefore = colrole;
    int result = 0;
    wcoldlg(result);
    EXPECT_EQ(result, 27);
    EXPECT_EQ(roleShown, palette.roles[5][kBodyBack]);
    EXPECT_EQ(body, 13);
    EXPECT_EQ(title, 9);
    EXPECT_EQ(mainBody, 12);
    // Cancel: the roles in use come from the file again.
    EXPECT_EQ(colrole.c[2][kBodyBack], rolesBefore.c[2][kBodyBack]);
    EXPECT_EQ(colrole.c[1][kBodyBack], rolesBefore.c[1][kBodyBack]);
    EXPECT_EQ(fileText(palfile_), fileBefore_);
}

TEST_F(ColourDialogs, OkWritesTheFileWithOnlyTheChangedColours) {
    struct Case {
        const char* name;
        std::function<void()> script;
        std::function<void(int&)> run;
        std::function<void(std::vector<std::string>&)> expect;
    };
    const Case cases[] = {
        {"window colours: the dialog window's Body Background of palette 1",
         [&] {
             click(kUp, 3);
             click(swatchOf(13));
         },
         [](int& r) { wcoldlg(r); },
         [](std::vector<std::string>& ls) { setField(ls, paletteLine(1, 6), 3, 13); }},
        {"window colours: the main window's Title Background of palette 2 after a switch",
         [&] {
             script_->clickControl("Palette 2").clickControl("Main window");
             click(kUp, 5);
             click(swatchOf(4));
         },
         [](int& r) { wcoldlg(r); },
         [](std::vector<std::string>& ls) {
             setField(ls, 0, 0, 2);
             setField(ls, paletteLine(2, 5), 5, 4);
         }},
        {"drawing colours: oxygen and the cell edges",
         [&] {
             click(kUp, 2);
             click(swatchOf(6));
             click(kUp, 4);
             click(swatchOf(1));
         },
         [&](int& r) { dcoldlg(model(), r); },
         [](std::vector<std::string>& ls) {
             setField(ls, paletteLine(1, 2), 2, 6);
             setField(ls, paletteLine(1, 2), 11, 1);
         }},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(std::filesystem::copy_file(std::string(ZIX_SOURCE_DIR) + "/data/Korvane.pal", palfile_,
                                             std::filesystem::copy_options::overwrite_existing),
                  true);
        int st = 0;
        palread(st);
        auto expected = lines(fileText(palfile_));
        c.expect(expected);
        const auto before = picture();
        c.script();
        script_->clickControl("OK");
        int result = 0;
        c.run(result);
        EXPECT_EQ(result, -13) << c.name;
        EXPECT_TRUE(script_->scriptDone()) << c.name;
        EXPECT_EQ(differences(fileText(palfile_), expected), "") << c.name;
        EXPECT_EQ(dlglev.level, 1) << c.name;
        EXPECT_TRUE(picture() == before) << c.name;
    }
    EXPECT_EQ(edgeColour_, 1);
    EXPECT_EQ(palette.drawuse[kCellEdges], 1);
}

TEST_F(ColourDialogs, CancelReloadsThePaletteFile) {
    struct Case {
        const char* name;
        std::function<void()> script;
        std::function<void(int&)> run;
    };
    const Case cases[] = {
        {"window colours after Save and Default", [&] { click(swatchOf(13)); script_->clickControl("Save"); script_->clickControl("Default"); },
         [](int& r) { wcoldlg(r); }},
        {"window colours after a palette switch", [&] { script_->clickControl("Palette 4"); },
         [](int& r) { wcoldlg(r); }},
        {"drawing colours after Save", [&] { click(swatchOf(13)); script_->clickControl("Save"); },
         [&](int& r) { dcoldlg(model(), r); }},
        {"drawing colours after Default and a palette switch",
         [&] { script_->clickControl("Default").clickControl("Palette 3"); },
         [&](int& r) { dcoldlg(model(), r); }},
    };
    for (const auto& c : cases) {
        int st = 0;
        palread(st);
        const Palette fromFile = palette;
        // Changes not saved to the file, which Cancel drops.
        palette.draw[1][1] = 5;
        palette.roles[5][kBodyBack] = 6;
        palette.drawuse[10] = 7;
        c.script();
        script_->clickControl("Cancel");
        const auto before = picture();
        int result = 0;
        c.run(result);
        EXPECT_EQ(fileText(palfile_), fileBefore_) << c.name;
        EXPECT_EQ(palette.cur, fromFile.cur) << c.name;
        EXPECT_EQ(palette.draw[1][1], fromFile.draw[1][1]) << c.name;
        EXPECT_EQ(palette.roles[5][kBodyBack], fromFile.roles[5][kBodyBack]) << c.name;
        EXPECT_EQ(palette.drawuse[10], fromFile.draw[1][10]) << c.name;
        EXPECT_EQ(colrole.c[2][kBodyBack], fromFile.roles[5][kBodyBack]) << c.name;
        EXPECT_EQ(dlglev.level, 1) << c.name;
        EXPECT_TRUE(picture() == before) << c.name;
    }
}

TEST_F(ColourDialogs, AFileThatFailsLeavesTheLevelThePictureStackAndThePaletteAsFound) {
    struct Case {
        const char* name;
        const char* button;
        bool readOnly;
        std::function<void(int&)> run;
    };
    const std::string gone = (dir_ / "missing" / "Korvane.pal").string();
    const Case cases[] = {
        {"window colours, read-only file", "OK", true, [](int& r) { wcoldlg(r); }},
        {"drawing colours, read-only file", "OK", true, [&](int& r) { dcoldlg(model(), r); }},
        {"palette, read-only file", "OK", true, [](int& r) { paldlg(r); }},
        {"window colours, OK on a vanished file", "OK", false, [](int& r) { wcoldlg(r); }},
        {"window colours, Cancel on a vanished file", "Cancel", false, [](int& r) { wcoldlg(r); }},
        {"drawing colours, OK on a vanished file", "OK", false, [&](int& r) { dcoldlg(model(), r); }},
        {"drawing colours, Cancel on a vanished file", "Cancel", false, [&](int& r) { dcoldlg(model(), r); }},
    };
    for (const auto& c : cases) {
        supfil.pal = padded(palfile_, 80);
        supfil.palwrt = c.readOnly ? 0 : 1;
        grfgeom.wmode = 1;
        int st = 0;
        palread(st);
        const Palette found = palette;
        const ColRole rolesFound = colrole;
        // A picture that the dialog's caller keeps on the stack.
        ASSERT_TRUE(pushPicture(0, 0, 40, 40));
        const auto before = picture();
        if (c.readOnly) {
            click(swatchOf(9));
        } else {
            click(swatchOf(9));
            script_->clickControl("Save");
            script_->call([&] { supfil.pal = padded(gone, 80); });
        }
        script_->clickControl(c.button);
        if (c.readOnly) script_->clickControl("OK");  // the read-only warning
        int result = 0;
        c.run(result);
        EXPECT_TRUE(script_->scriptDone()) << c.name;
        EXPECT_EQ(dlglev.level, 1) << c.name;
        EXPECT_TRUE(picture() == before) << c.name;
        if (!c.readOnly) {
            for (int k = 1; k <= 15; ++k) EXPECT_EQ(palette.drawuse[k], found.drawuse[k]) << c.name;
            for (int r = 1; r <= 11; ++r) EXPECT_EQ(colrole.c[2][r], rolesFound.c[2][r]) << c.name;
            EXPECT_EQ(palette.roles[5][kBodyBack], found.roles[5][kBodyBack]) << c.name;
        }
        EXPECT_EQ(fileText(palfile_), fileBefore_) << c.name;
        // The caller's picture is still the top of the stack, and the other
        // three slots are free.
        for (int i = 0; i < 30; ++i) drline(0, i, 39, i, 5);
        EXPECT_TRUE(popPicture(0, 0)) << c.name;
        EXPECT_TRUE(picture() == before) << c.name;
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(pushPicture(0, 0, 10, 10)) << c.name << " slot " << i;
        for (int i = 0; i < 4; ++i) popPicture(0, 0);
    }
}

TEST_F(ColourDialogs, MonochromeTakesPaletteThreeAndGivesBackTheOneInUse) {
    struct Case {
        int inUse, afterwards;
    };
    for (const Case c : {Case{1, 1}, Case{2, 2}, Case{4, 1}}) {
        ASSERT_TRUE(std::filesystem::copy_file(std::string(ZIX_SOURCE_DIR) + "/data/Korvane.pal", palfile_,
                                               std::filesystem::copy_options::overwrite_existing));
        int st = 0;
        palread(st);
        palette.cur = c.inUse;
        palsave(st);
        const std::string inUseFile = fileText(palfile_);
        switchMonochromePalette(true, st);
        EXPECT_EQ(st, 0);
        EXPECT_EQ(palette.cur, 3);
        auto expected = lines(inUseFile);
        setField(expected, 0, 0, 3);
        EXPECT_EQ(differences(fileText(palfile_), expected), "") << c.inUse;
        // Everything in use comes from palette 3.
        EXPECT_EQ(palette.load[5], palette.disp[3][6]);
        EXPECT_EQ(colrole.c[1][kBodyBack], palette.roles[3][kBodyBack]);
        EXPECT_EQ(colrole.c[2][kBodyFore], palette.roles[7][kBodyFore]);
        EXPECT_EQ(palette.drawuse[kLabelColour], palette.draw[3][kLabelColour]);
        switchMonochromePalette(false, st);
        EXPECT_EQ(palette.cur, c.afterwards) << c.inUse;
        expected = lines(inUseFile);
        setField(expected, 0, 0, c.afterwards);
        EXPECT_EQ(differences(fileText(palfile_), expected), "") << c.inUse;
        EXPECT_EQ(colrole.c[2][kBodyBack], palette.roles[4 + c.afterwards][kBodyBack]);
    }
}

}  // namespace
}  // namespace zix::screen
