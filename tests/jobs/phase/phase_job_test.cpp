// The "phase" command in whole jobs on generated structures with reference
// phases (tests/jobs/phase/*.hkl, written by tools/phase_testdata.py): the
// sets of phases in list 16 with the table of sets, the phase error of the
// best set, and the same listing and list for any number of threads.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "lists/layout/normalized.h"
#include "lists/liststore.h"
#include "lists/refl_lists.h"
#include "lists/strfile.h"
#include "tests/common/jobrun.h"
#include "tests/common/scratch.h"

using zix::lists::lstclr;
using zix::lists::nxtl7;
using zix::lists::opnl16;
using zix::lists::opnl7;
using zix::lists::rdset;
using zix::lists::rflrd;
using zix::lists::closeStructureFile;
using zix::lists::openStructureFile;
using zix::platform::Word;

namespace {

namespace fs = std::filesystem;
using namespace zix;

struct Structure {
    const char* name;
    const char* cell;
    const char* symbol;
    const char* content;
    bool centric;
    // Origin shifts tried along x, y and z: k/n of the edge for k < n
    // (72 along a polar axis, where an acentric set may take any origin).
    std::array<int, 3> originSteps{2, 72, 2};
    bool handFixed = false;  // the group fixes the enantiomorph (its mirror image is another group)
};

const Structure kStructures[] = {
    {"rand_p21c", "9.1180 11.8533 15.5005 90.000 109.000 90.000", "p 21/c", "c 64 n 8 o 16", true, {2, 2, 2}},
    {"rand_p21", "7.0106 9.1138 11.9181 90.000 109.000 90.000", "p 21", "c 28 n 4 o 8", false},
    {"rand_p-1", "7.6416 9.9341 12.9908 83.000 109.000 129.000", "p -1", "c 32 o 8", true, {2, 2, 2}},
    // shifts of 90 and 270 degrees in the relations
    {"rand_p41", "8.4011 8.4011 14.2819 90.000 90.000 90.000", "p 41", "c 40 n 8 o 8", false, {2, 2, 72}, true},
    // shifts of 120 and 240, of 60, and of 90 degrees with a two-fold axis
    {"rand_p31", "8.0078 8.0078 13.6133 90.000 90.000 120.000", "p 31", "c 30 n 6 o 6", false, {3, 3, 72}, true},
    {"rand_p61", "9.3099 9.3099 15.8269 90.000 90.000 120.000", "p 61", "c 48 n 6 o 12", false, {1, 1, 72}, true},
    {"rand_p43212", "9.7672 9.7672 16.6042 90.000 90.000 90.000", "p 43 21 2", "c 64 n 8 o 16", false, {2, 2, 2},
     true},
    // centred, with a glide plane and a quarter-turn screw axis
    {"rand_i41a", "12.3059 12.3059 20.9200 90.000 90.000 90.000", "i 41/a", "c 128 n 16 o 32", true, {2, 2, 2}},
};

// Folded difference of two phases, 0..180.
int fold(double d) {
    int a = static_cast<int>(std::lround(std::fabs(std::fmod(d, 360.0))));
    return a > 180 ? 360 - a : a;
}

// One stored set with the reflections it phases.
struct PhaseSet {
    std::vector<std::array<int, 3>> hkl;
    std::vector<int> ref, phase;
    std::vector<float> weight;
};

class PhaseJob : public ::testing::Test {
protected:
    // Runs data (with the reference phases), normal, invariants,
    // seminvariants and phase with the given phase directives.
    int run(const Structure& s, const std::string& phaseDirs, const char* threads = nullptr,
            const std::string& normalDirs = "") {
        scratch_ = std::make_unique<zix::testing::ScratchDir>("zixphase_");
        dir_ = scratch_->path();
        fs::create_symlink(std::string(ZIX_SOURCE_DIR) + "/tests/jobs/phase/" + s.name + ".hkl", dir_ / "r.hkl");
        fs::create_symlink(std::string(ZIX_SOURCE_DIR) + "/tests/jobs/phase/" + s.name + ".frag", dir_ / "p.frag");
        std::ofstream(dir_ / "t.zix") << "%structure t\n%initialize\n%job " << s.name << "\n%data\ncell " << s.cell
                                      << "\nspac " << s.symbol << "\ncont " << s.content
                                      << "\nfosq\nknow\nform (3i4,2f8.2,f8.1)\nrefl r.hkl\n%normal\n" << normalDirs
                                      << "%invariants\n%seminvariants\n%phase\n"
                                      << phaseDirs << "%end\n";
        if (threads)
            ::setenv("ZIX97_THREADS", threads, 1);
        else
            ::unsetenv("ZIX97_THREADS");
        const int rc = zix::testing::runProgram(dir_.string(), "t.zix", (dir_ / "out.txt").string(), zix::testing::programPath(), 240);
        ::unsetenv("ZIX97_THREADS");
        std::stringstream ss;
        ss << std::ifstream(dir_ / "t.out").rdbuf();
        listing_ = ss.str();
        return rc;
    }

