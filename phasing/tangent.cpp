/*
 * Refines the phases of one trial by repeated tangent-formula passes over a table of phase
 * relations. buildContributors, and psizer when psi-zero relations are used, must first turn the
 * relation lists into per-reflection index ranges, because the passes find their terms through
 * those ranges. tancyc then drives tangentPass under a falling acceptance threshold, first on the
 * leading reflections and then on the whole set, and closes with a pass that also recalculates
 * fixed reflections. The problem is only read during refinement; phases, weights and
 * weak-reflection estimates live in the trial and change in place. A phase of 0 means "none"
 * throughout, so a computed 0 is stored as 360.
 */
#include "phasing/tangent.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "control/numeric.h"

using zix::control::besinv;
using zix::control::besrat;

namespace zix::phasing {

namespace {

constexpr double kDegree = M_PI / 180.0;

// Whole-degree angle reduced to 0..359.
int reduceDegrees(long a) {
    // The remainder keeps the sign of a in C++, so a negative angle needs one more turn: -120
    // gives -120 and then 240.
    long r = a % 360;
    return static_cast<int>(r < 0 ? r + 360 : r);
}

// Running resultant of a tangent sum, with c the cosine sum and s the sine sum.
struct Vec {
    double c = 0.0, s = 0.0;
    void add(double m, double cosv, double sinv) {
        c += m * cosv;
        s += m * sinv;
    }
    double norm2() const { return c * c + s * s; }
    // Keeps only the component along the direction (uc, us), which must have unit length. The
    // result may point either way along that line, so a restricted phase can come out as the given
    // angle or that angle plus 180.
    void project(double uc, double us) {
        double d = c * uc + s * us;
        c = d * uc;
        s = d * us;
    }
    bool significant() const { return std::fabs(c) >= 1e-11 || std::fabs(s) >= 1e-11; }
};

// Sine of whole degrees, with the cosine of k at entry k + 90.
struct SineTable {
    // 450 entries are one full turn plus the 90-degree offset of the cosine, so cos(359) reads the
    // last entry, 449. Arguments must already be reduced to 0..359, since nothing here checks
    // them.
    double v[450];
    SineTable() {
        for (int k = 0; k < 450; ++k) v[k] = std::sin(k * kDegree);
    }
    double sin(int a) const { return v[a]; }
    double cos(int a) const { return v[a + 90]; }
};

const SineTable& sineTable() {
    // Built on the first call and shared afterwards; the language guarantees a single
    // initialisation even when several threads arrive together.
    static const SineTable table;
    return table;
}

// The negative branch mirrors the positive one, so -2.5 becomes -3, where floor(x + 0.5) alone
// would give -2.
int roundHalfAway(double x) { return static_cast<int>(x < 0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5)); }

// Psi-zero correction of reflection h (`psicor`): the strong-phase terms
// that would enlarge the resultant of a weak reflection whose resultant is
// already above its sigma are summed and taken off the tangent sums.
void psicor(const PhaseProblem& p, const PsiConstants& k, const TrialPhases& t, int h, Vec& tu, Vec& tw, Vec& tr,
            double thr) {
    const SineTable& tab = sineTable();
    const size_t hs = static_cast<size_t>(h);
    Vec pv;
    for (int q = p.psiFirst[hs - 1]; q < p.psiFirst[hs]; ++q) {
        const PsiRelation& rel = p.psi[static_cast<size_t>(p.psiContrib[static_cast<size_t>(q)])];
        const size_t l = static_cast<size_t>(rel.weak);
        // The sign with which h enters the relation. When both strong members are h, the sign
        // comes from a and b is taken as the other member.
        const int sh = std::abs(rel.a) == h ? (rel.a < 0 ? -1 : 1) : (rel.b < 0 ? -1 : 1);
        const int other = std::abs(rel.a) == h ? rel.b : rel.a;
        const size_t ks = static_cast<size_t>(std::abs(other));
        if (t.weak.phi[l] == 0 || t.phi[ks] == 0) continue;
        // Estimates below their own sigma are left out, and the test on sigma also protects the
        // division that follows. Since z is c0 times sigma, the besrat argument is x / sigma - c0:
        // x = 2 sigma with c0 = 0.886 gives 1.114.
        if (t.weak.sigma[l] <= 0.0 || t.weak.x[l] < t.weak.sigma[l]) continue;
        const double m = besrat((t.weak.x[l] - t.weak.z[l]) / t.weak.sigma[l]);
        const long sum = t.weak.phi[l] + (other < 0 ? -1L : 1L) * t.phi[ks] + 15L * rel.shift;
        // Solves the relation for the phase of h. A weak phase of 40, another strong phase of +50
        // and shift 2 sum to 120, so h should be at 240 when it enters with a plus sign and at 120
        // with a minus sign.
        const int e = reduceDegrees(-sh * sum);
        pv.add(p.emod[hs] * p.emod[ks] * k.f * m, tab.cos(e), tab.sin(e));
    }
    // The limit follows the acceptance threshold: at thr = 25 a correction shorter than 1.5 is
    // ignored, and smaller ones take effect as the threshold falls.
    if (std::sqrt(pv.norm2()) < 0.3 * std::sqrt(thr)) return;
    for (Vec* v : {&tu, &tw, &tr}) {
        v->c -= pv.c;
        v->s -= pv.s;
    }
}

struct CycleSums {
    double sumAlpha = 0.0;
    // Largest alpha of every reflection evaluated in the pass, accepted or not, whereas sumAlpha
    // and determined count accepted ones alone. tancyc relies on this to set the random-mode
    // threshold after a first cycle that may accept nothing.
    double largest = 0.0;
    int determined = 0;
};

// One pass over the first nnn entries of the phasing order.
CycleSums tangentPass(const PhaseProblem& p, const TangentSettings& st, TrialPhases& t,
                      std::vector<char>& acceptFlag, int nnn,
                      double thr, bool finalCycle, TangentTrace::Cycle* trace = nullptr) {
    const SineTable& tab = sineTable();
    CycleSums sums;
    const std::vector<int>* ref = trace ? st.reference : nullptr;
    double sumD = 0.0, sumRoot = 0.0, sumDRoot = 0.0;
    // Accepted phases and weights are written back at once, so reflections later in the order
    // already use them within the same pass. Changing the order of iorde therefore changes the
    // results.
    for (int n = 0; n < nnn; ++n) {
        int h = p.iorde[static_cast<size_t>(n)];
        if (h <= 0) continue;
        // Fixed reflections keep their phase through the ordinary cycles but still contribute to
        // others; the final cycle recalculates them too.
        if (t.fixed[static_cast<size_t>(h)] && !finalCycle) continue;
        Vec tu, tw, tr;
        double a = 0.0, var = 0.0;
        int used = 0;
        for (int q = p.first[static_cast<size_t>(h - 1)]; q < p.first[static_cast<size_t>(h)]; ++q) {
            const size_t ri = static_cast<size_t>(p.contrib[static_cast<size_t>(q)]);
            const Relation& rel = p.relations[ri];
            int sh = 0;
            long sum = 0;
            double prod = 1.0;
            bool usable = true;
            for (int m : rel.members) {
                if (m == 0) continue;
                int k = std::abs(m);
                // The first occurrence of h is the unknown and supplies its sign. A second
                // occurrence is treated like any other member and needs a phase and weight of its
                // own.
                if (k == h && sh == 0) {
                    sh = m < 0 ? -1 : 1;
                    continue;
                }
                double w = t.wgt[static_cast<size_t>(k)];
                // One member without a phase, or with a weight below 0.1, makes the whole relation
                // unusable for h.
                if (std::fabs(w) < 0.1 || t.phi[static_cast<size_t>(k)] == 0) {
                    usable = false;
                    break;
                }
                prod *= w;
                sum += (m < 0 ? -1 : 1) * t.phi[static_cast<size_t>(k)];
            }
            if (!usable || sh == 0) continue;
            double g = std::min(rel.g, 6.0);
            double ag = std::fabs(g);
            if (ag == 0.0) continue;  // a relation of weight 0 adds nothing
            int theta = reduceDegrees(-sh * (sum + 15L * rel.shift));
            // The cached ratios belong to G capped by the same min(rel.g, 6.0) as above, so the
            // cap here and in buildContributors must change together. Without a cache of matching
            // size they are evaluated on the spot.
            const bool cached = p.ratio.size() == p.relations.size();
            double r = cached ? p.ratio[ri] : besrat(g);
            double ra = cached ? p.ratioAbs[ri] : besrat(ag);
            double cs = tab.cos(theta), sn = tab.sin(theta);
            tu.add(ag, cs, sn);
            a += ag * r;
            // For a phase error following the von Mises distribution with concentration ag, the
            // variance of ag times its cosine is g * g * (1 - ra / ag - ra * ra); twice that is
            // summed here. With g = 1 and a ratio near 0.446 the term is about 0.709. The division
            // is why zero coefficients were skipped.
            var += g * g * (2.0 - 2.0 * ra / ag - 2.0 * ra * ra);
            if (st.random) {
                tw.add(ag * std::fabs(prod), cs, sn);
                tr.add(ag * besrat(ag * std::fabs(prod)), cs, sn);
            } else {
                // In this mode the weights are themselves besrat values, so the ratio of G and the
                // weights are multiplied on that common scale before besinv is applied.
                tw.add(besinv(std::fabs(r) * std::fabs(prod)), cs, sn);
            }
            ++used;
        }
        if (used == 0) continue;
        // The correction waits for passes over the whole set and must precede the projection, so
        // that a restricted reflection has the corrected sums projected.
        if (st.psiZero && nnn >= p.nr && !p.psiFirst.empty()) psicor(p, st.psi, t, h, tu, tw, tr, thr);
        int rc = std::abs(p.rcode[static_cast<size_t>(h)]);
        if (rc != 1) {
            // Turns the restriction code into one of the two allowed phases, a multiple of 15
            // degrees from 0 to 165. Code 7 gives 90, so the phase may be 90 or 270; code 13 wraps
            // round to 0.
            int t0 = ((rc - 1) % 12) * 15;
            double uc = tab.cos(t0), us = tab.sin(t0);
            tu.project(uc, us);
            tw.project(uc, us);
            tr.project(uc, us);
        }
        // A vanishing sum has no usable direction, for example after terms cancel or the
        // projection removes them. The reflection then keeps its earlier phase, weight and alpha.
        if (!tw.significant() || tw.norm2() < 1e-11 || !tu.significant()) continue;
        if (st.random && (!tr.significant() || tr.norm2() < 1e-11)) continue;
        int phiNew = reduceDegrees(roundHalfAway(std::atan2(tw.s, tw.c) / kDegree));
        if (phiNew == 0) phiNew = 360;
        double au = std::sqrt(tu.norm2());
        a = std::fabs(a);
        double sigma = std::sqrt(var);
        double w, value, test = 0.0;
        // With few relations, or with |Tu| no more than two sigma above its expected value a, the
        // reliability depends on |Tw| alone. |Tw| = 16 gives w = 0.5, value 8 and alpha 64; the
        // floor of 0.2 is reached at 625. Below 1 the factor exceeds 1.
        if (used <= 4 || au <= 2.0 * sigma + a) {
            double aw = std::sqrt(tw.norm2());
            w = std::max(0.2, std::pow(aw, -0.25));
            value = aw * w;
        } else {
            // Here |Tu| is more than two sigma larger than expected, so the phase is damped by the
            // excess. In random mode six sigma gives w = exp(-1), about 0.37. In the other mode x
            // = 4.5 gives exp(-1.5), about 0.22, and the expected modulus a replaces the sum
            // itself.
            double x = (au - a) * (au - a) / var;
            if (st.random) {
                double ts = std::sqrt(x);
                test = ts;
                w = ts > 1.0 ? std::max(0.001, std::exp((1.0 - ts) / 5.0)) : 1.0;
                value = std::sqrt(tr.norm2()) * w;
            } else {
                w = std::max(0.2, std::exp(-x / 3.0));
                value = a * w;
            }
        }
        double alpha = value * value;
        // Stored even when the test below rejects the phase; a rejected reflection keeps the phase
        // and weight of an earlier cycle.
        t.alpha[static_cast<size_t>(h)] = alpha;
        sums.largest = std::max(sums.largest, alpha);
        if (alpha >= thr) {
            if (st.random) {
                // The flag stays set for the rest of the refinement, and at the expansion it
                // decides which phases survive.
                acceptFlag[static_cast<size_t>(h)] = 1;
                t.wgt[static_cast<size_t>(h)] = w;
            } else {
                t.wgt[static_cast<size_t>(h)] = besrat(value);
            }
            t.phi[static_cast<size_t>(h)] = phiNew;
            ++sums.determined;
            sums.sumAlpha += alpha;
            if (trace) {
                TangentTrace::Step step;
                step.h = h;
                step.used = used;
                step.phi = phiNew;
                if (ref) {
                    step.ref = (*ref)[static_cast<size_t>(h)];
                    step.diff = phaseDifference(phiNew, step.ref);
                    const double root = std::sqrt(alpha);
                    sumD += step.diff;
                    sumRoot += root;
                    sumDRoot += step.diff * root;
                }
                step.tw = std::sqrt(tw.norm2());
                step.tu = au;
                step.a = a;
                step.sigma = sigma;
                step.w = w;
                step.test = test;
                step.wgt = t.wgt[static_cast<size_t>(h)];
                step.rootThr = std::sqrt(thr);
                step.rootAlpha = std::sqrt(alpha);
                trace->steps.push_back(step);
            }
        }
    }
    if (trace) {
        trace->nnn = nnn;
        trace->rootThr = std::sqrt(thr);
        trace->determined = sums.determined;
        // Without reference phases the sums stay 0, and so do both errors.
        trace->error = sums.determined > 0 ? sumD / sums.determined : 0.0;
        trace->werror = sumRoot > 1e-4 ? sumDRoot / sumRoot : 0.0;
        trace->rootLargest = std::sqrt(sums.largest);
    }
    return sums;
}

// A new cycle of the trace, or none when the trial is not traced.
TangentTrace::Cycle* traceCycle(TrialPhases& t, int cycle) {
    if (!t.trace) return nullptr;
    t.trace->cycles.emplace_back();
    t.trace->cycles.back().cycle = cycle;
    // The pointer holds only until the next cycle is appended, which may move the vector; each
    // pass uses its own before that happens.
    return &t.trace->cycles.back();
}

}  // namespace

