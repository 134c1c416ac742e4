// Cell content from the scattering-factor file, electron data, the default
// number of reflections to phase and the link section.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "program/jobhdr.h"
#include "crystal/datsec.h"
#include "crystal/lnksec.h"
#include "crystal/rdrefl.h"
#include "tests/crystal/datasection/datajob.h"
#include "lists/crystal_lists.h"
#include "lists/liststore.h"
#include "lists/refl_lists.h"
#include "lists/strfile.h"
#include "tests/common/jobqueue.h"

using zix::control::cmdZubo;
using zix::control::kUnitListing;
using zix::control::supfil;
using zix::crystal::lnksec;
using zix::crystal::rflin;
using zix::lists::celcon;
using zix::lists::deleteListFromDirectory;
using zix::lists::getl3;
using zix::lists::lstctl;
using zix::lists::lstget;
using zix::lists::opnl7;
using zix::lists::rflrun;
using zix::lists::store;
using zix::platform::flushUnit;
using zix::program::bincont;

namespace zix::test {
namespace {

class Content : public DataJob {
protected:
    // Word w of species sp of the stored list 3.
    float l3word(int sp, int w) {
        lstctl.strnxt = lstctl.strbas;
        int times = 0, f = 0, l = 0;
        lstget(3, times, f, l);
        // Twelve words stand before the first species and each species takes 22. For species 2,
        // word 12, the offset from f is 12 + 22 + 11 = 45.
        return store(f + 12 + 22 * (sp - 1) + w - 1).r();
    }
    // Gives the number of a species from 1, or 0 when none fits. sym has to be lower case: "s"
    // fits a stored name starting with "s" or "S". Just the first letter is compared, so of C and
    // Cl the first one stored would be taken.
    int species(const std::string& sym) {
        getl3();
        for (int sp = 1; sp <= celcon.nsp; ++sp) {
            std::string s = celcon.sym[static_cast<size_t>(sp)];
            if (s[0] == sym[0] || s[0] == sym[0] - 'a' + 'A') return sp;
        }
        return 0;
    }
};

// The three numbers of line n (from 1) of an element's entry in the file.
std::array<double, 3> xenline(const std::string& path, const std::string& sym, int n) {
    // Counts the lines whose first word is exactly sym, case included, and takes the three numbers
    // behind that word on the n-th of them. Other lines may stand between.
    std::ifstream in(path);
    std::string line;
    int inEntry = 0;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string first;
        ls >> first;
        if (first == sym) {
            ++inEntry;
            if (inEntry == n) {
                std::array<double, 3> v{};
                ls >> v[0] >> v[1] >> v[2];
                return v;
            }
        }
    }
    // Reached when the file cannot be opened or has fewer than n such lines; the caller then gets
    // three zeros, not an error.
    return {};
}

TEST_F(Content, DispersionTermsComeFromTheLineOfTheRadiation) {
    const std::string xen = std::string(ZIX_SOURCE_DIR) + "/data/Korvane.xen";
    struct Case {
        const char* wave;
        int line;  // 4 the Mo line, 5 the Cu line
    };
    for (const Case& c : {Case{"wave mo", 4}, Case{"wave cu", 5}, Case{"wave 1.5", 5}, Case{"wave 0.7", 4}}) {
        // Each radiation needs a job of its own, so the fixture is taken down and set up by hand
        // between the runs of this one test.
        TearDown();
        SetUp();
        ASSERT_EQ(run({"cell 9 10 11 90 90 90", "spac p 21 21 21", "cont c 16 o 8 s 4", c.wave}), 0) << listing();
        const int sp = species("s");
        ASSERT_GT(sp, 0);
        const auto want = xenline(xen, "S", c.line);
        EXPECT_NEAR(l3word(sp, 2), want[0], 1e-4) << c.wave;   // f'
        EXPECT_NEAR(l3word(sp, 12), want[1], 1e-4) << c.wave;  // f''
        EXPECT_NEAR(l3word(sp, 17), want[2], 1e-3) << c.wave;  // attenuation
    }
}

TEST_F(Content, DamagedScatteringFactorFileIsAnError) {
    const std::string xen = std::string(ZIX_SOURCE_DIR) + "/data/Korvane.xen";
    std::ifstream in(xen);
    std::vector<std::string> all;
    for (std::string l; std::getline(in, l);) all.push_back(l);
    // Cut inside the oxygen entry; and the file without oxygen at all.
    std::string cut, noo;
    bool inO = false;
    int olines = 0;
    for (const std::string& l : all) {
        // The blank behind the letter keeps an element such as Os from counting as oxygen.
        const bool o = l.rfind("O ", 0) == 0;
        // The check comes before the line is added, so cut ends with the third oxygen line and
        // loses the rest of the file too.
        if (o && ++olines == 4) break;
        cut += l + "\n";
    }
    for (const std::string& l : all) {
        inO = l.rfind("O ", 0) == 0;
        if (!inO) noo += l + "\n";
    }
    struct Case {
        std::string text;
        const char* message;
    };
    for (const Case& c : {Case{cut, "corrupted"}, Case{noo, "not found"}}) {
        TearDown();
        SetUp();
        write("k.xen", c.text);
        supfil.xen = file("k.xen");
        EXPECT_EQ(run({"cell 9 10 11 90 90 90", "spac p 21 21 21", "cont c 16 o 8"}), -1) << listing();
        EXPECT_TRUE(listed(c.message)) << listing();
        EXPECT_FALSE(listed("Unit cell contents"));
    }
}

TEST_F(Content, ElectronDataUseEffectiveAtomicNumbers) {
    std::string hkl;
    char buf[64];
    for (int h = 0; h <= 4; ++h)
        for (int k = -4; k <= 4; ++k)
            for (int l = -4; l <= 4; ++l) {
                // Leaves out 0 0 0 and one of each pair h k l, -h -k -l. With h = 0 that keeps 40
                // of 81 index sets, with h = 1 to 4 all 324, so 364 reflections are written.
                if (h == 0 && (k < 0 || (k == 0 && l <= 0))) continue;
                std::snprintf(buf, sizeof buf, "%4d%4d%4d%8.2f%8.2f\n", h, k, l, 10.0 + h + k, 1.0 + 0.1 * l);
                hkl += buf;
            }
    write("e.hkl", hkl);
    ASSERT_EQ(run({"cell 9 10 11 90 90 90", "spac p 1", "cont o 8 c 16 h 16", "elec", "refl " + file("e.hkl")}), 0)
        << listing();
    EXPECT_TRUE(listed("Electron scattering factors")) << listing();
    EXPECT_TRUE(listed("Z-eff.")) << listing();
    getl3();
    ASSERT_EQ(celcon.nsp, 3);
    // Species ordered by Z-eff, every constant term cleared; hydrogen counts.
    for (int sp = 2; sp <= 3; ++sp)
        EXPECT_LE(std::fabs(celcon.order[static_cast<size_t>(sp - 1)]), std::fabs(celcon.order[static_cast<size_t>(sp)]));
    for (int sp = 1; sp <= 3; ++sp) {
        EXPECT_GT(celcon.order[static_cast<size_t>(sp)], 0.0f);
        EXPECT_EQ(celcon.c[static_cast<size_t>(sp)], 0.0f);
    }
    // 8 O + 16 C + 16 H: hydrogen is part of the total.
    EXPECT_EQ(celcon.ntot, 40);
    EXPECT_EQ(static_cast<int>(list7().size()), rflin.nind);
}

TEST_F(Content, DefaultNumberOfReflectionsToPhase) {
    // 20 atoms in the asymmetric unit of P 21 21 21: 190 + 50.
    write("r.hkl", "   1   0   0   10.00    1.00\n   0   1   0   11.00    2.00\n");
    ASSERT_EQ(run({"cell 9 10 11 90 90 90", "spac p 21 21 21", "cont c 64 o 16", "refl " + file("r.hkl")}), 0);
    // The file has just two reflections, so the default is not cut down to the data at hand. 64 +
    // 16 = 80 atoms shared by 4 operators give the 20.
    EXPECT_EQ(rflrun.nref, 240);
    int count = 0, nref = 0, nzro = 0, p25 = 0, p26 = 0;
    opnl7(count, nref, nzro, p25, p26);
    EXPECT_EQ(nref, 240);
    EXPECT_EQ(nzro, 500);
    EXPECT_EQ(p26, 67543);
    // A single operator, counted as for the atoms (a centrosymmetric group's
    // halved): P1 and P-1 both add 50 (8 and 4 atoms in the asymmetric
    // unit: 136 + 50 and 118 + 50, then 50 more); P 21/c does not (2 atoms).
    const struct {
        const char* symbol;
        int nref;
    } single[] = {{"p 1", 236}, {"p -1", 218}, {"p 21/c", 159}};
    // The figures fit 100 plus 4.5 for each atom of the asymmetric unit before the fifties are
    // added: 8 atoms give 136, 4 give 118, 2 give 109 and the 20 above give 190.
    for (const auto& c : single) {
        TearDown();
        SetUp();
        write("r.hkl", "   1   0   0   10.00    1.00\n   0   1   0   11.00    2.00\n");
        ASSERT_EQ(run({"cell 9 10 11 90 90 90", "spac " + std::string(c.symbol), "cont c 8", "refl " + file("r.hkl")}), 0);
        EXPECT_EQ(rflrun.nref, c.nref) << c.symbol;
    }
}

class Link : public DataJob {
protected:
    // Runs the link section by itself: the queue holds one command and lnksec is called directly,
    // so it works on whatever lists the test has left. The flush brings the listing up to date
    // before the test looks at it.
    int zubo(const std::vector<std::string>& lines) {
        zix::testing::setjob({{cmdZubo, lines}}, 1);
        int st = 0;
        lnksec(st);
        flushUnit(kUnitListing);
        return st;
    }
};

TEST_F(Link, ListSixBecomesListSeven) {
    // Lists 1, 2, 3 and 6 as a data run leaves them; list 7 removed.
    write("r.hkl", "   2   0   0   10.00    1.00\n  -2   1   1   11.00    2.00\n   0   0   2   12.00    2.00\n");
    ASSERT_EQ(run({"cell 9 10 11 90 90 90", "spac p 21 21 21", "cont c 16 o 8", "refl " + file("r.hkl")}), 0);
    // The data run has already made a list 7; without removing it the checks below could pass on
    // the old one.
    deleteListFromDirectory(7);
    // An unknown directive is reported and passed over, so the status stays 0 and list 7 is still
    // built.
    EXPECT_EQ(zubo({"frob 1"}), 0) << listing();
    EXPECT_TRUE(listed("wrong directive on following line: frob 1")) << listing();
    EXPECT_TRUE(listed("3 independent input reflections"));
    const auto l7 = list7();
    ASSERT_EQ(l7.size(), 3u);
    EXPECT_EQ(rflrun.nzro, 100);
    // Indices are moved to an equivalent without negative signs: -2 1 1 of the file can stand as 2
    // 1 1 in this space group.
    for (const L7& r : l7) {
        EXPECT_GE(r.h, 0);
        EXPECT_GE(r.k, 0);
        EXPECT_GE(r.l, 0);
    }
    // With a value behind it "know" makes the section fail; alone it is accepted in the next test.
    EXPECT_EQ(zubo({"know 1"}), -1);
    EXPECT_TRUE(listed("error in directive : know 1"));
}

TEST_F(Link, MissingListsAreReportedOnTheListing) {
    // No data run came first, and the three missing lists are reported together, not just the
    // first one found.
    EXPECT_EQ(zubo({}), -1);
    for (const char* t : {"*** error *** no cell parameters supplied", "*** error *** no space group symbol supplied",
                          "*** error *** no cell content supplied"})
        EXPECT_TRUE(listed(t)) << t;
    TearDown();
    SetUp();
    ASSERT_EQ(run({"cell 9 10 11 90 90 90", "spac p 21 21 21", "cont c 16 o 8"}), 0);
    // Without a refl directive there is no list 6. That is noted on the listing but is no failure:
    // the status is 0 and list 7 is not made.
    EXPECT_EQ(zubo({"know"}), 0);
    EXPECT_TRUE(listed("list number 6 not existent")) << listing();
    EXPECT_TRUE(listed("0 independent input reflections"));
    EXPECT_FALSE(stored(7));
}

TEST_F(Link, ListSevenOfTheDataAndLinkSectionsIsMarkedNotNormalized) {
    // Whatever scale a previous normalization left in the run words, a list 7
    // written by "data" or "zubo" carries a negative scale word, and the
    // contents of the structure file call its reflections not normalized.
    for (const bool link : {false, true}) {
        TearDown();
        SetUp();
        write("r.hkl", "   2   0   0   10.00    1.00\n   0   0   2   12.00    2.00\n");
        rflrun.scale = 2.5f;
        ASSERT_EQ(run({"cell 9 10 11 90 90 90", "spac p 21 21 21", "cont c 16 o 8", "refl " + file("r.hkl")}), 0)
            << listing();
        if (link) {
            deleteListFromDirectory(7);
            rflrun.scale = 2.5f;
            ASSERT_EQ(zubo({}), 0) << listing();
        }
        // Zero is not negative, so a negative scale after opnl7 has to come from the stored list
        // and not from a value left over in the run words.
        rflrun.scale = 0.0f;
        int count = 0, nref = 0, nzro = 0, p25 = 0, p26 = 0;
        opnl7(count, nref, nzro, p25, p26);
        EXPECT_LT(rflrun.scale, 0.0f) << (link ? "zubo" : "data");
        bincont();
        flushUnit(kUnitListing);
        EXPECT_TRUE(listed("2 not normalized reflections")) << listing();
    }
}

}  // namespace
}  // namespace zix::test
