/*
 * Checks Fortran-style formatted and list-directed input and output against fixed records, values
 * and status codes. Output runs from FVal items through a format text to a list of records or a
 * numbered unit; input runs from a string, a record source or a unit into the caller's variables.
 * A status of 0 means success, -1 the end of the input, and the named io codes the errors. Units
 * are shared by number across calls, so the tests that use them open a unit first and close it
 * before they remove its file.
 */
#include <unistd.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "platform/format.h"
#include "platform/units.h"
#include "tests/common/scratch.h"

using namespace zix;
using namespace zix::platform;

namespace {

// One row of the output table: the items are handed to the data descriptors in order, and expect
// holds one string per finished record.
struct WriteCase {
    const char* fmt;
    // The type of an item matters as well as its value. The float 0.1f under F25.20 shows the
    // digits of the single-precision number, 0.10000000149011611938, which a double 0.1 would not.
    std::vector<FVal> items;
    std::vector<std::string> expect;
};

// Expected records produced by the reference Fortran compiler for the same
// format and values (single-precision literals are REAL values there).
const WriteCase kWriteCases[] = {
    {"(' ',I4,')',3X,A6,I6,2X,3F8.3,F8.3,F8.2,I4)",
     {12, FVal("C1"), 6, 0.12345f, -0.5f, 1.0f, 0.0625f, 3.5f, -7},
     {"   12)       C1     6     0.123  -0.500   1.000   0.062    3.50  -7"}},
    {"(F5.2)",
     {0.125f},
     {" 0.12"}},
    {"(F5.2)",
     {0.375f},
     {" 0.38"}},
    {"(F5.2)",
     {-0.001f},
     {"-0.00"}},
    {"(F5.2)",
     {-0.0f},
     {"-0.00"}},
    {"(F3.2,F4.2,F3.2)",
     {0.5f, -0.5f, -0.5f},
     {".50-.50***"}},
    {"(F3.0,F3.0,F3.0,F2.0)",
     {2.5f, 3.5f, -0.4f, 0.4f},
     {" 2. 4.-0.0."}},
    {"(F0.2,1X,F0.0,1X,I0)",
     {0.5f, 12.0f, -12},
     {".50 12. -12"}},
    {"(F8.3)",
     {12345.678f},
     {"********"}},
    {"(F7.2,F7.2)",
     {99.995f, -99.995f},
     {" 100.00-100.00"}},
    {"(F10.4,F6.1)",
     {0.1e0, -1234.56e0},
     {"    0.1000******"}},
    {"(F25.20)",
     {0.1f},
     {"   0.10000000149011611938"}},
    {"(I5,I5.3,I5.3,I3.0,I3)",
     {42, 7, -7, 0, -100},
     {"   42  007 -007   ***"}},
    {"(SP,I4,F6.2,SS,I4,S,F6.2)",
     {7, 1.5f, 7, 1.5f},
     {"  +7 +1.50   7  1.50"}},
    {"(E9.3,1X,E9.3,1X,E8.3)",
     {1.23f, -1.23f, -1.23f},
     {"0.123E+01 -.123E+01 ********"}},
    {"(E12.3,E12.3,E12.5)",
     {0.0f, 123456.0f, 1.0e-5},
     {"   0.000E+00   0.123E+06 0.10000E-04"}},
    {"(1PE12.4,-2PE12.4,2PE12.4)",
     {1.23f, 1.23f, 1.2345f},
     {"  1.2300E+00  0.0012E+03  12.345E-01"}},
    {"(E12.3E3,E12.3,E10.3E1,D12.4)",
     {1.0e-30f, 1.0e-130, 1.0e12f, 1.0e12},
     {"  0.100E-029   0.100-129**********  0.1000D+13"}},
    {"(2E12.3)",
     {0.125f, -2.5e-3f},
     {"   0.125E+00  -0.250E-02"}},
    {"(2PF8.3,-1PF8.3,1PF8.3)",
     {1.2345f, 1.2345f, -0.05f},
     {" 123.450   0.123  -0.500"}},
    {"(G12.4,G12.4,G12.4)",
     {1.23f, 0.0f, 1.0e10f},
     {"   1.230       0.000      0.1000E+11"}},
    {"(G10.3,G10.3,G10.3,G10.3)",
     {0.0999f, 0.09996f, 999.6f, 99.96f},
     {" 0.999E-01 0.100     0.100E+04  100.    "}},
    {"(2PG12.3,2PG12.3)",
     {5.0f, 5.0e6f},
     {"    5.00       50.00E+05"}},
    {"(G10.3,G10.3,G5.2)",
     {42, FVal("ab"), true},
     {"        42        ab    T"}},
    {"(L3,L1,A3,A8,A)",
     {true, false, FVal("abcdef"), FVal("abc"), FVal(" x ")},
     {"  TFabc     abc x "}},
    {"(A,I3,T2,A,A)",
     {FVal("["), 123, FVal("x"), FVal("]")},
     {"[x]3"}},
    {"(A,I3,TL2,A,TR3,A)",
     {FVal("["), 123, FVal("x"), FVal("]")},
     {"[1x3  ]"}},
    {"(A,T10,A)",
     {FVal("["), FVal("]")},
     {"[        ]"}},
    {"(I3,5X)",
     {1},
     {"  1"}},
    {"(I3,5X,A)",
     {1, FVal("]")},
     {"  1     ]"}},
    {"(3I4)",
     {1, 2, 3, 4, 5, 6, 7},
     {"   1   2   3", "   4   5   6", "   7"}},
    {"(I4,(2I3))",
     {1, 2, 3, 4, 5, 6, 7},
     {"   1  2  3", "  4  5", "  6  7"}},
    {"(I4,2(I3,'a'),' z')",
     {1, 2, 3, 4, 5, 6, 7},
     {"   1  2a  3a z", "  4a  5a z", "  6a  7a z"}},
    {"(I4,' x',I4,' y')",
     {1},
     {"   1 x"}},
    {"(I4,' x',:,I4,' y')",
     {1},
     {"   1 x"}},
    {"(' ',78('-'))",
     {},
     {" ------------------------------------------------------------------------------"}},
    {"(/,' ',A)",
     {FVal("text")},
     {"", " text"}},
    {"(/,/,' ',A,/)",
     {FVal("t")},
     {"", "", " t", ""}},
    {"('1',7X,2A4,8X,'section  y =',I4,/)",
     {FVal("abcd"), FVal("efgh"), 3},
     {"1       abcdefgh        section  y =   3", ""}},
    {"('it''s ',\"q\"\"q\",5Hhollr,1h:)",
     {},
     {"it's q\"qhollr:"}},
    {"('   Step A:',8(F7.2,'%'),12(/,10X,8(F7.2,'%')))",
     {12.5f, 3.25f, 100.0f, 7.0f, 8.0f, 9.0f, 10.0f, 11.0f, 12.0f, 13.0f},
     {"   Step A:  12.50%   3.25% 100.00%   7.00%   8.00%   9.00%  10.00%  11.00%", "            12.00%  13.00%"}},
    {"(' ',2(I4,'*',2E12.3,I8,F5.2))",
     {1, 1.5f, -2.5f, 8, 0.25f, 2, 3.0e-7f, 4.0e7f, 9, 0.5f},
     {"    1*   0.150E+01  -0.250E+01       8 0.25   2*   0.300E-06   0.400E+08       9 0.50"}},
    {"(/,' Direct cell',9X,'a =',F8.3,8X,'b =',F8.3,8X,'c =',F8.3,/,17X,'alpha =',F8.3,5X,'beta =',F8.3,4X,'gamma =',F8.3)",
     {10.123f, 5.5f, 20.0f, 90.0f, 101.25f, 90.0f},
     {"", " Direct cell         a =  10.123        b =   5.500        c =  20.000", "                 alpha =  90.000     beta = 101.250    gamma =  90.000"}},
    {"(3x,i2,1h:,i2,1h:,i2)",
     {9, 7, 3},
     {"    9: 7: 3"}},
    {"(3x,i2,1h/,i2,1h/,i4)",
     {5, 3, 1998},
     {"    5/ 3/1998"}},
    {"(I5)",
     {123456},
     {"*****"}},
    {"(F6.2,F6.2)",
     {1000.0f, -100.0f},
     {"************"}},
    {"(10X,4I4,F6.2,7X,A9,4X,I6,A1)",
     {1, 2, -3, 4, 1.875f, FVal("  any   "), 12, FVal("*")},
     {"             1   2  -3   4  1.88          any           12*"}},
    {"(BN,I4,BZ,I4)",
     {1, 2},
     {"   1   2"}},
};

TEST(Format, WritesLikeTheReferenceCompiler) {
    for (const WriteCase& c : kWriteCases) {
        std::vector<std::string> recs;
        // When items remain at the end of a format, writing restarts at its last group in a new
        // record. For (I4,2(I3,'a'),' z') and seven items, the first record takes 1, 2 and 3, and
        // the next two take 4, 5 and 6, 7 from the group alone. When the items run out, writing
        // stops at the next data descriptor, so (I4,' x',I4,' y') with one item writes x but not
        // y.
        EXPECT_EQ(formatRecords(c.fmt, std::span<const FVal>(c.items), recs), 0) << c.fmt;
        // Comparing whole records also covers trailing blanks: 5X at the end adds none, but 5X
        // before a text does.
        EXPECT_EQ(recs, c.expect) << c.fmt;
    }
}

TEST(Format, SpecialValuesAndMismatchedItems) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Infinity fits a width of 8 exactly. With its sign it would need 9, so the negative one is
    // shortened to -Inf, and a width of 2 is too small for either form.
    EXPECT_EQ(formatRecords("(F8.3,F8.3,E10.3,F5.1,F2.1)", {inf, -inf, inf, nan, inf}),
              std::vector<std::string>{"Infinity    -Inf  Infinity  NaN**"});
    // An integer item under a real descriptor is written as a real; other
    // mismatches fill the field with '*' and give ioBadData.
    std::vector<std::string> recs;
    // Each mismatch fills only its own field and the remaining items are still processed, so one
    // call returns both the error and a complete record.
    EXPECT_EQ(formatRecords("(F6.2,I5,A,L2,I3)", {3, 1.5f, 7, 'x', true}, recs), ioBadData);
    EXPECT_EQ(recs, std::vector<std::string>{"  3.00***********"});
    // E with a scale factor outside -d < k < d+2 cannot be written.
    EXPECT_EQ(formatRecords("(3PE10.1)", {1.0f}), std::vector<std::string>{"**********"});
    // formatText puts a newline between records but none after the last.
    EXPECT_EQ(formatText("(I2,/,I2)", {1, 2}), " 1\n 2");
}

