// The listing of a structure-factor pass's agreement: the table by
// threshold level n*sigma(Fo), the Hamilton test of the two hands of an
// acentric structure with anomalous dispersion, and the minimisation
// function.
#pragma once

#include <string>
#include <vector>

#include "refine/lsqsf.h"

namespace zix::refine {

struct AgreementTableInput {
    int firstLevel = 1;        // j0: the first level shown (the last cutoff n + 1)
    int params = 0;            // P
    int used = 0;              // N: reflections used by the pass
    bool showParams = false;   // the pass counter is 1: the parameter count line first
    bool bijvoet = false;      // the (+) and (-) rows and the Hamilton test
};

// The table's lines for the levels firstLevel .. 7.
std::vector<std::string> agreementTable(const AgreementTableInput& in, const LevelSums& sums,
                                        const AgreementRows& rows);

// The Hamilton test's lines (empty when R(F)%(+) of level 4 is 30 or more).
std::vector<std::string> hamiltonTest(const AgreementRows& rows, int used, int params);

}  // namespace zix::refine
