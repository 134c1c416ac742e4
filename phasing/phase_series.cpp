/*
 * Runs the multisolution series from a prepared work area and turns its outcome into listings,
 * stored phase sets and a ranking. Relation lists are unpacked into tables for the figures of
 * merit, the trial engine is called with a callback that prints each committed trial, the
 * resulting sets are written to list 16 or 17, and the ranking table is then built and recorded in
 * that list. A restart first replaces the starting set with phases from a stored mixed set. Phase
 * and weight vectors in memory count reflections from 1 while the stored arrays count from 0, so
 * each transfer shifts by one. The error check against reference phases reads the stored sets
 * back, so it must follow the series.
 */
#include "phasing/phase_series.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "control/autocont.h"
#include "control/msgout.h"
#include "control/numeric.h"
#include "control/runctl.h"
#include "control/section.h"
#include "lists/invariant_lists.h"
#include "lists/layout/relations.h"
#include "lists/liststore.h"
#include "lists/refl_lists.h"
#include "lists/strfile.h"
#include "lists/symmetry.h"
#include "platform/format.h"
#include "screen/enddisp.h"

using zix::control::besrat;
using zix::control::listing;
using zix::control::markSolutionFound;
using zix::control::rephase;
using zix::control::reportError;
using zix::control::runctl;
using zix::control::setStoredSets;
using zix::control::shsort;
using zix::control::stprog;
using zix::lists::deleteListFromDirectory;
using zix::lists::getinv;
using zix::lists::listPresent;
using zix::lists::newl16;
using zix::lists::newl17;
using zix::lists::opnl16;
using zix::lists::opnl17;
using zix::lists::rdset2;
using zix::lists::rdset;
using zix::lists::rflrun;
using zix::lists::SpaceGroup;
using zix::lists::spaceGroup;
using zix::lists::updl16;
using zix::lists::updl17;
using zix::lists::updl7;
using zix::lists::wrset2;
using zix::lists::wrset;
using zix::platform::formatText;
using zix::platform::FVal;
using zix::platform::listDirectedLine;
using zix::platform::Word;
using zix::screen::trialln;

namespace zix::phasing {

namespace {

// Upper limits on the items taken from a relation list. Items beyond a limit are left out
// silently, and those at the front of the list are kept.
constexpr int kOnePhaseCap = 200, kTwoPhaseCap = 2500, kNegQuartetCap = 750, kTripletCap = 1500;

// Items of a relationship list as raw words (w words each); empty when the
// list is absent.
std::vector<int> listItems(int t, int cap, int& count) {
    // Zeroed first, so that on each early return the caller's loop over count simply does nothing.
    count = 0;
    if (!listPresent(t)) return {};
    int w = 0, s = 0;
    lists::inv::itemShape(t, w, s);
    int n = 0, c1 = 0, c2 = 0, c3 = 0, c4 = 0;
    std::vector<Word> dummy;
    // The first call, with -1 and an empty buffer, supplies the item count. The second needs a
    // buffer for all n items, so the cap is applied only after reading.
    getinv(-1, t, n, c1, c2, c3, c4, dummy);
    if (n <= 0) return {};
    std::vector<Word> items(static_cast<size_t>(n) * static_cast<size_t>(s));
    if (getinv(0, t, n, c1, c2, c3, c4, items) != 0) return {};
    count = std::min(n, cap);
    std::vector<int> out;
    out.reserve(static_cast<size_t>(count * w));
    // Items lie s words apart in the buffer but are packed w words apart in the result. With w = 3
    // and s = 4, item 2 starts at word 8 in the buffer and at word 6 in the result.
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < w; ++k) out.push_back(items[static_cast<size_t>(i * s + k)].i());
    return out;
}

// The relation tables of the figures from lists 26, 27, 20, 10, 11 and 21.
MeritTables meritTables() {
    // Strengths are held in the lists as whole hundredths, so a stored 150 becomes 1.5. The
    // unpacking below relies on one word per item for list 26 and three for the other lists.
    MeritTables tb;
    int n = 0;
    std::vector<int> w = listItems(26, kOnePhaseCap, n);
    for (int i = 0; i < n; ++i) {
        const lists::RelWord a = lists::RelWord::unpack(w[static_cast<size_t>(i)]);
        tb.onePhase.push_back(Relation{{a.a, 0, 0, 0}, 0.01 * a.b, a.c});
    }
    w = listItems(27, kTwoPhaseCap, n);
    for (int i = 0; i < n; ++i) {
        const lists::RelWord a = lists::RelWord::unpack(w[static_cast<size_t>(3 * i)]);
        const lists::RelWord b = lists::RelWord::unpack(w[static_cast<size_t>(3 * i + 1)]);
        // Members come from the first word, strength and shift from the second. The third word of
        // the item is not used here.
        tb.twoPhase.push_back(Relation{{a.a, a.b, 0, 0}, 0.01 * b.b, b.c});
    }
    auto quartets = [](int t, int cap, std::vector<Relation>& into) {
        int count = 0;
        std::vector<int> q = listItems(t, cap, count);
        for (int i = 0; i < count; ++i) {
            const lists::QuartetItem it = lists::QuartetItem::unpack(&q[static_cast<size_t>(3 * i)]);
            // The sign of the stored strength is dropped: -85 becomes 0.85. Which kind of quartet
            // it is follows from the table it is put in.
            into.push_back(Relation{{it.p[0], it.p[1], it.p[2], it.p[3]}, 0.01 * std::abs(it.n), it.shift});
        }
    };
    auto triplets = [](int t, std::vector<Relation>& into) {
        int count = 0;
        std::vector<int> q = listItems(t, kTripletCap, count);
        for (int i = 0; i < count; ++i) {
            const lists::RelWord a = lists::RelWord::unpack(q[static_cast<size_t>(3 * i)]);
            const lists::RelWord b = lists::RelWord::unpack(q[static_cast<size_t>(3 * i + 1)]);
            into.push_back(Relation{{a.a, a.b, b.a, 0}, 0.01 * b.b, b.c});
        }
    };
    quartets(20, kNegQuartetCap, tb.negQuartets);
    triplets(10, tb.negTriplets);
    triplets(11, tb.enanTriplets);
    // List 21 holds quartets but is cut at the triplet limit of 1500, not at the 750 used for list
    // 20.
    quartets(21, kTripletCap, tb.enanQuartets);
    return tb;
}

}  // namespace