void psizer(PhaseProblem& p) {
    // Sorting comes first because psiContrib stores positions in psi. Being stable, it keeps the
    // given order among relations of the same weak reflection.
    std::stable_sort(p.psi.begin(), p.psi.end(), [](const PsiRelation& a, const PsiRelation& b) { return a.weak < b.weak; });
    p.weakFirst.assign(static_cast<size_t>(p.nweak) + 1, 0);
    for (const PsiRelation& r : p.psi) ++p.weakFirst[static_cast<size_t>(r.weak)];
    // Running totals turn counts into end positions while slot 0 stays 0: counts of 2, 0 and 3
    // become 0, 2, 2, 5, leaving weak reflection 2 an empty range.
    for (int j = 1; j <= p.nweak; ++j) p.weakFirst[static_cast<size_t>(j)] += p.weakFirst[static_cast<size_t>(j - 1)];
    p.psiFirst.assign(static_cast<size_t>(p.nr) + 1, 0);
    auto members = [](const PsiRelation& r) {
        const int a = std::abs(r.a), b = std::abs(r.b);
        // A relation with the same reflection twice is listed once for it, so psicor does not add
        // its term twice.
        return std::array<int, 2>{a, b == a ? 0 : b};
    };
    for (const PsiRelation& r : p.psi)
        for (int m : members(r))
            if (m > 0) ++p.psiFirst[static_cast<size_t>(m)];
    for (int h = 1; h <= p.nr; ++h) p.psiFirst[static_cast<size_t>(h)] += p.psiFirst[static_cast<size_t>(h - 1)];
    p.psiContrib.assign(static_cast<size_t>(p.psiFirst.back()), 0);
    std::vector<int> next(p.psiFirst.begin(), p.psiFirst.end() - 1);
    // Shifts the ends by one, so that next[h] begins at psiFirst[h - 1], the start of the range of
    // h, and advances as entries are filled in.
    next.insert(next.begin(), 0);
    for (size_t q = 0; q < p.psi.size(); ++q)
        for (int m : members(p.psi[q]))
            if (m > 0) p.psiContrib[static_cast<size_t>(next[static_cast<size_t>(m)]++)] = static_cast<int>(q);
}

