// The cell-content list from the scattering-factor file, and the messages
// that refuse a damaged file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "control/blocks.h"
#include "control/runctl.h"
#include "lists/crystal_lists.h"
#include "lists/liststore.h"
#include "lists/strfile.h"
#include "lists/xenfile.h"
#include "platform/units.h"
#include "tests/common/scratch.h"

using zix::control::resetAllBlocks;
using zix::control::runctl;
using zix::control::supfil;
using zix::platform::closeUnit;
using zix::platform::flushUnit;
using zix::platform::opnseq;

namespace zix::lists {
namespace {

namespace fs = std::filesystem;

// Checks how putl3 builds list 3, the cell content with its scattering factors, from celcon and
// the form factor file named by supfil.xen. The fixture fills celcon and opens a listing and a
// structure file; the tests then run putl3 and look at the result in the store through lstget, in
// celcon through getl3, or on the listing through messages(). The control blocks are shared state,
// so SetUp resets them before it opens or fills anything. The failure test feeds in edited copies
// of the shipped file and expects status -1, a message and no stored list 3.
std::string shipped() { return std::string(ZIX_SOURCE_DIR) + "/data/Korvane.xen"; }

// A structure file, a listing and the content c 24, h 32, o 4.
class CellList : public ::testing::Test {
protected:
    void SetUp() override {
        resetAllBlocks();
        listing_ = scratch("listing.out");
        int io = 0;
        ASSERT_EQ(opnseq(runctl.lstunit, listing_.string(), 80, 0, 3, 1, io), 0);
        std::string title = "cell content";
        int init = 0, st = 0;
        openStructureFile(scratch("struct.bin").string(), true, title, init, st);
        ASSERT_EQ(st, 0);
        celcon.nsp = 3;
        const char* sym[] = {"c ", "h ", "o "};
        const int n[] = {24, 32, 4};
        // Species count from 1 in celcon, hence k + 1. The order c, h, o is not that of the atomic
        // numbers, so the tests can see the sorting.
        for (int k = 0; k < 3; ++k) {
            celcon.sym[static_cast<size_t>(k + 1)] = sym[k];
            celcon.ncell[static_cast<size_t>(k + 1)] = n[k];
        }
        runctl.radiation = 0;
        supfil.xen = shipped();
    }
    void TearDown() override {
        closeStructureFile();
        closeUnit(runctl.lstunit);
    }
    fs::path scratch(const std::string& name) const { return dir_.path() / name; }
    // Lives until the fixture is destroyed, which comes after TearDown, so both files are closed
    // before the directory object goes.
    testing::ScratchDir dir_{"zix_cl_"};
    // The texts of the message boxes on the listing (title left out), each
    // joined into one line with every run of blanks made one blank.
    std::vector<std::string> messages() {
        // The unit is still open, so its pending lines must reach the file before a second stream
        // reads it. Each call reads the listing from the top and returns the boxes of earlier
        // failures too, oldest first.
        flushUnit(runctl.lstunit);
        std::ifstream in(listing_);
        std::vector<std::string> out;
        std::string cur;
        int stars = 0;
        bool title = false;
        for (std::string s; std::getline(in, s);) {
            if (s.find(std::string(50, '*')) != std::string::npos) {
                // Rows of stars come in pairs: an odd count opens a box, an even one closes it and
                // delivers the text gathered since the opening row.
                if (++stars % 2 == 0) out.push_back(collapse(cur));
                cur.clear();
                title = true;
                continue;
            }
            if (title) {
                title = false;
                continue;
            }
            if (stars % 2 == 1 && s.size() > 3) {
                // Cuts three characters at the left and one at the right: an 80 character line
                // keeps the 76 at index 3 to 78, and a line of four keeps nothing.
                std::string inner = s.substr(3, s.size() > 4 ? s.size() - 4 : 0);
                size_t a = inner.find_first_not_of(' '), b = inner.find_last_not_of(' ');
                if (a != std::string::npos) cur += (cur.empty() ? "" : " ") + inner.substr(a, b - a + 1);
            }
        }
        return out;
    }
    static std::string collapse(const std::string& t) {
        std::string r;
        // A blank is kept only after a non-blank, so leading blanks vanish and runs shrink to one;
        // the loop below removes the one that may be left at the end.
        for (char ch : t)
            if (ch != ' ' || (!r.empty() && r.back() != ' ')) r += ch;
        while (!r.empty() && r.back() == ' ') r.pop_back();
        return r;
    }
    fs::path listing_;
};

TEST_F(CellList, SpeciesInOrderOfAtomicNumberWithTheMatchingWavelengthLine) {
    struct Case {
        double wavelength;
        int line;
        float fpp;  // f'' of carbon
    } cases[] = {{0.71069, 1, 0.0016f}, {1.54178, 2, 0.0091f}};
    for (const Case& c : cases) {
        // Starts at 1 so that putl3 itself must set the 0. On the second pass celcon holds the
        // sorted species that getl3 left, not those of SetUp.
        int st = 1;
        putl3(c.wavelength, st);
        ASSERT_EQ(st, 0);
        int times = 0, f = 0, l = 0;
        lstget(3, times, f, l);
        EXPECT_EQ(l - f + 1, 12 + 3 * 22);
        EXPECT_EQ(store(f + 4).r(), 1.0f);
        EXPECT_EQ(store(f + 5).r(), 3.0f);
        EXPECT_EQ(store(f + 8).r(), static_cast<float>(c.line));
        EXPECT_EQ(store(f + 9).r(), 1.0f);
        EXPECT_EQ(store(f + 10).r(), static_cast<float>(c.wavelength));
        // Hydrogen is sorted to the front, so carbon is the second entry, after 12 leading words
        // and one entry of 22: index 35 if f is 1.
        const int carbon = f + 12 + 22;
        EXPECT_EQ(store(carbon).text(), "C   ");
        EXPECT_EQ(store(carbon + 11).r(), c.fpp);

        ASSERT_EQ(getl3(), 0);
        EXPECT_EQ(celcon.nsp, 3);
        EXPECT_EQ(celcon.sym[1], "H ");
        EXPECT_EQ(celcon.sym[2], "C ");
        EXPECT_EQ(celcon.sym[3], "O ");
        EXPECT_EQ(celcon.ncell[1], 32);
        EXPECT_EQ(celcon.atnum[3], 8);
        // At zero scattering angle every exponential is 1, so the four a terms plus c must give
        // the electron count of carbon, 6.
        EXPECT_NEAR(celcon.a[2][0] + celcon.a[2][1] + celcon.a[2][2] + celcon.a[2][3] + celcon.c[2], 6.0, 0.01);
        EXPECT_FLOAT_EQ(celcon.rad[2], 0.77f);
        EXPECT_EQ(celcon.name[2], "Carbon      ");
        EXPECT_EQ(celcon.ntot, 28);  // hydrogen not counted for X-ray data
    }
}

TEST_F(CellList, RereadForTheRefinementKeepsOtherWords) {
    int st = 1;
    putl3(1.54178, st);
    ASSERT_EQ(st, 0);
    // Change the ordering value of carbon: a re-read must keep it.
    int times = 0, f = 0, l = 0;
    lstget(3, times, f, l);
    store(f + 12 + 22 + 21).setr(7.5);
    lststo(3, l - f + 1);
    lsqxen(st);
    ASSERT_EQ(st, 0);
    // Fetched again because the list need not lie at the same store index after lsqxen. The
    // wavelength line must still be 2, with its f'' of 0.0091, although lsqxen is given no
    // wavelength.
    lstget(3, times, f, l);
    const int carbon = f + 12 + 22;
    EXPECT_EQ(store(carbon).text(), "C   ");
    EXPECT_EQ(store(carbon + 21).r(), 7.5f);
    EXPECT_EQ(store(carbon + 11).r(), 0.0091f);
    EXPECT_EQ(store(f + 8).r(), 2.0f);
}

TEST_F(CellList, DamagedFileIsAnErrorWithItsMessage) {
    std::vector<std::string> good;
    {
        std::ifstream in(shipped());
        for (std::string s; std::getline(in, s);) good.push_back(s);
    }
    size_t oxygen = 0;
    // Entries are nine lines long and start after two leading lines. The blank in "O " keeps out
    // two-letter symbols that begin with O.
    for (size_t i = 2; i < good.size(); i += 9)
        if (good[i].rfind("O ", 0) == 0) oxygen = i;
    ASSERT_GT(oxygen, 0u);

    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::string message;
    };
    auto withLine2 = good;
    withLine2[1] = "    8";
    auto noOxygen = good;
    // Removes exactly the nine lines of oxygen, so the entries after it stay in step and only the
    // element itself is missing.
    noOxygen.erase(noOxygen.begin() + static_cast<long>(oxygen), noOxygen.begin() + static_cast<long>(oxygen) + 9);
    // Keeps the first six of the nine oxygen lines, so the file ends in the middle of an entry.
    auto truncated = std::vector<std::string>(good.begin(), good.begin() + static_cast<long>(oxygen) + 6);
    auto wrongSymbol = good;
    wrongSymbol[oxygen + 4] = "N     0.0106    0.0060      1.33";
    const fs::path bad = scratch("bad.xen");
    std::vector<Case> cases = {
        {"entry length", withLine2, "Main program module:Possible form factor file corrupted!!!"},
        {"missing element", noOxygen, "Main program module:Required form factor: o not found"},
        {"ends inside an entry", truncated, "Main program module: Possible file corrupted. File is " + bad.string()},
        {"line of another element", wrongSymbol, "Main program module:Required form factor not found"},
    };
    for (const Case& c : cases) {
        {
            std::ofstream out(bad);
            for (const std::string& s : c.lines) out << s << '\n';
        }
        supfil.xen = bad.string();
        int st = 0;
        putl3(0.71069, st);
        EXPECT_EQ(st, -1) << c.what;
        const auto msgs = messages();
        ASSERT_FALSE(msgs.empty()) << c.what;
        bool seen = false;
        // Earlier cases have left their boxes on the same listing, so the text is searched for
        // among all of them. The expected text is collapsed too, to compare like with like.
        for (const std::string& m : msgs) seen = seen || m == collapse(c.message);
        EXPECT_TRUE(seen) << c.what << ": " << msgs.back();
        int times = 0, f = 0, l = 0, hdr = 0, len = 0;
        dirget(3, times, f, l, hdr, len);
        EXPECT_LE(times, 0) << c.what << ": no list 3 may be stored";
    }
    fs::remove(bad);

    supfil.xen = "/nonexistent/Korvane.xen";
    int st = 0;
    putl3(0.71069, st);
    EXPECT_EQ(st, -1);
    EXPECT_EQ(messages().back(), "Main program module: File not found, file is /nonexistent/Korvane.xen");
}

}  // namespace
}  // namespace zix::lists
