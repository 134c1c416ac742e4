// Structure factors of the atomic model over the refinement's reflections,
// their derivatives with respect to the refined parameters, and the normal
// equations of the blocks.
//
// `lsqsfKernel` is the computation of one pass: explicit inputs (atoms,
// species, the space group, the reflections, the parameter view), a result
// struct (Fc and phase of every reflection, the agreement sums by
// threshold level, the scale sums, the normal equations of every block),
// no shared blocks and no listing. The section's pass `lsqsfc` builds its
// inputs from the lists in the work store, prints and stores its results.
//
// The structure factor is summed over the stored operators (the first half
// of a centrosymmetric group, whose inversion doubles the real part and
// cancels the imaginary one) times the lattice points:
//   A' + iB' = sum_atoms f occ sum_ops T(h') exp(2 pi i (h' x + h t)),
// h' = h R, T the isotropic exp(-B s^2) or the anisotropic
// exp(-(b11 h'1^2 + b12 h'1 h'2 + b13 h'1 h'3 + b22 h'2^2 + b23 h'2 h'3 + b33 h'3^2)),
// f = f0(s) + f'. With anomalous dispersion every atom adds
// A'' = -r B_atom, B'' = r A_atom with r = f''/f of its species.
// Cosine and sine come from four-term polynomials over quarter turns.
//
// The derivatives of k |Fc| times the root weight, one per refined
// parameter in block order, enter the normal matrix of their block
// (upper triangle stored by rows, then the right-hand side) with the
// weighted residual sqrt(w) (Fo - k |Fc|).
//
// Speed and order: the reflections are computed in fixed chunks on several
// threads, each writing only its own reflections; the normal matrices are
// accumulated in fixed tiles of rows, each tile over the reflections in
// their order; the agreement sums are taken in reflection order. Every
// result is therefore the same for any number of threads.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "lists/coordinates.h"
#include "lists/symmetry.h"
#include "refine/species.h"
#include "refine/weights.h"

namespace zix::refine {

inline constexpr int kThresholdLevels = 7;  // levels Fo >= n sigma(Fo), n = 0 .. 6
inline constexpr int kAtomSlots = 10;

// One atom of list 5. Its parameters in the slot order of the list-5
// record: 0..2 x, y, z, 3..8 B or b11, b12, b13, b22, b23, b33, 9 the
// occupancy.
struct LsqAtom {
    lists::Fractional site;           // x, y, z
    std::array<double, 6> thermal{};  // B, or b11, b12, b13, b22, b23, b33
    double occupancy = 0.0;
    int species = 0;                  // index into the species table
    bool anisotropic() const { return thermal[5] > 0.0; }
    // Parameter slot s (0..9).
    double slot(int s) const { return s < 3 ? site[s] : (s < 9 ? thermal[static_cast<std::size_t>(s - 3)] : occupancy); }
    double& slot(int s) { return s < 3 ? site[s] : (s < 9 ? thermal[static_cast<std::size_t>(s - 3)] : occupancy); }
    // All ten slots at once.
    void setSlots(const std::array<double, kAtomSlots>& p) {
        for (int s = 0; s < kAtomSlots; ++s) slot(s) = p[static_cast<std::size_t>(s)];
    }
};

// One used reflection.
struct LsqReflection {
    int h = 0, k = 0, l = 0;
    double fo = 0.0, sigma = 0.0;
};

// A refined parameter slot: its parameter number in block order (-1 when
// not refined) and its factor on the derivative.
struct SlotRef {
    int param = -1;
    double factor = 1.0;
};

// The parameter map as the pass reads it. Slots whose parameters follow
// another atom's name that atom's parameter number.
struct SfParams {
    std::vector<std::array<SlotRef, kAtomSlots>> atoms;  // per atom, slots x .. occupancy
    SlotRef scale, overallB;
    std::vector<int> blockSize;  // parameters of every block, in block order
    int count() const;           // P: all parameters
};

// Derivative components per parameter: 4 for an acentric group with
// anomalous dispersion, 2 without it, 2 for a centrosymmetric group with
// it and 1 without.
int derivativeComponents(bool centric, bool anomalous);

struct SfPassInput {
    std::vector<LsqAtom> atoms;
    std::vector<LsqSpecies> species;
    lists::SpaceGroup group;
    std::array<double, 6> s2c{};  // s^2 coefficients of hh, hk, hl, kk, kl, ll
    double scale = 1.0;           // overall scale k: Fo on the scale of k |Fc|
    bool anomalous = true;        // anomalous dispersion used
    bool refine = false;          // derivatives and normal equations
    bool scalePass = false;       // the scale sums
    WeightScheme weights{6, {}};
    std::vector<LsqReflection> refl;
    SfParams params;              // read in a refinement pass
    int threads = 1;
    // Called on the calling thread after every batch of reflections with
    // the reflections done and their total.
    std::function<void(size_t, size_t)> progress;
};

// Agreement sums of the levels (level j holds the reflections with
// Fo >= j sigma(Fo); a reflection with sigma below 0.001 is in all seven).
struct LevelSums {
    std::array<double, kThresholdLevels> n{}, fo{}, fc{}, absDelta{}, wDelta2{}, wFo2{};
    // The Friedel mates (Bijvoet pass).
    std::array<double, kThresholdLevels> fcMinus{}, absDeltaMinus{}, wDelta2Minus{};
};

struct SfPassResult {
    std::vector<double> fc;     // |Fc| per reflection (on the scale of Fo/k)
    std::vector<double> phase;  // degrees 0 .. 360
    std::vector<double> fcMinus;        // |Fc| of the Friedel mate (Bijvoet pass)
    std::vector<double> fPrime, fSecond; // |A' + iB'| and |A'' + iB''|
    std::vector<double> s;              // sin(theta)/lambda
    std::vector<double> rootWeight;
    std::vector<int> negativeWeight;    // reflections whose weight was reset to zero
    std::vector<int> noWeight;          // reflections whose scheme had no divisor
    LevelSums levels;
    double sumFo = 0.0, sumFc = 0.0;    // over all used reflections, Fo unscaled
    double s1 = 0.0, s2 = 0.0;          // scale sums: sum g sqrt(w) delta, sum g^2, g = Fc sqrt(w)/k
    int used = 0;
    // Per block: the upper triangle by rows (n(n+1)/2 words), then the n
    // words of the right-hand side.
    std::vector<std::vector<double>> normal;
    // Per reflection and parameter, in a refinement pass when asked for:
    // the derivatives of k |Fc| sqrt(w) (rows of P words), and the residuals.
    std::vector<double> derivatives;
    std::vector<double> residual;
};

// One pass. keepDerivatives keeps the derivative rows in the result.
SfPassResult lsqsfKernel(const SfPassInput& in, bool keepDerivatives = false);

// cos and sin of 2 pi turns by the pass's polynomials.
std::array<double, 2> cosSinTurns(double turns);

// The agreement figures of the levels.
struct AgreementRows {
    std::array<double, kThresholdLevels> r{}, wr{}, goof{}, rMinus{}, wrMinus{};
    std::array<bool, kThresholdLevels> valid{};  // the level's sums were large enough
    double minimisation = 0.0;                    // k^2 sum (sqrt(w) delta)^2 of level 1
};
// R(F)%, wR% and the goodness of fit of every level with P refined
// parameters. A level whose sums are too small keeps R and wR 0 and the
// goodness of fit of `previous`; one with N <= P has no goodness of fit
// (0).
AgreementRows agreementRows(const LevelSums& sums, double scale, int params,
                            const std::array<double, kThresholdLevels>& previous);

}  // namespace zix::refine
