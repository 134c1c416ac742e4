// Quartet reflection codes (absent and special reflections from the
// operators), the negative and enantiomorph-sensitive quartets built from
// pairs of psi-zero triplets, and their improvement by the positive
// triplets.
#include <algorithm>
#include <cmath>

#include "control/numeric.h"
#include "lists/invariant_lists.h"
#include "platform/workers.h"
#include "relations/emit.h"
#include "relations/invariants/invar.h"
#include "relations/invariants/weakest.h"

using zix::control::besrt1;
using zix::platform::FVal;

namespace zix::relations {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3.
int nint(double x) { return static_cast<int>(x < 0.0 ? x - 0.5 : x + 0.5); }

int maxIndex(const InvWork& w, int axis) { return axis == 0 ? w.hmax : axis == 1 ? w.kmax : w.lmax; }

// Overwrites whatever code the reflection had. spcmrk leaves codes of -4 * kR28 and below alone,
// so an absence found by one operator survives a later operator that only finds the reflection
// special.
void markAbsent(InvWork& w, int h, int k, int l) {
    const int s = std::abs(w.superIndex(h, k, l));
    if (s == 0 || s > w.smax) return;
    w.isr[static_cast<size_t>(s)] = -4 * kR28;
    if (w.set.print == 3) emit(w.lines, "(1X,'rifl. estinto  ',3I4)", {h, k, l});
}

// One walk visit: absent when the test value is not a multiple of the
// modulus, else special.
void visit(InvWork& w, const int h[3], int test, int modulus) {
    // A modulus of 0 or 1 can never make a reflection absent, so the visit then falls through to
    // spcmrk.
    if (modulus != 0 && test % modulus != 0) markAbsent(w, h[0], h[1], h[2]);
    else spcmrk(w, h[0], h[1], h[2]);
}

}  // namespace

int translationPeriod(double t) {
    if (t < 0.001) return 0;
    int x = 0;
    for (int e = 1; e <= 8; ++e) {
        const double v = e / t + 0.0001;
        x = static_cast<int>(v);
        if (v - x <= 0.001) break;
    }
    return x;
}

// Turns the code of a reflection into its special variant without losing what the code held. It
// reads the codes that qrtisr has entered, so it must run after them. A second call on the same
// reflection changes nothing, which matters because several operators can visit it.
void spcmrk(InvWork& w, int h, int k, int l) {
    const int s = std::abs(w.superIndex(h, k, l));
    if (s == 0 || s > w.smax) return;
    int& e = w.isr[static_cast<size_t>(s)];
    const bool p3 = w.set.print == 3;
    // Zero means that no reflection was entered here, so it becomes the "special but not in the
    // list" code.
    if (e == 0) {
        e = -5 * kR28;
        if (p3) emit(w.lines, "(20X,'rifl. assente speciale  ',3I4)", {h, k, l});
    } else if (e <= -4 * kR28) {
    } else if (e < 0) {
        const int v = -e;
        // Only the weak class (2) takes the kR27 flag, and only once, since a second subtraction
        // would corrupt the position. The strong class (1) keeps its code.
        if (v / kR28 == 2 && v - 2 * kR28 < kR27) e -= kR27;
        if (p3) emit(w.lines, "(20X,'rifl. speciale debolissimo  ',3I4)", {h, k, l});
    } else if (e / kR17 <= 300) {
        // The positive code is kept whole inside the negative one; iedeb recovers it by
        // subtracting 3 * kR28 + kR27. Values of |E| from 3.01 upwards stay unmarked.
        e = -(3 * kR28 + kR27 + e);
        if (p3) emit(w.lines, "(20X,'rifl. speciale debole  ',3I4)", {h, k, l});
    }
}