    // The listing without the lines that carry the date and time of the run.
    std::string timeless() const {
        static const std::regex stamp(R"([ 0-9]?[0-9]/[ 0-9]?[0-9]/[0-9]{4}|(^| )At +[ 0-9]?[0-9]:[ 0-9][0-9]:[ 0-9][0-9])");
        std::stringstream in(listing_), out;
        std::string line;
        while (std::getline(in, line))
            if (!std::regex_search(line, stamp)) out << line << "\n";
        return out.str();
    }

    // Every word of list 16 (header and sets) and the best set.
    std::vector<int> list16(PhaseSet* best = nullptr, std::vector<PhaseSet>* all = nullptr) {
        std::string title(80, ' ');
        int init = 0, st = 0;
        openStructureFile((dir_ / "t.bin").string(), false, title, init, st);
        EXPECT_EQ(st, 0);
        lstclr();
        std::vector<int> words;
        int count = 0, nref = 0, nzro = 0, p25 = 0, p26 = 0;
        opnl7(count, nref, nzro, p25, p26);
        std::vector<std::array<int, 3>> hkl;
        std::vector<int> ref;
        namespace got = lists::l7::read;
        std::array<Word, got::kLength> r{};
        const lists::WordView rec(r);
        for (int i = 0; i < count && nxtl7(r) == 0; ++i) {
            hkl.push_back({rec.get(got::kIndex[0]), rec.get(got::kIndex[1]), rec.get(got::kIndex[2])});
            const int w5 = rec.get(got::kPhase);
            ref.push_back((std::abs(w5) & 32767) / 32);
        }
        std::vector<Word> a1(300), a2(300);
        int nsets = 0;
        if (opnl16(a1, a2, nsets) == 0) {
            const int m = rflrd.l16.m;
            std::vector<Word> fom(11);
            std::vector<float> w(static_cast<size_t>(m));
            std::vector<int> p(static_cast<size_t>(m));
            for (int k = 0; k < nsets; ++k) {
                words.push_back(static_cast<int>(a1[static_cast<size_t>(k)].bits));
                words.push_back(static_cast<int>(a2[static_cast<size_t>(k)].bits));
                const int slot = static_cast<int>(a2[static_cast<size_t>(k)].r());
                rdset(slot, fom, w, p);
                for (const Word& f : fom) words.push_back(static_cast<int>(f.bits));
                for (int j = 0; j < m; ++j) {
                    words.push_back(p[static_cast<size_t>(j)]);
                    words.push_back(static_cast<int>(std::lround(w[static_cast<size_t>(j)] * 1e6)));
                }
                PhaseSet set{{hkl.begin(), hkl.begin() + m}, {ref.begin(), ref.begin() + m}, p, w};
                if (k == 0 && best) *best = set;
                if (all) all->push_back(set);
            }
        }
        closeStructureFile();
        return words;
    }

