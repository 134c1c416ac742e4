/*
 * Carries changes of the displayed model into the stored atom list and loads the model again from
 * it. molput takes the user's edits, and regroup takes the coordinates of a new peak
 * interpretation. Both work on the unexpanded model and follow one order: make sure list 5 exists,
 * open it with getmod, edit it by position through atmedt, close with operation 100, store it with
 * putmod, then call molload. The peak table is shared state that both change along the way, so
 * values needed later are copied first.
 */
#include "model/writeback.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "crystal/datsec.h"
#include "lists/liststore.h"
#include "lists/peak_list.h"
#include "lists/workstore.h"
#include "model/load.h"
#include "model/packmodel.h"
#include "model/store.h"
#include "model/thermal.h"
#include "phasing/interp.h"
#include "platform/seam.h"
#include "refine/model_edit.h"

namespace zix::model {

namespace {

// Gives the closing call of molput a target when no session is installed.
void batchEdexec() {}
const WriteBackServices kBatchWriteBack{batchEdexec};
platform::Seam<WriteBackServices> g_writeBack{kBatchWriteBack};

std::string labelOf(int i) { return std::string(molat.label[i].begin(), molat.label[i].end()); }

// B is passed in because the callers keep it in different places: molput uses molther.bval,
// regroup the peak table.
std::array<double, 6> tableValues(int i, double b) {
    const auto u = static_cast<size_t>(i);
    return {lists::pktab.x[u], lists::pktab.y[u], lists::pktab.z[u], lists::pktab.height[u], lists::pktab.occ[u], b};
}

// The model brought back to its unexpanded form when it is packed.
void unexpand() {
    if (molat.natoms != molsym.natoms0) molrest(molsym.natoms0);
}

// List 5 made from the peak table when the structure file has none.
void ensureAtomList() {
    // An existing list is left alone; otherwise the work store is started before the list is
    // built. Callers need this done before getmod.
    if (lists::listPresent(5)) return;
    lists::startWorkStore();
    lists::mkl5();
}

}  // namespace

void installWriteBackServices(const WriteBackServices* services) { g_writeBack.install(services); }

void edexec() { g_writeBack().edexec(); }

WriteBackPlan planWriteBack(std::span<const WriteBackAtom> atoms) {
    WriteBackPlan plan;
    int gone = 0;
    for (size_t k = 0; k < atoms.size(); ++k) {
        const WriteBackAtom& a = atoms[k];
        const int i = static_cast<int>(k) + 1;
        WriteBackStep s;
        if (a.code == 0) {
            s.action = WriteBackAction::drop;
            ++gone;
        } else {
            // A removed atom still uses up a position, since it is marked in place in the list,
            // while newNumber skips it. For kept, no species, deleted, kept, the positions are 1,
            // 0, 2, 3 and the new numbers 1, 0, 0, 2.
            s.position = ++plan.positions;
            if (a.deleted) {
                s.action = WriteBackAction::remove;
                ++gone;
            } else {
                s.action = WriteBackAction::keep;
                s.newNumber = i - gone;
            }
        }
        plan.steps.push_back(s);
    }
    return plan;
}

std::vector<BondPair> renumberBonds(std::span<const BondPair> bonds, std::span<const int> newNumber) {
    std::vector<BondPair> kept;
    const int n = static_cast<int>(newNumber.size());
    for (const BondPair& b : bonds) {
        // The range test must precede the lookup, as atom numbers serve as indices. With new
        // numbers 1, 0, 0, 2 the bond 1-4 becomes 1-2, while 1-3 is left out.
        if (b[0] < 1 || b[0] > n || b[1] < 1 || b[1] > n) continue;
        const int m1 = newNumber[static_cast<size_t>(b[0] - 1)], m2 = newNumber[static_cast<size_t>(b[1] - 1)];
        if (m1 > 0 && m2 > 0) kept.push_back({m1, m2});
    }
    return kept;
}

void molput(int /*n*/) {
    molrest(molsym.natoms0);
    const int n0 = std::min(molsym.natoms0, lists::kMaxPeaks);

    // Bond marks: an atom without a bond keeps a negative species code.
    std::vector<BondPair> own;
    // The last nubond entries of the bond table are not carried over. The copy keeps the old atom
    // numbers until renumberBonds translates them.
    for (int k = 1; k <= std::max(0, molbnd.nbond - molbnd.nubond); ++k) own.push_back({molbnd.bond1[k], molbnd.bond2[k]});
    // All codes are made negative first and those of bonded atoms positive again after, so 600
    // ends as -600 only without a bond. A code of 0 stays 0 and still means drop in the plan.
    for (int i = 1; i <= n0; ++i) lists::setPeakCode(i, -std::abs(lists::pktab.code[static_cast<size_t>(i)]));
    for (const BondPair& b : own)
        for (int a : b)
            if (a >= 1 && a <= n0) lists::setPeakCode(a, std::abs(lists::pktab.code[static_cast<size_t>(a)]));

    const std::vector<std::array<double, 6>> bij = ellset();
    ensureAtomList();
    int status = 0;
    refine::getmod(status);
    // On failure the list is neither edited nor stored and the model is not reloaded, but the sign
    // marks above are already set.
    if (status != 0) return;

    std::vector<WriteBackAtom> atoms(static_cast<size_t>(n0));
    for (int i = 1; i <= n0; ++i)
        atoms[static_cast<size_t>(i - 1)] = {lists::pktab.code[static_cast<size_t>(i)], isDeleted(molat.disprad[i]),
                                             molwrk.probflag[i] == 1, molwrk.editcode[i]};
    const WriteBackPlan plan = planWriteBack(atoms);
    std::vector<int> newNumber(static_cast<size_t>(n0));
    for (int i = 1; i <= n0; ++i) {
        const WriteBackStep& s = plan.steps[static_cast<size_t>(i - 1)];
        newNumber[static_cast<size_t>(i - 1)] = s.newNumber;
        if (s.action == WriteBackAction::drop) continue;
        const int p = s.position;
        if (s.action == WriteBackAction::remove) {
            refine::atmedt(p, 2, "", 0, {});
            continue;
        }
        const auto u = static_cast<size_t>(i);
        const double b = molther.bval[u];
        // An atom whose anisotropic parameters failed gets only its B here, and the test further
        // down keeps those parameters from being written.
        if (molwrk.probflag[i] == 1) refine::atmedt(p, 3, "", 0, {0.0, 0.0, 0.0, 0.0, 0.0, b});
        if (molwrk.editcode[i] != 0) {
            // The absolute value removes the bond mark before the species is taken: -612 gives 6
            // by integer division.
            refine::atmedt(p, 0, labelOf(i), std::abs(lists::pktab.code[u]) / 100, tableValues(i, b));
            if (molther.bmark[u] > 0.0 && molwrk.probflag[i] != 1) refine::atmedt(p, 7, "", 0, bij[u]);
        }
        // The table keeps pace with the list.
        if (p != i) {
            // Moving entries down in place works because p never exceeds i and i ascends: an entry
            // is read before a later atom can overwrite it.
            lists::setPeakEntry(p, lists::pktab.x[u], lists::pktab.y[u], lists::pktab.z[u], lists::pktab.height[u],
                                lists::pktab.occ[u], lists::pktab.code[u]);
            lists::setPeakB(p, lists::pktab.b[u]);
            lists::setPeakLabel(p, lists::pklab.lab[u]);
        }
    }
    lists::setPeakCount(plan.positions);

    // Bonds take the numbers that hold once deleted atoms are gone, not the list positions used
    // for the edits. Any beyond kMaxBonds are cut from the end.
    const std::vector<BondPair> kept = renumberBonds(own, newNumber);
    const int m = std::min<int>(static_cast<int>(kept.size()), lists::Connectivity::kMaxBonds);
    lists::setBondCount(m);
    for (int k = 1; k <= m; ++k) lists::setBond(k, kept[static_cast<size_t>(k - 1)][0], kept[static_cast<size_t>(k - 1)][1], 1);

    refine::atmedt(0, 100, "", 0, {});
    refine::putmod();
    molload(1);
    viewset();
    bondcon(1);
    // The change flag is cleared before the queued directives run, so a change they record is not
    // wiped out.
    molview.modchg = 0;
    edexec();
}

void regroup() {
    unexpand();
    const int m = std::clamp(lists::pktab.npk, 0, lists::kMaxPeaks);
    std::vector<int> saved(static_cast<size_t>(m) + 1);
    // The species codes are saved before pkint runs, because they are put back afterwards for
    // every peak it did not neglect.
    for (int i = 1; i <= m; ++i) saved[static_cast<size_t>(i)] = lists::pktab.code[static_cast<size_t>(i)];
    const phasing::FixedAtoms none{};
    ensureAtomList();

    // The count -1 is a marker, not a number of bonds; molwin tests for the same value to choose
    // bonddst over bondcon.
    lists::setBondCount(-1);
    phasing::PeakCodes codes{};
    int mode = 4;
    if (phasing::pkint(codes, mode, crystal::datcom.prtlev, phasing::InterpretDirectives{}, none) != 0) return;
    // Species and labels stay; a peak the interpretation neglected loses its species.
    for (int i = 1; i <= m; ++i)
        lists::setPeakCode(i, codes[static_cast<size_t>(i)] == phasing::kNeglectedPeak ? 0 : saved[static_cast<size_t>(i)]);

    int status = 0;
    refine::getmod(status);
    if (status != 0) return;
    for (int i = 1; i <= m; ++i) {
        const auto u = static_cast<size_t>(i);
        if (lists::pktab.code[u] == 0) continue;
        refine::atmedt(i, 0, lists::pklab.lab[u], std::abs(lists::pktab.code[u]) / 100, tableValues(i, lists::pktab.b[u]));
        // The count is tested before the flag, so peaks beyond the anisotropic table are not
        // looked up in it.
        if (i <= phasing::pkaniso.count && phasing::pkaniso.flag[u] > 0.0f) {
            std::array<double, 6> b{};
            for (size_t q = 0; q < 6; ++q) b[q] = phasing::pkaniso.b[u][q];
            refine::atmedt(i, 7, "", 0, b);
        }
    }
    refine::atmedt(0, 100, "", 0, {});
    refine::putmod();
    molload(1);
}

}  // namespace zix::model
