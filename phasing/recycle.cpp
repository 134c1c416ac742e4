#include "phasing/recycle.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "control/autocont.h"
#include "control/blocks.h"
#include "control/runctl.h"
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
#include "platform/format.h"
#include "platform/text.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "screen/xwevent.h"

namespace zix::phasing {

RecyclingRun rcyc;
RecyclingDirectives rcdir;
MapWork mapwork;
void (*finalListHook)(const PeakCodes& codes) = nullptr;

// Starting state of the recycling words, the directive values the
// coefficients read and the map work records.
[[maybe_unused]] const bool kRecycleResetRegistered = registerBlockReset(BlockOwner::phasing, [] {
    rcyc = RecyclingRun{};
    rcdir = RecyclingDirectives{};
    mapwork = MapWork{};
});

void recordCycleR(int c, double rpercent) {
    if (c < 1 || c > 100) return;
    rcyc.rtable[static_cast<size_t>(c)] = rpercent;
    rcyc.rtable[101] = c;
}

namespace {

// The first n records of list 7 (opened), as read.
std::vector<NormalizedReflection> readNormalized(int n) {
    namespace got = lists::l7::read;
    std::vector<NormalizedReflection> out;
    out.reserve(static_cast<size_t>(std::max(n, 0)));
    std::array<Word, got::kLength> rec{};
    const lists::WordView g(rec);
    for (int i = 0; i < n; ++i) {
        if (nxtl7(rec) != 0) break;
        NormalizedReflection r;
        r.h = g.get(got::kIndex[0]);
        r.k = g.get(got::kIndex[1]);
        r.l = g.get(got::kIndex[2]);
        r.e = g.get(got::kE);
        r.f = g.get(got::kF);
        r.u = g.get(got::kU);
        r.v = g.get(got::kV);
        r.phaseWord = g.get(got::kPhase);
        r.sigma = g.get(got::kSigma);
        out.push_back(r);
    }
    return out;
}

// Weights and phases of the set of phases the E-map takes; -1 after a
// reported error.
int takePhaseSet(std::vector<MapReflection>& refl) {
    if (!listPresent(16)) {
        reportError("No sets of phases available");
        return -1;
    }
    constexpr int kMaxSets = 1000;
    std::vector<Word> a1(kMaxSets), a2(kMaxSets);
    int ns = 0;
    if (opnl16(a1, a2, ns) != 0) return -1;
    std::vector<float> figures;
    for (int k = 0; k < ns; ++k) figures.push_back(a1[static_cast<size_t>(k)].r());
    const SetChoice c = chooseSet(rcdir.set, figures);
    if (c.status != 0) {
        reportError(c.message);
        return -1;
    }
    if (c.lowered) {
        for (int k = 0; k < ns; ++k) a1[static_cast<size_t>(k)] = Word::ofReal(figures[static_cast<size_t>(k)]);
        if (updl16(a1, a2, ns) != 0) return -1;
    }
    rcyc.setUsed = c.rank;
    int slot = a2[static_cast<size_t>(c.rank - 1)].i();
    if (slot < 1 || slot > ns) slot = c.rank;
    const int m = rflrd.l16.m;
    std::vector<Word> fom(11);
    std::vector<float> weights(static_cast<size_t>(std::max(m, 1)));
    std::vector<int> phases(static_cast<size_t>(std::max(m, 1)));
    if (rdset(slot, fom, weights, phases) != 0) return -1;
    const size_t n = std::min(refl.size(), static_cast<size_t>(m));
    refl.resize(n);
    for (size_t j = 0; j < n; ++j) {
        refl[j].weight = weights[j];
        refl[j].phase = phases[j];
    }
    return 0;
}

// The map summary box, the part before the expansion.
void summaryHead(int n, const GridChoice& g) {
    const SpaceGroup& sg = spaceGroup();
    std::string sym(sg.symbol, sg.symbol + 16);
    for (char& ch : sym) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    listing("(2X,'+',74('-'),'+')");
    listing("(2X,'I','  Space group symbol',26X,A16,12X,'I')", {sym});
    listing("(2X,'I',74X,'I')");
    listing("(2X,'I','  Unit cell parameters                      ',3F8.3,'      I',/,2X,'I',"
            "'                                            ',3F8.3,'      I')",
            {fouprm.cell[0], fouprm.cell[1], fouprm.cell[2], fouprm.angdeg[0], fouprm.angdeg[1], fouprm.angdeg[2]});
    listing("(2X,'I',74X,'I')");
    listing("(2X,'I','  Number of grid points along X, Y, Z        ',I7,2I8,6X,'I')", {g.nx, g.ny, g.nz});
    listing("(2X,'I',74X,'I')");
    listing("(2X,'I','  Maximum h, k, l value                      ',I7,2I8,6X,'I')",
            {mapwork.maxIndex[0], mapwork.maxIndex[1], mapwork.maxIndex[2]});
    listing("(2X,'I',74X,'I')");
    listing("(2X,'I','  Number of independent reflections input',13X,I6,14X,'I')", {n});
    listing("(2X,'I',74X,'I')");
}

void summaryTail(int hemisphere, double fineness, double scale) {
    listing("(2X,'I','  Number of reflections in one hemisphere',13X,I6,14X,'I')", {hemisphere});
    listing("(2X,'I',74X,'I')");
    listing("(2X,'I','  Grid spacing (in angstrom) approximately   ',9X,F6.3,14X,'I')", {fineness});
    listing("(2X,'I',74X,'I')");
    listing("(2X,'I','  Scale                                      ',9X,F6.3,14X,'I')", {scale});
    listing("(2X,'+',74('-'),'+')");
}

}  // namespace

// Grid, expansion and scale of the unique coefficients in hand; the map
// summary box when asked for. status 9 on Break.
static int writeCoefficients(const std::vector<UniqueCoefficient>& unique, int mode, bool box, int nInput) {
    const GridChoice g = mapgrd(fouprm.cell, rcdir.grid, mapwork.maxIndex);
    rcdir.grid = g.fineness;
    if (box) summaryHead(nInput, g);
    const std::function<bool()> poll = mode >= 2 ? std::function<bool()>([] { return brkpol() == 1; })
                                                 : std::function<bool()>();
    ExpandedCoefficients ex = expandCoefficients(unique, coefficientSymmetry(spaceGroup()), g, mapwork.maxIndex, poll);
    if (ex.status == 9) return 9;
    mapwork.coefficients = std::move(ex.coefficients);
    mapwork.grid = ex.grid;
    mapwork.maxIndex = ex.maxIndex;
    mapwork.scale = mapScale(ex.sumF);
    if (box) summaryTail(static_cast<int>(mapwork.coefficients.size()), g.fineness, mapwork.scale);
    return 0;
}

void recycl(int& count, int mode, int& status) {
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
    mapwork.maxIndex = {rflrun.hmax, rflrun.kmax, rflrun.lmax};
    int n = mode == 1 ? nref : count;
    n = std::clamp(n, 0, kMapReflections);

    MapSelection sel;
    sel.mode = mode;
    sel.sigmaData = rflrun.sigflag != 0;
    sel.sigm = rcdir.sigm;
    sel.fomi = rcdir.fomi;
    sel.threshold = mode <= 2 ? rflrun.weakf : rcyc.threshold;
    sel.test = rcdir.test;
    sel.modified = p25 != 0;
    sel.scale = rflrun.scale;
    sel.s2coef = fouprm.s2c;
    MapReflections m = mapref(readNormalized(n), sel);
    rcyc.threshold = m.threshold;
    rcyc.refl = std::move(m.refl);

    if (mode == 1) {
        if (takePhaseSet(rcyc.refl) != 0) {
            status = -1;
            return;
        }
    } else {
        // The recycling cycles are not in this build.
        reportError("Fourier recycling is not available in this build of the program", status);
        return;
    }

    n = static_cast<int>(rcyc.refl.size());
    if (n == 0) {
        listing("(/,' *** error *** no reflections supplied')");
        status = -1;
        return;
    }
    if (mode == 1 && rcdir.verbose) listing("(/,/,/)");
    const bool box = mode == 1 && (rcdir.verbose || rcyc.rerunCount <= 0);
    const int st = writeCoefficients(phasedCoefficients(rcyc.refl), mode, box, n);
    if (st == 9) {
        status = 9;
        return;
    }
    if (box && rcdir.verbose) listing("(/,/,'1',78('+'),/,/,12X,'***   E-map interpretation  ***',/,/)");
    if (rcdir.printMap)
        listing("(/,/,/,13X,'fourier map to be printed from x =  0.0  to',F7.3,',  y =  0.0  to',F7.3,"
                "',  z =  0.0  to',F7.3,/,/,40X,'points underlined if greater than',I5)",
                {rcdir.limits[0], rcdir.limits[1], rcdir.limits[2], rcdir.mapLimitsLevel});
    if (mode == 1) count = n;
}

int brkpol() {
    if (grfgeom.wmode != 1 || grfgeom.open != 1) return 0;
    if (xwevent.press.exchange(0) != 1) return 0;
    const int x = xwevent.pressx.load(), y = xwevent.pressy.load();
    if (x < ctltab.x1[1] || x > ctltab.x2[1] || y < ctltab.y1[1] || y > ctltab.y2[1]) return 0;
    button(1, 2, "Break", 5);
    busycur(1);
    return 1;
}

void simmap(int count, int& status) {
    status = 0;
    simcut(rcyc.refl, count, rcyc.fraction);
    const std::vector<UniqueCoefficient> unique = simcof(rcyc.refl, count);
    if (writeCoefficients(unique, 2, false, count) == 9) {
        status = 9;
        return;
    }
    mapwork.scale = 1.0;
    const SlabMap map = fft3d(mapwork.coefficients, mapwork.grid, static_cast<float>(mapwork.scale));
    if (map.status != 0) {
        status = -1;
        return;
    }
    mapwork.rows = map.rows;
}

namespace {

// Number of stored sets of phases (0 without list 16).
int storedSets() {
    if (!listPresent(16)) return 0;
    std::vector<Word> a1(1000), a2(1000);
    int ns = 0;
    if (opnl16(a1, a2, ns) != 0) return 0;
    return ns;
}

// Queues the electron re-run with the best set of the job (and its
// recycle count when that came from cycle 5 or 6).
void queueElectronRerun() {
    const int dirptr = jobq.dirptr;
    int count = 0, ios = 0;
    jobsav(count, ios);
    if (ios != 0) return;
    int st = 0;
    jobadd(count, "%fourier      ", 14, 14, st);
    if (st == 0) jobadd(count, fmtstr("(7hset    ,i5)", {std::abs(rcyc.electronBestSet)}), 12, 12, st);
    if (st == 0 && rcyc.electronBestSet < 0)
        jobadd(count, fmtstr("(7hrecycle,i5)", {rcyc.electronBestCode}), 12, 12, st);
    if (st != 0) return;
    jobrst(count, dirptr);
}

// 100 x the last R (per cent) into word 27 of the header of list 6.
void residualIntoList6() {
    if (!listPresent(6)) return;
    int times = 0, first = 0, last = 0, hdrlen = 0, length = 0;
    dirget(6, times, first, last, hdrlen, length);
    if (first <= 0 || hdrlen < lists::l6::kLastR.word) return;
    std::array<Word, 1> w{Word::ofReal(100.0 * runctl.lastr)};
    dskwrt(first + lists::l6::kLastR.word - 1, w, 1);
    dskfls();
}

}  // namespace

void endrun(PeakCodes& codes, int& done, int& status) {
    status = 0;
    EndInput in;
    in.previousR = rcyc.modelR;
    in.electrons = runctl.radiation == 2;
    in.one = runctl.onefl != 0;
    in.editFlag = rcyc.editFlag;
    in.rerunCount = rcyc.rerunCount;
    in.nsets = storedSets();
    in.mixed = rerunwords.mixed != 0;
    const EndDecision d = endDecision(in);
    rcyc.rerunCount = d.rerunCount;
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
            rerunwords.fourset = rcyc.rerunCount;
            int queued = 0;
            refour(d.rbest, queued);
            if (queued == 1) return;
            unsolved = !declinable;
            break;
        }
        case EndAction::newPhasing: {
            int queued = 0;
            rephase(1, queued);
            if (queued == 1) return;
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
    if (getl15(n, p, bonds) != 0) {
        status = -1;
        return;
    }
    const int printLevel = rcdir.printLevel == 0 ? 2 : rcdir.printLevel;
    const int full = pktab.npk;
    std::vector<int> species(static_cast<size_t>(full));
    std::vector<float> heights(static_cast<size_t>(full));
    for (int i = 1; i <= full; ++i) {
        pktab.code[static_cast<size_t>(i)] = std::abs(pktab.code[static_cast<size_t>(i)]);
        species[static_cast<size_t>(i - 1)] = pktab.code[static_cast<size_t>(i)];
        heights[static_cast<size_t>(i - 1)] = pktab.height[static_cast<size_t>(i)];
    }
    const int cut = finalCut(species, heights);
    pktab.npk = cut;
    int mode = 4;
    if (pkint(codes, mode, printLevel) != 0) {
        status = -1;
        return;
    }
    std::vector<int> c(codes.begin() + 1, codes.begin() + 1 + cut);
    finalCodes(c, species, celcon.nsp);
    std::copy(c.begin(), c.end(), codes.begin() + 1);
    pktab.npk = full;
    for (int i = cut + 1; i <= full; ++i) {
        codes[static_cast<size_t>(i)] = -1;
        pktab.code[static_cast<size_t>(i)] = 0;
    }
    rcyc.state = 2000;
    if (finalListHook) finalListHook(codes);
    for (int i = 1; i <= full; ++i)
        if (species[static_cast<size_t>(i - 1)] == 0) pktab.code[static_cast<size_t>(i)] = 0;
    setLastResidual(rcyc.modelR);
    if (putl15(pktab.npk, 1) != 0) {
        status = -1;
        return;
    }
    done = 0;
    residualIntoList6();
    if (unsolved && reported) status = -1;
    if (unsolved && !reported)
        reportError(fmtstr("(' No solution found: the final R =',F7.2,'% stays above',F6.1,'%')",
                           {d.rbest, d.threshold}),
                    status);
}

}  // namespace zix::phasing
