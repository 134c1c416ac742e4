// The entries of the automatic conditions: the lists fetched into the work
// store, the sites from the special-positions library, list 12 stored.
#include <algorithm>

#include "control/runctl.h"
#include "crystal/speclib.h"
#include "lists/crystal_lists.h"
#include "lists/layout/atoms.h"
#include "lists/layout/content.h"
#include "lists/strfile.h"
#include "lists/workstore.h"
#include "refine/conditions.h"
#include "refine/defcon.h"
#include "refine/parmap.h"
#include "platform/text.h"

using zix::control::runctl;
using zix::crystal::sitnam;
using zix::crystal::sitsym;
using zix::crystal::reloadSiteLibrary;
using zix::crystal::setSiteLibraryUnit;
using zix::crystal::spcdat;
using zix::crystal::spcini;
using zix::lists::getl1;
using zix::lists::getl2;
using zix::lists::lsql12;
using zix::lists::lsql1;
using zix::lists::lsql2;
using zix::lists::lsql3;
using zix::lists::lsql5;
using zix::lists::lsqstore;
using zix::lists::lstctl;
using zix::lists::lstdsc;
using zix::lists::setWorkStoreNext;
using zix::platform::trimmed;

namespace zix::refine {
namespace {

namespace l5 = lists::l5;

// The species symbols of the loaded list 3 (lower case).
std::vector<std::string> loadedSpecies() {
    std::vector<std::string> out;
    for (int k = 0; k < lstdsc.nsp; ++k)
        out.push_back(trimmed(lsqstore.view(lstdsc.sprec + k * lstdsc.splen).get(lists::l3::sp::kSymbol)));
    return out;
}

lists::WordView atomRecord(int k) { return lsqstore.view(lstdsc.atrec + (k - 1) * lstdsc.atlen); }

// The atoms of the loaded list 5.
std::vector<ConditionAtom> loadedAtoms() {
    std::vector<ConditionAtom> out;
    for (int k = 1; k <= lstdsc.natom; ++k) {
        const lists::WordView r = atomRecord(k);
        ConditionAtom a;
        a.label = trimmed(l5::atom::label(r));
        a.species = trimmed(r.get(l5::atom::kSymbol));
        for (int i = 0; i < 10; ++i) a.params[static_cast<std::size_t>(i)] = r.get(l5::atom::kParams[i]);
        out.push_back(a);
    }
    return out;
}

// The cell and symmetry of lists 1 and 2 given to the library afresh.
void startSiteLibrary() {
    getl1();
    getl2();
    reloadSiteLibrary();
    spcini();
}

// The site of an atom from the library: sitsym with the atom's position,
// occupancy and displacement words; the symbol of a special site into the
// library's line.
AtomSite librarySite(int k, const ConditionAtom& a) {
    AtomSite s;
    int site[144] = {};
    const auto& p = a.params;
    const double atom[11] = {p[0], p[1], p[2], p[9], p[3], p[4], p[5], p[6], p[7], p[8], p[9]};
    double result[11] = {};
    int codes[10] = {};
    sitsym(site, atom, result, codes, a.label, k, 0, 3);
    std::copy(codes, codes + 10, s.codes.begin());
    if (codes[9] >= 2) {
        int key = 0;
        sitnam(site, codes, 1, key);
    }
    s.params = p;
    for (int i = 0; i < 3; ++i) s.params[static_cast<std::size_t>(i)] = result[i];
    for (int i = 0; i < 6; ++i) s.params[static_cast<std::size_t>(3 + i)] = result[4 + i];
    // A fully occupied atom on a site of order m has the occupancy 1/m; an
    // occupancy below that (a partly occupied site) is kept.
    const double full = result[10];
    if (!(p[9] > 0.0 && p[9] < full)) s.params[9] = full;
    return s;
}

// The images of the loaded list 12 without its closing card.
std::vector<std::string> loadedImages(bool withEnd) {
    std::vector<std::string> out;
    for (const CardRecord& c : loadedCards().cards)
        if (withEnd || c.code() != kEnd) out.push_back(c.text());
    return out;
}

// Stores the images as list 12 with the free index put back; with refetch
// list 12 is fetched again behind the lists loaded.
int storeImages(const std::vector<std::string>& images, bool refetch) {
    const int save = lstctl.lsqnxt;
    const int r = rdcrds(images);
    setWorkStoreNext(save);
    if (r != 0) return -1;
    return refetch ? lsql12() : 0;
}

}  // namespace

int defcon(int mode) {
    setSiteLibraryUnit(runctl.lstunit);
    if (lsql1() != 0 || lsql2() != 0 || lsql3() != 0 || lsql5() != 0) return -1;
    startSiteLibrary();
    const std::vector<ConditionAtom> atoms = loadedAtoms();
    const MatrixCard matrix = mode == 2 ? MatrixCard::diagonal : MatrixCard::full;
    const DefaultConditions d = defaultConditions(matrix, atoms, loadedSpecies(), spcdat.polar, librarySite);
    for (int k = 1; k <= static_cast<int>(d.params.size()); ++k) {
        const lists::WordView r = atomRecord(k);
        for (int i = 0; i < 10; ++i) r.set(l5::atom::kParams[i], d.params[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(i)]);
    }
    return storeImages(d.images, false);
}

int spcon(int& status) {
    setSiteLibraryUnit(runctl.lstunit);
    startSiteLibrary();
    const std::vector<ConditionAtom> atoms = loadedAtoms();
    ParameterMap map = loadedParameterMap();
    std::vector<MappedAtom> mapped;
    for (int a = 1; a <= map.atomCount(); ++a) {
        MappedAtom m;
        for (int s = 1; s <= kParamSlots; ++s) {
            const ParamEntry& e = map.entry(a, s);
            m.entry.block[s] = e.block;
            m.entry.follows[s] = e.equivSlot;
            m.refined = m.refined || e.block > 0;
        }
        m.refined = m.refined || map.atom(a).count > 0;
        mapped.push_back(m);
    }
    const SiteConditions c =
        siteConditions(loadedImages(false), atoms, mapped, loadedSpecies(), spcdat.polar, librarySite);
    // The blocks of the atoms whose cards were written anew.
    for (int a : c.rewritten)
        for (int s = 1; s <= kParamSlots; ++s) map.entry(a, s).block = c.entries[static_cast<std::size_t>(a - 1)].block[s];
    if (!c.rewritten.empty()) updateLoadedParameterMap(map);
    status = storeImages(c.images, false);
    return status;
}

int hcond(int& status) {
    status = storeImages(hydrogenConditions(loadedImages(false), loadedAtoms(), loadedSpecies()), true);
    return status;
}

int isocon(int& status) {
    status = storeImages(isotropicConditions(loadedImages(false), loadedAtoms()), true);
    return status;
}

int setdiag(int& status) {
    status = storeImages(diagonalConditions(loadedImages(true)), true);
    return status;
}

}  // namespace zix::refine
