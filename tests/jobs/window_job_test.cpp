// Whole jobs in a window (scripted off-screen display): what the job plan,
// the status line and the progress bar tell while the example is solved,
// and what the end screen shows after a solved job and after a failed one.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/text.h"
#include "tests/common/scratch.h"
#include "tests/jobs/offscreen_job.h"

namespace zix {
namespace {

constexpr int kColDone = 10;  // commands that ran
constexpr int kColTodo = 14;  // commands to come

// The "progress done/total" entries of the trace between the status text
// that holds `from` and the next status text of another step.
std::vector<std::pair<int, int>> progressAfter(const std::vector<std::string>& trace, const std::string& from) {
    std::vector<std::pair<int, int>> out;
    bool in = false;
    for (const auto& t : trace) {
        if (t.rfind("status ", 0) == 0) {
            const std::string text = t.substr(7);
            if (text.find(from) != std::string::npos) {
                in = true;
                continue;
            }
            if (in) break;
        }
        int d = 0, n = 0;
        if (in && std::sscanf(t.c_str(), "progress %d/%d", &d, &n) == 2) out.emplace_back(d, n);
    }
    return out;
}

// The bar moves forward step by step to its end, against one total.
void expectBarRunsToItsEnd(const std::vector<std::pair<int, int>>& steps, const char* what) {
    SCOPED_TRACE(what);
    ASSERT_FALSE(steps.empty()) << "the bar never moved";
    const int total = steps.front().second;
    EXPECT_GT(total, 0);
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].second, total);
        EXPECT_LE(steps[i].first, total);
        if (i > 0) {
            EXPECT_GT(steps[i].first, steps[i - 1].first);
        }
    }
}

class WindowJob : public ::testing::Test {
protected:
    void SetUp() override { testing::useSupportFilesIn(scratch_.path() / "home"); }
    testing::EndScreen run(const std::string& job, int errorBoxes = 0) {
        std::ofstream(scratch_.path() / "s.zix") << job;
        return testing::runWindowJob(scratch_.path(), "s.zix", errorBoxes);
    }
    std::string listing() const {
        std::ifstream in(scratch_.path() / "s.out", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    testing::ScratchDir scratch_{"zwj", "/tmp"};
};

TEST_F(WindowJob, SolvedExampleTellsItsProgressAndEndsWithTheStoredR) {
    const testing::EndScreen e = run(testing::exampleDataLines() + "%continue\n");
    ASSERT_EQ(e.rc, 0) << listing();
    ASSERT_FALSE(e.lines.empty());

    // The trial counter never passes its total, and the bar moves with the
    // trials and with the hundredths of the P10 sums.
    int phase = 0, fourier = 0;
    for (size_t i = 0; i < e.lines.size(); ++i) {
        if (e.lines[i].text.rfind("phase ", 0) == 0 && phase == 0) phase = static_cast<int>(i);
        if (e.lines[i].text.rfind("fourier ", 0) == 0) fourier = static_cast<int>(i);
    }
    int trial = 0, total = 0;
    ASSERT_EQ(std::sscanf(e.lines[static_cast<size_t>(phase)].text.c_str() + 14, "Trial %d / %d", &trial, &total), 2)
        << e.lines[static_cast<size_t>(phase)].text;
    EXPECT_GE(total, trial);
    const auto trials = progressAfter(e.trace, "Assign phases to reflexions");
    expectBarRunsToItsEnd(trials, "phasing");
    ASSERT_FALSE(trials.empty());
    EXPECT_EQ(trials.back().first, trial);
    EXPECT_EQ(trials.back().second, total);
    const auto p10 = progressAfter(e.trace, "Apply P-10 formula");
    expectBarRunsToItsEnd(p10, "P10 sums");
    ASSERT_FALSE(p10.empty());
    EXPECT_EQ(p10.back(), std::make_pair(100, 100));
    const auto quartets = progressAfter(e.trace, "Improve quartets");
    expectBarRunsToItsEnd(quartets, "quartet improvement");

    // The plan's line of the recycling and the status line give the same R,
    // the one of the model kept.
    ASSERT_GT(fourier, 0);
    const std::string& f = e.lines[static_cast<size_t>(fourier)].text;
    const auto at = f.find("Final R =");
    ASSERT_NE(at, std::string::npos) << f;
    const std::string r = f.substr(at + 9, 7);
    EXPECT_NE(e.status.find("Final R =" + r + "%"), std::string::npos) << f << " | " << e.status;
    EXPECT_NE(listing().find("is " + r + "%"), std::string::npos) << r;

    // No "Break" button is left on the end screen: its place is blank.
    ASSERT_GT(e.breakX2, e.breakX1) << "the recycling showed no Break button";
    int marked = 0;
    for (int y = e.breakY1; y <= e.breakY2; ++y)
        for (int x = e.breakX1; x <= e.breakX2; ++x) marked += e.at(x, y) != 0;
    EXPECT_EQ(marked, 0);

    // Every command ran: all lines in the colour of what ran.
    for (size_t i = 0; i < e.lines.size(); ++i) {
        EXPECT_EQ(e.lines[i].colour, kColDone) << e.lines[i].text;
        EXPECT_EQ(e.pixelsOnLine(static_cast<int>(i) + 1, kColTodo), 0) << e.lines[i].text;
    }
}

TEST_F(WindowJob, EndScreenAfterAnErrorShowsWhatRanAndWhatFailed) {
    // The Fourier section finds no phases: the run stops there.
    const testing::EndScreen e = run(testing::exampleDataLines() + "%normal\n%fourier\n%menu\n%end\n", 1);
    EXPECT_NE(e.rc, 0) << listing();
    ASSERT_EQ(e.lines.size(), 5u);
    const char* want[5] = {"data", "normal", "fourier", "menu", "end"};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(want[i]);
        const screen::PlanLine& l = e.lines[static_cast<size_t>(i)];
        EXPECT_EQ(l.text.rfind(want[i], 0), 0u) << l.text;
        const bool ran = i < 3;
        EXPECT_EQ(l.colour, ran ? kColDone : kColTodo);
        // and so it stands on the screen
        EXPECT_GT(e.pixelsOnLine(i + 1, l.colour), 0);
        EXPECT_EQ(e.pixelsOnLine(i + 1, ran ? kColTodo : kColDone), 0);
        if (!ran) {
            EXPECT_EQ(platform::trimmed(l.text), want[i]);  // no result line
        }
    }
    EXPECT_NE(e.lines[2].text.find("ERROR: No sets of phases available"), std::string::npos) << e.lines[2].text;
    EXPECT_NE(e.lines[1].text.find("B ="), std::string::npos) << e.lines[1].text;
}

}  // namespace
}  // namespace zix
