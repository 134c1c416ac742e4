/*
 * Extends phases from the first m reflections of a list to further ones by means of triplets, in
 * which two reflections with phases predict that of a third. trpwgt sizes the index box and the
 * hash table, then calls trpest twice; the second pass builds on the estimates of the first, and
 * wgtcut drops the least reliable ones after each. estimateOne gathers the sums for one reflection
 * and reads only shared data, so trpest can spread it over threads and then turn the sums into
 * phases and weights in list order. The second trpwgt feeds this from the program's lists and
 * writes the result back.
 */
#include "phasing/trpwgt.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "control/numeric.h"
#include "control/section.h"
#include "crystal/spacegroup.h"
#include "lists/crystal_lists.h"
#include "lists/refl_lists.h"
#include "phasing/map_coefficients.h"
#include "platform/format.h"
#include "platform/workers.h"
#include "relations/emit.h"

using zix::control::besinv;
using zix::control::besrat;
using zix::control::listing;
using zix::crystal::sthlSquared;
using zix::lists::fouprm;
using zix::lists::rflrun;
using zix::lists::SpaceGroup;
using zix::lists::spaceGroup;
using zix::platform::FVal;
using zix::platform::listDirectedLine;

namespace zix::phasing {

using relations::emit;

namespace {

inline size_t u(int i) { return static_cast<size_t>(i); }

constexpr int kMaxEquivalents = 50000;
// Triplets beyond this number still raise the contributor count but no longer enter the sums.
constexpr int kTripletsPerReflection = 250;

// The index box and the super-index of its reflections.
struct Box {
    int hmax = 0, kmax = 0, lmax = 0;
    long index(int h, int k, int l) const {
        // Linear in the indices, so the index of a sum is the sum of the indices and -h -k -l has
        // the negative index. With kmax = lmax = 2, (1,0,-1) gives (1 * 5 + 0) * 5 - 1 = 24 and
        // (-1,0,1) gives -24. It is unique inside the box only: (0,0,3) and (0,1,-2) would both
        // give 3.
        return (static_cast<long>(h) * (2 * kmax + 1) + k) * (2 * lmax + 1) + l;
    }
    long largest() const { return index(hmax, kmax, lmax); }
};

// One symmetry equivalent of a known reflection.
struct Equivalent {
    int hkl[3] = {0, 0, 0};
    long index = 0;  // super-index, 0 for a repeated equivalent
    int shift = 0;   // phase shift in steps of 15 degrees
};

// State shared by the passes. Positions count from 1, so entry 0 of the position arrays is unused.
// trpwgt initialises the members by position, so their order matters there.
struct Work {
    const TrpwgtInput& in;
    Box box;
    double threshold = 0.2;
    std::vector<int> phase;
    std::vector<double> weight, reliability;
    std::vector<std::vector<Equivalent>> equivalents;  // per position, per operator
    // The sign tells whether the equivalent's own index was positive or negative, as the table is
    // addressed by the absolute value. Position 37 with operator 4 is stored as 100 * 37 + 5 =
    // 3705, which leaves room for at most 99 operators.
    std::vector<long> slot;                            // hash table: +-(100 q + operator)
};

int shiftOf(const SpaceGroup& g, int op, int h, int k, int l) {
    // Translations are in 24ths of a cell, so one unit is 15 degrees: a product of 12 means 180
    // degrees. The double remainder brings negative products into 0..23, for example -5 to 19.
    const int t = h * g.trn24[op][0] + k * g.trn24[op][1] + l * g.trn24[op][2];
    return ((t % 24) + 24) % 24;
}

void rotate(const SpaceGroup& g, int op, int h, int k, int l, int out[3]) {
    // The indices multiply the matrix from the left, as a row vector; swapping the subscripts
    // would apply the transposed operator.
    for (int j = 0; j < 3; ++j) out[j] = h * g.rot[op][0][j] + k * g.rot[op][1][j] + l * g.rot[op][2][j];
}

// The sums of one estimated reflection.
struct Estimate {
    int found = 0;
    // sbs and sbc are the sine and cosine sums weighted with the partners' weights, sks and skc
    // those weighted with the triplet strength alone. skt is the expected length of the latter, v
    // a measure of its spread.
    double v = 0, sbs = 0, sbc = 0, sks = 0, skc = 0, skt = 0;
};

// The estimate of the reflection at position p from the triplets it forms
// with the known positions 1..lastKnown; reads only their phases and
// weights. usedFor and mark are the caller's scratch (marks partners per
// known reflection); lines receives the trace.
Estimate estimateOne(const Work& w, int lastKnown, int p, std::vector<int>& usedFor, int& mark,
                     std::vector<std::string>& lines) {
    const TrpwgtInput& in = w.in;
    const SpaceGroup& g = in.group;
    const bool centric = g.centric != 0;
    Estimate est;
    const TripletReflection& r = in.refl[u(p - 1)];
    const long ih = w.box.index(r.h, r.k, r.l);
    if (in.printLevel == 2)
        emit(lines, "(/,' reflection ',3I4,10X,'code = ',I6,10X,'e = ',F7.2,10X,'phase =',I7,I8,/)",
             {r.h, r.k, r.l, p, r.e, r.refPhase, r.restriction});
    double sbs = 0, sbc = 0, sks = 0, skc = 0, skt = 0, v = 0;
    int found = 0;
    std::vector<FVal> traced;  // the triplets of the trace, three to a line
    auto flushTrace = [&] {
        if (traced.empty()) return;
        emit(lines, "(3(2X,2I6,F7.2,I5))", traced);
        traced.clear();
    };
    for (int i = 1; i <= lastKnown; ++i) {
        // A known position without weight, such as one dropped by wgtcut, does not start a
        // triplet.
        if (w.weight[u(i)] <= 0.0) continue;
        // A new mark for each i makes the old entries of usedFor stale without clearing the array.
        ++mark;
        const TripletReflection& ri = in.refl[u(i - 1)];
        for (const Equivalent& e : w.equivalents[u(i)]) {
            if (e.index == 0) continue;
            for (int gsign = -1; gsign <= 1; gsign += 2) {
                // the third reflection h + g k' must lie in the box
                const int third[3] = {r.h + gsign * e.hkl[0], r.k + gsign * e.hkl[1], r.l + gsign * e.hkl[2]};
                // Outside the box the super-index is no longer unique and may exceed the table, so
                // this test has to come before the lookup.
                if (std::abs(third[0]) > w.box.hmax || std::abs(third[1]) > w.box.kmax ||
                    std::abs(third[2]) > w.box.lmax)
                    continue;
                long n = ih + gsign * e.index;
                // Index 0 is the reflection 000, which carries no phase.
                if (n == 0) continue;
                int sgn = 1;
                if (n < 0) {
                    // The table holds one entry for a reflection and its opposite, so a negative
                    // index is looked up by its absolute value and the sign is kept for the phase.
                    n = -n;
                    sgn = -1;
                }
                const long s = w.slot[u(static_cast<int>(n))];
                if (s == 0) continue;
                const int wpos = static_cast<int>(std::labs(s) / 100);
                const int wop = static_cast<int>(std::labs(s) % 100) - 1;
                // Requiring the partner to be later in the list counts a pair once, although it
                // could be found from both sides. The mark stops the same pair from entering again
                // through another equivalent.
                if (wpos <= i || usedFor[u(wpos)] == mark) continue;
                usedFor[u(wpos)] = mark;
                // The product is negative if the third reflection is the opposite of the stored
                // equivalent, and its phase then enters with reversed sign.
                const int sign = sgn * (s > 0 ? 1 : -1);
                const TripletReflection& rw = in.refl[u(wpos - 1)];
                const int pw = shiftOf(g, wop, rw.h, rw.k, rw.l);
                const int tshift = ((sign * pw - gsign * e.shift + 48) % 24 + 24) % 24;
                // When all three phases are restricted, their permitted values must add up to a
                // multiple of 180 degrees. Otherwise the triplet cannot hold for any choice of
                // them and is left out before it is counted.
                if (!centric && r.restriction != 1 && ri.restriction != 1 && rw.restriction != 1) {
                    const int rh = 15 * ((std::abs(r.restriction) - 1) % 12);
                    const int rii = 15 * ((std::abs(ri.restriction) - 1) % 12);
                    const int rww = 15 * ((std::abs(rw.restriction) - 1) % 12);
                    const int sum = sign * rww - gsign * rii - 15 * tshift - rh;
                    if (((sum % 180) + 180) % 180 != 0) continue;
                }
                ++found;
                if (found > kTripletsPerReflection) continue;
                // With snorm = 0.05 and e values 2, 2 and 1.5 this is 0.3, doubled to 0.6 without
                // a centre of symmetry. The threshold test below also keeps zero out of the later
                // division by ak.
                double kappa = in.snorm * r.e * ri.e * rw.e;
                if (!centric) kappa *= 2.0;
                if (std::abs(kappa) < w.threshold) continue;
                kappa = std::clamp(kappa, -20.47, 20.47);
                const double ak = std::abs(kappa);
                const double rr = besrat(ak);
                const double b = besinv(w.weight[u(i)] * w.weight[u(wpos)] * rr);
                // The phase that this triplet predicts. 36000 is a hundred full turns, so the
                // remainder is the same while the sum is kept from going negative.
                const int psi = ((sign * w.phase[u(wpos)] - gsign * w.phase[u(i)] - 15 * tshift + 36000) % 360 + 360) % 360;
                if (in.printLevel == 2) {
                    // the triplet's phase sum with the reference phases
                    const int refSum = ((r.refPhase - sign * rw.refPhase + gsign * ri.refPhase + 15 * tshift + 36000) % 360 + 360) % 360;
                    for (FVal f : {FVal(-gsign * i), FVal(sign * wpos), FVal(kappa), FVal(refSum)}) traced.push_back(f);
                    // Four values for a triplet, so twelve fill a printed line of three.
                    if (traced.size() == 12) flushTrace();
                }
                const double rad = psi * std::atan(1.0) / 45.0;
                sbs += b * std::sin(rad);
                sbc += b * std::cos(rad);
                sks += ak * std::sin(rad);
                skc += ak * std::cos(rad);
                skt += ak * rr;
                v += kappa * kappa * (2.0 - 2.0 * rr / ak - 2.0 * rr * rr);
            }
        }
    }
    if (in.printLevel == 2) {
        flushTrace();
        emit(lines, "(' number of contributors =',I6)", {found});
    }
    // 4. A restricted phase: the sums projected on its direction.
    if (r.restriction != 1) {
        // A restricted phase can take only two opposite directions, so the component across them
        // is removed. For code 7 the direction is 90 degrees: the cosine sums vanish up to
        // rounding and the phase comes out as 90 or 270.
        const double th = 15.0 * ((std::abs(r.restriction) - 1) % 12) * std::atan(1.0) / 45.0;
        const double pb = sbs * std::sin(th) + sbc * std::cos(th);
        const double pk = sks * std::sin(th) + skc * std::cos(th);
        sbs = pb * std::sin(th);
        sbc = pb * std::cos(th);
        sks = pk * std::sin(th);
        skc = pk * std::cos(th);
    }
    est.found = found;
    est.v = v;
    est.sbs = sbs;
    est.sbc = sbc;
    est.sks = sks;
    est.skc = skc;
    est.skt = skt;
    return est;
}

// One estimation pass: known positions 1..lastKnown, estimated first..last
// (positions from 1). Returns the number accepted.
int trpest(Work& w, int lastKnown, int first, int last, TrpwgtResult& out) {
    // The hash table is rebuilt on each call, since the second pass has more known positions. The
    // return value -1 means that the equivalents exceeded their limit; no estimate has been made
    // then.
    const TrpwgtInput& in = w.in;
    const SpaceGroup& g = in.group;
    const int nops = std::max(g.nsym, 1);
    if (in.printLevel == 2 || in.printLevel == 3)
        emit(out.lines, "(/,15X,'*********** Triplets estimation section ****','********',/)", {});
    // Equivalents of the known reflections and the hash table over the box.
    w.equivalents.assign(u(lastKnown + 1), {});
    std::fill(w.slot.begin(), w.slot.end(), 0L);
    int stored = 0;
    for (int q = 1; q <= lastKnown; ++q) {
        const TripletReflection& r = in.refl[u(q - 1)];
        auto& eq = w.equivalents[u(q)];
        for (int op = 0; op < nops; ++op) {
            int hp[3];
            rotate(g, op, r.h, r.k, r.l, hp);
            Equivalent e;
            for (int j = 0; j < 3; ++j) e.hkl[j] = hp[j];
            e.index = w.box.index(hp[0], hp[1], hp[2]);
            e.shift = shiftOf(g, op, r.h, r.k, r.l);
            for (const Equivalent& earlier : eq)
                if (earlier.index == e.index) e.index = 0;
            if (++stored > kMaxEquivalents) {
                out.lines.push_back(listDirectedLine({" ERROR: riflesso numero", q}));
                return -1;
            }
            if (e.index != 0) {
                long& s = w.slot[u(static_cast<int>(std::labs(e.index)))];
                // The first equivalent to reach a cell keeps it, so earlier positions take
                // precedence.
                if (s == 0) s = (e.index > 0 ? 1 : -1) * (100L * q + op + 1);
            }
            eq.push_back(e);
        }
    }
    int accepted = 0;
    // The estimates depend only on the known positions: they are computed
    // in chunks of positions on the worker threads, each with scratch of its
    // own, and taken over in position order.
    const int count = std::max(last - first + 1, 0);
    std::vector<Estimate> ests(u(count));
    const bool trace = in.printLevel == 2;
    std::vector<std::vector<std::string>> traces(trace ? u(count) : 0);
    constexpr int kPositionsPerChunk = 16;
    // Rounded up: 40 positions make 3 chunks, the last one holding 8. With nothing to estimate
    // there are no chunks.
    const int nchunk = (count + kPositionsPerChunk - 1) / kPositionsPerChunk;
    platform::parallelFor(0, nchunk, in.threads, [&](int ch) {
        std::vector<int> usedFor(u(lastKnown + 1), 0);
        std::vector<std::string> none;
        int mark = 0;
        const int p1 = std::min(last, first + (ch + 1) * kPositionsPerChunk - 1);
        for (int p = first + ch * kPositionsPerChunk; p <= p1; ++p)
            ests[u(p - first)] = estimateOne(w, lastKnown, p, usedFor, mark, trace ? traces[u(p - first)] : none);
    });
    for (int p = first; p <= last; ++p) {
        const TripletReflection& r = in.refl[u(p - 1)];
        if (trace) out.lines.insert(out.lines.end(), traces[u(p - first)].begin(), traces[u(p - first)].end());
        const Estimate& est = ests[u(p - first)];
        const int found = est.found;
        const double v = est.v, skt = est.skt;
        double sbs = est.sbs, sbc = est.sbc, sks = est.sks, skc = est.skc;
        // 5., 6. The estimate.
        w.phase[u(p)] = 0;
        w.weight[u(p)] = 0.0;
        w.reliability[u(p)] = 0.0;
        // Without contributors, or when they cancel out, the sums have no direction from which to
        // take a phase.
        if (sbs * sbs + sbc * sbc < 0.0001) continue;
        const double phi = std::atan2(sbs, sbc) * 45.0 / std::atan(1.0);
        const double alpha = std::hypot(sks, skc);
        double a = std::hypot(sbs, sbc);
        // Set before the correction below, so wgtcut ranks by the uncorrected length.
        w.reliability[u(p)] = a;
        // When the sum turns out longer than expected, the expected length is used instead,
        // reduced by how unlikely the excess is. With skt = 3, alpha = 5 and v = 4 the factor is
        // the cube root of exp(-1), about 0.72, and a becomes 2.15. The factor does not fall below
        // 0.2, and the bound on v keeps the division defined.
        if (found >= 4 && v >= 0.001 && skt < alpha) {
            const double f = std::max(0.2, std::cbrt(std::exp(-(alpha - skt) * (alpha - skt) / v)));
            a = skt * f;
        }
        if (alpha < 1.0) continue;
        int ph = static_cast<int>(std::lround(phi)) % 360;
        // Phases are kept in 1..360, as 0 stands for no phase: -45 becomes 315 and 0 becomes 360.
        if (ph <= 0) ph += 360;
        const double wt = std::pow(besrat(a), 2);
        w.phase[u(p)] = ph;
        w.weight[u(p)] = wt;
        ++accepted;
        out.weightSum += wt;
        if (r.refPhase > 0) {
            const int d = std::abs(ph - r.refPhase);
            // The shorter way round the circle: 350 against 10 differs by 340, which counts as 20.
            const int err = std::min(d, 360 - d);
            out.errorSum += err;
            out.weightedErrorSum += err * wt;
        }
    }
    return accepted;
}

// Keeps the estimates first..last with the largest reliability values.
void wgtcut(Work& w, int last, int first, double fraction) {
    std::vector<double> values;
    for (int p = first; p <= last; ++p)
        if (w.weight[u(p)] > 0.0) values.push_back(w.reliability[u(p)]);
    if (values.empty()) return;
    rsort(-1, values);
    // With 10 values and a fraction of 0.8 the limit is the 8th largest, and the two below it go.
    // Values equal to the limit stay, and the clamp keeps at least one.
    const int at = std::clamp(static_cast<int>(std::lround(values.size() * fraction)), 1, static_cast<int>(values.size()));
    const double limit = values[u(at - 1)];
    for (int p = first; p <= last; ++p)
        if (w.weight[u(p)] > 0.0 && w.reliability[u(p)] < limit) {
            w.weight[u(p)] = 0.0;
            w.phase[u(p)] = 0;
        }
}

}  // namespace

double kappaThreshold(int nat) {
    if (nat < 120) return 0.3;
    if (nat >= 121 && nat <= 199) return 0.25;
    return 0.2;
}

void rsort(int direction, std::vector<double>& a) {
    const int n = static_cast<int>(a.size());
    // Exchange sort with shrinking gaps, such as 5, 2, 1 for ten values. Passes are repeated at a
    // gap until nothing moves, so the last round at gap 1 leaves the array fully ordered. Equal
    // values are not exchanged, which lets the passes end; fewer than two values skip the loop.
    for (int gap = n / 2; gap >= 1; gap /= 2) {
        bool exchanged = true;
        while (exchanged) {
            exchanged = false;
            for (int i = 0; i + gap < n; ++i) {
                const bool out = direction >= 0 ? a[u(i)] > a[u(i + gap)] : a[u(i)] < a[u(i + gap)];
                if (out) {
                    std::swap(a[u(i)], a[u(i + gap)]);
                    exchanged = true;
                }
            }
        }
    }
}

TrpwgtResult trpwgt(const TrpwgtInput& in) {
    TrpwgtResult out;
    const int total = static_cast<int>(in.refl.size());
    const int m = std::clamp(in.m, 0, total);
    if (in.printLevel >= 3) {
        emit(out.lines, "(/,/,10X,'tabella pesi',/)", {});
        std::vector<FVal> items;
        for (int p = 0; p < m; ++p) {
            items.emplace_back(p + 1);
            items.emplace_back(p < static_cast<int>(in.weight.size()) ? in.weight[u(p)] : 0.0);
        }
        emit(out.lines, "(7(3X,I5,F9.2))", items);
        emit(out.lines, "(/,10X,' num. rif. tot. ',I5,5X,' num. rif. forti ',I5,5X,' num. rif. deboli ',I5,/)",
             {total, in.strong, in.weak});
    }
    // 4. K and "fomi" from the records.
    int k = total;
    double smallest = 1e30;
    bool weakFound = false;
    // The list is followed up to and including the first reflection with e of 0.6 or less, which
    // fixes how far phases are extended. The smallest f is taken over the same stretch, and fomi
    // is set only if such a reflection was met.
    for (int p = 1; p <= total; ++p) {
        smallest = std::min(smallest, in.refl[u(p - 1)].f);
        if (in.refl[u(p - 1)].e <= 0.6) {
            k = p;
            weakFound = true;
            break;
        }
    }
    if (weakFound && in.scale > 0.0) out.fomi = smallest / std::sqrt(in.scale);
    // The known reflections are kept in full even if a weak one occurs among them.
    k = std::max(k, m);
    out.k = k;

    Work w{in, Box{}, 0.2, {}, {}, {}, {}, {}};
    // The box has to cover the equivalents of the whole range 1..k before any index is formed,
    // since the super-index depends on its size and the table is laid out for its largest value.
    for (int p = 1; p <= k; ++p) {
        const TripletReflection& r = in.refl[u(p - 1)];
        for (int op = 0; op < std::max(in.group.nsym, 1); ++op) {
            int hp[3];
            rotate(in.group, op, r.h, r.k, r.l, hp);
            w.box.hmax = std::max(w.box.hmax, std::abs(hp[0]));
            w.box.kmax = std::max(w.box.kmax, std::abs(hp[1]));
            w.box.lmax = std::max(w.box.lmax, std::abs(hp[2]));
        }
    }
    w.slot.assign(u(static_cast<int>(w.box.largest()) + 1), 0L);
    // An snorm of 0.125 gives 64 and the threshold 0.3; 0.0625 gives 256 and 0.2. Without an snorm
    // the count is 0, which avoids the division.
    const int nat = in.snorm > 0.0 ? static_cast<int>(1.0 / (in.snorm * in.snorm)) : 0;
    w.threshold = kappaThreshold(nat);
    w.phase.assign(u(k + 1), 0);
    w.weight.assign(u(k + 1), 0.0);
    w.reliability.assign(u(k + 1), 0.0);
    for (int p = 1; p <= m; ++p) {
        w.phase[u(p)] = p - 1 < static_cast<int>(in.phase.size()) ? in.phase[u(p - 1)] : 0;
        w.weight[u(p)] = p - 1 < static_cast<int>(in.weight.size()) ? in.weight[u(p - 1)] : 0.0;
    }
    // 5., 6. Counts and the end of pass 1 (never beyond K).
    out.accepted = m;
    // With 300 reflections, 100 of them known and k = 250, the first pass ends at 100 + 30 = 130.
    // From k = 500 on it takes a fixed hundred.
    int l = m + static_cast<int>(0.1 * total);
    if (k >= 500) l = m + 100;
    l = std::min(l, k);
    // 8., 9. The passes and the cuts.
    const int first = trpest(w, m, m + 1, l, out);
    // If the first pass accepts nothing or fails, the second would have no new phases to build on
    // and is left out.
    if (first > 0) {
        out.accepted += first;
        wgtcut(w, l, m + 1, 0.8);
        const int second = trpest(w, l, l + 1, k, out);
        if (second > 0) out.accepted += second;
        // Starts again at m + 1, so survivors of the first cut are ranked once more together with
        // the second pass's estimates. The known phases are outside both cuts.
        wgtcut(w, k, m + 1, 0.8);
    }
    // 10. Results.
    out.phase.assign(u(k), 0);
    out.weight.assign(u(k), 0.0);
    out.e.assign(u(k), 0.0);
    out.reliability.assign(u(k), 0.0);
    for (int p = 1; p <= k; ++p) {
        out.phase[u(p - 1)] = w.phase[u(p)];
        out.weight[u(p - 1)] = w.weight[u(p)];
        out.reliability[u(p - 1)] = w.reliability[u(p)];
        // Known reflections keep their e; estimated ones have it scaled by their weight, so a
        // rejected one contributes 0.
        out.e[u(p - 1)] = p <= m ? in.refl[u(p - 1)].e : w.weight[u(p)] * in.refl[u(p - 1)].e;
    }
    return out;
}

// Entries of refl and records are paired by position, so the first count entries of both must
// describe the same reflections in the same order.
void trpwgt(std::vector<MapReflection>& refl, const std::vector<NormalizedReflection>& records, int& count,
            double& stat1, double& stat2, double& fomi, int printLevel) {
    TrpwgtInput in;
    in.group = spaceGroup();
    in.snorm = rflrun.snorm;
    in.scale = rflrun.scale;
    in.strong = rflrun.nref;
    in.weak = rflrun.nzro;
    in.printLevel = printLevel;
    in.threads = platform::defaultThreadCount();
    for (const NormalizedReflection& r : records) {
        TripletReflection t;
        t.h = r.h;
        t.k = r.k;
        t.l = r.l;
        t.e = r.e;
        t.f = r.f;
        const int word = std::abs(r.phaseWord);
        // The word packs the restriction into its lowest five bits and the phase into the ten
        // above. 2887 = 90 * 32 + 7 gives restriction 7 and phase 90; a restriction of 0 is read
        // as 1, general. Unless known phases are flagged, the phase stays 0 and no errors are
        // summed.
        t.restriction = word % 32 == 0 ? 1 : word % 32;
        t.refPhase = rflrun.known != 0.0f ? (word % 32768) / 32 : 0;
        in.refl.push_back(t);
    }
    // The count is limited by both lists, so the reads below stay inside refl and each known phase
    // has a record.
    in.m = std::clamp(count, 0, static_cast<int>(std::min(refl.size(), in.refl.size())));
    for (int p = 0; p < in.m; ++p) {
        in.phase.push_back(refl[u(p)].phase);
        in.weight.push_back(refl[u(p)].weight);
    }
    const TrpwgtResult res = trpwgt(in);
    for (const std::string& line : res.lines) listing("(A)", {line});
    if (static_cast<int>(refl.size()) < res.k) refl.resize(u(res.k));
    for (int p = 0; p < res.k; ++p) {
        MapReflection& m = refl[u(p)];
        const TripletReflection& t = in.refl[u(p)];
        // Reflections that came with a phase keep their indices and amplitude; the entries behind
        // them are filled in from the records.
        if (p >= in.m) {
            m.h = t.h;
            m.k = t.k;
            m.l = t.l;
            m.s2 = sthlSquared(fouprm.s2c.data(), t.h, t.k, t.l);
            m.eobs = t.e;
            m.fo = t.f;
            m.amplitude = res.e[u(p)];
            m.restriction = std::abs(records[u(p)].phaseWord) / 32;
        }
        m.phase = res.phase[u(p)];
        m.weight = res.weight[u(p)];
    }
    // Entries beyond k are dropped, so that the list and count agree.
    refl.resize(u(res.k));
    count = res.k;
    stat1 = res.errorSum;
    stat2 = res.weightedErrorSum;
    fomi = res.fomi;
}

}  // namespace zix::phasing
