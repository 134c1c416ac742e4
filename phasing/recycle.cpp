/*
 * Turns a set of phases into a map and then refines the atoms found in it, by alternating between
 * structure factors of the current peaks and a new map. A cycle reads the peaks from list 15,
 * computes R for them, decides whether to go on and, if so, leaves coefficients in run.map for the
 * transform. State travels in FourierRun, above all its recycling part, while list 15 and its
 * saved copy carry the atoms from cycle to cycle. Atoms must therefore be stored before the next
 * call of recycl. Once the cycles end, the R values are listed and endrun either finishes the
 * structure or queues another attempt.
 */
#include "phasing/recycle.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "control/autocont.h"
#include "control/runctl.h"
#include "control/stop.h"
#include "control/section.h"
#include "lists/crystal_lists.h"
#include "lists/liststore.h"
#include "lists/layout/reflections.h"
#include "lists/peak_list.h"
#include "lists/strfile.h"
#include "lists/layout/normalized.h"
#include "lists/layout/words.h"
#include "lists/refl_lists.h"
#include "lists/symmetry.h"
#include "phasing/convset.h"
#include "phasing/fourier_section.h"
#include "phasing/recycling_end.h"
#include "phasing/recycling_steps.h"
#include "phasing/trpwgt.h"
#include "platform/format.h"
#include "platform/text.h"
#include "platform/workers.h"
#include "control/msgout.h"
#include "screen/brkpol.h"
#include "screen/screen.h"
#include "screen/window.h"

using zix::control::jobadd;
using zix::control::JobQ;
using zix::control::jobq;
using zix::control::jobrst;
using zix::control::jobsav;
using zix::control::listing;
using zix::control::listingWithTitle;
using zix::control::padded;
using zix::control::refour;
using zix::control::rephase;
using zix::control::reportError;
using zix::control::rerunwords;
using zix::control::runctl;
using zix::control::setLastResidual;
using zix::control::setResultLine;
using zix::control::stprog;
using zix::lists::celcon;
using zix::lists::dirget;
using zix::lists::dskfls;
using zix::lists::dskwrt;
using zix::lists::fouprm;
using zix::lists::getl15;
using zix::lists::getl1;
using zix::lists::getl2;
using zix::lists::getl3;
using zix::lists::listPresent;
using zix::lists::opnl16;
using zix::lists::opnl7;
using zix::lists::pktab;
using zix::lists::putl15;
using zix::lists::rdset;
using zix::lists::rflrd;
using zix::lists::rflrun;
using zix::lists::rst15;
using zix::lists::sav15;
using zix::lists::SpaceGroup;
using zix::lists::spaceGroup;
using zix::lists::updl16;
using zix::platform::formatText;
using zix::platform::FVal;
using zix::platform::listDirectedLine;
using zix::platform::Word;
using zix::screen::breakRequested;
using zix::screen::busycur;
using zix::screen::grfgeom;