// For each operator, finds the reflections it maps onto themselves and walks through them. Along
// such a zone or row the translation part fixes the phase shift, so an index sum that is not a
// multiple of the translation period means absence and any other means a special reflection.
void qrtspc(InvWork& w) {
    // In a centric group the negative of each rotation is a symmetry of the indices too, so both
    // signs are examined.
    const int nsig = w.group.centric ? 2 : 1;
    for (int o = 0; o < w.group.nsym; ++o) {
        const auto& r = w.group.rot[o];
        const double* t = w.group.trn[o];
        int x[3];
        for (int j = 0; j < 3; ++j) x[j] = translationPeriod(t[j]);
        for (int sg = 0; sg < nsig; ++sg) {
            const int sigma = sg == 0 ? 1 : -1;
            int m[3][3];
            // A reflection is invariant when its index row times m is zero, m being the unit
            // matrix minus the signed rotation.
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) m[i][j] = (i == j ? 1 : 0) - sigma * r[i][j];
            // Class 1 is an axis whose index is free, class 3 an axis tied to another one with a
            // nonzero diagonal, and 0 an axis that gives no walk. The sum n then identifies the
            // case: 1 is a row, 2 a zone, 6 a tied pair and 7 a tied pair with a free third axis.
            // The identity gives 3 and walks nothing.
            int cls[3];
            for (int j = 0; j < 3; ++j) {
                bool coupled = false;
                for (int k = 0; k < 3; ++k)
                    if (k != j && (m[j][k] != 0 || m[k][j] != 0)) coupled = true;
                cls[j] = !coupled && m[j][j] == 0 ? 1 : (coupled && m[j][j] != 0 ? 3 : 0);
            }
            int n = cls[0] + cls[1] + cls[2];
            int j1 = -1, j2 = -1, f = 1;
            bool singular = false;
            if (n >= 6) {
                for (int j = 0; j < 3; ++j)
                    if (cls[j] == 3) {
                        if (j1 < 0) j1 = j;
                        else if (j2 < 0) j2 = j;
                    }
                auto sgn = [](int v) { return v < 0 ? -1 : 1; };
                // The signs of the 2 x 2 block tell whether the tied indices are equal or
                // opposite. The block (1 -1 / -1 1) sums to 0, so the reflections are (i, i) and f
                // is 1; (1 1 / 1 1) sums to 4, so they are (i, -i).
                const int sum = sgn(m[j1][j1]) + sgn(m[j2][j2]) + sgn(m[j1][j2]) + sgn(m[j2][j1]);
                f = sum == 0 ? 1 : -1;
                // With a nonzero determinant only zero indices satisfy the pair, so the pair is
                // dropped. For a fourfold axis this takes n from 7 to 1 and leaves just the row
                // along the axis.
                const int d = m[j1][j1] * m[j2][j2] - m[j1][j2] * m[j2][j1];
                if (d != 0) {
                    cls[j1] = cls[j2] = 0;
                    n -= 6;
                } else {
                    singular = true;
                }
            }
            // A single tied axis gives no walk of its own; removing it lets a remaining free axis
            // be handled as a plain row.
            if (!singular && (n == 3 || n == 4)) {
                for (int j = 0; j < 3; ++j)
                    if (cls[j] == 3) {
                        cls[j] = 0;
                        n -= 3;
                        break;
                    }
            }
            if (n == 1) {
                int j = 0;
                while (j < 3 && cls[j] == 0) ++j;
                if (j == 3) continue;
                // With a period of 2 the odd orders along the row become absent and the even ones
                // special. Without a translation the modulus 1 makes them all special.
                const int mod = x[j] != 0 ? x[j] : 1;
                for (int v = 1; v <= maxIndex(w, j); ++v) {
                    int h[3] = {0, 0, 0};
                    h[j] = v;
                    visit(w, h, v, mod);
                }
            } else if (n == 2) {
                int rr = -1, ss = -1;
                for (int j = 0; j < 3; ++j)
                    if (cls[j] == 1) {
                        if (rr < 0) rr = j;
                        else if (ss < 0) ss = j;
                    }
                if (rr < 0 || ss < 0) continue;
                // When both axes carry a translation the test below uses the sum a + b with this
                // one modulus, so a diagonal half translation makes the reflections with a + b odd
                // absent.
                const int mod = x[ss] != 0 ? x[ss] : x[rr] != 0 ? x[rr] : 1;
                for (int a = 0; a <= maxIndex(w, rr); ++a)
                    for (int b = -maxIndex(w, ss); b <= maxIndex(w, ss); ++b) {
                        int h[3] = {0, 0, 0};
                        h[rr] = a;
                        h[ss] = b;
                        if (x[rr] == 0 && x[ss] == 0) spcmrk(w, h[0], h[1], h[2]);
                        else visit(w, h, x[rr] != 0 && x[ss] != 0 ? a + b : x[ss] != 0 ? b : a, mod);
                    }
            } else if ((n == 6 || n == 7) && j1 >= 0 && j2 >= 0) {
                // The three axis numbers sum to 3, so this is the axis outside the tied pair.
                const int q = 3 - j1 - j2;
                const bool runs = cls[q] != 0;
                // The translation seen by the reflections (i, f * i). A whole number means that
                // the pair itself imposes no condition, as with halves on both axes and f = 1.
                const double xx = f * t[j2] + t[j1];
                const double fr = std::fabs(xx - static_cast<int>(xx));
                int mu = 1, c1 = 0, cq = 0;
                if (fr > 0.001) {
                    // Equal translations add up along the diagonal, which halves the period:
                    // quarters on both axes have period 4 each but sum to one half, so ell is 2.
                    const int ell = std::fabs(t[j1] - t[j2]) <= 0.001 || x[j1] == x[j2] ? x[j1] / 2 : std::max(x[j1], x[j2]);
                    if (x[q] != 0 && runs) {
                        // Both conditions are brought to one modulus. With quarters on all three
                        // axes and f = 1, ell is 2 and x[q] is 4, so mu = 4, c1 = 2 and cq = 1,
                        // and a reflection is absent unless 2 * i + hq is a multiple of 4.
                        mu = std::max(ell, x[q]);
                        c1 = ell != 0 ? mu / ell : 0;
                        cq = mu / x[q];
                    } else {
                        mu = ell;
                        c1 = 1;
                        cq = 0;
                    }
                } else if (x[q] != 0 && runs) {
                    mu = x[q];
                    c1 = 0;
                    cq = 1;
                }
                if (mu <= 0) mu = 1;
                const int top = std::min(maxIndex(w, j1), maxIndex(w, j2));
                // Without a free third axis its index stays 0 and the loop runs once. With one it
                // starts at 1, so reflections with hq = 0 are not visited by this walk.
                const int qfrom = runs ? 1 : 0, qto = runs ? maxIndex(w, q) : 0;
                for (int i = 0; i <= top; ++i)
                    for (int hq = qfrom; hq <= qto; ++hq) {
                        int h[3] = {0, 0, 0};
                        h[j1] = i;
                        h[j2] = f * i;
                        h[q] = hq;
                        visit(w, h, c1 * i + cq * hq, mu);
                    }
            }
        }
    }
}

// Fills the isr table, which iedeb later decodes by super-index. The order of entry sets the
// priority, since enter keeps the first code: strong positions, then weak ones, then the whole
// reflection list. Special and absent marks come last because they modify these codes.
void qrtisr(InvWork& w) {
    std::fill(w.isr.begin(), w.isr.end(), 0);
    const int nop = w.group.nsym;
    buildEquivalents(w, w.set.psiStrong, false, true);
    auto enter = [&](int h, int k, int l, int code) {
        // The code goes to each symmetry-equivalent index triple, so a later look-up needs no
        // reduction to a standard form.
        for (int o = 0; o < nop; ++o) {
            const auto& r = w.group.rot[o];
            const int s = w.slotOf(h * r[0][0] + k * r[1][0] + l * r[2][0], h * r[0][1] + k * r[1][1] + l * r[2][1],
                                   h * r[0][2] + k * r[1][2] + l * r[2][2]);
            if (s == 0) continue;
            int& e = w.isr[static_cast<size_t>(s)];
            if (e == 0) e = code;
        }
    };
    for (int p = 1; p <= w.set.psiStrong; ++p) enter(w.th[static_cast<size_t>(p)], w.tk[static_cast<size_t>(p)], w.tl[static_cast<size_t>(p)], -(kR28 + p));
    for (int p = w.set.nrtr + 1; p <= w.set.nrtr + w.set.nrps; ++p)
        enter(w.th[static_cast<size_t>(p)], w.tk[static_cast<size_t>(p)], w.tl[static_cast<size_t>(p)], -(2 * kR28 + p));
    for (int n = 1; n <= w.nrefl; ++n) {
        const InvRefl& r = w.refl[static_cast<size_t>(n - 1)];
        const float e = r.e > 0.0f ? r.e : 0.01f;
        // The word holds the reflection number and |E| in hundredths, so dividing by kR17 gives
        // the latter; an |E| of 1.234 is stored as 123. The floor of 0.01 above replaces zero or
        // negative values.
        enter(r.h, r.k, r.l, n + kR17 * static_cast<int>(100.0f * e + 0.5f));
        // The number shares its word with |E| * 100, so numbering cannot go on past kR17.
        if (n == kR17) {
            emit(w.lines, "(1X,'too much independent reflections, last reflec','tion stored :',3I4)", {r.h, r.k, r.l});
            break;
        }
    }
    // With the identity alone the walks would visit nothing.
    if (nop != 1) qrtspc(w);
}

