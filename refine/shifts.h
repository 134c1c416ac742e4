// Shifts and e.s.d.s of one refinement cycle: the Cholesky inversion of
// every block of the normal equations, the shifts and e.s.d.s of the refined
// parameters, the damped shifts applied to the overall parameters and to
// every atom, the repair or rejection of impossible parameters and the
// B(equiv) alarm.
//
// The kernel `formShifts` takes everything explicitly (the blocks, the
// parameter list, the map of the atoms' slots, the atoms) and returns what
// the listing shows; `lsqshf` (refine/shifts_section.cpp) wraps it around
// the work store.
//
// Slots of an atom: 1 x, 2 y, 3 z, 4 B(iso) or b11, 5 b12, 6 b13, 7 b22,
// 8 b23, 9 b33, 10 occupancy.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "refine/parmap.h"

namespace zix::refine {

inline constexpr int kSlots = kParamSlots;

// Words of the packed upper triangle of an n x n matrix (rows i = 1 .. n,
// elements (i, i) .. (i, n)).
constexpr int packedLength(int n) { return n * (n + 1) / 2; }

// Inverts in place the symmetric positive definite matrix held as its packed
// upper triangle. 0, or -1 when it is singular; row gets the row (from 1)
// at which the pivot failed.
int cholin(int n, std::span<float> packed, int& row);

// x = M^-1 v, M^-1 as cholin leaves it.
void cholsv(int n, std::span<const float> inverse, std::span<const float> v, std::span<float> x);

// One refined parameter: the atom (from 1) and its slot, or the overall
// scale (atom -1) or the overall B (atom 0); the overall ones have slot 0.
struct ShiftParam {
    int atom = 0;
    int slot = 0;
};
inline constexpr int kScaleAtom = -1;
inline constexpr int kOverallBAtom = 0;

// The parameter map as the shift step and the structure-factor pass read it.
using ShiftMap = ParameterMap;
using ShiftSlot = ParamEntry;

// An atom of list 5 as the shift step reads and writes it.
struct ShiftAtom {
    std::string label;   // eight characters
    std::string symbol;  // element symbol, two characters
    float serial = 0.0f;
    std::array<float, kSlots> p{};    // the ten parameters
    std::array<float, kSlots> esd{};  // their e.s.d.s
    float refinedMark = 0.0f;         // 1.0 once the atom has had refined parameters
    bool anisotropic() const { return p[8] > 0.0f; }
};

// One block's normal equations: n parameters, the packed matrix followed by
// the n right-hand-side words (overwritten by the inverse and the shifts).
struct ShiftBlock {
    int n = 0;
    std::span<float> words;
};

struct ShiftInput {
    std::vector<ShiftBlock> blocks;
    std::vector<ShiftParam> params;  // every refined parameter in block order
    const ParameterMap* map = nullptr;
    double m = 0.0;  // minimisation function of the pass
    int n = 0;       // reflections used
    float dampCoord = 1.0f, dampOther = 1.0f;
    bool firstCycle = false;  // pass counter 1
    int cyclesLeft = 0;
    float alarm = 99999.0f;   // B(equiv) alarm threshold
    std::array<double, 6> g{};  // direct metric G11 G12 G13 G22 G23 G33
    std::array<double, 6> c{};  // s-squared coefficients c11 c12 c13 c22 c23 c33
};

// One row of the table of shifts.
struct ShiftRow {
    int block = 0, number = 0, within = 0;  // block, number over all blocks, number in the block
    std::string name, slotName;             // the two 8-character labels
    float shift = 0.0f, esd = 0.0f, ratio = 0.0f;
    bool blockEnd = false;                  // last row of a block
};

// An atom whose new parameters were repaired or rejected.
struct ModifiedAtom {
    int atom = 0;                 // from 1
    int code = 0;                 // the modification code as listed (1 .. 3, or -1 .. -3)
    std::array<char, 9> marks{};  // '*' or ' ' behind the first nine parameters
};

struct ShiftResult {
    // Cycles left (0 or more), -1 after a singular matrix or too few
    // reflections, -2 when an atom had an impossible coordinate shift.
    int status = 0;
    bool singular = false;
    int singularRow = 0;         // row within its block
    ShiftParam singularParam{};  // its parameter
    bool tooFew = false;         // N <= P: no degrees of freedom
    std::vector<ShiftRow> rows;
    float minRatio = 9999.0f, maxRatio = -9999.0f, meanRatio = 0.0f, sumSquares = 0.0f;
    float goof = 0.0f;           // sqrt(M / (N - P))
    float deltaB = 0.0f;         // correction to the isotropic temperature factor
    std::array<float, 2> overall{}, overallShift{}, overallEsd{};  // scale, overall B
    std::vector<std::array<float, kSlots>> applied;  // applied shifts of every atom
    std::vector<ModifiedAtom> modified;
    bool meanBequivSet = false;
    float meanBequiv = 0.0f;
    float alarm = 99999.0f;      // threshold after the step
    int alarmCount = 0;          // atoms at or above it (when at most one cycle is left)
    std::vector<std::string> alarmLabels;  // the first five
};

// The two labels of a parameter (atom label or "scale"/"ob(iso)", slot name).
std::array<std::string, 2> parlab(const ShiftParam& p, const std::vector<ShiftAtom>& atoms);
// The name of a slot: "x", "y", "z", "b(iso)" or "b(11)" .. "b(33)", "occ".
std::string parnam(int slot, bool anisotropic);

// B(equiv) of the coefficients b11 b12 b13 b22 b23 b33: 4/3 sum G(ij) b(ij),
// G the direct metric G11 G12 G13 G22 G23 G33.
double equivalentB(const std::array<double, 6>& bij, const std::array<double, 6>& g);
// B(equiv) of an atom: its B when isotropic.
double equivalentB(const ShiftAtom& a, const std::array<double, 6>& g);

// Applies one atom's shifts: the correction of the refined slots, the
// factors, the damping; the new parameters into the atom. Returns the
// modification code of the displacement parameters (1 .. 3 when B or b11,
// b22 or b33 became negative, 0 otherwise); coordCode gets -slot when a
// damped coordinate shift exceeds 1.0 in absolute value (0 otherwise).
int atshft(ShiftAtom& atom, const AtomParams& map, bool factors, std::array<float, kSlots>& shift,
           const std::array<float, kSlots>& correction, float dampCoord, float dampOther, int& coordCode);

// The shift step of one cycle. scale and overallB are the overall values
// (and overallEsd their e.s.d.s), moved in place as the atoms are; the
// blocks' words are overwritten.
ShiftResult formShifts(ShiftInput& in, std::vector<ShiftAtom>& atoms, float& scale, float& overallB,
                       std::array<float, 2>& overallEsd);

}  // namespace zix::refine
