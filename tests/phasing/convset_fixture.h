// Inputs of the convergence set-up for the tests: space groups from their
// symbols, and a generated structure of equal point atoms in P-1 or P1 with
// its strongest reflections, reference phases and triplets as list 8 holds
// them.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "crystal/spacegroup.h"
#include "lists/symmetry.h"
#include "phasing/convset.h"
#include "phasing/magic.h"
#include "tests/phasing/group_of.h"

namespace zix::testing {

using phasing::ConvsetInput;
using phasing::PhaseGroup;
using phasing::NormalizedReflection;
using phasing::packRelation;

// A generated structure with its set-up input.
struct Generated {
    ConvsetInput in;
    std::vector<std::array<int, 3>> hkl;  // by position, from 1 (entry 0 unused)
    std::vector<int> phase;               // reference phases, 1..360
};

// Equal point atoms in P-1 (centric) or P1 at positions from the program's
// generator; the nstrong strongest reflections are those to phase.
inline Generated generatedStructure(bool centric, int atoms, int nstrong, std::int32_t seed = 4711) {
    auto next = [&seed] {
        double r = 0;
        phasing::randu(seed, seed, r);
        return r;
    };
    std::vector<std::array<double, 3>> xyz(static_cast<size_t>(atoms));
    for (auto& x : xyz) x = {next(), next(), next()};
    struct Refl {
        std::array<int, 3> h;
        double e;
        int phase;
    };
    std::vector<Refl> all;
    const int m = 5;
    const int nat = centric ? 2 * atoms : atoms;
    for (int h = 0; h <= m; ++h)
        for (int k = -m; k <= m; ++k)
            for (int l = -m; l <= m; ++l) {
                if (h == 0 && (k < 0 || (k == 0 && l <= 0))) continue;
                std::complex<double> f = 0;
                for (const auto& x : xyz) {
                    const double a = 2 * M_PI * (h * x[0] + k * x[1] + l * x[2]);
                    f += std::polar(1.0, a);
                    if (centric) f += std::polar(1.0, -a);
                }
                f /= std::sqrt(static_cast<double>(nat));
                int ph = static_cast<int>(std::lround(std::arg(f) * 180 / M_PI));
                ph = ((ph % 360) + 360) % 360;
                all.push_back({{h, k, l}, std::abs(f), ph == 0 ? 360 : ph});
            }
    std::stable_sort(all.begin(), all.end(), [](const Refl& a, const Refl& b) { return a.e > b.e; });
    Generated g;
    ConvsetInput& in = g.in;
    in.group = PhaseGroup::of(groupOf(centric ? "p -1" : "p 1"));
    in.nref = nstrong;
    in.hmax = in.kmax = in.lmax = m;
    in.known = true;
    g.hkl.push_back({0, 0, 0});
    g.phase.push_back(0);
    std::map<std::array<int, 3>, int> index;
    for (size_t i = 0; i < all.size(); ++i) {
        const Refl& r = all[i];
        NormalizedReflection x;
        x.h = r.h[0];
        x.k = r.h[1];
        x.l = r.h[2];
        x.e = r.e;
        x.phaseWord = 32 * (r.phase % 360) + (centric ? 13 : 1);
        in.refl.push_back(x);
        if (static_cast<int>(i) < nstrong) {
            g.hkl.push_back(r.h);
            g.phase.push_back(r.phase);
            index[r.h] = static_cast<int>(i) + 1;
        }
    }
    auto find = [&index](std::array<int, 3> h) {
        auto it = index.find(h);
        if (it != index.end()) return it->second;
        it = index.find({-h[0], -h[1], -h[2]});
        return it != index.end() ? -it->second : 0;
    };
    phasing::StoredRelations& L = in.lists;
    int smallest = 1 << 20;
    for (int i = 1; i <= nstrong; ++i)
        for (int j = i + 1; j <= nstrong; ++j)
            for (int sj : {1, -1}) {
                const auto a = g.hkl[static_cast<size_t>(i)], b = g.hkl[static_cast<size_t>(j)];
                const int kc = find({-a[0] - sj * b[0], -a[1] - sj * b[1], -a[2] - sj * b[2]});
                if (kc == 0 || std::abs(kc) <= j) continue;
                const double gg = 2.0 * all[static_cast<size_t>(i - 1)].e * all[static_cast<size_t>(j - 1)].e *
                                  all[static_cast<size_t>(std::abs(kc) - 1)].e / std::sqrt(static_cast<double>(nat));
                const int n = std::min(static_cast<int>(100 * gg), 2047);
                if (n < 1) continue;
                L.l8.push_back({packRelation(i, sj * j, 0), packRelation(kc, n, 0)});
                smallest = std::min(smallest, 10 * n);
            }
    L.has8 = true;
    L.l8Count = static_cast<int>(L.l8.size());
    L.l8Strong = nstrong;
    L.l8SmallestG = smallest;
    return g;
}

}  // namespace zix::testing
