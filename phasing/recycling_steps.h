// The recycling's steps on the atom list between two maps: the peaks of the
// last map become a trial structure (which peaks count as atoms, of which
// species, with which occupancy), its structure factors are computed and
// the peak table is put back for the next cycle.
//
// `rcstp1Kernel` (first phase) and `rcstp2Kernel` (second phase) work on a
// copy of the peak table and return it with the structure-factor result
// and their listing lines; relabelling, storing list 15, the peak
// interpretation of the second phase and the status line are the caller's.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "lists/peak_list.h"
#include "phasing/interp.h"
#include "phasing/recsf.h"

namespace zix::phasing {

// What the steps read besides the peaks. sf carries the reflections, the
// species' curves, the group, the cell and the run words of the structure
// factors; its atoms, mode, cycle count and site codes are set by the steps.
struct RecyclingStepInput {
    int mode = 2;                        // the recycling's cycle word (recycl's mode)
    lists::PeakTable table;                     // the peaks of the last map
    lists::PeakTable previous;                  // the atoms of the previous accepted cycle (list 30)
    RecsfInput sf;
    std::vector<double> weight;          // scattering weight per species (Z for X-rays)
    std::vector<double> radius;          // bond radius per species
    std::vector<std::string> symbol;     // species symbols, two characters
    int fragmentAtoms = 0;               // atoms of a known fragment ("frag"), 0 none
    double r = 1.0;                      // current residual (fraction)
    double dmin = 0.6;                   // "dmin": largest distance of an atom carried over
    int printLevel = 0;
    // Restriction codes of x, y, z of a position (special-positions
    // library); none: every coordinate free.
    std::function<std::array<int, 3>(const SfAtom&)> siteCodes;
};

struct RecyclingStepResult {
    int stop = 0;                    // 1 when Break was pressed
    lists::PeakTable table;                 // the peaks put back
    RecsfResult sf;                  // structure factors, R, scale, phases, Sim weights
    int atomCount = 0;               // the atom count word after the step
    std::vector<std::string> lines;  // listing lines, in order
};

// First phase: peaks weighted by height, one structure-factor pass.
RecyclingStepResult rcstp1Kernel(const RecyclingStepInput& in);
// Second phase: species assignment, short contacts, carry-over from the
// previous cycle, seven cycles of diagonal least squares.
RecyclingStepResult rcstp2Kernel(const RecyclingStepInput& in);

// Multiplicity of the general position: (1 + centric) x operators x centring.
int generalMultiplicity(const lists::SpaceGroup& group);
// First species counted as an atom: 2 when species 1 is hydrogen and the data
// are X-ray data, else 1; and the atoms expected in the cell from it on.
int firstAtomSpecies(const std::vector<SfSpecies>& species, int radiation);
int expectedAtoms(const std::vector<SfSpecies>& species, int radiation);

// Distributes the species of the cell content over peaks 1..k by count and
// height. r: the current residual.
void spasgn(lists::PeakTable& table, int k, const RecyclingStepInput& in);
// Removes the later atom of every pair closer than the sum of their bond
// radii less 0.5 Angstrom.
void shrtct(lists::PeakTable& table, const RecyclingStepInput& in, std::vector<std::string>& lines);
// Carries the positions, occupancies and B values of the previous cycle's
// atoms over to the new atoms within dmin of them.
void lstcmp(lists::PeakTable& table, const RecyclingStepInput& in, std::vector<std::string>& lines);
// Entries with a species; with some, the ghosts (atomCount less them) are
// reported and atomCount becomes their number.
int ghstct(const lists::PeakTable& table, int& atomCount, int printLevel, std::vector<std::string>& lines);

struct MapReflection;

// The run words the steps read and write; the recycling driver keeps them.
struct RecyclingStepWords {
    int subCycle = 0;        // sub-cycle of the first phase (its last value later)
    int state = 0;           // recycling state
    int editFlag = 0;        // model-edit flag
    int set = 0;             // set of phases of the run (status line)
    double r = 1.0;          // in: the current residual; out: R of the step (fractions)
    double prevR = 0.0;      // residual of the previous cycle (status line)
    int atomCount = 0;       // atoms of the previous cycle; out: atoms now
    int fragmentAtoms = 0;   // atoms of a known fragment ("frag")
    double dmin = 0.6;       // "dmin"
    int printLevel = 0;
    bool verbose = false;
    bool modelWindow = false;
    // Settings and fixed-atom flags of the second step's interpretation
    // (the run's; none given: the defaults and no fixed atoms).
    const InterpretDirectives* interpret = nullptr;
    const FixedAtoms* fixed = nullptr;
};

// The steps on the blocks in core: the peak table (with list 30 in the
// second phase), the cell content, the space group and the cell of the
// map sections. refl are the recycling's work arrays, of which the first n
// are used: their coefficient amplitudes, weights, calculated phases and
// Sim words are written. The peak table is relabelled and stored as list
// 15 (the second phase interprets the peaks first), the listing lines are
// printed and the status line shows the cycle. stop: 1 on Break.
void rcstp1(int mode, std::vector<MapReflection>& refl, int n, RecyclingStepWords& words, int& stop);
// The second recycling step: peaks interpreted, then as rcstp1.
void rcstp2(int mode, std::vector<MapReflection>& refl, int n, RecyclingStepWords& words, int& stop);

}  // namespace zix::phasing
