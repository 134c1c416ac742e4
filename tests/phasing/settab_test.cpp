// The table of stored sets at the end of a series: the sets sorted by their
// combined figure into the header of list 16, and the end of a phasing whose
// sets all keep too many undetermined phases: a re-run queued while a
// strategy is left, else the error that ends the job.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "control/autocont.h"
#include "control/runctl.h"
#include "lists/refl_lists.h"
#include "lists/strfile.h"
#include "phasing/phase_series.h"
#include "platform/units.h"
#include "tests/common/jobqueue.h"
#include "tests/common/listing.h"
#include "tests/lists/sffixture.h"

using zix::control::cmdEnd;
using zix::control::cmdFourier;
using zix::control::cmdPhase;
using zix::control::kUnitListing;
using zix::control::rerunwords;
using zix::control::setPhasingStrategy;
using zix::lists::dirget;
using zix::lists::newl16;
using zix::lists::opnl16;
using zix::lists::rflrun;
using zix::platform::closeUnit;
using zix::platform::flushUnit;
using zix::platform::opnseq;
using zix::platform::Word;

namespace zix::phasing {
namespace {

using phasing::PhasingWork;
using phasing::SeriesOutcome;
using phasing::SetRanking;

// Gives each test an open listing file, a queue of phase, Fourier and end commands, and kNr
// reflections. A test passes series() straight to settab, so list 16 is created before settab
// starts; afterwards text(), have16() and getjob() show what it left behind.
class SetTable : public test::StructureFile {
protected:
    void SetUp() override {
        // The base set-up comes first because the listing path is built from dir_.
        test::StructureFile::SetUp();
        listing_ = (dir_ / "t.out").string();
        int ios = 0;
        ASSERT_EQ(opnseq(kUnitListing, listing_, 80, 0, 3, 1, ios), 0);
        // The run's reflection count and the problem's count have to agree with the arrays that
        // series() sizes by kNr.
        rflrun.nref = kNr;
        work_.problem.nr = kNr;
        testing::setjob({{cmdPhase, {}}, {cmdFourier, {}}, {cmdEnd, {}}}, 1);
    }
    void TearDown() override {
        // The listing lies in dir_, so its unit is closed before the base class tears down.
        closeUnit(kUnitListing);
        test::StructureFile::TearDown();
    }
    // A series whose sets have the given combined figures and undetermined phases.
    SeriesOutcome series(const std::vector<double>& cfom, const std::vector<int>& nund) {
        // Both vectors must have the same length, since nund is read at each index of cfom. Empty
        // vectors give a series with no used slot.
        SeriesOutcome out;
        out.nsets = out.nsetsMax = static_cast<int>(cfom.size());
        // Two slots beyond the given sets stay unused, so the ranking has to pass over them.
        out.slots.resize(cfom.size() + 2);
        for (size_t k = 0; k < cfom.size(); ++k) {
            out.slots[k].used = true;
            out.slots[k].fig.cfom = cfom[k];
            out.slots[k].fig.nund = nund[k];
            out.slots[k].trial = static_cast<int>(k) + 1;
            // Reflections count from 1, hence kNr + 1 entries with entry 0 left spare.
            out.slots[k].phi.assign(kNr + 1, 90);
            out.slots[k].wgt.assign(kNr + 1, 1.0);
            out.max6[5] = std::max(out.max6[5], cfom[k]);
        }
        // EXPECT rather than ASSERT, because a fatal assertion cannot return from a function that
        // yields a value.
        EXPECT_EQ(newl16(out.nsetsMax), 0);
        return out;
    }
    std::string text() {
        // The unit is still open here, so buffered lines must reach the file before it is read
        // through a second stream.
        flushUnit(kUnitListing);
        std::stringstream ss;
        ss << std::ifstream(listing_).rdbuf();
        return ss.str();
    }
    bool have16() {
        int times = 0, first = 0, last = 0, hdrlen = 0, length = 0;
        dirget(16, times, first, last, hdrlen, length);
        // A first record above zero is what counts as list 16 being present.
        return first > 0;
    }
    static constexpr int kNr = 8;
    std::string listing_;
    PhasingWork work_;
};

TEST_F(SetTable, SetsRankedByTheirCombinedFigure) {
    int status = 0;
    const SetRanking r = phasing::settab(series({0.4, 0.9, 0.6}, {0, 1, 2}), work_, 0, status);
    EXPECT_EQ(status, 0);
    // Slots are numbered from 1: 0.9 is set 2, 0.6 is set 3 and 0.4 is set 1.
    EXPECT_EQ(r.slot, (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(r.listed, 3);
    std::vector<Word> a1(3), a2(3);
    int n = 0;
    ASSERT_EQ(opnl16(a1, a2, n), 0);
    EXPECT_EQ(n, 3);
    EXPECT_FLOAT_EQ(a1[0].r(), 0.9f);
    // The second header array holds the set number as a real, so set 2 reads back as 2.0.
    EXPECT_FLOAT_EQ(a2[0].r(), 2.0f);
    EXPECT_EQ(rerunwords.nsets, 3);
    EXPECT_NE(text().find("   1  (    2)  0.000  0.000  0.000  0.000  0.000  0.900    1"), std::string::npos);
}

TEST_F(SetTable, AllSetsUndeterminedQueueTheNextStrategy) {
    int status = 0;
    setPhasingStrategy(5, 0);
    phasing::settab(series({0.5, 0.4}, {4, 6}), work_, 0, status);
    EXPECT_EQ(status, 0);
    const std::string t = text();
    EXPECT_NE(t.find("(**)"), std::string::npos);
    EXPECT_NE(t.find("the number of undetermined phases is too hight"), std::string::npos);
    // The re-run goes directly behind the running phase command and ahead of the Fourier step,
    // which therefore waits for the new phases.
    EXPECT_EQ(testing::getjob(), (testing::Job{{cmdPhase, {}}, {cmdPhase, {"symb         9"}}, {cmdFourier, {}}, {cmdEnd, {}}}));
    EXPECT_TRUE(have16());
}

TEST_F(SetTable, AllSetsUndeterminedWithNoStrategyLeftEndTheJobInError) {
    int status = 0;
    setPhasingStrategy(12, 0);  // more than 9 symbols: nothing is left to try
    phasing::settab(series({0.5, 0.4}, {4, 6}), work_, 0, status);
    EXPECT_EQ(status, -1);
    EXPECT_NE(testing::boxed(text()).find("All sets have undetermined phases. Program stops"), std::string::npos);
    // Still the three commands of SetUp: no re-run was queued.
    EXPECT_EQ(testing::getjob().size(), 3u);
    // series() had called newl16, yet no list 16 remains after the error.
    EXPECT_FALSE(have16());
}

TEST_F(SetTable, NoSetEndsTheJobInError) {
    int status = 0;
    // No slot is used and nsetsMax is 0, which ends in the same status -1 as having no strategy
    // left.
    phasing::settab(series({}, {}), work_, 0, status);
    EXPECT_EQ(status, -1);
    EXPECT_FALSE(have16());
}

}  // namespace
}  // namespace zix::phasing
