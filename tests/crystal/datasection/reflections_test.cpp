// Reflection input: the reflection file's own rules, rejections, reduction,
// merging, unobserved reflections and the lists 7 and 6 written from them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "crystal/datsec.h"
#include "crystal/rdrefl.h"
#include "crystal/refl6.h"
#include "datajob.h"
#include "lists/workstore.h"

using zix::control::kUnitInput;
using zix::crystal::datcom;
using zix::crystal::getref;
using zix::crystal::lsql6;
using zix::crystal::rflcur;
using zix::crystal::rflin;
using zix::lists::lsqstore;
using zix::lists::lstctl;
using zix::platform::isUnitOpen;
using zix::platform::opnseq;

namespace zix::test {
namespace {

struct R {
    int h, k, l;
    double f, s;
};

std::string line(const std::vector<R>& rs, const char* fmt = "%4d%4d%4d%8.2f%8.2f") {
    std::string out;
    char buf[64];
    for (const R& r : rs) {
        std::snprintf(buf, sizeof buf, fmt, r.h, r.k, r.l, r.f, r.s);
        out += buf;
    }
    return out + "\n";
}

std::string lines(const std::vector<R>& rs) {
    std::string out;
    for (const R& r : rs) out += line({r});
    return out;
}

class Reflections : public DataJob {
protected:
    // A job in the group on a small cell with these extra directive lines.
    int job(const std::string& spac, const std::string& hkl, std::vector<std::string> extra = {},
            const std::string& cell = "10 11 12 90 90 90") {
        write("r.hkl", hkl);
        std::vector<std::string> v = basejob(cell, spac, file("r.hkl"));
        for (auto& e : extra) v.push_back(e);
        return run(v);
    }
    const L7* find(const std::vector<L7>& l7, int h, int k, int l) {
        for (const L7& r : l7)
            if (r.h == h && r.k == k && r.l == l) return &r;
        return nullptr;
    }
};

TEST_F(Reflections, TitleLineEndMarkAndIndexLimits) {
    // ">" is skipped on the first line only; 0 0 0 ends the input, also
    // in the middle of a line; 63 is a possible index, 64 is not.
    const std::string one = "> title\n" + lines({{1, 0, 0, 10, 1}, {0, 1, 0, 11, 1}, {63, 0, 0, 5, 1},
                                                  {64, 0, 0, 5, 1}, {0, -64, 1, 5, 1}, {0, 0, 1, 12, 1}});
    const std::string two = line({{0, 0, 2, 13, 1}, {0, 0, 0, 0, 0}}) + line({{0, 0, 3, 14, 1}, {0, 0, 4, 1, 1}});
    ASSERT_EQ(job("p 1", one + two, {"rhom 1.0"}, "64 11 12 90 90 90"), 0) << listing();
    EXPECT_TRUE(listed("2 rejected reflections with indices .gt. 63")) << listing();
    // One reflection a line: the second of a line is never read.
    EXPECT_EQ(list7().size(), 6u);  // 1 0 0, 0 1 0, 63 0 0, 0 0 1, 0 0 2, 0 0 3
    TearDown();
    SetUp();
    ASSERT_EQ(job("p 1", two, {"reco 2", "form (2(3i4,2f8.2))"}), 0) << listing();
    EXPECT_TRUE(listed("1 input reflections")) << listing();
}

TEST_F(Reflections, LaterTitleLineIsAReadErrorNotAStop) {
    const std::string hkl = lines({{1, 0, 0, 10, 1}}) + "> not a title here\n" + lines({{0, 1, 0, 10, 1}});
    EXPECT_EQ(job("p 1", hkl), -1);
    EXPECT_TRUE(listed("Read error on channel #34")) << listing();
    EXPECT_TRUE(listed("line number 2. Reflections expected")) << listing();
    TearDown();
    SetUp();
    EXPECT_EQ(job("p 1", "", {}), -1);
    EXPECT_TRUE(listed("EOF on channel #34. Reflections expected")) << listing();
    TearDown();
    SetUp();
    EXPECT_EQ(run(basejob("10 11 12 90 90 90", "p 1", file("none.hkl"))), -1);
    EXPECT_TRUE(listed("Open error")) << listing();
    TearDown();
    SetUp();
    EXPECT_EQ(job("p 1", lines({{1, 0, 0, 10, -1}})), -1);
    EXPECT_TRUE(listed("negative value of sigma(F) in input")) << listing();
}

TEST_F(Reflections, FirstLineIsKeptWholeForSeveralReflectionsALine) {
    // Five reflections of 28 characters: the first line is 140 long.
    const std::vector<R> rs = {{1, 0, 0, 10, 1}, {0, 1, 0, 11, 1}, {0, 0, 1, 12, 1}, {1, 1, 0, 13, 1}, {1, 0, 1, 14, 1}};
    const std::vector<R> rs2 = {{0, 1, 1, 15, 1}, {1, 1, 1, 16, 1}, {2, 0, 0, 17, 1}, {0, 2, 0, 18, 1}, {0, 0, 2, 19, 1}};
    ASSERT_EQ(job("p 1", line(rs) + line(rs2), {"reco 5", "form (5(3i4,2f8.2))"}), 0) << listing();
    EXPECT_EQ(list7().size(), 10u);
}

TEST_F(Reflections, AmplitudesFromFSquaredAndSigmaConversions) {
    struct Case {
        double in, sin;
        float f, s;
    };
    // Below its sigma, sigma(F) = sqrt(sigma(F squared)) / 2, in the units
    // of F; a negative observation without a sigma gets a tenth of the mean
    // positive sigma(F), 0.1 x (0.25 + 0.5 + 0.2 + 0.5 + 1.0) / 5.
    const Case cases[] = {{4.0, 1.0, 2.0f, 0.25f},  {0.5, 1.0, 0.70710678f, 0.5f}, {100.0, 4.0, 10.0f, 0.2f},
                          {-9.0, 1.0, 0.0f, 0.5f},  {0.5, 4.0, 0.70710678f, 1.0f}, {-1.0, 0.0, 0.0f, 0.049f}};
    constexpr int kCases = 6;
    std::vector<R> rs;
    for (int i = 0; i < kCases; ++i) rs.push_back({i + 1, 0, 0, cases[i].in, cases[i].sin});
    ASSERT_EQ(job("p 1", lines(rs), {"fosq", "reco 1"}), 0) << listing();
    EXPECT_EQ(datcom.reco, -1);
    const auto l7 = list7();
    ASSERT_EQ(l7.size(), static_cast<size_t>(kCases));
    for (int i = 0; i < kCases; ++i) {
        EXPECT_NEAR(l7[static_cast<size_t>(i)].f, cases[i].f, 1e-3) << i;
        EXPECT_NEAR(l7[static_cast<size_t>(i)].sig, cases[i].s, 1e-3) << i;
    }
    EXPECT_TRUE(listed("2 Fo(s) negative set to 0.0")) << listing();
}

TEST_F(Reflections, NoSigmaAndConstantSigmaClearTheSigmaFlag) {
    const std::vector<R> rs = {{1, 0, 0, 10, 2}, {0, 1, 0, 11, 3}, {0, 0, 1, 12, 4}};
    ASSERT_EQ(job("p 1", lines(rs), {"nosi"}), 0);
    auto l7 = list7();
    ASSERT_EQ(l7.size(), 3u);
    for (const L7& r : l7) EXPECT_FLOAT_EQ(r.sig, 0.1f);
    EXPECT_TRUE(listed("*** warning *** sigma(F) values are meaningless")) << listing();
    EXPECT_EQ(datcom.sigfl, 0);
    TearDown();
    SetUp();
    ASSERT_EQ(job("p 1", lines({{1, 0, 0, 10, 1}, {0, 1, 0, 11, 1}, {0, 0, 1, 12, 1}})), 0);
    EXPECT_TRUE(listed("sigma(F) values are meaningless"));
    TearDown();
    SetUp();
    ASSERT_EQ(job("p 1", lines(rs)), 0);
    EXPECT_FALSE(listed("sigma(F) values are meaningless"));
    EXPECT_EQ(datcom.sigfl, 1);
    // Alike means alike relative to their mean: small sigmas that differ
    // are meaningful, large ones within 1 % of each other are not.
    const struct {
        double s1, s2, s3;
        bool meaningless;
    } scales[] = {{0.02, 0.03, 0.04, false}, {200.0, 200.5, 201.0, true}, {2.0, 3.0, 4.0, false}};
    for (const auto& c : scales) {
        TearDown();
        SetUp();
        ASSERT_EQ(job("p 1", lines({{1, 0, 0, 10, c.s1}, {0, 1, 0, 11, c.s2}, {0, 0, 1, 12, c.s3}})), 0);
        EXPECT_EQ(listed("sigma(F) values are meaningless"), c.meaningless) << c.s1;
        EXPECT_EQ(datcom.sigfl, c.meaningless ? 0 : 1) << c.s1;
    }
}

TEST_F(Reflections, CountsWiderThanFiveDigitsKeepTheirDigits) {
    // 100000 reflections: the count field widens; a small count keeps the
    // five-character field.
    std::string text;
    char buf[64];
    for (int i = 0; i < 100000; ++i) {
        std::snprintf(buf, sizeof buf, "%4d%4d%4d%8.2f%8.2f\n", 1 + i % 5, i % 7, i % 3, 10.0 + i % 11, 1.0 + i % 3);
        text += buf;
    }
    ASSERT_EQ(job("p 1", text), 0) << listing();
    EXPECT_NE(listing().find("\n          100000  input reflections"), std::string::npos) << listing();
    EXPECT_NE(listing().find("\n            105  independent input reflections"), std::string::npos) << listing();
    EXPECT_EQ(listing().find("*****"), std::string::npos);
    // A read error on line 100001 names that line.
    TearDown();
    SetUp();
    ASSERT_EQ(job("p 1", text + "   1   x   0    1.00    1.00\n"), -1);
    EXPECT_TRUE(listed("line number 100001. Reflections expected")) << listing();
}

TEST_F(Reflections, ListSevenKeepsTheInputOrderWithDecreasingKeys) {
    const std::vector<R> rs = {{2, 0, 0, 10, 1}, {0, 1, 0, 11, 2}, {-1, 1, 1, 12, 3}, {0, 0, 3, 13, 1}};
    ASSERT_EQ(job("p 1", lines(rs)), 0);
    const auto l7 = list7();
    ASSERT_EQ(l7.size(), 4u);
    const int want[4][3] = {{2, 0, 0}, {0, 1, 0}, {1, -1, -1}, {0, 0, 3}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(l7[static_cast<size_t>(i)].h, want[i][0]);
        EXPECT_EQ(l7[static_cast<size_t>(i)].k, want[i][1]);
        EXPECT_EQ(l7[static_cast<size_t>(i)].l, want[i][2]);
        EXPECT_FLOAT_EQ(l7[static_cast<size_t>(i)].key, 4.0f - i);
        EXPECT_EQ(l7[static_cast<size_t>(i)].code(), 1);  // P1: any phase
    }
}

TEST_F(Reflections, KnownPhasesFollowTheReduction) {
    // P1: -1 2 3 at 40 degrees is stored as 1 -2 -3 at 320.
    write("r.hkl", "  -1   2   3   10.00    1.00   40.00\n   1   0   0   10.00    2.00    0.00\n");
    ASSERT_EQ(run({"cell 10 11 12 90 90 90", "spac p 1", "cont c 24 o 8", "refl " + file("r.hkl"), "know",
                   "form (3i4,3f8.2)"}),
              0)
        << listing();
    auto l7 = list7();
    ASSERT_EQ(l7.size(), 2u);
    EXPECT_EQ(l7[0].h, 1);
    EXPECT_EQ(l7[0].k, -2);
    EXPECT_EQ(l7[0].l, -3);
    EXPECT_EQ(l7[0].phase(), 320);
    EXPECT_EQ(l7[1].phase(), 360);  // 0 is kept as 360
    // P-1: every code 13; phase 180 gives 32 x 180 + 13.
    TearDown();
    SetUp();
    write("r.hkl", "   1   2   3   10.00    1.00  170.00\n   1   0   0   10.00    2.00   10.00\n");
    ASSERT_EQ(run({"cell 10 11 12 90 90 90", "spac p -1", "cont c 24 o 8", "refl " + file("r.hkl"), "know",
                   "form (3i4,3f8.2)"}),
              0);
    l7 = list7();
    ASSERT_EQ(l7.size(), 2u);
    EXPECT_EQ(l7[0].w5, 5773);
    EXPECT_EQ(l7[1].w5, 32 * 360 + 13);
}

TEST_F(Reflections, EquivalentsMergeWithRsym) {
    // P-1: 1 2 3 and -1 -2 -3 are one reflection.
    const std::vector<R> rs = {{1, 2, 3, 10, 1}, {2, 0, 0, 5, 1}, {-1, -2, -3, 12, 2}, {0, 1, 0, 7, 1}};
    ASSERT_EQ(job("p -1", lines(rs)), 0) << listing();
    const auto l7 = list7();
    ASSERT_EQ(l7.size(), 3u);
    // Weighted mean (10*1 + 12/4) / 1.25 = 10.4; its standard error
    // sqrt(1/1.25), whatever the number of members.
    EXPECT_EQ(l7[0].h, 1);
    EXPECT_NEAR(l7[0].f, 10.4, 1e-4);
    EXPECT_NEAR(l7[0].sig, std::sqrt(1.0 / 1.25), 1e-5);
    for (const L7& r : l7) EXPECT_EQ(r.code(), 13);
    // Rsym = (0.4 + 1.6) / 22.
    EXPECT_TRUE(listed("Symmetry equivalent reflections merged: Rsym(F) = 9.09%")) << listing();
    EXPECT_TRUE(listed("3 independent input reflections"));
}

TEST_F(Reflections, ZeroSigmaMembersAloneGiveTheMean) {
    const std::vector<R> rs = {{1, 2, 3, 10, 0}, {2, 0, 0, 5, 1}, {-1, -2, -3, 12, 2}, {0, 1, 0, 7, 3}};
    ASSERT_EQ(job("p -1", lines(rs)), 0) << listing();
    const auto l7 = list7();
    ASSERT_EQ(l7.size(), 3u);
    EXPECT_FLOAT_EQ(l7[0].f, 10.0f);
    EXPECT_TRUE(std::isfinite(l7[0].sig));
    EXPECT_FLOAT_EQ(l7[0].sig, 0.1f);
}

TEST_F(Reflections, IndexTransformation) {
    write("r.hkl", lines({{1, 2, 3, 10, 1}, {1, 0, 0, 4, 1}}));
    std::vector<std::string> v = basejob("10 11 12 90 90 90", "p 1", "");
    v.push_back("refl " + file("r.hkl") + " 0 1 0 1 0 0 0 0 -1");
    ASSERT_EQ(run(v), 0) << listing();
    const auto l7 = list7();
    ASSERT_EQ(l7.size(), 2u);
    EXPECT_EQ(l7[0].h, 2);
    EXPECT_EQ(l7[0].k, 1);
    EXPECT_EQ(l7[0].l, -3);
    EXPECT_EQ(l7[1].h, 0);
    EXPECT_EQ(l7[1].k, 1);
    EXPECT_EQ(l7[1].l, 0);
    EXPECT_TRUE(listed("New indices k' = 1 0 0 * k")) << listing();
}

TEST_F(Reflections, UnobservedReflectionsCountedOrGenerated) {
    // P-1 to h, k, l <= 1: 13 independent reflections; 3 given.
    const std::vector<R> rs = {{1, 0, 0, 10, 1}, {0, 1, 0, 11, 1}, {1, 1, 1, 12, 1}};
    ASSERT_EQ(job("p -1", lines(rs), {}, "3 3 3 90 90 90"), 0);
    EXPECT_TRUE(listed("10 reflections are not in input data")) << listing();
    EXPECT_EQ(list7().size(), 3u);
    TearDown();
    SetUp();
    ASSERT_EQ(job("p -1", lines(rs), {"gene"}, "3 3 3 90 90 90"), 0);
    EXPECT_TRUE(listed("10 reflections (not in input data) have been added")) << listing();
    const auto l7 = list7();
    ASSERT_EQ(l7.size(), 13u);
    int added = 0;
    for (const L7& r : l7)
        if (r.sig == -1.0f) {
            ++added;
            EXPECT_EQ(r.f, 0.0f);
        }
    EXPECT_EQ(added, 10);
}

TEST_F(Reflections, MissingReflectionsOfMergedInputInAnotherSetting) {
    // P 61, merged input over h >= 0, k >= 0, l >= 0 within h^2 + hk + k^2
    // <= 6.5^2: the largest h is 6, but the program's representative of
    // 3 4 l is 7 -3 l. Every reflection left out is one missing set.
    const double a = 10.0, c = 12.0, s2lim = 6.5 * 6.5 / (3.0 * a * a);
    std::vector<R> rs;
    int dropped = 0;
    for (int h = 0; h <= 9; ++h)
        for (int k = 0; k <= 9; ++k)
            for (int l = 0; l <= 9; ++l) {
                if (h == 0 && k == 0 && l == 0) continue;
                const double s2 = (4.0 / 3.0 * (h * h + h * k + k * k) / (a * a) + l * l / (c * c)) / 4.0;
                if (s2 > s2lim) continue;
                if (h > 0 && k > 0 && h + k == 7 && l <= 1) {
                    ++dropped;
                    continue;
                }
                rs.push_back({h, k, l, 10.0 + h + k + l, 1.0});
            }
    ASSERT_EQ(dropped, 8);
    ASSERT_EQ(job("p 61", lines(rs), {}, "10 10 12 90 90 120"), 0) << listing();
    EXPECT_EQ(rflin.hmax, 6);
    EXPECT_EQ(rflin.nunobs, dropped) << listing();
}

TEST_F(Reflections, AbsencesOfFSquaredInputAreListedAndTestedAsF) {
    // P 21: 0 1 0 is absent. F squared 16 with sigma 4 is F 4 with sigma
    // 0.5, above 5 sigma(F) (F squared itself is below 5 sigma).
    const std::vector<R> rs = {{0, 1, 0, 16, 4}, {1, 0, 0, 9, 1}, {0, 2, 0, 25, 2}};
    ASSERT_EQ(job("p 21", lines(rs), {"fosq"}, "8 9 10 90 100 90"), 0) << listing();
    EXPECT_TRUE(listed("Syst. absent : 0 1 0 Fobs = 4.000 Sigma(Fobs) = 0.500")) << listing();
    EXPECT_TRUE(listed("1 100% 5.00")) << listing();
}

TEST_F(Reflections, AbsencesAndResolutionLimit) {
    // P 21/c: h0l with l odd and 0k0 with k odd are absent.
    const std::vector<R> rs = {{1, 0, 1, 9, 1}, {0, 3, 0, 9, 1}, {1, 0, 2, 8, 1}, {0, 2, 0, 7, 1},
                               {1, 1, 1, 6, 1}, {9, 9, 9, 5, 1}};
    ASSERT_EQ(job("p 21/c", lines(rs), {"rhom 0.5"}, "8 9 10 90 100 90"), 0) << listing();
    EXPECT_TRUE(listed("2 systematically absent reflections rejected")) << listing();
    EXPECT_TRUE(listed("1 rejected reflections with s**2 .gt. 0.500")) << listing();
    EXPECT_TRUE(listed("Syst. absent : 1 0 1 Fobs = 9.000")) << listing();
    EXPECT_TRUE(listed("Systematically absent reflections analisys"));
    EXPECT_EQ(list7().size(), 3u);
}

TEST_F(Reflections, ReflectionsFromTheInstructionInput) {
    // "foll" in any case reads the lines after the job from unit 5.
    write("job.zix", lines({{1, 0, 0, 10, 1}, {0, 1, 0, 11, 2}, {0, 0, 0, 0, 0}}));
    int ios = 0;
    ASSERT_EQ(opnseq(kUnitInput, file("job.zix"), 80, 0, 2, 1, ios), 0);
    std::vector<std::string> v = basejob("10 11 12 90 90 90", "p 1", "");
    v.push_back("refl FOLL");
    ASSERT_EQ(run(v), 0) << listing();
    EXPECT_EQ(list7().size(), 2u);
    EXPECT_TRUE(isUnitOpen(kUnitInput));
}

TEST_F(Reflections, NoReflectionsBeforeTheEndMark) {
    // Nothing to merge, no sigma and no shell: empty lists, no division by 0.
    ASSERT_EQ(job("p 21/c", lines({{0, 0, 0, 0, 0}, {1, 0, 0, 5, 1}}), {"gene"}), 0) << listing();
    EXPECT_TRUE(listed("0 input reflections")) << listing();
    EXPECT_TRUE(stored(7));
    EXPECT_TRUE(list7().empty());
    EXPECT_TRUE(stored(6));
    EXPECT_EQ(listing().find("nan"), std::string::npos);
}

TEST_F(Reflections, RefinementListFromListSeven) {
    // F below 3 sigma is flagged as not used; records sorted by index.
    const std::vector<R> rs = {{2, 0, 0, 10, 1}, {0, 1, 0, 2, 1}, {1, 0, 0, 12, 2}, {0, 0, 1, 1, 1}, {1, 1, 0, 9, 4}};
    ASSERT_EQ(job("p 1", lines(rs)), 0);
    ASSERT_TRUE(stored(6));
    ASSERT_TRUE(stored(18));
    lstctl.lsqnxt = 1;
    lsql6();
    EXPECT_EQ(rflcur.count, 5);
    EXPECT_FLOAT_EQ(lsqstore(rflcur.hdr + 7).r(), 5.0f);   // word 8
    EXPECT_FLOAT_EQ(lsqstore(rflcur.hdr + 8).r(), 2.0f);   // word 9: used
    EXPECT_FLOAT_EQ(lsqstore(rflcur.hdr + 23).r(), 3.0f);  // word 24: cutoff
    EXPECT_FLOAT_EQ(lsqstore(rflcur.hdr + 24).r(), 3.0f);  // word 25: flagged
    int flag = 0, used = 0, n = 0;
    while (getref(flag) == 0) {
        ++n;
        if (flag == 0) ++used;
    }
    EXPECT_EQ(n, 5);
    EXPECT_EQ(used, 2);
}

}  // namespace
}  // namespace zix::test
