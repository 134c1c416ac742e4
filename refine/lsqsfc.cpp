/*
 * Runs a structure-factor pass from the work store through the kernel and back: the input is
 * gathered, the kernel's Fc and phases are stored, the agreement is listed, and the outcome
 * decides what follows. The words in lsqrun carry the state from one call to the next (flags,
 * cycles left, the previous minimisation function and R), so the order in which they are read and
 * overwritten matters. A scale pass loops straight into the next pass, a refinement pass hands its
 * normal equations to the caller, and a pass that does neither stores the atoms.
 */
#include "refine/lsqsfc.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "control/msgout.h"
#include "control/runctl.h"
#include "control/section.h"
#include "crystal/refl6.h"
#include "lists/crystal_lists.h"
#include "lists/layout/reflections.h"
#include "lists/strfile.h"
#include "lists/workstore.h"
#include "phasing/figures.h"
#include "platform/format.h"
#include "refine/lsqrun.h"
#include "refine/lsqsf_input.h"
#include "refine/lsqsf_table.h"

using zix::control::listing;
using zix::control::setLastResidual;
using zix::control::stprog;
using zix::crystal::putrtb;
using zix::crystal::reflectionHeader;
using zix::crystal::writeReflectionHeader;
using zix::lists::lsqsto;
using zix::lists::lsqstore;
using zix::lists::lstctl;
using zix::lists::lstdsc;
using zix::lists::setWorkStoreNext;
using zix::platform::formatText;

