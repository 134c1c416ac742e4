// The data section against counts computed independently (cctbx, see
// tools/datasection_ref.py): reflection files made from known structures,
// and the measured data sets of the shared test-data folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "crystal/rdrefl.h"
#include "datajob.h"
#include "tests/common/measured.h"

using zix::crystal::rflin;

namespace zix::test {
namespace {

// Names are appended to this directly, so the closing slash has to stay.
const std::string kData = std::string(ZIX_SOURCE_DIR) + "/tests/crystal/datasection/data/";

// A line "name [file] 'symbol' a b c alpha beta gamma rest..." split up.
struct RefLine {
    // The extra word stands between the name and the quoted symbol and is empty when the line has
    // none. The cell stays text, ready to be pasted into a directive.
    std::string name, extra, symbol, cell;
    std::istringstream rest;
};

// Fills r from the next line that is neither empty nor a # comment and returns false at the end of
// the file. The symbol contains blanks, so the two single quotes, not blanks, mark where it begins
// and ends.
bool readRef(std::istream& in, RefLine& r) {
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const size_t q1 = line.find('\''), q2 = line.find('\'', q1 + 1);
        r.symbol = line.substr(q1 + 1, q2 - q1 - 1);
        std::istringstream head(line.substr(0, q1));
        head >> r.name;
        // Callers reuse one RefLine. Extraction from an exhausted stream can leave the string as
        // it was, so without this the previous line's word could survive.
        r.extra.clear();
        head >> r.extra;
        std::istringstream tail(line.substr(q2 + 1));
        r.cell.clear();
        for (int i = 0; i < 6; ++i) {
            std::string v;
            tail >> v;
            r.cell += (i ? " " : "") + v;
        }
        std::string rest;
        std::getline(tail, rest);
        // The caller may have read the stream to its end. The new text alone does not reset the
        // end and fail flags, and every later read would fail.
        r.rest.clear();
        r.rest.str(rest);
        return true;
    }
    return false;
}

class Reference : public DataJob {
protected:
    // Long source paths do not fit the reflection directive: a link with a
    // short name in the scratch folder stands for the file.
    std::string link(const std::string& path) {
        // The same short name serves each case. The old link must go first, because create_symlink
        // throws when the name exists; remove deletes the link and leaves its target alone, and
        // accepts a missing one.
        const std::string l = file("in.hkl");
        std::filesystem::remove(l);
        std::filesystem::create_symlink(path, l);
        return l;
    }
};

TEST_F(Reference, KnownStructuresGiveTheIndependentCounts) {
    std::ifstream in(kData + "ref_counts.txt");
    ASSERT_TRUE(in) << kData;
    std::map<std::string, int> missing;
    {
        // If this file cannot be opened the map stays empty, and the look-up by name after the
        // first run stops the test.
        std::ifstream mf(kData + "missing_counts.txt");
        std::string line;
        while (std::getline(mf, line))
            if (!line.empty() && line[0] != '#') {
                std::istringstream ls(line);
                std::string name;
                int n = 0;
                ls >> name >> n;
                missing[name] = n;
            }
    }
    RefLine r;
    int ncase = 0;
    while (readRef(in, r)) {
        ++ncase;
        // Each case needs a new listing and structure file, or text and lists from the case before
        // could satisfy its checks.
        TearDown();
        SetUp();
        int nin = 0, nabs = 0, nuniq = 0, nrestr = 0;
        double rsym = 0.0;
        r.rest >> nin >> nabs >> nuniq >> nrestr >> rsym;
        // Restricted reflections by phase angle, read from words such as 90:12, which gives
        // hist[90] = 12.
        std::map<int, int> hist;
        std::string pair;
        while (r.rest >> pair) hist[std::stoi(pair.substr(0, pair.find(':')))] = std::stoi(pair.substr(pair.find(':') + 1));

        // With "know" the third F field of the format is the phase, after F and sigma.
        const int st = run({"cell " + r.cell, "spac " + r.symbol, "cont c 28 n 4 o 8",
                            "refl " + link(kData + r.name + ".hkl"), "know", "form (3i4,3f8.2)"});
        ASSERT_EQ(st, 0) << r.name << "\n" << listing();
        EXPECT_TRUE(listed(std::to_string(nin) + " input reflections")) << r.name;
        EXPECT_TRUE(listed(std::to_string(nabs) + " systematically absent reflections rejected")) << r.name;
        EXPECT_TRUE(listed(std::to_string(nuniq) + " independent input reflections")) << r.name;
        EXPECT_NEAR(rflin.rsym, rsym, 0.011) << r.name;
        ASSERT_TRUE(missing.count(r.name)) << r.name;
        EXPECT_EQ(rflin.nunobs, missing[r.name]) << r.name;

        // The stored representatives, their restrictions and phases.
        std::map<std::tuple<int, int, int>, std::pair<double, int>> reps;
        std::ifstream rf(kData + r.name + "_reps.txt");
        int h, k, l, ang;
        double ph;
        while (rf >> h >> k >> l >> ph >> ang) reps[{h, k, l}] = {ph, ang};
        // Repeated indices in the file would collapse in the map and show up here as a short
        // count.
        ASSERT_EQ(static_cast<int>(reps.size()), nuniq) << r.name;
        const auto l7 = list7();
        ASSERT_EQ(static_cast<int>(l7.size()), nuniq) << r.name;
        std::map<int, int> got;
        int restricted = 0, phaseoff = 0, repoff = 0, codeoff = 0;
        for (const L7& x : l7) {
            // The look-up is by exact indices: a symmetry equivalent of the expected
            // representative counts as a miss, and its code and phase are then not compared.
            const auto it = reps.find({x.h, x.k, x.l});
            if (it == reps.end()) {
                ++repoff;
                continue;
            }
            const bool centric = x.code() == 13 && it->second.second >= 0;
            // Code 1 leaves the phase free. Other codes stand for an angle of (code - 1) x 15
            // degrees modulo 180: code 7 gives 90, code 13 gives 180 and so 0.
            if (x.code() != 1) {
                ++restricted;
                ++got[((x.code() - 1) * 15) % 180];
            }
            const int want = it->second.second;
            // A negative reference angle means no restriction and must pair with code 1. Otherwise
            // the angles must agree, so 90 needs code 7.
            if ((want < 0) != (x.code() == 1) || (want >= 0 && want != ((x.code() - 1) * 15) % 180)) {
                if (codeoff < 5) std::printf("code %d %d %d: %d want %d\n", x.h, x.k, x.l, x.code(), want);
                ++codeoff;
            }
            // Known phases: the model's phase of the representative (in a
            // centrosymmetric group the phase is rounded to 0 or 180).
            double d = std::fmod(std::fabs(x.phase() - it->second.first), 360.0);
            // Takes the shorter way round the circle: 359 against 1 differs by 358, which becomes
            // 2.
            d = std::min(d, 360.0 - d);
            if (centric && r.symbol.find('/') != std::string::npos) d = std::min(d, std::fabs(d - 180.0));
            if (d > 1.01 && !(centric && r.symbol.find('/') != std::string::npos)) {
                if (phaseoff < 8) std::printf("phase %d %d %d: %d want %.2f\n", x.h, x.k, x.l, x.phase(), it->second.first);
                ++phaseoff;
            }
        }
        EXPECT_EQ(repoff, 0) << r.name;
        EXPECT_EQ(codeoff, 0) << r.name;
        EXPECT_EQ(phaseoff, 0) << r.name;
        EXPECT_EQ(restricted, nrestr) << r.name;
        // Both maps must hold the same angles, so an angle listed with a zero count would fail.
        EXPECT_EQ(got, hist) << r.name;
    }
    // A reference table with no usable lines would skip the loop and pass without this.
    EXPECT_GE(ncase, 6);
}

TEST_F(Reference, MeasuredDataSetsReduceAsComputedIndependently) {
    ZIX_SKIP_WITHOUT_MEASURED_DATA();
    const std::string root = testing::measuredDataDir().string();
    std::ifstream in(kData + "realdata_counts.txt");
    ASSERT_TRUE(in);
    RefLine r;
    while (readRef(in, r)) {
        TearDown();
        SetUp();
        // The folder and its reflection file.
        const std::string fname = r.extra;
        double s2lim = 0;
        int nin = 0, nabs = 0, ns2 = 0, nneg = 0, nuniq = 0;
        r.rest >> s2lim >> nin >> nabs >> ns2 >> nneg >> nuniq;
        const std::string path = root + "/" + r.name + "/" + fname;
        // GTEST_SKIP returns from the test body, so the first absent file also leaves out the
        // remaining data sets.
        if (!std::filesystem::exists(path)) GTEST_SKIP() << path;
        std::vector<std::string> job = {"cell " + r.cell, "spac " + r.symbol, "cont c 40 h 40 o 10",
                                        "refl " + link(path), "fosq"};
        // A limit of 1.98 or more in the table adds no "rhom" line to the job.
        if (s2lim < 1.98) job.push_back("rhom " + std::to_string(s2lim));
        ASSERT_EQ(run(job), 0) << r.name << "\n" << listing();
        EXPECT_EQ(rflin.nin, nin) << r.name;
        EXPECT_EQ(rflin.nabs, nabs) << r.name;
        EXPECT_EQ(rflin.ns2, ns2) << r.name;
        EXPECT_EQ(rflin.nneg, nneg) << r.name;
        EXPECT_EQ(rflin.nind, nuniq) << r.name;
        const std::vector<L7> l7 = list7();
        EXPECT_EQ(static_cast<int>(l7.size()), nuniq) << r.name;
        EXPECT_TRUE(listed("Symmetry equivalent reflections merged")) << r.name;
        // Real sigmas are meaningful, and every count fits its field.
        EXPECT_FALSE(listed("sigma(F) values are meaningless")) << r.name;
        EXPECT_EQ(listing().find("*****"), std::string::npos) << r.name;
        // The merged sigma is the standard error of the weighted mean,
        // sqrt(1 / sum w), as an independent merge gives it (a sample).
        std::map<std::tuple<int, int, int>, float> sig;
        for (const L7& x : l7) sig[{x.h, x.k, x.l}] = x.sig;
        std::ifstream sf(kData + "realdata_sigmas.txt");
        std::string folder;
        int h, k, l, n, checked = 0;
        double want, worst = 0.0;
        for (std::string line; std::getline(sf, line);) {
            std::istringstream is(line);
            // The sample file covers several data sets; lines of other folders and lines that do
            // not parse are passed over.
            if (!(is >> folder >> h >> k >> l >> n >> want) || folder != r.name) continue;
            // Checked before the look-up below, since operator[] would insert a zero sigma for
            // unknown indices.
            ASSERT_TRUE(sig.count({h, k, l})) << r.name << " " << h << " " << k << " " << l;
            const double got = sig[{h, k, l}];
            // Relative deviation: 0.105 against 0.1 gives 0.05, printed below as 5 %. The test
            // itself allows 20 %.
            worst = std::max(worst, std::fabs(got / want - 1.0));
            EXPECT_NEAR(got, want, 0.2 * want) << r.name << " " << h << " " << k << " " << l << " of " << n;
            ++checked;
        }
        // Guards against a sample file that is absent or has too few lines for this folder.
        EXPECT_GT(checked, 50) << r.name;
        std::printf("[ %s ] merged sigmas of %d sample reflections within %.2g %% of sqrt(1/sum w)\n", r.name.c_str(),
                    checked, 100.0 * worst);
    }
}

}  // namespace
}  // namespace zix::test