TEST(Format, CellsAndArrays) {
    std::vector<Word> title = {Word::ofText("Test"), Word::ofText(" str"), Word::ofText("uctu"), Word::ofText("re  ")};
    // Each cell holds four characters. Writing ends after the four cells supplied although the
    // format allows twenty, and the blanks of the last cell are kept.
    EXPECT_EQ(formatRecords("(' ',20A4)", {FVal::words(title)}), std::vector<std::string>{" Test structure  "});
    // One array can mix integer and real cells; the descriptor that meets a cell decides how it is
    // read.
    std::vector<Word> cells = {Word::ofInt(-12), Word::ofReal(2.5)};
    EXPECT_EQ(formatRecords("(I5,F6.2)", {FVal::words(cells)}), std::vector<std::string>{"  -12  2.50"});
    int ia[] = {1, 2, 3, 4, 5};
    float fa[] = {0.5f, 1.25f};
    double da[] = {2.0};
    std::vector<std::string> sa = {"ab", "cd"};
    // Arrays are spread out element by element, so the three F5.2 fields take two floats from one
    // array and a double from the next.
    EXPECT_EQ(formatRecords("(2I3,1X,2A2,3F5.2)", {FVal::ints(std::span<const int>(ia, 2)), FVal::texts(sa),
                                               FVal::reals(fa), FVal::doubles(da)}),
              std::vector<std::string>{"  1  2 abcd 0.50 1.25 2.00"});
    // Five integers at two per record need three records, each with the literal again. The extra
    // parentheses around the expected vector keep the macro from splitting its arguments at the
    // commas inside the braces.
    EXPECT_EQ(formatRecords("(' h',2I3)", {FVal::ints(ia)}), (std::vector<std::string>{" h  1  2", " h  3  4", " h  5"}));
    // Empty arrays contribute nothing.
    EXPECT_EQ(formatRecords("(' n=',I3)", {FVal::ints(std::span<const int>()), 4}), std::vector<std::string>{" n=  4"});
}