// Lowest |G| for a negative quartet to be used, which in acentric groups is also the limit for
// enantiomorph-sensitive ones. It falls smoothly from 0.35 at 70 to about 0.1 at 700; at 385 it is
// 0.35 * exp(-0.63), about 0.19.
double quartetThreshold(int neff) {
    if (neff < 70) return 0.35;
    if (neff < 700) return 0.35 * std::exp(-0.002 * (neff - 70));
    return 0.1;
}

namespace {

// A member of a quartet: its table position, operator (1-based) and sign.
struct Member {
    int p = 0, o = 1, sign = 1;
};

struct Vec {
    int h = 0, k = 0, l = 0;
};

// The equivalents table holds nsym entries in a row for each position, with both position and
// operator counted from 1. A default Member has p = 0 and must not be passed here.
Vec formOf(const InvWork& w, const Member& m) {
    const EqvEntry& e = w.eqv[static_cast<size_t>((m.p - 1) * w.group.nsym + m.o - 1)];
    return {m.sign * e.h, m.sign * e.k, m.sign * e.l};
}
// The translation shift of the form in 24ths of a turn. It changes sign with the indices, as the
// phase does for a negated reflection.
int shiftOf(const InvWork& w, const Member& m) {
    return m.sign * w.eqv[static_cast<size_t>((m.p - 1) * w.group.nsym + m.o - 1)].t;
}

// The result of a cross-vector look-up ("iedeb").
struct Cross {
    int status = 0;       // 0 accepted, -1 rejected (weaker weak reflection), 1 rejected (too large)
    double eps = 0.0;     // E^2 - 1
    double e = 0.0;       // |E| (1 for a special reflection not in list 7)
    int s = 0;            // |super-index| (0 when not available)
    bool notAvailable = false, absent = false, specialAbsent = false;
    bool special = false; // absent, special or flagged: raises the quartet's special counter
    bool weak = false;
};

// Decodes the isr entry of a cross-vector. negq uses mode 0 for the quartet itself and qrtsum mode
// 1 for its equivalent arrangements; only mode 0 rejects a reflection for being too large. Callers
// must test status first, because eps is not set on the -1 return.
Cross iedeb(InvWork& w, const Vec& v, int weakPos, int mode) {
    Cross c;
    const int s = w.superIndex(v.h, v.k, v.l);
    const int a = std::abs(s);
    // The range tests must come before the table access, which relies on short-circuit evaluation.
    if (s == 0 || a > w.smax || std::abs(v.k) > w.kmax || std::abs(v.l) > w.lmax ||
        w.isr[static_cast<size_t>(a)] == 0) {
        c.notAvailable = true;
        return c;
    }
    c.s = a;
    const int e = w.isr[static_cast<size_t>(a)];
    const int ilim = mode == 0 ? 150 : 300;
    const double rlim = mode == 0 ? 1.5 : 3.0;
    auto fromCode = [&](int code) {
        const int e100 = code / kR17;
        const double ev = e100 * 0.01;
        // An |E| of 1.50 is still accepted in mode 0 and 1.51 is not.
        if (mode == 0 && (e100 > ilim || ev > rlim)) c.status = 1;
        c.e = ev;
        c.eps = ev * ev - 1.0;
    };
    if (e > 0) {
        fromCode(e);
        return c;
    }
    const int v5 = -e;
    const int cls = v5 / kR28;
    if (cls == 1) {
        // A strong reflection is accepted whatever its size; its large positive eps then works
        // against a negative quartet.
        const double ev = w.eOf(v5 - kR28);
        c.e = ev;
        c.eps = ev * ev - 1.0;
    } else if (cls == 2) {
        int p = v5 - 2 * kR28;
        // A position at or above kR27 carries the flag added by spcmrk, which must come off before
        // the position is used.
        if (p >= kR27) {
            p -= kR27;
            c.special = true;
        }
        c.e = w.eOf(p);
        // A quartet with several weak cross-vectors turns up in the psi-zero group of each of
        // them. Rejecting positions below that of the current group keeps it only for the lowest
        // one.
        if (p < weakPos) {
            c.status = -1;
            return c;
        }
        c.weak = true;
        c.eps = c.e * c.e - 1.0;
    } else if (cls == 3) {
        c.special = true;
        fromCode(v5 - 3 * kR28 - kR27);
    } else if (v5 == 4 * kR28) {
        c.absent = true;
        c.special = true;
        c.eps = 0.0;
    } else if (v5 == 5 * kR28) {
        c.specialAbsent = true;
        // Nothing is known of its size, so |E| = 1 makes its contribution E^2 - 1 zero.
        c.special = true;
        c.e = 1.0;
        c.eps = 0.0;
    } else {
        emit(w.lines, "(' **** function iedeb  ****')", {});
        emit(w.lines, "(' **** programming  error ****')", {});
        emit(w.lines, "(' zix ends in error')", {});
        throw InvarAbort{1234};
    }
    return c;
}

Vec add(const Vec& a, const Vec& b) { return {a.h + b.h, a.k + b.k, a.l + b.l}; }

// The other symmetry-equivalent arrangements of a quartet ("qrtsum"); -1
// drops the quartet.
int qrtsum(InvWork& w, const Member mem[4], int weakPos, std::vector<int>& met, double& sumCos, double& sumSin) {
    const int nop = w.group.nsym;
    const int nsig = w.group.centric ? 2 : 1;
    // The first member is held fixed while operators and signs of members 3 and 4 run through all
    // choices. The closure condition then gives the second vector, and the arrangement counts only
    // if that vector is a form of member 2.
    const Vec v1 = formOf(w, mem[0]);
    const Vec v3orig = formOf(w, mem[2]), v4orig = formOf(w, mem[3]);
    int arrangements = 0;
    for (int o3 = 1; o3 <= nop; ++o3)
        for (int s3 = 0; s3 < nsig; ++s3)
            for (int o4 = 1; o4 <= nop; ++o4)
                for (int s4 = 0; s4 < nsig; ++s4) {
                    const Member m3{mem[2].p, o3, s3 == 0 ? mem[2].sign : -mem[2].sign};
                    const Member m4{mem[3].p, o4, s4 == 0 ? mem[3].sign : -mem[3].sign};
                    const Vec v3 = formOf(w, m3), v4 = formOf(w, m4);
                    // This is the arrangement that negq has already counted in sumCos and sumSin.
                    if (v3.h == v3orig.h && v3.k == v3orig.k && v3.l == v3orig.l && v4.h == v4orig.h &&
                        v4.k == v4orig.k && v4.l == v4orig.l)
                        continue;
                    const Vec v2 = {-(v1.h + v3.h + v4.h), -(v1.k + v3.k + v4.k), -(v1.l + v3.l + v4.l)};
                    // The form of member 2 that closes the quartet.
                    Member m2{};
                    bool found = false;
                    for (int o2 = 1; o2 <= nop && !found; ++o2)
                        for (int s2 = 0; s2 < nsig && !found; ++s2) {
                            const Member c{mem[1].p, o2, s2 == 0 ? mem[1].sign : -mem[1].sign};
                            const Vec f = formOf(w, c);
                            if (f.h == v2.h && f.k == v2.k && f.l == v2.l) {
                                m2 = c;
                                found = true;
                            }
                        }
                    if (!found) continue;
                    // Beyond 60 arrangements the search ends with the sums gathered so far, and
                    // the quartet is kept.
                    if (++arrangements > 60) return 0;
                    const int sum = shiftOf(w, mem[0]) + shiftOf(w, m2) + shiftOf(w, m3) + shiftOf(w, m4);
                    // A 24th of a turn is 15 degrees. The double remainder makes negative angles
                    // positive: a sum of 60 gives -180 and so 180.
                    const int deg = (((48 - sum) * 15) % 360 + 360) % 360;
                    double epsSum = 0.0;
                    const Vec crosses[3] = {add(v1, v2), add(v1, v3), add(v1, v4)};
                    double es[3] = {};
                    bool repeated[3] = {};
                    int rejected = 0, done = 0;
                    for (; done < 3; ++done) {
                        const Cross c = iedeb(w, crosses[done], weakPos, 1);
                        es[done] = c.e;
                        if (c.status != 0) {
                            rejected = c.status;
                            // Counts the rejected vector as looked up, so that the printed line
                            // still shows it.
                            ++done;
                            break;
                        }
                        // A cross-vector contributes once per quartet. The list met starts with
                        // the three of the original arrangement and is carried on from one
                        // arrangement to the next.
                        repeated[done] = c.s != 0 && std::find(met.begin(), met.end(), c.s) != met.end();
                        if (repeated[done]) continue;
                        if (c.s != 0) met.push_back(c.s);
                        epsSum += c.eps;
                    }
                    if (w.set.print >= 2) {
                        // The four vectors, then each cross-vector with |E|
                        // (and "*" when met in an earlier arrangement).
                        std::vector<FVal> items;
                        for (const Vec& x : {v1, v2, v3, v4}) {
                            items.emplace_back(x.h);
                            items.emplace_back(x.k);
                            items.emplace_back(x.l);
                        }
                        for (int x = 0; x < 3; ++x) {
                            const bool shown = x < done;
                            items.emplace_back(shown ? crosses[x].h : 0);
                            items.emplace_back(shown ? crosses[x].k : 0);
                            items.emplace_back(shown ? crosses[x].l : 0);
                            items.emplace_back(static_cast<float>(shown ? es[x] : 0.0));
                            if (rejected == 0) items.emplace_back(repeated[x] ? "*" : " ");
                        }
                        if (rejected != 0) {
                            items.emplace_back(rejected);
                            emit(w.lines, "(2X,4(3I3,5X),3X,3(3I3,F5.2),'quart. rejected  iedeb=',I3)",
                                 std::span<const FVal>(items));
                        } else {
                            items.emplace_back(deg);
                            emit(w.lines, "(2X,4(3I3,5X),3X,3I3,F5.2,A1,2(3I3,F5.2,A1),I5)",
                                 std::span<const FVal>(items));
                        }
                    }
                    // One rejected cross-vector in any arrangement drops the whole quartet, and
                    // only after the line has been printed.
                    if (rejected != 0) return -1;
                    // Each arrangement adds its cross-vector terms as a vector in the direction of
                    // its own phase shift, since the arrangements can differ by translation
                    // phases.
                    sumCos += epsSum * std::cos(deg * kPi / 180.0);
                    sumSin += epsSum * std::sin(deg * kPi / 180.0);
                }
    return 0;
}

// Diminishing-increment sort of quartets by key, largest first ("qrtsrt").
void qrtsrt(std::vector<InvWork::Quartet>& q, int n) {
    if (n <= 1) return;
    for (int d = 2;; d *= 2) {
        // The gap goes n/2, n/4 and so on down to 1, and passes repeat at each gap until nothing
        // moves. The strict comparison below leaves equal keys in place, without which the passes
        // would never end.
        const int gap = std::max(1, n / d);
        for (bool swapped = true; swapped;) {
            swapped = false;
            for (int i = 0; i + gap < n; ++i)
                if (q[static_cast<size_t>(i + gap)].key > q[static_cast<size_t>(i)].key) {
                    std::swap(q[static_cast<size_t>(i)], q[static_cast<size_t>(i + gap)]);
                    swapped = true;
                }
        }
        if (gap == 1) break;
    }
}

// The signed table position of a quartet member word.
int signedPosition(int member) { return (member < 0 ? -1 : 1) * (std::abs(member) / 32); }

// The three list words of a quartet.
std::array<int, 3> listWords(const InvWork::Quartet& q, int n, int m) {
    lists::QuartetItem item;
    // The operator is dropped here: a member word of -227 is -(32 * 7 + 3) and gives -7.
    for (int x = 0; x < 4; ++x) item.p[x] = signedPosition(q.member[x]);
    item.n = n;
    item.shift = m;
    return item.pack();
}

Member memberOf(int packedA, int op) {
    Member m;
    m.p = std::abs(packedA);
    m.sign = packedA < 0 ? -1 : 1;
    m.o = op;
    return m;
}

}  // namespace

