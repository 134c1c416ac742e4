#include <unistd.h>
// The space-group data base: look-up, unpacking, links, and list 14 with its
// printout.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "control/runctl.h"
#include "crystal/spacegroup.h"
#include "crystal/spgfile.h"
#include "lists/crystal_lists.h"
#include "lists/liststore.h"
#include "lists/strfile.h"
#include "lists/symmetry.h"
#include "lists/workstore.h"
#include "platform/format.h"
#include "platform/units.h"
#include "tests/common/scratch.h"
#include "tests/crystal/spgref.h"

using zix::control::supfil;
using zix::lists::getl2;
using zix::lists::lsqstore;
using zix::lists::lstclr;
using zix::lists::lstctl;
using zix::lists::lsthdr;
using zix::lists::lststo;
using zix::lists::putl1;
using zix::lists::putl2;
using zix::lists::setSpaceGroup;
using zix::lists::closeStructureFile;
using zix::lists::openStructureFile;
using zix::lists::SpaceGroup;
using zix::lists::spaceGroup;
using zix::lists::store;
using zix::platform::formatText;
using zix::platform::FVal;
using zix::platform::rewindUnit;
using zix::platform::opnseq;
using zix::platform::rdline;

namespace zix::crystal {
namespace {

std::string sym16(std::string s) {
    s.resize(16, ' ');
    return s;
}

// Listing on a scratch unit 6; lines() reads back what was printed.
struct Listing {
    Listing() {
        int ios = 0;
        opnseq(6, "", 0, 0, 1, 1, ios);
    }
    std::vector<std::string> lines() {
        rewindUnit(6);
        std::vector<std::string> out;
        std::string line;
        while (rdline(6, line) == 0) out.push_back(line);
        return out;
    }
};

// One data-base record written with the record format itself.
std::string rec(const char* sym, int link, int number, std::vector<double> lim, std::vector<double> cnt,
                std::vector<double> cond = {}) {
    std::vector<double> nums = lim;
    nums.insert(nums.end(), cnt.begin(), cnt.end());
    nums.insert(nums.end(), cond.begin(), cond.end());
    std::string name = sym;
    name.resize(10, ' ');  // a shorter text would be right-justified in its field
    return formatText("(A10,2I5,6F5.1,1X,6F2.0,1X,20(3F3.0,2F5.1))", {name, link, number, FVal::doubles(nums)});
}

const std::vector<double> kNone = {0, 0, 0, 0, 0, 0};

class SpgFile : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = supfil.spg;
        supfil.spg = std::string(ZIX_SOURCE_DIR) + "/data/Korvane.spg";
    }
    void TearDown() override {
        supfil.spg = saved_;
    }
    // A small data base of our own.
    void useFile(const std::vector<std::string>& records) {
        const std::string p = (dir_ / "t.spg").string();
        std::ofstream f(p);
        for (const auto& r : records) f << r << "\n";
        supfil.spg = p;
    }
    testing::ScratchDir scratch_{"zixspg_"};
    std::filesystem::path dir_ = scratch_.path();
    std::string saved_;
};

// A reference symbol that the interpreter accepts, with its interpretation
// and what the data base gives for it.
struct Accepted {
    testref::RefEntry e;
    SymbolInterpretation r;
    std::vector<double> words = std::vector<double>(kSpgWords);
    int number = 0, count = 0, status = 0;
};

std::vector<Accepted> accepted() {
    std::vector<Accepted> out;
    for (const auto& e : testref::loadReference()) {
        std::string w = sym16(e.sym);
        spgnrm(w.data());
        const int none[3] = {0, 0, 0};
        Accepted a{e, interpretSymbol(w.data(), 0, none)};
        if (a.r.status != 0) continue;
        a.number = spgfnd(w.data(), a.words, a.count, kSpgUnit, a.status);
        out.push_back(std::move(a));
    }
    return out;
}

TEST_F(SpgFile, FindsEveryAcceptedSymbolWithItsNumber) {
    std::vector<std::string> wrong;
    int checked = 0;
    for (const Accepted& a : accepted()) {
        ++checked;
        if (a.number != a.e.number || a.count != 24 || a.status != 0)
            wrong.push_back(a.e.sym + " -> " + std::to_string(a.number));
    }
    EXPECT_GT(checked, 500);
    std::string all;
    for (const auto& s : wrong) all += "  " + s + "\n";
    EXPECT_TRUE(wrong.empty()) << all;
}

