// One- and two-phase seminvariants against reference phases of known
// structures: generated data (tools/seminv_data.py) and the measured data
// sets with the phases of their published models.
#include <cmath>
#include <cstdio>
#include <set>
#include <tuple>
#include <iostream>
#include <map>

#include "crystal/spacegroup.h"
#include "tests/common/measured.h"
#include "tests/relations/seminv/seminvjob.h"

using zix::control::cmdData;
using zix::control::cmdNormal;
using zix::control::cmdSeminv;
using zix::crystal::interpretSymbol;
using zix::crystal::spgnrm;
using zix::crystal::SymbolInterpretation;

namespace zix::test {
namespace {

// Runs whole jobs on data that carry reference phases and measures how often the estimated
// seminvariants are wrong. The generated structures come from a table whose name column also names
// the .hkl file; the measured sets get their phases from withPhases, which writes a new reflection
// file. In both cases the data and normalization commands run before the seminvariants command,
// whose lists 26 and 27 refer to reflections by their serial in list 7. rates() turns these into
// counts, which the generated structures must keep under fixed limits, while the measured sets are
// only printed.
struct Generated {
    std::string name, symbol, cell, content;
};

std::vector<Generated> generated() {
    std::vector<Generated> out;
    std::ifstream in(std::string(ZIX_SOURCE_DIR) + "/tests/relations/seminv/data/generated.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream is(line);
        Generated g;
        std::getline(is, g.name, '|');
        std::getline(is, g.symbol, '|');
        std::getline(is, g.cell, '|');
        std::getline(is, g.content, '|');
        out.push_back(g);
    }
    return out;
}

// Share of stored seminvariants whose estimate lies more than 90 degrees from
// the value the reference phases give.
struct Rates {
    // The suffix 1 or 2 is the number of phases in the seminvariant, and rel marks the subset with
    // alpha of at least 0.8. The rates are fractions, and 0 when nothing was counted.
    int n1 = 0, wrong1 = 0, n1rel = 0, wrong1rel = 0;
    int n2 = 0, wrong2 = 0, n2rel = 0, wrong2rel = 0;
    double rate1() const { return n1 ? double(wrong1) / n1 : 0.0; }
    double rate1rel() const { return n1rel ? double(wrong1rel) / n1rel : 0.0; }
    double rate2() const { return n2 ? double(wrong2) / n2 : 0.0; }
    double rate2rel() const { return n2rel ? double(wrong2rel) / n2rel : 0.0; }
};

// The cosine makes the test independent of full turns: 350 against 10 differs by 340 degrees,
// whose cosine is positive, so the estimate counts as right. It also makes 360 and 0 the same
// phase.
bool wrongBy(double estimate, double reference) { return std::cos((estimate - reference) * M_PI / 180.0) < 0.0; }

Rates rates(const Outcome& o) {
    Rates r;
    for (const auto& x : o.l26) {
        // Serials count from 1, list7 from 0. The at() throws on a serial outside the list instead
        // of reading past it.
        const L7Entry& e = o.list7.at(static_cast<size_t>(x.serial - 1));
        const bool w = wrongBy(x.phase(), e.phase());
        ++r.n1;
        r.wrong1 += w;
        if (x.alpha() >= 0.8) {
            ++r.n1rel;
            r.wrong1rel += w;
        }
    }
    for (const auto& x : o.l27) {
        const L7Entry& a = o.list7.at(static_cast<size_t>(std::abs(x.a) - 1));
        const L7Entry& b = o.list7.at(static_cast<size_t>(std::abs(x.b) - 1));
        // The sign of a serial is the sign its phase takes in the sum, and the absolute value
        // finds the reflection. With a = -17 and b = 1500 the reference is the phase of 1500 minus
        // that of 17. The sum need not lie in 0 to 360, which wrongBy allows for.
        const double ref = (x.a < 0 ? -1 : 1) * a.phase() + (x.b < 0 ? -1 : 1) * b.phase();
        const bool w = wrongBy(x.phase, ref);
        ++r.n2;
        r.wrong2 += w;
        if (x.alpha() >= 0.8) {
            ++r.n2rel;
            r.wrong2rel += w;
        }
    }
    return r;
}

void show(const std::string& name, const Rates& r) {
    std::printf("[ %-8s ] one-phase %3d stored, wrong %5.1f %% (alpha >= 0.8: %3d, wrong %5.1f %%); "
                "two-phase %3d stored, wrong %5.1f %% (alpha >= 0.8: %3d, wrong %5.1f %%)\n",
                name.c_str(), r.n1, 100.0 * r.rate1(), r.n1rel, 100.0 * r.rate1rel(), r.n2, 100.0 * r.rate2(), r.n2rel,
                100.0 * r.rate2rel());
}

class Phases : public SeminvJob {};

TEST_F(Phases, GeneratedStructuresHaveFewWrongSeminvariants) {
    Rates all;
    for (const Generated& g : generated()) {
        const std::string file = std::string(ZIX_SOURCE_DIR) + "/tests/relations/seminv/data/" + g.name + ".hkl";
        const Outcome o = run({{cmdData, dataLines(g.cell, g.symbol, g.content, file, {"know", "form (3i4,3f8.2)"})},
                               {cmdNormal, {}},
                               {cmdSeminv, {}}});
        ASSERT_EQ(o.status.size(), 3u) << g.name;
        EXPECT_EQ(o.status[2], 0) << g.name;
        const Rates r = rates(o);
        show(g.name, r);
        EXPECT_GT(r.n1, 0) << g.name;
        EXPECT_GT(r.n2, 0) << g.name;
        // The one-phase rate is limited only over all structures together, below, not for each
        // one.
        EXPECT_LE(r.rate2(), 0.25) << g.name;
        // Counts are added, not rates, so a structure weighs in the total by the number of
        // seminvariants it stored.
        all.n1 += r.n1;
        all.wrong1 += r.wrong1;
        all.n1rel += r.n1rel;
        all.wrong1rel += r.wrong1rel;
        all.n2 += r.n2;
        all.wrong2 += r.wrong2;
        all.n2rel += r.n2rel;
        all.wrong2rel += r.wrong2rel;
    }
    show("all", all);
    EXPECT_LE(all.rate1(), 0.25);
    EXPECT_LE(all.rate1rel(), 0.10);
    EXPECT_LE(all.rate2(), 0.20);
    EXPECT_LE(all.rate2rel(), 0.10);
}

TEST_F(Phases, KnownStructureTablesOfTheTwoPhaseSeminvariants) {
    for (const Generated& g : generated()) {
        if (g.name != "p21c" && g.name != "p21") continue;
        const std::string file = std::string(ZIX_SOURCE_DIR) + "/tests/relations/seminv/data/" + g.name + ".hkl";
        const Outcome o = run({{cmdData, dataLines(g.cell, g.symbol, g.content, file, {"know", "form (3i4,3f8.2)"})},
                               {cmdNormal, {}},
                               {cmdSeminv, {"prin 1"}}});
        ASSERT_EQ(o.status.size(), 3u);
        EXPECT_EQ(o.status[2], 0);
        EXPECT_TRUE(o.listed("serial number of the first wrong relationship ="));
        EXPECT_TRUE(o.listed("seminvariants marked with * are wrongly estimated"));
        EXPECT_TRUE(o.listed("ari = "));
        if (g.name == "p21c") {
            // Centrosymmetric: counts and correct counts from 0.0 on, all pairs at the first limit.
            EXPECT_TRUE(o.listed("(nc) and percentage(%) of correct relationship"));
            // Finds the table row for the limit 0.0. The leading line break ties the match to the
            // start of a line, and the stream then skips it as white space.
            const size_t at = o.listing.find("\n  0.0 ");
            ASSERT_NE(at, std::string::npos);
            std::istringstream is(o.listing.substr(at));
            double lim = 0, np = 0, nc = 0;
            is >> lim >> np >> nc;
            const Rates r = rates(o);
            EXPECT_EQ(static_cast<int>(np), r.n2);
            // The listing must agree with the count made here from the stored list: with 200 pairs
            // stored and 12 wrong it has to print 188.
            EXPECT_EQ(static_cast<int>(nc), r.n2 - r.wrong2);
        } else {
            EXPECT_TRUE(o.listed("number of relationships(nr), percentages(%) of correct signs"));
        }
    }
}

// A measured data set with the phases its published model gives.
using testing::MeasuredSet;

using Key = std::tuple<int, int, int>;

std::map<Key, int> modelPhases(const std::string& name) {
    std::map<Key, int> out;
    std::ifstream in(std::string(ZIX_SOURCE_DIR) + "/tests/relations/seminv/data/" + name + "_phases.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream is(line);
        int h, k, l, p;
        // A line that does not start with four integers is skipped; if indices occur twice, the
        // later phase replaces the earlier.
        if (is >> h >> k >> l >> p) out[{h, k, l}] = p;
    }
    return out;
}

// 1/d^2 of a monoclinic cell (b unique).
double invd2(const double c[6], int h, int k, int l) {
    // Only beta, the fifth cell value, enters, in degrees; alpha and gamma are taken as 90, so
    // this does not hold for a triclinic or hexagonal cell.
    const double b = c[4] * M_PI / 180.0, s2 = std::sin(b) * std::sin(b);
    return h * h / (c[0] * c[0] * s2) + k * k / (c[1] * c[1]) + l * l / (c[2] * c[2] * s2) -
           2.0 * h * l * std::cos(b) / (c[0] * c[2] * s2);
}

// The measured reflections to d = 0.8 A with the model's phase of each (its
// equivalent in the phase table, moved by the symmetry's phase shift), in
// the format (3i4,3f8.2) of F squared, sigma and phase.
std::string withPhases(const MeasuredSet& s, const std::string& path) {
    const std::map<Key, int> ph = modelPhases(s.name);
    std::string sym = s.symbol;
    sym.resize(16, ' ');
    spgnrm(sym.data());
    const int none[3] = {0, 0, 0};
    const SymbolInterpretation g = interpretSymbol(sym.data(), 0, none);
    double cell[6];
    std::istringstream cs(s.cell);
    for (double& v : cell) cs >> v;
    std::ifstream in(path);
    std::string out, line;
    char buf[64];
    while (std::getline(in, line)) {
        // The three indices and two values fill 3 * 4 + 2 * 8 = 28 columns. Padding keeps the
        // substr calls in range on short lines; a blank field then makes stoi or stod throw, and
        // the line is skipped.
        line.resize(28, ' ');
        int h = 0, k = 0, l = 0;
        double i = 0.0, sig = 0.0;
        try {
            h = std::stoi(line.substr(0, 4));
            k = std::stoi(line.substr(4, 4));
            l = std::stoi(line.substr(8, 4));
            i = std::stod(line.substr(12, 8));
            sig = std::stod(line.substr(20, 8));
        } catch (...) {
            continue;
        }
        // Indices 0 0 0 end the reflections; whatever follows in the file is not read.
        if (h == 0 && k == 0 && l == 0) break;
        // 1 / 0.64 is 1/d^2 at d = 0.8, so a larger value means a smaller spacing.
        if (invd2(cell, h, k, l) > 1.0 / 0.64) continue;
        // -1 means not found yet. Found phases are brought into 0 to 359, so none can be mistaken
        // for it, and the loop stops at the first operator that gives one.
        int phase = -1;
        for (int op = 0; op < g.group.nopall && phase < 0; ++op) {
            const int* r = &g.group.rot[op][0][0];
            // The indices multiply the rotation from the left, as a row: the first new index uses
            // the first column, r[0], r[3] and r[6].
            const int e[3] = {h * r[0] + k * r[3] + l * r[6], h * r[1] + k * r[4] + l * r[7], h * r[2] + k * r[5] + l * r[8]};
            // 15 degrees is 360 / 24, the translations being in 24ths of the cell edge: 12 along b
            // with k = 1 shifts the phase by 180.
            const int shift = 15 * (h * g.group.trn24[op][0] + k * g.group.trn24[op][1] + l * g.group.trn24[op][2]);
            auto f = ph.find({e[0], e[1], e[2]});
            // The phase of h k l is that of its equivalent plus the shift. The double remainder is
            // needed because % keeps the sign in C++: 90 - 180 = -90 becomes 270.
            if (f != ph.end()) phase = ((f->second + shift) % 360 + 360) % 360;
            f = ph.find({-e[0], -e[1], -e[2]});
            // Opposite indices have the opposite phase, so the table value changes sign before the
            // shift: 30 with a shift of 180 gives 150.
            if (phase < 0 && f != ph.end()) phase = ((-f->second + shift) % 360 + 360) % 360;
        }
        // Reflections the model gives no phase for are left out, so that each entry of the new
        // file has a reference value.
        if (phase < 0) continue;
        // The widths must match the form (3i4,3f8.2) directive given to the data command.
        std::snprintf(buf, sizeof buf, "%4d%4d%4d%8.2f%8.2f%8.2f\n", h, k, l, i, sig, static_cast<double>(phase));
        out += buf;
    }
    return out;
}

TEST_F(Phases, MeasuredDataSetsWithTheirModelsPhases) {
    ZIX_SKIP_WITHOUT_MEASURED_DATA();
    for (const MeasuredSet& s : testing::kMeasuredSets) {
        write(std::string(s.name) + ".hkl", withPhases(s, testing::measuredFile(s).string()));
        // Here fosq is added because the fourth column holds F squared; the generated files are
        // read without it.
        const Outcome o = run({{cmdData, dataLines(s.cell, s.symbol, s.content, path(std::string(s.name) + ".hkl"),
                                                   {"fosq", "know", "form (3i4,3f8.2)"})},
                               {cmdNormal, {}},
                               {cmdSeminv, {}}});
        ASSERT_EQ(o.status.size(), 3u) << s.name;
        EXPECT_EQ(o.status[2], 0) << s.name;
        // Recorded, not asserted: the rates of real data depend on the data.
        show(s.name, rates(o));
    }
}

}  // namespace
}  // namespace zix::test
