// The cell-content list 3 from the scattering-factor file: see xenfile.h.
// Kept apart from the file reader so that the reader needs no list store.
#include <string>
#include <vector>

#include "control/runctl.h"
#include "lists/crystal_lists.h"
#include "lists/layout/content.h"
#include "lists/liststore.h"
#include "lists/strfile.h"
#include "lists/workstore.h"
#include "lists/xenfile.h"

using zix::control::runctl;
using zix::control::supfil;

namespace zix::lists {

void putl3(double wavelength, int& status) {
    // Radiation word of the run: 0 X-rays, 2 electrons, anything else neutrons.
    const int radiation = runctl.radiation == 0 ? XenXray : runctl.radiation == 2 ? XenElectron : XenNeutron;
    const int wave = nearestWavelengthLine(wavelength);
    std::vector<std::string> symbols;
    std::vector<double> counts;
    // The species arrays are filled from index 1, while the vectors built here count from 0.
    for (int k = 1; k <= celcon.nsp; ++k) {
        symbols.push_back(celcon.sym[static_cast<size_t>(k)]);
        counts.push_back(static_cast<double>(celcon.ncell[static_cast<size_t>(k)]));
    }
    std::vector<XenSpecies> recs;
    // With clear set, the fields that this radiation does not read are zero in the new list.
    readScatteringFactors(supfil.xen, symbols, counts, wave, radiation, recs, true, status);
    if (status != 0) return;

    const int s = static_cast<int>(recs.size());
    // The list is built at the base of the store. Its first word is noted in i, and all header and
    // record words below are counted from there.
    lstctl.strnxt = lstctl.strbas;
    const int i = lstctl.strnxt;
    lsthdr(3);
    const lists::WordView list = store.view(i);
    list.set(l3::kSpeciesCount, s);
    list.set(l3::kRecordOffset, l3::kHeaderLength);
    list.set(l3::kRecordLength, l3::sp::kLength);
    list.set(l3::kWaveLine, wave);
    list.set(l3::kRadiation, radiation);
    list.set(l3::kWavelength, wavelength);
    list.set(l3::kUnused, 0.0);
    for (int k = 1; k <= s; ++k) speciesToWords(recs[static_cast<size_t>(k - 1)], &list.word(l3::recordWord(k)));
    // The last word of the list is the one before the place where record s + 1 would begin.
    lststo(3, l3::recordWord(s + 1) - 1);
    status = 0;
}

void lsqxen(int& status) {
    status = -1;
    if (lsql3() != 0) return;
    const int f = lstdsc.l3first;
    const int s = lstdsc.nsp;
    const int rec = lstdsc.sprec;
    const lists::WordView list = lsqstore.view(f);
    const double wavelength = list.get(l3::kWavelength);
    const int radiation = list.count(l3::kRadiation);
    int wave = list.count(l3::kWaveLine);
    // A list without a positive wavelength keeps the wavelength line stored in it.
    if (wavelength > 0.0) wave = nearestWavelengthLine(wavelength);

    std::vector<XenSpecies> recs(static_cast<size_t>(s));
    std::vector<std::string> symbols;
    std::vector<double> counts;
    for (int k = 0; k < s; ++k) {
        // Reading each record into recs first, then passing clear as false, is what lets the
        // values not read for this radiation survive. The symbols and cell counts also come from
        // the list, not from celcon.
        speciesFromWords(&lsqstore(rec + l3::sp::kLength * k), recs[static_cast<size_t>(k)]);
        symbols.push_back(recs[static_cast<size_t>(k)].symbol);
        counts.push_back(recs[static_cast<size_t>(k)].ncell);
    }
    readScatteringFactors(supfil.xen, symbols, counts, wave, radiation, recs, false, status);
    // Up to here only copies have been changed, so after an error the loaded list stands as it
    // was.
    if (status != 0) return;

    // The number of species is unchanged, so the sorted records fit exactly over the old ones,
    // though a species may land in another position.
    for (int k = 0; k < s; ++k) speciesToWords(recs[static_cast<size_t>(k)], &lsqstore(rec + l3::sp::kLength * k));
    list.set(l3::kSpeciesCount, s);
    list.set(l3::kWaveLine, wave);
    // Store the list from where it stands in the work store.
    const int save = lstctl.lsqnxt;
    // lsqsto works from lsqnxt, so it is pointed at the list for this call and put back
    // afterwards, whether or not the storing succeeded.
    lstctl.lsqnxt = f;
    status = lsqsto(3, l3::recordWord(s + 1) - 1);
    lstctl.lsqnxt = save;
}

}  // namespace zix::lists
