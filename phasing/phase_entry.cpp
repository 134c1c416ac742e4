// Entry of the "phase" command: the convergence set-up, the multisolution
// series with its table of stored sets, the phase errors against reference
// phases and the mixed-set queue rewrite.
#include <algorithm>
#include <cstdlib>

#include "control/autocont.h"
#include "control/blocks.h"
#include "control/msgout.h"
#include "control/runctl.h"
#include "control/section.h"
#include "lists/refl_lists.h"
#include "lists/strfile.h"
#include "phasing/convset.h"
#include "phasing/entries.h"
#include "phasing/mixque.h"
#include "phasing/phase_series.h"

using zix::control::BlockOwner;
using zix::control::DirectiveLine;
using zix::control::directiveLines;
using zix::control::registerBlockReset;
using zix::control::rerunwords;
using zix::control::sectionBanner;
using zix::control::sethdr;
using zix::control::setLastResidual;
using zix::control::setMixedSetNumber;
using zix::control::setPhasingStrategy;
using zix::control::stprog;
using zix::lists::deleteListFromDirectory;
using zix::lists::rflrun;

namespace zix::phasing {

namespace {

phasing::PhaseRunWords phaseRun;

// Starting state of the words kept from one phase command to the next.
[[maybe_unused]] const bool kResetRegistered =
    registerBlockReset(BlockOwner::phasing, [] { phaseRun = phasing::PhaseRunWords{}; });

// Re-run words from the directives: "symb" for a magic-integer phasing,
// "rand" with its "maxt" for a random one; a mixed-set phasing keeps them.
void noteStrategy(const phasing::PhaseDirectives& d, bool randomAsked) {
    if (randomAsked)
        setPhasingStrategy(rerunwords.symb, d.maxt);
    else if (d.mixe == 0 && d.numb == 0)
        setPhasingStrategy(d.symb, 0);
}

// Whether the running command's directives ask for random starting sets.
bool randomDirective() {
    for (const DirectiveLine& d : directiveLines())
        if (d.key() == "rand") return true;
    return false;
}

// The convergence set-up's work area as the series takes it.
phasing::PhasingWork seriesWork(const phasing::PhaseSetup& s) {
    phasing::PhasingWork w;
    w.problem = phasing::phaseProblem(s);
    w.start.iz = s.state;
    w.start.alfest = s.phase;
    w.start.wgt = s.weight;
    w.start.nant = s.nant;
    w.start.norig = s.origin.nfix;
    w.hkl = s.hkl;
    if (s.known) {
        w.refphi.assign(static_cast<size_t>(s.nref) + 1, 0);
        for (int r = 1; r <= s.nref; ++r) {
            int ph = s.ref[static_cast<size_t>(r)] % 360;
            if (ph < 0) ph += 360;
            w.refphi[static_cast<size_t>(r)] = ph == 0 ? 360 : ph;
        }
    }
    w.seminvariants = phasing::semref(s);
    if (s.dir.psiZero != 0) phasing::loadPsiZero(w.problem, phasing::list7Records());
    w.dirs = s.dir;
    w.seed = s.seed;
    w.partial = rflrun.partial != 0.0f;
    return w;
}

}  // namespace

void phase(int& status) {
    stprog(" Compute convergence map", 24, 0, -1);
    sectionBanner(
        "(/,/,/,A1,78('+'),/,/,' ZIX97 : Phase routine',43X,'Release  97.01',/,/,' ',20A4,/,' ',78('+'),/,/,20X,"
        "'***   converge / diverge  section   ***',/)");
    deleteListFromDirectory(15);
    setLastResidual(-1.0);
    const bool randomAsked = randomDirective();
    phasing::ConvsetResult set = phasing::convsetSection(status, phaseRun);
    if (status < 0) return;
    sethdr(5, 1, status);
    if (status < 0) return;
    const phasing::PhasingWork work = seriesWork(set.setup);
    noteStrategy(work.dirs, randomAsked);
    setMixedSetNumber(work.dirs.numb);
    const phasing::SetRanking ranking = phasing::runSeries(work, status);
    if (status < 0) return;
    if (!work.refphi.empty()) phasing::seterr(work, ranking);
    if (work.dirs.mixe == 1) mixque();
}

}  // namespace zix::phasing
