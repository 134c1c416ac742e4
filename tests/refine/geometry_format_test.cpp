// The value(e.s.d.) format: adaptive decimals until the e.s.d. has its
// digits, fixed decimals, e.s.d.s of one unit or more, zero e.s.d.s,
// negative values, scaled integers; and its digit helpers.
#include <gtest/gtest.h>

#include <string>

#include "refine/geometry_format.h"

namespace zix::refine {
namespace {

struct Case {
    double v, s;
    int n, m, c, k, f;
    const char* text;  // what the buffer holds from column `from`
    int from;
};

TEST(ValueEsd, Cases) {
    const Case cases[] = {
        {1.5432, 0.0041, 3, 0, 27, 1, 0, "1.543(4)", 23},    // "." in column 24
        {1.5432, 0.012, 3, 0, 27, 1, 0, "1.543(12)", 23},    // leading digit 1: two digits
        {1.5432, 0.025, 3, 0, 27, 1, 0, "1.54(3)", 23},      // one decimal less
        {109.471, 0.12, 3, 0, 36, 1, 0, "109.47(12)", 30},
        {109.471, 0.45, 3, 0, 36, 1, 0, "109.5(5)", 30},
        {109.471, 0.45, 3, 0, 36, 2, 0, "109.47(45)", 30},   // k digits
        {123.456, 2.7, 3, 0, 36, 1, 0, "123(3)", 30},        // e.s.d. of a unit or more: rounded
        {123.756, 1.2, 3, 0, 36, 1, 0, "123.8(12)", 30},
        {1234.5, 45.0, 3, 0, 36, 1, 0, "1230(50)", 29},      // rounded to the tens
        {1.5432, 0.0041, 4, 0, 27, 2, 1, "1.5432(41)", 22},  // fixed decimals
        {1.5432, 0.0, 3, 0, 27, 1, 0, "1.543", 23},          // no e.s.d.
        {-0.2504, 0.0003, 3, 0, 27, 1, 0, "-0.2504(3)", 22},
        {1.5, 0.00004, 3, 0, 27, 1, 0, "1.50000(4)", 23},    // two decimals added
        {1.9996, 0.002, 3, 0, 27, 1, 0, "2.000(2)", 23},     // rounding carries into the integer part
        {1.9996, 0.001, 3, 0, 27, 1, 0, "1.9996(10)", 23},
        {12.0, 3.0, 3, 1, 27, 1, 1, "12000(3000)", 23},      // scaled integer, fixed
        // An e.s.d. of 0.5 to 0.95 units of the last digit keeps its
        // decimal: 0.443521(52) is not 0.4435(1).
        {0.443521, 0.000052, 4, 0, 17, 1, 0, "0.44352(5)", 12},
        {0.443521, 0.000095, 4, 0, 17, 1, 0, "0.44352(10)", 12},
        {1.52534, 0.00051, 3, 0, 27, 1, 0, "1.5253(5)", 23},
        {1.52534, 0.00015, 3, 0, 27, 1, 0, "1.52534(15)", 23},
        {0.0999, 0.00999999999, 4, 0, 17, 1, 0, "0.100(10)", 12},  // 0.00999999999 counts as 0.01
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string buf(60, ' ');
        valesd(c.v, c.s, c.n, c.m, c.c, buf, c.k, c.f);
        const std::string want = c.text;
        EXPECT_EQ(buf.substr(static_cast<size_t>(c.from - 1), want.size()), want) << "[" << buf << "]";
        // nothing is left behind the e.s.d.
        EXPECT_EQ(buf.find_last_not_of(' '), static_cast<size_t>(c.from - 2 + want.size()));
        EXPECT_EQ(buf.find_first_not_of(' '), static_cast<size_t>(c.from - 1));
    }
}

// A value whose e.s.d. needs more digits than its column leaves moves right
// so that a blank parts it from the one before.
TEST(ValueEsd, MovesAwayFromTheValueBefore) {
    std::string buf(40, ' ');
    valesd(0.443521, 0.000015, 4, 0, 17, buf, 1, 0);
    valesd(-0.123456, 0.000015, 4, 0, 29, buf, 1, 0);
    EXPECT_EQ(buf.substr(11, 26), "0.443521(15) -0.123456(15)");
    std::string room(40, ' ');
    valesd(0.4435, 0.0002, 4, 0, 17, room, 1, 0);
    valesd(-0.1234, 0.0002, 4, 0, 29, room, 1, 0);
    EXPECT_EQ(room.substr(11, 21), "0.4435(2)  -0.1234(2)");  // the columns as set
}

TEST(ValueEsd, Helpers) {
    std::string buf(12, ' ');
    int p = 6;
    digput(p, -305, buf);
    EXPECT_EQ(buf.substr(0, 6), "  -305");
    EXPECT_EQ(p, 2);
    p = 9;
    digput(p, 0, buf);
    EXPECT_EQ(buf[8], '0');
    long long i = 0, f = 0;
    fracdg(2.9996, 3, i, f);
    EXPECT_EQ(i, 3);
    EXPECT_EQ(f, 0);
    fracdg(-1.0625, 3, i, f);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(f, 63);  // half away from zero
    EXPECT_EQ(scalnt(-0.0125, 3), 13);
    std::string l(10, ' ');
    labput("c1      ", 8, 2, l);
    EXPECT_EQ(l, " C1       ");
    EXPECT_EQ(lineLength(l), 3);
    EXPECT_EQ(lineLength(std::string(5, ' ')), 1);
}

}  // namespace
}  // namespace zix::refine