// Two psi-zero triplets with the same weak reflection give a quartet when one is subtracted from
// the other. The quartet's three cross-vectors give a resultant whose length sets |G| and whose
// direction sets the expected phase, and these decide between the enantiomorph-sensitive list, the
// negative list and neither. qrtisr must run first because iedeb reads its table.
void negq(InvWork& w) {
    qrtisr(w);
    const double tauQ = quartetThreshold(w.neff);
    const bool centric = w.group.centric != 0;
    const double esThr = centric ? -9999.0 : tauQ;
    w.negQ.clear();
    w.esQ.clear();
    w.negCalc = w.esCalc = 0;
    bool esFull = false;
    int further = 0;
    bool sortedOnce = false;
    std::vector<int> keys;  // 1-based copy of the negative keys for the weakest search
    WeakestTracker weakest;
    const double s2 = w.s * w.s;
    const int npsi = static_cast<int>(w.psi.size());
    auto unpack = [&](const std::array<int, 3>& r, int& i, Member& mj, Member& mm) {
        const lists::TripletItem t = lists::TripletItem::unpack(r.data());
        i = t.i;
        mj = memberOf(t.sj, t.op2);
        mm = memberOf(t.m3, t.op3);
    };
    bool stop = false;
    for (int a = 0; a < npsi && !stop; ++a) {
        int ia;
        Member ja, ma;
        unpack(w.psi[static_cast<size_t>(a)], ia, ja, ma);
        for (int b = a + 1; b < npsi && !stop; ++b) {
            int ib;
            Member jb, mb;
            unpack(w.psi[static_cast<size_t>(b)], ib, jb, mb);
            // Relies on the triplets of one weak reflection standing next to each other in psi.
            if (ib != ia) break;
            // A strong reflection common to both triplets would appear twice in the quartet.
            if (jb.p == ja.p || jb.p == ma.p || mb.p == ja.p || mb.p == ma.p) continue;
            // Reversing the second pair turns two equal sums into four vectors that sum to zero.
            jb.sign = -jb.sign;
            mb.sign = -mb.sign;
            const Member mem[4] = {ja, ma, jb, mb};
            const Vec v[4] = {formOf(w, mem[0]), formOf(w, mem[1]), formOf(w, mem[2]), formOf(w, mem[3])};
            // The weak cross-vector h1 + h2 is the psi-zero triplets' weak reflection.
            const double ew = w.eOf(ia);
            const double epsW = ew * ew - 1.0;
            const Cross c3 = iedeb(w, add(v[0], v[2]), ia, 0);
            if (c3.status != 0) continue;
            const Cross c4 = iedeb(w, add(v[0], v[3]), ia, 0);
            if (c4.status != 0) continue;
            const int nu = c3.notAvailable + c4.notAvailable;
            const int ns = c3.specialAbsent + c4.specialAbsent;
            const int na = c3.absent + c4.absent;
            if (nu >= 2 || ns >= 2) continue;
            // Measures how well the three cross-vectors are known. With everything available it is
            // 6, one absent gives 5, one special unlisted gives 4 and one not available gives 3;
            // one not available together with one absent gives 2, which is discarded below.
            const int count = 6 - 3 * nu - 2 * ns - na;
            if (count == 0) {
                emit(w.lines, "(' **** subroutine negq ****')", {});
                emit(w.lines, "(' **** programming  error ****')", {});
                emit(w.lines, "(' zix ends in error')", {});
                throw InvarAbort{1234};
            }
            if (count < 3) continue;
            // A flagged (special) weak reflection of the group counts as special.
            const int wcode = w.isr[static_cast<size_t>(std::abs(w.superIndex(v[0].h + v[1].h, v[0].k + v[1].k, v[0].l + v[1].l)))];
            const bool weakSpecial = wcode < 0 && (-wcode) / kR28 == 2 && (-wcode) - 2 * kR28 >= kR27;
            const bool special = c3.special || c4.special || weakSpecial;
            const bool anyAbsent = c3.absent || c4.absent;
            int tsum = 0;
            for (const Member& m : mem) tsum += shiftOf(w, m);
            // The total translation shift in 24ths, from 0 to 23. The same convention appears in
            // qrtsum: a sum of 30 gives 18 here and 270 degrees there.
            const int mm = ((96 - tsum) % 24 + 24) % 24;
            const double epsS = epsW + c3.eps + c4.eps;
            // An ordinary quartet needs cross-vectors small enough together to make it negative.
            // Special ones and those with another weak cross-vector are let through to the tests
            // further down.
            if (!(special || c3.weak || c4.weak || epsS <= -1.0)) continue;
            const double ang = kTwoPi * mm / 24.0;
            double sumCos = epsS * std::cos(ang), sumSin = epsS * std::sin(ang);
            int ref = 0;
            // The sum of the reference phases in degrees, used later only for statistics.
            for (const Member& m : mem) ref += m.sign * w.refPhase(m.p);
            ref = ((ref % 360) + 360) % 360;
            double bq = s2;
            for (const Member& m : mem) bq *= w.eOf(m.p);
            if (special) {
                // The cross-vectors counted already are entered first, so that qrtsum does not add
                // them again.
                std::vector<int> met;
                for (const Cross* c : {&c3, &c4})
                    if (c->s != 0) met.push_back(c->s);
                const int ws = std::abs(w.superIndex(v[0].h + v[1].h, v[0].k + v[1].k, v[0].l + v[1].l));
                met.push_back(ws);
                if (qrtsum(w, mem, ia, met, sumCos, sumSin) < 0) continue;
            }
            // Adds the constant 1 to the sum of the E^2 - 1 terms. With |E| of 0.2, 0.5 and 0.4
            // the terms sum to -2.55, so the resultant has length 1.55 and points opposite to ang.
            if (!anyAbsent) {
                sumCos += std::cos(ang);
                sumSin += std::sin(ang);
            }
            // A vanishing resultant has no direction, so no phase could be derived from it.
            if (!(std::fabs(sumSin) >= 1.0e-11 || std::fabs(sumCos) >= 1.0e-11)) continue;
            const double r = std::sqrt(sumCos * sumCos + sumSin * sumSin);
            // The limit of 20.47 keeps the stored hundredths at 2047 or less.
            double gq = std::min((2 - w.group.centric) * bq * r, 20.47);
            // For a zero shift and a resultant of -1.55, phi becomes pi and theta is pi, which
            // marks a negative quartet through its cosine.
            double phi = -std::atan2(sumSin, sumCos);
            if (phi < 0.0) phi += kTwoPi;
            const double theta = phi + ang;
            InvWork::Quartet q;
            // The operator must stay below 32 for this word to be split again by / 32 and % 32;
            // the sign applies to the whole word.
            for (int x = 0; x < 4; ++x) q.member[x] = mem[x].sign * (32 * mem[x].p + mem[x].o);
            // The shift mm is below 24 and fits under the factor 32. The first part is the |B| of
            // the quartet without its cross-vector terms, unlike key, which includes them.
            q.w5 = nint(100.0 * std::min(bq, 20.47)) * 32 + mm;
            q.theta = nint(100.0 * theta);
            // The count is at most 6, so dividing by 80 recovers the reference phase.
            q.w7 = ref * 80 + count;
            // In acentric groups a small |G| means that the phase is not drawn to a definite
            // value, which is what the enantiomorph-sensitive list collects. Once that list is
            // full, further ones are only counted.
            if (!centric && gq <= esThr) {
                ++w.esCalc;
                if (!esFull) {
                    q.key = nint(100.0 * gq);
                    w.esQ.push_back(q);
                    if (w.set.print >= 2)
                        emit(w.lines, "(1X,'/g/=',F10.2,'  theta=',F10.2,'  --- enantiomorph sensitive quartet')",
                             {static_cast<float>(gq), static_cast<float>(theta * 180.0 / kPi)});
                    if (static_cast<int>(w.esQ.size()) >= kMaxEnantQuartets) esFull = true;
                }
            } else if (std::cos(theta) < 0.0 && gq >= tauQ) {
                // Quartets with less complete cross-vector information are weighted down after the
                // threshold test, so a stored value can lie below tauQ.
                if (count < 5) gq *= 0.85;
                q.key = nint(100.0 * gq);
                ++w.negCalc;
                if (static_cast<int>(w.negQ.size()) < kNegQuartetsStored) {
                    w.negQ.push_back(q);
                    continue;
                }
                // The store is sorted only when the first surplus quartet arrives. From then on a
                // newcomer replaces the weakest entry in place, so the order is lost again.
                if (!sortedOnce) {
                    sortedOnce = true;
                    qrtsrt(w.negQ, kNegQuartetsStored);
                    keys.assign(static_cast<size_t>(kNegQuartetsStored) + 1, 0);
                    for (int x = 1; x <= kNegQuartetsStored; ++x) keys[static_cast<size_t>(x)] = w.negQ[static_cast<size_t>(x - 1)].key;
                    // The tracker is given a pointer into keys, so that vector must not be resized
                    // afterwards.
                    weakest.reset(keys.data(), kNegQuartetsStored);
                }
                const int wp = weakest.position();
                if (q.key >= keys[static_cast<size_t>(wp)]) {
                    w.negQ[static_cast<size_t>(wp - 1)] = q;
                    // The new key has to be in place before the tracker is updated.
                    keys[static_cast<size_t>(wp)] = q.key;
                    weakest.update(wp);
                }
                // Each negative quartet after the store is full counts here, whether or not it
                // replaced one; the limit ends both loops.
                if (++further >= kNegQuartetsFurther) stop = true;
            }
        }
    }
    // Needed even after the earlier sort, because of the replacements in place.
    qrtsrt(w.negQ, static_cast<int>(w.negQ.size()));
    // List 21 words.
    w.list21.clear();
    w.n21 = 0;
    if (!centric) {
        for (const auto& q : w.esQ) {
            // List 21 takes the value without the cross-vector terms, since key is small by
            // selection for these quartets.
            const int n = q.w5 / 32, m = q.w5 % 32;
            const auto words = listWords(q, n, m);
            w.list21.insert(w.list21.end(), words.begin(), words.end());
            ++w.n21;
        }
    }
    if (w.set.print >= 1) {
        emit(w.lines, "(' ')", {});
        emit(w.lines, "(I8,' negative quartet(s) calculated and',I6,' stored')",
             {w.negCalc, static_cast<int>(w.negQ.size())});
        if (!centric) {
            emit(w.lines, "(' ')", {});
            emit(w.lines, "(I8,' enant.sens. quartet(s) calculated and',I6,' stored')",
                 {w.esCalc, static_cast<int>(w.esQ.size())});
        }
    }
    w.relcnt[6] = {w.negCalc, static_cast<int>(w.negQ.size())};
    w.relcnt[7] = {centric ? 0 : w.esCalc, centric ? 0 : static_cast<int>(w.esQ.size())};
    emit(w.lines, "(/,I6,' negative quartets found among ',I4,' psi-zero relationships',/)", {w.negCalc, w.psiCount});
}