void psiwek(const PhaseProblem& p, const PsiConstants& k, const std::vector<int>& phi, int j, WeakPhases& weak) {
    const SineTable& tab = sineTable();
    const size_t js = static_cast<size_t>(j);
    Vec v;
    double e2 = 0.0;
    for (int q = p.weakFirst[js - 1]; q < p.weakFirst[js]; ++q) {
        const PsiRelation& r = p.psi[static_cast<size_t>(q)];
        const int pa = phi[static_cast<size_t>(std::abs(r.a))], pb = phi[static_cast<size_t>(std::abs(r.b))];
        if (pa == 0 || pb == 0) continue;
        const double e = p.emod[static_cast<size_t>(std::abs(r.a))] * p.emod[static_cast<size_t>(std::abs(r.b))] * k.f;
        e2 += e * e;
        const long sum = (r.a < 0 ? -pa : pa) + (r.b < 0 ? -pb : pb) + 15L * r.shift;
        const int t = reduceDegrees(-sum);
        v.add(e, tab.cos(t), tab.sin(t));
    }
    // Cleared before the test below, so that a weak reflection with too few phased relations does
    // not keep an estimate from an earlier cycle; psicor skips phase 0.
    weak.phi[js] = 0;
    weak.x[js] = weak.sigma[js] = weak.z[js] = 0.0;
    if (e2 <= 0.001) return;
    weak.x[js] = std::sqrt(v.norm2());
    // Adding ten turns makes the angle positive before it is cut to whole degrees: -30.4 becomes
    // 3569.6, then 3569, then 329. This truncates, unlike the rounding in tangentPass.
    int ph = static_cast<int>(std::atan2(v.s, v.c) / kDegree + 3600.0) % 360;
    weak.phi[js] = ph == 0 ? 360 : ph;
    weak.sigma[js] = std::sqrt(e2);
    weak.z[js] = k.c0 * weak.sigma[js];
}

