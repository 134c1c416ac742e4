// Phasing from a partial structure: the triplets re-weighted and re-phased
// with the partial-structure phases, a phase estimate and a reliability for
// every reflection (`partph`), and the starting set made of the best
// estimates and a few symbols spread over the parity classes (`partsel`).
#pragma once

#include <string>
#include <vector>

#include "phasing/convset.h"

namespace zix::phasing {

// The rational form of I1/I0 used with the partial-structure moduli:
// min(1, x (x + 0.4807) / (x^2 + 0.8636 x + 1.3943)).
double partialRatio(double x);

// Rescales and re-phases the triplet words (w1, w2) with the partial
// structure: the new coefficient and shift of each triplet in word 2.
// Returns the scale (sum of the new coefficients over the old ones); with
// reference phases prints the two agreement figures.
double rescaleTriplets(const PhaseSetup& s, std::vector<std::array<int, 2>>& triplets, std::vector<std::string>& lines);

// Phase estimate of every reflection from the partial structure and its
// triplets (`partph`): the estimate (whole degrees), its modulus psi and
// the spread alpha; the order of the reflections by decreasing psi.
struct PartialEstimate {
    std::vector<int> phase;      // 1..360 per reflection
    std::vector<double> psi;     // reliability of the estimate
    std::vector<double> alpha;   // |combined sum of moduli - psi|
    std::vector<int> order;      // reflections by decreasing psi
};
// Phases of the partial structure: psi and alpha per reflection, printed into lines.
PartialEstimate partph(const PhaseSetup& s, std::vector<std::string>& lines);

// Starting set (`partsel`): the reflections with the most reliable
// estimates get starting codes 1000 phase + 100, then symbols (code -1)
// chosen by psi among the parity classes within the budgets; the rest -100.
// Sets s.state, s.iorde (partial phases, symbols, the rest), s.startLength
// and s.symbols.
void partsel(PhaseSetup& s, const PartialEstimate& est, int generalBudget, int restrictedBudget, int originBudget,
             std::vector<std::string>& lines);

// The starting codes, markers and weights of the work area from the choice
// of partsel, and the listing of the starting set: the partial-structure
// phases with their reliability, then the symbols.
void partialStartingSet(PhaseSetup& s, const PartialEstimate& est, std::vector<std::string>& lines);

// Reorders items so that their keys decrease (`sortdk`); equal keys keep
// their order.
void sortdk(const std::vector<double>& keys, std::vector<int>& items);

// Phase-error table of phases a against b over the reflections of order
// (`errtab`): means and root-mean-squares for all, the first 50 and 100 and
// the last 100 and 50.
void errtab(const std::vector<int>& a, const std::vector<int>& b, const std::vector<int>& order,
            std::vector<std::string>& lines);

}  // namespace zix::phasing
