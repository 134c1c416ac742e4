/*
 * Estimates phases from a known part of the structure and uses them to start the phase
 * determination. partph adds the triplet terms of each reflection to the term of the partial
 * structure and returns phases, reliabilities and spreads; partsel takes the best phases as known,
 * adds symbols and stores the new order and states in the set-up. partialStartingSet reads those
 * states, so it has to come after partsel. rescaleTriplets stands apart: it works the partial
 * phases into the packed triplets themselves.
 */
#include "phasing/partial.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "control/numeric.h"
#include "lists/refl_lists.h"
#include "phasing/convset_work.h"
#include "relations/emit.h"

using zix::control::besinv;
using zix::control::besrat;
using zix::control::unpk3;
using zix::lists::phaseRestrictionText;
using zix::platform::FVal;

namespace zix::phasing {

using detail::at;
using relations::emit;

namespace {

constexpr double kDegree = M_PI / 180.0;

// The C++ remainder can be negative, so a turn is added: -30 gives 330. The result lies in 0..359;
// callers that store phases as 1..360 change 0 to 360 themselves.
int reduce(long a) {
    long r = a % 360;
    return static_cast<int>(r < 0 ? r + 360 : r);
}
double sinDeg(long a) { return std::sin(reduce(a) * kDegree); }
double cosDeg(long a) { return std::cos(reduce(a) * kDegree); }

// atan2 in degrees, 0 when both parts are 0, in (0, 360].
double angleOf(double s, double c) {
    if (s == 0.0 && c == 0.0) return 0.0;
    double a = std::atan2(s, c) / kDegree;
    if (a <= 0.0) a += 360.0;
    return a;
}

// Sends 2.5 to 3 and -2.5 to -3; a plain cast after adding 0.5 would round negative angles
// wrongly.
int roundHalfAway(double x) { return static_cast<int>(x < 0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5)); }

// A restricted reflection's phase moved to its allowed value or that plus 180.
double restrict(double phi, int mark, double* q = nullptr) {
    const int m = detail::restriction(mark);
    if (m == 1) return phi;
    const int rho = 15 * (m - 1);
    // The sign of the cosine tells which of the two allowed values is nearer. With m = 7 and phi =
    // 200, rho is 90 and the difference 110, so the cosine is negative and the phase becomes 270.
    // The squared modulus behind q shrinks by the size of the cosine, here 0.34, and falls to 0 at
    // a right angle.
    const double c = cosDeg(static_cast<int>(phi + 0.5) - rho + 720);
    if (q) *q *= std::fabs(c);
    return c < 0.0 ? rho + 180.0 : rho;
}

// Strength of the partial structure's own indication for r. It serves as the weight of that phase
// and as the argument of the ratio functions.
double xOf(const PhaseSetup& s, int r) { return 2.0 * at(s.pe, r) * at(s.pep, r); }

// Triplets of r seen from r: the two other members (signed) and the shift.
struct Pair {
    // A negative member enters with its phase reversed, and shift counts steps of 15 degrees.
    int a, b, shift;
    double g;
};
std::vector<Pair> tripletsOf(const PhaseSetup& s, int r) {
    std::vector<Pair> out;
    for (int q = at(s.start, r - 1) + 1; q <= at(s.start, r); ++q) {
        const Unpacked u = depacc(s, r, at(s.contrib, q));
        // Only true triplets with two non-zero members are kept, since the callers use the members
        // as reflection numbers.
        if (u.nwords != 2 || u.pair || u.m[0] == 0 || u.m[1] == 0) continue;
        out.push_back({u.m[0], u.m[1], u.shift, u.g});
    }
    return out;
}

// The weighted partial-structure term of one triplet of r and its angle.
double pairTerm(const PhaseSetup& s, int r, const Pair& p, double damp, long& angle) {
    const int a = std::abs(p.a), b = std::abs(p.b);
    const long pa = (p.a < 0 ? -1L : 1L) * at(s.pphi, a), pb = (p.b < 0 ? -1L : 1L) * at(s.pphi, b);
    // This is the product (Ea - Epa)(Eb - Epb) multiplied out: what the partial structure leaves
    // unexplained in the two members.
    const double f = at(s.pe, b) * at(s.pe, a) - at(s.pep, b) * at(s.pe, a) - at(s.pe, b) * at(s.pep, a) +
                     at(s.pep, b) * at(s.pep, a);
    // The 1440 is four whole turns and leaves the angle as it is.
    angle = 15L * p.shift + 1440 + pb + pa;
    // The ratio factors reduce the term when the partial phase of a member is weakly indicated.
    // damp lowers their argument: partph passes 0.7 for the phases and 1.0 for the spread.
    return f * partialRatio(damp * xOf(s, a)) * partialRatio(damp * xOf(s, b)) * at(s.pe, r) * s.partialS;
}

// The reference phases carried round the relationships of every
// reflection: pass 0 with the partial-structure moduli and phases beside
// them, pass 1 with the coefficients alone. Each reflection's estimate
// replaces its reference phase for the reflections after it; the estimates
// are then listed against the reference phases, most reliable first.
void referencePass(const PhaseSetup& s, int pass, const std::vector<std::vector<Pair>>& pairs,
                   const std::vector<int>& truth, std::vector<std::string>& lines) {
    const int nr = s.nref;
    // Works on a copy, because ref is overwritten as the loop goes on while truth is still needed
    // for the error table.
    std::vector<int> ref = truth;
    std::vector<double> psi(static_cast<size_t>(nr) + 1, 0.0);
    for (int r = 1; r <= nr; ++r) {
        if (at(pairs, r).empty()) continue;  // psi 0, the reference phase kept
        double ss = 0.0, sc = 0.0;
        for (const Pair& p : at(pairs, r)) {
            const int a = std::abs(p.a), b = std::abs(p.b);
            const long sa = p.a < 0 ? -1 : 1, sb = p.b < 0 ? -1 : 1;
            const long fa = sa * at(ref, a), fb = sb * at(ref, b);
            const long base = 15L * p.shift + 1440;
            const long k1 = fb + base + fa;
            if (pass == 0) {
                const long fpa = sa * at(s.pphi, a), fpb = sb * at(s.pphi, b);
                const long k2 = base + fpa + fb, k3 = fa + fpb + base;
                // The vector product (Ea - Epa)(Eb - Epb) multiplied out, each modulus with its
                // own phase: k1 joins the two reference phases, k2 and k3 one reference and one
                // partial phase, and k below the two partial phases.
                const double eab = at(s.pe, b) * at(s.pe, a), eb_pa = at(s.pe, b) * at(s.pep, a),
                             pb_ea = at(s.pep, b) * at(s.pe, a);
                ss += eab * sinDeg(k1) - eb_pa * sinDeg(k2) - pb_ea * sinDeg(k3);
                sc += eab * cosDeg(k1) - eb_pa * cosDeg(k2) - pb_ea * cosDeg(k3);
                const long k = fpb + base + fpa;
                const double x = at(s.pep, b) * at(s.pep, a);
                ss += sinDeg(k) * x;
                sc += cosDeg(k) * x;
            } else {
                ss += sinDeg(k1) * p.g;
                sc += cosDeg(k1) * p.g;
            }
        }
        if (pass == 0) {
            const long k = at(s.pphi, r) + 360L;
            // Adds the partial structure's own term for r to the scaled triplet sum before the
            // total is multiplied by E.
            ss = (s.partialS * ss + 2.0 * at(s.pep, r) * sinDeg(k)) * at(s.pe, r);
            sc = (s.partialS * sc + 2.0 * at(s.pep, r) * cosDeg(k)) * at(s.pe, r);
        }
        double q = ss * ss + sc * sc;
        const double phi = restrict(angleOf(ss, sc), at(s.mark, r), &q);
        at(psi, r) = std::sqrt(q);
        at(ref, r) = static_cast<int>(phi + 0.5);
    }
    std::vector<int> order;
    for (int r = 1; r <= nr; ++r) order.push_back(r);
    sortdk(psi, order);
    errtab(ref, truth, order, lines);
}

}  // namespace