void psiall(const PhaseProblem& p, const PsiConstants& k, const std::vector<int>& phi, WeakPhases& weak) {
    const size_t size = static_cast<size_t>(p.nweak) + 1;
    if (weak.phi.size() != size) {
        weak.phi.assign(size, 0);
        weak.x.assign(size, 0.0);
        weak.sigma.assign(size, 0.0);
        weak.z.assign(size, 0.0);
    }
    for (int j = 1; j <= p.nweak; ++j) psiwek(p, k, phi, j, weak);
}

void buildContributors(PhaseProblem& problem) {
    // Emptied first, so that a repeated call rebuilds the ratios instead of appending; tangentPass
    // uses them only when there is one per relation.
    problem.ratio.clear();
    problem.ratioAbs.clear();
    for (const Relation& rel : problem.relations) {
        const double g = std::min(rel.g, 6.0);
        problem.ratio.push_back(besrat(g));
        problem.ratioAbs.push_back(besrat(std::fabs(g)));
    }
    std::vector<int> count(static_cast<size_t>(problem.nr) + 1, 0);
    // a reflection that is a member twice is listed once for the relation
    auto distinct = [](const Relation& rel, size_t i) {
        // Signs are ignored: members 3, -3 and 5 list the relation once under 3 and once under 5.
        int k = std::abs(rel.members[i]);
        if (k == 0) return false;
        for (size_t j = 0; j < i; ++j)
            if (std::abs(rel.members[j]) == k) return false;
        return true;
    };
    for (const Relation& rel : problem.relations)
        for (size_t i = 0; i < rel.members.size(); ++i)
            if (distinct(rel, i)) ++count[static_cast<size_t>(std::abs(rel.members[i]))];
    problem.first.assign(static_cast<size_t>(problem.nr) + 1, 0);
    for (int h = 1; h <= problem.nr; ++h)
        problem.first[static_cast<size_t>(h)] = problem.first[static_cast<size_t>(h - 1)] + count[static_cast<size_t>(h)];
    problem.contrib.assign(static_cast<size_t>(problem.first.back()), 0);
    std::vector<int> next(problem.first.begin(), problem.first.end() - 1);
    next.insert(next.begin(), 0);
    for (size_t q = 0; q < problem.relations.size(); ++q) {
        const Relation& rel = problem.relations[q];
        for (size_t i = 0; i < rel.members.size(); ++i) {
            if (!distinct(rel, i)) continue;
            int k = std::abs(rel.members[i]);
            problem.contrib[static_cast<size_t>(next[static_cast<size_t>(k)]++)] = static_cast<int>(q);
        }
    }
}

