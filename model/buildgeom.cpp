/*
 * Works out where new or corrected atoms go, without touching the model. For a ring, ringRoles
 * turns picks and bonds into an ordered list of given atoms, ringVertices computes the free
 * corners from that list, and ringNewBonds names the bonds in the same numbering, so the three
 * must agree on the order for each case. The ring fit, the bisector atom and the tetrahedron stand
 * on their own. Shapes that fix no answer come back as an empty result or an unset ok.
 */
#include "model/buildgeom.h"

#include <algorithm>
#include <cmath>

#include "model/view.h"

namespace zix::model {

namespace {

Vec3 add(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 scale(const Vec3& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
double norm(const Vec3& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }
double dist2(const Vec3& a, const Vec3& b) {
    const Vec3 d = sub(a, b);
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}
Vec3 mean(const Vec3& a, const Vec3& b) { return scale(add(a, b), 0.5); }
// The unit vector of v (not finite for a zero vector).
Vec3 unit(const Vec3& v) { return scale(v, 1.0 / norm(v)); }
bool finite(const Vec3& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

}  // namespace

RingFit ringFitPass(const std::array<Vec3, 6>& p, double b) {
    RingFit out;
    // Every early return hands back the input positions; ok is set only after all five turns have
    // found an atom.
    out.xyz = p;
    const PrincipalAxes axes = principalAxes(p);
    // Second moments below this (Angstrom^2) leave the plane undefined.
    constexpr double kFlat = 1e-6;
    // For atoms on one line two of the three moments vanish, so no plane is fixed.
    if (axes.eigval[1] <= kFlat) return out;
    const Vec3 toCentre = sub(axes.centroid, p[0]);
    const double d = norm(toCentre);
    if (d < kDegenerateLength) return out;
    out.normal = {axes.eigvec[0], axes.eigvec[1], axes.eigvec[2]};
    // The ring centre is put at distance b from the first atom, towards the centroid. That atom is
    // the anchor: it counts as placed from the start and is never moved, so the result depends on
    // which atom comes first but not on the order of the rest.
    const Vec3 m = add(p[0], scale(toCentre, b / d));
    const Mat3 r = rotmat(kIdentity, 60.0, 4.0, out.normal);
    std::array<Vec3, 6> cur = p;
    std::array<bool, 6> placed{true, false, false, false, false, false};
    Vec3 v = sub(p[0], m);
    for (int step = 0; step < 5; ++step) {
        v = mxv3(r, v);
        const Vec3 target = add(m, v);
        double best = 9999.0;
        int nearest = -1;
        // Searches all six atoms, placed ones included, at their current positions, so a corner
        // closest to a held atom is noticed. The start value is a squared distance: a corner with
        // no atom within about 100 units leaves nearest at -1, as do coordinates that are not
        // numbers.
        for (int j = 0; j < 6; ++j) {
            const double s = dist2(cur[static_cast<size_t>(j)], target);
            if (s < best) {
                best = s;
                nearest = j;
            }
        }
        // A vertex left without an atom, or an atom taken from a vertex
        // already held, would break the ring.
        if (nearest < 0 || placed[static_cast<size_t>(nearest)]) return out;
        placed[static_cast<size_t>(nearest)] = true;
        cur[static_cast<size_t>(nearest)] = target;
    }
    out.xyz = cur;
    out.ok = true;
    return out;
}

int ringCasePicks(int ringCase) {
    static constexpr int picks[] = {0, 3, 3, 3, 4, 4, 5};
    return ringCase >= 1 && ringCase <= 6 ? picks[ringCase] : 0;
}

int ringCaseNewAtoms(int ringCase) {
    // Together with the picks each case makes six: 3 + 3 for cases 1 to 3, 4 + 2 for 4 and 5, 5 +
    // 1 for 6.
    static constexpr int added[] = {0, 3, 3, 3, 2, 2, 1};
    return ringCase >= 1 && ringCase <= 6 ? added[ringCase] : 0;
}

RingRoles ringRoles(int ringCase, int picks, std::span<const std::array<int, 2>> bonds,
                    std::span<const Vec3> positions) {
    RingRoles out;
    // An unknown case needs 0 picks and would match an empty list, so the second test is what
    // refuses it.
    if (picks != ringCasePicks(ringCase) || picks < 1) return out;
    std::vector<int> count(static_cast<size_t>(picks), 0);
    for (const auto& b : bonds)
        for (int a : b)
            if (a >= 0 && a < picks) ++count[static_cast<size_t>(a)];
    auto bonded = [&](int x, int y) {
        return std::any_of(bonds.begin(), bonds.end(),
                           [&](const std::array<int, 2>& b) { return (b[0] == x && b[1] == y) || (b[0] == y && b[1] == x); });
    };
    // The picks with the given count, in pick order.
    auto withCount = [&](int c) {
        std::vector<int> v;
        for (int i = 0; i < picks; ++i)
            if (count[static_cast<size_t>(i)] == c) v.push_back(i);
        return v;
    };
    // The pick bonded to x among the candidates (the first in pick order), or -1.
    auto partner = [&](int x, const std::vector<int>& candidates) {
        for (int c : candidates)
            if (c != x && bonded(x, c)) return c;
        return -1;
    };
    const std::vector<int> ones = withCount(1), twos = withCount(2), zeros = withCount(0);
    // The two ends of a chain (the picks with one bond) and, among the other
    // picks, the neighbour of each end; -1, -1 when they are not two
    // different atoms.
    auto innerNeighbours = [&]() -> std::array<int, 2> {
        // With both ends known, the neighbours are sought only among the other picks. Two ends
        // that share one neighbour form a chain of three, which does not fit cases 4 and 6.
        if (ones.size() != 2) return {-1, -1};
        std::vector<int> others;
        for (int i = 0; i < picks; ++i)
            if (i != ones[0] && i != ones[1]) others.push_back(i);
        const int first = partner(ones[0], others), second = partner(ones[1], others);
        if (first < 0 || second < 0 || first == second) return {-1, -1};
        return {first, second};
    };
    switch (ringCase) {
        case 1:
            // In a chain of three the middle has two bonds and each end one. A closed triangle
            // gives three atoms with two bonds and is refused.
            if (twos.size() != 1 || ones.size() != 2) return out;
            out.given = {ones[0], twos[0], ones[1]};
            break;
        case 2:
            if (zeros.size() != 3) return out;
            out.given = {0, 1, 2};
            break;
        case 3: {
            if (ones.size() != 2 || zeros.size() != 1) return out;
            const int i = zeros[0];
            if (static_cast<int>(positions.size()) < picks) return out;
            const double d0 = dist2(positions[static_cast<size_t>(ones[0])], positions[static_cast<size_t>(i)]);
            const double d1 = dist2(positions[static_cast<size_t>(ones[1])], positions[static_cast<size_t>(i)]);
            // The pick farther from the lone atom sits opposite it, and the nearer one is next but
            // one to it. At equal distances the earlier pick is taken.
            const int a = d1 > d0 ? ones[1] : ones[0];
            out.given = {a, a == ones[0] ? ones[1] : ones[0], i};
            break;
        }
        case 4: {
            const std::array<int, 2> inner = innerNeighbours();
            if (inner[0] < 0) return out;
            out.given = {ones[0], inner[0], inner[1], ones[1]};
            break;
        }
        case 5:
            if (twos.size() != 1 || zeros.size() != 1 || ones.size() != 2) return out;
            out.given = {ones[0], twos[0], ones[1], zeros[0]};
            break;
        case 6: {
            const auto [n1, n2] = innerNeighbours();
            if (n1 < 0) return out;
            // Two ends and two different inner atoms are settled, so of the five picks exactly one
            // is left, the middle of the chain.
            int c = -1;
            for (int i = 0; i < picks; ++i)
                if (i != ones[0] && i != ones[1] && i != n1 && i != n2) c = i;
            out.given = {ones[0], n1, c, n2, ones[1]};
            break;
        }
        default:
            return out;
    }
    out.ok = true;
    return out;
}

std::vector<Vec3> ringVertices(int ringCase, std::span<const Vec3> g, double b) {
    std::vector<Vec3> out;
    if (ringCasePicks(ringCase) == 0 || static_cast<int>(g.size()) != ringCasePicks(ringCase)) return out;
    // The point opposite p through the centre x; in a regular ring opposite corners are such
    // pairs.
    auto mirror = [](const Vec3& x, const Vec3& p) { return sub(scale(x, 2.0), p); };
    switch (ringCase) {
        case 1: {
            const Vec3 &e1 = g[0], &m = g[1], &e2 = g[2];
            // The centre of a regular ring is e1 + e2 - m. With m at (1, 0) and the ends at (0.5,
            // 0.866) and (0.5, -0.866) this gives (0, 0). Each new corner is then the mean of two
            // estimates, which evens out a distorted chain.
            const Vec3 x = sub(add(e1, e2), m);
            const Vec3 n1 = add(x, scale(unit(sub(e1, m)), b));
            const Vec3 n2 = add(x, scale(unit(sub(e2, m)), b));
            out.push_back(mean(n1, add(x, scale(sub(x, e2), b / norm(sub(m, e2))))));
            out.push_back(mean(n2, add(x, scale(sub(x, e1), b / norm(sub(m, e1))))));
            out.push_back(mean(add(x, scale(unit(sub(x, m)), b)), sub(add(n1, n2), x)));
            break;
        }
        case 2: {
            // The three picks are alternate corners, so their mean is the centre. Each new corner
            // lies opposite one pick and hence between the other two; b is not used.
            const Vec3 x = scale(add(add(g[0], g[1]), g[2]), 1.0 / 3.0);
            out = {mirror(x, g[2]), mirror(x, g[0]), mirror(x, g[1])};
            break;
        }
        case 3: {
            const Vec3 &a = g[0], &bb = g[1], &i = g[2];
            // a and i are opposite corners, so the centre is halfway between them. The side a to
            // bb gives the directions of the first two new corners, and the third lies opposite
            // bb.
            const Vec3 x = mean(a, i);
            out.push_back(add(x, scale(unit(sub(a, bb)), b)));
            out.push_back(add(x, scale(unit(sub(bb, a)), b)));
            out.push_back(add(x, scale(sub(x, bb), b / norm(sub(a, bb)))));
            break;
        }
        case 4: {
            // The ends of a chain of four are opposite corners. The first new atom mirrors g[1]
            // and so lies next to g[3], the second lies next to g[0].
            const Vec3 x = mean(g[0], g[3]);
            out = {mirror(x, g[1]), mirror(x, g[2])};
            break;
        }
        case 5: {
            const Vec3 &e1 = g[0], &m = g[1], &e2 = g[2], &i = g[3];
            const Vec3 x = mean(m, i);
            out.push_back(mean(add(x, scale(unit(sub(e1, m)), b)), mirror(x, e2)));
            out.push_back(mean(add(x, scale(unit(sub(e2, m)), b)), mirror(x, e1)));
            break;
        }
        case 6: {
            // The middle atom is left out of the mean: the other four form two opposite pairs, 0
            // with 3 and 1 with 4, so their mean is the centre.
            const Vec3 x = scale(add(add(g[0], g[1]), add(g[3], g[4])), 0.25);
            out = {mirror(x, g[2])};
            break;
        }
        default:
            break;
    }
    // Coinciding atoms lead to a division by zero above. One such corner empties the whole result,
    // which the caller takes as a refusal.
    if (!std::all_of(out.begin(), out.end(), finite)) out.clear();
    return out;
}

std::vector<std::array<int, 2>> ringNewBonds(int ringCase) {
    // Numbers from 0 up index the given roles, and -1, -2, -3 the new corners in the order
    // ringVertices returns them. In case 6 the single new atom closes the ring between the ends, 0
    // and 4.
    switch (ringCase) {
        case 1: return {{0, -1}, {2, -2}, {-1, -3}, {-2, -3}};
        case 2: return {{0, -1}, {1, -1}, {1, -2}, {2, -2}, {2, -3}, {0, -3}};
        case 3: return {{0, -1}, {-1, -3}, {2, -3}, {2, -2}, {1, -2}};
        case 4: return {{0, -2}, {-1, -2}, {3, -1}};
        case 5: return {{0, -1}, {3, -1}, {3, -2}, {2, -2}};
        case 6: return {{0, -1}, {4, -1}};
        default: return {};
    }
}

std::optional<Vec3> bisectorAtom(const Vec3& e1, const Vec3& m, const Vec3& e2, double b) {
    // Q - M = 2M - E1 - E2.
    const Vec3 out = sub(sub(scale(m, 2.0), e1), e2);
    const double len = norm(out);
    // A straight chain with equal arms cancels to zero and has no direction. The negated test also
    // refuses values that are not numbers, which a plain less-than would let through.
    if (!(len >= kDegenerateLength)) return std::nullopt;
    return add(m, scale(out, b / len));
}

std::optional<std::array<Vec3, 2>> tetrahedronAtoms(const Vec3& a, const Vec3& p1, const Vec3& p2) {
    const Vec3 m = mean(p1, p2);
    const Vec3 axis = sub(m, a);
    const double tol = kDegenerateLength * kDegenerateLength;
    // Refuses coinciding atoms and a central atom halfway between its neighbours, where the axis
    // would vanish. Squares are compared with the squared tolerance.
    if (!(dist2(m, a) >= tol && dist2(p1, p2) >= tol && dist2(p1, a) >= tol && dist2(p2, a) >= tol))
        return std::nullopt;
    const Mat3 r = rotmat(kIdentity, 90.0, 4.0, axis);
    // The new pair lies on the far side of a, turned by a right angle. With a at the origin, p1 =
    // (1, 1, 1) and p2 = (-1, -1, 1), m is (0, 0, 1), base is (0, 0, -1), and the new atoms are
    // (1, -1, -1) and (-1, 1, -1). The opposite sense of rotation would only swap them.
    const Vec3 base = sub(scale(a, 2.0), m);
    return std::array<Vec3, 2>{sub(base, mxv3(r, sub(p1, m))), sub(base, mxv3(r, sub(p2, m)))};
}

}  // namespace zix::model