// Writing, reading and checkFormat must all refuse the same texts, and checkFormat must also give
// a reason.
TEST(Format, BadFormatTextsAreErrors) {
    // The rows cover unbalanced parentheses, text after the end, unknown letters, missing or zero
    // widths, zero repeats and oversized numbers. The last row limits the total work: 2 * 9999 *
    // 999 is almost 20 million steps and is refused, while the 50 * 50 * 50 = 125,000 steps
    // further down are accepted.
    const char* bad[] = {"I5",        "(I5",     "(I5))",  "(I5) x",  "(Q5)",      "(F8)",   "(E12)",
                         "('abc)",    "(3)",     "(0I5)",  "(-2X)",   "(E12.3E0)", "(A0)",   "(L)",
                         "(T0)",      "(50Habc)", "(TL)",  "(BQ)",    "(I5.)",     "(2P3)",  "((I5)",
                         "(F.2)",     "(A2.1)",  "",       "(I100000)", "(100000I4)", "(T100000,I4)",
                         // nested repeats that would take hours to walk through
                         "(9999(9999(9999(:))))", "(66419((66419( : )) : ))", "(3I4,2(9999(999(1X))))"};
    for (const char* f : bad) {
        std::string why;
        EXPECT_EQ(checkFormat(f, &why), ioBadFormat) << f;
        EXPECT_FALSE(why.empty()) << f;
        // The old entry shows that a failed call empties the caller's list and does not leave
        // earlier records in it.
        std::vector<std::string> recs{"stale"};
        EXPECT_EQ(formatRecords(f, {1}, recs), ioBadFormat) << f;
        EXPECT_TRUE(recs.empty()) << f;
        int i = 0;
        EXPECT_EQ(readFormattedFrom(f, std::string_view("   1"), {i}), ioBadFormat) << f;
    }
    // Items left over with nothing to write them is an error, never a hang.
    std::vector<std::string> recs;
    EXPECT_EQ(formatRecords("(' hello')", {1}, recs), ioNoItem);
    // I3 takes the 1, then the format restarts at (' x'), which has no data descriptor, so
    // repeating it would never use up the 2.
    EXPECT_EQ(formatRecords("(I3,(' x'))", {1, 2}, recs), ioNoItem);
    EXPECT_EQ(checkFormat(" ( 2 I 4 , f 8 . 2 ) "), 0);  // blanks outside literals do not count
    EXPECT_EQ(checkFormat("(3I4,50(50(50(1X))),2F8.2)"), 0);  // a large but bounded walk
}