int phaseDifference(int a, int b) {
    // Takes the shorter way round, so 350 and 10 differ by 20, and 360 equals 0.
    int d = std::abs(a - b) % 360;
    return d > 180 ? 360 - d : d;
}

TangentResult tancyc(const PhaseProblem& p, const TangentSettings& st, TrialPhases& t) {
    const size_t size = static_cast<size_t>(p.nr) + 1;
    t.alpha.assign(size, 0.0);
    if (t.fixed.size() < size) t.fixed.resize(size, 0);
    std::vector<char> acceptFlag(size, 0);
    // These reflections count as accepted from the start; otherwise the clean-up at the expansion
    // could erase their phases.
    for (int h : st.freedAtExpansion)
        if (h > 0) acceptFlag[static_cast<size_t>(h)] = 1;
    for (size_t h = 1; h < size; ++h) {
        double w = t.wgt[h];
        // Magic-integer mode converts every starting weight; random mode takes weights up to 1 in
        // modulus as they are and converts larger ones.
        if (!st.random || std::fabs(w) > 1.0) t.wgt[h] = besrat(w);
    }
    double soglow = 0.5;
    // The random value is a placeholder for the first cycle, after which the largest alpha found
    // replaces it. In the other mode 25 falls by 0.65 per cycle and first drops below 1.5 after
    // seven cycles, at about 1.23.
    double thr = st.random ? 100000.0 : 25.0;
    int nnn = st.random ? std::min(st.activeCount, p.nr) : (st.allActive ? p.nr : std::min(p.nr, 100));
    TangentResult result;
    double sumAlpha = 0.0;
    bool expanded = nnn >= p.nr;
    bool endedAtExpansion = false;
    const bool psiZero = st.psiZero && p.nweak > 0 && !p.psiFirst.empty();
    const size_t weakSize = static_cast<size_t>(p.nweak) + 1;
    if (t.weak.phi.size() != weakSize) {
        t.weak.phi.assign(weakSize, 0);
        t.weak.x.assign(weakSize, 0.0);
        t.weak.sigma.assign(weakSize, 0.0);
        t.weak.z.assign(weakSize, 0.0);
    }
    auto refreshWeak = [&] {
        // Refreshed after each pass over the whole set, so psicor works with weak phases derived
        // from the strong phases of the previous cycle.
        if (psiZero) psiall(p, st.psi, t.phi, t.weak);
    };
    auto referenceOf = [&](int h) { return st.reference ? (*st.reference)[static_cast<size_t>(h)] : 0; };
    if (t.trace) {
        for (int n = 0; n < std::min(st.activeCount, p.nr); ++n) {
            const int h = p.iorde[static_cast<size_t>(n)];
            if (h > 0) t.trace->start.push_back({h, referenceOf(h), t.phi[static_cast<size_t>(h)], t.fixed[static_cast<size_t>(h)]});
        }
    }
    for (int cycle = 1;; ++cycle) {
        if (cycle > 1 && t.abandoned && t.abandoned()) break;
        if (!st.random && cycle == 6)
            for (int h : st.freedAtCycleSix)
                if (h > 0) t.fixed[static_cast<size_t>(h)] = 0;
        double previous = sumAlpha;
        CycleSums sums = tangentPass(p, st, t, acceptFlag, nnn, thr, false, traceCycle(t, cycle));
        if (nnn >= p.nr) refreshWeak();
        sumAlpha = sums.sumAlpha;
        result.cycles = cycle;
        if (st.random && cycle == 1) {
            thr = sums.largest;
            if (sums.largest < soglow) {
                result.lowStart = true;
                result.lowLargest = sums.largest;
                result.lowLimit = soglow;
                // Lowers the limit so that a weak start still gets some cycles before the
                // expansion. A largest alpha of 0.4 sets it to 0.12; the threshold then goes 0.26,
                // 0.169, 0.110, and the expansion follows cycle 3.
                soglow = 0.3 * sums.largest;
            }
        }
        // The threshold falls in both modes down to its floor; a random
        // trial whose lower limit lies below that floor goes on to the
        // expansion once the threshold has stopped falling, so that every
        // trial ends.
        const double before = thr;
        thr = std::max(0.05, 0.65 * thr);
        const bool falling = thr < before;
        if ((st.random && soglow < thr && nnn < p.nr && falling) || thr > 1.5) continue;
        // Expansion to the whole set, reached once. In random mode the origin phases become free
        // and phases not accepted in any cycle are dropped, so that new ones grow from accepted
        // phases alone.
        if (nnn < p.nr) {
            nnn = p.nr;
            expanded = true;
            if (st.random) {
                for (int h : st.freedAtExpansion)
                    if (h > 0) t.fixed[static_cast<size_t>(h)] = 0;
                for (size_t h = 1; h < size; ++h)
                    if (!acceptFlag[h]) {
                        t.wgt[h] = 0.0;
                        t.phi[h] = 0;
                    }
            }
            refreshWeak();
            if (st.mixed) {
                // mixed mode: the refinement ends with the expansion, without
                // the convergence cycles and the final cycle
                result.determined = sums.determined;
                result.sumAlpha = sums.sumAlpha;
                endedAtExpansion = true;
                break;
            }
            // The threshold starts high again, so the newly added reflections are first accepted
            // on strong evidence and then on weaker.
            thr = 25.0;
            continue;
        }
        // Once the threshold is low, cycling goes on while the alpha sum gains more than 2 percent
        // of its new value. From 98 to 101.5 continues; from 100 to 101.5 stops, as does a fall.
        if (expanded && sumAlpha > 1e-4 && sumAlpha - previous > 0.02 * sumAlpha) continue;
        break;
    }
    // the flags of the traced listing: a reflection's fixed flag (1 fixed);
    // before the final cycle one with a phase shows whether it was free (1)
    // or fixed (2) and the user's fixed ones show 0
    std::vector<int> flag;
    if (t.trace) {
        // Taken before the final pass, because that pass may change the weights that the flags are
        // read from.
        flag.assign(size, 0);
        for (size_t h = 1; h < size; ++h) {
            flag[h] = t.fixed[h] ? 1 : 0;
            if (!endedAtExpansion && std::fabs(t.wgt[h]) >= 0.1) flag[h] = t.fixed[h] ? 2 : 1;
        }
        if (!endedAtExpansion)
            for (int h = 1; h <= std::min(st.fixe, p.nr); ++h) flag[static_cast<size_t>(h)] = 0;
    }
    if (!endedAtExpansion) {
        // Uses the last threshold over all reflections, fixed ones included. Its totals replace
        // those of the earlier cycles in the result.
        CycleSums last = tangentPass(p, st, t, acceptFlag, p.nr, thr, true, traceCycle(t, result.cycles + 1));
        ++result.cycles;
        result.determined = last.determined;
        result.sumAlpha = last.sumAlpha;
    }
    if (t.trace)
        for (int h = 1; h <= p.nr; ++h) {
            const size_t hs = static_cast<size_t>(h);
            t.trace->end.push_back({h, referenceOf(h), t.phi[hs], flag[hs], t.wgt[hs]});
        }
    return result;
}

}  // namespace zix::phasing
