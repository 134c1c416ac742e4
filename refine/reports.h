// The report files of a structure: the calculated structure-factor file
// (hkcout), the structure-factor table (sftab) and the CIF (cifout).
#pragma once

#include <string>
#include <vector>

namespace zix::refine {

// One line of the calculated structure-factor file.
struct HkcReflection {
    int h = 0, k = 0, l = 0;
    double fo = 0.0, fc = 0.0, sigma = 0.0;
    int phase = 360;  // whole degrees 1..360
};

// The calculated structure-factor file: a CIF data block named after the
// structure with one loop of h, k, l, Fo, |Fc|, sigma(Fo) and the phase,
// each row written with the format (3I4,3F8.2,F8.1).
std::vector<std::string> hkcLines(const std::string& structure, const std::vector<HkcReflection>& rows);

// Computes the structure factors of the peak table's atoms for every
// normalized reflection and writes <structure>.hkc; the residual and the
// atoms go on the listing.
void hkcout();

}  // namespace zix::refine