TEST_F(SpgFile, AsymmetricBoxesHoldAnImageOfEveryPointUnderTheOperators) {
    // The boxes of the data base were found for the interpreter's operators
    // at its own origin: an operator with another translation (another
    // origin) leaves points of the cell without an image in the box.
    const std::map<char, std::vector<std::array<int, 3>>> centring = {
        {'p', {{0, 0, 0}}},
        {'a', {{0, 0, 0}, {0, 12, 12}}},
        {'b', {{0, 0, 0}, {12, 0, 12}}},
        {'c', {{0, 0, 0}, {12, 12, 0}}},
        {'i', {{0, 0, 0}, {12, 12, 12}}},
        {'f', {{0, 0, 0}, {0, 12, 12}, {12, 0, 12}, {12, 12, 0}}},
        {'r', {{0, 0, 0}, {16, 8, 8}, {8, 16, 16}}}};
    std::vector<std::string> wrong;
    int checked = 0;
    for (const Accepted& acc : accepted()) {
        const testref::RefEntry& e = acc.e;
        const SymbolInterpretation& r = acc.r;
        if (acc.number == 0) continue;
        const double box[3] = {acc.words[1], acc.words[3], acc.words[5]};
        ++checked;
        bool ok = true;
        for (int i = 0; i < 9 && ok; ++i)
            for (int j = 0; j < 9 && ok; ++j)
                for (int k = 0; k < 9 && ok; ++k) {
                    const double x[3] = {(i + 0.37) / 9, (j + 0.61) / 9, (k + 0.23) / 9};
                    bool inside = false;
                    for (int op = 0; op < r.group.nopall && !inside; ++op)
                        for (const auto& c : centring.at(e.sym[0])) {
                            bool in = true;
                            for (int a = 0; a < 3 && in; ++a) {
                                double y = (r.group.trn24[op][a] + c[static_cast<size_t>(a)]) / 24.0;
                                for (int b = 0; b < 3; ++b) y += r.group.rot[op][a][b] * x[b];
                                y -= std::floor(y);
                                in = y <= box[a] + 1e-9;
                            }
                            if (in) {
                                inside = true;
                                break;
                            }
                        }
                    ok = inside;
                }
        if (!ok) wrong.push_back(e.sym);
    }
    EXPECT_GT(checked, 500);
    std::string all;
    for (const auto& s : wrong) all += "  " + s + "\n";
    EXPECT_TRUE(wrong.empty()) << all;
}

TEST_F(SpgFile, UnpacksLinksAndConditions) {
    // Record 2 links back to record 1 (link 0), record 3 forward to record 5.
    useFile({
        rec("*patt1", 0, 0, {0, 2, 0, 1, 0, 2}, kNone),
        rec("P 21/c", 0, 14, {0, 2, 0, 1, 0, 2}, kNone),
        rec("p 3", 2, 143, {0, 1, 0, 1, 0, 1}, {0, 1, 0, 0, 0, 0}, {1, -1, 0, 0, 1}),
        rec("*skip", 0, 0, {0, 8, 0, 8, 0, 8}, kNone),
        rec("*patt3", 0, 0, {0, 2, 0, 1, 0, 3}, {0, 0, 0, 0, 0, 2}, {1, 0, 0, 2, 1, 0, 1, 0, 4, 2}),
        "$$$$",
    });
    std::vector<double> w(kSpgWords);
    int count = 0, status = 0;
    // Leading blanks and a double blank compact to "P 21/c".
    std::string s = sym16("  P  21/c");
    EXPECT_EQ(spgfnd(s.data(), w, count, kSpgUnit, status), 14);
    EXPECT_EQ(count, 24);
    EXPECT_DOUBLE_EQ(w[1], 0.5);
    EXPECT_DOUBLE_EQ(w[3], 1.0);
    EXPECT_DOUBLE_EQ(w[12 + 5], 0.5);  // the record before it
    s = sym16("p 3");
    EXPECT_EQ(spgfnd(s.data(), w, count, kSpgUnit, status), 143);
    EXPECT_EQ(count, 12 + 5 + 12 + 10);
    // First record: x max carries one condition 1 -1 0, constant 0, divisor 1.
    EXPECT_DOUBLE_EQ(w[6], 0.0);
    EXPECT_DOUBLE_EQ(w[7], 1.0);
    const double cond[5] = {1.0, -1.0, 0.0, 0.0, 1.0};
    for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(w[8 + i], cond[i]);
    // Second record (two records on): z max 1/3 with two conditions.
    const int p = 17;
    EXPECT_NEAR(w[p + 5], 1.0 / 3.0, 1e-12);
    EXPECT_DOUBLE_EQ(w[p + 11], 2.0);       // the count of z max, after five empty counts
    EXPECT_DOUBLE_EQ(w[p + 12], 1.0);
    EXPECT_DOUBLE_EQ(w[p + 12 + 3], 0.5);   // constant 1/2
    EXPECT_DOUBLE_EQ(w[p + 17 + 1], 1.0);
    EXPECT_DOUBLE_EQ(w[p + 17 + 3], 0.25);  // constant 1/4
    EXPECT_DOUBLE_EQ(w[p + 17 + 4], 2.0);
}

