// The free-format line reader: fields, integers, numbers and value lists.
#include <gtest/gtest.h>

#include "lists/dataline.h"

using zix::platform::Word;

namespace zix::lists {
namespace {

// nxtfld returns the field padded with a blank here, while len counts only its own characters. C
// stands in column 3, so the cursor rests on column 4, just behind it.
TEST(DataLine, FieldThenValuesOfAnElementLine) {
    setDataLine("  C 6 12.011 0.77 1.70");
    std::string field;
    int len = 0;
    ASSERT_EQ(nxtfld(field, len), 0);
    EXPECT_EQ(field, "C ");
    EXPECT_EQ(len, 1);
    EXPECT_EQ(tokchr.cursor, 4);

    double v[5];
    // Each reader moves the cursor, so it is put back to this place before the same values are
    // read again.
    int save = tokchr.cursor;
    EXPECT_EQ(rdrls(v, 4), 0);
    EXPECT_DOUBLE_EQ(v[0], 6.0);
    EXPECT_DOUBLE_EQ(v[1], 12.011);
    EXPECT_DOUBLE_EQ(v[2], 0.77);
    EXPECT_DOUBLE_EQ(v[3], 1.70);

    tokchr.cursor = save;
    // Asked for five values with four on the line, rdrls returns 1 and sets the fifth to zero.
    EXPECT_EQ(rdrls(v, 5), 1);
    EXPECT_DOUBLE_EQ(v[3], 1.70);
    EXPECT_DOUBLE_EQ(v[4], 0.0);

    tokchr.cursor = save;
    // rdvals answers the other way round: 0 when the line runs out before the request is filled, 1
    // when all four are found.
    EXPECT_EQ(rdvals(v, 5), 0);
    tokchr.cursor = save;
    EXPECT_EQ(rdvals(v, 4), 1);
}

TEST(DataLine, FieldsAreDelimitedByBlankAndComma) {
    setDataLine("ab,cde  f");
    std::string f;
    int n = 0;
    ASSERT_EQ(nxtfld(f, n), 0);
    EXPECT_EQ(f, "ab");
    ASSERT_EQ(nxtfld(f, n), 0);
    EXPECT_EQ(f, "cde ");
    EXPECT_EQ(n, 3);
    ASSERT_EQ(nxtfld(f, n), 0);
    EXPECT_EQ(f, "f ");
    EXPECT_EQ(nxtfld(f, n), -1);

    // A field that runs to column 80 ends at the end of the line.
    setDataLine(std::string(78, ' ') + "xy");
    ASSERT_EQ(nxtfld(f, n), 0);
    EXPECT_EQ(f, "xy");
    EXPECT_EQ(tokchr.cursor, 81);
    EXPECT_EQ(nxtfld(f, n), -1);
}

// A number ended by a blank gives 0, one ended by another character gives -1 and keeps what was
// read so far, and text that starts with no number gives 1 and zero. The start value -99 shows
// that v is set in the failing cases too.
TEST(DataLine, ConvertNumber) {
    struct Case {
        const char* text;
        int status;
        double value;
    } cases[] = {
        {".5", 0, 0.5},        {"-12.25", 0, -12.25}, {"+3", 0, 3.0},     {"7 8", 0, 7.0},
        {"1.2.3", -1, 1.2},    {"4,", -1, 4.0},       {"5e3", -1, 5.0},   {"x1", 1, 0.0},
        {"0.12345678", 0, 0.12345678},
    };
    for (const Case& c : cases) {
        setDataLine(c.text);
        double v = -99;
        EXPECT_EQ(cnvnum(v), c.status) << c.text;
        EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
}

// Characters before the number are skipped and a fraction is read past but dropped: "-7.9 3" gives
// -7 with the cursor on column 5. A blank line gives 0 and column 81.
TEST(DataLine, ReadInteger) {
    struct Case {
        const char* text;
        int value;
        int cursor;
    } cases[] = {
        {"(12)", 12, 4}, {"-7.9 3", -7, 5}, {"  , 9", 9, 6}, {"   ", 0, 81}, {"+44x", 44, 4},
    };
    for (const Case& c : cases) {
        setDataLine(c.text);
        EXPECT_EQ(rdint(), c.value) << c.text;
        EXPECT_EQ(tokchr.cursor, c.cursor) << c.text;
    }
}

// The second number breaks off at the x in column 4, and the cursor goes on to the blank in column
// 6. For the same line rdnums returns 1 where rdvals and rdrls return -1.
TEST(DataLine, BadNumberMovesCursorToNextDelimiter) {
    setDataLine("1 2x5 3");
    double v[3];
    EXPECT_EQ(rdnums(v, 3), 1);
    EXPECT_EQ(tokchr.cursor, 6);
    setDataLine("1 2x5 3");
    EXPECT_EQ(rdvals(v, 3), -1);
    setDataLine("1 2x5 3");
    EXPECT_EQ(rdrls(v, 3), -1);
    setDataLine("1,  2 ");
    EXPECT_EQ(rdnums(v, 2), 1);  // a comma directly after a number
}

TEST(DataLine, SetScanning) {
    setDataLine("  ab#cd");
    const char* d = tokchr.delims.data();
    EXPECT_EQ(skpset(1, d, 2), 3);
    // The last argument limits how many delimiters count: with four the # in column 5 matches,
    // with two the search runs on to the blank in column 8.
    EXPECT_EQ(fndset(3, d, 4), 5);
    EXPECT_EQ(fndset(3, d, 2), 8);
    EXPECT_EQ(skpset(0, d, 2), -1);
    EXPECT_EQ(fndset(81, d, 2), -1);
    setDataLine("");
    EXPECT_EQ(skpset(1, d, 2), -1);
}

TEST(DataLine, PackAndFindName) {
    std::string w;
    pckfld("abc", w, 3);
    EXPECT_EQ(w, "abc ");
    pckfld("ab", w, 2);
    EXPECT_EQ(w, "ab");

    const Word table[] = {Word::ofText("h"), Word::ofInt(1), Word::ofText("c"), Word::ofInt(2),
                          Word::ofText("o"), Word::ofInt(3)};
    Word c = Word::ofText("c");
    Word n = Word::ofText("n");
    // The table has three entries of two words, the name first; "c" is in the second.
    EXPECT_EQ(fndnam(1, &c, table, 3, 2), 2);
    EXPECT_EQ(fndnam(1, &n, table, 3, 2), -1);
    EXPECT_EQ(fndnam(1, &c, table, 0, 2), -1);
}

}  // namespace
}  // namespace zix::lists
