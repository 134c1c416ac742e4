// The structure-factor pass of the lsq section on a structure file: the
// inputs from the loaded lists 1 to 6, Fc and phase into list 6 (from the
// list or through the reflection table), the header's R rows, the scale
// pass, divergence and convergence.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/refl6.h"
#include "control/runctl.h"
#include "lists/crystal_lists.h"
#include "lists/xenfile.h"
#include "lists/layout/atoms.h"
#include "lists/layout/content.h"
#include "lists/layout/reflections.h"
#include "lists/liststore.h"
#include "lists/strfile.h"
#include "lists/workstore.h"
#include "refine/agreement.h"
#include "refine/conditions.h"
#include "refine/lsqrun.h"
#include "refine/lsqsf_input.h"
#include "refine/lsqsfc.h"
#include "refine/species.h"
#include "refine/weights.h"
#include "control/stop.h"
#include "tests/common/listing.h"
#include "tests/crystal/siteref.h"
#include "tests/lists/sffixture.h"
#include "tests/refine/model_lists.h"
#include "tests/refine/shelx_model.h"

using zix::control::runctl;
using zix::control::RunStop;
using zix::control::supfil;
using zix::crystal::endl6;
using zix::crystal::getref;
using zix::crystal::lsql6;
using zix::crystal::mkl106;
using zix::crystal::newl6;
using zix::crystal::putref;
using zix::crystal::reflectionHeader;
using zix::crystal::rflcur;
using zix::lists::defl4;
using zix::lists::emptyWorkStore;
using zix::lists::lsql1;
using zix::lists::lsql2;
using zix::lists::lsql3;
using zix::lists::lsql5;
using zix::lists::lsqsto;
using zix::lists::lsqstore;
using zix::lists::lstctl;
using zix::lists::lstdsc;
using zix::lists::newl5;
using zix::lists::putl1;
using zix::lists::putl2;
using zix::lists::putl3;
using zix::lists::putl4;
using zix::lists::spaceGroup;
using zix::lists::startWorkStore;