namespace {

// Integer inverse of a rotation (determinant +-1).
void invertRotation(const int r[3][3], int inv[3][3]) {
    const int det = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) - r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
                    r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
    // Avoids a division by zero for a singular matrix. For a determinant of 1 or -1 the integer
    // division below is exact.
    const int d = det == 0 ? 1 : det;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const int a = (j + 1) % 3, b = (j + 2) % 3, c = (i + 1) % 3, e = (i + 2) % 3;
            // Taking the other rows and columns in cyclic order gives each cofactor its sign, and
            // swapping i and j gives the transpose that an inverse needs.
            inv[i][j] = (r[a][c] * r[b][e] - r[a][e] * r[b][c]) / d;
        }
}

// Indices are a row vector multiplied from the left, the same convention as in qrtisr.
inline Vec times(const Vec& v, const int m[3][3]) {
    return {v.h * m[0][0] + v.k * m[1][0] + v.l * m[2][0], v.h * m[0][1] + v.k * m[1][1] + v.l * m[2][1],
            v.h * m[0][2] + v.k * m[1][2] + v.l * m[2][2]};
}

// One positive triplet seen from one of its strong positions: the other two
// members brought into the frame of that position's own form
// (u = s_a y R_a^-1) and the triplet's probability.
struct Contributor {
    int pb, pc;
    Vec ub, uc;
    double pt;
};

