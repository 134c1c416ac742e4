// The recycling steps on the blocks in core: inputs from the peak table,
// the cell content, the space group and the map cell; the results back
// into the peak table, list 15 and the recycling's work arrays.
#include <algorithm>
#include <cmath>

#include "control/runctl.h"
#include "control/section.h"
#include "crystal/speclib.h"
#include "lists/crystal_lists.h"
#include "lists/liststore.h"
#include "lists/peak_list.h"
#include "lists/refl_lists.h"
#include "lists/symmetry.h"
#include "phasing/figures.h"
#include "phasing/interp.h"
#include "phasing/map_coefficients.h"
#include "phasing/recycle.h"
#include "phasing/recycling_steps.h"
#include "screen/brkpol.h"
#include "screen/enddisp.h"
#include "screen/screen.h"
#include "screen/window.h"

using zix::control::listing;
using zix::control::runctl;
using zix::crystal::sitsym;
using zix::crystal::spcdat;
using zix::lists::celcon;
using zix::lists::getl30;
using zix::lists::lblpeak;
using zix::lists::listPresent;
using zix::lists::PeakTable;
using zix::lists::pksav;
using zix::lists::pktab;
using zix::lists::putl15;
using zix::lists::rflrun;
using zix::lists::setPeakB;
using zix::lists::spaceGroup;
using zix::lists::unsetViewOrientation;
using zix::screen::breakRequested;
using zix::screen::drawBreakButton;
using zix::screen::busycur;
using zix::screen::button;
using zix::screen::ctltab;
using zix::screen::cycleln;
using zix::screen::CycleWords;
using zix::screen::dlglev;
using zix::screen::fillrect;
using zix::screen::grfgeom;
using zix::screen::kMaxLevels;
using zix::screen::registerControl;

