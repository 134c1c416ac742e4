// A small P1 test structure for the phasing kernels: equal point atoms at
// positions from the program's generator, its strongest reflections with
// their true phases, and the triplets among them.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <map>
#include <vector>

#include "phasing/magic.h"
#include "phasing/tangent.h"

namespace zix::testing {

using zix::phasing::PhaseProblem;
using zix::phasing::randu;
using zix::phasing::Relation;
using zix::phasing::buildContributors;

// A reflection of a generated structure: indices, E and the true phase
// (1..360).
struct PointReflection {
    std::array<int, 3> h;
    double e;
    int phase;
};

// Equal point atoms at positions from the program's own generator (from
// seed), in P1, or in P-1 with centric: the reflections with indices up to
// m, one of each Friedel pair, strongest first.
inline std::vector<PointReflection> pointAtomReflections(int atoms, std::int32_t seed, bool centric, int m) {
    auto next = [&seed] {
        double r = 0;
        randu(seed, seed, r);
        return r;
    };
    std::vector<std::array<double, 3>> xyz(static_cast<size_t>(atoms));
    for (auto& x : xyz) x = {next(), next(), next()};
    std::vector<PointReflection> all;
    const int nat = centric ? 2 * atoms : atoms;
    for (int h = 0; h <= m; ++h)
        for (int k = -m; k <= m; ++k)
            for (int l = -m; l <= m; ++l) {
                // one of each Friedel pair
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
    std::stable_sort(all.begin(), all.end(),
                     [](const PointReflection& a, const PointReflection& b) { return a.e > b.e; });
    return all;
}

// Reflection numbers by their indices: the number of h, or minus that of
// its Friedel mate, 0 for neither.
class ReflectionNumbers {
public:
    void add(const std::array<int, 3>& h, int number) { index_[h] = number; }
    int find(const std::array<int, 3>& h) const {
        auto it = index_.find(h);
        if (it != index_.end()) return it->second;
        it = index_.find({-h[0], -h[1], -h[2]});
        return it != index_.end() ? -it->second : 0;
    }

private:
    std::map<std::array<int, 3>, int> index_;
};

// A P1 structure of equal point atoms at positions from the program's own
// generator; its strongest reflections, true phases and triplets.
struct Structure {
    PhaseProblem problem;
    std::vector<int> truePhase;  // 1..360
    std::vector<int> weakTruePhase;  // 1..360, weak reflections 1..nweak
};

// nweak: the weakest reflections kept as weak ones with their psi-zero
// relations (weak + a + b = 0 for two strong a, b), indexed by psizer.
inline Structure pointAtomStructure(int atoms, int nstrong, int nweak = 0) {
    std::vector<PointReflection> all = pointAtomReflections(atoms, 12345, false, 5);
    std::vector<PointReflection> weak(all.end() - nweak, all.end());
    std::reverse(weak.begin(), weak.end());
    all.resize(static_cast<size_t>(nstrong));
    Structure s;
    PhaseProblem& p = s.problem;
    p.nr = nstrong;
    p.emod.assign(static_cast<size_t>(nstrong) + 1, 0);
    p.rcode.assign(static_cast<size_t>(nstrong) + 1, 1);
    s.truePhase.assign(static_cast<size_t>(nstrong) + 1, 0);
    ReflectionNumbers index;
    for (int i = 0; i < nstrong; ++i) {
        p.emod[static_cast<size_t>(i + 1)] = all[static_cast<size_t>(i)].e;
        s.truePhase[static_cast<size_t>(i + 1)] = all[static_cast<size_t>(i)].phase;
        index.add(all[static_cast<size_t>(i)].h, i + 1);
        p.iorde.push_back(i + 1);
    }
    auto find = [&index](const std::array<int, 3>& h) { return index.find(h); };
    // phi(a) + phi(b) + phi(c) near 0 for a + b + c = 0
    for (int i = 1; i <= nstrong; ++i)
        for (int j = i + 1; j <= nstrong; ++j)
            for (int sj : {1, -1}) {
                auto a = all[static_cast<size_t>(i - 1)].h, b = all[static_cast<size_t>(j - 1)].h;
                std::array<int, 3> c = {-a[0] - sj * b[0], -a[1] - sj * b[1], -a[2] - sj * b[2]};
                int kc = find(c);
                if (kc == 0 || std::abs(kc) <= j) continue;
                double g = 2.0 * p.emod[static_cast<size_t>(i)] * p.emod[static_cast<size_t>(j)] *
                           p.emod[static_cast<size_t>(std::abs(kc))] / std::sqrt(static_cast<double>(atoms));
                p.relations.push_back({{i, sj * j, kc, 0}, g, 0});
            }
    buildContributors(p);
    if (nweak > 0) {
        p.nweak = nweak;
        p.weakE.assign(static_cast<size_t>(nweak) + 1, 0.0);
        p.weakRcode.assign(static_cast<size_t>(nweak) + 1, 1);
        s.weakTruePhase.assign(static_cast<size_t>(nweak) + 1, 0);
        for (int w = 1; w <= nweak; ++w) {
            const PointReflection& r = weak[static_cast<size_t>(w - 1)];
            p.weakE[static_cast<size_t>(w)] = r.e;
            s.weakTruePhase[static_cast<size_t>(w)] = r.phase;
            for (int i = 1; i <= nstrong; ++i)
                for (int si : {1, -1}) {
                    auto a = all[static_cast<size_t>(i - 1)].h;
                    std::array<int, 3> c = {-r.h[0] - si * a[0], -r.h[1] - si * a[1], -r.h[2] - si * a[2]};
                    int kc = find(c);
                    if (kc == 0 || std::abs(kc) <= i) continue;
                    p.psi.push_back({w, si * i, kc, 0});
                }
        }
        zix::phasing::psizer(p);
    }
    return s;
}

}  // namespace zix::testing