namespace zix::phasing {

namespace {

// Weights and phases of the set of phases the E-map takes (the run's
// "set"); the rank of the set taken goes into the run. -1 after a
// reported error.
int takePhaseSet(FourierRun& run, std::vector<MapReflection>& refl) {
    if (!listPresent(16)) {
        reportError("No sets of phases available");
        return -1;
    }
    constexpr int kMaxSets = 1000;
    std::vector<Word> a1(kMaxSets), a2(kMaxSets);
    int ns = 0;
    // A non-zero status ends the choice here, before any field of the run or any reflection has
    // been changed.
    if (opnl16(a1, a2, ns) != 0) return -1;
    std::vector<float> figures;
    for (int k = 0; k < ns; ++k) figures.push_back(a1[static_cast<size_t>(k)].r());
    const SetChoice c = chooseSet(run.dir.set, figures);
    if (c.status != 0) {
        reportError(c.message);
        return -1;
    }
    // A lowered choice means that the figures of merit were altered, so they go back into list 16;
    // a later choice then starts from the altered values.
    if (c.lowered) {
        for (int k = 0; k < ns; ++k) a1[static_cast<size_t>(k)] = Word::ofReal(figures[static_cast<size_t>(k)]);
        if (updl16(a1, a2, ns) != 0) return -1;
    }
    run.recycling.setUsed = c.rank;
    // The rank counts from 1 in the order of the figures, whereas the phases lie in numbered
    // slots, so a2 translates rank into slot. An entry outside 1..ns falls back to the rank
    // itself: with ns = 20, a stored 0 for rank 3 reads slot 3.
    int slot = static_cast<int>(std::lround(a2[static_cast<size_t>(c.rank - 1)].r()));
    if (slot < 1 || slot > ns) slot = c.rank;
    const int m = rflrd.l16.m;
    std::vector<Word> fom(11);
    // At least one element is allocated even when the sets hold no reflections, so the buffers
    // handed to rdset are not empty.
    std::vector<float> weights(static_cast<size_t>(std::max(m, 1)));
    std::vector<int> phases(static_cast<size_t>(std::max(m, 1)));
    if (rdset(slot, fom, weights, phases) != 0) return -1;
    // Weights and phases are paired with the reflections purely by position, so refl must still be
    // in its selection order here. Reflections beyond the m phased ones are dropped.
    const size_t n = std::min(refl.size(), static_cast<size_t>(m));
    refl.resize(n);
    for (size_t j = 0; j < n; ++j) {
        refl[j].weight = weights[j];
        refl[j].phase = phases[j];
    }
    return 0;
}

// The map summary box, the part before the expansion.
void summaryHead(const MapWork& map, int n, const GridChoice& g) {
    const SpaceGroup& sg = spaceGroup();
    // The symbol is taken as exactly 16 characters, without relying on a terminating null, which
    // also fills the A16 field of the box.
    std::string sym(sg.symbol, sg.symbol + 16);
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    for (char& ch : sym) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    listing("(2X,'+',74('-'),'+')");
    listing("(2X,'I','  Space group symbol',26X,A16,12X,'I')", {sym});
    listing("(2X,'I',74X,'I')");
    listing("(2X,'I','  Unit cell parameters                      ',3F8.3,'      I',/,2X,'I',"
            "'                                            ',3F8.3,'      I')",
            {fouprm.cell[0], fouprm.cell[1], fouprm.cell[2], fouprm.angdeg[0], fouprm.angdeg[1], fouprm.angdeg[2]});
    listing("(2X,'I',74X,'I')");
    // Text and fields must add up to the 74 columns between the borders; here 45 characters of
    // text, 7 + 2 x 8 for the numbers and 6 blanks. A changed label needs its blanks adjusted.
    listing("(2X,'I','  Number of grid points along X, Y, Z        ',I7,2I8,6X,'I')", {g.nx, g.ny, g.nz});
    listing("(2X,'I',74X,'I')");
    listing("(2X,'I','  Maximum h, k, l value                      ',I7,2I8,6X,'I')",
            {map.maxIndex[0], map.maxIndex[1], map.maxIndex[2]});
    listing("(2X,'I',74X,'I')");
    listing("(2X,'I','  Number of independent reflections input',13X,I6,14X,'I')", {n});
    listing("(2X,'I',74X,'I')");
}

// Closes the box that summaryHead opened. The count and the scale exist only after the expansion,
// which is why the box is printed in two halves.
void summaryTail(int hemisphere, double fineness, double scale) {
    listing("(2X,'I','  Number of reflections in one hemisphere',13X,I6,14X,'I')", {hemisphere});
    listing("(2X,'I',74X,'I')");
    listing("(2X,'I','  Grid spacing (in angstrom) approximately   ',9X,F6.3,14X,'I')", {fineness});
    listing("(2X,'I',74X,'I')");
    listing("(2X,'I','  Scale                                      ',9X,F6.3,14X,'I')", {scale});
    listing("(2X,'+',74('-'),'+')");
}

// The structure factors of the trial structure in the peak table, by the
// recycling step of the phase the run is in.
int recyclingStep(FourierRun& run, int mode, int& stop) {
    // The step works on a copy of the run's words, and only R and the atom count are copied back.
    // After a stop signal neither is, so the run keeps the values of the cycle before.
    RecyclingRun& rcyc = run.recycling;
    RecyclingStepWords w;
    w.subCycle = rcyc.subCycle;
    w.state = rcyc.state;
    w.editFlag = rcyc.editFlag;
    w.set = rcyc.setUsed;
    w.r = rcyc.r;
    w.prevR = rcyc.prevR;
    w.atomCount = rcyc.atomCount;
    w.fragmentAtoms = rcyc.fragment;
    w.dmin = run.dir.dmin;
    w.printLevel = run.dir.printLevel;
    w.verbose = run.dir.verbose;
    w.interpret = &run.interpret;
    w.fixed = &run.fixed;
    const int n = static_cast<int>(rcyc.refl.size());
    // State 0 is the first phase, before any stop signal; from 1 on the other step routine takes
    // over.
    if (rcyc.state == 0)
        rcstp1(mode, rcyc.refl, n, w, stop);
    else
        rcstp2(mode, rcyc.refl, n, w, stop);
    if (stop == 1) return 0;
    rcyc.r = w.r;
    // the interpretation of the next cycle reads the residual of this one
    if (rcyc.r > 0.0) setLastResidual(rcyc.r);
    rcyc.atomCount = w.atomCount;
    return 0;
}

// Listing heads of the recycling (mode 2, before the first sub-cycle).
void mapHeads(const FourierRun& run, int n, double sigm) {
    const RecyclingRun& rcyc = run.recycling;
    // The total is raised to at least 1 to avoid a division by zero. With 450 reflections used out
    // of 1800 the head shows 25 %.
    const int pct = static_cast<int>(std::lround(100.0 * n / std::max(rcyc.total, 1)));
    if (run.dir.verbose) {
        listingWithTitle("(/,/,' ',78('+'),/,/,20X,'***   Fourier recycling section  ***',/,/,9X,20A4)");
        // A negative multiplier says that the cut was an absolute Fo limit, so the threshold is
        // printed instead of a multiple of sigma. The short box below makes the same distinction.
        if (sigm < 0.0)
            listing("(/,10X,I5,' (',I3,'% of total ) reflections used with Fo > ',F8.2,/,/,23X,"
                    "'Step      cycle       residual',/)",
                    {n, pct, rcyc.threshold});
        else
            listing("(/,10X,I5,' (',I3,'% of total ) reflections used with Fo > ',F4.2,' * sigma(Fo)',/,/,23X,"
                    "'Step      cycle       residual',/)",
                    {n, pct, sigm});
    } else if (fourjob.rerunCount <= 0) {
        // This shared end of the format starts with the line feed and closes the box, so both
        // heads below must stop just after their right-hand border and a comma.
        const char* tail =
            "/,2X,'I',2X,'In step B scale factor, atomic coordinates and isotropic',16X,'I',/,2X,'I',2X,"
            "'thermal factors are refined via diagonal matrix.',24X,'I',/,2X,'+',74('-'),'+')";
        if (sigm < 0.0)
            listing(std::string("(2X,'I',I7,' (',I3,'% of total ) reflections used with Fo >',F12.2,11X,'I',") + tail,
                    {n, pct, rcyc.threshold});
        else
            listing(std::string("(2X,'I',I7,' (',I3,'% of total ) reflections used with Fo >',F5.2,' * sigma(Fo)',"
                                "6X,'I',") + tail,
                    {n, pct, sigm});
    }
}

// The best atoms so far (list 30) back into list 15 and the peak table.
void restoreBestAtoms() {
    rst15();
    int n = 0, p = 1, bonds = 0;
    // The count is updated only after a successful read; otherwise the peak table keeps the count
    // it had.
    if (getl15(n, p, bonds) == 0) lists::setPeakCount(n);
}

// The recycling decision of one cycle (modes 2 and up): the peaks of the
// last map become the trial structure, its structure factors are computed
// and the run decides whether to go on. 0 to build the next map, 1 when a
// phase of the run ended, 9 on Break, -1 on an error. The map of an
// accepted cycle and of the last one goes out as the map file.
int recyclingDecision(FourierRun& run, int mode) {
    RecyclingRun& rcyc = run.recycling;
    const FourierSettings& dir = run.dir;
    int n = 0, p = 1, bonds = 0;
    // The trial structure comes from list 15, not from what happens to be in memory, so the caller
    // must have stored the peaks of the last map with putl15 first.
    if (getl15(n, p, bonds) != 0) return -1;
    lists::setPeakCount(n);
    if (rcyc.state == 1 && dir.verbose)
        listing("(/,/,' ',78('+'),/,/,20X,'***   Fourier recycling restarted  ***',/,/,9X,"
                "'  In step B scale factor, atomic coordinates and isotropic',/,13X,"
                "' thermal factors are refined via diagonal matrix.',/,/,23X,'Step      cycle       residual',/)");
    if (rcyc.state >= 1) {
        rcyc.atomCount = pktab.npk;
        // Without edited atoms, every peak that has a code gets one and the same species again:
        // code 201 if the first species has atnum 1 and the radiation is not 2, otherwise 101.
        // Peaks with code 0 stay out.
        if (rcyc.editFlag == 0) {
            const int d = celcon.nsp >= 1 && celcon.atnum[1] == 1 && runctl.radiation != 2 ? 2 : 1;
            for (int i = 1; i <= pktab.npk; ++i)
                if (pktab.code[static_cast<size_t>(i)] != 0) lists::setPeakCode(i, 100 * d + 1);
        }
    }
    int stop = 0;
    if (recyclingStep(run, mode, stop) != 0) return -1;
    // The cycle number runs on across both phases: mode 2 with sub-cycles 0 to 5 gives 1 to 6, and
    // mode 3 with the sub-cycle still at 5 gives 7. rSummary depends on this when it splits the
    // rows after 6.
    if (stop == 0) recordCycleR(rcyc, mode + rcyc.subCycle - 1, 100.0 * rcyc.r);
    // From the first stop signal on, the state counts the decisions made. The value tested below
    // is the one after this increment, despite the name "before".
    if (rcyc.state >= 1) ++rcyc.state;
    const int before = rcyc.state;
    switch (cycleOutcome(mode, rcyc.subCycle, rcyc.rec, before, rcyc.r, rcyc.prevR, stop == 1)) {
        case CycleOutcome::interrupted:
            if (dir.verbose)
                listingWithTitle("(/,/,' ',78('+'),/,/,19X,'***   Final interpretation  ***',/,/,/,/,' ',20A4,/,/)");
            // The atoms in list 15 belong to the cycle just broken off, so the last accepted ones
            // are brought back and modelR takes their R. Atoms and modelR must change together.
            restoreBestAtoms();
            rcyc.modelR = rcyc.prevR;
            setLastResidual(rcyc.modelR);
            return 9;
        case CycleOutcome::last:
            if (dir.verbose)
                listingWithTitle("(/,/,' ',78('+'),/,/,19X,'***   Final interpretation  ***',/,/,/,/,' ',20A4,/,/)");
            // The atoms of this cycle are kept as they stand, so modelR is its own R and nothing
            // is restored.
            rcyc.modelR = rcyc.r;
            if (rcyc.mapExists == 1) putmap(run.map);
            return 1;
        case CycleOutcome::intermediate:
            rcyc.interCycle = rcyc.subCycle + mode - 1;
            if (dir.verbose) listing("(/,/,' ',78('+'),/,/,19X,'***   Intermediate interpretation  ***',/,/)");
            // State 1 switches later cycles to the second step routine, the restart heading and
            // the step word 1000. Returning 1 ends the first phase without building another map.
            rcyc.state = 1;
            return 1;
        case CycleOutcome::rRose:
            if (dir.printLevel > 2) listing("(A,I6)", {listDirectedLine({" r-fac stop %"}), rcyc.state});
            if (dir.verbose)
                listingWithTitle("(/,/,' ',78('+'),/,/,19X,'***   Final interpretation  ***',/,/,/,/,' ',20A4,/,/)");
            // The new atoms are worse than the saved ones, so they are discarded together with
            // their R; modelR falls back to prevR, the value that goes with the saved atoms.
            restoreBestAtoms();
            rcyc.modelR = rcyc.prevR;
            return 1;
        case CycleOutcome::accept:
            break;
    }
    // prevR and the saved copy of list 15 are the fallback of the next cycle and must describe the
    // same atoms, so both are renewed here and nowhere else in the decision.
    rcyc.prevR = rcyc.r;
    rcyc.modelR = rcyc.r;
    sav15();
    // The map in run.map is still the one these atoms came from; recycl replaces its coefficients
    // only after this function returns 0.
    if (rcyc.mapExists == 1) putmap(run.map);
    return 0;
}

}  // namespace

namespace {

// The output section of a recycling cycle: after the recycling's first
// stop signal it runs with the step word 1000.
void cycleOutput(FourierRun& run, int mode, PeakCodes& codes) {
    run.step = run.recycling.state >= 1 ? 1000 : 0;
    outsec(run, codes, mode);
    // The step word is cleared again so that it affects this one output call only.
    run.step = 0;
}

// The final peak list of a run: the output section with the step word 2000.
void finalList(FourierRun& run, const PeakCodes& codes) {
    // The output section gets a copy, so the caller's codes stay as they were.
    PeakCodes c = codes;
    run.step = 2000;
    outsec(run, c, 4);
    run.step = 0;
}

// The peak search of the Sim map in run.map at an interpretation fraction.
int searchSimMap(FourierRun& run, double fraction) {
    run.fraction = fraction;
    int status = 0;
    searchCycle(run, 1, status);
    return status;
}

// The first phase of a run (map step of mode 2): the first pass, then the
// Sim sub-cycles, each a Sim map, its peaks, list 15, the map file and a
// recycling decision. Status as recycl's.
int firstPhase(FourierRun& run, int& count, int n, PeakCodes& codes) {
    RecyclingRun& rcyc = run.recycling;
    int st = 0;
    // This pass judges the peaks of the E-map and leaves the phased reflections in the run, which
    // the first Sim map needs.
    recycl(run, count, 2, st);
    if (st != 0) return st;
    // The first pass counts as one cycle, so n = 3 leaves two sub-cycles; from n = 6 on there are
    // five.
    const int subs = std::min(5, n - 1);
    double fraction = 0.66;
    for (int k = 1; k <= subs; ++k) {
        // The Sim fraction grows from 0.2 to 1.0 over five sub-cycles. The interpretation fraction
        // is a separate value that goes 0.76, 0.86, 0.96 and then 1.0 for the fourth and fifth.
        rcyc.fraction = 0.2 * k;
        rcyc.subCycle = k;
        simmap(run, count, st);
        if (st != 0) return st;
        fraction = k >= 4 ? 1.0 : fraction + 0.1;
        st = searchSimMap(run, fraction);
        if (st != 0) return st;
        rcyc.mapExists = 1;
        cycleOutput(run, 2, codes);
        // Storing the peaks must come before the call of recycl below, which reads them back as
        // the trial structure.
        putl15(pktab.npk, 1);
        putmap(run.map);
        recycl(run, count, 2, st);
        if (st != 0) return st;
    }
    return 0;
}

// One cycle of the second phase (map step of mode c): the coefficients,
// the map and its peaks.
int secondPhaseCycle(FourierRun& run, int& count, int c) {
    int st = 0;
    // The decision concerns the peaks of the previous map. A non-zero status, whether an end,
    // Break or error, leaves before a new map is calculated.
    recycl(run, count, c, st);
    if (st != 0) return st;
    run.fraction = 0.66;
    mapCycle(run, c, st);
    if (st == 0) run.recycling.mapExists = 1;
    return st;
}

// Grid, expansion and scale of the unique coefficients in hand into
// run.map (the grid fineness of the run becomes the one taken); the map
// summary box when asked for. status 9 on Break.
int writeCoefficients(FourierRun& run, const std::vector<UniqueCoefficient>& unique, int mode, bool box, int nInput) {
    MapWork& work = run.map;
    const GridChoice g = mapgrd(fouprm.cell, run.dir.grid, work.maxIndex);
    run.dir.grid = g.fineness;
    if (box) summaryHead(work, nInput, g);
    // An empty function means no polling, so Break can stop the expansion only in the recycling.
    // The summary box is asked for only in mode 1, so an interrupted expansion does not leave it
    // half printed.
    const std::function<bool()> poll = mode >= 2 ? std::function<bool()>(breakRequested) : std::function<bool()>();
    ExpandedCoefficients ex = expandCoefficients(unique, coefficientSymmetry(spaceGroup()), g, work.maxIndex, poll);
    // Leaving here keeps the coefficients, grid and scale of the previous map intact; only the
    // grid fineness has already been updated.
    if (ex.status == 9) return 9;
    work.coefficients = std::move(ex.coefficients);
    work.grid = ex.grid;
    // The largest indices are replaced by those of the expanded set, so they can differ from the
    // list values printed in the head of the box.
    work.maxIndex = ex.maxIndex;
    work.scale = mapScale(ex.sumF);
    if (box) summaryTail(static_cast<int>(work.coefficients.size()), g.fineness, work.scale);
    return 0;
}

}  // namespace

// Selects reflections from list 7, gives them phases and expands them into run.map. In mode 1 the
// phases come from a stored set; in higher modes recyclingDecision works on the same reflections
// and may end the call before any coefficients are built.
void recycl(FourierRun& run, int& count, int mode, int& status) {
    RecyclingRun& rcyc = run.recycling;
    FourierSettings& dir = run.dir;
    status = 0;
    getl1();
    getl2();
    if (getl3() != 0) {
        status = -1;
        return;
    }
    int n7 = 0, nref = 0, nzro = 0, p25 = 0, p26 = 0;
    opnl7(n7, nref, nzro, p25, p26);
    rcyc.total = n7;
    run.map.maxIndex = {rflrun.hmax, rflrun.kmax, rflrun.lmax};
    // The E-map reads the nref reflections given by list 7; later maps read as many as the caller
    // asks for. Both are held within 0 and kMapReflections.
    int n = mode == 1 ? nref : count;
    n = std::clamp(n, 0, kMapReflections);

    MapSelection sel;
    sel.mode = mode;
    sel.sigmaData = rflrun.sigflag != 0;
    sel.sigm = dir.sigm;
    sel.fomi = dir.fomi;
    // The first two modes start from the weak limit of the list. Later modes use the threshold
    // stored by the call before, so rcyc.threshold must survive between cycles.
    sel.threshold = mode <= 2 ? rflrun.weakf : rcyc.threshold;
    sel.test = dir.test;
    sel.modified = p25 != 0;
    sel.scale = rflrun.scale;
    sel.s2coef = fouprm.s2c;
    MapReflections m = mapref(list7Records(n), sel);
    rcyc.threshold = m.threshold;
    rcyc.refl = std::move(m.refl);

    if (mode == 1) {
        // The set must be in place before the triplet step, which extends these phased
        // reflections.
        if (takePhaseSet(run, rcyc.refl) != 0) {
            status = -1;
            return;
        }
        if (!dir.psej) {
            // The triplet estimation extends the set with the next strong
            // reflections; its amplitude threshold becomes the run's "fomi".
            opnl7(n7, nref, nzro, p25, p26);
            const std::vector<NormalizedReflection> all = list7Records();
            int cnt = static_cast<int>(rcyc.refl.size());
            // The -1 marks "no threshold found"; only a positive result replaces dir.fomi, which
            // then takes part in the selection of the next call.
            double stat1 = 0.0, stat2 = 0.0, fomi = -1.0;
            trpwgt(rcyc.refl, all, cnt, stat1, stat2, fomi, dir.printLevel);
            rcyc.refl.resize(static_cast<size_t>(std::max(cnt, 0)));
            if (fomi > 0.0) dir.fomi = fomi;
        }
    } else {
        // The heads appear once, before the first pass; the sub-cycles also run in mode 2 but have
        // a number above 0.
        if (mode == 2 && rcyc.subCycle == 0) mapHeads(run, static_cast<int>(rcyc.refl.size()), m.sigmaMultiplier);
        const int st = recyclingDecision(run, mode);
        if (st != 0) {
            status = st;
            return;
        }
    }

    // Counted afresh because the phase set may have shortened the list and the triplet step
    // changed its length. An empty list ends in an error before a grid is chosen.
    n = static_cast<int>(rcyc.refl.size());
    if (n == 0) {
        listing("(/,' *** error *** no reflections supplied')");
        status = -1;
        return;
    }
    if (mode == 1 && dir.verbose) listing("(/,/,/)");
    const bool box = mode == 1 && (dir.verbose || fourjob.rerunCount <= 0);
    const int st = writeCoefficients(run, phasedCoefficients(rcyc.refl), mode, box, n);
    if (st == 9) {
        status = 9;
        return;
    }
    if (box && dir.verbose) listing("(/,/,'1',78('+'),/,/,12X,'***   E-map interpretation  ***',/,/)");
    if (dir.printMap)
        listing("(/,/,/,13X,'fourier map to be printed from x =  0.0  to',F7.3,',  y =  0.0  to',F7.3,"
                "',  z =  0.0  to',F7.3,/,/,40X,'points underlined if greater than',I5)",
                {dir.limits[0], dir.limits[1], dir.limits[2], dir.level});
    // The caller gets the E-map's reflection count only in mode 1; the first phase hands it back
    // to read as many records.
    if (mode == 1) count = n;
}

void simmap(FourierRun& run, int count, int& status) {
    RecyclingRun& rcyc = run.recycling;
    MapWork& work = run.map;
    status = 0;
    // The cut may change count, which is a local copy here; the caller's number stays the same for
    // the next recycl. The reflections must already carry the phases of the preceding call.
    simcut(rcyc.refl, count, rcyc.fraction);
    const std::vector<UniqueCoefficient> unique = simcof(rcyc.refl, count);
    // Mode 2 is passed so that Break is polled during the expansion.
    if (writeCoefficients(run, unique, 2, false, count) == 9) {
        status = 9;
        return;
    }
    // Replaces the scale that writeCoefficients has just set, so the Sim map is transformed
    // without scaling.
    work.scale = 1.0;
    const SlabMap map = fft3d(work.coefficients, work.grid, static_cast<float>(work.scale), slabWorkSpace, {},
                             platform::defaultThreadCount());
    if (map.status != 0) {
        status = -1;
        return;
    }
    work.rows = map.rows;
}

namespace {

// Number of stored sets of phases (0 without list 16).
int storedSets() {
    // An unreadable list 16 also counts as no sets, so endDecision sees 0 rather than an error.
    if (!listPresent(16)) return 0;
    std::vector<Word> a1(1000), a2(1000);
    int ns = 0;
    if (opnl16(a1, a2, ns) != 0) return 0;
    return ns;
}

// Queues the electron re-run with the best set of the job (and its
// recycle count when that came from cycle 5 or 6).
void queueElectronRerun() {
    // The position in the job queue is noted before jobsav and handed to jobrst at the end, once
    // the new commands have been added.
    const int dirptr = jobq.dirptr;
    int count = 0, ios = 0;
    jobsav(count, ios);
    if (ios != 0) return;
    int st = 0;
    jobadd(count, "%fourier      ", 14, 14, st);
    // The sign of the best set is a flag, not part of its number. With set -3 and code 6 the queue
    // gets "set" with 3 and "recycle" with 6; a positive set gets no recycle line.
    if (st == 0) jobadd(count, formatText("(7hset    ,i5)", {std::abs(fourjob.electronBestSet)}), 12, 12, st);
    if (st == 0 && fourjob.electronBestSet < 0)
        jobadd(count, formatText("(7hrecycle,i5)", {fourjob.electronBestCode}), 12, 12, st);
    if (st != 0) return;
    jobrst(count, dirptr);
}

// 100 x the last R (per cent) into word 27 of the header of list 6.
void residualIntoList6() {
    if (!listPresent(6)) return;
    int times = 0, first = 0, last = 0, hdrlen = 0, length = 0;
    dirget(6, times, first, last, hdrlen, length);
    // A list without a record, or with a header too short for the word, is left untouched.
    if (first <= 0 || hdrlen < lists::l6::kLastR.word) return;
    // The run holds R as a fraction and the list takes per cent, so 0.25 becomes 25. The word
    // number counts from 1, hence the - 1 in the address below.
    std::array<Word, 1> w{Word::ofReal(100.0 * runctl.lastr)};
    dskwrt(first + lists::l6::kLastR.word - 1, w, 1);
    dskfls();
}

}  // namespace

double rSummary(const RecyclingRun& run, int n, bool interrupted, int set) {
    const auto& t = run.rtable;
    // An empty range prints nothing. The format has room for 8 + 12 x 8 = 104 values, more than
    // the 94 that step B can have.
    auto rows = [&](const char* head, int from, int to) {
        std::vector<FVal> v;
        for (int i = from; i <= to; ++i) v.emplace_back(t[static_cast<size_t>(i)]);
        if (!v.empty())
            listing(std::string("('") + head + "',8(F7.2,'%'),12(/,10X,8(F7.2,'%')))", std::span<const FVal>(v));
    };
    const char* setLine = "(/,3X,12('-'),'  Set no. ',I6,2X,20('-'),'  Best R-Factor =',F7.2,'%')";
    // Up to six cycles there is only step A, and the R of cycle n counts as best: n = 4 takes
    // entry 4 and lists entries 1 to 4.
    if (n <= 6) {
        const double best = t[static_cast<size_t>(std::clamp(n, 1, 100))];
        listing(setLine, {set, best});
        rows("   Step A:", 1, std::clamp(n, 0, 100));
        return best;
    }
    // Entry 101 of the table holds the number of the last cycle to list. For n = 100 without
    // Break, the best R is taken one entry earlier: 14 gives entry 13, while the rows still run to
    // 14.
    int m = static_cast<int>(std::lround(t[101]));
    const int e = n == 100 && !interrupted ? 1 : 0;
    int k = m - e;
    // With no earlier entry to take, m = 0 suppresses the rows and entry 1 serves as the best R.
    if (k <= 0) {
        m = 0;
        k = 1;
    }
    const double best = t[static_cast<size_t>(std::clamp(k, 1, 100))];
    listing(setLine, {set, best});
    rows("   Step A:", 1, std::min(m, 6));
    if (m > 6) rows("   Step B:", 7, std::min(m, 100));
    return best;
}

void recyclingRun(FourierRun& run, int recCount, int count, PeakCodes& codes, int& status) {
    RecyclingRun& rcyc = run.recycling;
    status = 0;
    // Only the size of the rec value matters here; 0 returns with status 0 and without calling
    // endrun.
    const int n = std::abs(recCount);
    rcyc.rec = n;
    if (n == 0) return;
    stprog(" Start refining", 15, 0, -1);
    // Saves the E-map's atoms, so that a first cycle that fails or is interrupted has something to
    // return to.
    sav15();
    // The whole first phase counts as loop step 2 and covers six cycles, so n = 10 gives steps 2
    // to 6, that is cycles 7 to 10 for steps 3 to 6.
    const int lastCycle = n <= 6 ? 2 : n - 4;
    // The value is -1 during the first phase, 0 in the second and above 0 once the run is to end.
    // The last step sets it to 1 beforehand; after an earlier end the remaining steps are skipped.
    int cstate = -1;
    bool interrupted = false;
    int c = 2;
    for (; c <= lastCycle; ++c) {
        if (cstate == 1) continue;
        if (c == lastCycle) cstate = 1;
        busycur(1);
        int st = 0;
        if (c == 2)
            st = firstPhase(run, count, n, codes);
        else
            st = secondPhaseCycle(run, count, c);
        if (st == 9) {
            cstate = 1;
            interrupted = true;
            // The result line is written only if the current command has a valid place in the
            // queue.
            const int pos = jobq.curpos;
            if (pos >= 1 && pos <= JobQ::maxcmd)
                setResultLine(formatText("('Set#',I4,'  Final R =',F7.2,'%   ')", {rcyc.setUsed, 100.0 * rcyc.r}));
        } else if (st == 0) {
            // Within the second phase the output section is left out, except in the last step; the
            // peaks are stored regardless, as the next decision needs them.
            if (cstate != 0) cycleOutput(run, 2, codes);
            putl15(pktab.npk, 1);
        } else if (st > 0) {
            ++cstate;
            if (cstate == 0) {
                cycleOutput(run, run.dir.verbose ? 3 : 2, codes);
                // The first phase read only as many records as the E-map had reflections; from
                // here on the cycles read all of list 7.
                count = rcyc.total;
            }
        } else {
            status = -1;
            return;
        }
    }
    const double best = rSummary(rcyc, n, interrupted, rcyc.setUsed);
    if (runctl.radiation == 2) {
        // The best electron result is kept across the sets of the job, so a later set replaces it
        // only with a strictly lower R.
        if (best < fourjob.electronBestR) keepElectronBest(best, rcyc.setUsed, fourjob.electronBestCode);
        const double r5 = rcyc.rtable[5], r6 = rcyc.rtable[6];
        // A better R at cycle 5 or 6 is stored with a negative set number and that cycle as its
        // code. R values of 31 and 29 store 6, and a tie also gives 6. queueElectronRerun reads
        // this sign.
        if (std::min(r5, r6) < fourjob.electronBestR) keepElectronBest(std::min(r5, r6), -rcyc.setUsed, r5 < r6 ? 5 : 6);
        listing("(A,I6,F10.2)", {listDirectedLine({" MINIMI"}), fourjob.electronBestSet, fourjob.electronBestR});
    }
    if (n != 100 && !interrupted) putmap(run.map);
    int done = 1;
    endrun(run, codes, done, status);
}

void endrun(FourierRun& run, PeakCodes& codes, int& done, int& status) {
    RecyclingRun& rcyc = run.recycling;
    status = 0;
    EndInput in;
    in.previousR = rcyc.modelR;
    in.electrons = runctl.radiation == 2;
    in.one = runctl.onefl != 0;
    in.editFlag = rcyc.editFlag;
    in.rerunCount = fourjob.rerunCount;
    in.nsets = storedSets();
    in.mixed = rerunwords.mixed != 0;
    const EndDecision d = endDecision(in);
    // The new count must be stored before the switch, because refour is given fourjob.rerunCount.
    setRerunCount(d.rerunCount);
    // A structure whose residual stays above the limit after the re-runs
    // ends the job in error; one the user kept (a declined re-run, "one",
    // an explicit set) ends ok.
    bool unsolved = false, reported = false;
    // Without a window nobody declines a re-run: one that is not queued
    // means that nothing is left to try.
    const bool declinable = grfgeom.wmode == 1;
    switch (d.action) {
        case EndAction::accept:
            break;
        case EndAction::nextSet: {
            int queued = 0;
            refour(d.rbest, fourjob.rerunCount, queued);
            // Once a re-run is queued, the final interpretation is skipped and done keeps the
            // caller's value.
            if (queued == 1) return;
            unsolved = !declinable;
            break;
        }
        case EndAction::newPhasing: {
            int queued = 0;
            rephase(1, queued);
            if (queued == 1) return;
            // Setting reported as well makes the end of this function return the error status
            // without a second message.
            unsolved = reported = !declinable;
            break;
        }
        case EndAction::electronRerun:
            queueElectronRerun();
            return;
    }

    // Final interpretation.
    listingWithTitle("(/,/,' ',78('+'),/,/,19X,'***   Final interpretation  ***',/,/,/,/,9X,20A4,/,/)");
    int n = 0, p = 1, bonds = 0;
    // The atoms are read again from list 15, which by now holds the kept model, restored if the
    // last cycle was worse.
    if (getl15(n, p, bonds) != 0) {
        status = -1;
        return;
    }
    lists::setPeakCount(n);
    const int printLevel = run.dir.printLevel == 0 ? 2 : run.dir.printLevel;
    const int full = pktab.npk;
    std::vector<int> species(static_cast<size_t>(full));
    std::vector<float> heights(static_cast<size_t>(full));
    // Negative codes lose their sign before interpretation. The peak table counts from 1 and the
    // two vectors from 0, hence the shifted index; species keeps the codes for the steps further
    // down.
    for (int i = 1; i <= full; ++i) {
        lists::setPeakCode(i, std::abs(pktab.code[static_cast<size_t>(i)]));
        species[static_cast<size_t>(i - 1)] = pktab.code[static_cast<size_t>(i)];
        heights[static_cast<size_t>(i - 1)] = pktab.height[static_cast<size_t>(i)];
    }
    const int cut = finalCut(species, heights);
    // The table is shortened for the interpretation only, so pkint works on the first cut peaks;
    // the full count returns below.
    lists::setPeakCount(cut);
    int mode = 4;
    if (pkint(codes, mode, printLevel, run.interpret, run.fixed) != 0) {
        status = -1;
        return;
    }
    // Element 0 of the codes is not used for a peak, so the copy starts at 1 and finalCodes gets a
    // plain list from 0.
    std::vector<int> c(codes.begin() + 1, codes.begin() + 1 + cut);
    finalCodes(c, species, celcon.nsp);
    std::copy(c.begin(), c.end(), codes.begin() + 1);
    lists::setPeakCount(full);
    // Peaks behind the cut stay in the table but are marked with -1 and lose their code, so they
    // are still stored without counting as atoms.
    for (int i = cut + 1; i <= full; ++i) {
        codes[static_cast<size_t>(i)] = -1;
        lists::setPeakCode(i, 0);
    }
    rcyc.state = 2000;
    finalList(run, codes);
    // Peaks that had no code on entry are cleared again after the final list, so a code given by
    // the interpretation does not reach list 15.
    for (int i = 1; i <= full; ++i)
        if (species[static_cast<size_t>(i - 1)] == 0) lists::setPeakCode(i, 0);
    // Must precede residualIntoList6, which takes its value from the run's last R; the last cycle
    // may have had a different one.
    setLastResidual(rcyc.modelR);
    // The command's line tells the R of the model kept, as the end display
    // does, not that of the last cycle.
    if (jobq.curpos >= 1 && jobq.curpos <= JobQ::maxcmd)
        setResultLine(formatText("('Set#',I4,'  Final R =',F7.2,'%   ')", {rcyc.setUsed, 100.0 * rcyc.modelR}));
    if (putl15(pktab.npk, 1) != 0) {
        status = -1;
        return;
    }
    done = 0;
    residualIntoList6();
    // Even an unsolved structure gets its final list, list 15 and R in list 6 first; only then is
    // the error set, so the results remain available.
    if (unsolved && reported) status = -1;
    if (unsolved && !reported)
        reportError(formatText("(' No solution found: the final R =',F7.2,'% stays above',F6.1,'%')",
                           {d.rbest, d.threshold}),
                    status);
}

}  // namespace zix::phasing
