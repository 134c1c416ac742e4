// The "data", "normal", "invariants" and "seminvariants" sections run one after another
// inside the test process on a fresh structure file, with readers of what
// they stored and of the listing.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "control/runctl.h"
#include "crystal/datsec.h"
#include "relations/entries.h"
#include "relations/normal.h"
#include "lists/liststore.h"
#include "lists/refl_lists.h"
#include "lists/seminv_lists.h"
#include "lists/strfile.h"
#include "platform/units.h"
#include "tests/common/sectionjob.h"

namespace zix::test {

namespace fs = std::filesystem;

using testing::Cmd;
using testing::L7Entry;

// What the sections left behind.
struct Outcome {
    std::vector<int> status;      // per command
    std::vector<std::string> result;  // result line per command
    std::string listing;
    std::vector<L7Entry> list7;
    bool have26 = false, have27 = false;
    std::vector<lists::OnePhaseSeminv> l26;
    std::vector<lists::TwoPhaseSeminv> l27;
    int reliable26 = 0, reliable27 = 0;

    bool listed(const std::string& text) const { return listing.find(text) != std::string::npos; }
};

class SeminvJob : public testing::SectionJob {
protected:
    SeminvJob() : SectionJob("seminvariants test") {}
    void runSection(int code, int& status) override {
        if (code == control::cmdData) crystal::datsec(status);
        else if (code == control::cmdNormal) relations::normal(status);
        else if (code == control::cmdSeminv) relations::seminv(status);
        else if (code == control::cmdInvar) relations::invar(status);
    }

    // Runs the commands in order (a negative status ends the job, as the
    // dispatcher does) and reads the lists back: on a new structure file, or
    // with fresh false on the file the last run left.
    Outcome run(const std::vector<Cmd>& cmds, bool fresh = true) {
        Outcome o;
        start(fresh);
        if (::testing::Test::HasFatalFailure()) return o;
        o.status = runCommands(cmds);
        for (size_t c = 0; c < o.status.size(); ++c) o.result.push_back(control::jobq.result[c + 1]);
        o.listing = listing();
        lists::lstclr();
        if (stored(7)) o.list7 = list7();
        o.have26 = lists::fetchOnePhaseSeminvariants(o.l26, o.reliable26);
        o.have27 = lists::fetchTwoPhaseSeminvariants(o.l27, o.reliable27);
        return o;
    }
};

// The data section's lines for a reflection file of F (or F squared).
inline std::vector<std::string> dataLines(const std::string& cell, const std::string& spac, const std::string& cont,
                                          const std::string& refl, const std::vector<std::string>& more = {}) {
    std::vector<std::string> v = {"cell " + cell, "spac " + spac, "cont " + cont, "refl " + refl};
    v.insert(v.end(), more.begin(), more.end());
    return v;
}

}  // namespace zix::test
