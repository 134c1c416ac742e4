/*
 * Turns a starting set of phase codes into a series of trials and keeps the best refined sets.
 * tanmul sorts and classifies the codes, then StartGenerator deals out one starting combination
 * after the other, tancyc refines it, trialMerit rates it and Committer decides which slot it
 * takes. The generator, the random seed and the Committer carry state from trial to trial, so
 * starting sets are made and committed in trial order, while the refinement in between may run on
 * several threads. Slots, counters and extremes gather in one SeriesOutcome. Reference phases,
 * when given and requested, are committed as two more sets after the trials.
 */
#include "phasing/tanmul.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "control/numeric.h"
#include "phasing/ordered_trials.h"

using zix::control::besinv;
using zix::control::besrat;

namespace zix::phasing {

namespace {

constexpr int kMaxStoredSets = 300;
constexpr double kDegree = M_PI / 180.0;

// Restriction code of a reflection (1 general), whatever marks it carries.
int restriction(int rcode) {
    // The sign and an offset of 20 are marks and are dropped: -27 and 27 both give 7.
    int r = std::abs(rcode);
    return r > 20 ? r - 20 : r;
}
bool general(int rcode) { return restriction(rcode) == 1; }
// Codes step by 15 degrees and repeat after twelve: code 7 gives (7 - 1) % 12 * 15 = 90, code 13
// gives 0 again.
int allowedPhase(int rcode) { return ((restriction(rcode) - 1) % 12) * 15; }

// The thousands of a code hold the phase, the last three digits the weight. 135080 gives 135; the
// negative code of a restricted symbol works too, -450000 giving 450 % 360 = 90. A phase held as
// 360 comes back as 0, so callers turn 0 into 360 again.
int phaseOfCode(int iz) {
    int ph = std::abs(iz / 1000) % 360;
    return ph;
}

double weightOfCode(int iz) {
    // The last three digits are hundredths: 80 goes to besinv as 0.8. From 100 upwards the weight
    // is set to 100 without calling besinv.
    int m = iz % 1000;
    return m >= 100 ? 100.0 : besinv(m * 0.01);
}

// Starting phases of the trials, one combination after the other (strpha).
class StartGenerator {
public:
    StartGenerator(const PhaseProblem& p, std::vector<int> iz, std::array<int, 4> nant, bool random, int centricCode,
                   int intervals, double dx, double x, double symbolWeight)
        : p_(p), iz_(std::move(iz)), nant_(nant), random_(random), centric_(centricCode), n_(intervals), dx_(dx),
          x_(x), symbolWeight_(symbolWeight) {}

    // Phases and weights of the next combination; false when none is left.
    bool next(std::vector<int>& phi, std::vector<double>& wgt) {
        // The loop repeats when a combination falls in the wrong enantiomorph half. The bound ends
        // the search if none is ever accepted.
        for (int guard = 0; guard < 1000000; ++guard) {
            int more = 0;
            // more = 1 means that this step has already produced a new combination; more = 0 is a
            // carry that the restricted symbols, and after them the toggled reflections, have to
            // take up. Stepping below -720.1 wraps the line by one turn and raises the carry. A
            // line of one interval has nothing to step, so it carries at once.
            if (n_ != 1) {
                x_ -= dx_;
                if (x_ <= -720.1)
                    x_ += 360.0;
                else
                    more = 1;
            }
            fill(more, phi, wgt);
            // Random series and series with a nonzero centric code need no enantiomorph test, so a
            // combination is handed out as soon as one of the counters has moved.
            if (random_ || centric_ != 0) {
                if (more == 1) return true;
                if (!toggle(phi, wgt)) return false;
                return true;
            }
            // The toggles move only when line and restricted symbols have both wrapped. fill has
            // then already put the restricted symbols back to their first state, so the toggled
            // phases start a full new round.
            if (more == 0 && !toggle(phi, wgt)) return false;
            if (enantiomorphAccepted(phi, wgt)) return true;
        }
        return false;
    }

private:
    // Step 2: every reflection's phase and weight; the restricted symbols
    // advance as a binary counter when the line wrapped.
    void fill(int& more, std::vector<int>& phi, std::vector<double>& wgt) {
        for (int r = 1; r <= p_.nr; ++r) {
            const size_t rs = static_cast<size_t>(r);
            int& iz = iz_[rs];
            if (iz < 0 && !general(p_.rcode[rs])) {
                if (more == 0) {
                    // A restricted symbol has two states 180000 apart. With allowed phase 90 these
                    // are -450000 (phase 90) and -630000 (phase 270). The first state lies above
                    // -540000 for allowed phases up to 165, so the comparison tells them apart.
                    // Moving to the second state absorbs the carry; falling back to the first
                    // leaves more at 0 and the next symbol moves.
                    if (iz > -540000) {
                        iz -= 180000;
                        more = 1;
                    } else {
                        iz += 180000;
                    }
                }
                wgt[rs] = random_ ? 0.8 : 100.0;
                phi[rs] = phaseOfCode(iz);
            } else if (iz < 0) {
                wgt[rs] = random_ ? 0.25 : symbolWeight_;
                // Code and line position are both negative, so the product is positive and adding
                // 0.5 before the cast rounds it. With code -1 and x = -375 the phase is 375 mod
                // 360 = 15. In a random series this value is a placeholder that tanmul overwrites
                // with a drawn phase.
                phi[rs] = static_cast<int>(std::fmod(iz * x_, 360.0) + 0.5);
            } else if (iz > 0) {
                wgt[rs] = weightOfCode(iz);
                phi[rs] = phaseOfCode(iz);
            } else {
                // No starting phase: phase 0 with weight 0. The continue keeps it from being
                // turned into 360 below, which is how a real phase of zero degrees is written.
                wgt[rs] = 0.0;
                phi[rs] = 0;
                continue;
            }
            if (phi[rs] == 0) phi[rs] = 360;
        }
    }

