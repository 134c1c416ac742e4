// The worker pool and the ordered trials of a series: every item once,
// exceptions back to the caller, commits in trial order, and no trial started
// once an earlier trial is known to end the series.
#include "phasing/ordered_trials.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/workers.h"

namespace zix::phasing {
namespace {

TEST(WorkerPool, EveryItemOnceAndTheFirstExceptionBackToTheCaller) {
    for (int threads : {1, 2, 8}) {
        std::vector<std::atomic<int>> seen(1000);
        platform::parallelFor(0, 1000, threads, [&](int i) {
            ++seen[static_cast<size_t>(i)];
            // a nested step runs on the thread that asks for it
            std::atomic<int> inner{0};
            platform::parallelFor(0, 3, threads, [&](int) { ++inner; });
            EXPECT_EQ(inner.load(), 3);
        });
        for (auto& s : seen) EXPECT_EQ(s.load(), 1) << threads << " threads";
        EXPECT_THROW(platform::parallelFor(0, 100, threads,
                                           [&](int i) {
                                               if (i == 37) throw std::runtime_error("item 37");
                                           }),
                     std::runtime_error);
    }
}

struct Trial {
    int index = 0;
    bool refined = false;
};

// Trials 0..99 where trial `stopAt` ends the series; the numbers of trials
// made and the committed order.
struct SeriesRun {
    int made = 0;
    std::vector<int> committed;
};

SeriesRun series(int threads, int stopAt, int throwAtCommit = -1) {
    SeriesRun r;
    runOrderedTrials<Trial>(
        threads,
        [&](int i, bool& last) -> std::optional<Trial> {
            if (i >= 100) return std::nullopt;
            ++r.made;
            last = i == 99;
            return Trial{i};
        },
        [](Trial& t, const std::function<bool()>&) { t.refined = true; },
        [&](const Trial& t) { return t.index == stopAt; },
        [&](Trial& t) {
            EXPECT_TRUE(t.refined);
            if (t.index == throwAtCommit) throw std::runtime_error("commit");
            r.committed.push_back(t.index);
        });
    return r;
}

TEST(OrderedTrials, CommitsInTrialOrderUpToTheStoppingTrial) {
    struct Case {
        int threads, stopAt;
    };
    for (const Case c : {Case{1, 10}, Case{3, 10}, Case{8, 10}, Case{8, 0}, Case{4, 200}}) {
        const SeriesRun r = series(c.threads, c.stopAt);
        const int last = std::min(c.stopAt, 99);
        ASSERT_EQ(static_cast<int>(r.committed.size()), last + 1) << c.threads << " threads";
        for (int i = 0; i <= last; ++i) EXPECT_EQ(r.committed[static_cast<size_t>(i)], i);
        // beyond the stopping trial at most one trial in hand per other thread
        EXPECT_GE(r.made, last + 1);
        EXPECT_LE(r.made, std::min(100, last + c.threads)) << c.threads << " threads";
    }
}

TEST(OrderedTrials, TrialsInHandPastTheStoppingTrialAreToldToGiveUp) {
    // The stopping trial waits until a later trial is in hand, and every
    // trial past it waits until it is told to give up, so the series can only
    // end once the stop has reached them all.
    for (int threads : {1, 2, 8}) {
        std::atomic<int> refinedPast{0}, toldPast{0};
        std::vector<int> committed;
        runOrderedTrials<Trial>(
            threads,
            [&](int i, bool& last) -> std::optional<Trial> {
                if (i >= 100) return std::nullopt;
                last = i == 99;
                return Trial{i};
            },
            [&](Trial& t, const std::function<bool()>& abandoned) {
                t.refined = true;
                if (t.index <= 3) {
                    if (t.index == 3 && threads > 1)
                        for (long spin = 0; spin < 10000000 && refinedPast.load() == 0; ++spin)
                            std::this_thread::yield();
                    EXPECT_FALSE(abandoned()) << "trial " << t.index;
                    return;
                }
                ++refinedPast;
                for (long spin = 0; spin < 10000000 && !abandoned(); ++spin) std::this_thread::yield();
                if (abandoned()) ++toldPast;
            },
            [&](const Trial& t) { return t.index == 3; }, [&](Trial& t) { committed.push_back(t.index); });
        EXPECT_EQ(committed, (std::vector<int>{0, 1, 2, 3})) << threads << " threads";
        if (threads > 1) EXPECT_GT(refinedPast.load(), 0) << threads << " threads";
        EXPECT_EQ(toldPast.load(), refinedPast.load()) << threads << " threads";
    }
}

TEST(OrderedTrials, AFailingCommitStopsTheSeriesAndReachesTheCaller) {
    for (int threads : {1, 4}) EXPECT_THROW(series(threads, 1000, 5), std::runtime_error);
}

}  // namespace
}  // namespace zix::phasing
