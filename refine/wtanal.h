// Weighting-scheme analysis of scheme 2, w = 1/(P1 + P2 Fo + P3 Fo^2 [+ P4 Fo^3]):
// the rescaling to a goodness of fit of 1, the fit of the ratios P1/P2 and
// P3/P2 over ranges of Fo so that the mean of w (Fo - k Fc)^2 is the same
// in every range, and the final rescaling.
//
// `analyseWeights` is the kernel: it takes the reflections (Fo and Fc on
// the relative scale), the scale k, the number of refined parameters and
// the scheme's parameters, and returns every figure the listing shows and
// the schemes to store; the "weight" section and the least-squares set-up
// wrap it (refine/weight_entry.cpp).
#pragma once

#include <string>
#include <vector>

namespace zix::refine {

inline constexpr int kMaxRanges = 120;

// The control words of the analysis and their defaults.
struct WeightControl {
    int print = 0;            // "prin": kept, not used
    int cycleLimit = 5;       // "cycl"
    int ranges = 8;           // "inte": 8 grows with the reflections
    float threshold = 0.02f;  // "erro": convergence of the fit
    float fudge = 1.0f;       // "fudg": factor of every shift
    bool verbose = false;     // "verb"
};

// Reads one directive line of the analysis into the control words. The
// line is lower case and normalised. Returns 1 for "end", 0 for a directive
// read, -1 for a line without a field, an unknown keyword or a bad number.
int readWeightDirective(const std::string& line, WeightControl& ctl);

struct WeightReflection {
    float fo = 0.0f;
    float fc = 0.0f;  // on the relative scale: k Fc is compared with Fo
};

struct WeightRange {
    int count = 0;
    float foLow = 0.0f, foHigh = 0.0f;
    float v = 0.0f;  // mean of w (Fo - k Fc)^2 over the range
};

// One cycle of the fit as the listing shows it.
struct WeightCycle {
    int cycle = 0;
    bool shown = false;  // the first or the last cycle: its table is printed
    std::vector<WeightRange> ranges;
    float minV = 0.0f, maxV = 0.0f, average = 0.0f, spread = 0.0f, f = 0.0f;
};

enum class WeightFailure {
    None,
    NoFoTerm,   // fewer than two parameters, or P2 = 0: the ratios do not exist
    TooFew,     // no more reflections than refined parameters
    NoMisfit,   // every weighted difference is 0: no scale for the scheme
};

struct WeightAnalysis {
    WeightFailure failure = WeightFailure::None;
    // Rescaling.
    float goofBefore = 0.0f;           // sqrt(m) of the scheme given
    std::vector<float> rescaled;       // P1' .. (the count of the scheme given)
    float r = 0.0f, wr = 0.0f, s = 0.0f;
    // The fit.
    int rangeCount = 0;
    std::vector<float> starting;       // the parameters the fit starts from (= rescaled)
    std::vector<WeightCycle> cycles;   // every cycle run
    bool badDistribution = false;      // no range near the plain mean: list 4 keeps `rescaled`
    std::vector<float> final;          // P1, P2, P3 of the fitted scheme
    float finalGoof = 0.0f;
};

// The analysis. refl is sorted by Fo in place. refined is the number of
// refined parameters of the last layout (0 when none), params P1 .. Pn of
// scheme 2. analysisOnly: rescale and tabulate, fit nothing.
WeightAnalysis analyseWeights(std::vector<WeightReflection>& refl, float scale, int refined,
                              const std::vector<float>& params, const WeightControl& ctl, bool analysisOnly);

// The range count for n reflections and the count asked for.
int weightRangeCount(int n, int asked);
// The first reflection (from 0) of each of the r ranges, and n at the end.
std::vector<int> weightRangeStarts(int n, int r);

}  // namespace zix::refine
