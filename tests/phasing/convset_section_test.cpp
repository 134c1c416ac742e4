// The set-up after the data, normalization, invariants and seminvariants
// sections on generated structures with reference phases: the origin and
// the phase restrictions agree with the reference phases up to a
// permissible change of origin (and of hand in an acentric group).
#include <array>
#include <string>
#include <vector>

#include "lists/symmetry.h"
#include "phasing/convset.h"
#include "tests/relations/seminv/seminvjob.h"

using zix::control::cmdData;
using zix::control::cmdInvar;
using zix::control::cmdNormal;
using zix::control::cmdPhase;
using zix::control::cmdSeminv;
using zix::control::jobq;
using zix::control::kUnitListing;
using zix::lists::Lattice;
using zix::lists::SpaceGroup;
using zix::lists::spaceGroup;
using zix::platform::flushUnit;

namespace zix::test {
namespace {

using phasing::ConvsetResult;
using phasing::PhaseRunWords;

struct Case {
    const char* name;
    const char* symbol;
    const char* cell;
    const char* content;
};

// Centring translations of a lattice, twenty-fourths.
std::vector<std::array<int, 3>> centring(Lattice l) {
    switch (l) {
        case Lattice::A: return {{0, 0, 0}, {0, 12, 12}};
        case Lattice::B: return {{0, 0, 0}, {12, 0, 12}};
        case Lattice::C: return {{0, 0, 0}, {12, 12, 0}};
        case Lattice::I: return {{0, 0, 0}, {12, 12, 12}};
        case Lattice::F: return {{0, 0, 0}, {0, 12, 12}, {12, 0, 12}, {12, 12, 0}};
        case Lattice::R: return {{0, 0, 0}, {16, 8, 8}, {8, 16, 16}};
        default: return {{0, 0, 0}};
    }
}

// The changes x -> e x + t (t in twenty-fourths) that map the group onto
// itself: for every operator (R, T), e T + (I - R) t is again the
// translation of an operator with the rotation R, up to the centring. A
// polar axis (every shift along it permissible) is kept apart: any shift
// along it is allowed, not only whole twenty-fourths.
struct Changes {
    std::vector<std::pair<int, std::array<int, 3>>> list;  // with no shift along the polar axis
    int polar = -1;
};
Changes permissible(const SpaceGroup& g) {
    Changes ch;
    std::vector<std::pair<int, std::array<int, 3>>> out;
    const auto cv = centring(g.lattice);
    auto same = [&](const int a[3], const int b[3]) {
        for (const auto& c : cv) {
            bool eq = true;
            for (int k = 0; k < 3; ++k) eq = eq && ((a[k] - b[k] - c[static_cast<size_t>(k)]) % 24 + 48) % 24 == 0;
            if (eq) return true;
        }
        return false;
    };
    for (int e : {1, -1})
        for (int t0 = 0; t0 < 24; ++t0)
            for (int t1 = 0; t1 < 24; ++t1)
                for (int t2 = 0; t2 < 24; ++t2) {
                    const int t[3] = {t0, t1, t2};
                    bool ok = true;
                    for (int o = 0; o < g.nopall && ok; ++o) {
                        int moved[3];
                        for (int k = 0; k < 3; ++k) {
                            moved[k] = e * g.trn24[o][k] + t[k];
                            for (int j = 0; j < 3; ++j) moved[k] -= g.rot[o][k][j] * t[j];
                        }
                        bool found = false;
                        for (int p = 0; p < g.nopall && !found; ++p) {
                            bool sameRot = true;
                            for (int k = 0; k < 9; ++k) sameRot = sameRot && g.rot[p][k / 3][k % 3] == g.rot[o][k / 3][k % 3];
                            found = sameRot && same(moved, g.trn24[p]);
                        }
                        ok = found;
                    }
                    if (ok) out.push_back({e, {t0, t1, t2}});
                }
    for (int j = 0; j < 3; ++j) {
        int along = 0;
        for (const auto& [e, t] : out)
            if (e == 1 && t[static_cast<size_t>(j)] != 0 && t[static_cast<size_t>((j + 1) % 3)] == 0 &&
                t[static_cast<size_t>((j + 2) % 3)] == 0)
                ++along;
        if (along == 23) ch.polar = j;
    }
    for (const auto& c : out)
        if (ch.polar < 0 || c.second[static_cast<size_t>(ch.polar)] == 0) ch.list.push_back(c);
    return ch;
}

// Whether one change turns the phases `from` of the reflections into `to`.
bool reachable(const Changes& changes, const std::vector<std::array<int, 3>>& hkl, const std::vector<int>& from,
               const std::vector<int>& to) {
    const int steps = changes.polar < 0 ? 1 : 360;
    for (const auto& [e, t] : changes.list)
        for (int d = 0; d < steps; ++d) {
            bool all = true;
            for (size_t i = 0; i < hkl.size() && all; ++i) {
                const auto& h = hkl[i];
                int moved = e * from[i] + 15 * (h[0] * t[0] + h[1] * t[1] + h[2] * t[2]);
                if (changes.polar >= 0) moved += h[static_cast<size_t>(changes.polar)] * d;
                all = ((moved - to[i]) % 360 + 720) % 360 == 0;
            }
            if (all) return true;
        }
    return false;
}

class PhaseSetupJob : public SeminvJob {};

TEST_F(PhaseSetupJob, OriginAndRestrictionsAgreeWithReferencePhases) {
    const Case cases[] = {
        {"pbar1", "p -1", "8.4 9.9 11.6 78.5 84 71.2", "c 40 n 4 o 8"},
        {"p21c", "p 21/c", "9.6 11.3 13.7 90 103.5 90", "c 72 n 12 o 16"},
        {"c2c", "c 2/c", "19.8 8.9 15.4 90 112 90", "c 144 n 16 o 32"},
        {"pbca", "p b c a", "10.4 12.9 17.8 90 90 90", "c 128 n 16 o 24"},
        {"p212121", "p 21 21 21", "8.8 11.7 14.9 90 90 90", "c 80 n 8 o 16"},
        {"p21", "p 21", "8.1 10.6 11.2 90 98.4 90", "c 44 n 4 o 8"},
        {"p43212", "p 43 21 2", "9.7 9.7 21.3 90 90 90", "c 128 n 16 o 24"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = std::string(ZIX_SOURCE_DIR) + "/tests/relations/seminv/data/" + c.name + ".hkl";
        const Outcome o = run({{cmdData, dataLines(c.cell, c.symbol, c.content, file, {"know", "form (3i4,3f8.2)"})},
                               {cmdNormal, {}},
                               {cmdInvar, {}},
                               {cmdSeminv, {}},
                               {cmdPhase, {}}});
        ASSERT_EQ(o.status.size(), 5u);
        for (int st : o.status) ASSERT_GE(st, 0);
        jobq.curpos = 5;
        int status = 0;
        PhaseRunWords words;
        const ConvsetResult res = phasing::convsetSection(status, words);
        ASSERT_GE(status, 0) << res.message;
        const phasing::PhaseSetup& s = res.setup;
        auto ref = [&](int r) { return o.list7.at(static_cast<size_t>(r - 1)).phase(); };

        // every restricted phase is one of the two its restriction allows
        int restricted = 0;
        for (int r = 1; r <= s.nref; ++r) {
            const int m = std::abs(s.mark[static_cast<size_t>(r)]);
            if (m == 1) continue;
            ++restricted;
            EXPECT_EQ(((ref(r) - 15 * (m - 1)) % 180 + 180) % 180, 0) << "reflection " << r << " mark " << m;
        }
        EXPECT_GT(restricted, 0);

        // some permissible change of origin (and hand) gives the origin
        // reflections their assigned phases, and so would it any other phases
        // of theirs: they are independent
        ASSERT_GT(s.origin.nfix, 0);
        const Changes changes = permissible(spaceGroup());
        for (int flip = 0; flip < (1 << s.origin.nfix); ++flip) {
            std::vector<std::array<int, 3>> hkl;
            std::vector<int> from, to;
            for (int j = 0; j < s.origin.nfix; ++j) {
                const int r = s.originRefl[static_cast<size_t>(j)];
                hkl.push_back(s.hkl[static_cast<size_t>(r)]);
                from.push_back(ref(r));
                to.push_back(s.state[static_cast<size_t>(r)] / 1000 + ((flip >> j) & 1) * 180);
            }
            EXPECT_TRUE(reachable(changes, hkl, from, to)) << "flip " << flip;
        }
    }
}

}  // namespace
}  // namespace zix::test

namespace zix::test {
namespace {

TEST_F(PhaseSetupJob, PermutingAnOriginReflectionEndsTheCommandWithItsMessage) {
    const std::string file = std::string(ZIX_SOURCE_DIR) + "/tests/relations/seminv/data/pbar1.hkl";
    const auto data = dataLines("8.4 9.9 11.6 78.5 84 71.2", "p -1", "c 40 n 4 o 8", file, {"know", "form (3i4,3f8.2)"});
    Outcome o = run({{cmdData, data}, {cmdNormal, {}}, {cmdInvar, {}}, {cmdPhase, {}}});
    jobq.curpos = 4;
    int status = 0;
    PhaseRunWords words;
    const int origin = phasing::convsetSection(status, words).setup.originRefl[0];
    ASSERT_GE(status, 0);
    ASSERT_GT(origin, 0);
    o = run({{cmdData, data}, {cmdNormal, {}}, {cmdInvar, {}}, {cmdPhase, {"perm " + std::to_string(origin)}}});
    jobq.curpos = 4;
    status = 0;
    phasing::convsetSection(status, words);
    EXPECT_EQ(status, -1);
    flushUnit(kUnitListing);
    std::stringstream ss;
    ss << std::ifstream(path("job.out")).rdbuf();
    EXPECT_NE(ss.str().find("anyway, is interrupted. Sorry."), std::string::npos);
    EXPECT_NE(ss.str().find(">>>>>>> ERROR <<<<<<<"), std::string::npos);
}

}  // namespace
}  // namespace zix::test
