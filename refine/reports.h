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
// structure with comment lines that say what its columns hold (F_meas is Fo
// as read; F_meas times onCalcScale is on the scale of F_calc), the crystal
// items (crystalItems), and one loop of h, k, l, Fo, |Fc|, sigma(Fo) and
// the phase, each row written with the format (3I4,3F8.2,F8.1).
std::vector<std::string> hkcLines(const std::string& structure, const std::vector<std::string>& crystal,
                                  double onCalcScale, const std::vector<HkcReflection>& rows);

// Computes the structure factors of the peak table's atoms for every
// normalized reflection and writes <structure>.hkc; the residual and the
// atoms go on the listing.
void hkcout();

// One reflection of list 6 for the structure-factor table.
struct HcfReflection {
    double h = 0, k = 0, l = 0;
    double fo = 0.0, sigma = 0.0, fc = 0.0, phase = 0.0;
};

// The structure-factor table: a CIF data block named after the structure
// with comment lines that say what its columns hold, the crystal items
// (crystalItems) and the reflection loop; Fo and sigma(Fo) as 10 s Fo / k,
// Fc as 10 s Fc (s the table's scale, k the overall scale of list 5: the
// table's 10F convention), the status " o " above cutoff x sigma(Fo), else
// " < ".
std::vector<std::string> hcfLines(const std::string& structure, const std::vector<std::string>& crystal,
                                  const std::vector<HcfReflection>& rows, double scale, double k, double cutoff);

// The table directives up to "end": the scale of "scal" (1.0 without it);
// -1 with the bad line in bad.
int sftabSettings(const std::vector<std::string>& directives, double& scale, std::string& bad);

// Writes <structure>.hcf from list 6 (flagged reflections included); name
// receives its name. With read the directives are read first. status: the
// I/O status of the file, -1 after a bad directive.
void sftab(std::string& name, const std::vector<std::string>& directives, bool read, int& status);

}  // namespace zix::refine
