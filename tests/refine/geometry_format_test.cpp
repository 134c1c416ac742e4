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
        {1.5432, 0.012, 3, 0, 27, 1, 0, "1.54(1)", 23},      // one decimal less
        {109.471, 0.12, 3, 0, 36, 1, 0, "109.5(1)", 30},
        {109.471, 0.12, 3, 0, 36, 2, 0, "109.47(12)", 30},
        {123.456, 2.7, 3, 0, 36, 1, 0, "123(2)", 30},        // e.s.d. of one unit or more
        {1.5432, 0.0041, 4, 0, 27, 2, 1, "1.5432(41)", 22},  // fixed decimals
        {1.5432, 0.0, 3, 0, 27, 1, 0, "1.543", 23},          // no e.s.d.
        {-0.2504, 0.0003, 3, 0, 27, 1, 0, "-0.2504(3)", 22},
        {1.5, 0.00004, 3, 0, 27, 1, 0, "1.50000(4)", 23},    // two decimals added
        {1.9996, 0.001, 3, 0, 27, 1, 0, "2.000(1)", 23},     // rounding carries into the integer part
        {12.0, 3.0, 3, 1, 27, 1, 1, "12000(3000)", 23},      // scaled integer, fixed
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
