// Origin analysis of the space group and the search of origin-fixing sets.
//
// Class vectors and phase restrictions are formed from the signed indices
// of each reflection: the seminvariant classes h - k mod 3, 2k + l mod 4 and
// the restriction of a reflection under a screw axis change with the sign
// of an index.
#include <algorithm>
#include <cstdlib>

#include "control/numeric.h"
#include "phasing/convset.h"
#include "phasing/convset_work.h"

using zix::control::unphkl;
using zix::lists::latticeIndex;
using zix::lists::SpaceGroup;

namespace zix::phasing {

using detail::at;

namespace {

// Modulus given to a polar direction. An index below 1000 in size passes through the remainder
// unchanged, and orgcls ends by reducing the moduli by 1000, so such a direction reaches the
// search as modulus 0.
constexpr int kPolar = 1000;

// The first non-zero entry of row j of operator o is negative.
bool negativeFirst(const SpaceGroup& g, int o, int j) {
    for (int c = 0; c < 3; ++c) {
        const int v = g.rot[static_cast<size_t>(o)][static_cast<size_t>(j)][static_cast<size_t>(c)];
        if (v != 0) return v < 0;
    }
    // A row of zeros counts as not negative.
    return false;
}

// Tells whether some operator reverses direction j. If none does, orgcls treats the direction as
// polar and gives it modulus 1000.
bool someNegativeFirst(const SpaceGroup& g, int j) {
    for (int o = 0; o < g.nsym; ++o)
        if (negativeFirst(g, o, j)) return true;
    return false;
}

// Looks through the operators for one that mixes the two axes. orgcls uses the first row only: an
// entry in the third column means all axes are coupled, one in the second column that only x and y
// are.
bool rowEntry(const SpaceGroup& g, int row, int col) {
    for (int o = 0; o < g.nsym; ++o)
        if (g.rot[static_cast<size_t>(o)][static_cast<size_t>(row)][static_cast<size_t>(col)] != 0) return true;
    return false;
}

enum class ClassRule { Plain, A, BPolar, CPolar, Sum, Hexagonal6, HexagonalDiff, LOnly, Tetragonal4, TetragonalSum };

// The C++ remainder takes the sign of the index, so h = -1 with modulus 2 gives -1 and not 1. The
// moduli m are indexed by the component of the class vector, which is not the axis of the same
// number under each rule.
int classOf(ClassRule rule, const std::array<int, 3>& m, int h, int k, int l) {
    switch (rule) {
        case ClassRule::Plain: return packClass(h % m[0], k % m[1], l % m[2]);
        case ClassRule::A: return packClass(0, h % m[1], l % m[2]);
        case ClassRule::BPolar: return packClass(0, h % m[1], k % kPolar);
        case ClassRule::CPolar: return packClass(0, h % kPolar, l % m[2]);
        case ClassRule::Sum: return packClass(0, 0, (h + k + l) % m[2]);
        // Joins h - k mod 3 and l mod 2 in one number, since 2h + 4k equals 2(h - k) mod 6.
        // Reflection 1 0 1 gives 5, which accept takes as -1 mod 6.
        case ClassRule::Hexagonal6: return packClass(0, 0, (2 * h + 4 * k + 3 * l) % 6);
        case ClassRule::HexagonalDiff: return packClass(0, (h - k) % 3, l % m[2]);
        case ClassRule::LOnly: return packClass(0, 0, l % m[2]);
        case ClassRule::Tetragonal4: return packClass(0, 0, (2 * k + l) % 4);
        case ClassRule::TetragonalSum: return packClass(0, (h + k) % m[1], l % m[2]);
    }
    return kZeroClass;
}

}  // namespace

// The offset of 256 keeps small negative components positive within nine-bit fields, so b and c
// must lie in -256..255 or they spill into the neighbouring field. For example (0, 1, 1) gives 257
// * 512 + 257 = 131841.
int packClass(int a, int b, int c) { return a * 262144 + (b + 256) * 512 + (c + 256); }

// Tests whether the origin may move by (a, b, c)/m, with 0 meaning that it may. Each operator must
// change the shift by whole cells or by a centring translation; a component that is neither whole
// nor half gives 1 at once. The shift (1, 1, 1)/4 under -x, -y, z changes by two halves: allowed
// with lattice index 6, but index 1 returns 2.
int semvec(const SpaceGroup& g, int a, int b, int c, int m) {
    const int x[3] = {a, b, c};
    for (int o = 0; o < g.nsym; ++o) {
        int n = 0;
        for (int k = 0; k < 3; ++k) {
            int d = -x[k];
            for (int j = 0; j < 3; ++j) d += g.rot[static_cast<size_t>(o)][static_cast<size_t>(k)][static_cast<size_t>(j)] * x[j];
            const int r = std::abs(d % m);
            if (r == 0) continue;
            if (2 * r != m) return 1;
            ++n;
        }
        if (n == 0) continue;
        switch (latticeIndex(g.lattice)) {
            case 1: case 2: case 3: case 4: case 7: return n;
            case 6:
                if (n != 2) return n;
                break;
            default:
                if (n != 3) return n;
                break;
        }
    }
    return 0;
}

// Returns the smallest factor above 1 shared by the non-zero values, or 1 if there is none: 9, 15,
// 0 gives 3 and 0, 3, 4 gives 1. Three zeros give 2, so accept refuses a set with no component
// along a polar direction.
int comfac(int a, int b, int c) {
    const int v[3] = {std::abs(a), std::abs(b), std::abs(c)};
    int smallest = 0;
    for (int x : v)
        if (x != 0 && (smallest == 0 || x < smallest)) smallest = x;
    if (smallest == 0) return 2;
    for (int k = 2; k <= std::min(smallest, 1000); ++k) {
        bool all = true;
        for (int x : v)
            if (x != 0 && x % k != 0) all = false;
        if (all) return k;
    }
    return 1;
}

// Chooses the class rule and its moduli from the operators and lattice, then gives each reflection
// its class and restriction mark. It must run before orgfix, which reads nfix, norig, the moduli,
// the classes and the marks. The centric flag is copied first because s.centric may be set to -1
// below.
void orgcls(PhaseSetup& s) {
    const SpaceGroup& g = s.group;
    OriginState& o = s.origin;
    o.norig = 0;
    o.m = {2, 2, 2};
    o.nfix = 0;
    const bool centro = s.centric > 0;
    const int lattice = latticeIndex(g.lattice);
    const int coupling = rowEntry(g, 0, 2) ? 3 : (rowEntry(g, 0, 1) ? 2 : 0);
    ClassRule rule = ClassRule::Plain;
    if (coupling == 0) {
        o.nfix = 3;
        if (!centro) {
            // All three axes start as polar, and each one that an operator reverses is taken off
            // the count, so norig ends as the number of polar axes.
            o.norig = 3;
            for (int j = 0; j < 3; ++j) {
                if (someNegativeFirst(g, j)) {
                    o.m[static_cast<size_t>(j)] = 2;
                    --o.norig;
                } else {
                    o.m[static_cast<size_t>(j)] = kPolar;
                }
            }
        }
        switch (lattice) {
            case 2: rule = ClassRule::A; break;
            case 3:
                if (o.norig > 1) {
                    o.m[2] = kPolar;
                    rule = ClassRule::BPolar;
                }
                break;
            case 4:
                if (o.norig > 1) {
                    // The second class component is h under this rule, so the second modulus has
                    // to be the polar one for accept to judge h correctly.
                    o.m[1] = kPolar;
                    rule = ClassRule::CPolar;
                }
                break;
            case 6:
                if (centro) {
                    o.nfix = 1;
                    rule = ClassRule::Sum;
                } else if (semvec(g, 1, 1, 1, 4) == 0) {
                    o.m[2] = 4;
                    o.nfix = 1;
                    rule = ClassRule::Sum;
                }
                break;
            default: break;
        }
    } else {
        if (!centro) {
            if (lattice == 1) {
                for (int op = 0; op < g.nsym; ++op) {
                    // The z translation in 24ths, with 0.1 added so that truncation cannot lose a
                    // unit. A translation of 1/2 gives 12 and passes; 1/4 gives 6 and sets centric
                    // to -1, which still fails the "> 0" tests for a centre.
                    const int t = static_cast<int>(24.0 * g.trn[static_cast<size_t>(op)][2] + 0.1);
                    if (t % 12 != 0) {
                        s.centric = -1;
                        break;
                    }
                }
            }
            if (!someNegativeFirst(g, 2)) {
                o.norig = 1;
                o.m[2] = kPolar;
            }
        }
        if (coupling == 2) {
            // The shift (1/2, 1/2, 0) separates the cases. If it is not allowed, (1/3, 2/3, 0) is
            // tried and leads to classes mod 3; if it is allowed, h + k mod 2 or 2k + l mod 4
            // serves.
            if (semvec(g, 1, 1, 0, 2) != 0) {
                if (centro || lattice == 7 || semvec(g, 1, 2, 0, 3) != 0) {
                    o.nfix = 1;
                    rule = ClassRule::LOnly;
                } else {
                    o.m[1] = 3;
                    if (o.m[2] == 2) {
                        o.nfix = 1;
                        o.m[2] = 6;
                        rule = ClassRule::Hexagonal6;
                    } else {
                        o.nfix = 2;
                        rule = ClassRule::HexagonalDiff;
                    }
                }
            } else {
                o.nfix = 2;
                if (lattice == 5 && semvec(g, 0, 2, 1, 4) == 0) {
                    o.m[2] = 4;
                    rule = ClassRule::Tetragonal4;
                } else {
                    rule = ClassRule::TetragonalSum;
                }
            }
        } else {
            // With all axes coupled only a shift along the body diagonal is left, so one class on
            // h + k + l is enough, mod 4 if a quarter of the diagonal is allowed.
            if (!centro && lattice != 7 && semvec(g, 1, 1, 1, 4) == 0) o.m[2] = 4;
            o.nfix = 1;
            rule = ClassRule::Sum;
        }
    }

    // Classes and phase restrictions.
    for (int r = 1; r <= s.nref; ++r) {
        const auto& x = at(s.hkl, r);
        at(s.cls, r) = classOf(rule, o.m, x[0], x[1], x[2]);
        int mark = 13;
        if (!centro) {
            mark = 1;
            for (int op = 0; op < g.nsym; ++op) {
                bool opposite = true;
                int t = 0;
                for (int c = 0; c < 3; ++c) {
                    int v = 0;
                    for (int k = 0; k < 3; ++k)
                        v += x[static_cast<size_t>(k)] * g.rot[static_cast<size_t>(op)][static_cast<size_t>(k)][static_cast<size_t>(c)];
                    // The operator restricts the phase only if it turns the reflection into its
                    // opposite, with all three indices reversed. The first such operator decides
                    // the mark.
                    if (v != -x[static_cast<size_t>(c)]) opposite = false;
                    t += x[static_cast<size_t>(c)] * static_cast<int>(12.0 * g.trn[static_cast<size_t>(op)][static_cast<size_t>(c)] + 0.1);
                }
                if (!opposite) continue;
                const int q = t % 12;
                // The mark less one counts steps of 15 degrees, and 1 is left for a general phase.
                // With l = 1 and a z translation of 1/2, t is 6 and the mark 7, so the phase is 90
                // or 270; q = -6 gives 7 as well, and q = 0 gives 13, for 0 or 180.
                mark = q > 0 ? q + 1 : q + 13;
                break;
            }
        }
        at(s.mark, r) = mark;
    }
    for (int& m : o.m) m %= kPolar;

    // Centring takes up part of the choice of origin. Indices 2 to 5 need one reflection fewer, so
    // 3 becomes 2; for index 6 both 3 and 1 become 1.
    switch (lattice) {
        case 2: case 3: case 4: case 5: o.nfix -= 1; break;
        case 6: o.nfix = std::abs(o.nfix - 2); break;
        default: break;
    }
}

namespace {

// Depth-first search for nfix reflections that fix the origin. state is -1 if no reflection is
// required, 0 while the required one is not yet placed, and otherwise the level that holds it.
struct OriginSearch {
    const PhaseSetup& s;
    int required = 0;
    int state = -1;
    std::array<int, 3> members{};

