// Private to phasing/
// Small accessors shared by the pieces of the convergence set-up.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

#include "phasing/convset.h"

namespace zix::phasing::detail {

template <class T>
inline T& at(std::vector<T>& v, int i) {
    return v[static_cast<size_t>(i)];
}
template <class T>
inline const T& at(const std::vector<T>& v, int i) {
    return v[static_cast<size_t>(i)];
}

// The phase-restriction code of a mark, without the elimination offset.
inline int restriction(int mark) {
    int m = std::abs(mark);
    return m > 20 ? m - 20 : m;
}

// The allowed phase of a restriction code, 360 for 0.
inline double allowedPhase(int mark) {
    int p = 15 * ((restriction(mark) - 1) % 12);
    return p == 0 ? 360.0 : p;
}

// Whether r stands in iorde(1 .. n).
inline bool inFront(const PhaseSetup& s, int r, int n) {
    for (int i = 1; i <= n && i < static_cast<int>(s.iorde.size()); ++i)
        if (at(s.iorde, i) == r) return true;
    return false;
}

// The per-reflection line of the print-level-2 dumps (r, alpha, current
// phase, mark, weight), three to a line.
void dumpVectors(const PhaseSetup& s, std::vector<std::string>& lines);

}  // namespace zix::phasing::detail