// A rational approximation to the Bessel function ratio I1(x)/I0(x): 0 at 0, 0.4545 at 1 where the
// true ratio is 0.4464, and close to 1 for large x.
double partialRatio(double x) { return std::min(1.0, x * (x + 0.4807) / (x * x + 0.8636 * x + 1.3943)); }

// Adds to each triplet's weight, taken as a vector at angle 0, a second vector given by the
// partial structure. The length of the sum becomes the new weight and its angle goes into the
// shift. Only the second word is rewritten. The return value is the sum of new weights over the
// sum of old ones, or 1 if no triplet was used.
double rescaleTriplets(const PhaseSetup& s, std::vector<std::array<int, 2>>& triplets, std::vector<std::string>& lines) {
    const bool centric = s.centric > 0;
    double sumG = 0.0, sumNew = 0.0, sumRef = 0.0, sumNewCos = 0.0;
    // Takes off an added 2^30 before the word is unpacked; the first word keeps it in the list, as
    // it is not written back.
    auto plain = [](int w) { return w >= 1073741824 ? w - 1073741824 : w; };
    for (auto& t : triplets) {
        int a1 = 0, b1 = 0, c1 = 0, a2 = 0, n = 0, c = 0;
        unpk3(plain(t[0]), a1, b1, c1);
        unpk3(plain(t[1]), a2, n, c);
        const int ia = std::abs(a1), ib = std::abs(b1), ic = std::abs(a2);
        // A triplet with a member outside 1..nref stays as it is and counts in none of the sums.
        if (ia < 1 || ib < 1 || ic < 1 || ia > s.nref || ib > s.nref || ic > s.nref) continue;
        if (centric) n *= 2;
        // The weight is held in hundredths, so the doubled value is capped at 20.47.
        n = std::min(n, 2047);
        const double g = 0.01 * n;
        sumG += g;
        auto signedPhase = [](int m, const std::vector<int>& v) { return (m < 0 ? -1L : 1L) * v[static_cast<size_t>(std::abs(m))]; };
        const long psiSum = at(s.pphi, ia) + 15L * c + signedPhase(b1, s.pphi) + signedPhase(a2, s.pphi) + 36000;
        int psip = reduce(psiSum);
        if (psip == 0) psip = 360;
        const double bb = 0.5 * besinv(besrat(xOf(s, ia)) * besrat(xOf(s, ib)) * besrat(xOf(s, ic)));
        const double ts = bb * std::sin(psip * kDegree), tc = bb * std::cos(psip * kDegree) + g;
        const double gNew = std::sqrt(ts * ts + tc * tc);
        int phi = reduce(roundHalfAway(std::atan2(ts, tc) / kDegree) + 3600);
        if (phi == 0) phi = 360;
        if (s.known) {
            const long r = std::abs(at(s.ref, ia)) + 15L * c + signedPhase(b1, s.ref) + signedPhase(a2, s.ref) + 36000;
            sumRef += g * cosDeg(r);
            sumNewCos += gNew * cosDeg(std::abs(reduce(r) - phi));
        }
        sumNew += std::clamp(gNew, 0.01, 20.47);
        // The limits keep the stored weight within 1..2047, so a triplet whose two vectors cancel
        // still has weight 1 rather than 0.
        const int nNew = static_cast<int>(100.0 * std::clamp(gNew, 0.01, 20.47));
        int shift = reduce(15L * c - phi + 36000);
        if (shift == 0) shift = 360;
        // The shift is stored in whole steps of 15 degrees, cut and not rounded. With c = 0 and
        // phi = 40 the shift is 320 degrees, which gives 21; a full 360 gives 24 and returns to 0.
        t[1] = packRelation(a2, nNew, shift / 15 % 24);
    }
    const double scale = sumG > 0.0 ? sumNew / sumG : 1.0;
    if (s.known && sumG > 0.0 && s.dir.printLevel >= 1)
        emit(lines, "(/,/,5X,'  scale  ',F5.2,'  fom1(k) =',F7.3,' fom2(alfa3) =',F7.3,/)",
             {scale, sumRef / sumG, sumNew > 0.0 ? sumNewCos / sumNew : 0.0});
    return scale;
}

