// The agreement table of a structure-factor pass and the Hamilton test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "refine/lsqsf_table.h"

namespace zix::refine {
namespace {

// The index is the sigma threshold, from 0 to 6: n[3] = 800 appears under threshold 3 in the
// table.
LevelSums sums() {
    LevelSums s;
    s.n = {900, 880, 850, 800, 700, 600, 500};
    return s;
}

TEST(AgreementTable, LinesOfThePlainTable) {
    AgreementRows rows;
    // The last value exceeds what the column can show: 2000 is printed as 999.000, which fills all
    // eight characters and so touches the 3.000 before it.
    rows.r = {5.0, 4.9, 4.5, 4.0, 3.5, 3.0, 2000.0};
    rows.wr = {10.0, 9.9, 9.5, 9.0, 8.5, 8.0, 7.0};
    rows.goof = {1.2, 1.1, 1.0, 1.0, 0.9, 0.9, 0.8};
    rows.minimisation = 123.45678;
    AgreementTableInput in;
    // Counts from 1, so the columns start at index 3 of the arrays, and 800 / 100 parameters gives
    // the first ratio, 8.00.
    in.firstLevel = 4;  // after a cutoff of 3 sigma
    in.params = 100;
    in.used = 900;
    in.showParams = true;
    const std::vector<std::string> want = {
        " number of refined parameters    100",
        " ",
        " threshold=n*sig(fo)   3      4      5      6",
        " no. reflections...    800    700    600    500",
        " no(refl)/param....   8.00   7.00   6.00   5.00",
        "  R(F)% ...........  4.000  3.500  3.000999.000",
        " wR(F)% ...........  9.000  8.500  8.000  7.000",
        " goodnes of fit....  1.000  0.900  0.900  0.800",
        " minimization function =             123.4568",
    };
    EXPECT_EQ(agreementTable(in, sums(), rows), want);
}

TEST(AgreementTable, HamiltonTestRejectsTheWorseHand) {
    AgreementRows rows;
    rows.r[3] = 4.0;
    const struct {
        double plus, minus;
        int used, params;
        std::vector<std::string> lines;
    } cases[] = {
        // wR(+) / wR(-) = 1.05 > 1 + 0.034 * 120 / 120: reject (+) at 0.005
        {10.5, 10.0, 220, 100,
         {" the ratio of wR factors = 1.0500", " the test = 1.0340 at the level 0.005", " we can reject the hypotesis (+) !"}},
        // inverted: the (-) hand is the worse one; 1.0125 passes 1.011 at 0.1
        {10.0, 10.125, 220, 100,
         {" the ratio of wR factors = 1.0125", " the test = 1.0110 at the level 0.100", " we can reject the hypotesis (-) !"}},
        {10.0, 10.0, 220, 100, {" Hamilton test out of range!"}},
        {10.5, 10.0, 100, 100, {" Hamilton test out of range!"}},  // no degrees of freedom
    };
    for (const auto& c : cases) {
        // Index 3 is the 3 sigma level, the one the test compares. Equal values give a ratio of 1,
        // which reaches no rejection level and ends in the out of range line.
        rows.wr[3] = c.plus;
        rows.wrMinus[3] = c.minus;
        EXPECT_EQ(hamiltonTest(rows, c.used, c.params), c.lines);
    }
    // The last case's wR values, 10.5 and 10.0, are still in rows, and with 220 reflections they
    // gave a verdict in the first case. Only the raised R can therefore account for the empty
    // result.
    rows.r[3] = 30.0;  // no test above 30 % at 3 sigma
    EXPECT_TRUE(hamiltonTest(rows, 220, 100).empty());
}

}  // namespace
}  // namespace zix::refine
