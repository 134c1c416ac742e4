// Automatic interpretation of peaks: the peaks of the peak table become
// atoms of a species, bonded into connected fragments and rings; fragments
// are moved together by symmetry into whole molecules.
//
// The map section calls it in modes 1 to 3 (species from the cell content
// and the heights), the recycling and the model window in modes 4 and 5
// (species from the codes already in the peak table). It works in a work
// area of its own: the refinement's work store and the lists fetched there
// are left as they stand.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "lists/crystal_lists.h"
#include "lists/peak_list.h"

namespace zix::phasing {

// Result codes of an interpretation, one per peak-table entry (index from
// 1): type index x 100 + fragment for an accepted peak (type 1 the
// heaviest species), the negative of that for a peak that was not
// accepted, kNeglectedPeak for a neglected peak or one without species.
using PeakCodes = std::array<int, lists::kMaxPeaks + 1>;
inline constexpr int kNeglectedPeak = -99999;

// Fixed-atom flags of the peak-table entries (index from 1): 1 marks an
// atom whose position the interpretation may not change. A Fourier run
// starts with none; the model session's connectivity sets them all, the
// model display's regroup clears them.
struct FixedAtoms {
    std::array<int, lists::kMaxPeaks + 1> flag{};
};

// One "coor" entry of the map section: bond limits and angle kind of an element.
struct CoordinationLimit {
    std::string element;  // two characters, lower case
    float dmin = 0.0f, dmax = 0.0f;
    int kind = 0;         // 0 none, 1..3 an angle kind
};

// Directive values of the map section that the interpretation reads (a
// Fourier run's own, phasing/fourier_run.h).
struct InterpretDirectives {
    static constexpr int kMaxCoor = 10;
    float dmax = 0.0f;  // "dmax": the largest bond distance, used above 0.5
    std::array<float, lists::CellContent::kMaxSpecies + 1> radius{};  // "radi" per cell-content species, used above 0
    std::vector<CoordinationLimit> coor;                        // "coor", at most kMaxCoor
    float lastR = 0.0f;  // residual of the last recycling cycle (fraction)
};

// Displacement parameters of anisotropic atoms after an interpretation of
// an anisotropic list 5 (index from 1): flag +1 anisotropic, -1 isotropic;
// b11, b12, b13, b22, b23, b33. The model display takes them over.
struct InterpretAniso {
    int count = 0;  // 0 when the last interpretation had no anisotropic list 5
    std::array<float, lists::kMaxPeaks + 1> flag{};
    std::array<std::array<float, 6>, lists::kMaxPeaks + 1> b{};
};
extern InterpretAniso pkaniso;

// Interprets the peaks of pktab (labels in pklab, the bonds to keep in
// connls) with the directives and fixed-atom flags given, in mode 1..5 at
// the given print level. The fixed flags come back unchanged (a change is
// reported as an error).
// Fills the result codes, puts the interpreted coordinates and heights into
// pktab and the bond list into connls. The mode word is given back as it
// came. Returns 0, or -1 after a reported error (the peak table and the
// connectivity list are then left as they were).
int pkint(PeakCodes& codes, int& mode, int printLevel, const InterpretDirectives& directives,
          const FixedAtoms& fixed);

}  // namespace zix::phasing
