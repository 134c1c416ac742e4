/*
 * Pins the 32-bit layout of Word: integers, reals and text keep their bits, and the byte form puts
 * the lowest byte first.
 */
#include "platform/word.h"

#include <gtest/gtest.h>

using zix::platform::Word;

TEST(Word, KeepsBitsOfEveryType) {
    struct Case { int32_t i; } ints[] = {{0}, {1}, {-1}, {11111}, {2147483647}, {-2147483647 - 1}, {0x7fc00001}};
    for (auto c : ints) EXPECT_EQ(Word::ofInt(c.i).i(), c.i);
    EXPECT_EQ(Word::ofReal(11111.0).r(), 11111.0f);
    EXPECT_EQ(Word::ofReal(-1.0).bits, 0xBF800000u);
    EXPECT_EQ(Word::ofText("ab").text(), "ab  ");
    EXPECT_EQ(Word::ofText("abcd").bits, 0x64636261u);
    unsigned char b[4];
    // 1890 is 0x762, so byte 0 holds 0x62 and byte 1 holds 0x07.
    zix::platform::wordToBytes(Word::ofInt(1890), b);
    EXPECT_EQ(b[0], 0x62);
    EXPECT_EQ(b[1], 0x07);
    EXPECT_EQ(zix::platform::wordFromBytes(b).i(), 1890);
}
