// The least-squares section on a generated structure: amplitudes computed
// from a model in P-1 (with 2 % noise), the model moved by 0.08 A and its B
// reset, then "%lsq" jobs that end by the cycle limit, by convergence, by
// divergence, that start with a scale pass, and that raise the B(equiv)
// alarm.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "lists/layout/atoms.h"
#include "refine/lsqsf.h"
#include "tests/common/jobrun.h"
#include "tests/common/listing.h"
#include "tests/common/scratch.h"
#include "tests/jobs/lsq_model.h"
#include "tests/phasing/group_of.h"
#include "tests/refine/shelx_model.h"

using zix::lists::FetchedList;
using zix::lists::fetchList;
using zix::lists::lstctl;
using zix::lists::lststo;
using zix::lists::closeStructureFile;
using zix::lists::store;
using zix::platform::Word;

namespace zix {
namespace {

constexpr const char* kCell = "7.5 8.5 9.5 95 100 105";

// Ten atoms of C, N and O with B = 2, at least 1.3 A from each other and
// from their inversion images.
testing::ShelxModel generatedModel() {
    testing::ShelxModel m;
    m.cell = {7.5, 8.5, 9.5, 95, 100, 105};
    m.sfac = {"C", "N", "O"};
    double g[3][3], gs[3][3];
    testing::cellMetric(m.cell, g, gs);
    auto dist2 = [&](const std::array<double, 3>& a, const std::array<double, 3>& b) {
        double d[3];
        for (int i = 0; i < 3; ++i) d[i] = a[static_cast<size_t>(i)] - b[static_cast<size_t>(i)] - std::round(a[static_cast<size_t>(i)] - b[static_cast<size_t>(i)]);
        double q = 0;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) q += d[i] * g[i][j] * d[j];
        return q;
    };
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const char* elements[10] = {"C", "C", "C", "C", "C", "C", "N", "N", "O", "O"};
    std::vector<std::array<double, 3>> placed;
    const double pi2 = std::acos(-1.0) * std::acos(-1.0);
    while (placed.size() < 10) {
        const std::array<double, 3> p = {u(rng), u(rng), u(rng)};
        const std::array<double, 3> inv = {-p[0], -p[1], -p[2]};
        bool ok = dist2(p, inv) > 1.69;
        for (const auto& q : placed) ok = ok && dist2(p, q) > 1.69 && dist2(inv, q) > 1.69;
        if (!ok) continue;
        placed.push_back(p);
        testing::ShelxAtom a;
        a.element = elements[placed.size() - 1];
        a.x = p[0], a.y = p[1], a.z = p[2];
        a.uiso = 2.0 / (8 * pi2);
        m.atoms.push_back(a);
    }
    return m;
}

// F^2 and sigma(F^2) of the model to sin(theta)/lambda 0.55 in the
// reflection file's format, with 2 % noise.
std::string generatedReflections(const testing::ShelxModel& m) {
    refine::SfPassInput in;
    in.group = testing::groupOf("p -1");
    in.s2c = testing::s2Coefficients(m.cell);
    in.anomalous = false;
    for (const std::string& e : m.sfac) in.species.push_back(testing::xenSpecies(e));
    const double pi2 = std::acos(-1.0) * std::acos(-1.0);
    for (const testing::ShelxAtom& a : m.atoms) {
        refine::LsqAtom at;
        at.setSlots({a.x, a.y, a.z, 8 * pi2 * a.uiso, 0, 0, 0, 0, 0, 1.0});
        at.species = a.element == "C" ? 0 : a.element == "N" ? 1 : 2;
        in.atoms.push_back(at);
    }
    for (int h = -9; h <= 9; ++h)
        for (int k = -9; k <= 9; ++k)
            for (int l = 0; l <= 10; ++l) {
                if (l == 0 && (k < 0 || (k == 0 && h <= 0))) continue;
                const double s2 = in.s2c[0] * h * h + in.s2c[1] * h * k + in.s2c[2] * h * l + in.s2c[3] * k * k +
                                  in.s2c[4] * k * l + in.s2c[5] * l * l;
                if (s2 > 0.55 * 0.55) continue;
                in.refl.push_back({h, k, l, 0.0, 0.0});
            }
    const refine::SfPassResult r = refine::lsqsfKernel(in);
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 0.02);
    std::string out;
    char line[64];
    for (size_t i = 0; i < in.refl.size(); ++i) {
        const double f2 = r.fc[i] * r.fc[i] * (1.0 + noise(rng));
        std::snprintf(line, sizeof line, "%4d%4d%4d%8.2f%8.2f\n", in.refl[i].h, in.refl[i].k, in.refl[i].l, f2,
                      0.02 * f2 + 0.5);
        out += line;
    }
    return out + "   0   0   0    0.00    0.00\n";
}