// The format texts that the program's listing uses: each must parse and
// write, with no items and with a run of cells for its data descriptors.
bool hasData(const std::string& f) {
    // Works in two passes. The first copies the format in upper case without its quoted and
    // counted texts, so that letters inside literals cannot be mistaken for descriptors; the
    // second looks for a data descriptor in what is left.
    std::string s;
    for (std::size_t i = 0; i < f.size(); ++i) {
        char c = f[i];
        if (c == '\'' || c == '"') {
            // A doubled quote stands for one quote inside the literal and is stepped over as a
            // pair, so the search in 'it''s' ends at the last quote. Setting i to that position
            // lets the loop's own increment move past it.
            std::size_t j = i + 1;
            while (j < f.size() && !(f[j] == c && (j + 1 >= f.size() || f[j + 1] != c))) j += (f[j] == c) ? 2 : 1;
            i = j;
            continue;
        }
        if (c == 'h' || c == 'H') {  // nH: skip n characters
            // The count was already copied to s as ordinary digits, so it is read back from the
            // end of s and removed. In 5Hhollr, adding 5 to the position of the H lands on the
            // final r, and the loop's increment then leaves the literal.
            std::size_t j = s.size();
            while (j > 0 && std::isdigit(static_cast<unsigned char>(s[j - 1]))) --j;
            if (j < s.size()) {
                i += std::stoul(s.substr(j));
                s.erase(j);
                continue;
            }
        }
        s.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        // An L after a T belongs to TL, which moves the position and takes no item.
        if (c == 'L' && i > 0 && s[i - 1] == 'T') continue;
        if (std::string_view("IFEDGAL").find(c) != std::string_view::npos) return true;
    }
    return false;
}

