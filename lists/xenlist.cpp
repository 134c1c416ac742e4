// The cell-content list 3 from the scattering-factor file: see xenfile.h.
// Kept apart from the file reader so that the reader needs no list store.
#include <string>
#include <vector>

#include "control/runctl.h"
#include "lists/crystal_lists.h"
#include "lists/liststore.h"
#include "lists/strfile.h"
#include "lists/workstore.h"
#include "lists/xenfile.h"

namespace zix {

void putl3(double wavelength, int& status) {
    // Radiation word of the run: 0 X-rays, 2 electrons, anything else neutrons.
    const int radiation = runctl.radiation == 0 ? XenXray : runctl.radiation == 2 ? XenElectron : XenNeutron;
    const int wave = xenlin(wavelength);
    std::vector<std::string> symbols;
    std::vector<double> counts;
    for (int k = 1; k <= celcon.nsp; ++k) {
        symbols.push_back(celcon.sym[static_cast<size_t>(k)]);
        counts.push_back(static_cast<double>(celcon.ncell[static_cast<size_t>(k)]));
    }
    std::vector<XenSpecies> recs;
    xenget(supfil.xen, symbols, counts, wave, radiation, recs, true, status);
    if (status != 0) return;

    const int s = static_cast<int>(recs.size());
    lstctl.strnxt = lstctl.strbas;
    const int i = lstctl.strnxt;
    lsthdr(3);
    store(i + 5).setr(s);
    store(i + 6).setr(12.0);
    store(i + 7).setr(22.0);
    store(i + 8).setr(wave);
    store(i + 9).setr(radiation);
    store(i + 10).setr(wavelength);
    store(i + 11).setr(0.0);
    for (int k = 0; k < s; ++k) spcwords(recs[static_cast<size_t>(k)], &store(i + 12 + 22 * k));
    lststo(3, 12 + 22 * s);
    status = 0;
}

void lsqxen(int& status) {
    status = -1;
    if (lsql3() != 0) return;
    const int f = lstdsc.l3first;
    const int s = lstdsc.nsp;
    const int rec = lstdsc.sprec;
    const double wavelength = lsqstore(f + 10).r();
    const int radiation = static_cast<int>(lsqstore(f + 9).r());
    int wave = static_cast<int>(lsqstore(f + 8).r());
    if (wavelength > 0.0) wave = xenlin(wavelength);

    std::vector<XenSpecies> recs(static_cast<size_t>(s));
    std::vector<std::string> symbols;
    std::vector<double> counts;
    for (int k = 0; k < s; ++k) {
        spcread(&lsqstore(rec + 22 * k), recs[static_cast<size_t>(k)]);
        symbols.push_back(recs[static_cast<size_t>(k)].symbol);
        counts.push_back(recs[static_cast<size_t>(k)].ncell);
    }
    xenget(supfil.xen, symbols, counts, wave, radiation, recs, false, status);
    if (status != 0) return;

    for (int k = 0; k < s; ++k) spcwords(recs[static_cast<size_t>(k)], &lsqstore(rec + 22 * k));
    lsqstore(f + 5).setr(s);
    lsqstore(f + 8).setr(wave);
    // Store the list from where it stands in the work store.
    const int save = lstctl.lsqnxt;
    lstctl.lsqnxt = f;
    status = lsqsto(3, 12 + 22 * s);
    lstctl.lsqnxt = save;
}

}  // namespace zix