    // Step 5: the toggled reflections advance as a binary counter.
    bool toggle(std::vector<int>& phi, std::vector<double>&) {
        if (centric_ == 1) return false;
        // With a negative centric code entry 0 is toggled like the others. Otherwise its sign
        // selects the half kept by enantiomorphAccepted and must not be flipped, so counting
        // starts at entry 1.
        const int from = centric_ < 0 ? 0 : 1;
        int pick = -1;
        // A positive entry is still in its first state, a negative one is flipped, and a zero ends
        // the list. The first positive entry takes the step; reaching a zero or the end means that
        // the combinations are used up.
        for (int i = from; i < 4; ++i) {
            if (nant_[static_cast<size_t>(i)] == 0) return false;
            if (nant_[static_cast<size_t>(i)] > 0) {
                pick = i;
                break;
            }
        }
        if (pick < 0) return false;
        // The entries before the pick are flipped back and the pick is flipped forward, as in a
        // binary count: (+,+), (-,+), (+,-), (-,-). A code 120090 becomes 240090 and on the next
        // flip 120090 again. phi is updated here as well because fill has already run for this
        // combination.
        for (int i = from; i <= pick; ++i) {
            int& e = nant_[static_cast<size_t>(i)];
            e = -e;
            // the mirror phase 360 - phi with the same reliability code
            // (360000 - iz would turn a phase held as 360 into a negative
            // code, read as a symbol)
            const size_t j = static_cast<size_t>(std::abs(e));
            const int mirror = 360 - phaseOfCode(iz_[j]);
            iz_[j] = (mirror == 0 ? 360 : mirror) * 1000 + iz_[j] % 1000;
            phi[j] = phaseOfCode(iz_[j]);
            if (phi[j] == 0) phi[j] = 360;
        }
        return true;
    }

    // Step 4: the enantiomorph-fixing reflection keeps one half of its phases.
    bool enantiomorphAccepted(const std::vector<int>& phi, std::vector<double>& wgt) const {
        const int e = nant_[0];
        if (e == 0) return true;
        const size_t r = static_cast<size_t>(std::abs(e));
        // A fixing reflection without a weight gets one here, so that it takes part in the
        // refinement.
        if (wgt[r] == 0.0) wgt[r] = general(p_.rcode[r]) ? 5.5 : 100.0;
        const double a = phi[r] * kDegree;
        // A positive entry keeps phases with a positive sine, such as 90 and not 270; a negative
        // entry keeps those with a positive cosine, such as 30 and not 180.
        return e > 0 ? std::sin(a) > 0.0 : std::cos(a) > 0.0;
    }

