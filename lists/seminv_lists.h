// Writers and readers of lists 26 and 27 (layout in lists/layout/seminvariants.h).
#pragma once

#include <vector>

#include "lists/layout/seminvariants.h"

namespace zix::lists {

// Stores list 26 with its reliable count.
void putl26(const std::vector<OnePhaseSeminv>& items, int reliable);
// Reads list 26 back; false when it is absent or damaged.
bool getl26(std::vector<OnePhaseSeminv>& items, int& reliable);
// Stores list 27 with its reliable count.
void putl27(const std::vector<TwoPhaseSeminv>& items, int reliable);
// Reads list 27 back; false when it is absent or damaged.
bool getl27(std::vector<TwoPhaseSeminv>& items, int& reliable);

}  // namespace zix::lists