// Clears the old relations before anything can fail, so an absent or unreadable list 9 leaves the
// problem with no weak reflections rather than stale ones. The final preparation by psizer runs
// only once the relations have been loaded.
void loadPsiZero(PhaseProblem& problem, const std::vector<NormalizedReflection>& records) {
    problem.nweak = 0;
    problem.psi.clear();
    if (!listPresent(9)) return;
    int w = 0, s = 0;
    lists::inv::itemShape(9, w, s);
    int n = 0, c1 = 0, nweak = 0, c3 = 0, c4 = 0;
    std::vector<Word> dummy;
    getinv(-1, 9, n, c1, nweak, c3, c4, dummy);
    if (n <= 0 || nweak <= 0) return;
    std::vector<Word> items(static_cast<size_t>(n) * static_cast<size_t>(s));
    if (getinv(0, 9, n, c1, nweak, c3, c4, items) != 0) return;
    // weak reflection j is the j-th record from the end of list 7
    const int count = static_cast<int>(records.size());
    // Weak reflections may not overlap the nr reflections being phased. With 500 records, nr = 300
    // and 250 weak ones announced, only 200 are used.
    nweak = std::min(nweak, count - problem.nr);
    if (nweak <= 0) return;
    problem.nweak = nweak;
    problem.weakE.assign(static_cast<size_t>(nweak) + 1, 0.0);
    problem.weakRcode.assign(static_cast<size_t>(nweak) + 1, 1);
    for (int j = 1; j <= nweak; ++j) {
        const NormalizedReflection& r = records[static_cast<size_t>(count - j)];
        problem.weakE[static_cast<size_t>(j)] = r.e;
        // The remainder keeps a code from 0 to 31 whatever the sign or size of the word.
        problem.weakRcode[static_cast<size_t>(j)] = std::abs(r.phaseWord) % 32;
    }
    for (int i = 0; i < n; ++i) {
        const int words[2] = {items[static_cast<size_t>(i * s)].i(), items[static_cast<size_t>(i * s + 1)].i()};
        const lists::PsiZeroItem it = lists::PsiZeroItem::unpack(words);
        // The list numbers weak reflections on from nr: with nr = 300, number 305 is weak
        // reflection 5. Those past the reduced nweak are skipped, as weakE and weakRcode have no
        // entry for them.
        const int j = it.weak - problem.nr;
        if (j < 1 || j > nweak) continue;
        // The two strong members carry a sign, so their size is what must lie within 1..nr.
        // Relations with an empty or outside member are dropped.
        if (it.sj == 0 || it.m3 == 0 || std::abs(it.sj) > problem.nr || std::abs(it.m3) > problem.nr) continue;
        problem.psi.push_back(PsiRelation{j, it.sj, it.m3, it.shift});
    }
    psizer(problem);
}

// Reads one stored mixed set into vectors counted from 1. A positive n is a rank in the list's
// directory, and anything below 1 selects the set with the highest figure. phi and wgt are not
// touched when it returns false.
bool getset(int n, int nr, std::vector<int>& phi, std::vector<double>& wgt) {
    if (!listPresent(17)) {
        listing("(/,' *** error ***  no sets of phases available')");
        return false;
    }
    constexpr int kMaxSets = 1000;
    std::vector<Word> a1(kMaxSets), a2(kMaxSets);
    int ns = 0;
    if (opnl17(a1, a2, ns) != 0 || ns <= 0) {
        listing("(/,' *** error ***  no sets of phases available')");
        return false;
    }
    int rank = n;
    if (rank < 1) {
        rank = 1;
        // The comparison is strict, so the earlier of two equal figures wins.
        for (int k = 2; k <= ns; ++k)
            if (a1[static_cast<size_t>(k - 1)].r() > a1[static_cast<size_t>(rank - 1)].r()) rank = k;
    }
    // A rank beyond the last stored set falls back to the last one: asking for 12 when 8 are
    // stored reads the eighth.
    rank = std::min(rank, ns);
    // Slot numbers are kept as reals and must be rounded. Rank and slot differ because the
    // directory is ordered by figure while the sets stay where they were written, and a slot below
    // 1 is replaced by the rank.
    int slot = static_cast<int>(std::lround(a2[static_cast<size_t>(rank - 1)].r()));
    if (slot < 1) slot = rank;
    // At least nr long even when the reflection list is shorter, so the copy loop below cannot run
    // off the end.
    const size_t m = static_cast<size_t>(std::max(rflrun.nref, nr));
    std::vector<Word> fom(11);
    std::vector<float> wv(m);
    std::vector<int> pv(m);
    if (rdset2(slot, fom, wv, pv) != 0) {
        listing("(/,' *** error ***  no sets of phases available')");
        return false;
    }
    std::vector<FVal> items{n, slot};
    for (const Word& w : fom) items.emplace_back(static_cast<double>(w.r()));
    listing("(' numset,nono,fom=',2I5,/,1X,11F10.3)", items);
    phi.assign(static_cast<size_t>(nr) + 1, 0);
    wgt.assign(static_cast<size_t>(nr) + 1, 0.0);
    for (int r = 1; r <= nr; ++r) {
        phi[static_cast<size_t>(r)] = pv[static_cast<size_t>(r - 1)];
        wgt[static_cast<size_t>(r)] = wv[static_cast<size_t>(r - 1)];
    }
    return true;
}

