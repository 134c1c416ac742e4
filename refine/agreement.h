// Agreement analysis: how well k Fc of the model agrees with Fo, over all
// reflections and by ranges of Fo, by ranges of (sin(theta)/lambda)^3, by
// the parity classes of the indices, by index zones and by the parity
// within each zone, with the list of the reflections whose difference is a
// large part of Fo.
//
// `agreementTables` is the kernel: the reflections with their weights and
// the scale in, the listing lines out. The "agreement" section and the
// update directive "agre" read the lists and print (refine/agreement_entry.cpp).
#pragma once

#include <string>
#include <vector>

namespace zix::refine {

struct AgreementReflection {
    int h = 0, k = 0, l = 0;
    double fo = 0.0, sigma = 0.0;
    double fc = 0.0;   // relative scale: k Fc is compared with Fo
    double s3 = 0.0;   // (sin(theta)/lambda)^3
    double w = 1.0;    // weight
};

// The control words and their defaults.
struct AgreementControl {
    int perRange = 0;        // "nume": reflections per range, 0 none
    int ranges = -8;         // "inte": -8 starts at 8 and grows while N/R exceeds 120
    double foStep = -1.0;    // "fo"
    double sinStep = -1.0;   // "sin"
    double threshold = 0.0;  // "prin": list the reflections with |Fo/k - Fc| >= t Fo/k
    bool verbose = false;    // "verb"
};

// Reads one directive line (lower case, normalised) into the control
// words: 1 for "end", 0 for a directive, -1 for a line without a field, an
// unknown keyword or a bad number.
int readAgreementDirective(const std::string& line, AgreementControl& ctl);

// The tables (the reflections in list order; the scale k of list 5).
std::vector<std::string> agreementTables(const std::vector<AgreementReflection>& reflections, double k,
                                         const AgreementControl& ctl);

// The analysis on the lists: the directive lines (up to "end") read, the
// tables of list 6 with the weights of list 4 and the scale of list 5
// printed. status -1 after a bad directive (reported).
void agrana(const std::vector<std::string>& lines, int& status);

// The first reflection (from 0) of each equal-count range of n reflections
// in r ranges, and n at the end.
std::vector<int> equalRanges(int n, int r);

}  // namespace zix::refine
