// Scattering factors of the refinement's species and the species of every
// atom.
//
// A species is one record of the cell-content list 3: the four-Gaussian
// curve f0(s) = c + sum a_m exp(-b_m s^2) and the dispersion corrections
// f' and f'' of the run's wavelength, which the data section took from the
// wavelength line of the scattering-factor file that matches the run's
// radiation. `formFactor` is the computation; `scfac` and `atspec` are the
// section's forms on the lists loaded in the work store.
#pragma once

#include <vector>

#include "phasing/recsf.h"

namespace zix::refine {

struct LsqSpecies {
    phasing::SfSpecies curve;  // Gaussian coefficients and constant
    double fp = 0.0;           // f'
    double fpp = 0.0;          // f''
};

// f0(s^2) + f'.
double formFactor(const LsqSpecies& sp, double s2);

// The species of list 3 as lsql3 loaded it, in list order.
std::vector<LsqSpecies> loadedSpecies();

// For s = sin(theta)/lambda: f = f0 + f' of every loaded species into the
// first per-species array behind list 3, f'' into the second.
void scfac(double s);

// Writes into word 18 of every atom of the loaded list 5 the 0-based index
// of its species in the loaded list 3, and returns the largest index. An
// atom whose species is not in list 3 (or an empty list 3) ends the run as
// an input error (exit status 2) with "form factor not in list 3".
int atspec(int unused);

}  // namespace zix::refine