// The link counts records from the first one, whatever links the records
// skipped on the way carry.
TEST_F(SpgFile, LinkCountsTheRecordsSkipped) {
    useFile({
        rec("p 3", 3, 143, {0, 1, 0, 1, 0, 1}, kNone),
        rec("*skip1", 0, 0, {0, 8, 0, 8, 0, 8}, kNone),
        rec("*skip2", 9, 0, {0, 8, 0, 8, 0, 8}, kNone),
        rec("*patt3", 0, 0, {0, 2, 0, 1, 0, 3}, kNone),
        rec("*far", 0, 0, {0, 8, 0, 8, 0, 8}, kNone),
        "$$$$",
    });
    std::vector<double> w(kSpgWords);
    int count = 0, status = 0;
    std::string s = sym16("p 3");
    EXPECT_EQ(spgfnd(s.data(), w, count, kSpgUnit, status), 143);
    EXPECT_EQ(count, 24);
    EXPECT_DOUBLE_EQ(w[12 + 1], 0.5);
    EXPECT_NEAR(w[12 + 5], 1.0 / 3.0, 1e-12);
}

// A second record that cannot be reached or read makes the symbol one the
// data base does not hold: nothing of the first record is handed on, and
// list 14 takes the default limits (a damaged file once had list 14 read
// the unfilled words as condition counts, past the end of the entry).
TEST_F(SpgFile, UnreadableSecondRecordIsNotFound) {
    const std::string good = rec("p 21/c", 1, 14, {0, 2, 0, 1, 0, 2}, kNone);
    std::string notNumbers = rec("*patt", 0, 0, {0, 2, 0, 2, 0, 1}, kNone);
    notNumbers.replace(20, 5, "  x.y");
    const struct {
        const char* what;
        std::vector<std::string> records;
    } cases[] = {
        {"link past the end", {rec("p 21/c", 6, 14, {0, 2, 0, 1, 0, 2}, kNone), rec("*patt", 0, 0, kNone, kNone)}},
        {"no record after the last", {good}},
        {"second record not numbers", {good, notNumbers, "$$$$"}},
    };
    for (const auto& c : cases) {
        useFile(c.records);
        std::vector<double> w(kSpgWords, 0.0);
        int count = 5, status = 0;
        std::string s = sym16("p 21/c");
        EXPECT_EQ(spgfnd(s.data(), w, count, kSpgUnit, status), 0) << c.what;
        EXPECT_EQ(count, 0) << c.what;
        EXPECT_EQ(status, 0) << c.what;
        for (double x : w) ASSERT_DOUBLE_EQ(x, 9.9) << c.what;
    }
}

TEST_F(SpgFile, NotFoundAndOpenError) {
    Listing out;
    std::vector<double> w(kSpgWords);
    int count = 7, status = 0;
    std::string s = sym16("p 7");
    EXPECT_EQ(spgfnd(s.data(), w, count, kSpgUnit, status, 1), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(status, 0);
    EXPECT_DOUBLE_EQ(w[0], 9.9);
    auto lines = out.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "  string not found");
    supfil.spg = (dir_ / "missing.spg").string();
    s = sym16("p 1");
    EXPECT_EQ(spgfnd(s.data(), w, count, kSpgUnit, status), 0);
    EXPECT_EQ(status, -2);
}