// The contributor index: for every strong position the positive triplets
// that contain it.
std::vector<std::vector<Contributor>> contributorIndex(const InvWork& w) {
    const int nop = w.group.nsym;
    const bool centric = w.group.centric != 0;
    std::vector<std::array<std::array<int, 3>, 3>> inv(static_cast<size_t>(nop));
    for (int o = 0; o < nop; ++o) {
        int m[3][3];
        invertRotation(w.group.rot[o], m);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) inv[static_cast<size_t>(o)][static_cast<size_t>(i)][static_cast<size_t>(j)] = m[i][j];
    }
    // Positions count from 1, so element 0 stays empty.
    std::vector<std::vector<Contributor>> contrib(static_cast<size_t>(w.set.nrtr) + 1);
    for (int t = 1; t <= w.npos; ++t) {
        const TripletView v = trpunp(w, t);
        // The strength in hundredths is doubled for centric groups and capped at 20.47. A key of
        // 0.5 gives a probability of about 0.73 in an acentric group and 0.88 in a centric one.
        const int g100 = std::min(nint(100.0 * w.key[static_cast<size_t>(t)] * (centric ? 2.0 : 1.0)), 2047);
        const double pt = 0.5 + 0.5 * std::tanh(g100 / 100.0);
        for (int a = 0; a < 3; ++a) {
            const int p = v.p[a];
            // A position that occurs twice in a triplet is entered only for its first occurrence,
            // so the triplet is not counted twice.
            if ((a == 1 && p == v.p[0]) || (a == 2 && (p == v.p[0] || p == v.p[1]))) continue;
            if (p < 1 || p > w.set.nrtr) continue;
            const int b = (a + 1) % 3, c = (a + 2) % 3;
            // Undoing the sign and rotation of member a turns its own vector back into the table
            // form, so the other two then sum to minus that form. quartetScore needs this common
            // frame to attach the triplet to any form of the position.
            int ia[3][3];
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    ia[i][j] = v.sign[a] * inv[static_cast<size_t>(v.op[a] - 1)][static_cast<size_t>(i)][static_cast<size_t>(j)];
            contrib[static_cast<size_t>(p)].push_back({v.p[b], v.p[c], times(formOf(w, {v.p[b], v.op[b], v.sign[b]}), ia),
                                                       times(formOf(w, {v.p[c], v.op[c], v.sign[c]}), ia), pt});
        }
    }
    return contrib;
}

