// The sections that work on the atomic model ("%lsq", "%hydrogen",
// "%update") as the first command after the default job: each makes list 5
// from the solution's peaks the same way, with every atom of list 15 and its
// bonds; "%menu" then reports and exports the refined model. Skipped without
// the measured data sets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include "lists/layout/atoms.h"
#include "lists/liststore.h"
#include "lists/strfile.h"
#include "tests/common/jobrun.h"
#include "tests/common/measured.h"
#include "tests/common/scratch.h"
#include "tests/common/sectionjob.h"

using zix::lists::closeStructureFile;
using zix::lists::fetchList;
using zix::lists::FetchedList;

namespace zix {
namespace {

namespace fs = std::filesystem;
namespace l5 = lists::l5;

// The default job on a measured set, run once per test program; the later
// jobs of a test run on a copy of its structure file.
struct SolvedSet {
    testing::ScratchDir dir;
    int status = -1;
    std::string listing;
};

const SolvedSet& solved(const testing::MeasuredSet& set) {
    static std::map<std::string, std::unique_ptr<SolvedSet>> sets;
    std::unique_ptr<SolvedSet>& s = sets[set.name];
    if (!s) {
        s.reset(new SolvedSet{testing::ScratchDir(std::string("zixpeaks_") + set.name + "_"), -1, std::string()});
        s->dir.write("s.zix", std::string("%structure s\n%initialize\n%job s\n%data\ncell ") + set.cell + "\nspac " +
                                  set.symbol + "\ncont " + set.content + "\nfosq\nrefl " +
                                  testing::measuredFile(set).string() + "\n%continue\n");
        s->status = testing::runProgram(s->dir.dir(), "s.zix", s->dir.file("run.txt"), testing::programPath(), 900);
        s->listing = testing::slurp(s->dir.file("s.out"));
    }
    return *s;
}

const testing::MeasuredSet& measured(const std::string& name) {
    for (const testing::MeasuredSet& m : testing::kMeasuredSets)
        if (name == m.name) return m;
    throw std::runtime_error("no measured set " + name);
}

// A scratch folder with a copy of the solved structure file of a set.
struct Copy {
    explicit Copy(const SolvedSet& s) : dir("zixpeakjob_") { fs::copy_file(s.dir.file("s.bin"), dir.file("s.bin")); }
    testing::ScratchDir dir;
};

// One job on the solved structure; its exit status, listing in `out`.
int job(const Copy& c, const std::string& name, const std::string& body, std::string& out) {
    c.dir.write(name + ".zix", "%structure s\n" + body + "%end\n");
    const int rc = testing::runProgram(c.dir.dir(), name + ".zix", c.dir.file(name + ".txt"), testing::programPath(), 600);
    out = testing::slurp(c.dir.file(name + ".out"));
    return rc;
}

struct Model {
    int atoms = 0, bonds = -1, hydrogens = 0;
};

Model storedModel(const std::string& bin) {
    Model m;
    testing::openStructure(bin);
    if (lists::listPresent(5)) {
        const FetchedList l = fetchList(5);
        const lists::WordView v = l.view();
        m.atoms = static_cast<int>(v.get(l5::kAtomCount));
        for (int k = 1; k <= m.atoms; ++k)
            if (v.at(l5::atomWord(k)).get(l5::atom::kSymbol).substr(0, 2) == "h ") ++m.hydrogens;
        if (v.get(l5::kBondFlag) > 0.5) m.bonds = static_cast<int>(v.at(l5::atomWord(m.atoms + 1)).get(l5::bonds::kCount));
    }
    closeStructureFile();
    return m;
}

// The number after `key` in the last line of the listing that holds it.
double numberAfter(const std::string& text, const std::string& key) {
    const std::size_t p = text.rfind(key);
    return p == std::string::npos ? -1.0 : std::atof(text.c_str() + p + key.size());
}

// "%lsq" first: the refinement starts from the 23 atoms of the solution,
// ends ok without an error, and "%menu" then reports the refined R with the
// atoms of list 5 and writes Fc of the refined model on the scale of Fo.
TEST(ModelFromPeaks, SucroseRefinesTheSolutionAndTheMenuReportsIt) {
    ZIX_SKIP_WITHOUT_MEASURED_DATA();
    const SolvedSet& s = solved(measured("sucrose"));
    ASSERT_EQ(s.status, 0) << s.listing;
    const double solutionR = numberAfter(s.listing, "Final R value using  23 atoms is ");
    ASSERT_GT(solutionR, 0.0);

    Copy c(s);
    std::string out;
    EXPECT_EQ(job(c, "lsq", "%lsq\n", out), 0) << out;
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
    EXPECT_EQ(out.find("g = *"), std::string::npos);
    const Model m = storedModel(c.dir.file("s.bin"));
    EXPECT_EQ(m.atoms, 23);
    EXPECT_GT(m.bonds, 20);

    ASSERT_EQ(job(c, "menu", "%menu\ncalc\n", out), 0) << out;
    const double refinedR = numberAfter(out, "Final R value using  23 atoms is ");
    EXPECT_GT(refinedR, 0.0) << out;
    EXPECT_LT(refinedR, solutionR - 0.5);
    // The file's R and scale: sum |Fo - Fc| / sum Fo as the listing gives it,
    // sum Fc close to sum Fo.
    std::ifstream hkc(c.dir.file("s.hkc"));
    double fo = 0.0, fc = 0.0, diff = 0.0;
    int rows = 0;
    for (std::string line; std::getline(hkc, line);) {
        std::istringstream is(line);
        int h = 0, k = 0, l = 0;
        double a = 0.0, b = 0.0;
        if (line.size() != 44 || !(is >> h >> k >> l >> a >> b)) continue;
        fo += a;
        fc += b;
        diff += std::fabs(a - b);
        ++rows;
    }
    ASSERT_GT(rows, 9000);
    EXPECT_NEAR(100.0 * diff / fo, numberAfter(out, "reflections,  R ="), 0.05);
    EXPECT_LT(100.0 * diff / fo, refinedR + 1.0);
    EXPECT_NEAR(fc / fo, 1.0, 0.06);
}

// ru: the solution's peaks are interleaved with its atoms. Made from the
// peaks, list 5 carries the bonds between atoms, so "%hydrogen" places
// hydrogens and "%update" keeps the bond table; "conn" without a saved
// model is a directive error, not a fault of the structure file.
TEST(ModelFromPeaks, RuKeepsTheBondsOfTheSolution) {
    ZIX_SKIP_WITHOUT_MEASURED_DATA();
    const SolvedSet& s = solved(measured("ru"));
    ASSERT_EQ(s.status, 0) << s.listing;

    Copy h(s);
    std::string out;
    EXPECT_EQ(job(h, "hyd", "%hydrogen\n", out), 0) << out;
    EXPECT_EQ(out.find("Missing connectivity"), std::string::npos) << out;
    const Model withH = storedModel(h.dir.file("s.bin"));
    EXPECT_GT(withH.hydrogens, 20);

    Copy u(s);
    EXPECT_EQ(job(u, "upd", "%update\nend\n", out), 0) << out;
    const Model updated = storedModel(u.dir.file("s.bin"));
    EXPECT_EQ(updated.atoms, withH.atoms - withH.hydrogens);
    EXPECT_GT(updated.bonds, 30);

    Copy n(s);
    EXPECT_EQ(job(n, "conn", "%update\nconn\nend\n", out), 2) << out;
    EXPECT_NE(out.find("no saved copy (list 35)"), std::string::npos) << out;
    EXPECT_EQ(out.find("Garbage"), std::string::npos) << out;
}

// The recycling keeps its overall scale with the peaks: list 5 made from
// them carries it on the scale of list 6, so that the first "%lsq" on ru
// (Wilson scale K about 13) refines from the start instead of computing
// Fc on a scale of 1 (R near 225 %) and a scale pass first.
TEST(ModelFromPeaks, RuRefinementStartsFromTheRecyclingScale) {
    ZIX_SKIP_WITHOUT_MEASURED_DATA();
    const SolvedSet& s = solved(measured("ru"));
    ASSERT_EQ(s.status, 0) << s.listing;
    Copy c(s);
    std::string out;
    job(c, "lsq", "%lsq\ncycl 1\n", out);
    EXPECT_EQ(out.find("Scale refinement requested"), std::string::npos) << out;
    const std::size_t first = out.find("R(F)% ...........");
    ASSERT_NE(first, std::string::npos) << out;
    const double r = std::atof(out.c_str() + first + 17);
    EXPECT_GT(r, 5.0);
    EXPECT_LT(r, 20.0) << out;
}

}  // namespace
}  // namespace zix
