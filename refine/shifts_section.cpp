// The shift step on the work store: the blocks of the layout, the atoms of
// list 5 and the parameter map handed to the kernel, its results written
// back and list 5 stored.
#include "refine/shifts_section.h"

#include <cmath>
#include <string>
#include <vector>

#include "lists/crystal_lists.h"
#include "lists/layout/atoms.h"
#include "lists/strfile.h"
#include "lists/workstore.h"
#include "control/section.h"
#include "platform/format.h"
#include "platform/text.h"
#include "refine/block_layout.h"
#include "refine/lsqrun.h"
#include "refine/parmap.h"
#include "refine/shifts.h"
#include "refine/work_lists.h"
#include "refine/shifts_listing.h"

using zix::control::reportError;
using zix::lists::lsqsto;
using zix::platform::formatText;
using zix::platform::trimmed;
using zix::lists::lstctl;
using zix::lists::lstdsc;
using zix::lists::setWorkStoreNext;

namespace zix::refine {
namespace {

namespace l5 = lists::l5;

// Word numbers within an atom record, beside those that the l5 layout names.
constexpr lists::RealWord kRefinedMark{13};
// Slots count from 1 here, so slot 1 is word 21. Callers with a 0-based j pass j + 1.
constexpr lists::RealWord kEsd(int slot) { return lists::RealWord{20 + slot}; }
// k is 0 for the scale and 1 for the overall B: two and three words after the scale itself.
constexpr lists::RealWord kOverallEsd(int k) { return lists::RealWord{l5::kScale.word + 2 + k}; }

// Copies the atoms out of the work store. The kernel changes only these copies, so list 5 stays as
// it was until lsqshf writes them back.
std::vector<ShiftAtom> loadAtoms() {
    std::vector<ShiftAtom> atoms;
    const int n = loadedList5().count(l5::kAtomCount);
    for (int k = 1; k <= n; ++k) {
        const lists::WordView a = loadedAtom(k);
        ShiftAtom s;
        s.label = l5::atom::label(a);
        s.symbol = a.get(l5::atom::kSymbol);
        s.serial = a.get(l5::atom::kSerial);
        for (int j = 0; j < kSlots; ++j) {
            s.p[static_cast<size_t>(j)] = a.get(l5::atom::kParams[j]);
            s.esd[static_cast<size_t>(j)] = a.get(kEsd(j + 1));
        }
        s.refinedMark = a.get(kRefinedMark);
        atoms.push_back(s);
    }
    return atoms;
}


}  // namespace

std::vector<ShiftParam> layoutParameters() {
    std::vector<ShiftParam> out;
    for (const ParamRef& p : lsqlay.params) out.push_back({p.atom, p.slot});
    return out;
}

std::vector<int> layoutBlockSizes() {
    std::vector<int> out;
    // The last entry of lsqlay.blocks is left out: three entries give two sizes. Writing b + 1 on
    // the left also keeps an empty layout from wrapping below zero.
    for (size_t b = 0; b + 1 < lsqlay.blocks.size(); ++b) out.push_back(lsqlay.blocks[b].count);
    return out;
}

// Runs in a fixed order: gather the input, form the shifts on copies, list them, check them, write
// them to the work store, and last store list 5. A singular matrix, too few reflections or a
// non-finite value leaves before the first write. An impossible coordinate shift leaves after the
// work copy has changed but before the list is stored.
int lsqshf(int table, float& alarm, const std::vector<std::vector<double>>& normal) {
    (void)table;
    const ParameterMap map = loadedParameterMap();
    std::vector<ShiftAtom> atoms = loadAtoms();

    // The blocks' words in single precision, as the normal matrices are kept.
    std::vector<std::vector<float>> words;
    ShiftInput in;
    const std::vector<int> sizes = layoutBlockSizes();
    for (size_t b = 0; b < sizes.size(); ++b) {
        const int n = sizes[b];
        // Room for the packed triangle and the right-hand side: n = 3 needs 6 + 3 = 9 words. Words
        // that normal does not supply stay zero.
        std::vector<float> w(static_cast<size_t>(packedLength(n) + n), 0.0f);
        if (b < normal.size())
            for (size_t i = 0; i < w.size() && i < normal[b].size(); ++i) w[i] = static_cast<float>(normal[b][i]);
        words.push_back(std::move(w));
    }
    for (size_t b = 0; b < sizes.size(); ++b) in.blocks.push_back({sizes[b], words[b]});
    in.params = layoutParameters();
    in.map = &map;
    in.m = lsqres.minimisation;
    in.n = lsqres.used;
    in.dampCoord = lsqrun.dampCoord;
    in.dampOther = lsqrun.dampOther;
    in.firstCycle = lsqrun.passCount == 1;
    in.cyclesLeft = lsqrun.cyclesLeft;
    in.alarm = alarm;
    in.g = loadedMetric();
    in.c = loadedS2Coefficients();
    // Local copies again, for the kernel to update. They reach list 5 only after the finite check.
    float scale = loadedList5().get(l5::kScale), overallB = loadedList5().get(l5::kOverallB);
    std::array<float, 2> overallEsd = {loadedList5().get(kOverallEsd(0)), loadedList5().get(kOverallEsd(1))};
    const ShiftResult r = formShifts(in, atoms, scale, overallB, overallEsd);
    // Comes before the status tests, so that a failed step is listed and its error reported too.
    listShifts(r, atoms, lsqrun.verbosity, in.n, static_cast<int>(in.params.size()));
    // The threshold goes back to the caller on every path, failures included.
    alarm = r.alarm;
    if (r.status == -1) {
        lsqrun.cyclesLeft = 0;
        return -1;
    }
    // Shifts that are not finite are not applied.
    bool finite = std::isfinite(scale) && std::isfinite(overallB);
    // One infinite or NaN parameter in any atom is enough to reject the whole step.
    for (const ShiftAtom& a : atoms)
        for (float p : a.p) finite = finite && std::isfinite(p);
    if (!finite) {
        // With no cycles left the refinement ends here, and the work store still holds the old
        // parameters.
        lsqrun.cyclesLeft = 0;
        reportError(" Shifts that are not finite: the refinement stops, list 5 is not stored");
        return kShiftsNotFinite;
    }
    lsqres.maxShiftRatio = r.maxRatio;
    lsqres.meanShiftRatio = r.meanRatio;
    lsqres.goof[0] = r.goof;
    loadedList5().set(l5::kScale, scale);
    loadedList5().set(l5::kOverallB, overallB);
    loadedList5().set(kOverallEsd(0), overallEsd[0]);
    loadedList5().set(kOverallEsd(1), overallEsd[1]);
    // One code per atom, 0 for those not modified. m.atom counts from 1, hence the subtraction.
    std::vector<int> codes(atoms.size(), 0);
    for (const ModifiedAtom& m : r.modified) codes[static_cast<size_t>(m.atom - 1)] = m.code;
    for (size_t k = 0; k < atoms.size(); ++k) {
        const lists::WordView a = loadedAtom(static_cast<int>(k) + 1);
        for (int j = 0; j < kSlots; ++j) {
            a.set(l5::atom::kParams[j], atoms[k].p[static_cast<size_t>(j)]);
            a.set(kEsd(j + 1), atoms[k].esd[static_cast<size_t>(j)]);
        }
        a.set(kRefinedMark, atoms[k].refinedMark);
        // After a negative status the word holds the atom's code. A good step clears it, so no
        // code from an earlier step remains.
        a.set(l5::atom::kSelected, r.status < 0 ? codes[k] : 0);
    }
    if (r.status == -2) {
        // Said on the listing only at verbosity 1 and above; the stop is an
        // error whatever the verbosity.
        std::string names;
        // Only negative codes are named; atoms modified with other codes do not appear in the
        // error.
        for (const ModifiedAtom& m : r.modified)
            if (m.code < 0) names += " " + trimmed(atoms[static_cast<size_t>(m.atom - 1)].label);
        reportError(formatText("(' Coordinate shift above 1.0 for',A,': the refinement stops, list 5 is not stored')", {names}));
    }
    if (r.status < 0) return r.status;
    // lsqsto writes from the next-word position, so that is moved to the start of list 5 for the
    // call and then put back. Without the restore, a later load would land on top of the lists
    // already in the store.
    const int save = lstctl.lsqnxt;
    setWorkStoreNext(lstdsc.l5first);
    lsqsto(5, lstdsc.l5len);
    setWorkStoreNext(save);
    return r.status;
}

}  // namespace zix::refine