    // Held by reference, also in copies of the generator, so the problem must outlive them. The
    // codes and signs below are own copies because fill and toggle step them in place.
    const PhaseProblem& p_;
    std::vector<int> iz_;
    std::array<int, 4> nant_;
    bool random_;
    int centric_;
    int n_;
    double dx_, x_, symbolWeight_;
};

// The number of trials that the starting sets of the generator make, as the
// series draws them: at most maxt in random mode (maxt < 0: no limit), one
// when there is nothing to permute. A copy of the generator is run through.
int plannedTrials(StartGenerator gen, size_t size, int maxt, bool noSymbols) {
    std::vector<int> phi(size, 0);
    std::vector<double> wgt(size, 0.0);
    int n = 0;
    for (;;) {
        std::fill(phi.begin(), phi.end(), 0);
        const bool more = gen.next(phi, wgt);
        if (maxt >= 0 && n >= maxt) break;
        // With nothing to permute the very first call already reports the end, yet the phases it
        // filled in are a valid start. That case counts as one trial.
        if (!more && !(noSymbols && n == 0)) break;
        ++n;
        if (noSymbols && !more) break;
    }
    return n;
}

// The series' state and its commit step.
struct Committer {
    const std::vector<int>& seminvariants;
    bool withRef;
    // tanmul lowers this to the number of sets kept before it commits the reference sets, which
    // places them directly behind those.
    int nsets;                      // sets to store
    SeriesOutcome& out;
    double lowcfom = 9.0;

    // Updates the running minimum and maximum of every figure.
    void track(const TrialMerit& f) {
        const double six[6] = {f.mabs, f.alcomb, f.pscomb, f.rxy, f.cphase, f.cfom};
        // seen must already include this trial: a value of 1 makes its figures the starting
        // extremes, since the zeros in a fresh outcome are no measured values.
        const bool first = out.seen == 1;
        for (int k = 0; k < 6; ++k) {
            out.min6[k] = first ? six[k] : std::min(out.min6[k], six[k]);
            out.max6[k] = first ? six[k] : std::max(out.max6[k], six[k]);
        }
        for (size_t k = 0; k < f.fig.size(); ++k) {
            out.figMin[k] = first ? f.fig[k] : std::min(out.figMin[k], f.fig[k]);
            out.figMax[k] = first ? f.fig[k] : std::max(out.figMax[k], f.fig[k]);
        }
    }

    void put(TrialRecord& t, int slot) {
        SetSlot& s = out.slots[static_cast<size_t>(slot - 1)];
        s.used = true;
        s.fig = t.fig;
        s.trial = t.trial;
        s.phi = t.phi;
        s.wgt = t.wgt;
        t.slot = slot;
    }