namespace zix::phasing {

namespace {

// Scattering weight of a species: Z for X-rays, else the value of its
// curve at zero angle.
double scatteringWeight(const SfSpecies& s, int radiation) {
    if (radiation == 0) return s.atnum;
    // At zero angle the exponential terms of the curve are 1, which leaves the constant plus the
    // four amplitudes.
    return s.c + s.a[0] + s.a[1] + s.a[2] + s.a[3];
}

// Gathers the kernel's input as copies, so a step can change its atoms without touching the shared
// peak table.
RecyclingStepInput stepInput(int mode, const std::vector<MapReflection>& refl, int n,
                             const RecyclingStepWords& words) {
    RecyclingStepInput in;
    in.mode = mode;
    in.table = pktab;
    RecsfInput& sf = in.sf;
    // A negative n gives no reflections, and an n beyond the work arrays is cut to their size.
    // Input entry j stays tied to refl[j], which takeResults relies on.
    const int count = std::clamp(n, 0, static_cast<int>(refl.size()));
    sf.refl.resize(static_cast<size_t>(count));
    for (int j = 0; j < count; ++j) {
        const MapReflection& m = refl[static_cast<size_t>(j)];
        SfReflection& r = sf.refl[static_cast<size_t>(j)];
        r.h = m.h;
        r.k = m.k;
        r.l = m.l;
        r.s2 = m.s2;
        // The same field receives the step's amplitude in takeResults, so it must again hold what
        // is to be read as fo before another step starts.
        r.fo = m.amplitude;
        r.e = m.eobs;
        r.refWeight = m.refWeight;
    }
    sf.species = speciesFromContent();
    sf.group = spaceGroup();
    sf.cell = cellFromMapWords();
    sf.polar = spcdat.polar;
    sf.projection = 0;
    sf.scale = sfrun.scale;
    sf.wilsonB = rflrun.bover;
    sf.radiation = runctl.radiation;
    sf.modelEdit = words.editFlag != 0;
    sf.modelWindow = words.modelWindow;
    sf.recyclingState = words.state;
    sf.atomCount = words.atomCount;
    // At least 1, because the next line divides by it.
    const int mg = std::max(generalMultiplicity(sf.group), 1);
    // Atoms expected per general position: 40 in the cell with multiplicity 8 give 5.
    sf.minimumAtoms = static_cast<int>(std::lround(static_cast<double>(expectedAtoms(sf.species, sf.radiation)) / mg));
    sf.trace = words.printLevel > 2;
    sf.threads = defaultThreadCount();
    sf.breakRequested = breakRequested;
    for (const SfSpecies& s : sf.species) in.weight.push_back(scatteringWeight(s, sf.radiation));
    // The content arrays count species from 1 and these vectors from 0, so species j lands at j -
    // 1, where the kernels look it up.
    for (int j = 1; j <= static_cast<int>(sf.species.size()); ++j) {
        in.radius.push_back(celcon.rad[static_cast<size_t>(j)]);
        // Padding before the cut gives exactly two characters: C becomes C and one blank.
        in.symbol.push_back((celcon.sym[static_cast<size_t>(j)] + "  ").substr(0, 2));
    }
    in.fragmentAtoms = words.fragmentAtoms;
    in.r = words.r;
    in.dmin = words.dmin;
    in.printLevel = words.printLevel;
    in.siteCodes = [](const SfAtom& a) {
        int site[144] = {};
        double atom[11] = {a.site.x, a.site.y, a.site.z};
        double result[11] = {};
        int codes[10] = {};
        sitsym(site, atom, result, codes, "", 0, 0, 2);
        // One code for each of x, y and z is passed on; the other arrays serve this call alone.
        return std::array<int, 3>{codes[0], codes[1], codes[2]};
    };
    return in;
}

// Results into the work arrays, the scale word and the listing.
void takeResults(const RecyclingStepInput& in, const RecyclingStepResult& res, int cycle,
                 std::vector<MapReflection>& refl, RecyclingStepWords& words) {
    const RecsfResult& sf = res.sf;
    // Results come back in the order of the input, so only the first n entries are written and the
    // rest of the work arrays stays as it was.
    for (size_t j = 0; j < sf.fc.size(); ++j) {
        MapReflection& m = refl[j];
        m.amplitude = sf.amplitude[j];
        // Without unit weights the reflection keeps the weight it already has.
        if (sf.unitWeights) m.weight = 1.0;
        m.phase = sf.phase[j];
        m.calcPhase = sf.phase[j];
        m.simArg = sf.simArg[j];
        // A reflection with a positive reference weight keeps its Sim weight.
        if (m.refWeight <= 0.0) m.simWeight = sf.simWeight[j];
    }
    // The next step's stepInput reads this scale as its starting value.
    sfrun.scale = sf.scale;
    sfrun.fc = sf.fc;
    // The scale travels with the peak list (list 15).
    lists::setRecyclingScale(static_cast<float>(sf.scale));
    // From here on the residual of the step before is gone from words, which is why runStep saves
    // it first.
    words.r = sf.r;
    words.atomCount = res.atomCount;
    for (const std::string& line : res.lines) listing("(A)", {line});
    RecsfListing li;
    li.printLevel = words.printLevel;
    li.verbose = words.verbose;
    li.cycle = cycle;
    li.atoms = res.atomCount;
    li.peaks = pktab.npk;
    li.minimumAtoms = in.sf.minimumAtoms;
    li.symbol = in.symbol;
    li.modelWindow = words.modelWindow;
    for (const std::string& line : recsfLines(sf, li)) listing("(A)", {line});
}

// The peak table from a step's result.
void putTable(const PeakTable& t) {
    // Heights and the number of peaks are not written back, as the kernels leave both unchanged.
    for (int i = 1; i <= t.npk; ++i) {
        const size_t u = static_cast<size_t>(i);
        lists::setPeakSite(i, t.x[u], t.y[u], t.z[u]);
        lists::setPeakOccupancy(i, t.occ[u]);
        lists::setPeakCode(i, t.code[u]);
        setPeakB(i, t.b[u]);
    }
    // Entry 0 carries the overall B, which the loop from 1 does not reach.
    setPeakB(0, t.b[0]);
}

// The earlier residual comes as an argument because words.r already holds the new one.
void statusLine(const RecyclingStepWords& words, int cycle, int half, double previous) {
    CycleWords cw;
    cw.r = words.r;
    cw.rprev = previous;
    cycleln(words.set, cycle, half, 2, cw);
}

}  // namespace

namespace {

// One step: half 1 the first phase, 2 the second.
void runStep(int half, int mode, std::vector<MapReflection>& refl, int n, RecyclingStepWords& words, int& stop) {
    unsetViewOrientation();
    RecyclingStepInput in = stepInput(mode, refl, n, words);
    // In state 1 no earlier atoms are fetched, and the second kernel skips the carry-over in that
    // state. If list 30 is absent or cannot be read, in.previous stays as it was built.
    if (half == 2 && words.state != 1) {
        int count = 0, first = 1, set = 0, bonds = 0;
        if (listPresent(30) && getl30(count, first, set, bonds) == 0) {
            // the fetch fills the entries; their number is the caller's
            in.previous = pksav;
            in.previous.npk = count;
        }
    }
    const RecyclingStepResult res = half == 1 ? rcstp1Kernel(in) : rcstp2Kernel(in);
    stop = res.stop;
    // Leaving before anything is stored keeps the peak table, refl and words as they were before
    // the interrupted step.
    if (stop == 1) return;
    putTable(res.table);
    // Mode 2 and sub-cycle 3 make cycle 4, the number cycleOutcome compares with rec.
    const int cycle = mode + words.subCycle - 1;
    const double previous = words.r;
    takeResults(in, res, cycle, refl, words);
    if (half == 2) {
        // The interpretation works on the shared peak table, so it has to wait until putTable has
        // stored the refined atoms.
        PeakCodes codes{};
        int interpretMode = 5;
        static const InterpretDirectives kNoDirectives{};
        static const FixedAtoms kNoneFixed{};
        pkint(codes, interpretMode, words.printLevel, words.interpret != nullptr ? *words.interpret : kNoDirectives,
              words.fixed != nullptr ? *words.fixed : kNoneFixed);
    }
    // Labels and list 15 come after the interpretation so that they describe its outcome, and the
    // number of peaks is read anew for the same reason.
    lblpeak(1, pktab.npk);
    putl15(pktab.npk, half == 2 ? 1 : 0);
    drawBreakButton(mode);
    statusLine(words, cycle, half, previous);
}

}  // namespace

// words.r goes in as the current residual and comes out as the one of this step; with stop at 1 it
// is unchanged.
void rcstp1(int mode, std::vector<MapReflection>& refl, int n, RecyclingStepWords& words, int& stop) {
    runStep(1, mode, refl, n, words, stop);
}

// words.state decides whether the atoms of list 30 are carried over, so it must be set before the
// call.
void rcstp2(int mode, std::vector<MapReflection>& refl, int n, RecyclingStepWords& words, int& stop) {
    runStep(2, mode, refl, n, words, stop);
}

}  // namespace zix::phasing
