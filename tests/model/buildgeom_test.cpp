// The geometry kernels of the building actions on exact figures: the
// regular hexagon that the ring fit must give, the ring vertices that the
// completion must rebuild in each of its cases, the bisector atom and the
// regular tetrahedron, and the degenerate inputs that each refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/buildgeom.h"
#include "model/view.h"
#include "tests/model/vecmath.h"

namespace zix::model {
namespace {

constexpr double kPi = 3.14159265358979323846;

using namespace testvec;

// A frame turned off every axis, so that no construction gets a free zero.
const Mat3& tilt() {
    static const Mat3 m = rotmat(rotmat(kIdentity, 37.0, 1.0, {}), -52.0, 4.0, {0.3, 0.8, -0.5});
    return m;
}
Vec3 place(const Vec3& local) {
    const Vec3 r = mxv3(tilt(), local);
    return {r[0] + 3.1, r[1] - 1.7, r[2] + 0.4};
}

// Vertex k of the regular hexagon of edge b, in ring order.
Vec3 hexagon(int k, double b) {
    const double a = k * kPi / 3.0;
    return place({b * std::cos(a), b * std::sin(a), 0.0});
}

// Each atom has two ring neighbours at b, and all six lie in one plane.
void expectRegularHexagon(const std::array<Vec3, 6>& p, double b) {
    for (int i = 0; i < 6; ++i) {
        int near = 0;
        for (int j = 0; j < 6; ++j)
            if (j != i && std::fabs(dist(p[static_cast<size_t>(i)], p[static_cast<size_t>(j)]) - b) < 1e-4) ++near;
        EXPECT_EQ(near, 2) << "atom " << i;
    }
    const PrincipalAxes axes = principalAxes(p);
    const Vec3 n{axes.eigvec[0], axes.eigvec[1], axes.eigvec[2]};
    for (const Vec3& q : p) EXPECT_NEAR(dot(sub(q, axes.centroid), n), 0.0, 1e-4);
    // A regular hexagon: the centre b from every vertex.
    for (const Vec3& q : p) EXPECT_NEAR(dist(q, axes.centroid), b, 1e-4);
}

TEST(RingFit, TwoPassesGiveARegularPlanarHexagonOfTheChosenBond) {
    // A puckered, uneven ring picked out of ring order.
    const std::array<Vec3, 6> ring{place({1.40, 0.05, 0.10}), place({-0.66, 1.15, 0.12}), place({0.74, 1.26, -0.15}),
                                   place({-1.45, -0.02, -0.08}), place({-0.71, -1.22, 0.16}), place({0.69, -1.18, -0.11})};
    for (const double b : {1.39, 1.52}) {
        SCOPED_TRACE(b);
        const RingFit first = ringFitPass(ring, b);
        ASSERT_TRUE(first.ok);
        // The first pick anchors the first pass.
        for (int k = 0; k < 3; ++k) EXPECT_EQ(first.xyz[0][static_cast<size_t>(k)], ring[0][static_cast<size_t>(k)]);
        const RingFit second = ringFitPass(first.xyz, b);
        ASSERT_TRUE(second.ok);
        expectRegularHexagon(second.xyz, b);
        // Each atom keeps its place in the ring: it moves less than a third of a bond.
        for (int i = 0; i < 6; ++i) EXPECT_LT(dist(second.xyz[static_cast<size_t>(i)], ring[static_cast<size_t>(i)]), 0.45) << i;
    }
}

TEST(RingFit, DegenerateSixAreRefusedUnchanged) {
    std::array<Vec3, 6> line{};
    for (int i = 0; i < 6; ++i) line[static_cast<size_t>(i)] = place({1.4 * i, 0.0, 0.0});
    // The first atom at the centroid of the six: five round it.
    std::array<Vec3, 6> centred{place({0, 0, 0})};
    for (int i = 1; i < 6; ++i) centred[static_cast<size_t>(i)] = place({1.4 * std::cos(i * 2 * kPi / 5), 1.4 * std::sin(i * 2 * kPi / 5), 0});
    for (const auto* p : {&line, &centred}) {
        const RingFit f = ringFitPass(*p, 1.39);
        EXPECT_FALSE(f.ok);
        EXPECT_EQ(f.xyz, *p);
    }
}

struct CompletionCase {
    int ringCase;
    std::vector<int> picked;  // hexagon vertices, in pick order
};

// Bonds between the picked vertices: neighbours in the ring.
std::vector<std::array<int, 2>> ringBondsAmong(const std::vector<int>& v) {
    std::vector<std::array<int, 2>> out;
    for (size_t i = 0; i < v.size(); ++i)
        for (size_t j = i + 1; j < v.size(); ++j)
            if ((v[i] - v[j] + 6) % 6 == 1 || (v[j] - v[i] + 6) % 6 == 1) out.push_back({static_cast<int>(i), static_cast<int>(j)});
    return out;
}

TEST(RingCompletion, RebuildsTheRemovedVerticesOfAnIdealRingInEveryCase) {
    const std::vector<CompletionCase> cases{
        {1, {1, 0, 2}}, {1, {4, 5, 3}}, {2, {0, 2, 4}}, {2, {3, 1, 5}}, {3, {0, 1, 3}}, {3, {3, 2, 0}},
        {4, {0, 1, 2, 3}}, {4, {2, 0, 3, 1}}, {5, {0, 1, 2, 4}}, {5, {4, 2, 0, 1}}, {6, {0, 1, 2, 3, 4}}, {6, {3, 5, 1, 4, 2}},
    };
    for (const double b : {1.39, 1.47}) {
        for (const CompletionCase& c : cases) {
            SCOPED_TRACE(::testing::Message() << "case " << c.ringCase << " first " << c.picked[0] << " b " << b);
            std::vector<Vec3> pos;
            for (int v : c.picked) pos.push_back(hexagon(v, b));
            const RingRoles roles = ringRoles(c.ringCase, static_cast<int>(pos.size()), ringBondsAmong(c.picked), pos);
            ASSERT_TRUE(roles.ok);
            std::vector<Vec3> given;
            for (int g : roles.given) given.push_back(pos[static_cast<size_t>(g)]);
            const std::vector<Vec3> added = ringVertices(c.ringCase, given, b);
            ASSERT_EQ(static_cast<int>(added.size()), ringCaseNewAtoms(c.ringCase));
            ASSERT_EQ(added.size() + pos.size(), 6u);
            // Every removed vertex comes back, each once.
            std::vector<int> found;
            for (const Vec3& a : added)
                for (int k = 0; k < 6; ++k)
                    if (dist(a, hexagon(k, b)) < 1e-4) found.push_back(k);
            for (int v : c.picked) found.push_back(v);
            std::sort(found.begin(), found.end());
            EXPECT_EQ(found, (std::vector<int>{0, 1, 2, 3, 4, 5}));
            // Every new bond joins two ring neighbours, and with the given
            // bonds the ring is closed: six bonds in all.
            auto at = [&](int ref) { return ref >= 0 ? given[static_cast<size_t>(ref)] : added[static_cast<size_t>(-ref - 1)]; };
            for (const auto& nb : ringNewBonds(c.ringCase)) EXPECT_NEAR(dist(at(nb[0]), at(nb[1])), b, 1e-4);
            EXPECT_EQ(ringNewBonds(c.ringCase).size() + ringBondsAmong(c.picked).size(), 6u);
        }
    }
}

TEST(RingCompletion, PicksThatDoNotFitTheCaseAreRefused) {
    std::vector<Vec3> pos;
    for (int v : {0, 1, 2, 3, 4}) pos.push_back(hexagon(v, 1.39));
    const std::vector<std::array<int, 2>> chain3{{0, 1}, {1, 2}};
    EXPECT_FALSE(ringRoles(2, 3, chain3, pos).ok);                            // alternate atoms must be unbonded
    EXPECT_FALSE(ringRoles(1, 3, std::vector<std::array<int, 2>>{}, pos).ok); // a chain needs its bonds
    EXPECT_FALSE(ringRoles(3, 3, chain3, pos).ok);
    EXPECT_FALSE(ringRoles(1, 4, chain3, pos).ok);                            // wrong number of picks
    // Case 4 with both ends bonded to the same middle atom.
    EXPECT_FALSE(ringRoles(4, 4, std::vector<std::array<int, 2>>{{0, 2}, {1, 2}}, pos).ok);
    EXPECT_FALSE(ringRoles(5, 4, std::vector<std::array<int, 2>>{{0, 1}, {1, 2}, {2, 3}}, pos).ok);
    EXPECT_FALSE(ringRoles(6, 5, std::vector<std::array<int, 2>>{{0, 1}, {1, 2}, {3, 4}}, pos).ok);
    EXPECT_FALSE(ringRoles(7, 3, chain3, pos).ok);
    // Coincident given atoms give no vertex rather than a position that is not a number.
    EXPECT_TRUE(ringVertices(1, std::vector<Vec3>{pos[0], pos[0], pos[2]}, 1.39).empty());
}

TEST(RingCompletion, IsolatedAtomAtEqualDistancesTakesTheFirstPairPickAsOpposite) {
    // Pair picks 1 and 2 symmetric about the isolated pick 0.
    const std::vector<Vec3> pos{{0, 0, 0}, {1.0, 2.0, 0}, {-1.0, 2.0, 0}};
    const RingRoles r = ringRoles(3, 3, std::vector<std::array<int, 2>>{{1, 2}}, pos);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.given, (std::vector<int>{1, 2, 0}));
    const RingRoles s = ringRoles(3, 3, std::vector<std::array<int, 2>>{{2, 1}}, std::vector<Vec3>{{0, 0, 0}, {1.0, 2.0, 0}, {-1.0, 2.1, 0}});
    EXPECT_EQ(s.given, (std::vector<int>{2, 1, 0}));
}

TEST(BisectorAtom, SymmetricChainGivesTheOuterBisectorAtTheBond) {
    const Vec3 m = place({0, 0, 0});
    for (const double theta : {100.0, 120.0, 150.0}) {
        const double h = theta * kPi / 360.0;
        const Vec3 e1 = place({1.4 * std::cos(h), 1.4 * std::sin(h), 0}), e2 = place({1.4 * std::cos(h), -1.4 * std::sin(h), 0});
        const auto n = bisectorAtom(e1, m, e2, 1.08);
        ASSERT_TRUE(n.has_value());
        EXPECT_NEAR(dist(*n, m), 1.08, 1e-12);
        EXPECT_NEAR(angle(*n, m, e1), 180.0 - theta / 2.0, 1e-9);
        EXPECT_NEAR(angle(*n, m, e2), 180.0 - theta / 2.0, 1e-9);
    }
    // M midway between E1 and E2: no bisector.
    EXPECT_FALSE(bisectorAtom(place({-1.4, 0, 0}), m, place({1.4, 0, 0}), 1.39).has_value());
}

TEST(Tetrahedron, CompletesTheRegularTetrahedronAroundTheCentre) {
    const double t = std::acos(-1.0 / 3.0);  // 109.47 degrees
    const Vec3 a = place({0, 0, 0});
    const Vec3 p1 = place({1.54 * std::sin(t / 2), 0, 1.54 * std::cos(t / 2)});
    const Vec3 p2 = place({-1.54 * std::sin(t / 2), 0, 1.54 * std::cos(t / 2)});
    const auto n = tetrahedronAtoms(a, p1, p2);
    ASSERT_TRUE(n.has_value());
    const std::array<Vec3, 4> all{p1, p2, (*n)[0], (*n)[1]};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(dist(all[static_cast<size_t>(i)], a), 1.54, 1e-9);
        for (int j = i + 1; j < 4; ++j)
            EXPECT_NEAR(angle(all[static_cast<size_t>(i)], a, all[static_cast<size_t>(j)]), 109.47, 0.01) << i << j;
    }
}

TEST(Tetrahedron, DegenerateCentreAndPairAreRefused) {
    const Vec3 a{1, 2, 3}, p{2.5, 2, 3}, q{1, 3.5, 3};
    EXPECT_FALSE(tetrahedronAtoms(a, p, Vec3{-0.5, 2, 3}).has_value());  // A midway between P1 and P2
    EXPECT_FALSE(tetrahedronAtoms(a, p, p).has_value());                 // P1 on P2
    EXPECT_FALSE(tetrahedronAtoms(a, a, q).has_value());                 // P1 on A
    EXPECT_TRUE(tetrahedronAtoms(a, p, q).has_value());
}

}  // namespace
}  // namespace zix::model
