// Writers and readers of lists 26 and 27 (layout in lists/layout/seminvariants.h).
#pragma once

#include <vector>

#include "lists/layout/seminvariants.h"

namespace zix::lists {

// Stores list 26 with its reliable count.
void storeOnePhaseSeminvariants(const std::vector<OnePhaseSeminv>& items, int reliable);
// Reads list 26 back; false when it is absent or damaged.
bool fetchOnePhaseSeminvariants(std::vector<OnePhaseSeminv>& items, int& reliable);
// Stores list 27 with its reliable count.
void storeTwoPhaseSeminvariants(const std::vector<TwoPhaseSeminv>& items, int reliable);
// Reads list 27 back; false when it is absent or damaged.
bool fetchTwoPhaseSeminvariants(std::vector<TwoPhaseSeminv>& items, int& reliable);

}  // namespace zix::lists
