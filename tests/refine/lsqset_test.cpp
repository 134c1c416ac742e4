// The set-up of the least-squares section on a small structure file: the
// lists it creates when they are absent, its directives and their errors,
// the scale pass of a model whose scale is not known, the cutoff pass, the
// automatic fit of weighting scheme 2 and the report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/runctl.h"
#include "crystal/refl6.h"
#include "lists/crystal_lists.h"
#include "lists/layout/atoms.h"
#include "lists/layout/reflections.h"
#include "lists/layout/weighting.h"
#include "lists/liststore.h"
#include "lists/strfile.h"
#include "lists/workstore.h"
#include "platform/units.h"
#include "refine/block_layout.h"
#include "refine/lsqrun.h"
#include "refine/lsqset.h"
#include "tests/common/jobqueue.h"
#include "tests/common/listing.h"
#include "tests/crystal/siteref.h"
#include "tests/lists/sffixture.h"
#include "tests/refine/model_lists.h"

using zix::control::cmdLsq;
using zix::control::jobq;
using zix::crystal::endl6;
using zix::crystal::newl6;
using zix::crystal::putref;
using zix::crystal::rflcur;
using zix::lists::deleteListFromDirectory;
using zix::lists::emptyWorkStore;
using zix::lists::FetchedList;
using zix::lists::fetchList;
using zix::lists::listPresent;
using zix::lists::lsqstore;
using zix::lists::putl1;
using zix::lists::putl2;
using zix::platform::closeUnit;