namespace zix::refine {
namespace {

namespace l5 = lists::l5;
namespace l6 = lists::l6;

struct Atom {
    const char* symbol;
    double x, y, z, b, occupancy;
};

// List 5 through its writer: the header of newl5, the atom records, lsqsto.
void storeAtoms(const std::vector<Atom>& atoms, double scale) {
    startWorkStore();
    const int i = lstctl.lsqnxt;
    ASSERT_EQ(newl5(), 0);
    const lists::WordView list = lsqstore.view(i);
    const int n = l5::atomWord(static_cast<int>(atoms.size()) + 1) - 1;
    list.clear(l5::atomWord(1), n);
    list.set(l5::kAtomCount, static_cast<double>(atoms.size()));
    list.set(l5::kScale, scale);
    for (size_t k = 0; k < atoms.size(); ++k) {
        const lists::WordView r = list.at(l5::atomWord(static_cast<int>(k) + 1));
        r.set(l5::atom::kSymbol, atoms[k].symbol);
        r.set(l5::atom::kSerial, static_cast<double>(k + 1));
        const double p[4] = {atoms[k].x, atoms[k].y, atoms[k].z, atoms[k].b};
        for (int w = 0; w < 4; ++w) r.set(l5::atom::kParams[w], p[w]);
        r.set(l5::atom::kOccupancy, atoms[k].occupancy);
        for (int w = 0; w < 4; ++w) r.set(l5::atom::kLabel[w], std::string("a   "));
    }
    ASSERT_EQ(lsqsto(5, n), 0);
}

const std::vector<Atom> kModel = {{"C", 0.112, 0.237, 0.341, 2.1, 1.0}, {"O", 0.323, 0.111, 0.097, 3.0, 1.0},
                                  {"Cl", 0.801, 0.352, 0.412, 1.9, 1.0}};

class LsqPass : public test::StructureFile {
protected:
    // Lists 1 to 6 of the model in P 21 with reflections whose Fo is
    // factor x k |Fc| (every fourth one flagged), then loaded.
    void build(double storedScale, double trueScale, double factor) {
        flagged_ = 0;
        const double cell[6] = {6.1, 7.3, 8.2, 90, 103.5, 90};
        ASSERT_EQ(testref::loadSiteGroup("p 21", cell), 0);
        ASSERT_TRUE(testing::openListing(listingPath()));
        putl1(cell);
        putl2();
        fixture::storeContent({"c", "o", "cl"}, fixture::Scattering::fromFile);
        storeAtoms(kModel, storedScale);
        ASSERT_EQ(defl4(6, 0), 0);
        // the model's own |Fc|
        SfPassInput in;
        in.group = spaceGroup();
        in.s2c = testing::s2Coefficients({6.1, 7.3, 8.2, 90, 103.5, 90});
        in.species = {testing::xenSpecies("C"), testing::xenSpecies("O"), testing::xenSpecies("CL")};
        for (size_t k = 0; k < kModel.size(); ++k) {
            LsqAtom a;
            a.setSlots({kModel[k].x, kModel[k].y, kModel[k].z, kModel[k].b, 0, 0, 0, 0, 0, kModel[k].occupancy});
            a.species = static_cast<int>(k);
            in.atoms.push_back(a);
        }
        for (int h = 0; h <= 3; ++h)
            for (int k = 0; k <= 3; ++k)
                for (int l = -3; l <= 3; ++l)
                    if (h || k || l) in.refl.push_back({h, k, l, 0, 1.0});
        const SfPassResult model = lsqsfKernel(in);
        emptyWorkStore();
        newl6(static_cast<int>(in.refl.size()));
        for (size_t i = 0; i < in.refl.size(); ++i) {
            const lists::WordView w = lsqstore.view(rflcur.rec);
            const double v[7] = {double(in.refl[i].h), double(in.refl[i].k), double(in.refl[i].l),
                                 factor * trueScale * model.fc[i], 0.5, 0.0, 0.0};
            for (int j = 0; j < 7; ++j) w.word(j + 1).setr(v[j]);
            int flag = i % 4 == 3 ? 1 : 0;
            flagged_ += flag;
            putref(flag);
        }
        endl6();
        reflections_ = static_cast<int>(in.refl.size());
        load();
    }
    void load() {
        startWorkStore();
        ASSERT_EQ(lsql1(), 0);
        ASSERT_EQ(lsql2(), 0);
        ASSERT_EQ(lsql3(), 0);
        ASSERT_EQ(lsql4(), 0);
        ASSERT_EQ(lsql5(), 0);
        atspec(0);
        lsql6();
        resetLsqRun();
        lsqrun.refine = -1;
        lsqrun.verbosity = 0;
    }
    std::vector<std::array<float, 2>> storedFc() {
        emptyWorkStore();
        lsql6();
        std::vector<std::array<float, 2>> out;
        int flag = 0;
        while (getref(flag) == 0)
            out.push_back({lsqstore(rflcur.rec + 5).r(), lsqstore(rflcur.rec + 6).r()});
        return out;
    }
    std::string listingPath() const { return (dir_ / "lsq.lst").string(); }
    std::string listingText() const { return testing::flat(testing::readListing(listingPath())); }
    int reflections_ = 0, flagged_ = 0;
};

TEST_F(LsqPass, StructureFactorsIntoListSixFromTheListOrTheTable) {
    for (int table : {0, 1}) {
        SCOPED_TRACE(table ? "table" : "list");
        build(2.0, 2.0, 1.0);
        int flag = 0;
        if (table) mkl106(flag);
        ASSERT_EQ(flag, table);
        std::vector<std::vector<double>> normal;
        EXPECT_EQ(lsqsfc(flag, SfParams{}, normal), -1);
        // Fo = k |Fc|: R is 0 at every level and the records hold |Fc|.
        EXPECT_NEAR(lsqres.r[0], 0.0, 1e-3);
        EXPECT_EQ(lsqres.used, reflections_ - flagged_);
        EXPECT_EQ(lsqrun.passCount, 1);
        const auto fc = storedFc();
        ASSERT_EQ(static_cast<int>(fc.size()), reflections_);
        for (size_t i = 0; i < fc.size(); ++i) {
            if (i % 4 == 3) {
                EXPECT_EQ(fc[i][0], 0.0f);  // flagged: untouched
            } else {
                EXPECT_GT(fc[i][0], 0.0f);
            }
        }
        const lists::WordView h = reflectionHeader();
        EXPECT_NEAR(h.get(l6::kLastR), 0.0, 1e-3);
        EXPECT_NEAR(h.get(l6::kRByLevel[0]), 0.0, 1e-3);
        TearDown();
        SetUp();
    }
}

TEST_F(LsqPass, ResidualOfAModelOffByAFactor) {
    // Fo = 1.1 k |Fc|: R(F)% = 10 at every level, the last-R cell 1000.
    build(2.0, 2.0, 1.1);
    std::vector<std::vector<double>> normal;
    lsqsfc(0, SfParams{}, normal);
    EXPECT_NEAR(lsqres.r[0], 100.0 * 0.1 / 1.1, 1e-3);
    EXPECT_NEAR(lsqres.rFraction, 0.1 / 1.1, 1e-5);
    EXPECT_NEAR(reflectionHeader().get(l6::kRByLevel[6]), 100.0 * 0.1 / 1.1, 1e-3);
    EXPECT_NE(listingText().find(testing::flat("  R(F)% ...........")), std::string::npos);
}

TEST_F(LsqPass, AgreementOfThePassReadsListSix) {
    // Fo = 1.1 k |Fc| with unit weights: R(F)% and wR(F)% are both 9.09,
    // over the used reflections only (the flagged quarter left out).
    build(2.0, 2.0, 1.1);
    std::vector<std::vector<double>> normal;
    lsqsfc(0, SfParams{}, normal);
    int status = 1;
    agrana({"nume 1000", "fo 0.005", "end"}, status);
    EXPECT_EQ(status, 0);
    const std::string text = listingText();
    EXPECT_NE(text.find(testing::flat("  R(F)%.....   9.09")), std::string::npos);
    EXPECT_NE(text.find(testing::flat(" wR(F)%.....   9.09")), std::string::npos);
    // One range (fewer reflections than asked per range): its row and the
    // total row count the used reflections.
    char used[16];
    std::snprintf(used, sizeof used, " %5d  ", reflections_ - flagged_);
    std::istringstream lines(testing::readListing(listingPath()));
    size_t rows = 0;
    for (std::string l; std::getline(lines, l);) rows += l.rfind(used, 0) == 0 && l.find(" - ") == 14;
    EXPECT_EQ(rows, 2u);
}

TEST_F(LsqPass, AgreementOfACompactListSix) {
    // Lists 1 to 5 of the model (scale 2), then list 6 in the compact form
    // of another program: header of 20 words, records of six integers, the
    // four scales 10, 100, 10, 1. Record 1 (1 0 2) Fo 12.3, Fc 5.0: d = 2.3;
    // record 2 flagged.
    build(2.0, 2.0, 1.0);
    test::storeCompactRefl6({{1 * 128 + 65, 64 * 128 + 66, 123, 45, 50, 0}, {2 * 128 + 62, 67 * 128 + 63, 20, 100, 90, 0}},
                            {10.0f, 100.0f, 10.0f, 1.0f}, 1);
    int status = 1;
    agrana({"prin 0.1", "end"}, status);
    EXPECT_EQ(status, 0);
    const std::string text = listingText();
    EXPECT_NE(text.find(testing::flat("  R(F)%.....  18.70")), std::string::npos);  // 2.3 / 12.3
    // Fo/k = 6.15 against Fc 5: the one reflection listed, with its indices.
    EXPECT_NE(text.find(testing::flat("    1.   0.   2.     6.150     5.000     1.150")), std::string::npos);
    EXPECT_NE(text.find(testing::flat("1 reflections found")), std::string::npos);
}

TEST_F(LsqPass, AgreementNeedsTheParameterMapOfTheConditions) {
    // The conditions of list 12 must make a parameter map: a card naming an
    // atom the model lacks stops the analysis before any table.
    struct Case {
        const char* card;
        int status;
        bool tables;
    };
    for (const Case& c : {Case{"fix a x", 0, true}, Case{"fix zz(9) x", -1, false}}) {
        SCOPED_TRACE(c.card);
        build(2.0, 2.0, 1.1);
        startWorkStore();
        ASSERT_EQ(rdcrds({"full", c.card, "end"}), 0);
        int status = 1;
        agrana({"end"}, status);
        EXPECT_EQ(status, c.status);
        const std::string text = testing::readListing(listingPath());
        EXPECT_EQ(text.find("  errore in lista 12") != std::string::npos, !c.tables) << text;
        EXPECT_EQ(text.find(" Error in directive : end") != std::string::npos, !c.tables) << text;
        EXPECT_EQ(text.find(" Agreement analysis") != std::string::npos, c.tables) << text;
        TearDown();
        SetUp();
    }
}

TEST_F(LsqPass, ScalePassFindsTheScaleThenComputesStructureFactors) {
    build(1.0, 2.5, 1.0);
    lsqrun.scalePass = 0;
    lsqrun.savedRefine = -1;
    std::vector<std::vector<double>> normal;
    EXPECT_EQ(lsqsfc(0, SfParams{}, normal), -1);
    EXPECT_EQ(lsqrun.scalePass, -1);
    EXPECT_EQ(lsqrun.passCount, 1);  // cleared after the scale pass
    EXPECT_NEAR(lsqres.r[0], 0.0, 1e-3);
    // the new scale stored with list 5
    startWorkStore();
    ASSERT_EQ(lsql5(), 0);
    EXPECT_NEAR(lsqstore(lstdsc.ovr).r(), 2.5, 1e-4);
}

TEST_F(LsqPass, DivergenceAndConvergence) {
    build(2.0, 2.0, 1.1);
    // every atom's x refined in one block
    SfParams p;
    p.atoms.assign(kModel.size(), {});
    for (size_t a = 0; a < kModel.size(); ++a) p.atoms[a][0].param = static_cast<int>(a);
    p.blockSize = {static_cast<int>(kModel.size())};
    std::vector<std::vector<double>> normal;
    struct Case {
        int passCount;
        double prevFactor;  // M_prev as a multiple of this pass's M
        int cycles, convergence;
        int result, cyclesAfter;
    };
    double m = 0.0, r = 0.0;
    {
        lsqrun.refine = 0;
        lsqrun.cyclesLeft = 5;
        ASSERT_EQ(lsqsfc(0, p, normal), 0);  // the first pass is never divergent
        m = lsqres.minimisation;
        r = lsqres.r[0];
        ASSERT_GT(m, 0.0);
        ASSERT_EQ(normal.size(), 1u);
        ASSERT_EQ(normal[0].size(), 9u);
    }
    const Case cases[] = {
        {1, 0.66, 5, 1, -1, 5},        // M above 1.5 M_prev: divergent
        {1, 0.7, 5, 1, 0, 4},          // below: a refinement pass
        {2, 1.005, 5, 1, 0, 1},        // converged: one more cycle
        {2, 1.005, 5, 0, 0, 4},        // without the convergence test: on
        {2, 2.0, 1, 1, 0, 0},          // the last cycle: the next pass only computes
    };
    for (const Case& c : cases) {
        load();
        lsqrun.refine = 0;
        lsqrun.passCount = c.passCount;
        lsqrun.prevM = static_cast<float>(m * c.prevFactor);
        lsqrun.prevR = static_cast<float>(r);
        lsqrun.cyclesLeft = c.cycles;
        lsqrun.convergence = c.convergence;
        EXPECT_EQ(lsqsfc(0, p, normal), c.result) << c.passCount << " " << c.prevFactor;
        if (c.result == 0) {
            EXPECT_EQ(lsqrun.cyclesLeft, c.cyclesAfter) << c.prevFactor;
        }
        if (c.cycles == 1) {
            EXPECT_EQ(lsqrun.refine, -1);
        }
    }
    EXPECT_NE(listingText().find(testing::flat(" error: minimiz. function diverges #")), std::string::npos);
}


// A model that blows up (here occupancies of 1e19) gives a minimisation
// function beyond single precision: the pass stores its figures at the
// largest single value instead of overflowing (which ends the program where
// floating-point traps are on) and reports the divergence.
TEST_F(LsqPass, MinimisationBeyondSinglePrecisionDiverges) {
    build(2.0, 2.0, 1.0);
    std::vector<Atom> huge = kModel;
    for (Atom& a : huge) a.occupancy = 1e19;
    storeAtoms(huge, 2.0);
    load();
    SfParams p;
    p.atoms.assign(huge.size(), {});
    for (size_t a = 0; a < huge.size(); ++a) p.atoms[a][0].param = static_cast<int>(a);
    p.blockSize = {static_cast<int>(huge.size())};
    std::vector<std::vector<double>> normal;
    lsqrun.refine = 0;
    lsqrun.passCount = 1;
    lsqrun.prevM = 1000.0f;
    lsqrun.prevR = 10.0f;
    lsqrun.cyclesLeft = 5;
    std::feclearexcept(FE_OVERFLOW);
    EXPECT_EQ(lsqsfc(0, p, normal), -1);
    EXPECT_FALSE(std::fetestexcept(FE_OVERFLOW));
    EXPECT_TRUE(std::isfinite(lsqres.minimisation));
    EXPECT_EQ(lsqrun.diverged, 1);
    EXPECT_NE(listingText().find(testing::flat(" error: minimiz. function diverges #")), std::string::npos);
}

// The reasons a refinement pass ends the refinement. A pass whose figures
// are not finite diverges even when it is the first (a NaN compares false
// with everything, so the rule on M alone let it through).
TEST(PassDivergenceRule, ReasonsAndBounds) {
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    struct Case {
        bool first;
        double mPrev, m, rPrev, r;
        bool valid;
        PassDivergence want;
    };
    const Case cases[] = {
        {true, 0.0, 1e30, 0.0, 999.0, true, PassDivergence::none},  // the first pass has nothing to compare with
        {true, 0.0, nan, 0.0, 10.0, true, PassDivergence::notFinite},
        {true, 0.0, inf, 0.0, 10.0, true, PassDivergence::notFinite},
        {false, 100.0, 50.0, 10.0, nan, true, PassDivergence::notFinite},
        {false, 100.0, nan, 10.0, 10.0, true, PassDivergence::notFinite},
        {false, 100.0, 150.0, 10.0, 10.0, true, PassDivergence::minimisation},  // exactly 1.5 M_prev
        {false, 100.0, 149.0, 10.0, 10.0, true, PassDivergence::none},
        {false, 100.0, 149.0, 10.0, 15.1, true, PassDivergence::residual},
        {false, 100.0, 149.0, 10.0, 14.9, true, PassDivergence::none},
        {false, 100.0, 90.0, 1.0, 2.0, true, PassDivergence::residual},
        {false, 100.0, 90.0, 1.0, 1.9, true, PassDivergence::none},  // 1.9 times, but less than a point
        {false, 100.0, 90.0, 0.2, 0.9, true, PassDivergence::none},
        {false, 1e30, 100.0, 999.0, 0.0, false, PassDivergence::noResidual},  // the sums of Fo vanished
        {true, 0.0, 100.0, 0.0, 0.0, false, PassDivergence::none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(passDivergence(c.first, c.mPrev, c.m, c.rPrev, c.r, c.valid), c.want)
            << c.first << " " << c.mPrev << " " << c.m << " " << c.rPrev << " " << c.r << " " << c.valid;
}

TEST(PassParameters, NumbersInBlockOrderEquivalencesAndFactors) {
    // Atom 1: x and B refined; atom 2: x follows atom 1's x, y refined with
    // the factor 0.5; then the scale and the overall B.
    ShiftMap map;
    map.equivalences = true;
    map.factors = true;
    map.atoms.resize(2);
    map.atoms[0].slots[0].block = 1;
    map.atoms[0].slots[3].block = 1;
    map.atoms[1].slots[0] = {.block = 1, .weight = 1000, .equivAtom = 1, .equivSlot = 1};
    map.atoms[1].slots[1] = {.block = 2, .weight = 500};
    const std::vector<ShiftParam> params = {{1, 1}, {1, 4}, {2, 2}, {kScaleAtom, 0}, {kOverallBAtom, 0}};
    const SfParams p = passParameters(map, params, {2, 3});
    EXPECT_EQ(p.count(), 5);
    EXPECT_EQ(p.atoms[0][0].param, 0);
    EXPECT_EQ(p.atoms[0][3].param, 1);
    EXPECT_EQ(p.atoms[1][0].param, 0);  // shares atom 1's x
    EXPECT_EQ(p.atoms[1][1].param, 2);
    EXPECT_DOUBLE_EQ(p.atoms[1][1].factor, 0.5);
    EXPECT_EQ(p.atoms[0][1].param, -1);
    EXPECT_EQ(p.scale.param, 3);
    EXPECT_EQ(p.overallB.param, 4);
}


TEST_F(LsqPass, SpeciesOfTheAtomsAndTheirScatteringFactors) {
    build(2.0, 2.0, 1.0);
    EXPECT_EQ(atspec(0), 2);
    const std::vector<LsqAtom> atoms = loadedAtoms();
    ASSERT_EQ(atoms.size(), 3u);
    EXPECT_EQ(atoms[0].species, 0);
    EXPECT_EQ(atoms[2].species, 2);
    // f0 + f' and f'' of the cell content's records at s = 0.3
    scfac(0.3);
    const LsqSpecies cl = testing::xenSpecies("CL");
    EXPECT_NEAR(lsqstore(lstdsc.sparr1 + 2).r(), formFactor(cl, 0.09), 1e-5);
    EXPECT_NEAR(lsqstore(lstdsc.sparr2 + 2).r(), cl.fpp, 1e-6);
    EXPECT_GT(cl.fp, 0.1);  // the Mo line's f' of chlorine enters
}

TEST_F(LsqPass, AtomOfASpeciesMissingFromTheContentStopsTheRun) {
    build(2.0, 2.0, 1.0);
    storeAtoms({{"N", 0.1, 0.2, 0.3, 2.0, 1.0}}, 1.0);
    startWorkStore();
    ASSERT_EQ(lsql1(), 0);
    ASSERT_EQ(lsql3(), 0);
    ASSERT_EQ(lsql5(), 0);
    EXPECT_THROW(atspec(0), RunStop);
    EXPECT_NE(listingText().find(testing::flat(" form factor not in list 3")), std::string::npos);
}

TEST_F(LsqPass, WeightOfTheCurrentRecord) {
    build(2.0, 2.0, 1.0);
    // the current work record: 1 2 3, Fo 10, sigma 0.5
    const float rec[7] = {1, 2, 3, 10, 0.5f, 9, 0};
    for (int j = 0; j < 7; ++j) lsqstore(rflcur.rec + j).setr(rec[j]);
    const float negative[2] = {-1.0f, 0.01f};
    ASSERT_EQ(putl4(2, 2, negative), 0);
    startWorkStore();
    ASSERT_EQ(lsql4(), 0);
    EXPECT_EQ(lsqwgt.scheme, 2);
    EXPECT_EQ(lsqwgt.count, 2);
    lsql6();
    for (int j = 0; j < 7; ++j) lsqstore(rflcur.rec + j).setr(rec[j]);
    EXPECT_EQ(wghtrf(0.3), 0.0);
    EXPECT_NE(listingText().find(testing::flat(" warning: rflct  1.  2.  3. wrong weight, reset to zero")), std::string::npos);
    lsqwgt.scheme = 5;
    lsqwgt.count = 0;
    EXPECT_DOUBLE_EQ(wghtrf(0.3), 2.0);  // 1/sigma
    lsqwgt.scheme = 13;
    EXPECT_THROW(wghtrf(0.3), RunStop);
    EXPECT_NE(listingText().find(testing::flat("   13 weighting scheme not allowed")), std::string::npos);
}


TEST_F(LsqPass, DispersionCorrectionsOfTheRunsWavelength) {
    // The cell content of an X-ray run at the Cu wavelength carries the Cu
    // line's f' and f'' (C: 0.0179, 0.0091), at the Mo wavelength the Mo
    // line's (0.0031, 0.0016); the pass's species take them from there.
    supfil.xen = std::string(ZIX_SOURCE_DIR) + "/data/Korvane.xen";
    runctl.radiation = 0;
    const std::string symbols[2] = {"C ", "O "};
    const int numbers[2] = {8, 4};
    const struct {
        double wavelength, fp, fpp;
    } cases[] = {{1.54178, 0.0179, 0.0091}, {0.71073, 0.0031, 0.0016}};
    for (const auto& c : cases) {
        lists::setDeclaredContent(2, symbols, numbers);
        int status = -1;
        putl3(c.wavelength, status);
        ASSERT_EQ(status, 0);
        startWorkStore();
        ASSERT_EQ(lsql3(), 0);
        const std::vector<LsqSpecies> sp = loadedSpecies();
        ASSERT_EQ(sp.size(), 2u);
        EXPECT_NEAR(sp[0].fp, c.fp, 1e-6) << c.wavelength;
        EXPECT_NEAR(sp[0].fpp, c.fpp, 1e-6) << c.wavelength;
    }
}


TEST_F(LsqPass, ReflectionLinesAndTheBijvoetRows) {
    // "prin": the caption and one line per used reflection; an acentric
    // structure with anomalous dispersion: the (+) and (-) rows and the
    // Hamilton test.
    build(2.0, 2.0, 1.05);
    lsqrun.print = 0;
    lsqrun.bijvoet = 1;
    std::vector<std::vector<double>> normal;
    lsqsfc(0, SfParams{}, normal);
    const std::string text = listingText();
    EXPECT_NE(text.find(testing::flat("/fo/     /fc/    phase")), std::string::npos);
    EXPECT_NE(text.find(testing::flat("    0.    0.   -1.")), std::string::npos);
    for (const char* row : {"  R(F)%    (+).....", " wR(F)%    (+).....", "  R(F)%    (-).....", " wR(F)%    (-)....."})
        EXPECT_NE(text.find(testing::flat(row)), std::string::npos) << row;
    EXPECT_TRUE(text.find(testing::flat(" the ratio of wR factors =")) != std::string::npos ||
                text.find(testing::flat(" Hamilton test out of range!")) != std::string::npos);
}

}  // namespace
}  // namespace zix::refine
