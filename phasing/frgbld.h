// Bond angles and fragment building of the peak interpretation.
//
// Once the interpretation has put the peaks into groups and accepted the
// bonds whose lengths fit the pair limits, `bndang` computes every bond
// angle at every peak and `frgbld` walks through the peaks from the highest,
// accepts them fragment by fragment, tests the bond angles against the
// angle range of each peak's group (`angok`), chooses among competing
// neighbours by a score built from the relative peak heights, rejects the
// losers and merges fragments that meet.
//
// Peak state (one integer per peak):
//   100        not yet visited
//   200 + f    waiting in fragment f
//   300 + f    accepted in fragment f
//   -(100 q + f)  rejected because of peak q while fragment f was built
//   -100 - f   neglected
//   -101       without species
//   0          dropped
// The hundreds give the state, the remainder mod 100 the fragment; at most
// 99 fragments can be told apart.
//
// Peaks are numbered 1..N; vectors indexed by peak hold peak k at [k - 1],
// vectors indexed by group hold group g at [g - 1].
#pragma once

#include <string>
#include <vector>

#include "phasing/nbrsch.h"

namespace zix::phasing {

inline constexpr int kMaxCandidates = 30;  // competing neighbours of one peak
inline constexpr int kMaxFragments = 99;   // fragments a state code can tell apart

// Angle kinds 1..3: the range of bond angles (degrees) a group allows.
struct AngleRange {
    int min = 0, max = 180;
};
inline constexpr AngleRange kAngleKinds[3] = {{55, 180}, {85, 145}, {55, 180}};

// The angle at a peak between one accepted bond and another.
struct BondAngle {
    int code = 0;         // neighbour code of the other bond
    int angle = 0;        // whole degrees (truncated)
    double degrees = 0.0; // the angle before truncation (for the listing)
};

// One accepted bond of a peak.
struct AcceptedBond {
    int entry = 0;   // 1-based position of the neighbour entry in the peak's block
    int code = 0;    // its neighbour code
    std::vector<BondAngle> angles;  // the angle list (filled by bndang)
};

// The accepted list of one peak; `open` false for a neglected peak (no list).
struct AcceptedList {
    bool open = false;
    std::vector<AcceptedBond> bonds;
};

// What the bond angles and the fragment building work on.
struct FragmentWork {
    Mat3 g{1, 0, 0, 0, 1, 0, 0, 0, 1};          // metric tensor
    const NeighbourTable* table = nullptr;      // the peak neighbour table
    std::vector<AcceptedList> accepted;         // per peak
    std::vector<std::vector<int>> inconsistent; // per peak: peaks too close to it
    std::vector<int> group;                     // per peak: its group 1..G
    std::vector<int> groupKind;                 // per group: angle kind 1..3
    std::vector<double> relHeight;              // per peak: h_i / h_1
    int heavyLimit = 1;                         // last peak of the heavy groups
    int heavyTypes = 0;                         // number of heavy types
    int types = 0;                              // number of types
    std::vector<int> fixed;                     // per peak: fixed-atom flag (1 fixed)
    std::vector<int> result;                    // per peak: result code (-99999 no species)
};

// 2 when the angle j-i-k (whole degrees) lies within the range of the angle
// kind of peak i's group, -1 when not, 0 when that kind is not 1..3 (an
// error: see angleKindError).
int angok(const FragmentWork& work, int i, int j, int k, int angle);
std::string angleKindError(const FragmentWork& work, int i, int j, int k);

// Fills the angle list of every accepted bond of every peak with two or
// more accepted bonds. Returns the number of such peaks.
int bndang(FragmentWork& work);
// The bond-angle listing (print level 2 and above): the heading and every
// angle whose second neighbour is not lower than its first, two per line;
// or, when no peak has two accepted bonds and the print level is above 1,
// the line that says so.
void printBondAngles(const FragmentWork& work, int printLevel);

// Result of the fragment building.
struct FragmentResult {
    SearchStatus status;                 // -1 with a message: a capacity exceeded or a bad angle kind
    std::vector<int> state;              // per peak
    std::vector<int> size;               // per fragment 1..count: accepted peaks (index f - 1)
    std::vector<double> heightSquares;   // per fragment: sum of the squared relative heights
    int count = 0;                       // number of fragments
};

// Builds the fragments from the accepted bonds and their angles (bndang
// first). `mode` is 1 from the interpretation.
FragmentResult frgbld(const FragmentWork& work, int mode = 1);

// State (code / 100) and fragment (code mod 100) of a state code, both with
// the code's sign.
struct StateSplit {
    int state = 0, fragment = 0;
};
// The state (code / 100) and the fragment (code mod 100) of a state code.
StateSplit stsplit(int code);
// The fragment of a state code: |code| mod 100.
int frgno(int code);

}  // namespace zix::phasing