// Sorts reflection numbers by falling key. Equal keys keep their earlier order, so the result is
// repeatable; keys must reach up to the largest number in items.
void sortdk(const std::vector<double>& keys, std::vector<int>& items) {
    std::stable_sort(items.begin(), items.end(), [&keys](int a, int b) {
        return keys[static_cast<size_t>(a)] > keys[static_cast<size_t>(b)];
    });
}

void errtab(const std::vector<int>& a, const std::vector<int>& b, const std::vector<int>& order,
            std::vector<std::string>& lines) {
    const int n = static_cast<int>(order.size());
    double sum[5] = {}, sum2[5] = {}, count[5] = {};
    for (int i = 1; i <= n; ++i) {
        const int r = order[static_cast<size_t>(i - 1)];
        // Folds the difference into 0..180, so 350 against 10 counts as 20 and not 340.
        int err = std::abs(a[static_cast<size_t>(r)] - b[static_cast<size_t>(r)]) % 360;
        if (err > 180) err = 360 - err;
        // The groups are all, the first 50 and 100 and the last 100 and 50 places of the given
        // order. They overlap, and in a list of 50 or fewer they are all the same. An empty group
        // prints zeros.
        const bool in[5] = {true, i <= 50, i <= 100, i >= n - 99, i >= n - 49};
        for (int g = 0; g < 5; ++g)
            if (in[g]) {
                sum[g] += err;
                sum2[g] += static_cast<double>(err) * err;
                count[g] += 1.0;
            }
    }
    double mean[5], rms[5];
    for (int g = 0; g < 5; ++g) {
        mean[g] = count[g] > 0 ? sum[g] / count[g] : 0.0;
        rms[g] = count[g] > 0 ? std::sqrt(sum2[g] / count[g]) : 0.0;
    }
    emit(lines, "(/,11X,'    all    f50   f100   l100    l50')", {});
    emit(lines, "(/,' (err)    =',5F7.1,/,' (err**2) =',5F7.1,/,' no. refl.=',5F7.0)",
         {mean[0], mean[1], mean[2], mean[3], mean[4], rms[0], rms[1], rms[2], rms[3], rms[4], count[0], count[1],
          count[2], count[3], count[4]});
}

