// Structure factors of the recycling's trial structure over the observed
// reflections, the scale and the residual R, a few cycles of diagonal
// least squares of the scale, the overall B, the coordinates and the
// isotropic B values, and the calculated phases and Sim weights from which
// the next map is built.
//
// `recsfKernel` is the computation: explicit inputs, a result struct, no
// shared blocks and no listing. The peak-table helpers below build its
// atom, species and symmetry inputs from the blocks in core and put its
// atoms back; the recycling driver owns the reflection work arrays and the
// run words and passes them in.
//
// The structure factors are summed over the operators of the asymmetric
// unit (the stored half of a centrosymmetric group, doubled), times the
// number of centring translations, with the phase angles rounded to whole
// degrees and their sines and cosines taken from a table of whole degrees.
// The reflections are computed in fixed chunks on several threads and every
// sum is combined in chunk order, so the results are the same for any
// number of threads.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "lists/coordinates.h"
#include "lists/symmetry.h"

namespace zix::phasing {

// Scattering curve of one species of the cell content and its counts.
struct SfSpecies {
    std::array<double, 4> a{}, b{};  // Gaussian coefficients
    double c = 0.0;                  // constant term
    int ncell = 0;                   // number in the cell
    int atnum = 0;                   // atomic number
};

// f(s^2) = c + sum a_m exp(-b_m s^2).
double scatteringFactor(const SfSpecies& species, double s2);

// One entry of the trial structure (a peak-table entry).
struct SfAtom {
    lists::Fractional site;            // position, fractions of the cell edges
    double occ = 1.0;                  // occupancy
    double b = 0.0;                    // isotropic B
    int species = 0;                   // species number 1..nsp, 0 when not an atom
};

// One observed reflection.
struct SfReflection {
    int h = 0, k = 0, l = 0;
    double s2 = 0.0;         // (sin theta / lambda)^2
    double fo = 0.0;         // observed amplitude on the absolute scale
    double e = 0.0;          // E(obs)
    double refWeight = 0.0;  // reference weight; the Sim weight is computed when it is not above 0
};

// Least-squares modes: what the cycles refine besides the scale.
enum RecsfMode : int { sfOnly = 0, bOnly = 1, xyzOnly = 2, xyzAndB = 3 };

struct RecsfInput {
    RecsfMode mode = sfOnly; // structure factors only, B, x y z, or x y z and B
    int cycle = 1;           // the caller's recycling cycle; c = cycle - 1
    int ncyc = 1;            // cycles (the last computes structure factors only)
    std::vector<SfReflection> refl;
    std::vector<SfAtom> atoms;
    // Restriction codes of x, y, z of every atom from the special-positions
    // library (0 fixed, the axis number when free, anything else when tied
    // to another coordinate); empty: every coordinate free.
    std::vector<std::array<int, 3>> siteCodes;
    int polar = 0;           // polar axes of the group: 100 fx + 10 fy + fz
    int projection = 0;      // projection axis 1..3 of the data, 0 none
    double scale = 1.0;      // the stored scale S (Fo / S is on the scale of |Fc|)
    double overallB = 0.0;
    double wilsonB = 0.0;    // B word of the normalized reflections' header
    std::vector<SfSpecies> species;  // species 1..nsp at 0..nsp-1
    lists::SpaceGroup group;
    std::array<double, 6> cell{1, 1, 1, 90, 90, 90};  // a, b, c, angles in degrees
    int radiation = 0;       // 0 X-ray, 1 neutron, 2 electron data
    bool modelEdit = false;  // the model session inserted a section of its own
    bool modelWindow = false;
    int recyclingState = 0;
    int atomCount = 0;       // atoms of the previous cycle
    int minimumAtoms = 0;    // minimum number of atoms of the peak search
    bool trace = false;      // record the shift of every parameter
    int threads = 1;
    std::function<bool()> breakRequested;  // polled from c >= 2 on, on the calling thread
};

// Shift of one parameter in one cycle.
struct RecsfShift {
    int atom = 0;         // index into atoms
    int species = 0;      // its species when shifted
    int param = 0;        // 0 x, 1 y, 2 z, 3 B
    double old = 0.0, shift = 0.0, applied = 0.0, value = 0.0;
    double v = 0.0, d = 0.0;      // right-hand side and diagonal element
    double dBj = 0.0, dBa = 0.0;  // overall B shifts (B lines)
};

// Figures of one cycle.
struct RecsfCycle {
    int index = 0;            // 1..ncyc
    RecsfMode mode = sfOnly;  // the mode the cycle ran with
    double r = 0.0;           // R as a fraction
    double k = 0.0;           // sum |Fc| / sum Fo
    double invScale = 0.0;    // 1 / S at the R
    double prevMeanAbsDb = 0.0, meanDb = 0.0;
    double dScale = 0.0;      // scale shift of the previous shift step
    double overallB = 0.0, bLimit = 0.0;
    bool shifted = false;     // the cycle applied shifts
    int removed = 0;          // atoms removed by the B test
    int ghosts = 0;           // ghost count reported for the removals
    std::vector<RecsfShift> shifts;  // with trace
};

struct RecsfResult {
    int stop = 0;                 // 1 when Break was pressed (the rest is partial)
    double r = 0.0;               // R of the last cycle computed, as a fraction
    double k = 0.0;               // scale k = sum |Fc| / sum Fo
    double scale = 1.0;           // the stored scale S
    double overallB = 0.0;
    int atomCount = 0;            // atoms after the removals
    char step = 'A';              // step letter of the mode given
    std::vector<SfAtom> atoms;    // refined coordinates, B values, removed species
    std::vector<double> fc;       // |Fc| per reflection
    std::vector<int> phase;       // calculated phase, whole degrees 1..360
    std::vector<double> amplitude;// the next map's coefficient amplitude
    bool unitWeights = false;     // c >= 1: every coefficient weight becomes 1.0
    std::vector<double> simArg;   // Sim argument X
    std::vector<double> simWeight;// I1(X)/I0(X), or 0 where the reference weight is above 0
    std::vector<RecsfCycle> cycles;
};

// The structure factors, scale, R, shifts, phases and Sim weights.
RecsfResult recsfKernel(const RecsfInput& in);

// What the listing of a structure-factor pass shows besides its result.
struct RecsfListing {
    int printLevel = 0;
    bool verbose = false;
    int cycle = 0;                     // the cycle number shown
    int atoms = 0, peaks = 0, minimumAtoms = 0;  // counts of the peak search
    std::vector<std::string> symbol;   // species symbols
    bool modelWindow = false;
    std::array<double, 2> windowValues{};  // the model window's two values
};

// Listing lines of a pass, in order: per cycle the R line at print level
// above 2 (the verbose R row of the last cycle at 2 or less), the shifts at
// print level above 2, the ghosts at print level above 1.
std::vector<std::string> recsfLines(const RecsfResult& result, const RecsfListing& listing);

// The stored scale S of the recycling's structure factors and the copy of
// |Fc| of the last pass (for the structure-factor file).
struct RecsfRun {
    double scale = 1.0;
    std::vector<double> fc;
};
extern RecsfRun sfrun;

// A (real part) and B (imaginary part) of one atom's trigonometric sums over
// the asymmetric unit's operators, without derivatives: centrosymmetric
// A = 2 sum cos, B = 0, otherwise A = sum cos, B = sum sin.
std::array<double, 2> trigsm(const lists::SpaceGroup& group, const std::array<int, 3>& hkl, const SfAtom& atom);

// Riding B values: every hydrogen atom (species 1) takes the B of the
// nearest atom of species 2 or above within 1.2 Angstrom over all symmetry
// images, or the mean B of all atoms weighted by atomic number.
void hbride(std::vector<SfAtom>& atoms, const std::vector<SfSpecies>& species, const lists::SpaceGroup& group,
            const std::array<double, 6>& cell);

// Shortest distance between two fractional positions over the lattice
// translations, in Angstrom, with the metric of the cell.
double latticeDistance(const lists::Fractional& a, const lists::Fractional& b, const std::array<double, 6>& metric);
// Shortest distance between position a and any symmetry image of position b
// (operators, centring translations and the inversion of a centrosymmetric
// group, then the lattice translations), in Angstrom.
double imageDistance(const lists::Fractional& a, const lists::Fractional& b, const lists::SpaceGroup& group,
                     const std::array<double, 6>& metric);
// Metric words a^2, b^2, c^2, 2ab cos(gamma), 2ac cos(beta), 2bc cos(alpha).
std::array<double, 6> cellMetricWords(const std::array<double, 6>& cell);

// Epsilon factor (operators that map the reflection onto itself, or onto
// its Friedel opposite in a centrosymmetric group) and multiplicity of the
// reflection in the full sphere: 2 x operators / (operators that map it onto
// itself or its opposite); 1 and 2 in a group of one operator.
void epsmul(const lists::SpaceGroup& group, int h, int k, int l, double& epsilon, int& multiplicity);
// The same for the space group in place.
void epsmul(int h, int k, int l, double& epsilon, int& multiplicity);

// Inputs from the blocks in core: the peak-table entries 1..npk as atoms
// (their codes already reduced to species numbers, a code not above 0 is no
// atom; B from the run's per-peak B values), the cell content's species,
// the cell of the map sections.
std::vector<SfAtom> atomsFromPeakTable();
std::vector<SfSpecies> speciesFromContent();
std::array<double, 6> cellFromMapWords();
// Restriction codes of x, y, z of every atom from the special-positions
// library (spcini must have run), and the polar code of the group.
std::vector<std::array<int, 3>> siteCodesOfAtoms(const std::vector<SfAtom>& atoms);
// Puts refined coordinates and B values back into the peak table, and the
// overall B into its element 0. Species codes are left to the caller.
void storeAtomsInPeakTable(const std::vector<SfAtom>& atoms, double overallB);

}  // namespace zix::phasing