// Sets B of atom k (from 1) of the stored list 5.
void setStoredB(const std::string& bin, int k, double b) {
    testing::openStructure(bin);
    const FetchedList l = fetchList(5);
    const int n = l.last - l.first + 1;
    std::vector<Word> words(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) words[static_cast<size_t>(i)] = store(l.first + i);
    lists::WordView(words).at(lists::l5::atomWord(k)).set(lists::l5::atom::kB, b);
    lstctl.strnxt = 1;
    for (int i = 0; i < n; ++i) store(1 + i) = words[static_cast<size_t>(i)];
    lststo(5, n);
    closeStructureFile();
}

// The words of list 5 as stored.
std::vector<Word> storedList5(const std::string& bin) {
    testing::openStructure(bin);
    const FetchedList l = fetchList(5);
    std::vector<Word> words;
    for (int i = l.first; i <= l.last; ++i) words.push_back(store(i));
    closeStructureFile();
    return words;
}

int passes(const std::string& listing) {
    int n = 0;
    for (size_t p = 0; (p = listing.find("Structure factor least squares calculation", p)) != std::string::npos; ++p) ++n;
    return n;
}

// The data section on the model's amplitudes in the folder: its exit status.
int storeGeneratedData(const testing::ScratchDir& dir, const testing::ShelxModel& model) {
    dir.write("gen.hkl", generatedReflections(model));
    dir.write("d.zix", std::string("%structure s\n%initialize\n%job generated\n%data\ncell ") + kCell +
                           "\nspac p -1\ncont c 12 n 4 o 4\nfosq\nrefl gen.hkl\n%end\n");
    return testing::runProgram(dir.dir(), "d.zix", dir.file("d.txt"), testing::programPath(), 300);
}

