/*
 * Scores sets of trial phases and runs a series of random starts, keeping the better sets. For a
 * reflection, the expected alpha and its variance are summed from the triplets and quartets that
 * contain it; a weak reflection gets a sigma from its psi relations. The series computes these
 * expectations once and shares them among its trials. A trial gives random phases to the leading
 * reflections, refines them through tancyc and is then scored by trialMerit. Seeds are worked out
 * beforehand, so trials may run on several threads while their outcomes are committed one by one
 * in trial order.
 */
#include "phasing/figures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "control/numeric.h"
#include "phasing/magic.h"
#include "phasing/merit.h"
#include "phasing/ordered_trials.h"

using zix::control::besrat;

namespace zix::phasing {

namespace {



// Product of the E of the members of a relation other than h (the first
// occurrence of h is h's own).
double othersE(const PhaseProblem& p, const Relation& rel, int h) {
    // Signs are ignored and zero members skipped. A relation holding h twice still keeps one E of
    // h: members h, h, k give E(h) times E(k).
    bool own = false;
    double eprod = 1.0;
    for (int m : rel.members) {
        if (m == 0) continue;
        int k = std::abs(m);
        if (k == h && !own) {
            own = true;
            continue;
        }
        eprod *= p.emod[static_cast<size_t>(k)];
    }
    return eprod;
}

}  // namespace

ExpectedAlpha psiset(const PhaseProblem& p, bool centric, double snorm) {
    ExpectedAlpha out;
    const size_t size = static_cast<size_t>(p.nr) + 1;
    out.amean.assign(size, 0.0);
    out.asig.assign(size, 0.0);
    // The acentric case carries an extra factor of 2: with snorm 0.1, f is 0.2 and f4 is 0.02,
    // against 0.1 and 0.01 when centric.
    const double f = centric ? snorm : 2.0 * snorm, f4 = centric ? snorm * snorm : 2.0 * snorm * snorm;
    for (int h = 1; h <= p.nr; ++h) {
        double am = 0.0, var = 0.0;
        // Relations of h sit in contrib from first[h - 1] up to but excluding first[h], so equal
        // offsets mean no relations and leave both sums at zero.
        for (int q = p.first[static_cast<size_t>(h - 1)]; q < p.first[static_cast<size_t>(h)]; ++q) {
            const Relation& rel = p.relations[static_cast<size_t>(p.contrib[static_cast<size_t>(q)])];
            int n = memberCount(rel);
            if (n < 3) continue;
            const double eprod = othersE(p, rel, h);
            double kappa, x;
            if (n == 3) {
                kappa = std::copysign(eprod * f, rel.g);
                // kappa leaves out the E of h itself; x puts it back, giving the strength of the
                // whole triplet.
                x = p.emod[static_cast<size_t>(h)] * kappa;
            } else {
                // a negative quartet is stored with a negative G and its
                // shift turned by 180 degrees: its kappa takes the sign of
                // G, as a triplet's does, so that it adds to the expected
                // alpha as its phase sum adds to the alpha of a trial
                x = rel.g;
                kappa = std::copysign(eprod * f4, rel.g);
            }
            if (!centric) {
                double r = besrat(x);
                am += r * kappa;
                var += (1.0 - (1.0 / x + r) * r) * kappa * kappa;
            } else {
                // A quartet's x is its stored G and goes in halved; a triplet's x was already
                // built here without the factor of 2.
                double r = n == 3 ? std::tanh(x) : std::tanh(x / 2.0);
                am += kappa * r;
                var += (1.0 - r * r) * kappa * kappa;
            }
        }
        out.amean[static_cast<size_t>(h)] = std::fabs(am);
        out.asig[static_cast<size_t>(h)] = std::sqrt(std::fabs(var));
        // The variance itself is added to c, not the deviation stored in asig.
        out.c += std::fabs(var);
    }
    const PsiConstants k = PsiConstants::of(centric, snorm);
    const size_t weakSize = static_cast<size_t>(p.nweak) + 1;
    out.sigma0.assign(weakSize, 0.0);
    out.z0.assign(weakSize, 0.0);
    // Without weak offsets the loop is skipped, and sigma0 and z0 stay at full size but zero.
    for (int j = 1; j <= p.nweak && !p.weakFirst.empty(); ++j) {
        double s2 = 0.0;
        for (int q = p.weakFirst[static_cast<size_t>(j - 1)]; q < p.weakFirst[static_cast<size_t>(j)]; ++q) {
            const PsiRelation& r = p.psi[static_cast<size_t>(q)];
            const double e = p.emod[static_cast<size_t>(std::abs(r.a))] * p.emod[static_cast<size_t>(std::abs(r.b))] * k.f;
            s2 += e * e;
        }
        out.c += s2;
        out.sigma0[static_cast<size_t>(j)] = std::sqrt(s2);
        out.z0[static_cast<size_t>(j)] = k.c0 * std::sqrt(s2);
    }
    return out;
}

Figures figures(const PhaseProblem& p, const ExpectedAlpha& ex, const std::vector<Relation>& negatives,
                bool centric, double snorm, bool mixed, std::vector<int>& phi, std::vector<double>& wgt) {
    MeritTables tables;
    // Anything without exactly four members goes to the triplet table.
    for (const Relation& rel : negatives) (memberCount(rel) == 4 ? tables.negQuartets : tables.negTriplets).push_back(rel);
    MeritSettings st;
    st.centric = centric;
    st.snorm = snorm;
    st.mixe = mixed;
    const TrialMerit m = trialMerit(p, ex, tables, st, phi, wgt, {});
    Figures fg;
    fg.mabs = m.mabs;
    fg.alcomb = m.alcomb;
    fg.rxy = m.rxy;
    fg.cphase = m.cphase;
    fg.cfom = m.cfom;
    fg.pscomb = m.pscomb;
    // Relies on the four figures lying consecutively in m.fig from kNalf1 on.
    for (int k = 0; k < 4; ++k) fg.nalf[k] = m.fig[static_cast<size_t>(kNalf1 + k)];
    fg.nund = m.nund;
    return fg;
}

SeriesResult runRandomSeries(const PhaseProblem& p, const std::vector<Relation>& negatives,
                             const SeriesSettings& st) {
    SeriesResult out;
    const ExpectedAlpha ex = psiset(p, st.centric, st.snorm);
    const size_t size = static_cast<size_t>(p.nr) + 1;
    const int count = std::min(st.randomCount, p.nr);
    struct Outcome {
        StoredSet set;
        std::int32_t seedAfter = 0;
    };
    // One trial from its own seed: random phases on the first reflections
    // of the phasing order, refinement, figures.
    auto runTrial = [&](int trial, std::int32_t seed, const std::function<bool()>& abandoned) {
        Outcome o;
        TrialPhases t;
        t.phi.assign(size, 0);
        t.wgt.assign(size, 0.0);
        t.fixed.assign(size, 0);
        // Entries that are not positive are passed over without drawing a number. The seed table
        // below advances by count draws a trial, so the one draw per started reflection here must
        // stay in step with it.
        for (int n = 0, used = 0; n < p.nr && used < count; ++n) {
            int h = p.iorde[static_cast<size_t>(n)];
            if (h <= 0) continue;
            double r = 0.0;
            randu(seed, seed, r);
            t.phi[static_cast<size_t>(h)] = randomPhase(r, p.rcode[static_cast<size_t>(h)]);
            t.wgt[static_cast<size_t>(h)] = std::abs(p.rcode[static_cast<size_t>(h)]) == 1 ? 0.25 : 0.8;
            ++used;
        }
        TangentSettings ts;
        ts.random = true;
        ts.activeCount = count;
        t.abandoned = abandoned;
        tancyc(p, ts, t);
        o.set.trial = trial;
        // An abandoned trial returns with its number but without figures, phases or end seed.
        if (abandoned && abandoned()) return o;
        o.set.fig = figures(p, ex, negatives, st.centric, st.snorm, false, t.phi, t.wgt);
        o.set.phi = std::move(t.phi);
        o.set.wgt = std::move(t.wgt);
        o.seedAfter = seed;
        return o;
    };
    // The seed of every trial is known in advance: each trial draws the same
    // number of values.
    std::int32_t seed = st.seed;
    std::vector<std::int32_t> seeds;
    for (int trial = 0; trial < st.trials; ++trial) {
        seeds.push_back(seed);
        double r = 0.0;
        for (int k = 0; k < count; ++k) randu(seed, seed, r);
    }
    out.seed = st.seed;
    double lowest = 9.0;
    // commit in trial order; the series stops after the first trial whose
    // combined figure is above the threshold
    runOrderedTrials<Outcome>(
        st.threads,
        [&](int index, bool& last) -> std::optional<Outcome> {
            if (index >= st.trials) return std::nullopt;
            last = index + 1 == st.trials;
            Outcome o;
            o.set.trial = index + 1;
            return o;
        },
        [&](Outcome& o, const std::function<bool()>& abandoned) {
            // The producer put just the trial number into o; it is read for the call before the
            // result overwrites o.
            o = runTrial(o.set.trial, seeds[static_cast<size_t>(o.set.trial - 1)], abandoned);
        },
        [&](const Outcome& o) { return o.set.fig.cfom > st.minf; },
        [&](Outcome& o) {
            ++out.trialsRun;
            out.seed = o.seedAfter;
            const double cfom = o.set.fig.cfom;
            out.cfom.push_back(cfom);
            // While slots are free, the first set is taken whatever its figure; later ones below
            // 1e-4 are counted as rejected instead.
            if (static_cast<int>(out.sets.size()) < st.nsets) {
                if (!out.sets.empty() && cfom < 1e-4) {
                    ++out.rejectedZero;
                } else {
                    lowest = std::min(lowest, cfom);
                    out.sets.push_back(std::move(o.set));
                }
            } else {
                // With the slots full, the set with the lowest figure gives way unless the new one
                // is lower still. Kept figures 0.5, 0.3, 0.4 and a new 0.35 replace the 0.3 in
                // place; an equal 0.3 would replace it too. A losing figure counts in rejectedZero
                // just when it is at most 0.01.
                size_t low = 0;
                for (size_t k = 1; k < out.sets.size(); ++k)
                    if (out.sets[k].fig.cfom < out.sets[low].fig.cfom) low = k;
                if (cfom < out.sets[low].fig.cfom) {
                    if (cfom <= 0.01) ++out.rejectedZero;
                } else {
                    out.sets[low] = std::move(o.set);
                }
            }
            if (cfom > st.minf) out.stoppedOnThreshold = true;
        });
    return out;
}

}  // namespace zix::phasing