// The improvement score of the negative quartet `index`: the log odds of
// the positive triplets through each of its members that close with the
// other three; the five vectors of a quartet that do not close go to
// `unclosed` (score 0).
double quartetScore(const InvWork& w, const std::vector<std::vector<Contributor>>& contrib, int index,
                    std::vector<int>& unclosed) {
    const double s = w.s, s2 = s * s, s3 = s2 * s;
    // Here isr holds the codes written by improveQuartets, not those of qrtisr: negative is -(1000
    // * p + shift) and positive is |E| in hundredths. Unknown or out-of-range reflections
    // contribute 0.
    auto epsOf = [&](const Vec& v, const int five[5], bool& skip) {
        const int sv = w.superIndex(v.h, v.k, v.l);
        const int a = std::abs(sv);
        if (sv == 0 || a > w.smax || std::abs(v.k) > w.kmax || std::abs(v.l) > w.lmax) return 0.0;
        const int e = w.isr[static_cast<size_t>(a)];
        double ev;
        if (e < 0) {
            const int p = (-e) / 1000;
            // A cross-vector that is itself one of the five reflections makes the five-member
            // relation degenerate, so the caller leaves it out.
            for (int x = 0; x < 5; ++x)
                if (five[x] == p) skip = true;
            ev = w.eOf(p);
        } else if (e > 0) {
            ev = e / 100.0;
        } else {
            return 0.0;
        }
        return ev * ev - 1.0;
    };
    const InvWork::Quartet& q = w.negQ[static_cast<size_t>(index)];
    Member mem[4];
    Vec v[4];
    for (int x = 0; x < 4; ++x) {
        mem[x].p = std::abs(q.member[x]) / 32;
        mem[x].o = std::abs(q.member[x]) % 32;
        mem[x].sign = q.member[x] < 0 ? -1 : 1;
        v[x] = formOf(w, mem[x]);
    }
    double score = 0.0;
    for (int qi = 0; qi < 4; ++qi) {
        const int p = mem[qi].p;
        if (p < 1 || p > w.set.nrtr) continue;
        const auto& rq = w.group.rot[mem[qi].o - 1];
        // The two triplet members sum to minus the table form. Applying the opposite sign and the
        // member's rotation makes them sum to the quartet member, so they can take its place.
        const int sq = -mem[qi].sign;
        for (const Contributor& ct : contrib[static_cast<size_t>(p)]) {
            bool shared = false;
            for (int x = 0; x < 4; ++x)
                if (ct.pb == mem[x].p || ct.pc == mem[x].p) shared = true;
            if (shared) continue;
            // The triplet mapped so that its other two members sum to
            // the quartet member.
            Vec v3 = times(ct.ub, rq), v4 = times(ct.uc, rq);
            v3 = {sq * v3.h, sq * v3.k, sq * v3.l};
            v4 = {sq * v4.h, sq * v4.k, sq * v4.l};
            Vec vv[5];
            int five[5];
            int n = 0;
            for (int x = 0; x < 4; ++x)
                if (x != qi) {
                    vv[n] = v[x];
                    five[n++] = mem[x].p;
                }
            vv[3] = v3;
            five[3] = ct.pb;
            vv[4] = v4;
            five[4] = ct.pc;
            Vec sum{};
            for (const Vec& x : vv) sum = add(sum, x);
            // Closure follows from that of the quartet and the triplet, so a nonzero sum means
            // inconsistent tables. The 15 indices are kept and the partial score is given up.
            if (sum.h != 0 || sum.k != 0 || sum.l != 0) {
                for (const Vec& x : vv) unclosed.insert(unclosed.end(), {x.h, x.k, x.l});
                return 0.0;
            }
            bool skip = false;
            // These are the ten cross-vectors of the five-member relation. c1, c2 and c5 are also
            // cross-vectors of the quartet, and c10 is the negative of the member being replaced,
            // because the other three sum to minus it.
            const double c1 = epsOf(add(vv[0], vv[1]), five, skip), c2 = epsOf(add(vv[0], vv[2]), five, skip),
                         c3 = epsOf(add(vv[0], vv[3]), five, skip), c4 = epsOf(add(vv[0], vv[4]), five, skip),
                         c5 = epsOf(add(vv[1], vv[2]), five, skip), c6 = epsOf(add(vv[1], vv[3]), five, skip),
                         c7 = epsOf(add(vv[1], vv[4]), five, skip), c8 = epsOf(add(vv[2], vv[3]), five, skip),
                         c9 = epsOf(add(vv[2], vv[4]), five, skip),
                         c10 = epsOf(add(add(vv[0], vv[1]), vv[2]), five, skip);
            if (skip) continue;
            double e5[5], qv[5];
            for (int x = 0; x < 5; ++x) {
                e5[x] = w.eOf(five[x]);
                qv[x] = e5[x] * e5[x] - 1.0;
            }
            const double q0 = qv[0], q1 = qv[1], q2 = qv[2], q3 = qv[3], q4 = qv[4];
            const double b5 = s3 * e5[0] * e5[1] * e5[2] * e5[3] * e5[4];
            // The six pairs that join a remaining quartet member to a triplet member.
            const double sum1 = c3 + c4 + c6 + c7 + c8 + c9;
            // Products of two cross-vectors with no member in common; those involving c10 are left
            // out.
            const double sum2 = c1 * c9 + c3 * (c5 + c7 + c9) + c4 * (c5 + c6 + c8) + c8 * (c1 + c7) +
                                c6 * (c2 + c9) + c2 * c7;
            // The bound at zero keeps the divisor 1 + qq from falling below 1.
            const double qq = std::max(
                0.0, s2 / 2.0 *
                         (q1 * (c7 * q4 + c6 * q3 + c3 * c9 + c8 * c4) + q0 * (c6 * c9 + c3 * q3 + c7 * c8 + c4 * q4) +
                          q2 * (q3 * c8 + c7 * c3 + c6 * c4 + q4 * c9) + c2 * (c7 * q3 + c6 * q4) +
                          c5 * (q3 * c4 + c3 * q4) + q3 * (q4 * c10 + c1 * c9) + c1 * c8 * q4));
            const double x = b5 * (sum1 + sum2) / (1.0 + qq) / (1.0 + 6.0 * s);
            const double p5 = 0.5 + 0.5 * std::tanh(x);
            const double pt = ct.pt;
            // The chance that exactly one of triplet and quintet is positive, which is the chance
            // of a negative quartet. With pt = 0.9 and p5 = 0.2 it is 0.02 + 0.72 = 0.74.
            const double pp = (1.0 - pt) * p5 + (1.0 - p5) * pt;
            // Odds of positive against negative, so evidence for a negative quartet lowers the
            // score; 0.74 adds about -1.05. The bound of 1.0e-7 limits one triplet to about 16.1
            // either way.
            score += std::log(std::max(1.0 - pp, 1.0e-7)) - std::log(std::max(pp, 1.0e-7));
        }
    }
    return score;
}

}  // namespace