    std::array<int, 3> classVector(int r) const {
        int a = 0, b = 0, c = 0;
        unphkl(at(s.cls, r), a, b, c);
        return {a, b, c};
    }

    bool candidate(int p, int n) const {
        if (at(s.mark, p) < 0 || at(s.cls, p) == kZeroClass) return false;
        // Counts the members with mark 1, the new one included, so level must store p before it
        // calls this. No more of them are let in than there are polar axes; with norig 0 each
        // member must have a restricted phase.
        int general = 0;
        for (int j = 0; j < n; ++j)
            if (at(s.mark, members[static_cast<size_t>(j)]) == 1) ++general;
        return general <= s.origin.norig;
    }

    bool accept() const {
        const auto& M = s.origin.m;
        const int nfix = s.origin.nfix;
        const auto k1 = classVector(members[0]);
        // A single class must be 1 or -1 to its modulus: with modulus 6, 1 and 5 pass. In a polar
        // direction the modulus is 0, so 1 and -1 pass.
        if (nfix == 1) return k1[2] == 1 || M[2] - k1[2] == 1;
        const auto k2 = classVector(members[1]);
        // Two classes pass if their determinant is 1 or -1, or is no multiple of the larger
        // modulus. With modulus 3, a determinant of 2 passes and 3 fails; if both directions are
        // polar only 1 or -1 will do.
        if (nfix == 2) {
            const int d = k1[1] * k2[2] - k1[2] * k2[1];
            const int m = std::max(M[1], M[2]);
            if (std::abs(d) == 1) return true;
            return !(m == 0 || d % m == 0);
        }
        const auto k3 = classVector(members[2]);
        const int det = k1[0] * (k2[1] * k3[2] - k2[2] * k3[1]) - k1[1] * (k2[0] * k3[2] - k2[2] * k3[0]) +
                        k1[2] * (k2[0] * k3[1] - k2[1] * k3[0]);
        const int sum = M[0] + M[1] + M[2];
        if (std::abs(det) == 1) return true;
        if (sum == 0) return false;
        // One direction has modulus 2 and the other two are polar. One member must have 1 in the
        // first of these, while the other two form a determinant of 1 or -1 in the polar pair.
        if (sum == 2) {
            if (M[1] == 2)
                return (k1[1] == 1 && std::abs(k3[2] * k2[0] - k3[0] * k2[2]) == 1) ||
                       (k2[1] == 1 && std::abs(k1[2] * k3[0] - k1[0] * k3[2]) == 1) ||
                       (k3[1] == 1 && std::abs(k1[0] * k2[2] - k1[2] * k2[0]) == 1);
            return (k1[2] == 1 && std::abs(k3[1] * k2[0] - k3[0] * k2[1]) == 1) ||
                   (k2[2] == 1 && std::abs(k1[1] * k3[0] - k1[0] * k3[1]) == 1) ||
                   (k3[2] == 1 && std::abs(k1[0] * k2[1] - k1[1] * k2[0]) == 1);
        }
        // With moduli 2, 2, 2 a determinant of 3 passes and 2 fails. A polar direction also needs
        // its three components to be free of a common factor.
        if (det % 2 == 0) return false;
        for (int j = 0; j < 3; ++j)
            if (M[static_cast<size_t>(j)] == 0 &&
                comfac(k1[static_cast<size_t>(j)], k2[static_cast<size_t>(j)], k3[static_cast<size_t>(j)]) != 1)
                return false;
        return true;
    }