// Rebuilds the starting set around a stored mixed set: origin reflections first, then up to five
// new symbols, then the rest with their stored phases. The symbols are ranked while iorde still
// has its old order, and the starting set is changed only after getset has succeeded.
bool setrst(PhasingWork& w) {
    PhaseProblem& p = w.problem;
    StartingSet& st = w.start;
    const size_t size = static_cast<size_t>(p.nr) + 1;
    // the reflections least tied to the starting part become the new symbols
    const int startPart = std::min(static_cast<int>(p.iorde.size()), st.norig + w.dirs.randomCount);
    // Marks the leading part of the order, which is the origin reflections plus the random count,
    // so that the loop below can tell links to it from other links.
    std::vector<char> inStart(size, 0);
    for (int i = 0; i < startPart; ++i)
        if (p.iorde[static_cast<size_t>(i)] > 0) inStart[static_cast<size_t>(p.iorde[static_cast<size_t>(i)])] = 1;
    struct Ranked {
        int r;
        double ratio;
    };
    std::vector<Ranked> ranked;
    for (size_t i = static_cast<size_t>(startPart); i < p.iorde.size(); ++i) {
        const int h = p.iorde[i];
        if (h <= 0) continue;
        double linked = 0.0, unlinked = 0.0;
        // first holds running offsets into contrib, so the relations of reflection h occupy the
        // half-open range from first[h - 1] to first[h].
        for (int q = p.first[static_cast<size_t>(h - 1)]; q < p.first[static_cast<size_t>(h)]; ++q) {
            const Relation& rel = p.relations[static_cast<size_t>(p.contrib[static_cast<size_t>(q)])];
            int in = 0;
            for (int m : rel.members)
                if (m != 0 && std::abs(m) <= p.nr && inStart[static_cast<size_t>(std::abs(m))]) ++in;
            // A relation counts as linked once two of its members lie in the starting part. For a
            // triplet, those two are enough to give the phase of the third.
            const double term = std::fabs(rel.g) * besrat(rel.g);
            (in >= 2 ? linked : unlinked) += term;
        }
        // A large ratio means weak ties to the starting part: unlinked 12 and linked 3 give 4.
        // With almost nothing linked, the unlinked sum itself is used, which avoids a division by
        // zero.
        ranked.push_back({h, linked <= 1e-4 ? unlinked : unlinked / linked});
    }
    // A stable sort keeps reflections of equal ratio in their order of iorde, so the choice of
    // symbols is repeatable.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) { return a.ratio > b.ratio; });
    const size_t nsym = std::min<size_t>(5, ranked.size());
    for (size_t k = 0; k < nsym; ++k) {
        const int r = ranked[k].r;
        const auto& hkl = w.hkl[static_cast<size_t>(r)];
        listing("(3X,I5,I10,3I10,F10.2)", {static_cast<int>(k + 1), r, hkl[0], hkl[1], hkl[2], ranked[k].ratio});
    }
    std::vector<int> phi;
    std::vector<double> wgt;
    if (!getset(w.dirs.numb, p.nr, phi, wgt)) return false;

    // Starting values for reflections that get no phase below. Those without a usable stored phase
    // keep them.
    st.iz.assign(size, -100);
    st.alfest.assign(size, 0.0);
    st.wgt.assign(size, 1.0);
    // the stored set fixes the enantiomorph: no reflection is toggled or tested
    st.nant = {0, 0, 0, 0};
    std::vector<int> order;
    std::vector<char> placed(size, 0);
    const int norig = std::min(st.norig, static_cast<int>(p.iorde.size()));
    for (int i = 0; i < norig; ++i) {
        const int r = p.iorde[static_cast<size_t>(i)];
        if (r <= 0) continue;
        const size_t rs = static_cast<size_t>(r);
        // A stored 0 is read as undetermined further down, so an origin phase of 0 is written as
        // the equivalent 360.
        const int ph = phi[rs] == 0 ? 360 : phi[rs];
        // Phase and code share one integer, the phase in the thousands: 90 degrees gives 90200.
        // The code 200 sets origin reflections apart from the stored phases, whose codes end at
        // 99.
        st.iz[rs] = ph * 1000 + 200;
        st.alfest[rs] = ph;
        order.push_back(r);
        placed[rs] = 1;
    }
    for (size_t k = 0; k < nsym; ++k) {
        const size_t rs = static_cast<size_t>(ranked[k].r);
        if (placed[rs]) continue;
        // Negative values mark the reflection as a symbol without a phase, in contrast to the -100
        // of an unused one.
        st.iz[rs] = -1;
        st.alfest[rs] = -99.0;
        order.push_back(ranked[k].r);
        placed[rs] = 1;
    }
    // Everything not yet placed follows in its old relative order. A reflection without a phase or
    // weight still joins the order, so iorde loses no valid entry.
    for (int r : p.iorde) {
        if (r <= 0 || placed[static_cast<size_t>(r)]) continue;
        const size_t rs = static_cast<size_t>(r);
        order.push_back(r);
        placed[rs] = 1;
        if (phi[rs] == 0 || wgt[rs] <= 0.0) continue;
        // the stored weight becomes the reliability code of the known phase
        const int m = std::clamp(static_cast<int>(std::lround(100.0 * wgt[rs])), 1, 99);
        // Phase 45 with weight 0.8 gives 45080. The limits 1 and 99 stop the code from vanishing,
        // spilling into the phase digits or matching the origin code.
        st.iz[rs] = phi[rs] * 1000 + m;
        st.alfest[rs] = phi[rs];
        st.wgt[rs] = -wgt[rs];
    }
    p.iorde = order;
    // The stored set replaces random starts, so the mode is switched off. The phases are also kept
    // separately, because runSeries derives the weak reflections' starting values from them.
    w.dirs.random = 0;
    w.restartPhi = phi;
    return true;
}