// With known phases the error tables are written along the way; they only report and do not affect
// the estimate. The phases in the result lie in 1..360, and order lists the reflections by falling
// reliability.
PartialEstimate partph(const PhaseSetup& s, std::vector<std::string>& lines) {
    const int nr = s.nref;
    const size_t size = static_cast<size_t>(nr) + 1;
    emit(lines, "(/,/,45X,' partial structure procedure',/,/)", {});
    PartialEstimate est;
    est.phase.assign(size, 0);
    est.psi.assign(size, 0.0);
    est.alpha.assign(size, 0.0);
    std::vector<int> truth(size, 0);
    for (int r = 1; r <= nr; ++r) {
        est.order.push_back(r);
        // A first reliability from the partial structure alone, used to order the first error
        // table and replaced further down.
        at(est.psi, r) = xOf(s, r);
        if (s.known) {
            int t = reduce(at(s.ref, r));
            at(truth, r) = t == 0 ? 360 : t;
        }
    }
    std::vector<std::vector<Pair>> pairs(size);
    for (int r = 1; r <= nr; ++r) at(pairs, r) = tripletsOf(s, r);
    if (s.known) {
        sortdk(est.psi, est.order);
        errtab(s.pphi, truth, est.order, lines);
        for (int pass = 0; pass < 2; ++pass) referencePass(s, pass, pairs, truth, lines);
    }

    // the estimate from the partial structure and the triplets
    double sumW = 0.0, sumPsi = 0.0;
    for (int r = 1; r <= nr; ++r) {
        const double x = xOf(s, r);
        // The sum starts with the partial structure's own term, so a reflection without triplets
        // keeps its partial phase, apart from its restriction. st and su collect the triplet terms
        // alone, because their resultant is scaled against x later.
        double p = x * cosDeg(at(s.pphi, r) + 360), q = x * sinDeg(at(s.pphi, r) + 360);
        double st = 0.0, su = 0.0;
        for (const Pair& pr : at(pairs, r)) {
            long angle = 0;
            const double t = pairTerm(s, r, pr, 0.7, angle);
            p += t * cosDeg(angle);
            q += t * sinDeg(angle);
            st += t * cosDeg(angle);
            su += t * sinDeg(angle);
        }
        double phi = angleOf(q, p);
        phi = restrict(phi, at(s.mark, r));
        int ph = static_cast<int>(phi + 0.5) % 360;
        at(est.phase, r) = ph == 0 ? 360 : ph;
        at(est.psi, r) = std::sqrt(st * st + su * su);
        sumW += x;
        sumPsi += at(est.psi, r);
    }
    const double ratio = sumPsi > 0.0 ? sumW / sumPsi : 1.0;
    // Averages the triplet resultant and x after bringing their totals to one scale. With a ratio
    // of 0.5, v = 4 and x = 2 give (2 + 2) / 2 = 2. Both forms become (v + x) / 2 at ratio 1,
    // which is also the ratio used when there is no triplet sum.
    auto combine = [ratio](double v, double x) { return ratio <= 1.0 ? (ratio * v + x) / 2.0 : (v + x) / (1.0 / ratio + 1.0); };
    for (int r = 1; r <= nr; ++r) at(est.psi, r) = combine(at(est.psi, r), xOf(s, r));
    est.order.clear();
    for (int r = 1; r <= nr; ++r) est.order.push_back(r);
    sortdk(est.psi, est.order);
    if (s.known) errtab(est.phase, truth, est.order, lines);

    // the spread: the sum of the moduli against the resultant
    for (int r = 1; r <= nr; ++r) {
        if (at(pairs, r).empty()) {
            at(est.alpha, r) = xOf(s, r);
        } else {
            double acc = 0.0;
            for (const Pair& pr : at(pairs, r)) {
                long angle = 0;
                // Sums the sizes of the terms without regard to angle. The more the triplets of r
                // disagree, the further this sum lies above their resultant and the larger the
                // spread.
                acc += std::fabs(pairTerm(s, r, pr, 1.0, angle));
            }
            at(est.alpha, r) = combine(acc, xOf(s, r));
        }
        at(est.alpha, r) = std::fabs(at(est.alpha, r) - at(est.psi, r));
    }
    return est;
}

