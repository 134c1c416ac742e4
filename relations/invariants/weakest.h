// The weakest record of a full relationship table: the smallest key, the
// last of equal keys winning.
//
// After the table is sorted (largest key first), each stronger relationship
// replaces the weakest record. The plain search runs from one position before
// the lowest position written so far to the end; positions before that were
// never written since the sort and hold keys not smaller than it, so the
// search equals a search of the whole table, which the tournament tree here
// answers in logarithmic time.
#pragma once

#include <algorithm>
#include <functional>
#include <vector>

namespace zix::relations {

class WeakestTracker {
public:
    // key[1..n] is the table's key array; it must stay in place.
    template <class K>
    void reset(const K* key, int n) {
        less_ = [key](int a, int b) { return key[a] < key[b]; };
        n_ = n;
        size_ = 1;
        while (size_ < n) size_ *= 2;
        tree_.assign(static_cast<size_t>(2 * size_), 0);
        for (int p = 1; p <= n; ++p) tree_[static_cast<size_t>(size_ + p - 1)] = p;
        for (int v = size_ - 1; v >= 1; --v) tree_[static_cast<size_t>(v)] = pick(tree_[static_cast<size_t>(2 * v)], tree_[static_cast<size_t>(2 * v + 1)]);
    }
    int position() const { return n_ > 0 ? tree_[1] : 0; }
    // The key of position p changed.
    void update(int p) {
        for (int v = (size_ + p - 1) / 2; v >= 1; v /= 2)
            tree_[static_cast<size_t>(v)] = pick(tree_[static_cast<size_t>(2 * v)], tree_[static_cast<size_t>(2 * v + 1)]);
    }

    // The plain search over positions from..to (1-based).
    template <class K>
    static int scan(const K* key, int from, int to) {
        int best = 0;
        for (int p = std::max(from, 1); p <= to; ++p)
            if (best == 0 || key[p] <= key[best]) best = p;
        return best;
    }

private:
    int pick(int a, int b) const {
        if (a == 0) return b;
        if (b == 0) return a;
        if (less_(a, b)) return a;
        if (less_(b, a)) return b;
        return std::max(a, b);
    }
    std::function<bool(int, int)> less_;
    int n_ = 0, size_ = 1;
    std::vector<int> tree_;
};

}  // namespace zix::relations