class Asymmetric : public SpgFile {
protected:
    void SetUp() override {
        SpgFile::SetUp();
        std::string title(80, ' ');
        int init = 0, status = 0;
        openStructureFile((dir_ / "t.bin").string(), true, title, init, status);
        ASSERT_EQ(status, 0);
        lstclr();
    }
    void TearDown() override {
        closeStructureFile();
        SpgFile::TearDown();
    }
    void lists12(const char* sym, double a, double b, double c, double be) {
        const double cell[6] = {a, b, c, 90.0, be, 90.0};
        putl1(cell);
        std::string w = sym16(sym);
        spgnrm(w.data());
        const int none[3] = {0, 0, 0};
        int status = 0;
        spglat(w.data(), 0, none, status);
        ASSERT_EQ(status, 0);
        putl2();
    }
};

TEST_F(Asymmetric, ListFourteenFromTheDataBase) {
    useFile({
        rec("p 21/c", 1, 14, {0, 2, 0, 1, 0, 2}, kNone),
        rec("*patt", 0, 0, {0, 2, 0, 2, 0, 1}, {0, 1, 0, 0, 0, 0}, {1, -1, 0, 0, 1}),
        "$$$$",
    });
    lists12("p 21/c", 10.0, 7.0, 12.5, 100.0);
    Listing out;
    prtl14();
    L14Ptrs p;
    lstctl.lsqnxt = 1;
    const int at = getl14(p);
    ASSERT_GT(at, 0);
    EXPECT_EQ(lsqstore(at + 19).r(), 14.0f);
    // a = 10 gives n = 32 (33.3 lowered to a multiple of 4).
    EXPECT_EQ(lsqstore(p.fourier + 3).r(), 32.0f);
    EXPECT_EQ(lsqstore(p.fourier + 1).r(), 16.0f);
    EXPECT_EQ(lsqstore(p.fourier + 6 + 3).r(), 20.0f);  // b = 7: 23 -> 20
    EXPECT_EQ(lsqstore(p.fourier + 6 + 1).r(), 20.0f);
    const std::vector<std::string> expect = {
        "",
        " Space Group Number =   14",
        "",
        " Space Group Number =   14",
        "",
        " Fourier limits   :  0.000 <   x   <  0.500",
        "                     0.000 <   y   <  1.000",
        "                     0.000 <   z   <  0.500",
        "",
        " Patterson limits :  0.000 <   x   <  0.500",
        "                     0.000 <   y   <  0.500",
        "                     0.000 <   z   <  1.000",
    };
    auto lines = out.lines();
    EXPECT_EQ(lines, expect);
}

TEST_F(Asymmetric, ConditionsPrintedAndUnknownSymbol) {
    useFile({
        rec("p 21/c", 1, 14, {0, 2, 0, 1, 0, 2}, {0, 1, 0, 0, 0, 0}, {1, -1, 0, 0, 1}),
        rec("*patt", 0, 0, {0, 2, 0, 2, 0, 1}, kNone),
        "$$$$",
    });
    lists12("p 21/c", 10.0, 7.0, 12.5, 100.0);
    Listing out;
    prtl14();
    auto lines = out.lines();
    ASSERT_GE(lines.size(), 10u);
    EXPECT_EQ(lines[8], "  1 condition on x(max)");
    EXPECT_EQ(lines[9], " x(max) < [ ( 1.00 * x ) + (-1.00 * y ) + ( 0.00 * z ) + 0.00 ] / 1.00");

    useFile({"$$$$"});
    Listing out2;
    int st = 5;
    mkl14(st);
    EXPECT_EQ(st, 0);
    prtl14();
    auto l2 = out2.lines();
    ASSERT_FALSE(l2.empty());
    EXPECT_EQ(l2.back(), " Space Group Symbol not found in Zix Data Base");
    L14Ptrs p;
    lstctl.lsqnxt = 1;
    const int at = getl14(p);
    ASSERT_GT(at, 0);
    EXPECT_EQ(lsqstore(at + 19).r(), 0.0f);
    // Default limits: monoclinic z 0..1 (whole z) with x 0..1/2.
    EXPECT_EQ(lsqstore(p.fourier + 1).r(), 16.0f);
    EXPECT_EQ(lsqstore(p.fourier + 12 + 1).r(), lsqstore(p.fourier + 12 + 3).r());
}