// Each format is written three times: with no items, with one and with sixty. This covers stopping
// early, a normal pass and the restart at the last group.
TEST(Format, EveryListingFormatParsesAndWrites) {
    // The path starts from a directory fixed at build time, so the test does not depend on where
    // it is run.
    std::ifstream in(std::string(ZIX_SOURCE_DIR) + "/tests/platform/format_texts.txt");
    ASSERT_TRUE(in.good());
    std::vector<Word> cells(60, Word::ofInt(0));
    std::string f;
    int n = 0;
    while (std::getline(in, f)) {
        if (f.empty()) continue;
        ++n;
        std::string why;
        // Stops at the first text that does not parse, since the writes below would only repeat
        // the failure.
        ASSERT_EQ(checkFormat(f, &why), 0) << f << ": " << why;
        std::vector<std::string> recs;
        // Even without items the format is walked up to its first data descriptor, so there is at
        // least one record.
        EXPECT_EQ(formatRecords(f, std::span<const FVal>(), recs), 0) << f;
        EXPECT_FALSE(recs.empty()) << f;
        // A cell takes on the type its descriptor asks for. A plain int would not do here, because
        // under A it gives ioBadData.
        FVal one[] = {FVal(Word::ofInt(0))};
        // hasData works the answer out from the text alone, apart from the parser under test: one
        // item can be written only if some descriptor takes data.
        EXPECT_EQ(formatRecords(f, std::span<const FVal>(one), recs), hasData(f) ? 0 : ioNoItem) << f;
        // Many items: the format is reused from its last group; a last group
        // without data descriptors leaves items that nothing writes.
        FVal many[] = {FVal::words(cells)};
        int st = formatRecords(f, std::span<const FVal>(many), recs);
        EXPECT_TRUE(st == 0 || st == ioNoItem) << f;
        EXPECT_FALSE(recs.empty()) << f;
    }
    // Guards against a cut or nearly empty list, with which the loop would pass having tested
    // little.
    EXPECT_GT(n, 1000);
}

// ---- input ------------------------------------------------------------------

TEST(Format, ReadsReflectionLines) {
    // h, k, l, f and s are the values expected after the read, also for rows that fail.
    struct R {
        const char* line;
        int h, k, l;
        float f, s;
        int status;
    };
    // Values as the reference compiler reads them with "(3i4,2f8.2)".
    const R rows[] = {
        {"   1   2   3  123.45    2.10", 1, 2, 3, 123.45f, 2.10f, 0},
        {"  -1  10 -11   12345     210", -1, 10, -11, 123.45f, 2.10f, 0},  // implied decimals
        {"   1   2", 1, 2, 0, 0.0f, 0.0f, 0},                                // short record: blanks
        {"   1   2   3  1.5e2   -.5   ", 1, 2, 3, 150.0f, -0.5f, 0},          // exponent
        {" 1 2   3  4 1 23.4 5  1 . 1 ", 12, 3, 4, 123.45f, 1.1f, 0},       // embedded blanks ignored
        {"   0   0   0    0.00    0.00", 0, 0, 0, 0.0f, 0.0f, 0},
        {"   1   2   x   10.00    1.00", 1, 2, 0, 0.0f, 0.0f, ioBadData},
        {"   1   2   3  10.0.0    1.00", 1, 2, 3, 0.0f, 0.0f, ioBadData},
    };
    for (const R& r : rows) {
        // Fresh zeros for each row make untouched variables visible. In the last row the fourth
        // field is bad, and s stays 0 although its own field holds 1.00: reading stops at the
        // first bad field.
        int h = 0, k = 0, l = 0;
        float f = 0, s = 0;
        // Fields are cut by column before blanks are dropped. In the fifth row the first four
        // columns hold " 1 2" and give 12, and the eight columns "1 23.4 5" give 123.45.
        EXPECT_EQ(readFormattedFrom("(3i4,2f8.2)", std::string_view(r.line), {h, k, l, f, s}), r.status) << r.line;
        EXPECT_EQ(h, r.h) << r.line;
        EXPECT_EQ(k, r.k) << r.line;
        EXPECT_EQ(l, r.l) << r.line;
        EXPECT_EQ(f, r.f) << r.line;
        EXPECT_EQ(s, r.s) << r.line;
    }
}