// Gives each reflection a state: 1000 * phase + 100 for a known phase, -1 for a symbol, -100 for
// the rest. The budgets are passed by value and limit the symbols for general reflections,
// restricted ones, and either kind once its own budget is spent. est.order must hold each
// reflection once.
void partsel(PhaseSetup& s, const PartialEstimate& est, int generalBudget, int restrictedBudget, int originBudget,
             std::vector<std::string>& lines) {
    const int nr = s.nref;
    const std::vector<int>& order = est.order;
    std::vector<double> psi = est.psi;
    // how many of the best estimates start the phasing
    auto countAbove = [&](int n, double t) {
        int c = 0;
        for (int i = 1; i <= n && i <= nr; ++i)
            if (psi[static_cast<size_t>(order[static_cast<size_t>(i - 1)])] >= t) ++c;
        return c;
    };
    int n = 15;
    double t = 4.0;
    int count = countAbove(n, t);
    // Looks for at least seven good estimates, first among the best 15 with limit 4.0, then 12
    // with 3.0, then 8 with 2.5. If that fails too, the best four are taken, provided they reach
    // 1.5.
    while (!(count > 6 || n < 9)) {
        if (n >= 13) {
            n = 12;
            t = 3.0;
        } else {
            n = 8;
            t = 2.5;
        }
        count = countAbove(n, t);
    }
    if (count < 7) {
        n = 4;
        t = 1.5;
    }
    std::fill(s.state.begin(), s.state.end(), 0);
    int kept = 0;
    for (int i = 1; i <= nr; ++i) {
        const int r = order[static_cast<size_t>(i - 1)];
        if (i > n || psi[static_cast<size_t>(r)] < t)
            at(s.state, r) = -100;
        else
            ++kept;
    }
    // order runs by falling psi, so the estimates kept are the first ones in it and n can serve as
    // their number.
    n = kept;
    if (s.dir.printLevel >= 2) {
        std::vector<FVal> items;
        for (int r : order) {
            items.emplace_back(r);
            items.emplace_back(at(s.state, r));
            items.emplace_back(at(s.mark, r));
            items.emplace_back(at(psi, r));
        }
        emit(lines, "(5(I5,I8,I4,F7.1))", items);
    }
    // The origin-fixing set is cleared; with nfix 0 a call of orgfix returns at once without
    // choosing reflections.
    s.origin.nfix = 0;
    s.originRefl = {0, 0, 0};
    for (int i = 1; i <= nr; ++i) {
        const int r = order[static_cast<size_t>(i - 1)];
        // A phase of 270 is stored as 270100: division by 1000 gives the phase back, and the
        // remainder 100 marks it as known.
        if (at(s.state, r) == 0) at(s.state, r) = i > n ? -100 : 1000 * at(est.phase, r) + 100;
    }

    // can the partial phases fix the enantiomorph?
    if (s.centric != 1) {
        bool fixes = false;
        for (int i = 1; i <= n && !fixes; ++i) {
            const int r = order[static_cast<size_t>(i - 1)];
            for (int q = at(s.start, r - 1) + 1; q <= at(s.start, r) && !fixes; ++q) {
                const Unpacked u = depacc(s, r, at(s.contrib, q));
                if (u.nwords != 2 || u.pair || u.m[0] == 0 || u.m[1] == 0) continue;
                const int a = std::abs(u.m[0]), b = std::abs(u.m[1]);
                if (at(s.state, a) <= 0 || at(s.state, b) <= 0) continue;
                const int k = reduce((u.m[0] < 0 ? -1L : 1L) * at(s.pphi, a) + 15L * u.shift + 1440 +
                                     (u.m[1] < 0 ? -1L : 1L) * at(s.pphi, b));
                // A triplet whose members both have known phases must point more than 30 degrees
                // away from 0 and from 180; one such triplet is enough. If none is found only a
                // message is written.
                fixes = (k > 30 && k < 150) || (k > 210 && k < 330);
            }
        }
        if (!fixes)
            emit(lines, "(/,/,53X,'* ** *** ** *',/,26X,'the reflexions in the starting set will not define the enantiomorph',/,/)",
                 {});
    }

    // the partial-structure phases first, then the symbols spread over the
    // parity classes of h, k, l, chosen by their spread
    std::vector<double> key = est.alpha;
    std::vector<int> newOrder;
    for (int r : order)
        if (at(s.state, r) > 0 && at(s.state, r) % 1000 == 100) newOrder.push_back(r);
    for (int r : order)
        if (at(s.state, r) > 0 && at(s.state, r) % 1000 == 200) newOrder.push_back(r);
    std::array<int, 8> cls{};
    auto classOf = [&](int r) {
        const auto& h = at(s.hkl, r);
        // Numbers the parity classes 0 to 7; indices 1 2 -3 give 4 + 0 + 1 = 5.
        return 4 * (std::abs(h[0]) % 2) + 2 * (std::abs(h[1]) % 2) + std::abs(h[2]) % 2;
    };
    for (int r = 1; r <= nr; ++r)
        if (at(s.state, r) == -1 || (at(s.state, r) > 0 && at(s.state, r) % 1000 > 100)) ++cls[static_cast<size_t>(classOf(r))];
    int symbols = 0;
    // Each round picks at most one symbol, from a class with the fewest symbols so far. A negative
    // key sets a reflection aside for the round, and the next round makes the keys positive again.
    // A class count of -1 means that the class is closed.
    for (bool done = false; !done;) {
        int lowest = 1000;
        for (int c : cls)
            if (c >= 0) lowest = std::min(lowest, c);
        for (double& k : key) k = std::fabs(k);
        for (;;) {
            int best = 0;
            for (int r = 1; r <= nr; ++r)
                if (at(s.state, r) == -100 && at(key, r) > 0.0 && (best == 0 || at(key, r) > at(key, best))) best = r;
            // The classes at the lowest count have nothing more to offer, so they are closed and
            // the next round can go on to classes with a higher count. Without this step the same
            // round would repeat without end.
            if (best == 0) {
                bool demoted = false;
                for (int& c : cls)
                    if (c >= 0 && c <= lowest) {
                        c = -1;
                        demoted = true;
                    }
                bool candidates = false;
                for (int r = 1; r <= nr && !candidates; ++r) candidates = at(s.state, r) == -100 && at(key, r) != 0.0;
                // no candidate left at all: the choice ends with the symbols it has
                if (!demoted || !candidates) done = true;
                break;
            }
            int& c = cls[static_cast<size_t>(classOf(best))];
            if (c > lowest) {
                at(key, best) = -at(key, best);
                continue;
            }
            int* budget = nullptr;
            if (detail::restriction(at(s.mark, best)) <= 1 && generalBudget >= 1)
                budget = &generalBudget;
            else if (detail::restriction(at(s.mark, best)) > 1 && restrictedBudget >= 1)
                budget = &restrictedBudget;
            else if (originBudget >= 1)
                budget = &originBudget;
            if (budget) {
                --*budget;
                ++c;
                at(s.state, best) = -1;
                at(key, best) = -at(key, best);
                ++symbols;
                break;
            }
            // With the general and restricted budgets both spent the choice ends. If one of them
            // is left, only this reflection is set aside, as one of the other kind may still be
            // taken.
            if (restrictedBudget + generalBudget < 1) {
                done = true;
                break;
            }
            at(key, best) = -at(key, best);
        }
    }
    for (int r : order)
        if (at(s.state, r) == -1) newOrder.push_back(r);
    // The starting set is the known phases followed by the symbols. The remaining reflections come
    // after it by falling reliability, so iorde receives all nr of them.
    s.startLength = static_cast<int>(newOrder.size());
    for (int r : order)
        if (at(s.state, r) == -100) newOrder.push_back(r);
    for (int i = 1; i <= nr; ++i) at(s.iorde, i) = newOrder[static_cast<size_t>(i - 1)];
    s.symbols = symbols;
}