namespace zix::refine {

namespace l6 = lists::l6;

// Works in two sweeps. The first gives each parameter's own slot its index in params, counted from
// 0, while atoms and slots count from 1; the second settles fixed and equivalenced slots. An
// equivalenced slot may point to an atom further down the list, so the masters' numbers must be in
// place before it is resolved.
SfParams passParameters(const ShiftMap& map, const std::vector<ShiftParam>& params,
                        const std::vector<int>& blockSizes) {
    SfParams out;
    out.blockSize = blockSizes;
    out.atoms.assign(map.atoms.size(), {});
    // Parameter numbers of the own slots, then the equivalenced ones.
    for (size_t p = 0; p < params.size(); ++p) {
        const ShiftParam& sp = params[p];
        if (sp.atom == kScaleAtom) {
            out.scale.param = static_cast<int>(p);
        } else if (sp.atom == kOverallBAtom) {
            out.overallB.param = static_cast<int>(p);
        } else if (sp.atom >= 1 && sp.atom <= static_cast<int>(map.atoms.size()) && sp.slot >= 1 && sp.slot <= kSlots) {
            out.atoms[static_cast<size_t>(sp.atom - 1)][static_cast<size_t>(sp.slot - 1)].param = static_cast<int>(p);
        }
    }
    for (size_t a = 0; a < map.atoms.size(); ++a)
        for (int s = 0; s < kSlots; ++s) {
            const ShiftSlot& slot = map.atoms[a].slots[static_cast<size_t>(s)];
            SlotRef& ref = out.atoms[a][static_cast<size_t>(s)];
            // A slot outside any block is not refined, whatever the first sweep put there.
            if (slot.block <= 0) {
                ref.param = -1;
                continue;
            }
            if (map.equivalences && slot.equivAtom > 0 && slot.equivAtom <= static_cast<int>(map.atoms.size()) &&
                slot.equivSlot >= 1 && slot.equivSlot <= kSlots)
                ref.param = out.atoms[static_cast<size_t>(slot.equivAtom - 1)][static_cast<size_t>(slot.equivSlot - 1)].param;
            // Weights are kept in thousandths: 500 gives a factor of 0.5, so the slot moves by
            // half its parameter's shift.
            if (map.factors) ref.factor = slot.weight / 1000.0;
        }
    return out;
}

PassDivergence passDivergence(bool firstPass, double mPrev, double m, double rPrev, double r, bool rValid) {
    // Tested first, even for a first pass, because comparisons with a value that is not a number
    // are false and would let it through below.
    if (!std::isfinite(m) || !std::isfinite(r)) return PassDivergence::notFinite;
    if (firstPass) return PassDivergence::none;
    if (1.5 * mPrev <= m) return PassDivergence::minimisation;
    if (!rValid) return PassDivergence::noResidual;
    // Both limits must be met, so that a small R may fluctuate: 1.0 to 1.8 is more than 1.5 times
    // but a step of only 0.8, and passes; 20 to 31 meets both and diverges.
    if (r > kResidualRise * rPrev && r - rPrev >= kResidualStep) return PassDivergence::residual;
    return PassDivergence::none;
}

namespace {

// A figure of the pass as a single-precision word. A model that blows up
// gives figures beyond single precision: they are kept at the largest
// single value (the divergence test then ends the refinement) instead of
// overflowing.
float singleFigure(double v) {
    constexpr double top = std::numeric_limits<float>::max();
    // Infinities and values that are not numbers pass through unchanged, since clamping would
    // disguise an infinity as a finite figure.
    return static_cast<float>(std::isfinite(v) ? std::clamp(v, -top, top) : v);
}

// The per-reflection lines of "prin".
void printReflections(const SfPassInput& in, const SfPassResult& res, bool caption) {
    if (caption)
        listing("('1',6X,'h',5X,'k',5X,'l',6X,'/fo/',5X,'/fc/',4X,'phase',8X,' d/f/ sqrt(w)*d/f/',3X,'/fc''/',2X,"
                "'/fc''''/',2X,'d/f/**2',2X,'t.b.r.(%)',2X,'sinth/l',/)");
    for (size_t i = 0; i < in.refl.size(); ++i) {
        const LsqReflection& r = in.refl[i];
        const double foS = r.fo / in.scale, delta = foS - res.fc[i];
        const double fc2 = res.fc[i] * res.fc[i];
        // d is the difference of the squared Fc of the two hands, left at zero when there is no Fc
        // of the other hand. As 2*fc2 - d is the sum of the two squares, tbr is their difference
        // over their mean in per cent: Fc 10 and 9 give d = 19 and 200 * 19 / 181 = 21.0.
        const double d = res.fcMinus[i] > 0.0 ? fc2 - res.fcMinus[i] * res.fcMinus[i] : 0.0;
        const double tbr = 2.0 * fc2 - d != 0.0 ? 200.0 * d / (2.0 * fc2 - d) : 0.0;
        listing("(3X,3F6.0,3F9.1,F12.1,F10.1,F11.1,F8.3,F9.3,F10.3,F11.5)",
                {double(r.h), double(r.k), double(r.l), foS, res.fc[i], res.phase[i], delta, res.rootWeight[i] * delta,
                 res.fPrime[i], res.fSecond[i], d, tbr, res.s[i]});
    }
}

// The list-6 header words of the pass.
void storeHeaderResults() {
    // Reads lsqres, so the pass must have filled its R, wR and goodness of fit first. The shift
    // ratios are not computed by the pass; they go out as lsqres holds them.
    const lists::WordView h = reflectionHeader();
    h.set(l6::kLastR, lsqres.r[0]);
    for (int j = 0; j < kLevels; ++j) {
        h.set(l6::kRByLevel[j], lsqres.r[static_cast<size_t>(j)]);
        h.set(l6::kWrByLevel[j], lsqres.wr[static_cast<size_t>(j)]);
        h.set(l6::kGoofByLevel[j], lsqres.goof[static_cast<size_t>(j)]);
    }
    h.set(l6::kMaxShiftRatio, lsqres.maxShiftRatio);
    h.set(l6::kMeanShiftRatio, lsqres.meanShiftRatio);
    writeReflectionHeader();
}

// Stores the loaded list 5 from its place in the work store.
void storeAtoms() {
    // The next-free position is moved to list 5 only for the store call and then put back, so that
    // later use of the work store continues where it was.
    const int save = lstctl.lsqnxt;
    setWorkStoreNext(lstdsc.l5first);
    lsqsto(5, lstdsc.l5len);
    setWorkStoreNext(save);
}

}  // namespace

int lsqsfc(int tableFlag, const SfParams& params, std::vector<std::vector<double>>& normal) {
    static const std::string blank(80, ' ');
    // Goes round again only after a scale pass; the other ways through the body return.
    for (;;) {
        stprog(blank, 80, 0, 0);
        // The 0.005 absorbs rounding in the stored cutoff: 2.999 still gives 4, as 3 does.
        const int firstLevel = static_cast<int>(std::trunc(reflectionHeader().get(l6::kCutoff) + 1.005));
        // Taken now because prevM is overwritten at the end of a refinement pass, after the tests
        // that need the old value.
        const double mPrev = lsqrun.prevM;
        const int started = lsqrun.refine;

        // Built anew in each round, so that the pass after a scale pass works with the new scale.
        // The flag words of lsqrun read below mean on when they are 0.
        SfPassInput in = loadedPassInput();
        in.anomalous = lsqrun.anomalous == 0;
        in.refine = lsqrun.refine == 0;
        in.scalePass = lsqrun.scalePass == 0;
        in.refl = usedReflections(tableFlag);
        in.threads = phasing::defaultThreadCount();
        if (in.refine) in.params = params;
        // The progress bar, for a hundred reflections or more.
        if (in.refl.size() >= 100)
            in.progress = [](size_t done, size_t total) {
                stprog(blank, 80, static_cast<int>(done), static_cast<int>(total));
            };
        const int refined = in.refine ? in.params.count() : 0;
        const SfPassResult res = lsqsfKernel(in);
        storeReflectionResults(tableFlag, res);
        for (int i : res.negativeWeight) {
            const LsqReflection& r = in.refl[static_cast<size_t>(i)];
            listing("(' warning: rflct',3F4.0,' wrong weight, reset to zero')", {double(r.h), double(r.k), double(r.l)});
        }
        if (lsqrun.print == 0) printReflections(in, res, lsqrun.passCount == 0);

        // Agreement by level.
        std::array<double, kThresholdLevels> previous{};
        // The old goodness of fit is copied out before the loop below overwrites it, as
        // agreementRows takes it as input.
        for (int j = 0; j < kLevels; ++j) previous[static_cast<size_t>(j)] = lsqres.goof[static_cast<size_t>(j)];
        const AgreementRows rows = agreementRows(res.levels, in.scale, refined, previous);
        for (int j = 0; j < kLevels; ++j) {
            const size_t u = static_cast<size_t>(j);
            lsqres.r[u] = singleFigure(rows.r[u]);
            lsqres.wr[u] = singleFigure(rows.wr[u]);
            lsqres.goof[u] = singleFigure(rows.goof[u]);
        }
        const double m = rows.minimisation;
        lsqres.minimisation = singleFigure(m);
        lsqres.used = res.used;
        if (lsqrun.verbosity >= 0) {
            AgreementTableInput t;
            t.firstLevel = firstLevel;
            t.params = refined;
            t.used = res.used;
            t.showParams = lsqrun.passCount == 1;
            t.bijvoet = lsqrun.bijvoet == 1;
            for (const std::string& line : agreementTable(t, res.levels, rows)) listing("(A)", {line});
        }
        // Three blanks are left after the # for the cycle number, which is filled in at position 7
        // once the pass has been counted.
        std::string status = formatText("('Cycle #',3X,'  R(F)% ( wR(F)% ) =',F6.2,' (',F6.2,')')", {rows.r[0], rows.wr[0]});
        setLastResidual(100.0 * rows.r[0]);
        lsqres.rFraction = singleFigure(rows.r[0] / 100.0);
        const double k = in.scale;
        const double sumFo = res.levels.fo[0], sumFc = res.levels.fc[0], sumDelta = res.levels.absDelta[0];
        if (lsqrun.verbosity > 0)
            listing("(/,' sum of /fo/    sum of /fc/   sum of /delta/     minimization function',/,/,F11.1,F15.1,F16.1,"
                    "34X,' on scale of /fc/')",
                    {sumFo, sumFc, sumDelta});
        // Only a refinement pass can diverge. The scale pass resets passCount to 0, so the pass
        // after it counts as a first one and is not compared with older figures.
        const PassDivergence divergence =
            in.refine ? passDivergence(lsqrun.passCount == 0, mPrev, m, lsqrun.prevR, rows.r[0], rows.valid[0])
                      : PassDivergence::none;
        if (divergence != PassDivergence::none) {
            if (divergence == PassDivergence::minimisation)
                listing("(/,' error: minimiz. function diverges #',F20.4)", {m});
            else if (divergence == PassDivergence::residual)
                listing("(/,' error: R(F)% rises from',F8.3,' to',F8.3,' : the refinement diverges')",
                        {double(lsqrun.prevR), rows.r[0]});
            else if (divergence == PassDivergence::noResidual)
                listing("(/,' error: the model gives no R(F)% : the refinement diverges')");
            else
                listing("(/,' error: the structure factors of the model are not finite')");
            // Leaves before the pass is counted and before the header, prevM and prevR are
            // updated, though the reflections already carry this pass's Fc and phases.
            lsqrun.diverged = 1;
            return -1;
        }
        // Multiplying by k undoes the division of Fo by the scale: with k = 2, an Fo of 100 enters
        // the sums as 50 and is listed as 100 again.
        if (lsqrun.verbosity > 0)
            listing("(F11.1,F15.1,F16.1,F24.4,10X,' on scale of /fo/')", {k * sumFo, k * sumFc, k * sumDelta, m});
        if (in.scalePass) {
            const double ratio = res.sumFc != 0.0 ? res.sumFo / res.sumFc : 0.0;
            // The shift s1/s2 is added to the scale in hand; with s2 zero there is no shift and
            // the scale stays.
            const double newScale = res.s2 != 0.0 ? k + res.s1 / res.s2 : k;
            lsqstore(lstdsc.ovr).setr(newScale);
            if (lsqrun.verbosity >= 0)
                listing("(' new scale factor   g = ',F10.5,/,' sum/fo//sum/fc/      = ',F10.5)", {newScale, ratio});
        }
        ++lsqrun.passCount;
        if (lsqrun.verbosity >= 0) listing("(' Structure factor least squares calculation',I5,' ends')", {lsqrun.passCount});
        status.resize(80, ' ');
        const std::string counter = formatText("(I3)", {lsqrun.passCount});
        status.replace(7, 3, counter);
        if (in.scalePass)
            stprog(" Start refining ", 16, 0, 0);
        else
            stprog(status, 80, 0, 0);
        // A scale pass uses up one of the cycles too.
        --lsqrun.cyclesLeft;
        storeHeaderResults();

        // Switches the scale pass off, restarts the count and brings back the refine flag saved
        // for this moment, then runs the next pass at once.
        if (in.scalePass) {
            lsqrun.passCount = 0;
            lsqrun.scalePass = -1;
            lsqrun.refine = lsqrun.savedRefine;
            continue;
        }
        // The closing calculation: results held in the table are put back with putrtb and the
        // atoms are stored. It returns -1 as a divergence does, but leaves lsqrun.diverged alone.
        if (!in.refine) {
            if (tableFlag == 1) putrtb();
            storeAtoms();
            return -1;
        }
        normal = res.normal;
        // With no cycles left, the next call becomes the closing calculation. Otherwise, if
        // convergence is tested and the minimisation function changed by less than 1%, as from
        // 1000 to 995, one cycle is left: the next pass still refines and then switches refinement
        // off. passCount above 1 ensures that mPrev comes from an earlier pass of this refinement.
        if (lsqrun.cyclesLeft <= 0) {
            lsqrun.refine = -1;
        } else if (lsqrun.convergence == 1 && lsqrun.passCount > 1 && mPrev != 0.0 && std::fabs(mPrev - m) / mPrev < 0.01) {
            lsqrun.cyclesLeft = 1;
        }
        lsqrun.prevM = singleFigure(m);
        lsqrun.prevR = singleFigure(rows.r[0]);
        return started;
    }
}

}  // namespace zix::refine