namespace {

// Writes the sets of the given slots into list 16 (17 for mixed sets).
void writeSets(const SeriesOutcome& out, int layoutSets, bool mixed, const std::vector<int>& slots) {
    // A failed creation of the list ends the routine silently. The list is laid out for layoutSets
    // sets even when fewer are written, and it must be opened before the writes.
    if ((mixed ? newl17(layoutSets) : newl16(layoutSets)) != 0) return;
    std::vector<Word> a1(static_cast<size_t>(layoutSets) + 1), a2(static_cast<size_t>(layoutSets) + 1);
    int n = 0;
    if (mixed)
        opnl17(a1, a2, n);
    else
        opnl16(a1, a2, n);
    const size_t m = static_cast<size_t>(std::max(rflrun.nref, 0));
    std::vector<float> wv(m, 0.0f);
    std::vector<int> pv(m, 0);
    for (int slot : slots) {
        const SetSlot& s = out.slots[static_cast<size_t>(slot - 1)];
        const TrialMerit& f = s.fig;
        // The order of these eleven words is fixed by position. Unused figures must keep their
        // place, as the last word does with its zero.
        const std::array<Word, 11> fom = {Word::ofReal(f.mabs),  Word::ofReal(f.alcomb), Word::ofReal(f.rxy),
                                          Word::ofReal(f.cphase), Word::ofReal(f.cfom),  Word::ofReal(f.nund),
                                          Word::ofReal(f.err),   Word::ofReal(f.werr),   Word::ofReal(f.enan),
                                          Word::ofReal(s.trial), Word::ofReal(0.0)};
        for (size_t j = 0; j < m; ++j) {
            const bool in = j + 1 < s.phi.size();
            // Shifts from counting by 1 to counting by 0. Reflections beyond the phased ones are
            // stored with phase and weight 0.
            pv[j] = in ? s.phi[j + 1] : 0;
            wv[j] = in ? static_cast<float>(s.wgt[j + 1]) : 0.0f;
        }
        if (mixed)
            wrset2(slot, fom, wv, pv);
        else
            wrset(slot, fom, wv, pv);
    }
}

// Rows of a listing, per items to a line, each item given by put.
template <class T, class Put>
void rowsOf(const std::vector<T>& items, size_t per, const char* format, Put put) {
    // The last line may be short: 45 items at 20 to a line give rows of 20, 20 and 5. The number
    // of values put appends for an item must match the repeated group in the format.
    for (size_t k = 0; k < items.size(); k += per) {
        std::vector<FVal> row;
        for (size_t j = k; j < std::min(items.size(), k + per); ++j) put(items[j], row);
        listing(format, row);
    }
}

// Twenty whole numbers to a line behind a 41-column margin.
void marginRows(const std::vector<int>& v) {
    rowsOf(v, 20, "(41X,20I4)", [](int x, std::vector<FVal>& row) { row.emplace_back(x); });
}

// The traced trial's first active reflections as the refinement takes
// them: reference phase, starting phase and the fixed flag.
void printTraceStart(const TangentTrace& tr) {
    rowsOf(tr.start, 6, "(6(I5,')',2I4,I2,4X))", [](const TangentTrace::Start& e, std::vector<FVal>& row) {
        row.insert(row.end(), {e.h, e.ref, e.phi, e.fixed});
    });
}

// What the refinement of a trial reports: for the traced trial every
// accepted phase with the sums behind it and each cycle's error against
// the reference phases, then its final phases and weights; for any random
// trial a first cycle whose largest alpha fell below the lower limit.
void printRefinement(const TrialRecord& t) {
    auto lowStart = [&t] {
        listing("(A)", {listDirectedLine({"alphmax, soglow =", static_cast<float>(t.refined.lowLargest),
                                  static_cast<float>(t.refined.lowLimit)})});
    };
    if (!t.trace) {
        // Without a trace this notice is the only output. With a trace it is held back until the
        // first cycle has been printed, so that it stands beside the numbers it refers to.
        if (t.refined.lowStart) lowStart();
        return;
    }
    for (const TangentTrace::Cycle& c : t.trace->cycles) {
        for (const TangentTrace::Step& e : c.steps)
            listing("(' code,jcris =',2I4,' fasi ',3I4,' ',4F9.2,F9.4,4F9.2)",
                    {e.h, e.used, e.ref, e.phi, e.diff, e.tw, e.tu, e.a, e.sigma, e.w, e.test, e.wgt, e.rootThr,
                     e.rootAlpha});
        listing("(/,/,' ncycl=',I5,' nnn=',I5,' alpham=',F8.3,' error=',F8.3,' w-error=',F8.3,' det.phases=',I7,"
                "' max alfa=',F10.3)",
                {c.cycle, c.nnn, c.rootThr, c.error, c.werror, c.determined, c.rootLargest});
        if (c.cycle == 1 && t.refined.lowStart) lowStart();
    }
    rowsOf(t.trace->end, 4, "(4(I4,')',2I5,F8.2,I2,4X))", [](const TangentTrace::End& e, std::vector<FVal>& row) {
        row.insert(row.end(), {e.h, e.ref, e.phi, e.wgt, e.flag});
    });
}

// The start of the print-all listing of one committed trial: its starting
// set and the phases it was given.
void printTrialStart(const TrialRecord& t, const SeriesOutcome& so) {
    std::vector<FVal> head{t.trial};
    // The format has room for 20 numbers on the first line and 12 further lines of 20, hence the
    // limit of 260.
    for (size_t k = 0; k < so.startingList.size() && k < 260; ++k) head.emplace_back(so.startingList[k]);
    listing("(/,5X,'trial no.',I4,3X,'starting set phases',3X,20I4,/,12(41X,20I4,/))", head);
    std::vector<int> phases;
    for (int r : so.startingList) phases.push_back(t.startPhi[static_cast<size_t>(r)]);
    marginRows(phases);
}

// The phases and weights the refinement of a trial started from (print-all).
void printStartWeights(const TrialRecord& t, const SeriesOutcome& so) {
    std::vector<int> phases;
    for (int r : so.startingList) phases.push_back(t.startPhi[static_cast<size_t>(r)]);
    marginRows(phases);
    rowsOf(so.startingList, 20, "(41X,20F4.2)",
           [&t](int r, std::vector<FVal>& row) { row.emplace_back(t.startWgt[static_cast<size_t>(r)]); });
}

// The end of the print-all listing of one committed trial: the
// phase-dependent figures with their numerators and denominators, the
// running extremes of the figures and the trial's line.
void printTrialFigures(const TrialRecord& t, const SeriesOutcome& so, bool withRef) {
    const TrialMerit& f = t.fig;
    listing("(/,/,/,/,/,/,10X,'numerators and denominators of phase ','dependant foms',/,/,1X,'trial',9X,'ss1fom',12X,"
            "'ss2fom',12X,'nquest',12X,'ntrest',12X,'fentrs',12X,'fenqus',/,5X,6(7X,'num     den'),/)");
    // The trial number is followed by six pairs, so numden must hold numerator and denominator in
    // turn.
    std::vector<FVal> nd{t.trial};
    for (double v : f.numden) nd.emplace_back(v);
    listing("(1X,I4,6(2X,2F8.2))", nd);
    std::vector<FVal> ext;
    for (double v : so.figMin) ext.emplace_back(v);
    for (double v : so.figMax) ext.emplace_back(v);
    listing("(/,/,/,30X,'++++++++++  figures  of  merit  ++++++++++',/,/,8X,'mabs ',' nalf(1)',' nalf(2)',' nalf(3)',"
            "' nalf(4)','    ss1 ','    ss2 ','    nqu ','    ntr ','  nps(0)','  nps(1)','  nps(2)','  nps(3)','   entr ',"
            "'   enqu ',/,/,' min',15F8.3,/,' max',15F8.3)",
            ext);
    listing("(/,/,/,' trial',2X,'mabs ',' nalf(1)',' nalf(2)',' nalf(3)',' nalf(4)','    ss1 ','    ss2 ','    nqu ',"
            "'    ntr ','  nps(0)','  nps(1)','  nps(2)','  nps(3)','   entr ','   enqu ',/)");
    std::vector<FVal> line{t.trial};
    for (double v : f.fig) line.emplace_back(v);
    listing("(1X,I3,17F8.3)", line);
    if (withRef)
        listing("(/,4X,'trial no.',I4,3X,'error =',F7.2,' weighted error =',F7.2,' undetermined phases =',I4,/,/)",
                {t.trial, f.err, f.werr, f.nund});
    else
        listing("(/,4X,'trial no.',I4,3X,' undetermined phases =',I4,/,/)", {t.trial, f.nund});
}

// The final phases of a trial named by "tria": every reflection with its
// indices, phase and alpha, four to a line.
void printTrialPhases(const TrialRecord& t, const PhasingWork& work) {
    listing("(' ',4('   code    h   k  l  phi alpha'))");
    std::vector<FVal> row;
    for (int r = 1; r <= work.problem.nr; ++r) {
        const auto& h = work.hkl[static_cast<size_t>(r)];
        // The alpha vector may be shorter than the reflection list, and reflections past its end
        // are shown with 0.
        const double a = static_cast<size_t>(r) < t.fig.alpha.size() ? t.fig.alpha[static_cast<size_t>(r)] : 0.0;
        for (FVal v : {FVal(r), FVal(h[0]), FVal(h[1]), FVal(h[2]), FVal(t.phi[static_cast<size_t>(r)]), FVal(a)})
            row.push_back(v);
        // Four reflections of six values fill a line. The second test writes out the rest: ten
        // reflections give lines of 4, 4 and 2.
        if (row.size() == 24 || r == work.problem.nr) {
            listing("(4(I7,3I4,I5,F6.1))", row);
            row.clear();
        }
    }
}

// Needs figures that the series works out itself, such as the number of trials, so runSeries calls
// it from the first commit or, if none came, after the series.
void printSeriesHead(const SeriesOutcome& out, const SeriesOptions& opt, int printLevel, bool printAll) {
    if (!opt.random && out.generalSymbols > 0 && printLevel > 0) {
        std::vector<FVal> items{out.generalSymbols, out.line.intervals, out.line.dx};
        for (auto it = out.line.mi.rbegin(); it != out.line.mi.rend(); ++it) items.emplace_back(*it);
        listing("(/,3X,'sequence of',I4,'  m. i. (no. of intervals =',I5,' dx =',F8.4,' )',/,5X,15I7)", items);
    }
    if (opt.random)
        listing("(11X,'          the number of random phases is',I5,/,11X,'      the total number of trials will be',I5)",
                {out.randomPerTrial, out.ntrials});
    else
        listing("(/,11X,'     the total number of permutations is',I5)", {out.ntrials});
    listing("(10X,'the maximum number of sets stored will be ',I4)", {out.nsetsMax});
    if (printAll && !opt.random && out.line.intervals > 1)
        listing("(5X,'the number of magic integer permutations is',I5,/)", {out.line.intervals});
}

}  // namespace

