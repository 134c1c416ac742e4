/*
 * Applies bond additions and deletions to picked atoms and carries them through to the stored atom
 * list. The bond table in molbnd is copied into a BondList, edited there and written back. The
 * saved bonds in bondsv, which describe the unexpanded model, are then brought up to date, by way
 * of source atoms when the model is packed. putcon must run after that, because for a packed model
 * it takes its bonds from bondsv. Last, the atom list is fetched, edited and put back.
 */
#include "model/bondedit.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "control/msgout.h"
#include "lists/peak_list.h"
#include "model/picks.h"
#include "model/select.h"
#include "model/store.h"
#include "platform/format.h"
#include "refine/model_edit.h"

namespace zix::model {

namespace {

const std::string kTableFull = " The bond table is full: no further bond can be added.";

// A bond has no direction, so (3, 8) and (8, 3) are the same bond.
bool joins(const BondPair& b, const BondPair& p) {
    return (b[0] == p[0] && b[1] == p[1]) || (b[0] == p[1] && b[1] == p[0]);
}

// The last nubond entries of the table are the frame bonds; what stands before them is the model's
// own.
int ownCount() { return std::max(0, molbnd.nbond - molbnd.nubond); }

// The working list of the bond table, the frame bonds last; it may fill
// the table up to the terminator below the user-bond area.
BondList workingList() {
    BondList list;
    const int own = ownCount();
    for (int k = 1; k <= molbnd.nbond; ++k)
        (k <= own ? list.own : list.frame).push_back({molbnd.bond1[k], molbnd.bond2[k]});
    // With bondlim 1000 and nubond 10 the room is 989: ten entries belong to the user bonds and
    // one to the terminator.
    list.room = std::max(0, molbnd.bondlim - molbnd.nubond - 1);
    return list;
}

void storeWorkingList(const BondList& list) {
    int k = 0;
    // Own bonds are written first, which keeps the frame bonds at the end where ownCount expects
    // them.
    for (const auto* part : {&list.own, &list.frame})
        for (const BondPair& b : *part) {
            ++k;
            molbnd.bond1[k] = b[0];
            molbnd.bond2[k] = b[1];
        }
    molbnd.nbond = k;
}

// The saved bonds of the unexpanded model; they must leave room for the
// copies of the user bonds behind them.
BondList savedList() {
    BondList list;
    for (int k = 1; k <= bondsv.nsbond; ++k) list.own.push_back({bondsv.sbond1[k], bondsv.sbond2[k]});
    // The user bonds are counted twice, once for their own area and once for the copies: bondlim
    // 1000 and nubond 10 leave 979.
    list.room = std::max(0, molbnd.bondlim - 2 * molbnd.nubond - 1);
    return list;
}

void storeSaved(const std::vector<BondPair>& own) {
    bondsv.nsbond = static_cast<int>(own.size());
    for (int k = 1; k <= bondsv.nsbond; ++k) {
        bondsv.sbond1[k] = own[static_cast<size_t>(k - 1)][0];
        bondsv.sbond2[k] = own[static_cast<size_t>(k - 1)][1];
    }
}

// A packed model has more atoms than the unexpanded one, the surplus being copies.
bool packed() { return molat.natoms > molsym.natoms0; }

}  // namespace

std::vector<BondPair> pickedPairs(std::span<const int> picks) {
    std::vector<BondPair> pairs;
    // Testing k + 1 against the size also holds for an empty list, where size - 1 would wrap
    // around. Picks 4, 7, 7, 7, 9 give the single pair (4, 7).
    for (size_t k = 0; k + 1 < picks.size(); k += 2)
        if (picks[k] != picks[k + 1]) pairs.push_back({picks[k], picks[k + 1]});
    return pairs;
}

BondEditResult addBonds(BondList& list, std::span<const BondPair> pairs) {
    BondEditResult r;
    for (const BondPair& p : pairs) {
        // The first refusal ends the loop, so the pairs added are the first r.changed ones.
        // bondedt depends on this to know which pairs were taken.
        if (static_cast<int>(list.own.size() + list.frame.size()) >= list.room) {
            r.full = true;
            break;
        }
        list.own.push_back(p);
        ++r.changed;
    }
    return r;
}

BondEditResult deleteBonds(BondList& list, std::span<const BondPair> pairs) {
    BondEditResult r;
    for (const BondPair& p : pairs) {
        for (auto* part : {&list.own, &list.frame}) {
            // Own bonds are searched before frame bonds, and one bond at most goes for each pair.
            // If the same bond is listed twice, the second entry stays.
            const auto it = std::find_if(part->begin(), part->end(), [&](const BondPair& b) { return joins(b, p); });
            if (it == part->end()) continue;
            part->erase(it);
            ++r.changed;
            break;
        }
    }
    return r;
}

void bondedt(int mode, int n, std::span<const int> picks) {
    const bool add = std::abs(mode) == 5;
    const std::vector<BondPair> pairs = pickedPairs(picks);
    BondList work = workingList();
    const BondEditResult r = add ? addBonds(work, pairs) : deleteBonds(work, pairs);
    storeWorkingList(work);
    if (r.full) control::msgout(0, kTableFull, static_cast<int>(kTableFull.size()), 2);
    const std::string text = platform::formatText(
        add ? "(I4,'  bond(s) have been added  ')" : "(I4,'  bond(s) have been deleted')", {r.changed});
    setModelStatus(text);

    if (packed()) {
        // The picks are copies: their source atoms carry the bond in the
        // unexpanded model (the pairs the working list took, when adding).
        const size_t taken = add ? static_cast<size_t>(r.changed) : pairs.size();
        std::vector<BondPair> sources;
        for (size_t k = 0; k < taken; ++k) {
            const BondPair s{molat.srcatom[pairs[k][0]], molat.srcatom[pairs[k][1]]};
            // Two copies of one atom have the same source and would join it to itself; they are
            // left out, as are atoms with a source number below 1.
            if (s[0] != s[1] && s[0] >= 1 && s[1] >= 1) sources.push_back(s);
        }
        BondList saved = savedList();
        if (add)
            addBonds(saved, sources);
        else
            deleteBonds(saved, sources);
        storeSaved(saved.own);
    } else if (n == molat.natoms) {
        // Only the own bonds are saved, without the frame bonds.
        storeSaved(work.own);
    }

    putcon();
    int status = 0;
    refine::getmod(status);
    // The bond tables and the connectivity list have already changed when this returns; only the
    // atom list edit and the change mark are left undone.
    if (status != 0) return;
    refine::atmedt(0, 100, "", 0, {});
    refine::putmod();
    molview.modchg = 1;
}

void bondedt(int mode, int n) { bondedt(mode, n, pickedEntries()); }

void putcon() {
    std::vector<BondPair> own;
    // The working table of a packed model also holds bonds between copies, whose numbers do not
    // belong to the unexpanded model, so the saved bonds are used there.
    if (packed()) {
        own = savedList().own;
    } else {
        for (int k = 1; k <= ownCount(); ++k) own.push_back({molbnd.bond1[k], molbnd.bond2[k]});
    }
    // Bonds beyond the capacity of the connectivity list are dropped from the end.
    const int m = std::min<int>(static_cast<int>(own.size()), lists::Connectivity::kMaxBonds);
    lists::setBondCount(m);
    for (int k = 1; k <= m; ++k) lists::setBond(k, own[static_cast<size_t>(k - 1)][0], own[static_cast<size_t>(k - 1)][1], 1);
}

}  // namespace zix::model
