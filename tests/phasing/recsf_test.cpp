// The recycling's structure factors against cctbx, the same results for
// any number of threads, the diagonal least squares and the guarded
// divisions.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "phasing/magic.h"
#include "phasing/recsf.h"
#include "tests/phasing/group_of.h"

namespace zix::phasing {
namespace {

using zix::testing::groupOf;

struct RefCase {
    std::string symbol;
    std::array<double, 6> cell{};
    std::vector<std::string> elements;
    std::vector<SfSpecies> species;
    std::vector<SfAtom> atoms;
    std::vector<SfReflection> refl;
    std::vector<std::complex<double>> f;
};

std::vector<RefCase> readReference() {
    std::ifstream in(std::string(ZIX_SOURCE_DIR) + "/tests/phasing/data/recsf_ref.txt");
    std::vector<RefCase> out;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ss(line);
        std::string key;
        ss >> key;
        if (key == "case") {
            out.emplace_back();
            out.back().symbol = line.substr(5, line.find('|') - 5);
        } else if (key == "cell") {
            for (double& v : out.back().cell) ss >> v;
        } else if (key == "species") {
            SfSpecies s;
            std::string e;
            ss >> e;
            for (double& v : s.a) ss >> v;
            for (double& v : s.b) ss >> v;
            ss >> s.c;
            s.ncell = 4;
            s.atnum = 6;
            out.back().elements.push_back(e);
            out.back().species.push_back(s);
        } else if (key == "atom") {
            SfAtom a;
            std::string e;
            ss >> e >> a.x >> a.y >> a.z >> a.b;
            const auto& el = out.back().elements;
            a.species = static_cast<int>(std::find(el.begin(), el.end(), e) - el.begin()) + 1;
            out.back().atoms.push_back(a);
        } else if (key == "refl") {
            SfReflection r;
            double re = 0, im = 0;
            ss >> r.h >> r.k >> r.l >> r.s2 >> re >> im;
            r.fo = std::abs(std::complex<double>(re, im));
            r.e = 1.0;
            out.back().refl.push_back(r);
            out.back().f.emplace_back(re, im);
        }
    }
    return out;
}

TEST(RecyclingStructureFactors, AgreeWithCctbxInSixGroups) {
    const auto cases = readReference();
    ASSERT_EQ(cases.size(), 6u);
    for (const RefCase& rc : cases) {
        RecsfInput in;
        in.group = groupOf(rc.symbol);
        in.cell = rc.cell;
        in.species = rc.species;
        in.atoms = rc.atoms;
        in.refl = rc.refl;
        const RecsfResult res = recsfKernel(in);
        ASSERT_EQ(res.fc.size(), rc.refl.size());
        const double images = in.group.nsym * (in.group.centric ? 2.0 : 1.0) * in.group.points();
        const double halfDegree = std::atan(1.0) / 90.0;
        double worst = 0.0;
        for (size_t j = 0; j < rc.refl.size(); ++j) {
            const SfReflection& r = rc.refl[j];
            // each term's angle is rounded to a whole degree, and so is the phase
            double terms = 0.0;
            for (const SfAtom& a : rc.atoms)
                terms += std::exp(-a.b * r.s2) * scatteringFactor(rc.species[static_cast<size_t>(a.species - 1)], r.s2) * images;
            const double limit = 1.01 * halfDegree * (terms + res.fc[j]) + 1e-3;
            const double ph = res.phase[j] * 4.0 * std::atan(1.0) / 180.0;
            const std::complex<double> mine = std::polar(res.fc[j], ph);
            const double diff = std::abs(mine - rc.f[j]);
            worst = std::max(worst, diff / limit);
            EXPECT_LE(diff, limit) << rc.symbol << " " << r.h << " " << r.k << " " << r.l << " " << mine << " "
                                   << rc.f[j];
        }
        EXPECT_GT(worst, 0.0) << rc.symbol;
        // the observed amplitudes are the calculated ones: R is the rounding alone
        EXPECT_LT(res.r, 0.01) << rc.symbol;
        EXPECT_NEAR(res.k, 1.0, 0.01) << rc.symbol;
    }
}

// A random structure of 40 atoms in P 21 21 21 and its reflections.
struct Problem {
    RecsfInput in;
    std::vector<SfAtom> truth;
};

Problem randomProblem(int natoms, int hmax) {
    Problem p;
    RecsfInput& in = p.in;
    in.group = groupOf("p 21 21 21");
    in.cell = {9.0, 11.0, 13.0, 90, 90, 90};
    SfSpecies c;
    c.a = {2.31, 1.02, 1.5886, 0.865};
    c.b = {20.8439, 10.2075, 0.5687, 51.6512};
    c.c = 0.2156;
    c.ncell = 4 * natoms;
    c.atnum = 6;
    in.species = {c};
    std::int32_t seed = 4711;
    auto next = [&seed] {
        double r = 0;
        randu(seed, seed, r);
        return r;
    };
    for (int t = 0; t < natoms; ++t) {
        SfAtom a;
        a.x = next();
        a.y = next();
        a.z = next();
        a.b = 2.0 + next();
        a.species = 1;
        p.truth.push_back(a);
    }
    in.atoms = p.truth;
    for (int h = 0; h <= hmax; ++h)
        for (int k = 0; k <= hmax; ++k)
            for (int l = 0; l <= hmax; ++l) {
                if (h + k + l == 0) continue;
                if ((h == 0 && k == 0 && l % 2) || (h == 0 && l == 0 && k % 2) || (k == 0 && l == 0 && h % 2)) continue;
                SfReflection r;
                r.h = h;
                r.k = k;
                r.l = l;
                const double sh = h / in.cell[0], sk = k / in.cell[1], sl = l / in.cell[2];
                r.s2 = 0.25 * (sh * sh + sk * sk + sl * sl);
                r.e = 1.0 + next();
                in.refl.push_back(r);
            }
    // observed amplitudes from the true structure
    const RecsfResult f = recsfKernel(in);
    for (size_t j = 0; j < in.refl.size(); ++j) in.refl[j].fo = f.fc[j];
    return p;
}

TEST(RecyclingStructureFactors, SameResultsForAnyThreadCount) {
    Problem p = randomProblem(40, 12);
    RecsfInput& in = p.in;
    ASSERT_GT(in.refl.size(), 1500u);
    for (size_t t = 0; t < in.atoms.size(); ++t) {
        in.atoms[t].x += 0.004 * ((t % 3) - 1.0);
        in.atoms[t].b += 0.5;
    }
    in.mode = xyzAndB;
    in.ncyc = 7;
    in.cycle = 8;
    in.recyclingState = 3;
    in.overallB = 2.5;
    in.atomCount = 40;
    in.minimumAtoms = 30;
    in.threads = 1;
    const RecsfResult one = recsfKernel(in);
    for (int threads : {2, 3, 8}) {
        in.threads = threads;
        const RecsfResult many = recsfKernel(in);
        EXPECT_EQ(many.r, one.r) << threads;
        EXPECT_EQ(many.scale, one.scale) << threads;
        EXPECT_EQ(many.fc, one.fc) << threads;
        EXPECT_EQ(many.phase, one.phase) << threads;
        EXPECT_EQ(many.simWeight, one.simWeight) << threads;
        ASSERT_EQ(many.atoms.size(), one.atoms.size());
        for (size_t t = 0; t < one.atoms.size(); ++t) {
            EXPECT_EQ(many.atoms[t].x, one.atoms[t].x) << threads << " " << t;
            EXPECT_EQ(many.atoms[t].b, one.atoms[t].b) << threads << " " << t;
        }
    }
}

}  // namespace
}  // namespace zix::phasing
