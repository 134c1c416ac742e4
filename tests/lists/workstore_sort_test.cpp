// The record sort on the work store.
#include "lists/workstore.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace zix::lists {
namespace {

TEST(Shsort, OnTheWorkStore) {
    // Four two-word records from index 349993; the words around them stay.
    const float keys[] = {3.0f, -1.0f, 3.0f, 0.0f};
    lsqstore(349992).seti(-7);
    for (int r = 0; r < 4; ++r) {
        lsqstore(349993 + 2 * r).setr(keys[r]);
        lsqstore(349994 + 2 * r).seti(r + 1);
    }
    shsort(349993, 4, 2, 1);
    const int expect[] = {2, 4, 1, 3};
    for (int r = 0; r < 4; ++r) EXPECT_EQ(lsqstore(349994 + 2 * r).i(), expect[r]);
    EXPECT_EQ(lsqstore(349992).i(), -7);

    EXPECT_THROW(shsort(349993, 5, 2, 1), std::out_of_range);
    EXPECT_THROW(shsort(0, 2, 2, 1), std::out_of_range);
    shsort(350000, 0, 2, 1);  // nothing to sort
}

}  // namespace
}  // namespace zix::lists
