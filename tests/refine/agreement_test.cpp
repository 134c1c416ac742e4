// The agreement analysis: the residuals, which tables its directives ask
// for, the ranges by Fo steps and by equal counts, the class tables and the
// list of large differences.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "refine/agreement.h"

namespace zix::refine {
namespace {

// Builds one observation with sigma fixed at 0.5. The tests pass a scale k of 2.0 to
// agreementTables, so the hand-worked differences are d = Fo - 2 Fc. The defaults for s3 and w let
// a test leave them out when neither the sin table ranges nor the weighting matters to it.
AgreementReflection refl(int h, int k, int l, double fo, double fc, double s3 = 0.01, double w = 1.0) {
    AgreementReflection r;
    r.h = h;
    r.k = k;
    r.l = l;
    r.fo = fo;
    r.sigma = 0.5;
    r.fc = fc;
    r.s3 = s3;
    r.w = w;
    return r;
}

// Substring match on any line, so a table counts as present when its heading or a row label turns
// up anywhere in the output.
bool has(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

const char* kFoHeader = "Fo range";
const char* kSinHeader = "sntl**3 range";

// With k = 2 the differences are 10 - 8 = 2 and 20 - 22 = -2. R is 4 / 30 = 13.33 %, and wR is
// sqrt(8 / 500) = 12.65 % with unit weights. A default control adds no table, so the whole output
// is compared, blank lines and rules included.
TEST(Agreement, ResidualsWithoutDirectives) {
    const std::vector<std::string> out = agreementTables({refl(1, 0, 0, 10, 4), refl(0, 1, 1, 20, 11)}, 2.0, {});
    const std::vector<std::string> expected = {" " + std::string(78, '-'), "", " Agreement analysis ", "",
                                               "  R(F)%.....  13.33", " wR(F)%.....  12.65", " ",
                                               " " + std::string(78, '-')};
    EXPECT_EQ(out, expected);
}

TEST(Agreement, TablesTheDirectivesAskFor) {
    std::vector<AgreementReflection> set;
    // Fo runs from 5 to 200 and s3 from 0.001 to 0.040, so each step in the cases below can form
    // ranges. The index l stays within 1 to 5, and i = 26 gives (2, 2, 2), which guarantees an
    // all-even reflection for the class table that is looked up by its ggg row.
    for (int i = 1; i <= 40; ++i) set.push_back(refl(i % 3, i % 4, i % 5 + 1, 5.0 * i, 2.4 * i, 0.001 * i));
    struct Case {
        std::vector<std::string> directives;
        bool fo, sin, classes;
    };
    // Directives of one case act on the same control in order, so these rows also fix how they
    // combine. After "verb" has asked for everything, "fo 50" leaves the Fo table alone, while
    // "sin 0.01" drops the Fo table but keeps the classes.
    const std::vector<Case> cases = {
        {{}, false, false, false},
        {{"fo 0.005"}, true, true, false},  // positive but no step: equal counts, then the sin table
        {{"fo 50"}, true, false, false},
        {{"sin 0.002"}, false, true, false},
        {{"verb"}, true, true, true},
        {{"verb", "fo 50"}, true, false, false},
        {{"verb", "sin 0.01"}, false, true, true},
        {{"fo 0"}, false, false, false},  // 0 is taken as -1
    };
    for (const Case& c : cases) {
        AgreementControl ctl;
        for (const std::string& d : c.directives) ASSERT_EQ(readAgreementDirective(d, ctl), 0) << d;
        const std::vector<std::string> out = agreementTables(set, 2.0, ctl);
        // Failures are labelled by the last directive only, so "fo 50" in a message may mean the
        // case with or without "verb".
        const std::string what = c.directives.empty() ? "none" : c.directives.back();
        EXPECT_EQ(has(out, kFoHeader), c.fo) << what;
        EXPECT_EQ(has(out, kSinHeader), c.sin) << what;
        EXPECT_EQ(has(out, " ggg"), c.classes) << what;
    }
}

// Ranges start at the smallest Fo, 3.2, and advance by 50. Nothing lies in 103.2 to 153.2, so that
// range is stretched to 203.2 and takes in 180. The same happens from 303.2, where the stretched
// end of 403.2 is cut to the largest Fo, 400.0.
TEST(Agreement, FoStepsWidenAfterAnEmptyInterval) {
    std::vector<AgreementReflection> set;
    for (double fo : {3.2, 20.0, 60.0, 100.0, 180.0, 250.0, 300.0, 390.0, 400.0}) set.push_back(refl(1, 1, 1, fo, fo / 2));
    AgreementControl ctl;
    ctl.foStep = 50.0;
    const std::vector<std::string> out = agreementTables(set, 2.0, ctl);
    // Rows are recognised by the dash at offset 14, behind a six-column count and an eight-column
    // lower limit. Rows of the sin table have a wider lower limit, so their dash sits one column
    // further on and they are not picked up. Only count and limits are kept, as the means are no
    // concern here.
    std::vector<std::string> rows;
    for (const std::string& l : out)
        if (l.size() > 27 && l.compare(14, 3, " - ") == 0) rows.push_back(l.substr(0, 23));
    // The last row is the total over all nine reflections, not another range.
    const std::vector<std::string> expected = {"     2     3.2 -   53.2", "     2    53.2 -  103.2", "     1   103.2 -  203.2",
                                               "     1   203.2 -  253.2", "     1   253.2 -  303.2", "     2   303.2 -  400.0",
                                               "     9     3.2 -  400.0"};
    EXPECT_EQ(rows, expected);
}

TEST(Agreement, NumbersOutOfRangeAreDirectiveErrors) {
    AgreementControl ctl;
    // Besides the non-finite words, the list holds finite values that are too big: 74 nines and
    // 1e40 both fit a double but exceed the largest float, about 3.4e38, and 3e9 exceeds the
    // largest 32-bit int, 2147483647.
    for (const std::string& line : std::vector<std::string>{"nume nan", "inte inf", "fo -inf", "prin " + std::string(79 - 5, '9'), "sin 1e40",
                                   "nume 3e9"}) {
        EXPECT_EQ(readAgreementDirective(line, ctl), -1) << line;
    }
    // The counterpart just inside the int range: exponent notation is accepted for a count and the
    // value arrives exactly.
    EXPECT_EQ(readAgreementDirective("nume 2e9", ctl), 0);
    EXPECT_EQ(ctl.perRange, 2000000000);
}

TEST(Agreement, EqualCountRanges) {
    // The result holds one more entry than there are ranges: range i covers the sorted positions
    // from entry i up to, but not including, entry i + 1. Here 100 = 3 * 33 + 1, and the spare
    // reflection lands in the last range.
    EXPECT_EQ(equalRanges(100, 3), (std::vector<int>{0, 33, 66, 100}));
    EXPECT_EQ(equalRanges(10, 4), (std::vector<int>{0, 3, 5, 7, 10}));  // rem 2: range 1 and the last hold 3
    EXPECT_EQ(equalRanges(8, 4), (std::vector<int>{0, 2, 4, 6, 8}));
    // "nume 30" with 100 reflections: three ranges of 33, 33 and 34.
    std::vector<AgreementReflection> set;
    for (int i = 1; i <= 100; ++i) set.push_back(refl(1, 2, 3, i, i / 2.0));
    AgreementControl ctl;
    ASSERT_EQ(readAgreementDirective("nume 30", ctl), 0);
    // A step this small is not used as a step. It asks for the Fo table with equal counts, which
    // is what makes "nume 30" take effect: 100 / 30 gives three ranges.
    ASSERT_EQ(readAgreementDirective("fo 0.005", ctl), 0);
    const std::vector<std::string> out = agreementTables(set, 2.0, ctl);
    const auto at = std::find_if(out.begin(), out.end(), [](const std::string& l) { return l.find("Fo range") != std::string::npos; });
    ASSERT_NE(at, out.end());
    // The rows begin two lines below the heading, because a blank line comes between.
    EXPECT_EQ(at[2].substr(0, 6), "    33");
    EXPECT_EQ(at[3].substr(0, 6), "    33");
    EXPECT_EQ(at[4].substr(0, 6), "    34");
}

TEST(Agreement, ClassesAndLargeDifferences) {
    // Two hkl reflections (both odd, odd, even), one h00 (even), one 0k0 (odd).
    const std::vector<AgreementReflection> set = {refl(1, 1, 2, 10, 5), refl(3, 1, 4, 20, 12), refl(2, 0, 0, 30, 15),
                                                  refl(0, 3, 0, 40, 10)};
    // The fields are set directly, so this test does not depend on the directive reader. A
    // threshold of 0.5 lists a reflection when its difference reaches half of Fo/k.
    AgreementControl ctl;
    ctl.verbose = true;
    ctl.threshold = 0.5;
    const std::vector<std::string> out = agreementTables(set, 2.0, ctl);
    // Finds the first row of a class and returns its label and count, or "none". The blank
    // required at offset 7 ends the label, and the digit at offset 14 is the last column of the
    // count, which keeps headings from matching.
    auto row = [&](const std::string& label) {
        for (const std::string& l : out)
            if (l.rfind("   " + label, 0) == 0 && l.size() > 12 && l[7] == ' ' && std::isdigit(static_cast<unsigned char>(l[14])))
                return l.substr(0, 15);
        return std::string("none");
    };
    // In the labels u stands for an odd index and g for an even one, with zero counted as even. A
    // reflection enters several classes at once: (2 0 0) is counted under both ggg and g00, and (1
    // 1 2) under both uug and hkl.
    EXPECT_EQ(row(" uug"), "    uug       2");
    EXPECT_EQ(row(" ggg"), "    ggg       1");
    EXPECT_EQ(row(" guu"), "none");  // no reflection: no row
    EXPECT_EQ(row(" hkl"), "    hkl       2");
    EXPECT_EQ(row(" g00"), "    g00       1");
    EXPECT_EQ(row(" 0u0"), "    0u0       1");
    EXPECT_EQ(row(" u00"), "none");
    // |Fo/k - Fc| >= 0.5 Fo/k: only (0 3 0), 20 - 10.
    EXPECT_TRUE(has(out, "    0.   3.   0.    20.000    10.000    10.000"));
    EXPECT_TRUE(has(out, "        1 reflections found"));
}

TEST(Agreement, Directives) {
    struct Case {
        const char* line;
        int result;
    };
    // The reader returns 0 for an accepted directive, 1 for "end" and -1 for an error, which
    // includes an empty line. Longer spellings are not accepted in general: "verbose" passes, but
    // "fos" and "sinus" fail.
    const std::vector<Case> cases = {{"nume 25", 0}, {"inte 0", 0},  {"fo 12.5", 0}, {"sin 0.001", 0}, {"prin 0.3", 0},
                                     {"verbose", 0}, {"dump", 0},    {"end", 1},     {"", -1},          {"frob", -1},
                                     {"fo x", -1},   {"fos 3", -1},  {"sinus 1", -1}};
    for (const Case& c : cases) {
        AgreementControl ctl;
        EXPECT_EQ(readAgreementDirective(c.line, ctl), c.result) << c.line;
    }
    // Zero is treated differently by each keyword: "inte" replaces it by -8, "fo" by -1, and
    // "nume" stores it unchanged. One control serves all three, since each directive is checked
    // through its own field.
    AgreementControl ctl;
    readAgreementDirective("inte 0", ctl);
    EXPECT_EQ(ctl.ranges, -8);
    readAgreementDirective("fo 0", ctl);
    EXPECT_EQ(ctl.foStep, -1.0);
    readAgreementDirective("nume 0", ctl);
    EXPECT_EQ(ctl.perRange, 0);
}

// ---------------------------------------------------------------------
// Sets whose sums are worked out by hand: the rows of the Fo and
// (sin(theta)/lambda)^3 tables with their means, R and wR, the average
// error, the signed Fo sum of the sin table, and sets whose sums are zero or
// whose ranges are empty.

AgreementControl control(const std::vector<std::string>& directives) {
    AgreementControl ctl;
    // EXPECT is needed here because the ASSERT macros return without a value and so cannot be used
    // in a function that returns one.
    for (const std::string& d : directives) EXPECT_EQ(readAgreementDirective(d, ctl), 0) << d;
    return ctl;
}

// The lines from the one that contains `header` (excluded) to the end.
std::vector<std::string> after(const std::vector<std::string>& out, const std::string& header) {
    const auto at = std::find_if(out.begin(), out.end(), [&](const std::string& l) { return l.find(header) != std::string::npos; });
    // A missing header gives an empty list, so callers can test for the absence of a table, and
    // those that index the result must check its size first.
    if (at == out.end()) return {};
    return {at + 1, out.end()};
}

// The input is deliberately out of order in both Fo and s3, so the rows come out right only if
// each table sorts the reflections for itself. The upper limit printed for a range is the first
// value of the next one, hence 10.0 - 30.0 for the pair 10 and 20.
TEST(AgreementValues, FoTableRowsTotalsAndAverageError) {
    // k = 2: d = Fo - 2 Fc = 2, 2, 0, 8; weights 1, 1, 4, 1; two ranges of two.
    // Range 1: sum|d| 4 / sum|Fo| 30, sum w d2 8 / sum w Fo2 500.
    // Range 2: sum|d| 8 / 70, sum w d2 64 / (4*900 + 1600).
    const std::vector<AgreementReflection> set = {refl(1, 0, 0, 40, 16, 0.004, 1), refl(0, 1, 0, 10, 4, 0.001, 1),
                                                  refl(0, 0, 1, 30, 15, 0.003, 4), refl(1, 1, 0, 20, 9, 0.002, 1)};
    const std::vector<std::string> out = agreementTables(set, 2.0, control({"nume 2", "fo 0.005"}));
    // Over all four reflections, R is 12 / 100 and wR is sqrt(72 / 5700). The search requires the
    // two lines to be adjacent and in this order.
    const std::vector<std::string> residuals = {"  R(F)%.....  12.00", " wR(F)%.....  11.24"};
    EXPECT_NE(std::search(out.begin(), out.end(), residuals.begin(), residuals.end()), out.end());
    const std::vector<std::string> rows = after(out, "Fo range");
    ASSERT_GE(rows.size(), 8u);
    const std::vector<std::string> expected = {
        "",
        "     2    10.0 -   30.0      4.000          4.000        13.333        12.649",
        "     2    30.0 -   40.0     32.000         32.000        11.429        11.094",
        " ",
        "     4    10.0 -   40.0     18.000         18.000        12.000        11.239",
        " ",
        "                       average error =      0.778",
    };
    EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 7), expected);
    // The sin table follows with the same two ranges, now ordered by s^3.
    const std::vector<std::string> sin = after(out, "sntl**3 range");
    // Fo and s3 rise together in this set, so both tables group the same pairs and their means and
    // residuals must agree. Entry 3 is the separator before the total.
    ASSERT_GE(sin.size(), 5u);
    EXPECT_EQ(sin[1], "     2   0.0010 - 0.0030     4.000          4.000        13.333        12.649");
    EXPECT_EQ(sin[2], "     2   0.0030 - 0.0040    32.000         32.000        11.429        11.094");
    EXPECT_EQ(sin[4], "     4   0.0010 - 0.0040    18.000         18.000        12.000        11.239");
}

TEST(AgreementValues, SinTableDividesBySignedFo) {
    // d = 2 and -2; sum|Fo| = 12 for the residual line, sum Fo = 8 in the sin table.
    const std::vector<AgreementReflection> set = {refl(1, 0, 0, 10, 4, 0.001, 1), refl(2, 0, 0, -2, 0, 0.002, 1)};
    // The tiny step selects the sin table without setting its ranges. "inte 1" does that, so both
    // reflections share one row.
    const std::vector<std::string> out = agreementTables(set, 2.0, control({"inte 1", "sin 0.000001"}));
    EXPECT_EQ(after(out, "Fo range"), std::vector<std::string>{});
    EXPECT_NE(std::find(out.begin(), out.end(), "  R(F)%.....  33.33"), out.end());
    const std::vector<std::string> sin = after(out, "sntl**3 range");
    ASSERT_GE(sin.size(), 2u);
    // R is 4 / 8 = 50 % here against 4 / 12 = 33.33 % in the residual line. The weighted value is
    // unaffected by the sign, as it uses squares: sqrt(8 / 104) = 27.735 %.
    EXPECT_EQ(sin[1], "     2   0.0010 - 0.0020     4.000          4.000        50.000        27.735");
}

TEST(AgreementValues, ZeroSumsAndEmptyRangesGiveNumbers) {
    struct Case {
        const char* what;
        std::vector<AgreementReflection> set;
        std::vector<std::string> directives;
    };
    // Each set makes some divisor or range width zero: no reflections, sum w Fo2 = 0, sum Fo = 0,
    // ranges without members, or equal Fo or s3 throughout. The fourth entry is used again by
    // index below, so new cases belong at the end.
    const std::vector<Case> cases = {
        {"no reflections", {}, {"verb", "prin 0.5"}},
        {"zero weights", {refl(1, 1, 1, 10, 3, 0.001, 0), refl(0, 2, 0, 20, 9, 0.002, 0)}, {"verb"}},
        {"zero amplitudes", {refl(1, 1, 1, 0, 0, 0.001, 1), refl(0, 2, 0, 0, 0, 0.002, 1)}, {"verb", "prin 0.5"}},
        {"fewer reflections than ranges", {refl(1, 2, 3, 10, 4, 0.001, 1), refl(2, 0, 0, 20, 9, 0.002, 1)}, {"verb", "inte 5"}},
        {"one Fo step for all", {refl(1, 2, 3, 10, 4, 0.001, 1), refl(2, 0, 0, 10, 4, 0.002, 1)}, {"fo 50"}},
        {"one s3 step for all", {refl(1, 2, 3, 10, 4, 0.001, 1), refl(2, 0, 0, 20, 9, 0.001, 1)}, {"verb", "sin 0.5"}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> out = agreementTables(c.set, 2.0, control(c.directives));
        for (const std::string& l : out) {
            // Lower case catches every spelling of a non-number. The search is by substring, so no
            // heading in these tables may contain "nan" or "inf" inside a word. The cast keeps
            // tolower defined for negative char values.
            std::string low = l;
            std::transform(low.begin(), low.end(), low.begin(), [](unsigned char ch) { return std::tolower(ch); });
            EXPECT_EQ(low.find("nan"), std::string::npos) << c.what << ": " << l;
            EXPECT_EQ(low.find("inf"), std::string::npos) << c.what << ": " << l;
            EXPECT_EQ(l.find("***"), std::string::npos) << c.what << ": " << l;  // a field too narrow
        }
        // The closing rule must be printed even for an empty set, which shows that the output was
        // not cut short.
        EXPECT_EQ(out.back(), " " + std::string(78, '-')) << c.what;
    }
    // Fewer reflections than ranges: five rows, three of them empty.
    const std::vector<std::string> rows =
        after(agreementTables(cases[3].set, 2.0, control({"inte 5", "fo 0.005"})), "Fo range");
    ASSERT_GE(rows.size(), 6u);
    int empty = 0;
    // Row 0 is the blank line under the heading, so the ranges are rows 1 to 5. Two reflections in
    // five ranges leave three with a count of 0. The empty ones are only counted, so their
    // positions are not fixed by this test.
    for (int i = 1; i <= 5; ++i) empty += rows[static_cast<std::size_t>(i)].compare(0, 6, "     0") == 0;
    EXPECT_EQ(empty, 3);
    EXPECT_EQ(rows[6], " ");
}

}  // namespace
}  // namespace zix::refine
