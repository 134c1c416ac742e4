// The invariants section on the measured data sets (skipped when the
// test-data folder is absent), with reference phases of the published models
// (tests/jobs/invariants/data/real_*.phases, tools/invar_ref.py): the statistics
// tables show the trend theory predicts.
#include <cstdio>

#include "tests/common/measured.h"
#include "tests/jobs/invariants/invjob.h"

namespace zix::test {
namespace {

using testing::MeasuredSet;

// The numbers of the row of a limit in the first table after a caption.
std::vector<double> row(const std::string& lst, const std::string& caption, const char* limit, size_t from = 0) {
    // A `from` of npos, as when an earlier search failed, makes this search fail too, so the
    // caller gets an empty vector and its size assertion stops the test before any index is used.
    const auto p = lst.find(caption, from);
    if (p == std::string::npos) return {};
    // The newline ties the limit to the start of a line, so its leading blanks must match the
    // listing exactly.
    const auto q = lst.find(std::string("\n") + limit, p);
    if (q == std::string::npos) return {};
    // The limit itself is read first and becomes element 0, so the table's columns count from 1: a
    // line "  1.0  250  90" gives {1.0, 250, 90}. Reading stops at the first token that is not a
    // number.
    std::istringstream is(lst.substr(q + 1, lst.find('\n', q + 1) - q - 1));
    std::vector<double> v;
    double x;
    while (is >> x) v.push_back(x);
    return v;
}

class RealData : public InvJob, public ::testing::WithParamInterface<MeasuredSet> {};

TEST_P(RealData, StatisticsAgainstThePublishedModelFollowTheory) {
    ZIX_SKIP_WITHOUT_MEASURED_DATA();
    const MeasuredSet& s = GetParam();
    const auto phases =
        readPhases(std::string(ZIX_SOURCE_DIR) + "/tests/jobs/invariants/data/real_" + s.name + ".phases");
    // Reflections without a phase are written below with 0.0, so a nearly empty phase file would
    // otherwise go on to give meaningless statistics.
    ASSERT_GT(phases.size(), 1000u);
    // The measured intensities with the model's phases beside them.
    const testing::ScratchDir data("zixinvreal_");
    const fs::path hkl = data.path() / (std::string(s.name) + ".hkl");
    {
        // The enclosing block closes both streams, so the new file is flushed before the job reads
        // it.
        std::ifstream in(testing::measuredFile(s));
        std::ofstream out(hkl);
        std::string line;
        while (std::getline(in, line)) {
            int h = 0, k = 0, l = 0;
            double i = 0, sig = 0;
            if (std::sscanf(line.c_str(), "%4d%4d%4d%8lf%8lf", &h, &k, &l, &i, &sig) < 5) break;
            // The input's own end marker is not copied; one is written after the loop, whichever
            // way the loop ends.
            if (h == 0 && k == 0 && l == 0) break;
            const auto it = phases.find({h, k, l});
            char buf[64];
            // These widths must stay in step with the `form` line given to the job: 3 x 4 + 2 x 12
            // + 8 = 44 characters, within the buffer.
            std::snprintf(buf, sizeof buf, "%4d%4d%4d%12.2f%12.2f%8.1f\n", h, k, l, i, sig,
                          it == phases.end() ? 0.0 : it->second);
            out << buf;
        }
        out << "   0   0   0\n";
    }
    Case c{s.name, s.symbol, s.cell, s.content, "", s.centric ? 1 : 0};
    const int rc = runCase(c, {}, hkl.string(), "fosq\nknow\nform (3i4,2f12.2,f8.1)\n");
    ASSERT_EQ(rc, 0) << listing_.substr(listing_.size() > 3000 ? listing_.size() - 3000 : 0);

    // Triplets: the share of right signs at |g| >= 0 and at a higher limit.
    const std::string tripCaption = "Triplets statistic";
    const std::string quartCaption = "Negative quartets statistic";
    // The quartet rows are searched for from here on, so that a table with the same caption
    // earlier in the listing is not taken.
    const auto qpos = listing_.find("negative quartets found among");
    if (s.centric) {
        const auto r0 = row(listing_, tripCaption, "  0.0");
        const auto r1 = row(listing_, tripCaption, "  1.0");
        ASSERT_GE(r0.size(), 7u);
        ASSERT_GE(r1.size(), 4u);
        std::cout << "[ " << s.name << " ] triplets g>=0: " << r0[1] << " positive " << r0[3] << " % right, " << r0[4]
                  << " negative " << r0[6] << " % right; g>=1: " << r1[1] << " positive " << r1[3] << " %\n";
        EXPECT_GT(r0[3], 80.0);
        // A higher limit keeps the more reliable triplets, so their share of right signs must not
        // fall.
        EXPECT_GE(r1[3], r0[3]);
        const auto q0 = row(listing_, "number of relations(nr)", "  0.0", qpos);
        ASSERT_GE(q0.size(), 7u);
        std::cout << "[ " << s.name << " ] negative quartets (improved, g<=0): " << q0[4] << ", " << q0[6]
                  << " % right\n";
        EXPECT_GT(q0[6], 50.0);
    } else {
        // Here column 2 is the percentage and column 3 the mean phase error, unlike the centric
        // table, whose percentage is in column 3.
        const auto r0 = row(listing_, tripCaption, "  0.0");
        const auto r1 = row(listing_, tripCaption, "  1.2");
        ASSERT_GE(r0.size(), 4u);
        ASSERT_GE(r1.size(), 4u);
        std::cout << "[ " << s.name << " ] triplets g>=0: " << r0[1] << " positive " << r0[2] << " % right, <|phi|> "
                  << r0[3] << "; g>=1.2: " << r1[1] << ", " << r1[2] << " %, <|phi|> " << r1[3] << "\n";
        EXPECT_GT(r0[2], 70.0);
        EXPECT_GE(r1[2], r0[2]);
        EXPECT_LE(r1[3], r0[3]);
        const auto q0 = row(listing_, "number of relationships(nr)", "  0.0", qpos);
        ASSERT_GE(q0.size(), 7u);
        std::cout << "[ " << s.name << " ] negative quartets (improved, g<=0): " << q0[4] << ", " << q0[5]
                  << " % right, <|phi|> " << q0[6] << "\n";
        // 50 % is what chance would give.
        EXPECT_GT(q0[5], 50.0);
    }
    (void)quartCaption;
}

INSTANTIATE_TEST_SUITE_P(Sets, RealData, ::testing::ValuesIn(testing::kMeasuredSets), testing::measuredSetName);

}  // namespace
}  // namespace zix::test