// Combines the |G| of each negative quartet with the evidence of the positive triplets, keeps
// those that remain negative and rebuilds list 20 from them. It needs the quartets of negq and the
// positive triplets, and replaces negQ with the kept ones.
void improveQuartets(InvWork& w) {
    const bool centric = w.group.centric != 0;
    // Supplies isr with the codes that quartetScore decodes, so it must come before the scoring.
    // The floor of 0.01 makes the smallest positive code 1, as 0 stands for no reflection.
    fillFormTable(w, [](int p, const EqvEntry& e) { return -(1000 * p + e.t); },
                  [](int, const InvRefl& r) { return static_cast<int>(100.0f * std::max(r.e, 0.01f) + 0.05f); });
    w.list20.clear();
    w.n20 = 0;
    // Without triplets list 20 stays empty, while negQ keeps the quartets as negq left them.
    if (w.npos <= 0) {
        emit(w.lines,
             "(/,/,' ****  error : no triplets calculated    ****',/,/,' ****  try with more active reflections ****',/,/)",
             {});
        return;
    }
    const std::vector<std::vector<Contributor>> contrib = contributorIndex(w);
    if (centric) w.stats.ginit1();
    else w.stats.ginit2();
    if (w.known) {
        if (centric) w.stats.relin2();
        else w.stats.relin1();
    }
    // The improvement score of every quartet, the quartets shared out among
    // the threads in chunks; a quartet whose five vectors do not close keeps
    // them for the report.
    const int nq = static_cast<int>(w.negQ.size());
    // Sized before the parallel part, where each task writes only the elements of its own
    // quartets. Messages, statistics and the abort wait for the serial loop, which keeps their
    // order fixed.
    std::vector<double> scores(static_cast<size_t>(nq), 0.0);
    std::vector<std::vector<int>> unclosed(static_cast<size_t>(nq));
    auto scoreOf = [&](int index) {
        scores[static_cast<size_t>(index)] = quartetScore(w, contrib, index, unclosed[static_cast<size_t>(index)]);
    };
    constexpr int kChunk = 4;
    // The chunk count is rounded up and the last chunk cut short: 10 quartets make 3 chunks, the
    // third holding quartets 8 and 9.
    parallelInHundredths(w, (nq + kChunk - 1) / kChunk, [&](int c) {
        for (int i = c * kChunk; i < std::min(nq, (c + 1) * kChunk); ++i) scoreOf(i);
    });
    std::vector<InvWork::Quartet> kept;
    for (int index = 0; index < nq; ++index) {
        const InvWork::Quartet& q = w.negQ[static_cast<size_t>(index)];
        if (!unclosed[static_cast<size_t>(index)].empty()) {
            std::vector<FVal> items;
            for (int x : unclosed[static_cast<size_t>(index)]) items.emplace_back(x);
            emit(w.lines, "(' controllo',15I4)", std::span<const FVal>(items));
            throw InvarAbort{1234};
        }
        const double gq = q.key / 100.0;
        const double score = scores[static_cast<size_t>(index)];
        // Starts from -gq and lets the triplets move it. With gq = 1.2 a score of -2 gives -1.1
        // and the quartet stays, while a score of 3 gives 0.15 and it is dropped.
        const double gi = (score / 2.0 - gq) / 2.0;
        const int mm = q.w5 % 32;
        // The stored reference phase plus the translation shift, at 15 degrees per 24th, gives the
        // true value of the relation for the statistics.
        int ref = q.w7 / 80 + 15 * mm;
        ref = ((ref % 360) + 360) % 360;
        const double cc = std::cos(ref * kPi / 180.0);
        if (centric) {
            if (w.known) w.stats.relad2(gi, cc * gi, 1);
            w.stats.gcount1(gi, cc * gi);
        } else {
            // Folds the angle into 0 to 180, so 300 becomes 60.
            const double e = ref > 180 ? 360 - ref : ref;
            if (w.known) w.stats.relad1(gi, cc, e, 1);
            double r = 0.0;
            besrt1(std::fabs(gi), r);
            w.stats.gcount2(gi, -r, cc);
        }
        // Dropped quartets have already been counted in the statistics above.
        if (gi <= 0.0) {
            InvWork::Quartet k = q;
            k.key = nint(100.0 * std::min(std::fabs(gi), 20.47));
            // This is pi in hundredths of a radian: each quartet kept is expected at 180 degrees.
            k.theta = 314;
            kept.push_back(k);
        }
    }
    qrtsrt(kept, static_cast<int>(kept.size()));
    for (const auto& q : kept) {
        // Unlike list 21, this list stores the improved |G| in hundredths.
        const auto words = listWords(q, q.key, q.w5 % 32);
        w.list20.insert(w.list20.end(), words.begin(), words.end());
    }
    w.n20 = static_cast<int>(kept.size());
    w.negQ = kept;
    // Replaces the counts set by negq, so both numbers now refer to the improved quartets.
    w.relcnt[6] = {w.n20, w.n20};
    if (w.known) {
        if (centric) w.stats.relpr2(w.lines);
        else w.stats.relpr1(w.lines);
    }
    emit(w.lines, "(/,20X,'         Negative quartets statistic')", {});
    if (centric) w.stats.gprt1(w.lines);
    else w.stats.gprt2(w.lines);
}

}  // namespace zix::relations
