// The palette file: reading, the writability test, damaged files and
// writing back with the other program's block carried through.
#include <cstring>
#include <filesystem>
#include <fstream>

#include "screen_fixture.h"

using zix::control::supfil;

namespace zix::screen {
namespace {

using PaletteFile = ScreenTest;

TEST_F(PaletteFile, ShippedFileGivesTheBasicColourRoles) {
    const std::string before = fileText(palfile_);
    // A value other than 0, so that the 0 checked below must come from palread.
    int st = 5;
    palread(st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(palette.cur, 1);
    EXPECT_EQ(palette.damaged, 0);
    EXPECT_EQ(supfil.palwrt, 1);
    // index 0 dark background, 14 bright, 1 not white
    int r, g, b;
    // Columns count from 1, so index 0 is column 1 and index 14 is column 15. The sums compared
    // can reach 3 x 63 = 189.
    rgbunp(palette.disp[1][1], r, g, b);
    EXPECT_LE(r + g + b, 30);
    rgbunp(palette.disp[1][15], r, g, b);
    EXPECT_GE(r + g + b, 140);
    EXPECT_NE(palette.disp[1][2], rgbpak(63, 63, 63));
    EXPECT_EQ(colrole.c[1][kBodyBack], 0);
    EXPECT_EQ(colrole.c[2][kTitleBack], palette.roles[5][kTitleBack]);
    // load counts from 0 while disp counts from 1, so load[0] is the colour of column 1.
    EXPECT_EQ(palette.load[0], palette.disp[1][1]);
    EXPECT_EQ(palette.load[16], 0);
    EXPECT_EQ(static_cast<int>(palette.foreign.size()), 681);
    // reading never writes: the file is exactly as it was
    EXPECT_EQ(fileText(palfile_), before);
}

TEST_F(PaletteFile, SaveWritesBothBlocksAndKeepsTheForeignOne) {
    int st = 0;
    palread(st);
    palette.foreign[0] = 3;          // the other program's current palette
    // The first and last of the 681 values are changed, so a block written or read one value short
    // or shifted would show.
    palette.foreign[680] = 17;
    palette.cur = 2;
    palette.disp[2][5] = rgbpak(1, 2, 3);
    palsave(st);
    EXPECT_EQ(st, 0);
    Palette saved = palette;
    // Emptied so that what is checked next can come from the file alone.
    palette = Palette{};
    palread(st);
    EXPECT_EQ(palette.cur, 2);
    EXPECT_EQ(palette.disp[2][5], rgbpak(1, 2, 3));
    EXPECT_EQ(palette.foreign, saved.foreign);
    EXPECT_EQ(palette.foreign[0], 3);
    // 2 x 89 lines of right-justified three-column integers
    std::string text = fileText(palfile_);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 178);
    // The file opens with the current palette number in three columns, hence two blanks before the
    // 2.
    EXPECT_EQ(text.substr(0, 4), "  2\n");
    EXPECT_FALSE(std::filesystem::exists(palfile_ + ".new"));
}

TEST_F(PaletteFile, ReadOnlyFileIsDetectedWithoutWritingAndNotSaved) {
    std::filesystem::permissions(palfile_, std::filesystem::perms::owner_read);
    const std::string before = fileText(palfile_);
    int st = 0;
    palread(st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(fileText(palfile_), before);
    if (::geteuid() != 0) {
        EXPECT_EQ(supfil.palwrt, 0);  // root may write anyway
    }
    // Cleared by hand so that the refusal is tested under root too, where palread may find the
    // file writable. Status 1 means that nothing was saved.
    supfil.palwrt = 0;
    palette.cur = 3;
    palsave(st);
    EXPECT_EQ(st, 1);
    EXPECT_EQ(fileText(palfile_), before);
}

TEST_F(PaletteFile, DamagedFilesGiveTheBuiltInPaletteAndStayUntouched) {
    std::string good = fileText(palfile_);
    struct Case {
        const char* name;
        std::string text;
    };
    std::string badValue = good;
    // Replaces the three columns of the first field on the second line, keeping the length, so the
    // bad digit is the sole damage.
    badValue.replace(badValue.find("\n") + 1, 3, " 9x");  // a field that is not a number
    std::string outOfRange = good;
    outOfRange.replace(0, 3, "  7");                      // palette number 7
    const Case cases[] = {
        {"empty", ""},
        {"one block only", good.substr(0, good.size() / 2)},
        {"not a number", badValue},
        {"palette number out of range", outOfRange},
        {"component above 63", [&] {
             std::string t = good;
             size_t p = t.find(" 42 ");
             // Overwrites the blank and two digits of a 42 and leaves the blank after them, so the
             // columns still line up and only the range is wrong.
             t.replace(p, 3, " 99");
             return t;
         }()},
    };
    for (const auto& k : cases) {
        { std::ofstream(palfile_, std::ios::binary) << k.text; }
        // Emptied so that the built-in colours must be put there by palread and not be left over
        // from the previous case.
        palette = Palette{};
        int st = 0;
        palread(st);
        EXPECT_EQ(st, 0) << k.name;
        EXPECT_EQ(palette.damaged, 1) << k.name;
        Palette builtIn = palette;
        // Refills the global palette as the reference; builtIn holds what palread produced from
        // the damaged file.
        setDefaultPalettes();
        EXPECT_EQ(std::memcmp(builtIn.disp, palette.disp, sizeof palette.disp), 0) << k.name;
        // Raised again because the reference fill has just written the global palette. With the
        // flag up palsave must refuse with status 1, or the damaged file would be overwritten.
        palette.damaged = 1;
        palsave(st);
        EXPECT_EQ(st, 1) << k.name;
        EXPECT_EQ(fileText(palfile_), k.text) << k.name;
    }
    EXPECT_NE(listing().find("cannot be read"), std::string::npos);
}

TEST_F(PaletteFile, MissingFileMeansNoWindow) {
    std::filesystem::remove(palfile_);
    // Set to 1 first, so that the fall to 0 is seen. A missing file gives a negative status,
    // whereas a damaged one is replaced by the built-in palette with status 0.
    grfgeom.wmode = 1;
    int st = 0;
    palread(st);
    EXPECT_LT(st, 0);
    EXPECT_EQ(grfgeom.wmode, 0);
    EXPECT_NE(listing().find(" *** error ***  open error, code ="), std::string::npos);
    EXPECT_NE(listing().find(" file is " + palfile_), std::string::npos);
}

TEST_F(PaletteFile, ShippedFileIsTheBuiltInPalette) {
    setDefaultPalettes();
    // Compares the whole text, so a change to the built-in palettes or to the number format needs
    // the same change in the shipped file.
    EXPECT_EQ(paletteFileText(), fileText(palfile_));
}

}  // namespace
}  // namespace zix::screen
