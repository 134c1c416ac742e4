// Text routines for fixed-length blank-padded text.
#include <gtest/gtest.h>

#include <cstring>

#include "screen_fixture.h"

using zix::control::ctrtext;
using zix::control::hsecs;
using zix::control::ladjust;
using zix::control::lentrim;
using zix::control::rdreal;
using zix::control::wrapbk;

namespace zix::screen {
namespace {

TEST(TextRoutines, LentrimLadjustWrapbk) {
    EXPECT_EQ(lentrim(std::string(80, ' '), 80), 0);
    EXPECT_EQ(lentrim("ab  ", 4), 2);
    // The length argument bounds the scan: 0 gives 0 whatever the text holds, and 2 below ignores
    // the "cd".
    EXPECT_EQ(lentrim("abcd", 0), 0);
    EXPECT_EQ(lentrim("abcd", 2), 2);

    std::string t = "   abc  ";
    ladjust(t, 8);
    EXPECT_EQ(t, "abc     ");
    std::string blank(5, ' ');
    ladjust(blank, 5);
    EXPECT_EQ(blank, "     ");

    struct Case {
        const char* text;
        int pos, want;
    };
    // Positions count from 1: in "hello world" the blank is 6 and the "w" is 7, so the expected 5
    // is the "o" that ends the first line.
    const Case cases[] = {
        {"hello world", 7, 5},  // on the first letter of the second word
        {"hello world", 6, 5},  // on the blank
        {"hello world", 11, 5},
        {"helloworld", 8, 0},   // no blank before: an empty line
    };
    for (const auto& k : cases) {
        // wrapbk changes its position argument in place, so a copy keeps k.pos for the failure
        // message.
        int pos = k.pos;
        wrapbk(k.text, static_cast<int>(std::strlen(k.text)), pos);
        EXPECT_EQ(pos, k.want) << k.text << " " << k.pos;
    }
}

TEST(TextRoutines, RdrealReadsSignedDecimals) {
    struct Case {
        const char* text;
        double want;
    };
    // Leading blanks or a tab are skipped, and an all-blank field reads as zero.
    const Case cases[] = {{"-12.5", -12.5}, {" 3.", 3.0}, {"    ", 0.0}, {"\t0.25", 0.25}, {"100", 100.0}};
    for (const auto& k : cases) {
        std::string t = k.text;
        EXPECT_DOUBLE_EQ(rdreal(t, static_cast<int>(t.size())), k.want) << k.text;
    }
}

using Centre = ScreenTest;

TEST_F(Centre, CtrtextCentresAndEchoesUnless2222) {
    std::string out;
    // Trailing blanks are left out of the centring: (20 - 4) / 2 = 8 blanks go before "abcd", and
    // 18 more fill the 30 characters.
    ctrtext(0, 20, out, 30, "abcd  ", 6);
    EXPECT_EQ(out, std::string(8, ' ') + "abcd" + std::string(18, ' '));
    EXPECT_NE(listing().find("  *        abcd        *"), std::string::npos);
    std::string quiet;
    // With 2222 the text is still centred, but nothing reaches the listing.
    ctrtext(2222, 20, quiet, 20, "zzzz", 4);
    EXPECT_EQ(quiet.substr(8, 4), "zzzz");
    EXPECT_EQ(listing().find("zzzz"), std::string::npos);
}

TEST(Clock, HsecsStaysWithinTheHour) {
    int h = hsecs();
    EXPECT_GE(h, 0);
    // 60 x 60 x 100 hundredths make an hour, so 359999 is the last.
    EXPECT_LE(h, 359999);
}

}  // namespace
}  // namespace zix::screen