TEST(LeastSquaresSection, EndsOfARefinement) {
    const testing::ShelxModel model = generatedModel();
    testing::ScratchDir dir("zixlsqsec_");
    ASSERT_EQ(storeGeneratedData(dir, model), 0);

    struct Case {
        const char* what;
        std::vector<std::string> lines;
        double scale;
        int hotAtom;  // atom given B 60 (0 none)
        int minPasses, maxPasses;
        std::vector<std::string> present, absent;
        int exitStatus = 0;  // 2: an error message ends the run in error
    };
    const std::vector<Case> cases = {
        {"cycle limit", {"cycl 3"}, 1.0, 0, 4, 4,
         {"Cycle(s) requested 3", "Structure factor least squares calculation 4 ends", "average value of B(equiv)"},
         {"diverges", "Scale refinement requested"}},
        {"convergence", {}, 1.0, 0, 3, 12, {"Cycle(s) requested 20 or up to convergence"}, {"diverges"}},
        // The scale pass counts as a cycle: one refinement cycle follows.
        {"scale not known", {"cycl 2"}, -1.0, 0, 3, 3,
         {"Scale refinement requested", "new scale factor g =", "Structure factor least squares calculation 2 ends"},
         {"diverges"}},
        // One cycle after the scale pass: the cycles run out during the
        // refinement pass, and the closing structure-factor pass still
        // writes Fc into list 6 (the agreement analysis finds them).
        {"scale not known, one cycle", {"cycl 1", "%agreement"}, -1.0, 0, 3, 3,
         {"Structure factor least squares calculation 2 ends", "Agreement analysis"},
         {"diverges", "R(F)%..... 100.00"}},
        // The cards end the directives: "cycl" stands before them. The
        // alarm is an error message: the run does not end ok.
        {"B(equiv) alarm", {"cycl 1", "full", "fix o2 b[iso]", "end"}, 1.0, 10, 2, 2,
         {"atoms have b(equiv) >", "o2", "ZIX97 ends in error"}, {"ZIX97 ends ok"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::storeMovedModel(dir.file("s.bin"), model, 0.08, 3.0, c.scale);
        if (c.hotAtom > 0) setStoredB(dir.file("s.bin"), c.hotAtom, 60.0);
        std::string job = "%structure s\n%job generated\n%lsq\n";
        for (const std::string& l : c.lines) job += l + "\n";
        dir.write("r.zix", job + "%end\n");
        ASSERT_EQ(testing::runProgram(dir.dir(), "r.zix", dir.file("r.txt"), testing::programPath(), 300), c.exitStatus);
        const std::string raw = testing::slurp(dir.file("r.out"));
        const std::string text = testing::flat(raw);
        if (c.exitStatus == 0) {
            EXPECT_NE(text.find("ZIX97 ends ok"), std::string::npos);
        }
        const int n = passes(raw);
        EXPECT_GE(n, c.minPasses) << text;
        EXPECT_LE(n, c.maxPasses) << text;
        for (const std::string& s : c.present) EXPECT_NE(text.find(testing::flat(s)), std::string::npos) << s << "\n" << text;
        for (const std::string& s : c.absent) EXPECT_EQ(text.find(testing::flat(s)), std::string::npos) << s;
    }

    // The "weight" command after a refinement with the default scheme 2
    // analyses it and stores the fitted scheme.
    testing::storeMovedModel(dir.file("s.bin"), model, 0.08, 3.0, 1.0);
    dir.write("w.zix", "%structure s\n%job generated\n%lsq\nweig 2\ncycl 3\n%weight\nverb\ncycl 8\n%end\n");
    ASSERT_EQ(testing::runProgram(dir.dir(), "w.zix", dir.file("w.txt"), testing::programPath(), 300), 0);
    const std::string text = testing::flat(testing::slurp(dir.file("w.out")));
    for (const char* s : {"Weighting scheme analysis", "wd2 = SQRT( w*(Fo-Fc)**2 / Nref )",
                          "Starting parameters", "Range # Nref Fo Range < wd2 >", "Min. < wd2 > =", "Minim. Function =",
                          "Final parameters", "S (G.o.F.) 1.000", "ZIX97 ends ok"})
        EXPECT_NE(text.find(testing::flat(s)), std::string::npos) << s << "\n" << text;
}

// A shift step whose coordinate shift exceeds a cell edge (here made so by
// a damping factor of 300) stores nothing: the job says so and ends in
// error, not "ok" with list 5 left as it was.
TEST(LeastSquaresSection, ImpossibleShiftEndsTheJobInError) {
    const testing::ShelxModel model = generatedModel();
    testing::ScratchDir dir("zixlsqout_");
    ASSERT_EQ(storeGeneratedData(dir, model), 0);
    testing::storeMovedModel(dir.file("s.bin"), model, 0.08, 3.0, 1.0);
    dir.write("r.zix", "%structure s\n%job generated\n%lsq\ndamp 300\n%end\n");
    EXPECT_NE(testing::runProgram(dir.dir(), "r.zix", dir.file("r.txt"), testing::programPath(), 300), 0);
    const std::string text = testing::flat(testing::slurp(dir.file("r.out")));
    EXPECT_NE(text.find("Coordinate shift above 1.0 for"), std::string::npos) << text;
    EXPECT_NE(text.find("ZIX97 ends in error"), std::string::npos) << text;
    EXPECT_EQ(text.find("ZIX97 ends ok"), std::string::npos);
}

// The goodness of fit of the first level the agreement table prints, in
// its last occurrence in the listing.
double lastGoodnessOfFit(const std::string& listing) {
    const std::string key = "goodnes of fit....";
    const size_t p = listing.rfind(key);
    return p == std::string::npos ? -1.0 : std::stod(listing.substr(p + key.size(), 7));
}

// "%lsq" fits weighting scheme 2 anew to the differences of the model it
// refines: with the Fc and the scale of that model, not with the Fc that
// list 6 holds from an earlier pass (none at all for a model just stored,
// those of another model after the atoms were changed).
TEST(LeastSquaresSection, AutomaticFitOfSchemeTwoSeesTheModelItRefines) {
    const testing::ShelxModel model = generatedModel();
    testing::ScratchDir dir("zixlsqfit_");
    ASSERT_EQ(storeGeneratedData(dir, model), 0);
    struct Step {
        const char* what;
        double shift;  // A the model is moved by
        double scale;  // of list 5, negative when not known
    };
    // The generating model itself after list 6 was just built (Fc 0), then
    // after a pass of a model moved by 0.1 A left its Fc in list 6.
    const Step steps[] = {{"model just stored", 0.0, -1.0}, {"moved model", 0.1, 1.0}, {"model changed", 0.0, 1.0}};
    for (const Step& st : steps) {
        SCOPED_TRACE(st.what);
        testing::storeMovedModel(dir.file("s.bin"), model, st.shift, 2.0, st.scale);
        dir.write("c.zix", "%structure s\n%job generated\n%lsq\ncalc\n%end\n");
        ASSERT_EQ(testing::runProgram(dir.dir(), "c.zix", dir.file("c.txt"), testing::programPath(), 300), 0);
        const std::string text = testing::flat(testing::slurp(dir.file("c.out")));
        if (st.shift > 0.0) continue;
        EXPECT_NE(text.find("Weighting scheme 2 fitted"), std::string::npos) << text;
        // Weights fitted to this model's differences make its goodness of
        // fit 1.
        EXPECT_NEAR(lastGoodnessOfFit(text), 1.0, 0.05) << text;
    }
}

// The generated data with a model of n atoms (C, N, O in turn at random
// places, B = 3): more than the refinement's work store holds.
testing::ShelxModel crowdedModel(int n) {
    testing::ShelxModel m = generatedModel();
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const double pi2 = std::acos(-1.0) * std::acos(-1.0);
    m.atoms.clear();
    for (int k = 0; k < n; ++k) {
        testing::ShelxAtom a;
        a.element = m.sfac[static_cast<size_t>(k % 3)];
        a.x = u(rng), a.y = u(rng), a.z = u(rng);
        a.uiso = 3.0 / (8 * pi2);
        m.atoms.push_back(a);
    }
    return m;
}

// Models larger than the work store or the hydrogen generation take: the
// messages name the limit, and a command that cannot do what it is asked
// does not end ok. A refinement falls back to the diagonal matrix; the
// update keeps the full-matrix conditions it was given and fails.
TEST(LeastSquaresSection, CapacityLimitsAreNamed) {
    const testing::ShelxModel model = generatedModel();
    testing::ScratchDir dir("zixlsqcap_");
    ASSERT_EQ(storeGeneratedData(dir, model), 0);
    const struct {
        int atoms;
        const char* job;
        bool ok;
        std::vector<std::string> present;
    } cases[] = {
        {288, "%update\nbmed 2\n", false,
         {"There is not enough room for the work area:", "The LSQ matrix type will be set to DIAGONAL",
          "The work store holds 350000 words; the layout of 1153 parameters needs",
          "The update keeps the conditions: \"%lsq\" sets the diagonal matrix", "Error in directive : end",
          "ZIX97 ends in error"}},
        {288, "%lsq\ncalc\n", true,
         {"The LSQ matrix type will be set to DIAGONAL",
          "The work store holds 350000 words; the layout of 1153 parameters needs", "ZIX97 ends ok"}},
        {497, "%hydrogen\n", false,
         {"Not enoght room to add H-atoms", "The hydrogen generation takes fewer than 497 atoms; list 5 holds 497",
          "ZIX97 ends in error"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.job);
        testing::storeMovedModel(dir.file("s.bin"), crowdedModel(c.atoms), 0.0, 3.0, 1.0);
        dir.write("u.zix", std::string("%structure s\n%job generated\n") + c.job + "%end\n");
        const int rc = testing::runProgram(dir.dir(), "u.zix", dir.file("u.txt"), testing::programPath(), 300);
        EXPECT_EQ(rc == 0, c.ok) << rc;
        const std::string raw = testing::slurp(dir.file("u.out"));
        const std::string text = testing::flat(raw) + "\n" + testing::flat(testing::boxed(raw));
        for (const std::string& p : c.present) EXPECT_NE(text.find(testing::flat(p)), std::string::npos) << p << "\n" << text;
    }
}

// A refinement that diverges stops with an error and stores nothing: list
// 5 stays the model the command began with, and the job's later commands
// do not run.
TEST(LeastSquaresSection, DivergenceStopsAndKeepsTheModel) {
    const testing::ShelxModel model = generatedModel();
    testing::ScratchDir dir("zixlsqdiv_");
    ASSERT_EQ(storeGeneratedData(dir, model), 0);
    struct Case {
        const char* what;
        const char* lines;
        double hotB;  // B given to atom 4 (0: none)
        std::vector<std::string> anyOf;  // the pass's reason, one of these
    };
    const std::vector<Case> cases = {
        // Shifts three times too large: a later pass is worse by far.
        {"damped by 3", "damp 3.0\ncycl 6\n", 0.0,
         {"error: minimiz. function diverges #", " : the refinement diverges"}},
        // An atom whose temperature factor grows with the angle.
        {"B -50", "cycl 2\n", -50.0,
         {"error: the model gives no R(F)% : the refinement diverges", "error: minimiz. function diverges #",
          "singularity - relative parameter"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::storeMovedModel(dir.file("s.bin"), model, 0.08, 3.0, 1.0);
        if (c.hotB != 0.0) setStoredB(dir.file("s.bin"), 4, c.hotB);
        const std::vector<Word> before = storedList5(dir.file("s.bin"));
        dir.write("r.zix", std::string("%structure s\n%job generated\n%lsq\n") + c.lines + "%agreement\n%end\n");
        EXPECT_NE(testing::runProgram(dir.dir(), "r.zix", dir.file("r.txt"), testing::programPath(), 300), 0);
        const std::string text = testing::flat(testing::slurp(dir.file("r.out")));
        bool reason = false;
        for (const std::string& s : c.anyOf) reason = reason || text.find(testing::flat(s)) != std::string::npos;
        EXPECT_TRUE(reason) << text;
        EXPECT_NE(text.find("ZIX97 ends in error"), std::string::npos) << text;
        EXPECT_EQ(text.find("Agreement analysis"), std::string::npos);
        const std::vector<Word> after = storedList5(dir.file("s.bin"));
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].bits, before[i].bits) << "word " << i + 1;
    }
}

}  // namespace
}  // namespace zix
