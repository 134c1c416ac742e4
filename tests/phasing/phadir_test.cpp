/*
 * Checks how phadir turns the directive lines of a phasing section into settings. Each case passes
 * its lines through readPhase, which splits them and hands them on with the reflection count, the
 * electron and partial flags and the fixe value carried in from before. The tests then compare the
 * status, the message and the values: first the defaults and what overrides them, then the random
 * mode, then input that must be refused.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/section.h"
#include "phasing/phadir.h"

using namespace zix::phasing;

namespace {

// The directive lines split as the section reads them, then phadir.
PhadirResult readPhase(std::initializer_list<std::string> lines, int nr, bool electron, bool partial, int fixe) {
    return phadir(zix::control::directiveLinesOf(lines), nr, electron, partial, fixe);
}

}  // namespace

TEST(PhaseDirectives, DefaultsAndValues) {
    PhadirResult r = readPhase({}, 100, false, false, 0);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.values.symb, 5);
    EXPECT_EQ(r.values.onep, 3);
    EXPECT_DOUBLE_EQ(r.values.minf, 0.95);
    EXPECT_EQ(r.values.nsets, 10);
    EXPECT_EQ(r.values.randomCount, 50);
    EXPECT_EQ(r.values.maxt, 100);
    EXPECT_EQ(r.values.testFlag, 1);
    // With the electron flag set, the default minf rises from 0.95 to 2.0.
    EXPECT_DOUBLE_EQ(readPhase({}, 100, true, false, 0).values.minf, 2.0);

    // Keywords match in either case, and repeated phas lines add up: one triple from the first and
    // two from the second give nphas 3 with reflections 3, 4, 5. The second number after minf
    // replaces the default of 10 sets.
    r = readPhase({"SYMB 12", "minf 0.8 300", "test", "orig 12 90", "phas 3 45 0.9",
                "Phas 4 90 1.0 5 180 0.5", "perm 7 8", "tria 1 2 3", "nore", "seed 99"},
               100, false, false, 0);
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(r.values.symb, 12);
    EXPECT_DOUBLE_EQ(r.values.minf, 0.8);
    EXPECT_EQ(r.values.nsets, 300);
    EXPECT_EQ(r.values.testFlag, 0);
    EXPECT_EQ(r.values.norigin, 1);
    EXPECT_EQ(r.values.origR[0], 12);
    EXPECT_EQ(r.values.origPhi[0], 90);
    EXPECT_EQ(r.values.nphas, 3);
    EXPECT_EQ(r.values.phasR, (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(r.values.perm, (std::vector<int>{7, 8}));
    EXPECT_EQ(r.values.triaFlag, 1);
    EXPECT_EQ(r.values.noreFlag, 0);
    EXPECT_EQ(r.values.seed, 99);
}

TEST(PhaseDirectives, RandomModeAndKeptFixe) {
    PhadirResult r = readPhase({"rand", "phas 3 45 0.9"}, 101, false, false, 0);
    EXPECT_EQ(r.values.random, 1);
    EXPECT_EQ(r.values.randomCount, 50);
    // Random mode clears onep, which defaults to 3, and leaves no fixed phases even though a valid
    // phas line follows.
    EXPECT_EQ(r.values.onep, 0);
    EXPECT_EQ(r.values.nphas, 0);
    // A request for 97 comes back as 96, while 96 and 20 pass unchanged.
    EXPECT_EQ(readPhase({"rand 97"}, 100, false, false, 0).values.randomCount, 96);
    EXPECT_EQ(readPhase({"rand 96"}, 100, false, false, 0).values.randomCount, 96);
    EXPECT_EQ(readPhase({"rand 20"}, 100, false, false, 0).values.randomCount, 20);
    // "fixe" stays in force for a later command that does not repeat it
    int fixe = readPhase({"fixe 5"}, 100, false, false, 0).values.fixe;
    EXPECT_EQ(fixe, 5);
    EXPECT_EQ(readPhase({"symb 3"}, 100, false, false, fixe).values.fixe, 5);
    PhadirResult partial = readPhase({"rand"}, 100, false, true, 0);
    EXPECT_EQ(partial.status, -1);
    EXPECT_EQ(partial.message, " RANDOM & PARTIAL directives are not compatible.");
}

TEST(PhaseDirectives, ErrorsEndTheReading) {
    // All of these run with 100 reflections, so 101 is the first number out of range.
    const char* const bad[] = {
        "symb 13",          // more than 12 symbols
        "special 13",
        "onep -1",
        "orig 12 90 5",     // odd count
        "orig",
        "orig 12 90 5000 0",  // beyond the reflections to phase
        "phas 3 45",        // not a multiple of 3
        "phas 0 45 1.0",    // not a reflection to phase
        "phas 101 45 1.0",
        "perm 1 2 3 4 5 6 7 8 9 10 11 12 13",
        "perm 0",
        "perm 101",
        "enan 101",
        "symb x",
        "set",
        "rand 3 4",
        "minf",
        // Out of range: a negative count of symbols or sets, more fixed
        // reflections than there are, a number beyond any range.
        "symb -3",
        "special -1",
        "minf 0.5 -3",
        "minf 0.5 0",
        "fixe 100000",
        "fixe 101",
        "fixe -1",
        "twop 99999999999",
    };
    for (const char* line : bad) {
        PhadirResult r = readPhase({line, "symb 7"}, 100, false, false, 0);
        EXPECT_EQ(r.status, -1) << line;
        EXPECT_EQ(r.message, std::string(" Error in directive : ") + line) << line;
        // The valid line after the bad one must have no effect, which shows that reading stops at
        // the first error.
        EXPECT_EQ(r.values.symb == 7, false) << line;
    }
    // An unknown keyword gets its own message, distinct from that for a known directive with bad
    // values.
    PhadirResult r = readPhase({"frob 1"}, 100, false, false, 0);
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.message, " Wrong directive in PHASE modulus:   frob 1");
    // Twelve is still accepted for both symb and perm, and enan may be negative.
    EXPECT_EQ(readPhase({"symb 12", "perm 1 2 3 4 5 6 7 8 9 10 11 12", "enan -4"}, 100, false, false, 0).status, 0);
}
