/*
 * Reads the species of list 3 from the work store, evaluates their scattering factors and links
 * the atoms of list 5 to them. The 0-based position of a species in list 3 ties the parts
 * together: atspec writes it into each atom, and scfac uses it as the offset into both per-species
 * arrays. The lists must be loaded first, since every address comes from lstdsc.
 */
#include "refine/species.h"

#include <cmath>

#include "control/section.h"
#include "control/stop.h"
#include "lists/crystal_lists.h"
#include "lists/layout/atoms.h"
#include "lists/layout/content.h"
#include "lists/workstore.h"

using zix::control::fatalInput;
using zix::lists::lsqstore;
using zix::lists::lstdsc;

namespace zix::refine {

namespace l3 = lists::l3;
namespace l5 = lists::l5;

// s2 is already squared. f'' is not added in, as it is the imaginary part.
double formFactor(const LsqSpecies& sp, double s2) { return phasing::scatteringFactor(sp.curve, s2) + sp.fp; }

std::vector<LsqSpecies> loadedSpecies() {
    std::vector<LsqSpecies> out;
    for (int k = 0; k < lstdsc.nsp; ++k) {
        const lists::WordView r = lsqstore.view(lstdsc.sprec + k * lstdsc.splen);
        LsqSpecies sp;
        for (int m = 1; m <= 4; ++m) {
            sp.curve.a[static_cast<size_t>(m - 1)] = r.get(l3::sp::a(m));
            sp.curve.b[static_cast<size_t>(m - 1)] = r.get(l3::sp::b(m));
        }
        sp.curve.c = r.get(l3::sp::kConstant);
        sp.curve.atnum = static_cast<int>(r.get(l3::sp::kAtomicNumber));
        sp.fp = r.get(l3::sp::kWave1);
        sp.fpp = r.get(l3::sp::kWave2);
        out.push_back(sp);
    }
    return out;
}

// Reads the species afresh on each call, so changed records take effect at once.
void scfac(double s) {
    const double s2 = s * s;
    const std::vector<LsqSpecies> species = loadedSpecies();
    for (size_t k = 0; k < species.size(); ++k) {
        lsqstore(lstdsc.sparr1 + static_cast<int>(k)).setr(formFactor(species[k], s2));
        lsqstore(lstdsc.sparr2 + static_cast<int>(k)).setr(species[k].fpp);
    }
}

int atspec(int) {
    // Starts below the first index, so that species 0 counts as a result.
    int largest = -1;
    for (int a = 0; a < lstdsc.natom; ++a) {
        const lists::WordView atom = lsqstore.view(lstdsc.atrec + a * lstdsc.atlen);
        int found = -1;
        // Stops at the first match; of two equal symbols the earlier record wins.
        for (int k = 0; k < lstdsc.nsp && found < 0; ++k)
            if (lsqstore.view(lstdsc.sprec + k * lstdsc.splen).word(l3::sp::kSymbol.word) == atom.word(l5::atom::kSymbol.word))
                found = k;
        if (found < 0) fatalInput(" form factor not in list 3");
        atom.set(l5::atom::kSpecies, found);
        largest = std::max(largest, found);
    }
    // With no atoms the loop checks nothing, so an empty list 3 is caught here.
    if (lstdsc.nsp <= 0) fatalInput(" form factor not in list 3");
    return largest;
}

}  // namespace zix::refine
