// Reading the shipped scattering-factor file and refusing damaged ones.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lists/dataline.h"
#include "lists/xenfile.h"
#include "tests/common/scratch.h"

using zix::platform::Word;

namespace zix::lists {
namespace {

namespace fs = std::filesystem;

std::string shipped() { return std::string(ZIX_SOURCE_DIR) + "/data/Korvane.xen"; }

std::vector<std::string> readLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> v;
    for (std::string s; std::getline(in, s);) v.push_back(s);
    return v;
}

// Writes lines to a scratch file and returns its name.
std::string writeXen(const std::vector<std::string>& lines, const std::string& tag) {
    // The directory is made on the first call and shared by later ones, so two files with the same
    // tag overwrite each other. The stream closes when the function returns, which lets a caller
    // pass the name to the reader at once.
    static const testing::ScratchDir dir("zix_xen_");
    fs::path p = dir.path() / (tag + ".xen");
    std::ofstream out(p);
    for (const std::string& s : lines) out << s << '\n';
    return p.string();
}

// The element symbols of the file, in file order.
std::vector<std::string> symbolsOf(const std::vector<std::string>& lines) {
    std::vector<std::string> syms;
    // Two header lines come first and an entry takes nine lines, so entries start at index 2, 11,
    // 20 and so on. The two characters taken keep the blank of a one-letter symbol, as in "C ".
    for (size_t i = 2; i < lines.size(); i += 9) syms.push_back(lines[i].substr(0, 2));
    return syms;
}

// At zero scattering angle the exponentials of the four-Gaussian form are 1, which leaves the sum
// of the a terms plus c. For X-rays that is the number of electrons, so a neutral atom gives its
// atomic number.
double f0(const XenSpecies& s) { return s.a[0] + s.a[1] + s.a[2] + s.a[3] + s.c; }

TEST(XenFile, EveryElementReadsForEveryRadiation) {
    const auto lines = readLines(shipped());
    // Two header lines and 98 entries of nine make 884 lines. Together with the count of 98
    // symbols below this fixes the length exactly, because an 885th line would be read as a 99th
    // symbol.
    ASSERT_GE(lines.size(), 2u + 98u * 9u);
    EXPECT_EQ(lines[0].substr(0, 5), "12.96");
    const auto syms = symbolsOf(lines);
    ASSERT_EQ(syms.size(), 98u);
    const std::vector<double> counts(syms.size(), 1.0);

    struct Case {
        int wave, radiation;
    } cases[] = {{1, XenXray}, {2, XenXray}, {1, XenElectron}, {1, XenNeutron}};
    for (const Case& c : cases) {
        std::vector<XenSpecies> recs;
        // Starting at 1 makes a reader that never sets the status fail the check for 0.
        int status = 1;
        readScatteringFactors(shipped(), syms, counts, c.wave, c.radiation, recs, true, status);
        ASSERT_EQ(status, 0) << c.radiation;
        ASSERT_EQ(recs.size(), 98u);
        for (int z = 1; z <= 98; ++z) {
            const XenSpecies& s = recs[z - 1];
            SCOPED_TRACE(s.symbol);
            EXPECT_EQ(s.atnum, z);
            EXPECT_GT(s.weight, 0.9);
            EXPECT_GT(s.covrad, 0.2);
            EXPECT_GT(s.vdwrad, 1.0);
            EXPECT_NE(s.name, std::string(12, ' '));
            EXPECT_EQ(s.ncell, 1.0);
            if (c.radiation == XenXray) {
                EXPECT_NEAR(f0(s), z, 0.1);
                EXPECT_GE(s.wave2, 0.0);  // f''
                EXPECT_GT(s.wave3, 0.0);  // mu/rho
            } else if (c.radiation == XenElectron) {
                EXPECT_EQ(s.c, 0.0);
                EXPECT_GT(f0(s), 0.0);
                EXPECT_EQ(s.wave1, 0.0);
            } else {
                // recs is new for each case and the call passes true, so the unused X-ray terms
                // must come out as zero here; the reread test below covers false.
                EXPECT_EQ(s.a[0], 0.0);
            }
        }
    }
}

TEST(XenFile, CarbonValuesAndWavelengthLine) {
    EXPECT_EQ(nearestWavelengthLine(0.71069), 1);
    EXPECT_EQ(nearestWavelengthLine(0.7093), 1);
    EXPECT_EQ(nearestWavelengthLine(1.54178), 2);
    EXPECT_EQ(nearestWavelengthLine(1.3418), 2);

    struct Case {
        int wave, radiation;
        double w1, w2, w3, f0;
    } cases[] = {
        {1, XenXray, 0.0031, 0.0016, 0.59, 6.0},
        {2, XenXray, 0.0179, 0.0091, 4.51, 6.0},
        {1, XenNeutron, 6.646, 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<XenSpecies> recs;
        int status = 1;
        readScatteringFactors(shipped(), {"c "}, {24.0}, c.wave, c.radiation, recs, true, status);
        ASSERT_EQ(status, 0);
        ASSERT_EQ(recs.size(), 1u);
        const XenSpecies& s = recs[0];
        EXPECT_EQ(s.symbol, "C ");
        EXPECT_EQ(s.atnum, 6);
        EXPECT_NEAR(s.weight, 12.011, 1e-9);
        EXPECT_NEAR(s.covrad, 0.77, 1e-9);
        EXPECT_NEAR(s.vdwrad, 1.70, 1e-9);
        EXPECT_EQ(s.name, "Carbon      ");
        EXPECT_EQ(s.ncell, 24.0);
        EXPECT_NEAR(s.wave1, c.w1, 1e-9);
        EXPECT_NEAR(s.wave2, c.w2, 1e-9);
        EXPECT_NEAR(s.wave3, c.w3, 1e-9);
        EXPECT_NEAR(f0(s), c.f0, 0.01);
    }
}

TEST(XenFile, SpeciesComeInOrderOfAtomicNumber) {
    std::vector<XenSpecies> recs;
    int status = 1;
    // Each count has to travel with its species when the records are sorted: the request c, h, o
    // with 24, 32, 4 returns as H 32, C 24, O 4.
    readScatteringFactors(shipped(), {"c ", "h ", "o "}, {24, 32, 4}, 1, XenXray, recs, true, status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[0].symbol, "H ");
    EXPECT_EQ(recs[1].symbol, "C ");
    EXPECT_EQ(recs[2].symbol, "O ");
    EXPECT_EQ(recs[0].ncell, 32);
    EXPECT_EQ(recs[1].ncell, 24);
    EXPECT_EQ(recs[2].ncell, 4);

    // The 22 words of a record give the same values back.
    Word w[22];
    speciesToWords(recs[1], w);
    EXPECT_EQ(w[0].text(), "C   ");
    EXPECT_FLOAT_EQ(w[13].r(), 6.0f);
    EXPECT_FLOAT_EQ(w[12].r(), 24.0f);
    XenSpecies back;
    speciesFromWords(w, back);
    EXPECT_EQ(back.symbol, "C ");
    EXPECT_EQ(back.name, "Carbon      ");
    // The words hold single precision, so both sides are narrowed to float; the double read from
    // the file need not survive the round trip unchanged.
    EXPECT_FLOAT_EQ(static_cast<float>(back.a[3]), static_cast<float>(recs[1].a[3]));
}

TEST(XenFile, RereadKeepsWhatTheRadiationDoesNotRead) {
    std::vector<XenSpecies> recs;
    int status = 1;
    readScatteringFactors(shipped(), {"c ", "o "}, {4, 2}, 1, XenXray, recs, true, status);
    ASSERT_EQ(status, 0);
    const double a1 = recs[0].a[0];
    // The same recs goes in again with false, so the neutron pass fills wave1 while the X-ray a
    // terms of the first pass have to stay.
    readScatteringFactors(shipped(), {"c ", "o "}, {4, 2}, 1, XenNeutron, recs, false, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(recs[0].a[0], a1);
    EXPECT_NEAR(recs[0].wave1, 6.646, 1e-9);
}

TEST(XenFile, MarkedEntryIsSkippedForALaterOne) {
    auto lines = readLines(shipped());
    // A marked carbon entry with other values ahead of the real ones.
    std::vector<std::string> marked = {"#    6   99.000  9.99  9.99"};
    // Eight lines after the marked first one make nine, the length of a real entry, so the entries
    // behind the insertion keep their spacing. Were the mark ignored, the weight would read 99 and
    // not 12.011.
    for (int k = 1; k < 9; ++k) marked.push_back("C  99 99 99 99 99 99");
    lines.insert(lines.begin() + 2, marked.begin(), marked.end());
    const std::string path = writeXen(lines, "marked");
    std::vector<XenSpecies> recs;
    int status = 1;
    readScatteringFactors(path, {"c "}, {1}, 1, XenXray, recs, true, status);
    // The file is removed before the checks, since a failed ASSERT leaves the test at once.
    fs::remove(path);
    ASSERT_EQ(status, 0);
    EXPECT_NEAR(recs[0].weight, 12.011, 1e-9);
    EXPECT_NEAR(f0(recs[0]), 6.0, 0.01);
}

// Index of the first line of an element's entry in the shipped file.
size_t entryOf(const std::vector<std::string>& lines, const std::string& sym) {
    // The symbol is padded to three characters before comparing, so "C " needs two blanks after
    // the C and cannot match a two-letter element. A missing element gives lines.size(), which the
    // caller can test for.
    for (size_t i = 2; i < lines.size(); i += 9)
        if (lines[i].substr(0, 3) == (sym + "   ").substr(0, 3)) return i;
    return lines.size();
}

TEST(XenFile, DamagedFilesAreRefused) {
    const auto good = readLines(shipped());
    const size_t c = entryOf(good, "C ");
    const size_t n = entryOf(good, "N ");
    const size_t o = entryOf(good, "O ");
    ASSERT_LT(o, good.size());

    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::vector<std::string> want;
    };
    // Keeps the first end lines: cut(c + 5) leaves five of carbon's nine lines, and cut(o + 8)
    // lacks just the last line of oxygen.
    auto cut = [&](size_t end) { return std::vector<std::string>(good.begin(), good.begin() + end); };
    auto edit = [&](size_t at, const std::string& text) {
        auto v = good;
        v[at] = text;
        return v;
    };
    auto without = [&](size_t at) {
        auto v = good;
        v.erase(v.begin() + at, v.begin() + at + 9);
        return v;
    };
    std::vector<Case> cases = {
        {"entry length 8", edit(1, "    8"), {"c "}},
        {"element missing", without(o), {"c ", "o "}},
        {"ends inside the wanted entry", cut(c + 5), {"c "}},
        {"ends inside an entry before the wanted one", cut(n + 4), {"o "}},
        {"ends inside the last wanted entry after others", cut(o + 8), {"h ", "c ", "o "}},
        {"bad number", edit(c + 1, "C    2.31x 20.8439 1.02 10.2075 1.5886 0.5687"), {"c "}},
        {"too few numbers", edit(c + 2, "C    0.865 51.6512"), {"c "}},
        {"line of another element", edit(c + 3, "N     0.0031    0.0016      0.59"), {"c "}},
        {"empty line in an entry", edit(c + 8, ""), {"c "}},
        {"empty file", {}, {"c "}},
    };
    for (const Case& k : cases) {
        const std::string path = writeXen(k.lines, "bad");
        std::vector<XenSpecies> recs;
        // Here the status starts at 0, the success value, so the reader has to set -1 itself in
        // each case.
        int status = 0;
        readScatteringFactors(path, k.want, std::vector<double>(k.want.size(), 1.0), 1, XenXray, recs, true,
               status);
        fs::remove(path);
        EXPECT_EQ(status, -1) << k.what;
    }

    std::vector<XenSpecies> recs;
    int status = 0;
    readScatteringFactors("/nonexistent/Korvane.xen", {"c "}, {1.0}, 1, XenXray, recs, true, status);
    EXPECT_EQ(status, -1);
}

}  // namespace
}  // namespace zix::lists
