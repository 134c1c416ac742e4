// The directive lines of "invariants" and the settings they give.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "control/runctl.h"
#include "platform/units.h"
#include "relations/invariants/section.h"
#include "tests/common/scratch.h"
#include "tests/common/jobqueue.h"

using zix::control::cmdInvar;
using zix::control::runctl;
using zix::platform::closeUnit;
using zix::platform::opnseq;

namespace zix::relations {
namespace {

namespace fs = std::filesystem;

// Runs invdir on directive lines queued as a job and compares the settings, the status and the
// listing text with a table of cases. The listing goes to a scratch file through the unit
// runctl.lstunit, which SetUp opens, read closes and opens again around its look at the file, and
// TearDown closes. The unit and the radiation live in the global runctl, so both have to be put
// back after a test.
class Directives : public ::testing::Test {
protected:
    void SetUp() override {
        int io = 0;
        ASSERT_EQ(opnseq(runctl.lstunit, (dir_ / "l.out").string(), 80, 0, 3, 1, io), 0);
    }
    // The radiation goes back to 0 because runctl outlives the fixture and a later test in the
    // same process would inherit the last case's value.
    void TearDown() override {
        closeUnit(runctl.lstunit);
        runctl.radiation = 0;
    }
    // Reads the lines as the directives of the running command.
    int read(const std::vector<std::string>& lines, InvSettings& st) {
        zix::testing::setjob({{cmdInvar, lines}}, 1);
        int status = 0;
        invdir(st, status);
        // The unit is closed before the file is read, so that lines still held in a buffer are in
        // it.
        closeUnit(runctl.lstunit);
        std::stringstream ss;
        ss << std::ifstream(dir_ / "l.out").rdbuf();
        listing_ = ss.str();
        int io = 0;
        // Opened again because the next call of read, or TearDown, expects an open unit to close.
        opnseq(runctl.lstunit, (dir_ / "l.out").string(), 80, 0, 3, 1, io);
        return status;
    }
    // Must stay declared before dir_: members are initialised in the order of declaration, and
    // dir_ takes its path from scratch_.
    testing::ScratchDir scratch_{"zixinvdir_"};
    fs::path dir_ = scratch_.path();
    std::string listing_;
};

TEST_F(Directives, SettingsAndTheirLimits) {
    struct Case {
        std::vector<std::string> lines;
        int radiation;
        // A malformed value gives -1, while the unknown directive "what 3" is only listed: the
        // status stays 0 and the "nrtr 100" after it still takes effect.
        int status;
        // Null where only the status and the listing count, as in the rows that end in an error.
        std::function<void(const InvSettings&)> check;
        const char* listed;
    } cases[] = {
        {{}, 0, 0, [](const InvSettings& s) {
             // Without directives these are the defaults; big stays 0 here, though a bare "big"
             // gives 20000.
             EXPECT_EQ(s.big, 0);
             EXPECT_FLOAT_EQ(s.emin, 1.2f);
             EXPECT_FLOAT_EQ(s.gmin, 0.6f);
             EXPECT_EQ(s.probSwitch, 1);
             EXPECT_EQ(s.quartetSwitch, 1);
         }, nullptr},
        {{"big"}, 0, 0, [](const InvSettings& s) { EXPECT_EQ(s.big, 20000); }, nullptr},
        {{"big 0"}, 0, 0, [](const InvSettings& s) { EXPECT_EQ(s.big, 20000); }, nullptr},
        {{"big 5000"}, 0, 0, [](const InvSettings& s) { EXPECT_EQ(s.big, 5000); }, nullptr},
        {{"big 30000"}, 0, 0, [](const InvSettings& s) { EXPECT_EQ(s.big, 20000); }, "exceeds the triplet"},
        {{"big 1 2"}, 0, -1, nullptr, "error in directive : big 1 2"},
        {{"gmin 0.1"}, 0, 0, [](const InvSettings& s) { EXPECT_FLOAT_EQ(s.gmin, 0.2001f); }, nullptr},
        {{"gmin 0.5"}, 0, 0, [](const InvSettings& s) { EXPECT_FLOAT_EQ(s.gmin, 0.5f); }, nullptr},
        {{"gmin 20.47"}, 0, 0, [](const InvSettings& s) { EXPECT_FLOAT_EQ(s.gmin, 20.47f); }, nullptr},
        // Above the largest G' a triplet keeps, the threshold search would
        // step down by 0.1 for ever (a float that large no longer changes).
        {{"gmin 20.48"}, 0, -1, nullptr, "error in directive : gmin 20.48"},
        {{"gmin 99999999"}, 0, -1, nullptr, "99999999"},
        {{"emin 0.8"}, 0, 0, [](const InvSettings& s) { EXPECT_FLOAT_EQ(s.emin, 1.2f); }, nullptr},
        {{"emin 0.8"}, 2, 0, [](const InvSettings& s) { EXPECT_FLOAT_EQ(s.emin, 1.0f); }, nullptr},
        {{"emin 1.5"}, 0, 0, [](const InvSettings& s) { EXPECT_FLOAT_EQ(s.emin, 1.5f); }, nullptr},
        {{"nrtr 1000", "nrps 900"}, 0, 0, [](const InvSettings& s) {
             // Both values are cut to 800, and psiStrong comes out as 800 without a directive of
             // its own.
             EXPECT_EQ(s.nrtr, 800);
             EXPECT_EQ(s.nrps, 800);
             EXPECT_EQ(s.psiStrong, 800);
         }, nullptr},
        {{"coch", "nqua", "numk 12", "prin 2", "corr -0.3"}, 0, 0, [](const InvSettings& s) {
             // probSwitch and quartetSwitch are 1 by default, so the zeros below show that the
             // directives switched them off.
             EXPECT_EQ(s.cochSwitch, 1);
             EXPECT_EQ(s.probSwitch, 0);
             EXPECT_EQ(s.quartetSwitch, 0);
             EXPECT_EQ(s.numk, 12);
             EXPECT_EQ(s.print, 2);
             EXPECT_FLOAT_EQ(s.corr, -0.3f);
         }, nullptr},
        {{"coch 1"}, 0, -1, nullptr, "error in directive : coch 1"},
        {{"emin"}, 0, -1, nullptr, "error in directive : emin"},
        {{"emin 1.x"}, 0, -1, nullptr, "error in directive : emin 1.x"},
        {{"what 3", "nrtr 100"}, 0, 0, [](const InvSettings& s) { EXPECT_EQ(s.nrtr, 100); },
         "line:what 3"},
    };
    for (const Case& c : cases) {
        // Set before the read because the lower limit of emin depends on it: "emin 0.8" becomes
        // 1.2 with radiation 0 but 1.0 with radiation 2.
        runctl.radiation = c.radiation;
        // New settings for each case, so that no value carries over from the row before.
        InvSettings st;
        const std::string what = c.lines.empty() ? "(none)" : c.lines[0];
        EXPECT_EQ(read(c.lines, st), c.status) << what;
        // Calling an empty std::function would throw, hence the test first.
        if (c.check) c.check(st);
        if (c.listed) EXPECT_NE(listing_.find(c.listed), std::string::npos) << what << "\n" << listing_;
    }
}

}  // namespace
}  // namespace zix::relations
