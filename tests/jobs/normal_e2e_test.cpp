// The program itself on "data" and "normal": the shipped example and the
// measured data sets (skipped when that folder is absent), against cctbx's
// Wilson plot on the same merged reflections (tests/relations/normal/data/real_ref.txt,
// written by tools/normal_realref.py).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lists/refl_lists.h"
#include "lists/strfile.h"
#include "tests/common/jobrun.h"
#include "tests/common/measured.h"
#include "tests/common/scratch.h"

using zix::lists::nxtl7;
using zix::lists::opnl7;
using zix::lists::closeStructureFile;
using zix::lists::openStructureFile;
using zix::platform::Word;

namespace zix {
namespace {

namespace fs = std::filesystem;

struct Ref {
    double b = 0, e2m1 = 0, e2m1at1 = 0, meane2 = 0;
    int n = 0;
};

std::map<std::string, Ref> refs() {
    std::map<std::string, Ref> out;
    std::ifstream in(std::string(ZIX_SOURCE_DIR) + "/tests/relations/normal/data/real_ref.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream is(line);
        std::string name;
        Ref r;
        if (is >> name >> r.b >> r.e2m1 >> r.e2m1at1 >> r.meane2 >> r.n) out[name] = r;
    }
    return out;
}

// The first number after a label on the listing.
double after(const std::string& lst, const std::string& label) {
    const auto p = lst.find(label);
    if (p == std::string::npos) return -999.0;
    std::istringstream is(lst.substr(p + label.size()));
    double v = -999.0;
    is >> v;
    return v;
}

struct Set {
    const char* name;
    const char* file;  // relative to the test-data folder, or "@" + project path
    const char* cell;
    const char* symbol;
    const char* content;
    bool fsq;
};

// The shipped example and the measured data sets (their intensities are F squared).
std::vector<Set> sets() {
    std::vector<Set> out = {
        {"example", "@examples/example.hkl", "7.9754 10.7302 14.8455 90 101.547 90", "p 21/c", "c 60 h 60 n 4 o 8",
         true}};
    for (const testing::MeasuredSet& m : testing::kMeasuredSets) out.push_back({m.name, m.file, m.cell, m.symbol, m.content, true});
    return out;
}

// A case prints as its name (gtest would otherwise print the bytes of the struct).
void PrintTo(const Set& s, std::ostream* os) { *os << s.name; }

// Whether a set is one of the measured data sets.
bool measured(const Set& s) { return s.file[0] != '@'; }

// The reflection file of a set.
std::string sourceOf(const Set& s) {
    if (!measured(s)) return std::string(ZIX_SOURCE_DIR) + "/" + (s.file + 1);
    return (testing::measuredDataDir() / s.file).string();
}

class DataAndNormal : public ::testing::TestWithParam<Set> {};

TEST_P(DataAndNormal, WilsonBAndStatisticsAgreeWithCctbx) {
    const Set& s = GetParam();
    if (measured(s)) {
        ZIX_SKIP_WITHOUT_MEASURED_DATA();
    }
    const std::string src = sourceOf(s);
    const auto all = refs();
    ASSERT_TRUE(all.count(s.name)) << s.name;
    const Ref& ref = all.at(s.name);

    const testing::ScratchDir scratch("zixnrm_e2e_");
    const fs::path dir = scratch.path();
    fs::create_symlink(src, dir / "r.hkl");
    {
        std::ofstream job(dir / "t.zix");
        job << "%structure t\n%initialize\n%job " << s.name << "\n%data\ncell " << s.cell << "\nspac " << s.symbol
            << "\ncont " << s.content << "\n"
            << (s.fsq ? "fosq\n" : "") << "refl r.hkl\n%normal\n%end\n";
    }
    const int rc = testing::runProgram(dir.string(), "t.zix", (dir / "out.txt").string());
    ASSERT_GE(rc, 0);
    std::stringstream ss;
    ss << std::ifstream(dir / "t.out").rdbuf();
    const std::string lst = ss.str();
    EXPECT_EQ(WEXITSTATUS(rc), 0) << lst.substr(lst.size() > 3000 ? lst.size() - 3000 : 0);

    const double b = after(lst, "b(iso) =");
    const double e2 = after(lst, "      E**2    ");
    const double e2m1 = after(lst, "mod(E**2-1)");
    EXPECT_EQ(e2, 1.0);
    // The two fits use different shells: B within 1 A^2.
    EXPECT_NEAR(b, ref.b, 1.0) << s.name;
    // Against cctbx's E values brought to the same mean of E^2 = 1.
    EXPECT_NEAR(e2m1, ref.e2m1at1, 0.05) << s.name;
    std::cout << "[ " << s.name << " ] B " << b << " (cctbx " << ref.b << "), mean |E^2-1| " << e2m1 << " (cctbx "
              << ref.e2m1 << ", at mean E^2 = 1: " << ref.e2m1at1 << ")\n";

    // The same reflections: list 7 holds the merged unique set.
    std::string title(80, ' ');
    int init = 0, st = 0;
    openStructureFile((dir / "t.bin").string(), false, title, init, st);
    ASSERT_EQ(st, 0);
    int count = 0, nref = 0, nzro = 0, p25 = 0, p26 = 0;
    opnl7(count, nref, nzro, p25, p26);
    closeStructureFile();
    EXPECT_EQ(count, ref.n) << s.name;
}

INSTANTIATE_TEST_SUITE_P(Sets, DataAndNormal, ::testing::ValuesIn(sets()),
                         [](const ::testing::TestParamInfo<Set>& i) { return std::string(i.param.name); });

// The reflections of a set as F squared and sigma(F squared); the example's
// amplitudes become intensities with some weak ones negative, each with a
// Friedel mate.
struct Obs {
    int h, k, l;
    double v, s;
};

std::vector<Obs> readObs(const Set& s, const std::string& path) {
    std::vector<Obs> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        line.resize(std::max<size_t>(line.size(), 28), ' ');
        Obs o{};
        try {
            o = {std::stoi(line.substr(0, 4)), std::stoi(line.substr(4, 4)), std::stoi(line.substr(8, 4)),
                 std::stod(line.substr(12, 8)), std::stod(line.substr(20, 8))};
        } catch (...) {
            continue;
        }
        if (o.h == 0 && o.k == 0 && o.l == 0) break;
        if (!s.fsq) {
            // With a Friedel mate measured a little higher, so that the
            // merge weights matter.
            const double sv = 2.0 * o.v * o.s + o.s * o.s;
            o = {o.h, o.k, o.l, o.v * o.v - 0.3 * sv, sv};
            out.push_back({-o.h, -o.k, -o.l, o.v + 0.6 * sv, 1.5 * sv});
        }
        out.push_back(o);
    }
    return out;
}

struct ScaledRun {
    std::string stats;       // the final statistics up to the F limits
    double b = 0.0;
    std::vector<std::array<float, 4>> l7;  // h, k, l, E in list order
};

ScaledRun runScaled(const Set& s, const std::vector<Obs>& obs, double scale) {
    ScaledRun r;
    const testing::ScratchDir scratch("zixnrm_scale_");
    const fs::path dir = scratch.path();
    {
        std::ofstream out(dir / "r.hkl");
        char buf[96];
        for (const Obs& o : obs) {
            std::snprintf(buf, sizeof buf, "%4d%4d%4d%20.8f%20.8f\n", o.h, o.k, o.l, o.v * scale, o.s * scale);
            out << buf;
        }
        std::ofstream job(dir / "t.zix");
        job << "%structure t\n%initialize\n%job scaled\n%data\ncell " << s.cell << "\nspac " << s.symbol << "\ncont "
            << s.content << "\nfosq\nform (3i4,2f20.8)\nrefl r.hkl\n%normal\n%end\n";
    }
    const int rc = testing::runProgram(dir.string(), "t.zix", (dir / "out.txt").string());
    EXPECT_EQ(rc, 0) << s.name << " x " << scale;
    std::stringstream ss;
    ss << std::ifstream(dir / "t.out").rdbuf();
    const std::string lst = ss.str();
    r.b = after(lst, "b(iso) =");
    const size_t a = lst.find("***   Final statistics section"), z = lst.find("Number and percentage", a);
    if (a != std::string::npos && z != std::string::npos) r.stats = lst.substr(a, z - a);
    EXPECT_EQ(lst.find("meaningless"), std::string::npos) << s.name << " x " << scale;
    std::string title(80, ' ');
    int init = 0, st = 0;
    openStructureFile((dir / "t.bin").string(), false, title, init, st);
    EXPECT_EQ(st, 0);
    int count = 0, nref = 0, nzro = 0, p25 = 0, p26 = 0;
    opnl7(count, nref, nzro, p25, p26);
    std::array<Word, 9> w{};
    for (int i = 0; i < count && nxtl7(w) == 0; ++i)
        r.l7.push_back({static_cast<float>(w[0].i()), static_cast<float>(w[1].i()), static_cast<float>(w[2].i()), w[3].r()});
    closeStructureFile();
    return r;
}

// The numbers of two listing texts, word by word.
void sameNumbers(const std::string& a, const std::string& b, const std::string& what) {
    std::istringstream ia(a), ib(b);
    std::string wa, wb;
    int n = 0;
    while (ia >> wa) {
        ASSERT_TRUE(ib >> wb) << what;
        char* ea = nullptr;
        char* eb = nullptr;
        const double va = std::strtod(wa.c_str(), &ea), vb = std::strtod(wb.c_str(), &eb);
        if (*ea == 0 && *eb == 0 && ea != wa.c_str()) {
            EXPECT_NEAR(va, vb, 1.5e-3 + 1e-3 * std::fabs(va)) << what << " word " << n;
        } else {
            EXPECT_EQ(wa, wb) << what << " word " << n;
        }
        ++n;
    }
    EXPECT_FALSE(ib >> wb) << what;
}

class ScaledData : public ::testing::TestWithParam<Set> {};

TEST_P(ScaledData, ScaleOfTheInputChangesNeitherBNorE) {
    const Set& s = GetParam();
    if (measured(s)) {
        ZIX_SKIP_WITHOUT_MEASURED_DATA();
    }
    const std::string src = sourceOf(s);
    const std::vector<Obs> obs = readObs(s, src);
    ASSERT_GT(obs.size(), 1000u);
    const ScaledRun one = runScaled(s, obs, 1.0);
    ASSERT_FALSE(one.stats.empty());
    for (double scale : {0.01, 100.0}) {
        const ScaledRun x = runScaled(s, obs, scale);
        const std::string what = std::string(s.name) + " x " + std::to_string(scale);
        EXPECT_NEAR(x.b, one.b, 1e-3) << what;
        sameNumbers(one.stats, x.stats, what);
        // The same order: a reflection may change places only with others of
        // the same E to the listing's three decimals.
        ASSERT_EQ(x.l7.size(), one.l7.size()) << what;
        std::map<std::array<float, 3>, size_t> where;
        for (size_t i = 0; i < one.l7.size(); ++i) where[{one.l7[i][0], one.l7[i][1], one.l7[i][2]}] = i;
        int moved = 0, ties = 0;
        for (size_t i = 0; i < x.l7.size(); ++i) {
            EXPECT_NEAR(x.l7[i][3], one.l7[i][3], 1e-3) << what << " record " << i;
            const auto at = where.find({x.l7[i][0], x.l7[i][1], x.l7[i][2]});
            ASSERT_NE(at, where.end()) << what << " record " << i;
            if (at->second == i) continue;
            ++ties;
            if (std::fabs(one.l7[at->second][3] - one.l7[i][3]) > 1e-3) ++moved;
        }
        EXPECT_EQ(moved, 0) << what << " (" << ties << " places taken by reflections of equal E)";
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, ScaledData, ::testing::ValuesIn(sets()),
                         [](const ::testing::TestParamInfo<Set>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace zix