TEST_F(Asymmetric, DamagedSecondRecordGivesTheDefaultLimits) {
    std::string patt = rec("*patt", 0, 0, {0, 2, 0, 2, 0, 1}, {0, 1, 0, 0, 0, 0}, {1, -1, 0, 0, 1});
    patt.resize(40);  // cut in the middle of the limits
    useFile({rec("p 21/c", 1, 14, {0, 2, 0, 1, 0, 2}, {0, 1, 0, 0, 0, 0}, {1, -1, 0, 0, 1}), patt + "x"});
    lists12("p 21/c", 10.0, 7.0, 12.5, 100.0);
    int st = 5;
    mkl14(st);
    EXPECT_EQ(st, 0);
    L14Ptrs p;
    lstctl.lsqnxt = 1;
    const int at = getl14(p);
    ASSERT_GT(at, 0);
    EXPECT_EQ(lsqstore(at + 19).r(), 0.0f);  // the space-group number: not found
    EXPECT_EQ(lsqstore(p.fourier + 1).r(), 16.0f);
}

TEST_F(Asymmetric, ReflectionRangesPrintout) {
    // A list 18 of our own: column c holds observed min, used min, observed
    // max, used max at words 12 + 4c .. 15 + 4c; the index maxima at 57-59.
    lstctl.strnxt = lstctl.strbas;
    const int i = lstctl.strnxt;
    lsthdr(18);
    for (int c = 0; c < 9; ++c) {
        store(i + 11 + 4 * c).setr(-c - 1.0);
        store(i + 12 + 4 * c).setr(-c - 0.5);
        store(i + 13 + 4 * c).setr(c + 1.0);
        store(i + 14 + 4 * c).setr(c + 0.5);
    }
    store(i + 56).seti(12);
    store(i + 57).seti(9);
    store(i + 58).seti(15);
    lststo(18, 60);
    Listing out;
    printList18();
    auto lines = out.lines();
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[1], " Max of equivalent indicies :   12   9  15");
    EXPECT_EQ(lines[2], " General conditions :");
    EXPECT_EQ(lines[3], "                           observed                     to be used");
    EXPECT_EQ(lines[4], std::string(22, ' ') + "min." + std::string(11, ' ') + "max." + std::string(11, ' ') +
                            "min." + std::string(11, ' ') + "max.");
    // Observed minimum and maximum, then the range to be used (-0.5 rounds to -0.).
    EXPECT_EQ(lines[5], "        h             -1.             1.            -0.             0.");
    EXPECT_EQ(lines[9], " (sn(t)/l)**2         -5.00000        5.00000       -4.50000        4.50000");
}

TEST_F(Asymmetric, SymmetryListGivesBackEveryOperator) {
    // Stored as list 2 and fetched again, a group has the same operators
    // (translations up to a centring vector) and the same product table.
    for (const char* sym : {"p 21/c", "f d d d", "i 41/a m d", "p 63/m m c", "r -3 c", "p 21 21 21"}) {
        lists12(sym, 10.0, 11.0, 12.0, 90.0);
        const SpaceGroup before = spaceGroup();
        setSpaceGroup(SpaceGroup{});
        ASSERT_EQ(getl2(), 0) << sym;
        ASSERT_EQ(spaceGroup().nopall, before.nopall) << sym;
        int cv[4][3] = {{0, 0, 0}};
        int nc = 1;
        auto add = [&](int a, int b, int c) {
            cv[nc][0] = a;
            cv[nc][1] = b;
            cv[nc][2] = c;
            ++nc;
        };
        if (sym[0] == 'f') { add(0, 12, 12); add(12, 0, 12); add(12, 12, 0); }
        if (sym[0] == 'i') add(12, 12, 12);
        for (int op = 0; op < before.nopall; ++op) {
            EXPECT_EQ(std::memcmp(spaceGroup().rot[op], before.rot[op], sizeof before.rot[op]), 0) << sym << " " << op;
            bool same = false;
            for (int c = 0; c < nc; ++c) {
                bool eq = true;
                for (int a = 0; a < 3; ++a) eq = eq && (spaceGroup().trn24[op][a] + cv[c][a]) % 24 == before.trn24[op][a];
                same = same || eq;
            }
            EXPECT_TRUE(same) << sym << " operator " << op + 1;
        }
        EXPECT_EQ(std::memcmp(spaceGroup().mult, before.mult, sizeof before.mult), 0) << sym;
    }
}

}  // namespace
}  // namespace zix::crystal