    // The traced trial's record sits inside its print-all listing, between
    // the weights it starts from and its figures: each cycle's accepted
    // phases (as many as the cycle's count of determined phases, each with
    // its folded difference to the reference phase), the cycles' errors,
    // then every reflection's final phase.
    void checkTrace(int trial) {
        const std::string head = "     trial no." + std::string(trial < 10 ? "   " : "  ") + std::to_string(trial) + "   starting set phases";
        const size_t from = listing_.find(head);
        ASSERT_NE(from, std::string::npos);
        const size_t to = listing_.find("numerators and denominators of phase dependant foms", from);
        ASSERT_NE(to, std::string::npos);
        EXPECT_EQ(listing_.find(" ncycl=", 0), listing_.find(" ncycl=", from)) << "another trial traced";
        EXPECT_EQ(listing_.find(" ncycl=", to), std::string::npos) << "another trial traced";
        std::stringstream in(listing_.substr(from, to - from));
        static const std::regex step(R"( code,jcris = *(\d+) +\d+ fasi +(\d+) +(\d+) +(\d+) .*)");
        static const std::regex cycle(R"( ncycl= +(\d+) nnn= +(\d+) alpham= +[0-9.]+ error= +([0-9.]+) w-error= +[0-9.]+ det\.phases= +(\d+) max alfa= +[0-9.]+)");
        static const std::regex start(R"( *\d+\) +\d+ +\d+ [01]( .*)?)");
        static const std::regex end(R"( *\d+\) +\d+ +\d+ +-?[0-9.]+ [012]( .*)?)");
        std::string line;
        int steps = 0, cycles = 0, starts = 0, ends = 0;
        double sum = 0.0;
        std::smatch m;
        while (std::getline(in, line)) {
            if (std::regex_match(line, m, step)) {
                const int ref = std::stoi(m[2]), phi = std::stoi(m[3]), diff = std::stoi(m[4]);
                EXPECT_EQ(diff, fold(phi - ref)) << line;
                sum += diff;
                ++steps;
            } else if (std::regex_match(line, m, cycle)) {
                ++cycles;
                EXPECT_EQ(std::stoi(m[1]), cycles);
                EXPECT_EQ(std::stoi(m[4]), steps) << line;
                if (steps > 0) {
                    EXPECT_NEAR(std::stod(m[3]), sum / steps, 0.0015) << line;
                }
                steps = 0;
                sum = 0.0;
            } else if (cycles == 0 && std::regex_match(line, start)) {
                ++starts;
            } else if (cycles > 0 && std::regex_match(line, end)) {
                ++ends;
            }
        }
        EXPECT_GT(starts, 0);
        EXPECT_GT(cycles, 2);
        EXPECT_EQ(steps, 0) << "accepted phases after the last cycle";
        EXPECT_GT(ends, 0);
    }

