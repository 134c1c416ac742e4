// Directive lines of the "lsq" command: keywords and their arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "control/section.h"
#include "refine/lsq_directives.h"
#include "refine/shifts.h"

using zix::control::DirectiveLine;
using zix::control::splitDirectiveLine;

namespace zix::refine {
namespace {

// Feeds directive lines to the reader of the least-squares command and compares what comes back. A
// table row passes through split into readLsqDirective, and the key, the error mark and the values
// are checked one by one. Whole groups of lines go to checkLsqLines instead, because there the
// meaning of a line depends on the lines before it. The displacement test stands apart and does
// arithmetic on a made-up cell. The tests share no state, so their order does not matter.
DirectiveLine split(const std::string& text) {
    DirectiveLine d;
    splitDirectiveLine(text, d);
    return d;
}

// Only the leading letters of a keyword count, so "endless" reads as End and "cycles" as Cycl. An
// unknown keyword gives the key Unknown with error false, so a caller has to look at both fields.
TEST(LsqDirectives, Table) {
    struct Case {
        std::string line;
        LsqKey key;
        bool error;
        int anomalous;
        double value;
    };
    const std::vector<Case> cases = {
        {"end", LsqKey::End, false, 0, 0},
        {"endless", LsqKey::End, false, 0, 0},
        {"anom", LsqKey::Anom, false, 0, 0},
        {"anom on", LsqKey::Anom, false, 0, 0},
        {"anom off", LsqKey::Anom, false, -1, 0},
        {"anom of", LsqKey::Anom, false, -1, 0},
        {"anom offset", LsqKey::Anom, false, -1, 0},
        {"anomalous x", LsqKey::Anom, true, 0, 0},
        {"anis c1 c2", LsqKey::Anis, false, 0, 0},
        {"isotropic", LsqKey::Iso, false, 0, 0},
        {"defa full", LsqKey::Cards, false, 0, 0},
        {"full", LsqKey::Cards, false, 0, 0},
        {"diag", LsqKey::Cards, false, 0, 0},
        {"bloc c1 c2", LsqKey::Cards, false, 0, 0},
        {"numb 4", LsqKey::Numb, false, 0, 4},
        {"hydr", LsqKey::Hydr, false, 0, 0},
        {"hydr 1", LsqKey::Hydr, true, 0, 0},
        {"prin", LsqKey::Prin, false, 0, 0},
        {"refine", LsqKey::Refi, false, 0, 0},
        {"scale", LsqKey::Scal, false, 0, 0},
        {"damp 0.5", LsqKey::Damp, false, 0, 0.5},
        {"damp", LsqKey::Damp, true, 0, 0},
        {"damp 0.5 0.3", LsqKey::Damp, true, 0, 0},
        {"cycl 3", LsqKey::Cycl, false, 0, 3},
        {"cycles x", LsqKey::Cycl, true, 0, 0},
        {"verb 2", LsqKey::Verb, false, 0, 2},
        {"cuto 2.5", LsqKey::Cuto, false, 0, 2.5},
        {"calc", LsqKey::Calc, false, 0, 0},
        {"fix c1", LsqKey::Unknown, false, 0, 0},
        {"xyz", LsqKey::Unknown, false, 0, 0},
    };
    for (const Case& c : cases) {
        const LsqDirective d = readLsqDirective(split(c.line));
        EXPECT_EQ(d.key, c.key) << c.line;
        EXPECT_EQ(d.error, c.error) << c.line;
        EXPECT_EQ(d.anomalous, c.anomalous) << c.line;
        // The value is left open after an error, while anomalous must still be 0 there, as
        // "anomalous x" shows.
        if (!c.error) {
            EXPECT_DOUBLE_EQ(d.value, c.value) << c.line;
        }
    }
}

TEST(LsqDirectives, WeightingScheme) {
    struct Case {
        std::string line;
        bool error;
        // The count is the number of parameters the line announces, and -1 when it names no more
        // than the scheme.
        int scheme, count;
        std::vector<float> params;
    };
    const std::vector<Case> cases = {
        {"weig 2", false, 2, -1, {}},
        {"weig 2 3 1.0 0.01", true, 2, 3, {}},  // three values announced, one short
        {"weig 2 3 1.0 0.0 0.01", false, 2, 3, {1.0f, 0.0f, 0.01f}},
        {"weig 12 2 0.01 0", false, 12, 2, {0.01f, 0.0f}},
        {"weig", true, 0, -1, {}},
        {"weig two", true, 0, -1, {}},
    };
    for (const Case& c : cases) {
        const LsqDirective d = readLsqDirective(split(c.line));
        EXPECT_EQ(d.key, LsqKey::Weig) << c.line;
        EXPECT_EQ(d.error, c.error) << c.line;
        // For a refused line only the key and the error mark are held to the table; the 2 and 3 in
        // the row that is one value short are not compared.
        if (c.error) continue;
        EXPECT_EQ(d.scheme, c.scheme) << c.line;
        EXPECT_EQ(d.count, c.count) << c.line;
        EXPECT_EQ(d.params, c.params) << c.line;
    }
}

TEST(LsqDirectives, DisplacementConversions) {
    // A cell of 10, 12, 14 A with beta 100 degrees: b(ij) = B c(ij) turned
    // back by the direct metric gives B again.
    const double a = 10, b = 12, c = 14, beta = 100.0 * 3.14159265358979 / 180.0;
    const std::array<double, 6> g = {a * a, 0.0, a * c * std::cos(beta), b * b, 0.0, c * c};
    // Reciprocal metric of the monoclinic cell, s^2 = h G* h / 4.
    const double sb = std::sin(beta);
    const double as = 1 / (a * sb), bs = 1 / b, cs = 1 / (c * sb), cosbs = -std::cos(beta);
    // The cross term is divided by 2, not 4, because h*l occurs twice in the quadratic form; g
    // above holds its off-diagonal terms once.
    const std::array<double, 6> cc = {as * as / 4, 0.0, as * cs * cosbs / 2, bs * bs / 4, 0.0, cs * cs / 4};
    const std::array<double, 6> bij = anisotropicFromB(3.5, cc);
    EXPECT_DOUBLE_EQ(bij[0], 3.5 * cc[0]);
    // The products of cc and g add up to 1/4 + (1 - cos^2 beta) / (2 sin^2 beta) = 3/4 for any
    // beta, so 4/3 of the sum over bij and g is B again.
    EXPECT_NEAR(equivalentB(bij, g), 3.5, 1e-9);
}

TEST(LsqDirectives, EditedLinesAreCheckedBeforeTheyRun) {
    struct Case {
        std::vector<std::string> lines;
        int bad;  // the first line the section would stop on, 0 none
    };
    const std::vector<Case> cases = {
        {{}, 0},
        {{"cycl 3", "", "damp 0.5", "weig 2", "end"}, 0},
        {{"cycl 3", "cycles"}, 2},               // no number
        {{"hello"}, 1},                          // no such directive
        {{"anom sideways"}, 1},                  // wrong word
        {{"full", "fix c1 x", "end", "cycl 2"}, 0},
        {{"full", "fix c1 x", "cycl 2", "wrong"}, 4},  // a line that is no card ends the cards
        {{"full", "ride"}, 2},                  // a card the reader leaves out
        {{"defa", "cycl 2"}, 0},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(checkLsqLines(c.lines, why), c.bad) << ::testing::PrintToString(c.lines);
        // The reason must be filled exactly when a line is refused; it is a fresh string for each
        // case, so no text carries over.
        EXPECT_EQ(why.empty(), c.bad == 0) << why;
    }
}

}  // namespace
}  // namespace zix::refine
