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
#include "tests/phasing/point_atoms.h"

namespace zix::testing {

using phasing::ConvsetInput;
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
    const int m = 5;
    const int nat = centric ? 2 * atoms : atoms;
    const std::vector<PointReflection> all = pointAtomReflections(atoms, seed, centric, m);
    Generated g;
    ConvsetInput& in = g.in;
    in.group = groupOf(centric ? "p -1" : "p 1");
    in.nref = nstrong;
    in.hmax = in.kmax = in.lmax = m;
    in.known = true;
    g.hkl.push_back({0, 0, 0});
    g.phase.push_back(0);
    ReflectionNumbers index;
    for (size_t i = 0; i < all.size(); ++i) {
        const PointReflection& r = all[i];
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
            index.add(r.h, static_cast<int>(i) + 1);
        }
    }
    auto find = [&index](const std::array<int, 3>& h) { return index.find(h); };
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