// Classifies the group as 1 when it is centrosymmetric, -1 when it is not but has an operation
// that reverses handedness, and 0 when it has proper rotations only. A mirror (x, -y, z) has
// determinant -1 and gives -1, while a twofold axis (-x, y, -z) has determinant 1 and leaves 0.
int centricCode() {
    const SpaceGroup& g = spaceGroup();
    if (g.centric != 0) return 1;
    for (int k = 0; k < g.nsym; ++k) {
        const int(&r)[3][3] = g.rot[k];
        const int det = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) -
                        r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
                        r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
        if (det < 0) return -1;
    }
    return 0;
}

SetRanking runSeries(const PhasingWork& given, int& status) {
    stprog(" Assign phases to reflexions", 28, 0, -1);
    PhasingWork restarted;
    // "mixe" takes precedence, so a numb given beside it does not start a restart here.
    const bool numb = given.dirs.numb != 0 && given.dirs.mixe == 0;
    if (numb) {
        // The given work area is constant, and setrst rewrites the order, the starting set and the
        // directives, so it works on a copy.
        restarted = given;
        if (!setrst(restarted)) {
            status = -1;
            return {};
        }
    }
    const PhasingWork& work = numb ? restarted : given;
    // Taken from the chosen work area, not from the argument, so the random flag cleared by setrst
    // is seen below.
    const PhaseDirectives& d = work.dirs;
    listing("(/,/,/,' ',78('+'),/,/,22X,'***   tangent formula section   ***',/)");
    const MeritTables tables = meritTables();

    SeriesOptions opt;
    const bool mixe = d.mixe != 0;
    // Mixed-set phasing runs in random mode even without a "rand" directive, and a restart never
    // does.
    opt.random = !numb && (d.random != 0 || mixe);
    opt.randomCount = d.randomCount;
    opt.maxt = (mixe || numb) ? 400 : d.maxt;
    // The "test" directive, mixed sets and restarts use a fixed seed, so a repeated run draws the
    // same numbers. Other runs use the seed of the work area.
    opt.seed = (d.testFlag == 0 || mixe || numb) ? 67543 : work.seed;
    opt.minf = d.minf;
    opt.nsets = d.nsets;
    opt.centricCode = centricCode();
    opt.fixe = d.fixe;
    opt.las = d.las != 0;
    opt.threads = numb ? 1 : defaultThreadCount();
    opt.psiZero = d.psiZero != 0;
    opt.traceTrial = d.setTrial;
    opt.referencePasses = !work.partial;
    // Must come before the series, because the starting values of the weak reflections are handed
    // over in opt.
    if (numb && opt.psiZero && work.problem.nweak > 0)
        psiall(work.problem, PsiConstants::of(spaceGroup().centric != 0, rflrun.snorm), work.restartPhi, opt.startWeak);
    opt.merit.centric = spaceGroup().centric != 0;
    opt.merit.snorm = rflrun.snorm;
    opt.merit.onep = d.onep;
    opt.merit.twop = d.twop;
    opt.merit.mixe = mixe;
    opt.merit.numb = numb;

    bool headPrinted = false;
    // Called by the series with each trial record and the outcome so far. The heading waits for
    // the first call because it prints values held in the outcome, and headPrinted keeps it from
    // appearing twice.
    auto commit = [&](const TrialRecord& t, const SeriesOutcome& so) {
        if (!headPrinted) {
            printSeriesHead(so, opt, d.printLevel, d.printAll != 0);
            headPrinted = true;
        }
        // Runs on the reference phases may bring out the heading but are neither listed nor
        // counted on the progress bar.
        if (t.reference) return;
        const bool all = d.printAll != 0;
        if (all) printTrialStart(t, so);
        if (t.trace) printTraceStart(*t.trace);
        if (all) printStartWeights(t, so);
        printRefinement(t);
        if (all) printTrialFigures(t, so, !work.refphi.empty());
        if (d.triaFlag != 0 && std::find(d.trials.begin(), d.trials.end(), t.trial) != d.trials.end())
            printTrialPhases(t, work);
        // The line counts against the trials the series makes; the bar moves
        // with each of them.
        trialln(t.trial, so.trialsPlanned, t.fig.cfom, so.max6[5]);
        stprog(" ", 1, t.trial, so.trialsPlanned);
        // Stores the state of the random generator after the trial. Other modes leave the stored
        // seed as it was.
        if (opt.random) updl7(t.seedAfter);
    };
    // With "nore" the series gets an empty list of seminvariants, while work keeps its own for
    // seterr.
    const SeriesOutcome out = tanmul(work.problem, work.start, tables, d.noreFlag == 0 ? std::vector<int>{} : work.seminvariants,
                                     work.refphi, opt, commit);
    // Covers a series that ended without a single commit.
    if (!headPrinted) printSeriesHead(out, opt, d.printLevel, d.printAll != 0);
    if (out.stoppedOnThreshold) {
        listing("(/,/,' a set with  cfom greater than',F6.3,' has been found.',/,/,' the multisolution procedure has been stopped.',/,/)",
                {opt.minf});
        if (runctl.radiation == 0) markSolutionFound();
    }
    if (out.rejectedZero != 0) listing("(7X,'the number of sets rejected with cfom=0.0 is ',I4)", {out.rejectedZero});
    if (out.equivalentRejected != 0)
        listing("(10X,'the number of equivalent sets rejected is ',I4,/,/)", {out.equivalentRejected});

    // The two reference sets sit in the slots right behind the ordinary ones, so after 10 stored
    // sets they are 11 and 12. They are written only with "las", and the layout is enlarged by two
    // for them.
    const bool withRefSlots = out.referenceSets && opt.las;
    std::vector<int> slots;
    for (int k = 1; k <= out.nsets; ++k) slots.push_back(k);
    if (withRefSlots) {
        slots.push_back(out.nsets + 1);
        slots.push_back(out.nsets + 2);
    }
    // The sets must be written before settab runs, since settab updates that list's directory with
    // the ranking and deletes the lists on failure.
    writeSets(out, out.nsetsMax + (withRefSlots ? 2 : 0), mixe, slots);
    SetRanking ranking = settab(out, work, tables.enantiomorphCount(), status);
    stprog(std::string(30, ' '), 30, 0, -1);
    return ranking;
}

