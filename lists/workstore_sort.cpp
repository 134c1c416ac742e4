// The record sort on the work store; kept apart from workstore.cpp so that
// users of the work store alone do not pull in the record sort.
#include <algorithm>
#include <stdexcept>

#include "control/numeric.h"
#include "lists/workstore.h"

namespace zix::lists {

void shsort(int first, int count, int length, int key) {
    if (count <= 0) return;
    const long last = static_cast<long>(first) + static_cast<long>(count) * std::max(length, 1) - 1;
    if (first < 1 || last > kWorkWords) throw std::out_of_range("shsort: records outside the work store");
    control::shsort(&lsqstore(first), count, length, key);
}

}  // namespace zix::lists
