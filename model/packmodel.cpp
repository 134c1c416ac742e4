/*
 * Moves the stored model between its unexpanded and its packed form. Both packing actions start
 * from the first natoms0 entries, fill the table with images, and then run cellfrm, viewset and
 * bonddst in that order. molrest goes the other way, cutting the table back to the source atoms
 * and putting the saved bonds in place.
 */
#include "model/packmodel.h"

#include <string>
#include <vector>

#include "control/msgout.h"
#include "control/section.h"
#include "lists/peak_list.h"
#include "model/draw.h"
#include "model/load.h"
#include "model/packing.h"
#include "model/store.h"
#include "model/transforms.h"
#include "model/view.h"
#include "screen/screen.h"

namespace zix::model {

namespace {
const std::string kTooMany = " The number of atoms exceeds the allowed maximum.";
}  // namespace

void molpack(int& state, int quiet) {
    screen::busycur(1);
    state = 1;
    // Drops the copies of an earlier packing, so that packing starts from the source atoms.
    molat.natoms = molsym.natoms0;
    const PackingStop stop = packModel();
    // Only a stop among the operator images goes through msgout; a later one leaves just a line on
    // the listing. Both give state 1, and the partly filled table is still given its view and
    // bonds.
    if (stop == PackingStop::operators)
        control::msgout(0, kTooMany, static_cast<int>(kTooMany.size()), 2);
    else if (stop != PackingStop::none)
        control::listing("(a)", {kTooMany});
    state = stop == PackingStop::none ? 0 : 1;
    cellfrm();
    viewset();
    bonddst(quiet == 0 ? 2 : 3);
    screen::busycur(0);
}

void molpack2(int boxsel) {
    const int n0 = molsym.natoms0;
    std::vector<Vec3> frac(static_cast<size_t>(n0));
    std::vector<unsigned char> deleted(static_cast<size_t>(n0));
    for (int i = 1; i <= n0; ++i) {
        // Positions come from the peak list, not from molat. The tables count from 1 and the
        // kernel's spans from 0.
        frac[static_cast<size_t>(i - 1)] = {lists::pktab.x[i], lists::pktab.y[i], lists::pktab.z[i]};
        deleted[static_cast<size_t>(i - 1)] = isDeleted(molat.disprad[i]) ? 1 : 0;
    }
    // The limit leaves room for the nadd extra entries that follow the atoms in the same table.
    const PackingResult r = molpack2(frac, deleted, storedPackingSymmetry(), boxsel, molsym.margin, kMaxEntries - molat.nadd);
    storePackedEntries(r);
    cellfrm();
    viewset();
    bonddst(3);
}

void molrest(int nkeep) {
    // Must run before natoms is cut. With nkeep 10, entry 14 of source atom 3 and radius 0.4 sets
    // the radius of atom 3 to 0.4; of several shown copies the last one wins. Sources outside
    // 1..nkeep are passed over.
    for (int i = nkeep + 1; i <= molat.natoms; ++i) {
        const int s = molat.srcatom[i];
        if (molat.disprad[i] > 0.0 && s >= 1 && s <= nkeep) molat.disprad[s] = molat.disprad[i];
    }
    molat.natoms = nkeep;
    for (int i = 1; i <= nkeep; ++i) {
        molat.xyz[i] = mxv3(molcel.orth, {lists::pktab.x[i], lists::pktab.y[i], lists::pktab.z[i]});
        molat.srcatom[i] = i;
        molat.genop[i] = 1;
    }
    cellfrm();
    // The drawing order still names the copies just dropped: start again from
    // the entries that are left (bondcon sets the same order after the view).
    for (int i = 1; i <= molat.natoms + molat.nadd; ++i) molat.order[i] = i;
    viewset();
    bondcon(2);
    // The saved bonds are the model's own; the user bonds follow them.
    molbnd.nbond = bondsv.nsbond;
    for (int k = 1; k <= bondsv.nsbond; ++k) {
        molbnd.bond1[k] = bondsv.sbond1[k];
        molbnd.bond2[k] = bondsv.sbond2[k];
    }
    appendUserBonds();
}

}  // namespace zix::model