TEST(Format, ReadsFieldsLikeTheReferenceCompiler) {
    struct R {
        const char* fmt;
        const char* line;
        double expect;
        int status;
    };
    const R rows[] = {
        {"(F8.2)", "  1 2 3 ", 1.23, 0},
        {"(BZ,F8.2)", "  1 2 3 ", 1020.30, 0},
        {"(F10.3)", "  1.5D+02", 150.0, 0},
        {"(F10.3)", "    1.5-3", 1.5e-3, 0},
        {"(2PF10.3)", "     1.5", 1.5e-2, 0},
        {"(2PF10.3)", "   1.5E1", 15.0, 0},  // an exponent overrides the scale factor
        {"(-1PF6.1)", "    15", 15.0, 0},
        {"(E10.3)", "    -12345", -12.345, 0},
        {"(G10.3)", "    0.25e1", 2.5, 0},
        {"(F4.1)", "    ", 0.0, 0},
        {"(F4.1)", "   -", 0.0, 0},
        {"(F4.1)", "   .", 0.0, 0},
        {"(F4.1)", "  1E", 0.0, ioBadData},
        {"(F8.2)", "1.2.3", 0.0, ioBadData},
        {"(F8.2)", "1e99999", 0.0, ioBadData},
    };
    for (const R& r : rows) {
        double d = 0.0;
        float f = 0.0f;
        EXPECT_EQ(readFormattedFrom(r.fmt, std::string_view(r.line), {d}), r.status) << r.fmt << r.line;
        // The same field is read again into a float, which must succeed or fail exactly as the
        // double did.
        EXPECT_EQ(readFormattedFrom(r.fmt, std::string_view(r.line), {f}), r.status) << r.fmt << r.line;
        if (r.status == 0) {
            EXPECT_EQ(d, r.expect) << r.fmt << " [" << r.line << "]";
            // The float must equal the double result rounded once to single precision.
            EXPECT_EQ(f, static_cast<float>(r.expect)) << r.fmt << " [" << r.line << "]";
        }
    }
    // Integers: blanks ignored or zeros, signs, bad characters.
    int a = 0, b = 0;
    EXPECT_EQ(readFormattedFrom("(I4,I4)", std::string_view("  -5 1 2"), {a, b}), 0);
    EXPECT_EQ(a, -5);
    EXPECT_EQ(b, 12);
    EXPECT_EQ(readFormattedFrom("(BZ,I4,I4)", std::string_view("  -5 1 2"), {a, b}), 0);
    // The blank between 1 and 2 counts as a zero under BZ, which makes 102 of the 12 read before.
    EXPECT_EQ(b, 102);
    EXPECT_EQ(readFormattedFrom("(I4)", std::string_view("  x1"), {a}), ioBadData);
    EXPECT_EQ(readFormattedFrom("(I12)", std::string_view(" 99999999999"), {a}), ioBadData);  // beyond int
    // The range check follows the type of the variable: the same digits that fail for an int fit a
    // long.
    long big = 0;
    EXPECT_EQ(readFormattedFrom("(I12)", std::string_view(" 99999999999"), {big}), 0);
    EXPECT_EQ(big, 99999999999L);
    // Positioning, text and logical fields.
    int c = 0;
    // T moves to an absolute column counted from 1, so the second field may lie before the first.
    EXPECT_EQ(readFormattedFrom("(T5,I2,T1,I2)", std::string_view("1234567"), {a, b}), 0);
    EXPECT_EQ(a, 56);
    EXPECT_EQ(b, 12);
    // I2 takes 12, TR1 skips the 3 and I2 takes 45. TL3 goes back from column 6 to column 3, where
    // I1 takes 3; the literal then skips 4 and 5.
    EXPECT_EQ(readFormattedFrom("(I2,TR1,I2,TL3,I1,'xx',I1)", std::string_view("1234567"), {a, b, c, big}), 0);
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 45);
    EXPECT_EQ(c, 3);
    EXPECT_EQ(big, 6);  // a literal on input skips its length
    // A string keeps the length it comes with, like a Fortran character variable. A6 into four
    // characters keeps the last four, A2 into six pads on the right, and an empty string under a
    // bare A takes the rest of the record.
    std::string s4(4, ' '), s6(6, ' '), rest;
    EXPECT_EQ(readFormattedFrom("(A6,A2,1X,A)", std::string_view("abcdefgh rest of line "), {s4, s6, rest}), 0);
    EXPECT_EQ(s4, "cdef");
    EXPECT_EQ(s6, "gh    ");
    EXPECT_EQ(rest, "rest of line ");
    Word w;
    EXPECT_EQ(readFormattedFrom("(A)", std::string_view("Cl"), {w}), 0);
    // A cell has room for four characters, so a shorter text is filled up with blanks.
    EXPECT_EQ(w.text(), "Cl  ");
    bool t = false, u = true;
    // L4 finds only three characters left, and the point before the F is accepted.
    EXPECT_EQ(readFormattedFrom("(L3,L4)", std::string_view(" T .F."), {t, u}), 0);
    EXPECT_TRUE(t);
    EXPECT_FALSE(u);
    EXPECT_EQ(readFormattedFrom("(L3)", std::string_view("  X"), {t}), ioBadData);
    EXPECT_EQ(readFormattedFrom("(A4)", std::string_view("abcd"), {a}), ioBadData);  // text into a number
}