    std::unique_ptr<zix::testing::ScratchDir> scratch_;  // the folder of the last run
    fs::path dir_;
    std::string listing_;
};

// Mean phase error of a set for the origin (and, acentric, the
// enantiomorph unless the group fixes it) that fits it best: the sets may
// choose any permissible origin, the reference phases stand at the model's.
double originFreeError(const PhaseSet& s, bool centric, const std::array<int, 3>& steps, bool handFixed = false) {
    double best = 1e9;
    for (int sx = 0; sx < steps[0]; ++sx)
        for (int sy = 0; sy < steps[1]; ++sy)
            for (int sz = 0; sz < steps[2]; ++sz)
                for (int hand = 0; hand < (centric || handFixed ? 1 : 2); ++hand) {
                    double sum = 0.0;
                    int n = 0;
                    for (size_t j = 0; j < s.phase.size(); ++j) {
                        if (s.weight[j] <= 0.01f || s.phase[j] == 0) continue;
                        const auto& h = s.hkl[j];
                        const double shift = 360.0 * (h[0] * static_cast<double>(sx) / steps[0] +
                                                       h[1] * static_cast<double>(sy) / steps[1] +
                                                       h[2] * static_cast<double>(sz) / steps[2]);
                        const double mine = hand ? -s.phase[j] : s.phase[j];
                        sum += fold(mine - s.ref[j] - shift);
                        ++n;
                    }
                    if (n > 0) best = std::min(best, sum / n);
                }
    return best;
}

TEST_F(PhaseJob, BestSetOfGeneratedStructuresHasASmallPhaseError) {
    for (const Structure& s : kStructures) {
        SCOPED_TRACE(s.name);
        ASSERT_EQ(run(s, ""), 0);
        EXPECT_NE(listing_.find("***   tangent formula section   ***"), std::string::npos);
        EXPECT_NE(listing_.find("set  (trial)   mabs  alcomb pscomb R(x,y) cphase  cfom  nund  error  w-err"),
                  std::string::npos);
        EXPECT_NE(listing_.find(" error using "), std::string::npos);
        PhaseSet best;
        const std::vector<int> words = list16(&best);
        ASSERT_FALSE(words.empty());
        ASSERT_FALSE(best.phase.empty());
        const double err = originFreeError(best, s.centric, s.originSteps, s.handFixed);
        std::printf("%s: best set's mean phase error %.1f degrees\n", s.name, err);
        EXPECT_LT(err, 40.0);
    }
}

TEST_F(PhaseJob, RandomStartsGiveTheSameSetsForAnyNumberOfThreads) {
    const Structure& s = kStructures[1];
    std::string first;
    std::vector<int> firstList;
    for (const char* threads : {"1", "2", "8"}) {
        SCOPED_TRACE(threads);
        // with the print-all listing of every trial, the phases of trial 3
        // and the refinement of trial 5 traced
        ASSERT_EQ(run(s, "rand\nmaxt 24\nminf 2.0\ntest\nall\ntria 3\nset 5\n", threads), 0);
        const std::vector<int> words = list16();
        ASSERT_FALSE(words.empty());
        EXPECT_NE(listing_.find("the total number of trials will be   24"), std::string::npos);
        EXPECT_NE(listing_.find("     trial no.  24   starting set phases"), std::string::npos);
        EXPECT_NE(listing_.find("numerators and denominators of phase dependant foms"), std::string::npos);
        EXPECT_NE(listing_.find("    trial no.  24   error ="), std::string::npos);
        std::string heading = "\n ";
        for (int k = 0; k < 4; ++k) heading += "   code    h   k  l  phi alpha";
        const size_t listed = listing_.find(heading + "\n");
        EXPECT_NE(listed, std::string::npos);
        EXPECT_EQ(listing_.find(heading + "\n", listed + 1), std::string::npos);
        ASSERT_NO_FATAL_FAILURE(checkTrace(5));
        if (first.empty()) {
            first = timeless();
            firstList = words;
        } else {
            EXPECT_EQ(timeless(), first);
            EXPECT_EQ(words, firstList);
        }
    }
}

// "mixe" stores random sets in list 17 and queues a restart from the best
// of them ("numb 1"): five new symbols, the other stored phases as starting
// phases; the restarted series keeps a good set.
TEST_F(PhaseJob, RestartFromAStoredSetKeepsItsPhases) {
    const Structure& s = kStructures[1];
    ASSERT_EQ(run(s, "mixe\nminf 0.5\n"), 0);
    EXPECT_NE(listing_.find(" set di fasi numero =       1"), std::string::npos);
    const size_t restart = listing_.find(" numset,nono,fom=");
    ASSERT_NE(restart, std::string::npos);
    // the five ranked reflections before it
    const std::regex ranked(R"(\n {3} {4}5 +[0-9]+ +-?[0-9]+ +-?[0-9]+ +-?[0-9]+ +[0-9]+\.[0-9]{2}\n)");
    EXPECT_TRUE(std::regex_search(listing_.substr(0, restart), ranked));
    EXPECT_NE(listing_.find("the total number of permutations is", restart), std::string::npos);
    PhaseSet best;
    ASSERT_FALSE(list16(&best).empty());
    const double err = originFreeError(best, s.centric, s.originSteps);
    std::printf("%s restarted: best set's mean phase error %.1f degrees\n", s.name, err);
    EXPECT_LT(err, 40.0);
}

// Eight of the twenty atoms given to the normalization as a partial
// structure: the phase section estimates every phase from it (listed
// against the reference phases), starts from the best estimates and a few
// symbols, and phases the structure better than without it.
TEST_F(PhaseJob, PartialStructurePhasesBetterThanWithout) {
    const Structure& s = kStructures[1];
    // every trial is run and the ten best sets are kept
    auto meanOfSets = [&](std::vector<PhaseSet>& sets) {
        double sum = 0.0;
        for (const PhaseSet& p : sets) sum += originFreeError(p, s.centric, s.originSteps);
        return sets.empty() ? 180.0 : sum / static_cast<double>(sets.size());
    };
    ASSERT_EQ(run(s, "minf 2.0\n"), 0);
    std::vector<PhaseSet> plain;
    ASSERT_FALSE(list16(nullptr, &plain).empty());
    const double without = meanOfSets(plain);

    ASSERT_EQ(run(s, "minf 2.0\n", nullptr, "part p.frag\n"), 0);
    const size_t proc = listing_.find(" partial structure procedure");
    ASSERT_NE(proc, std::string::npos);
    // the error tables against the reference phases, each over the
    // reflections in the order of their reliability: the partial phases
    // alone; the reference phases carried round the triplets with the
    // partial structure, then with the triplets' coefficients alone (each
    // reflection's estimate from the reference phases of its partners);
    // the estimates from the partial structure and the triplets
    // (the 50 most reliable come out better than the 50 least)
    struct Table {
        const char* what;
        double maxAll;  // largest mean error over all reflections
    };
    const Table tables[] = {{"partial phases", 50.0},
                            {"reference phases, with the partial structure", 15.0},
                            {"reference phases, coefficients alone", 15.0},
                            {"estimates", 60.0}};
    const size_t known = listing_.find("Known phases used", proc);
    ASSERT_NE(known, std::string::npos);
    std::vector<std::array<double, 5>> means, counts;
    for (size_t at = listing_.find(" (err)    =", proc); at < known;
         at = listing_.find(" (err)    =", at + 1)) {
        std::array<double, 5> m{}, c{};
        std::istringstream line(listing_.substr(at + 12, 35));
        for (double& v : m) line >> v;
        std::istringstream n(listing_.substr(listing_.find(" no. refl.=", at) + 11, 35));
        for (double& v : c) n >> v;
        means.push_back(m);
        counts.push_back(c);
    }
    ASSERT_EQ(means.size(), std::size(tables));
    for (size_t k = 0; k < means.size(); ++k) {
        SCOPED_TRACE(tables[k].what);
        EXPECT_LT(means[k][0], tables[k].maxAll);
        EXPECT_LT(means[k][1], means[k][4]);
        // all, first 50, first 100, last 100, last 50 of every phased reflection
        EXPECT_EQ(counts[k], (std::array<double, 5>{counts[0][0], 50, 100, 100, 50}));
    }
    EXPECT_LE(means[3][0], means[0][0]);
    std::vector<PhaseSet> partial;
    ASSERT_FALSE(list16(nullptr, &partial).empty());
    const double with = meanOfSets(partial);
    std::printf("%s: mean phase error of the stored sets %.1f degrees without, %.1f with the partial structure\n",
                s.name, without, with);
    EXPECT_LT(with, without);
}

}  // namespace
