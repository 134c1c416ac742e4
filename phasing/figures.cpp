#include "phasing/figures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "control/numeric.h"
#include "phasing/magic.h"

namespace zix::phasing {

namespace {

constexpr double kDegree = M_PI / 180.0;

int memberCount(const Relation& rel) {
    int n = 0;
    for (int m : rel.members) n += m != 0;
    return n;
}

double structureFactor(bool centric, double snorm) { return centric ? snorm : 2.0 * snorm; }
double quartetFactor(bool centric, double snorm) { return centric ? snorm * snorm : 2.0 * snorm * snorm; }

// Product of the E of the members other than h (the first occurrence of h
// is h's own) and the sum of their signed phases seen from h; false when a
// member has no usable phase.
bool othersOf(const PhaseProblem& p, const Relation& rel, int h, const std::vector<int>* phi,
              const std::vector<double>* wgt, double& eprod, long& sum) {
    bool own = false;
    int sh = 1;
    eprod = 1.0;
    sum = 0;
    for (int m : rel.members) {
        if (m == 0) continue;
        int k = std::abs(m);
        if (k == h && !own) {
            own = true;
            sh = m < 0 ? -1 : 1;
            continue;
        }
        if (phi && ((*wgt)[static_cast<size_t>(k)] <= 0.1 || (*phi)[static_cast<size_t>(k)] == 0)) return false;
        eprod *= p.emod[static_cast<size_t>(k)];
        if (phi) sum += (m < 0 ? -1 : 1) * (*phi)[static_cast<size_t>(k)];
    }
    sum = -sh * (sum + 15L * rel.shift);
    return own;
}

}  // namespace

ExpectedAlpha psiset(const PhaseProblem& p, bool centric, double snorm) {
    ExpectedAlpha out;
    const size_t size = static_cast<size_t>(p.nr) + 1;
    out.amean.assign(size, 0.0);
    out.asig.assign(size, 0.0);
    const double f = structureFactor(centric, snorm), f4 = quartetFactor(centric, snorm);
    for (int h = 1; h <= p.nr; ++h) {
        double am = 0.0, var = 0.0;
        for (int q = p.first[static_cast<size_t>(h - 1)]; q < p.first[static_cast<size_t>(h)]; ++q) {
            const Relation& rel = p.relations[static_cast<size_t>(p.contrib[static_cast<size_t>(q)])];
            int n = memberCount(rel);
            if (n < 3) continue;
            double eprod = 0.0;
            long sum = 0;
            othersOf(p, rel, h, nullptr, nullptr, eprod, sum);
            double kappa, x;
            if (n == 3) {
                kappa = std::copysign(eprod * f, rel.g);
                x = p.emod[static_cast<size_t>(h)] * kappa;
            } else {
                x = rel.g;
                kappa = eprod * f4;
            }
            if (!centric) {
                double r = besrat(x);
                am += r * kappa;
                var += (1.0 - (1.0 / x + r) * r) * kappa * kappa;
            } else {
                double r = n == 3 ? std::tanh(x) : std::tanh(x / 2.0);
                am += kappa * r;
                var += (1.0 - r * r) * kappa * kappa;
            }
        }
        out.amean[static_cast<size_t>(h)] = std::fabs(am);
        out.asig[static_cast<size_t>(h)] = std::sqrt(std::fabs(var));
        out.c += std::fabs(var);
    }
    return out;
}

Figures figures(const PhaseProblem& p, const ExpectedAlpha& ex, const std::vector<Relation>& negatives,
                bool centric, double snorm, bool mixed, std::vector<int>& phi, std::vector<double>& wgt) {
    Figures fg;
    const size_t size = static_cast<size_t>(p.nr) + 1;
    const double f = structureFactor(centric, snorm), f4 = quartetFactor(centric, snorm);
    std::vector<double> alpha(size, 0.0);
    std::vector<char> computed(size, 0);
    for (size_t h = 1; h < size; ++h) wgt[h] = std::fabs(wgt[h]);
    for (int h = 1; h <= p.nr; ++h) {
        const size_t hs = static_cast<size_t>(h);
        if (p.first[hs] == p.first[hs - 1]) {
            ++fg.nund;
            continue;
        }
        if (wgt[hs] <= 0.1) {
            ++fg.nund;
            phi[hs] = 0;
            wgt[hs] = 0.0;
            continue;
        }
        double c = 0.0, s = 0.0;
        for (int q = p.first[hs - 1]; q < p.first[hs]; ++q) {
            const Relation& rel = p.relations[static_cast<size_t>(p.contrib[static_cast<size_t>(q)])];
            int n = memberCount(rel);
            if (n < 3) continue;
            double eprod = 0.0;
            long sum = 0;
            if (!othersOf(p, rel, h, &phi, &wgt, eprod, sum)) continue;
            double kappa = n == 3 ? eprod * f : eprod * f4;
            c += kappa * std::cos(static_cast<double>(sum) * kDegree);
            s += kappa * std::sin(static_cast<double>(sum) * kDegree);
        }
        int rc = std::abs(p.rcode[hs]);
        if (rc != 1) {
            double t0 = ((rc - 1) % 12) * 15 * kDegree;
            double d = c * std::cos(t0) + s * std::sin(t0);
            c = d * std::cos(t0);
            s = d * std::sin(t0);
        }
        if (std::fabs(c) < 1e-16) c = 0.0;
        if (std::fabs(s) < 1e-16) s = 0.0;
        alpha[hs] = std::sqrt(c * c + s * s);
        computed[hs] = 1;
    }
    const bool tooManyUndetermined = fg.nund >= p.nr / 2;
    if (!(tooManyUndetermined && !mixed)) {
        double sa = 0.0, sm = 0.0;
        for (size_t h = 1; h < size; ++h)
            if (computed[h]) {
                sa += alpha[h];
                sm += ex.amean[h];
            }
        fg.mabs = sm > 1e-4 ? sa / sm : 0.0;
        double sabs = 0, sx2 = 0, sx21 = 0, sd2 = 0;
        int n = 0;
        std::vector<double> av, ev;
        for (size_t h = 1; h < size; ++h) {
            if (!computed[h]) continue;
            int nrel = p.first[h] - p.first[h - 1];
            av.push_back(alpha[h] / nrel);
            ev.push_back(p.emod[h]);
            double a = fg.mabs > 1e-4 ? alpha[h] / fg.mabs : alpha[h];
            double d = ex.amean[h] - a;
            sd2 += d * d;
            ++n;
            if (ex.asig[h] >= 1e-4) {
                double x = d / ex.asig[h];
                sabs += std::fabs(x);
                sx2 += x * x;
                sx21 += std::fabs(x * x - 1.0);
            }
        }
        if (n > 0) {
            fg.nalf[0] = sabs / n / 0.798;
            fg.nalf[1] = ex.c > 1e-4 ? sd2 / ex.c : 1e-5;
            fg.nalf[2] = sx2 / n;
            fg.nalf[3] = sx21 / n / 0.968;
        }
        double ma = 0, me = 0;
        for (size_t i = 0; i < av.size(); ++i) {
            ma += av[i];
            me += ev[i];
        }
        if (!av.empty()) {
            ma /= static_cast<double>(av.size());
            me /= static_cast<double>(av.size());
        }
        double sxy = 0, sxx = 0, syy = 0;
        for (size_t i = 0; i < av.size(); ++i) {
            sxy += (av[i] - ma) * (ev[i] - me);
            sxx += (av[i] - ma) * (av[i] - ma);
            syy += (ev[i] - me) * (ev[i] - me);
        }
        fg.rxy = sxx * syy > 0.0 ? sxy / std::sqrt(sxx * syy) : -9999.0;
    }
    // negative triplets and quartets
    double num = 0.0, den = 0.0, sumg = 0.0;
    int count = 0;
    for (const Relation& rel : negatives) {
        long sum = 15L * rel.shift;
        bool all = true;
        for (int m : rel.members) {
            if (m == 0) continue;
            int k = std::abs(m);
            if (phi[static_cast<size_t>(k)] == 0) {
                all = false;
                break;
            }
            sum += (m < 0 ? -1 : 1) * phi[static_cast<size_t>(k)];
        }
        if (!all) continue;
        double g = std::fabs(rel.g);
        num -= std::cos(static_cast<double>(sum) * kDegree) * g;
        den += besrat(g) * g;
        sumg += g;
        ++count;
    }
    fg.cphaseRaw = den > 1e-5 ? num / den : num;
    const double wp = count > 0 ? std::sqrt(besrat(sumg / count)) : 0.0;
    fg.alcombRaw = 0.25 * (std::sqrt(fg.nalf[3]) + std::sqrt(fg.nalf[2]) + std::sqrt(fg.nalf[1]) + fg.nalf[0]);
    if (tooManyUndetermined && !mixed) return fg;
    if (fg.alcombRaw <= 0.8) {
        fg.alcomb = 1.0;
    } else {
        double pw = std::pow(fg.alcombRaw - 0.8, 1.5);
        fg.alcomb = pw > 87.0 ? 0.0 : std::exp(-pw);
    }
    fg.cphase = fg.cphaseRaw;
    if (count > 0 && std::fabs(fg.cphaseRaw) >= 1e-5)
        fg.cphase = fg.cphaseRaw < 1.2 ? std::exp(-std::pow(1.2 - fg.cphaseRaw, 1.5)) : 1.0;
    fg.cfom = (wp * fg.cphase + fg.alcomb) / (wp + 1.0);
    return fg;
}

int defaultThreadCount() {
    if (const char* v = std::getenv("ZIX97_THREADS")) {
        int n = std::atoi(v);
        if (n > 0) return n;
    }
    unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<int>(n) : 1;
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
    auto runTrial = [&](int trial, std::int32_t seed) {
        Outcome o;
        TrialPhases t;
        t.phi.assign(size, 0);
        t.wgt.assign(size, 0.0);
        t.fixed.assign(size, 0);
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
        tancyc(p, ts, t);
        o.set.trial = trial;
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
    const int threads = std::max(1, st.threads);
    double lowest = 9.0;
    int next = 0;
    while (next < st.trials && !out.stoppedOnThreshold) {
        // a batch of several trials per thread; trials past a stop are
        // refined but never committed
        int batch = std::min(threads == 1 ? 1 : 4 * threads, st.trials - next);
        std::vector<Outcome> done(static_cast<size_t>(batch));
        if (threads == 1) {
            done[0] = runTrial(next + 1, seeds[static_cast<size_t>(next)]);
        } else {
            auto worker = [&](int first) {
                for (int b = first; b < batch; b += threads)
                    done[static_cast<size_t>(b)] = runTrial(next + b + 1, seeds[static_cast<size_t>(next + b)]);
            };
            std::vector<std::future<void>> work;
            for (int w = 0; w < std::min(threads, batch); ++w) work.push_back(std::async(std::launch::async, worker, w));
            for (auto& w : work) w.get();
        }
        // commit in trial order; the series stops after the first trial
        // whose combined figure is above the threshold
        for (Outcome& o : done) {
            ++out.trialsRun;
            ++next;
            out.seed = o.seedAfter;
            const double cfom = o.set.fig.cfom;
            out.cfom.push_back(cfom);
            if (static_cast<int>(out.sets.size()) < st.nsets) {
                if (!out.sets.empty() && cfom < 1e-4) {
                    ++out.rejectedZero;
                } else {
                    lowest = std::min(lowest, cfom);
                    out.sets.push_back(std::move(o.set));
                }
            } else {
                size_t low = 0;
                for (size_t k = 1; k < out.sets.size(); ++k)
                    if (out.sets[k].fig.cfom < out.sets[low].fig.cfom) low = k;
                if (cfom < out.sets[low].fig.cfom) {
                    if (cfom <= 0.01) ++out.rejectedZero;
                } else {
                    out.sets[low] = std::move(o.set);
                }
            }
            if (cfom > st.minf) {
                out.stoppedOnThreshold = true;
                break;
            }
        }
    }
    return out;
}

}  // namespace zix::phasing
