// The Patterson section's pieces: the Patterson symmetry of a space group,
// the directive reader, the coefficients of list 7 and the map step.
#pragma once

#include <string>
#include <vector>

#include "lists/symmetry.h"
#include "phasing/fourier_run.h"
#include "phasing/map_section.h"

namespace zix::phasing {

// The group with every translation cleared and the inversion added: the
// symmetry of the Patterson map.
lists::SpaceGroup pattersonGroup(const lists::SpaceGroup& group);

// Reads the "patterson" directive lines into the run's settings; status -1
// after an error (listed).
void pattdir(FourierRun& run, int& status);

// Patterson coefficient of one reflection: type 2 F squared, 3 E F, any
// other E squared.
double pattersonCoefficient(int type, double e, double f);

// Laue class name (5 characters) of a space-group symbol of the crystal
// family (1 triclinic .. 6 cubic); a family of 0 or below leaves name as it is.
void lauecl(const std::string& symbol, int family, std::string& name);

// The reflections of list 7 with the Patterson coefficients of the type
// (1 E^2, 2 F^2, 3 F E), phase 0.
std::vector<UniqueCoefficient> pattersonTerms(int type);

// Map and peak search of the Patterson coefficients of list 7 (the run's
// type) in the symmetry in place, on the run's crystal tables.
void patmap(FourierRun& run, int& status);

}  // namespace zix::phasing