// Turns the states into starting phases and lists the set. Members of the starting set get weight
// 1; a symbol gets phase -99 as a mark that it has no value yet, and reflections outside the set
// get 0.
void partialStartingSet(PhaseSetup& s, const PartialEstimate& est, std::vector<std::string>& lines) {
    auto row = [&](int r) {
        const auto& x = at(s.hkl, r);
        // The integer division drops the lower part of the code and leaves E in hundredths:
        // 246000123 gives 123, printed as 1.23.
        return std::vector<FVal>{r, x[0], x[1], x[2], 0.01 * (at(s.code, r) / 2000000),
                                 phaseRestrictionText(detail::restriction(at(s.mark, r)))};
    };
    std::vector<int> known, symbols;
    for (int i = 1; i <= s.startLength; ++i) {
        const int r = at(s.iorde, i);
        const int st = at(s.state, r);
        at(s.weight, r) = 1.0;
        if (st > 0) {
            at(s.phase, r) = st / 1000;
            known.push_back(r);
        } else if (st == -1) {
            at(s.phase, r) = -99.0;
            symbols.push_back(r);
        }
    }
    for (int i = s.startLength + 1; i <= s.nref; ++i) at(s.phase, at(s.iorde, i)) = 0.0;
    emit(lines, "(/,/,5X,'Known phases used        ',/)", {});
    emit(lines, "(10X,'                                phase     assigned',/,10X,"
                "'code   h   k   l    E        restriction    phase   alpha',/)",
         {});
    for (int r : known) {
        auto items = row(r);
        items.push_back(static_cast<int>(at(s.phase, r)));
        std::string flag = " ";
        if (s.known) {
            int diff = std::abs(static_cast<int>(at(s.phase, r)) - at(s.ref, r)) % 360;
            if (diff > 180) diff = 360 - diff;
            // The star marks a phase that disagrees with the reference: any difference in a
            // centrosymmetric group, more than 45 degrees otherwise.
            if (s.centric > 0 ? diff != 0 : diff > 45) flag = "*";
        }
        items.push_back(flag);
        items.push_back(at(est.psi, r));
        emit(lines, "(10X,4I4,F6.2,7X,A9,5X,I6,A1,1X,F6.2)", items);
    }
    if (!symbols.empty()) {
        emit(lines, "(/,/,5X,'Selected symbols         ',/)", {});
        emit(lines, "(10X,'                                phase ',/,10X,'code   h   k   l    E        restriction ',/)", {});
        for (int r : symbols) emit(lines, "(10X,4I4,F6.2,7X,A9)", row(r));
    }
    s.nant = {0, 0, 0, 0};
}

}  // namespace zix::phasing