// Sorts the stored sets on cfom, lists them with warnings and records their order. It also decides
// the outcome: status becomes -1 when no set is usable, and when every set is largely
// undetermined, unless another phasing run could be queued.
SetRanking settab(const SeriesOutcome& out, const PhasingWork& work, int nenan, int& status) {
    const PhaseDirectives& d = work.dirs;
    const bool mixe = d.mixe != 0, numb = d.numb != 0;
    const bool withRef = out.referenceSets && !work.partial;
    const int nr = work.problem.nr;
    const int rows = out.nsets;
    std::vector<Word> table;
    auto addRow = [&](int slot) {
        const SetSlot& s = out.slots[static_cast<size_t>(slot - 1)];
        const TrialMerit& f = s.fig;
        // Each row has twelve words, and the rest of the routine addresses them by position from
        // 1: 5 is cfom, 6 the undetermined phases, 9 the enantiomorph figure, 10 the trial and 12
        // the slot. The slot travels with the row, so the stored set can still be found after
        // sorting.
        for (double v : {f.mabs, f.alcomb, f.rxy, f.cphase, f.cfom, static_cast<double>(f.nund), f.err, f.werr, f.enan,
                         static_cast<double>(s.trial), f.pscomb, static_cast<double>(slot)})
            table.push_back(Word::ofReal(v));
    };
    for (int k = 1; k <= rows; ++k) addRow(k);
    if (rows > 1) shsort(table.data(), rows, 12, -5);
    // The reference rows are added after the sort so that they stay at the foot of the table.
    if (withRef) {
        addRow(rows + 1);
        addRow(rows + 2);
    }
    const int total = static_cast<int>(table.size() / 12);
    auto cell = [&](int row, int w) { return static_cast<double>(table[static_cast<size_t>(row * 12 + w - 1)].r()); };

    // A negative maximum of cfom means that no set obtained a figure. The extremes are then
    // printed as zeros.
    const bool noSet = rows == 0 || out.max6[5] < 0.0;
    if (noSet) status = -1;
    listing("(/,/,/,10X,'+++++++++++++  Figures  of  merit  ++++++++++++',/,/,14X,'  mabs  alcomb pscomb R(x,y) cphase  cfom      ',/,10X,'min',6F7.3,/,10X,'max',6F7.3)",
            {noSet ? 0.0 : out.min6[0], noSet ? 0.0 : out.min6[1], noSet ? 0.0 : out.min6[2], noSet ? 0.0 : out.min6[3],
             noSet ? 0.0 : out.min6[4], noSet ? 0.0 : out.min6[5], noSet ? 0.0 : out.max6[0], noSet ? 0.0 : out.max6[1],
             noSet ? 0.0 : out.max6[2], noSet ? 0.0 : out.max6[3], noSet ? 0.0 : out.max6[4], noSet ? 0.0 : out.max6[5]});
    if (withRef)
        listing("(/,/,/,' ','set  (trial)',1X,'  mabs  alcomb pscomb R(x,y) cphase  cfom',2X,'nund',2X,'error  w-err',/)");
    else
        listing("(/,/,/,' ','set  (trial)',1X,'  mabs  alcomb pscomb R(x,y) cphase  cfom',3X,'nund',/)");

    bool anyEnan = false, anyFlag = false;
    int flagged = 0;
    // Where the warning mark goes. The formatted line is 75 characters wide with the two error
    // columns and 60 without them, so the mark starts a little beyond the text in both layouts.
    const size_t column = withRef ? 77 : 65;
    for (int k = 0; k < total; ++k) {
        // At least half of the phases are undetermined, by whole-number division: nr = 301 flags
        // from 150 on. Mixed sets and restarts are exempt, though a restart still has its error
        // columns blanked to zero.
        const bool flag = cell(k, 6) >= nr / 2 && !mixe && !numb;
        const bool clearErr = flag || (numb && cell(k, 6) >= nr / 2);
        // Counts ordinary sets only. Reference rows must stay out, or the comparison with rows
        // further down would not hold.
        if (flag && k < rows) ++flagged;
        auto fig = [&](int w) { return flag ? 0.0 : cell(k, w); };
        std::string line = formatText("(' ',I3,'  (',I5,')',6F7.3,I5,1X,2F7.2)",
                                  {k + 1, static_cast<int>(cell(k, 10)), fig(1), fig(2), fig(11), fig(3), fig(4), fig(5),
                                   static_cast<int>(cell(k, 6)), clearErr ? 0.0 : cell(k, 7), clearErr ? 0.0 : cell(k, 8)});
        if (!withRef) line = line.substr(0, std::min(line.size(), static_cast<size_t>(60)));
        // Padding to a fixed width ensures that the mark can be written at its column even after
        // the cut to 60. Trailing blanks are removed again before printing.
        line.resize(93, ' ');
        double angle = cell(k, 9);
        // A figure of practically zero is treated as missing. Setting it to 99 keeps it from
        // passing the test for angles below 30.
        if (std::fabs(angle) < 1e-4) angle = 99.0;
        std::string mark;
        if (flag) {
            mark = "(**)";
            anyFlag = true;
        } else if (angle < 30.0 && nenan >= 70) {
            mark = formatText("(F4.1,' (*)')", {angle});
            anyEnan = true;
        }
        line.replace(column, mark.size(), mark);
        const size_t end = line.find_last_not_of(' ');
        listing("(A)", {line.substr(0, end == std::string::npos ? 0 : end + 1)});
    }
    if (anyEnan)
        listing("(/,/,2X,'(*)   ***  Warning  ***   Possible loss of ','enantiomorph.',/,8X,'The written figure is the average value of the enantiomorph',/,8X,'sensitive triplet and quartet phase values.',/,/)");
    if (anyFlag)
        listing("(/,/,2X,'(**)  ***  warning  ***   the number of',' undetermined phases is too hight',/,/)");

    SetRanking ranking;
    for (int k = 0; k < total; ++k) {
        ranking.slot.push_back(static_cast<int>(cell(k, 12)));
        ranking.cfom.push_back(cell(k, 5));
    }
    // When every ordinary set is flagged, a new phasing run is requested. If it was queued, status
    // returns to 0 and the lists are kept; otherwise the error is reported and the lists are
    // deleted below.
    if (!noSet && rows > 0 && flagged == rows) {
        int queued = 0;
        rephase(0, queued);
        if (queued == 1) {
            status = 0;
        } else {
            reportError("All sets have undetermined phases. Program stops", status);
            status = -1;
        }
    }
    const bool lasRef = withRef && d.las != 0;
    // The ranking may hold reference rows that were never written to the list. This count excludes
    // them unless "las" was given, and seterr stops at it for that reason.
    ranking.listed = rows + (lasRef ? 2 : 0);
    std::vector<Word> a1, a2;
    for (int k = 0; k < ranking.listed; ++k) {
        // The directory pairs the figure with the slot in ranked order, which is the form in which
        // getset looks up a set by rank.
        a1.push_back(Word::ofReal(ranking.cfom[static_cast<size_t>(k)]));
        a2.push_back(Word::ofReal(ranking.slot[static_cast<size_t>(k)]));
    }
    if (mixe)
        updl17(a1, a2, ranking.listed);
    else
        updl16(a1, a2, ranking.listed);
    setStoredSets(ranking.listed);
    // After a failure the lists are removed, so that a later command cannot pick up unusable sets.
    if (status == -1) {
        for (int t : {15, 16, 17}) deleteListFromDirectory(t);
    }
    return ranking;
}