    bool level(int n, int from) {
        for (int i = from; i <= s.nref; ++i) {
            if (state == n) continue;
            const int p = i;
            if (p == required) state = n;
            members[static_cast<size_t>(n - 1)] = p;
            if (!candidate(p, n)) continue;
            if (n == s.origin.nfix) {
                // A full set is refused while state is 0, that is, until the required reflection
                // has been taken in. Deeper levels start at i + 1, so members stay in rising order
                // and no set comes up again in another order.
                if (state != 0 && accept()) return true;
            } else if (level(n + 1, i + 1)) {
                return true;
            }
        }
        return false;
    }
};

}  // namespace

// Returns 0 on success or when nothing needs fixing, and -1 when no set is found. list is written
// only if store is set and a set was found, with unused places 0; with nfix 0 it keeps its old
// contents.
int orgfix(const PhaseSetup& s, bool store, int required, std::array<int, 3>& list) {
    if (s.origin.nfix <= 0) return 0;
    OriginSearch search{s, required, required == 0 ? -1 : 0, {}};
    if (!search.level(1, 1)) return -1;
    if (store) {
        list = {0, 0, 0};
        for (int j = 0; j < s.origin.nfix && j < 3; ++j) list[static_cast<size_t>(j)] = search.members[static_cast<size_t>(j)];
    }
    return 0;
}

}  // namespace zix::phasing