    // Stores a trial's set or rejects it.
    void commit(TrialRecord& t) {
        const double cfom = t.fig.cfom;
        ++out.stored;
        ++out.seen;
        track(t.fig);
        if (t.reference) {
            // With 10 sets kept and 100 trials run, the reference trials 101 and 102 go to slots
            // 11 and 12. They skip the rejection and equivalence tests.
            put(t, nsets + t.trial - out.trialsRun);
            return;
        }
        int slot = 0;
        if (out.stored <= nsets) {
            slot = out.stored;
            lowcfom = std::min(lowcfom, cfom);
            // While slots are free, a set with a vanishing combined figure is turned away and its
            // slot number goes to the next trial. The first set is taken whatever its figure, so
            // the store is not left empty.
            if (out.stored > 1 && cfom < 1e-4) {
                ++out.rejectedZero;
                --out.stored;
                return;
            }
        } else {
            // The store is full: the slot with the lowest combined figure is the candidate for
            // replacement, the first one on a tie. A trial that equals that figure still replaces
            // it; a lower one is rejected.
            int low = 1;
            for (int k = 2; k <= nsets; ++k)
                if (out.slots[static_cast<size_t>(k - 1)].fig.cfom < out.slots[static_cast<size_t>(low - 1)].fig.cfom)
                    low = k;
            if (cfom < out.slots[static_cast<size_t>(low - 1)].fig.cfom) {
                --out.stored;
                if (cfom <= 0.01) ++out.rejectedZero;
                return;
            }
            slot = low;
        }
        if (!seminvariants.empty()) {
            // stored already counts this trial, hence the minus one, and it can exceed the number
            // of slots, hence the minimum.
            const int n = std::min(out.stored - 1, nsets);
            for (int k = 1; k <= n; ++k) {
                const SetSlot& s = out.slots[static_cast<size_t>(k - 1)];
                if (!s.used) continue;
                const TrialMerit& o = s.fig;
                // The cheap comparison of the figures comes first, and phases are compared only
                // when the figures nearly agree. Combined figures of 0.800 and 0.805 pass, 0.80
                // and 0.82 do not.
                if (std::fabs(cfom - o.cfom) >= 0.009) continue;
                const double mean = (std::fabs(t.fig.alcomb - o.alcomb) + std::fabs(t.fig.cphase - o.cphase) +
                                     std::fabs(t.fig.mabs - o.mabs)) / 3.0;
                if (mean > 0.009) continue;
                if (!equivalentSets(seminvariants, t.phi, t.wgt, s.phi, s.wgt)) continue;
                --out.stored;
                ++out.equivalentRejected;
                t.equivalent = true;
                // Two equivalent sets share one slot. The new one takes over slot k if its
                // combined figure is higher or, with reference phases, its err is lower; either
                // way it counts as rejected and the slot chosen above stays untouched.
                const bool better = cfom > o.cfom || (withRef && t.fig.err < o.err);
                if (better) put(t, k);
                return;
            }
        }
        put(t, slot);
    }
};

// The starting set by category: 1 origin, 2 symbols, 3 further known phases.
struct StartCategories {
    std::vector<int> origin, symbols, known;
};

// Random mode: the reflections outside the starting set take the random
// phases; then every reflection with a marker goes to its category.
StartCategories slotStartingSet(const PhaseProblem& p, const StartingSet& start, bool random, std::vector<int>& iz,
                                std::vector<double>& alfest) {
    const size_t size = static_cast<size_t>(p.nr) + 1;
    if (random)
        for (size_t r = 1; r < size; ++r) {
            if (iz[r] > 0) continue;
            // A reflection that already has a positive code keeps it. The others swap roles: those
            // not marked as symbols become symbols with code -1, while the former symbols get
            // -100, which classifyStart turns into no starting phase.
            if (alfest[r] >= 0.0) {
                iz[r] = -1;
                alfest[r] = -99.0;
            } else {
                iz[r] = -100;
                alfest[r] = 0.0;
            }
        }
    StartCategories cat;
    for (int r = 1; r <= p.nr; ++r) {
        const double a = alfest[static_cast<size_t>(r)];
        if (a == 0.0) continue;
        // Zero was skipped above, so this takes the negative markers, the symbols. Among the
        // positive markers the sign of the starting weight separates origin phases from further
        // known ones.
        if (a <= 0.0)
            cat.symbols.push_back(r);
        else if (start.wgt[static_cast<size_t>(r)] >= 0.0)
            cat.origin.push_back(r);
        else
            cat.known.push_back(r);
    }
    return cat;
}

// The number of intervals of the magic-integer line (the trial count in
// random mode) and its spacing.
struct TrialLine {
    int intervals = 1;
    double dx = 0.0;
};

// Classification of the starting codes: the general symbols take their
// magic integers, the restricted ones their first state; the number of
// symbols, permutations and trials.
TrialLine classifyStart(const PhaseProblem& p, const SeriesOptions& opt, const std::array<int, 4>& nant,
                        std::vector<int>& iz, SeriesOutcome& out) {
    std::vector<int> generalList;
    int firstRestricted = 0;
    for (int r = 1; r <= p.nr; ++r) {
        int& z = iz[static_cast<size_t>(r)];
        if (z < -1) {
            z = 0;
            continue;
        }
        if (z == -1) {
            if (general(p.rcode[static_cast<size_t>(r)])) {
                generalList.push_back(r);
            } else {
                // The first state of a restricted symbol: allowed phase 90 gives -450000. It lies
                // far below the small negative codes of general symbols, and fill flips it by
                // 180000.
                z = -360000 - allowedPhase(p.rcode[static_cast<size_t>(r)]) * 1000;
                ++out.permutations;
                if (firstRestricted == 0) firstRestricted = r;
            }
        } else if (z >= 0 && z % 1000 > 100 && r == std::abs(nant[0])) {
            ++out.permutations;
        }
        if (z != 0) out.startingList.push_back(r);
    }
    out.generalSymbols = static_cast<int>(generalList.size());
    for (int k = 1; k <= 2; ++k)
        if (nant[static_cast<size_t>(k)] > 0) ++out.permutations;
    TrialLine line;
    if (opt.random) {
        line.intervals = opt.maxt;
        out.ntrials = opt.maxt;
        return line;
    }
    if (out.generalSymbols > 0) {
        out.line = misequ(out.generalSymbols);
        line.intervals = out.line.intervals;
        line.dx = out.line.dx;
        std::vector<int> order = generalList;
        const int e = std::abs(nant[0]);
        // The fixing reflection, if it is a general symbol, must get the first magic integer. A
        // restricted symbol no longer has the code -1 here, so the reflection is certain to be in
        // the list and find succeeds.
        if (e != 0 && iz[static_cast<size_t>(e)] == -1) {
            order.erase(std::find(order.begin(), order.end(), e));
            order.insert(order.begin(), e);
        }
        // On a line of four intervals the symbols keep the code -1 and so follow the line position
        // itself.
        if (line.intervals != 4)
            for (size_t k = 0; k < order.size(); ++k) iz[static_cast<size_t>(order[k])] = -out.line.mi[k];
    } else if (firstRestricted != 0) {
        // Without a line the first call of fill flips this symbol before handing anything out.
        // Starting it one step back, at -270000 for phase 90, makes that call deliver -450000, the
        // first state, instead of skipping it.
        iz[static_cast<size_t>(firstRestricted)] += 180000;
    }
    // Two permutations and 12 intervals give 4 * 12 = 48 trials, or 24 when the fixing reflection
    // discards half of them. The exponent is capped at 20 to keep the shift within an int.
    out.ntrials = (1 << std::min(out.permutations, 20)) * line.intervals;
    if (nant[0] != 0) {
        if (opt.centricCode != 1) out.ntrials /= 2;
        const int e = std::abs(nant[0]);
        if (general(p.rcode[static_cast<size_t>(e)]) && iz[static_cast<size_t>(e)] < 0) line.intervals /= 2;
    }
    return line;
}

// The reflections that every trial keeps fixed.
std::vector<char> fixedReflections(const PhaseProblem& p, const StartingSet& start, const SeriesOptions& opt,
                                   const StartCategories& cat, const std::array<int, 4>& nant) {
    std::vector<char> fixed(static_cast<size_t>(p.nr) + 1, 0);
    if (opt.random) {
        if (start.norig > 0)
            for (int r : cat.origin) fixed[static_cast<size_t>(r)] = 1;
    } else {
        // Origin and symbol phases stay put in a permuted series, for they define the trial.
        // Further known phases are held as well unless mixe or numb is set.
        for (int r : cat.origin) fixed[static_cast<size_t>(r)] = 1;
        for (int r : cat.symbols) fixed[static_cast<size_t>(r)] = 1;
        if (!opt.merit.mixe && !opt.merit.numb)
            for (int r : cat.known) fixed[static_cast<size_t>(r)] = 1;
    }
    for (int r = 1; r <= std::min(opt.fixe, p.nr); ++r) fixed[static_cast<size_t>(r)] = 1;
    if (nant[0] != 0) fixed[static_cast<size_t>(std::abs(nant[0]))] = 1;
    return fixed;
}

// The tangent settings of every trial.
TangentSettings trialSettings(const PhaseProblem& p, const SeriesOptions& opt, const StartCategories& cat,
                              const std::array<int, 4>& nant, const std::vector<int>& refphi, int randomPerTrial) {
    TangentSettings ts;
    ts.random = opt.random;
    ts.mixed = opt.merit.mixe;
    ts.activeCount = randomPerTrial;
    ts.psiZero = opt.psiZero && p.nweak > 0;
    ts.allActive = opt.merit.numb;
    ts.psi = PsiConstants::of(opt.merit.centric, opt.merit.snorm);
    ts.fixe = opt.fixe;
    // The settings keep a pointer, so the caller's reference phases must stay alive while trials
    // are refined.
    if (!refphi.empty()) ts.reference = &refphi;
    if (opt.random) {
        ts.freedAtExpansion = cat.origin;
        if (nant[0] != 0) ts.freedAtExpansion.push_back(std::abs(nant[0]));
    } else {
        for (size_t k = 0; k < cat.symbols.size() && k < 5; ++k) ts.freedAtCycleSix.push_back(cat.symbols[k]);
    }
    return ts;
}

}  // namespace

bool equivalentSets(const std::vector<int>& sem, const std::vector<int>& phiA, const std::vector<double>& wgtA,
                    const std::vector<int>& phiB, const std::vector<double>& wgtB) {
    // Each reflection is judged on its own: 40 against 42 agrees directly, 40 against 318 through
    // 360 - 40 = 320. Phases close to the 360 wrap, such as 359 and 2, agree through the second
    // test. With no reflection left to compare the sets count as equivalent.
    for (int r : sem) {
        const size_t rs = static_cast<size_t>(r);
        if (wgtA[rs] <= 0.01 || wgtB[rs] <= 0.01) continue;
        if (std::abs(phiA[rs] - phiB[rs]) <= 3) continue;
        if (std::abs((360 - phiA[rs]) - phiB[rs]) <= 3) continue;
        return false;
    }
    return true;
}

SeriesOutcome tanmul(const PhaseProblem& p, const StartingSet& start, const MeritTables& tables,
                     const std::vector<int>& seminvariants, const std::vector<int>& refphi,
                     const SeriesOptions& opt, const CommitHook& onCommit) {
    SeriesOutcome out;
    const size_t size = static_cast<size_t>(p.nr) + 1;
    const bool withRef = !refphi.empty();
    std::vector<int> iz = start.iz;
    std::vector<double> alfest = start.alfest;
    iz.resize(size, 0);
    alfest.resize(size, 0.0);
    std::array<int, 4> nant = start.nant;
    const ExpectedAlpha expected = psiset(p, opt.merit.centric, opt.merit.snorm);

    // The starting set by category, the starting codes and the trials.
    const StartCategories cat = slotStartingSet(p, start, opt.random, iz, alfest);
    const std::vector<int>& origin = cat.origin;
    const std::vector<int>& symbols = cat.symbols;
    out.randomPerTrial = start.norig + opt.randomCount + (nant[0] != 0 ? 1 : 0);
    const TrialLine line = classifyStart(p, opt, nant, iz, out);
    const int intervals = line.intervals;
    const double dx = line.dx;

    // The stored sets and the start of the magic-integer line.
    int nsets = opt.nsets == kMaxStoredSets ? out.ntrials : opt.nsets;
    // At least one slot, and no more than the announced trials or the storage limit. Two further
    // slots are laid out below for the reference sets.
    nsets = std::max(1, std::min({nsets, out.ntrials, kMaxStoredSets}));
    out.nsetsMax = nsets;
    out.slots.assign(static_cast<size_t>(nsets) + 2, SetSlot{});
    double x = 0.0;
    if (!opt.random && intervals > 1) {
        // The line starts half an interval in and is moved up to about -360; the generator steps
        // down before its first use. With dx = 30, x starts at -345, and a symbol of code -1 runs
        // through 15, 45, ... 345 before the wrap, which makes 12 points.
        x = dx / 2.0 - 360.0;
        if (nant[0] < 0) x -= 90.0;
        while (x < -360.1) x += dx;
    }
    const int nsym = std::max(1, std::min(out.generalSymbols, static_cast<int>(kMagicWeights.size())));
    StartGenerator gen(p, iz, nant, opt.random, opt.centricCode, intervals, dx, x,
                       kMagicWeights[static_cast<size_t>(nsym - 1)]);
    out.trialsPlanned = plannedTrials(gen, size, opt.random ? opt.maxt : -1, out.generalSymbols == 0 && out.permutations == 0);

    // fixed reflections and the tangent settings of every trial
    const std::vector<char> fixed = fixedReflections(p, start, opt, cat, nant);
    const TangentSettings ts = trialSettings(p, opt, cat, nant, refphi, out.randomPerTrial);

    // one trial from its starting phases
    auto refine = [&](TrialRecord& t, std::vector<double> wgt, const std::function<bool()>& abandoned = {}) {
        TrialPhases tp;
        tp.phi = t.phi;
        tp.wgt = std::move(wgt);
        tp.fixed = fixed;
        if (!opt.startWeak.phi.empty()) tp.weak = opt.startWeak;
        if (withRef) {
            // With reference phases the enantiomorph and origin reflections start from the
            // reference values, so that refined and reference phases refer to the same origin and
            // hand.
            if (nant[0] != 0) tp.phi[static_cast<size_t>(std::abs(nant[0]))] = refphi[static_cast<size_t>(std::abs(nant[0]))];
            if (start.norig > 0)
                for (int r : origin) tp.phi[static_cast<size_t>(r)] = refphi[static_cast<size_t>(r)];
        }
        if (t.trial == opt.traceTrial && !t.reference) {
            t.trace.emplace();
            tp.trace = &*t.trace;
        }
        tp.abandoned = abandoned;
        t.refined = tancyc(p, ts, tp);
        if (abandoned && abandoned()) return;
        t.fig = trialMerit(p, expected, tables, opt.merit, tp.phi, tp.wgt, refphi);
        t.phi = std::move(tp.phi);
        t.wgt = std::move(tp.wgt);
    };

    Committer com{seminvariants, withRef, nsets, out};
    std::int32_t seed = opt.seed;
    out.seed = seed;
    int maxt = opt.maxt;
    const bool noSymbols = out.generalSymbols == 0 && out.permutations == 0;
    std::vector<int> phi(size, 0);
    std::vector<double> wgt(size, 0.0);
    struct Pending {
        TrialRecord rec;
        std::vector<double> wgt;
    };
    // the next starting set, made in trial order
    auto make = [&](int index, bool& last) -> std::optional<Pending> {
        std::fill(phi.begin(), phi.end(), 0);
        const bool more = gen.next(phi, wgt);
        if (opt.random) {
            // The generator is advanced before the count is tested, the same order as in
            // plannedTrials.
            if (--maxt < 0) return std::nullopt;
            for (int r : symbols) {
                double rv = 0.0;
                randu(seed, seed, rv);
                phi[static_cast<size_t>(r)] = randomPhase(rv, restriction(p.rcode[static_cast<size_t>(r)]));
            }
        }
        if (!more && !(noSymbols && index == 0)) return std::nullopt;
        Pending pend;
        pend.rec.trial = index + 1;
        pend.rec.phi = phi;
        pend.rec.startPhi = phi;
        pend.rec.startWgt = wgt;
        for (double& w : pend.rec.startWgt)
            if (!opt.random || std::fabs(w) > 1.0) w = besrat(w);
        // Starting sets can be made ahead of the commits. Storing the seed with the trial lets the
        // outcome report the seed of the last committed trial rather than of the last one made.
        pend.rec.seedAfter = seed;
        pend.wgt = wgt;
        last = noSymbols && !more;
        return pend;
    };
    // commit in trial order; the series stops after the first trial whose
    // combined figure is above the threshold
    runOrderedTrials<Pending>(
        opt.threads, make,
        [&](Pending& b, const std::function<bool()>& abandoned) { refine(b.rec, std::move(b.wgt), abandoned); },
        [&](const Pending& b) { return b.rec.fig.cfom > opt.minf; },
        [&](Pending& b) {
            ++out.trialsRun;
            if (opt.random) out.seed = b.rec.seedAfter;
            com.commit(b.rec);
            if (onCommit) onCommit(b.rec, out);
            if (b.rec.fig.cfom > opt.minf) out.stoppedOnThreshold = true;
        });
    // Free or shared slots do not count as kept sets, and the reference sets are placed by this
    // number.
    nsets = std::min({nsets, out.trialsRun - out.equivalentRejected, out.stored});

    // the reference phases refined and evaluated as two more sets
    if (withRef && opt.referencePasses) {
        out.referenceSets = true;
        com.nsets = std::max(nsets, 0);
        // The first pass refines the reference phases with weight 100; the second rates them
        // unrefined with unit weights. A reflection whose first entry equals that of its
        // predecessor gets weight 0 in both.
        for (int pass = 0; pass < 2; ++pass) {
            TrialRecord t;
            t.reference = true;
            t.trial = out.trialsRun + pass + 1;
            t.phi.assign(size, 0);
            std::vector<double> w(size, 0.0);
            for (int r = 1; r <= p.nr; ++r) {
                const size_t rs = static_cast<size_t>(r);
                t.phi[rs] = refphi[rs] == 0 ? 360 : refphi[rs];
                w[rs] = p.first[rs] == p.first[rs - 1] ? 0.0 : (pass == 0 ? 100.0 : 1.0);
            }
            t.startPhi = t.phi;
            if (pass == 0) {
                refine(t, std::move(w));
            } else {
                t.fig = trialMerit(p, expected, tables, opt.merit, t.phi, w, refphi);
                t.wgt = std::move(w);
            }
            com.commit(t);
            if (onCommit) onCommit(t, out);
        }
    }
    out.nsets = std::max(0, std::min({nsets, out.stored, out.seen}));
    return out;
}

}  // namespace zix::phasing
