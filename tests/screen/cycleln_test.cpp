// The recycling's progress line: status text and the running command's
// result line.
#include <gtest/gtest.h>

#include <vector>

#include "control/blocks.h"
#include "control/runctl.h"
#include "control/seams.h"
#include "platform/text.h"
#include "screen/enddisp.h"
#include "screen/window.h"

using zix::control::jobq;
using zix::control::resetAllBlocks;
using zix::platform::trimmedLength;

namespace zix::screen {
namespace {

// Calls cycleln directly with made-up R values and checks what it leaves in shared state: the
// status text in stattext, the result line in jobq.result and the mode handed to the model window
// service. Each test makes one call with window mode off, whose output must not appear, then sets
// grfgeom.wmode to 1 for the calls that count. The flag and the installed service are global, so
// they are put back at the end.
TEST(Cycleln, StatusTextAndResultLine) {
    resetAllBlocks();
    jobq.ncmd = 2;
    jobq.curpos = 1;
    cycleln(3, 2, 1, 0, {0.25, 0.3, 0, 0});
    EXPECT_EQ(trimmedLength(jobq.result[1]), 0) << "nothing without a window";

    grfgeom.wmode = 1;
    struct Case {
        const char* what;
        int cycle, half;
        // R values are fractions printed as percentages: 0.4567 gives 45.67%. The first is this
        // cycle's and the second the previous one's.
        CycleWords words;
        const char* status;
        const char* result;
    } cases[] = {
        {"first cycle", 1, 1, {0.4567, 9999.9, 0, 0}, "Set #   3     Cycle  1(A) R =  45.67%", "Set#   3  Final R =  45.67%"},
        {"later cycle, map type 100", 7, 2, {0.2, 0.25, 0, 100},
         "Set #   3     Cycle  7(B) R =  20.00%   (previous =  25.00%)", "Set#   3  Final R =  25.00%"},
        {"mode word 1", 7, 2, {0.2, 0.25, 1, 100}, "", "Set#   3  Final R =  20.00%"},
        {"other mode word, held at 9999", 7, 2, {0.2, 99999.0, 2, 0}, "", "Set#   3  Final R =9999.00%"},
    };
    for (const Case& c : cases) {
        cycleln(3, c.cycle, c.half, 0, c.words);
        // An empty status means the text is not compared; length and mark still are.
        if (*c.status) EXPECT_EQ(stattext.text.substr(0, std::string(c.status).size()), c.status) << c.what;
        EXPECT_EQ(stattext.len, 61);
        EXPECT_EQ(stattext.mark, 1);
        EXPECT_EQ(jobq.result[1].substr(0, std::string(c.result).size()), c.result) << c.what;
    }
    grfgeom.wmode = 0;
}

std::vector<int> g_molwinModes;

// Each cycle updates the model window with the mode the recycling gives, in
// window mode only.
TEST(Cycleln, UpdatesTheModelWindowWithItsMode) {
    resetAllBlocks();
    static const control::ModelWindowServices kRecord{[](int mode) { g_molwinModes.push_back(mode); }, [] {}};
    control::installModelWindowServices(&kRecord);
    g_molwinModes.clear();
    // Window mode is still off, so this 2 must not be recorded; otherwise the list would read 2,
    // 2, 1.
    cycleln(1, 1, 1, 2, {0.3, 0.3, 0, 0});
    grfgeom.wmode = 1;
    cycleln(1, 2, 1, 2, {0.3, 0.3, 0, 0});
    cycleln(1, 3, 2, 1, {0.3, 0.3, 0, 0});
    grfgeom.wmode = 0;
    control::installModelWindowServices(nullptr);
    EXPECT_EQ(g_molwinModes, (std::vector<int>{2, 1}));
}

}  // namespace
}  // namespace zix::screen