// Compares each listed set with the reference phases over the seminvariants and prints two mean
// errors, for the phases as stored and with their signs reversed. Reversal corresponds to the
// opposite hand, so a good set may show its small error in either column.
void seterr(const PhasingWork& work, const SetRanking& ranking) {
    const std::vector<int>& sem = work.seminvariants;
    if (work.refphi.empty() || sem.empty()) return;
    listing("(/,' error using ',I3,' seminvariants',/)", {static_cast<int>(sem.size())});
    const bool mixed = work.dirs.mixe != 0;
    std::vector<Word> a1(static_cast<size_t>(ranking.listed) + 1), a2(static_cast<size_t>(ranking.listed) + 1);
    int n = 0;
    if ((mixed ? opnl17(a1, a2, n) : opnl16(a1, a2, n)) != 0) return;
    const size_t m = static_cast<size_t>(std::max(rflrun.nref, 0));
    std::vector<float> wv(m);
    std::vector<int> pv(m);
    std::array<Word, 11> fom{};
    for (size_t k = 0; k < ranking.slot.size() && static_cast<int>(k) < ranking.listed; ++k) {
        if ((mixed ? rdset2(ranking.slot[k], fom, wv, pv) : rdset(ranking.slot[k], fom, wv, pv)) != 0) return;
        double mean[2] = {0, 0};
        int count = 0;
        for (int pass = 0; pass < 2; ++pass) {
            const int sign = pass == 0 ? 1 : -1;
            double sum = 0.0;
            count = 0;
            for (int r : sem) {
                const size_t j = static_cast<size_t>(r - 1);
                // Reflections with practically no weight, or beyond the stored list, are left out
                // of both the sum and the count.
                if (j >= m || wv[j] <= 0.01f) continue;
                const int ph = sign * pv[j];
                const int ref = work.refphi[static_cast<size_t>(r)];
                // Reduces the difference to at most 180 degrees. A stored phase of 10 against a
                // reference of 350 gives 340 and so 20, and in the reversed pass -10 against 350
                // gives 360 and so 0.
                int dd = std::abs(ph - ref) % 360;
                if (dd > 180) dd = 360 - dd;
                sum += dd;
                ++count;
                if (work.dirs.setTrial > 0)
                    listing("(' set #',I3,I5,')',3I5,3F10.2)",
                            {static_cast<int>(k + 1), r, ph, ref, dd, static_cast<double>(dd), sum, static_cast<double>(count)});
            }
            // With no usable reflection the mean is printed as 0, so the count beside it is needed
            // to tell that case from perfect agreement.
            mean[pass] = count > 0 ? sum / count : 0.0;
        }
        listing("(' set ',I4,' <error> =',2F8.2,' (',I3,')')", {static_cast<int>(k + 1), mean[0], mean[1], count});
    }
}

}  // namespace zix::phasing