TEST(Format, ReadsRecordsFromUnits) {
    const zix::testing::ScratchDir dir("zix_format_read_");
    auto path = dir.path() / "t.hkl";
    {
        // Binary mode writes the CR and LF pairs just as they are given here, on any platform.
        std::ofstream out(path, std::ios::binary);
        out << ">comment\r\n   1   2   3   10.00    1.00\r\n   2   0   0    5.5     0.5\r\n  10\r\n  20\r\n";
    }
    int ios = 0;
    ASSERT_EQ(opnseq(34, path.string(), 80, 0, 2, 1, ios), 0);
    std::string first;
    // Reading a raw line moves the unit on, so the formatted reads begin at the second line.
    ASSERT_EQ(rdline(34, first), 0);
    EXPECT_EQ(first, ">comment");
    int h[2], k[2], l[2];
    float f[2], s[2];
    for (int r = 0; r < 2; ++r) ASSERT_EQ(readFormatted(34, "(3i4,2f8.2)", {h[r], k[r], l[r], f[r], s[r]}), 0);
    EXPECT_EQ(h[1], 2);
    EXPECT_EQ(f[0], 10.0f);
    EXPECT_EQ(s[0], 1.0f);  // the CR of the line end is not part of the field
    EXPECT_EQ(f[1], 5.5f);
    // Values that are not in the file make it plain which elements a read has set.
    int v[3] = {-1, -1, -1};
    // Reversion reads a new record for each pass of the format.
    EXPECT_EQ(readFormatted(34, "(I4)", {std::span<int>(v, 2)}), 0);
    EXPECT_EQ(v[0], 10);
    EXPECT_EQ(v[1], 20);
    // The two integer lines were used up by the read before, so this one meets the end of the file
    // and leaves its variable alone.
    EXPECT_EQ(readFormatted(34, "(I4)", {v[2]}), -1);
    EXPECT_EQ(v[2], -1);
    closeAllUnits();
    std::filesystem::remove(path);

    // A "/" needing a record that an internal read does not have is an end of file.
    int a = 0, b = 0;
    // Items read before the end is met keep their values, hence a is already 1.
    EXPECT_EQ(readFormattedFrom("(I2,/,I2)", std::string_view(" 1"), {a, b}), -1);
    EXPECT_EQ(a, 1);
    std::vector<std::string> lines = {" 3", " 4"};
    std::size_t at = 0;
    // A record source hands over one record per call and returns -1 when it has no more. The
    // position is captured by reference, so it advances from call to call.
    RecordSource src = [&](std::string& rec) {
        if (at >= lines.size()) return -1;
        rec = lines[at++];
        return 0;
    };
    EXPECT_EQ(readFormattedFrom("(I2,/,I2)", src, {a, b}), 0);
    // One comparison checks both values and their order.
    EXPECT_EQ(a * 10 + b, 34);
}

TEST(Format, WritesToUnits) {
    const zix::testing::ScratchDir dir("zix_format_write_");
    auto path = dir.path() / "t.lis";
    int ios = 0;
    ASSERT_EQ(opnseq(6, path.string(), 80, 0, 0, 1, ios), 0);
    EXPECT_EQ(writeFormatted(6, "(/,' list',I3)", {7}), 0);
    EXPECT_EQ(writeListDirected(6, {FVal(" MINIMI"), 3, 12.5f}), 0);
    // A bad format and a unit that is not open each return their own code, and neither adds
    // anything to the file compared below.
    EXPECT_EQ(writeFormatted(6, "(I3", {1}), ioBadFormat);
    EXPECT_EQ(writeFormatted(99, "(I3)", {1}), ioNotOpen);
    // The unit is closed before the file is read back, so that the comparison sees the complete
    // output.
    closeUnit(6);
    std::ifstream in(path);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The "/" at the start gives the empty first line. The list-directed record begins with a
    // blank of its own, so the text, which has one too, follows two blanks.
    EXPECT_EQ(all, "\n list  7\n  MINIMI           3   12.5000000    \n");
    std::filesystem::remove(path);
}