namespace zix::refine {
namespace {

namespace l5 = lists::l5;
namespace l6 = lists::l6;

// List 6 of reflections (h, k, l, Fo, sigma), every one used.
void storeReflections() {
    emptyWorkStore();
    int n = 0;
    for (int h = 0; h <= 3; ++h)
        for (int k = 0; k <= 3; ++k)
            for (int l = -3; l <= 3; ++l) ++n;
    // The list is opened with its final length, 4 * 4 * 7 = 112, so the counting loops above and
    // the filling loops below must cover the same indices.
    newl6(n);
    for (int h = 0; h <= 3; ++h)
        for (int k = 0; k <= 3; ++k)
            for (int l = -3; l <= 3; ++l) {
                // The view is taken anew for each reflection, since it starts at the record
                // rflcur.rec names at that moment.
                const lists::WordView w = lsqstore.view(rflcur.rec);
                // Adding 3 to l keeps the remainder from going negative, so Fo runs from 5 to 15.
                // For h 1, k 2, l -1 the sum is 7 + 6 + 2 = 15, the remainder 4 and Fo 9, with
                // sigma 1. CutoffFlagsWeakReflections repeats both formulas and has to change with
                // them.
                const double fo = 5.0 + (h * 7 + k * 3 + (l + 3)) % 11;
                const double v[7] = {double(h), double(k), double(l), fo, 1.0 + (h + k) % 3, 0, 0};
                for (int j = 0; j < 7; ++j) w.word(j + 1).setr(v[j]);
                int flag = 0;
                putref(flag);
            }
    endl6();
}

// Puts cell, symmetry, content and reflections in place before each test, but no atoms: a test
// calls atoms, or stores its own, before run. The set-up leaves its results in the globals lsqrun
// and lsqlay and in the stored lists, and the tests read them there, so a second run in one test
// starts from the lists the first one left.
class LsqSetup : public zix::test::StructureFile {
protected:
    void SetUp() override {
        StructureFile::SetUp();
        const double cell[6] = {6.0, 7.0, 8.0, 90, 95, 90};
        ASSERT_EQ(testref::loadSiteGroup("p 21", cell), 0);
        putl1(cell);
        putl2();
        fixture::storeContent({"C", "H", "O"});
        storeReflections();
    }
    // The three heavier atoms give no last value and take the fixture's default, which AnisAndIso
    // relies on being a B of 3; the hydrogen sets its own. A negative scale stands for one that is
    // not known.
    void atoms(double scale) {
        fixture::storeAtoms({{"C", "C1", 0.11, 0.23, 0.31, 1.0},
                             {"C", "C2", 0.31, 0.13, 0.21, 1.0},
                             {"O", "O1", 0.21, 0.43, 0.11, 1.0},
                             {"H", "H1", 0.15, 0.27, 0.35, 1.0, 2.0}},
                            scale);
    }
    // Runs the set-up with the directive lines; the listing it wrote.
    std::string run(const std::vector<std::string>& lines, int& status, int& table) {
        zix::testing::setjob({{cmdLsq, lines}}, 1);
        // The queue is global and a test may call run several times, so the position is put back
        // for each run.
        jobq.dirptr = 0;
        // EXPECT is used because the ASSERT macros return without a value and do not compile in a
        // function that returns a string.
        EXPECT_TRUE(zix::testing::openListing((dir_ / "l.out").string()));
        status = 0;
        lsqset(status, table, 0);
        // Each run writes to the same file name, so the text is taken out now and the unit closed
        // before the next run opens it.
        const std::string text = zix::testing::flat(zix::testing::readListing((dir_ / "l.out").string()));
        closeUnit(6);
        return text;
    }
    float list5Word(lists::RealWord w) {
        const FetchedList l = fetchList(5);
        return l.view().get(w);
    }
};

TEST_F(LsqSetup, DefaultsAndDirectives) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        double scale;
        int status;
        // In refine and scalePass 0 means yes and -1 no. Convergence is 1 as long as no "cycl"
        // line fixes the number of cycles. Both an unknown scale and "scal" give refine -1 and
        // scalePass 0, but only the unknown scale still announces its cycles in the listing.
        int refine, scalePass, cycles, convergence, anomalous, bijvoet;
        std::vector<std::string> present, absent;
    };
    const std::vector<Case> cases = {
        {"no directives", {}, 1.0, 0, 0, -1, 20, 1, 0, 1,
         {"Used directives:", "Structure factor least squares (Vers. 2496)", "Weighting scheme no. 2",
          "Parameter(s) provided 3", "p(1) p(2) p(3) p(4)", "Cycle(s) requested 20 or up to convergence"},
         // The made-up amplitudes are far from this model's (R above
         // 15 %): scheme 2 is not fitted to its differences.
         {"Scale refinement requested", "Weighting scheme 2 fitted"}},
        {"three cycles", {"cycl 3"}, 1.0, 0, 0, -1, 3, 0, 0, 1, {"cycl 3", "Cycle(s) requested 3"}, {"up to convergence"}},
        {"calc", {"calc"}, 1.0, 0, -1, -1, 20, 1, 0, 1, {"calc"}, {"Cycle(s) requested"}},
        {"scale not known", {}, -2.0, 0, -1, 0, 20, 1, 0, 1, {"Scale refinement requested", "Cycle(s) requested 20"}, {}},
        {"scal", {"scal"}, 1.0, 0, -1, 0, 20, 1, 0, 1, {"Scale refinement requested"}, {"Cycle(s) requested"}},
        {"anomalous off", {"anom off"}, 1.0, 0, 0, -1, 20, 1, -1, 0, {}, {}},
        {"damp, verb, numb, prin, hydr, end", {"damp 0.5", "verb 0", "numb 7", "prin", "hydr", "end"}, 1.0, 0, 0, -1,
         20, 1, 0, 1, {"damp 0.5", "numb 7"}, {}},
        {"weighting scheme 5", {"weig 5"}, 1.0, 0, 0, -1, 20, 1, 0, 1, {"Weighting scheme no. 5"}, {"fitted"}},
        {"a value short", {"weig 2 3 1.0 0.01"}, 1.0, -1, 0, -1, 20, 1, 0, 0, {"Error in directive : weig 2 3 1.0 0.01"}, {}},
        {"unknown keyword", {"cycl 2", "xyz 1"}, 1.0, -1, 0, -1, 2, 0, 0, 0, {"Wrong directive in LSQ modulus: xyz 1"}, {}},
        {"anom with a wrong word", {"anom x"}, 1.0, -1, 0, -1, 20, 1, 0, 0, {"Error in directive : anom x"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        atoms(c.scale);
        // Lists 4 and 12 left by the case before would make the later check that the set-up
        // creates them prove nothing.
        if (listPresent(4)) deleteListFromDirectory(4);
        if (listPresent(12)) deleteListFromDirectory(12);
        // The table starts at -1, so finding 1 below shows that lsqset has set it.
        int status = 0, table = -1;
        const std::string text = run(c.lines, status, table);
        EXPECT_EQ(status, c.status) << text;
        for (const std::string& s : c.present) EXPECT_NE(text.find(zix::testing::flat(s)), std::string::npos) << s << "\n" << text;
        for (const std::string& s : c.absent) EXPECT_EQ(text.find(zix::testing::flat(s)), std::string::npos) << s << "\n" << text;
        // After a refused directive only the status and the listing are compared; the switches
        // given in those rows are not looked at.
        if (c.status != 0) continue;
        EXPECT_EQ(lsqrun.refine, c.refine);
        EXPECT_EQ(lsqrun.scalePass, c.scalePass);
        EXPECT_EQ(lsqrun.cyclesLeft, c.cycles);
        EXPECT_EQ(lsqrun.convergence, c.convergence);
        EXPECT_EQ(lsqrun.anomalous, c.anomalous);
        EXPECT_EQ(lsqrun.bijvoet, c.bijvoet);
        EXPECT_TRUE(listPresent(4));
        EXPECT_TRUE(listPresent(12));
        EXPECT_EQ(table, 1);
        if (c.refine == 0) {
            // Full matrix: x, y, z, B of three atoms and the scale, less
            // the first atom's y that holds the origin along the polar
            // axis; the hydrogen rides and keeps its B.
            EXPECT_EQ(lsqlay.parameters, 12);
            // P 21 has no centre of symmetry, so there are four derivative components with
            // anomalous dispersion and two without; anomalous 0 means it is on.
            EXPECT_EQ(lsqrun.components, c.anomalous == 0 ? 4 : 2);
        }
    }
}

TEST_F(LsqSetup, StructureFactorsOnlyForTheModelWindow) {
    // Mode 1: no directive is read, nothing is printed, nothing refined;
    // the missing lists are still made.
    atoms(1.0);
    // In a normal run "xyz" would give status -1 and "cycl 3" three cycles; status 0 and 20 cycles
    // below show that neither line was read.
    zix::testing::setjob({{cmdLsq, {"cycl 3", "xyz"}}}, 1);
    ASSERT_TRUE(zix::testing::openListing((dir_ / "m.out").string()));
    // Starting from 5 shows that lsqset itself clears the status.
    int status = 5, table = -1;
    lsqset(status, table, 1);
    const std::string text = zix::testing::flat(zix::testing::readListing((dir_ / "m.out").string()));
    closeUnit(6);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(lsqrun.refine, -1);
    EXPECT_EQ(lsqrun.verbosity, -1);
    EXPECT_EQ(lsqrun.convergence, 0);
    EXPECT_EQ(lsqrun.cyclesLeft, 20);
    EXPECT_EQ(table, 1);
    EXPECT_TRUE(listPresent(4));
    EXPECT_TRUE(listPresent(12));
    for (const char* s : {"Used directives", "Structure factor least squares", "Wrong directive", "-----"})
        EXPECT_EQ(text.find(s), std::string::npos) << s << "\n" << text;
}

TEST_F(LsqSetup, AnisAndIso) {
    atoms(1.0);
    int status = 0, table = 0;
    run({"anis"}, status, table);
    ASSERT_EQ(status, 0);
    const FetchedList l = fetchList(5);
    const lists::WordView v = l.view();
    for (int k = 1; k <= 4; ++k) {
        const lists::WordView a = v.at(l5::atomWord(k));
        // The last parameter slot holds b33, which is above 0 for an anisotropic atom and 0 for an
        // isotropic one, so it serves as the test for either state.
        EXPECT_EQ(a.get(l5::atom::kParams[8]) > 0.0f, k != 4) << k;  // the hydrogen stays isotropic
    }
    // The cell's c33 = c*^2 / 4: B 3 gives b33 = 3 c*^2 / 4.
    const double beta = 95.0 * 3.14159265358979 / 180.0;
    // c* = 1 / (8 sin 95) is about 0.1255, which makes the expected b33 about 0.0118.
    const double cs = 1.0 / (8.0 * std::sin(beta));
    EXPECT_NEAR(v.at(l5::atomWord(1)).get(l5::atom::kParams[8]), 3.0 * cs * cs / 4.0, 1e-6);
    // The atoms are not stored again, so this line works on the anisotropic model of the run
    // before: C1 goes back to B 3 and C2 must stay as it was.
    run({"iso c1"}, status, table);
    ASSERT_EQ(status, 0);
    // Fetched again, because the run in between has changed list 5.
    const FetchedList m = fetchList(5);
    const lists::WordView c1 = m.view().at(l5::atomWord(1));
    EXPECT_NEAR(c1.get(l5::atom::kB), 3.0, 1e-4);
    EXPECT_EQ(c1.get(l5::atom::kParams[8]), 0.0f);
    EXPECT_GT(m.view().at(l5::atomWord(2)).get(l5::atom::kParams[8]), 0.0f);
    // A name that selects no atom.
    const std::string text = run({"anis zz9"}, status, table);
    EXPECT_EQ(status, -1);
    EXPECT_NE(text.find("Wrong directive in LSQ modulus"), std::string::npos) << text;
}

// "anis" names atoms by the labels the program writes; the default
// conditions made for them (the floating origin on the first atom) read
// back. A stray parenthesis is a wrong directive.
TEST_F(LsqSetup, AnisOfTheProgramsLabels) {
    fixture::storeContent({"C", "Cl", "Fe", "O", "H"});
    fixture::storeAtoms({{"Cl", "Cl(12)", 0.11, 0.23, 0.31, 1.0},
                         {"C", "C(5)", 0.31, 0.13, 0.21, 1.0},
                         {"O", "O(1)", 0.21, 0.43, 0.11, 1.0},
                         {"Fe", "Fe(1)", 0.41, 0.33, 0.61, 1.0},
                         {"C", "C(123)", 0.61, 0.03, 0.81, 1.0},
                         {"H", "H(12345)", 0.15, 0.27, 0.35, 1.0, 2.0}});
    int status = 0, table = 0;
    // One character for each atom in the order stored above, 1 for anisotropic, so "010000" is
    // C(5) alone.
    auto anisotropic = [&] {
        const FetchedList l = fetchList(5);
        std::string m;
        for (int k = 1; k <= 6; ++k) m += l.view().at(l5::atomWord(k)).get(l5::atom::kParams[8]) > 0.0f ? '1' : '0';
        return m;
    };
    std::string text = run({"anis c(5)"}, status, table);
    ASSERT_EQ(status, 0) << text;
    EXPECT_EQ(anisotropic(), "010000");
    EXPECT_EQ(text.find("atom unknown"), std::string::npos) << text;
    // Names may be parted by blanks or commas, case does not matter and fe(001) finds Fe(1). C(5)
    // is still anisotropic from the first run, which is why the mask becomes 111110 although these
    // lines do not name it.
    text = run({"anis o(1) fe(001)", "anis cl(12),c(123)"}, status, table);
    ASSERT_EQ(status, 0) << text;
    EXPECT_EQ(anisotropic(), "111110");
    // One bad name spoils the line even after a good one, and the parentheses belong to the label:
    // c5 does not find C(5).
    for (const char* line : {"anis )", "iso c(5) )", "anis c5"}) {
        text = run({line}, status, table);
        EXPECT_EQ(status, -1) << line;
        EXPECT_NE(text.find("Wrong directive in LSQ modulus"), std::string::npos) << text;
    }
}

TEST_F(LsqSetup, CutoffFlagsWeakReflections) {
    atoms(1.0);
    int status = 0, table = 0;
    run({"cuto 4", "weig 6"}, status, table);
    ASSERT_EQ(status, 0);
    // Fo - 4 sigma < 0: Fo 5 .. 15 against sigma 1 .. 3.
    int flagged = 0, used = 0;
    for (int h = 0; h <= 3; ++h)
        for (int k = 0; k <= 3; ++k)
            for (int l = -3; l <= 3; ++l) {
                // The comparison is strict, so a reflection exactly at the limit stays in use: 0 1
                // -3 has Fo 8 and sigma 2, a difference of 0, and is kept, while 0 2 -3 with 11
                // and 3 gives -1 and is flagged.
                const double fo = 5.0 + (h * 7 + k * 3 + (l + 3)) % 11, sigma = 1.0 + (h + k) % 3;
                (fo - 4 * sigma < 0 ? flagged : used) += 1;
            }
    const FetchedList l = fetchList(6);
    EXPECT_FLOAT_EQ(l.view().get(l6::kCutoff), 4.0f);
    EXPECT_EQ(l.view().count(l6::kFlagged), flagged);
    EXPECT_EQ(l.view().count(l6::kUsed), used);
    // The running count in rflcur must agree with the one stored in list 6.
    EXPECT_EQ(rflcur.used, used);
}

}  // namespace
}  // namespace zix::refine