// ---- list-directed -------------------------------------------------------------

TEST(Format, ListDirectedOutputLikeTheReferenceCompiler) {
    struct L {
        std::vector<FVal> items;
        const char* expect;
    };
    auto line = [](const std::vector<FVal>& v) {
        // listDirectedLine takes an initializer list; rebuild one of up to six items.
        switch (v.size()) {
            case 0: return listDirectedLine({});
            case 1: return listDirectedLine({v[0]});
            case 2: return listDirectedLine({v[0], v[1]});
            case 3: return listDirectedLine({v[0], v[1], v[2]});
            case 4: return listDirectedLine({v[0], v[1], v[2], v[3]});
            default: return listDirectedLine({v[0], v[1], v[2], v[3], v[4]});
        }
    };
    // Floats show 9 significant digits and doubles 17, so 0.1f appears as 0.100000001. The
    // exponent form starts outside a middle range: 0.1 and 1.0e8 are written plainly, 0.01 and
    // 1.0e9 with an exponent.
    const L rows[] = {
        {{5}, "           5"},
        {{-5, 123456789}, "          -5   123456789"},
        {{FVal("abc"), 5}, " abc           5"},
        {{FVal("abc"), FVal("def")}, " abcdef"},
        {{5, FVal("abc"), 6}, "           5 abc           6"},
        {{1.5f}, "   1.50000000    "},
        {{1.5f, -2.25e-5f, 1.0e20f, 0.0f}, "   1.50000000      -2.25000003E-05   1.00000002E+20   0.00000000    "},
        {{1.5, 0.1}, "   1.5000000000000000       0.10000000000000001     "},
        {{true, false}, " T F"},
        {{123456.7f, 1234567.0f, 0.01f, 0.1f, 1.0e8f}, "   123456.703       1234567.00       9.99999978E-03  0.100000001       100000000.    "},
        {{1.0e-100, 1.0e200, 123.0, -0.5, 0.0},
         "   1.0000000000000000E-100   9.9999999999999997E+199   123.00000000000000      -0.50000000000000000        0.0000000000000000     "},
        {{1.0e9f, -0.0f}, "   1.00000000E+09  -0.00000000    "},
        {{12345678901234LL, FVal("x"), true, FVal("y")}, "       12345678901234 x T y"},
        {{}, ""},
    };
    for (const L& r : rows) EXPECT_EQ(line(r.items), r.expect);
}

TEST(Format, ListDirectedInput) {
    int a = -1, b = -1, c = -1;
    float x = 0;
    // Filled with dots so that a missing pad shows: the four characters of it's need one blank to
    // fill all five places.
    std::string s(5, '.');
    EXPECT_EQ(readListDirected("  1, 2 ,3", {a, b, c}), 0);
    EXPECT_EQ(a + b + c, 6);
    // 2*7 stands for two values of 7, one for each integer, and the doubled quote is read as a
    // single one.
    EXPECT_EQ(readListDirected("2*7 1.5e1 'it''s'", {a, b, x, s}), 0);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 7);
    EXPECT_EQ(x, 15.0f);
    EXPECT_EQ(s, "it's ");
    a = b = c = -1;
    EXPECT_EQ(readListDirected("4,,6", {a, b, c}), 0);  // a null value leaves b unchanged
    EXPECT_EQ(a, 4);
    EXPECT_EQ(b, -1);
    EXPECT_EQ(c, 6);
    // A slash ends the read with success and leaves the remaining variables as they were; without
    // one, as in the next read, the missing value counts as the end of the input.
    EXPECT_EQ(readListDirected("8 /", {a, b}), 0);
    EXPECT_EQ(a, 8);
    EXPECT_EQ(b, -1);
    EXPECT_EQ(readListDirected("1 2", {a, b, c}), -1);  // runs out of records
    EXPECT_EQ(readListDirected("abc", {a}), ioBadData);
    double arr[3] = {0, 0, 0};
    // A span takes one value for each of its elements.
    EXPECT_EQ(readListDirected("0.5 -1 2e-3", {std::span<double>(arr)}), 0);
    EXPECT_EQ(arr[2], 2e-3);
}

}  // namespace
