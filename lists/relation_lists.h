// Layout of the relationship lists 8, 9, 10, 11, 20, 21 and 24 (the
// invariants) and 26, 27 (the seminvariants), written and read through
// putinv/getinv.
//
// Header (word numbers from 1 at the list marker):
//   1-5   list header
//   6     words per item w (real)
//   7     spacing s of the items in the writer's array (real)
//   8     19.0, the header length
//   9     number of items
//   10-13 four values of the writer (integers stored as reals)
//   14-19 0
// then the items, w integer words each, from word 20.
//
// The item words are packed relationship words
//   (A + 2048)*131072 + (B + 2048)*32 + (C + 1)
// with 2^30 added to the first word of the first relationship of a group
// (list 9: the first psi-zero triplet of each weak reflection).
//
//   8, 10, 11 triplets (3 words): (i, sigma j, K div 15), (-tau m, N, M),
//             (32 o + o3)*131072 + (N + 2048)*32 + (K mod 15 + 1) raw;
//             values: count of the kind, strong reflections, probability
//             switch, smallest positive G x 1000
//   9         psi-zero triplets (2 words, spacing 3): (sigma j, -tau m, M),
//             (i, sigma j, M); values: count, weak reflections, 0, 0
//   20, 21    quartets (3 words, spacing 7): (p1, p2, -1), (p3, p4, -1),
//             (1024, N, M) with p the signed table positions; values:
//             count, triplets of list 8, positive triplets (list 20), 0
#pragma once

#include <span>

#include "platform/word.h"

namespace zix::lists {

inline constexpr int kRelWordsPerItem = 6;
inline constexpr int kRelSpacing = 7;
inline constexpr int kRelHeaderLength = 8;
inline constexpr int kRelItemCount = 9;
inline constexpr int kRelValue1 = 10;
inline constexpr int kRelValue4 = 13;
inline constexpr int kRelFirstItem = 20;
inline constexpr int kRelGroupFlag = 1073741824;

// One packed relationship word.
struct RelWord {
    int a = 0, b = 0, c = 0;
    bool group = false;  // first relationship of a group
    static RelWord unpack(int w) {
        RelWord r;
        if (w >= kRelGroupFlag) {
            r.group = true;
            w -= kRelGroupFlag;
        }
        r.a = w / 131072 - 2048;
        r.b = (w / 32) % 4096 - 2048;
        r.c = w % 32 - 1;
        return r;
    }
    int pack() const { return (a + 2048) * 131072 + (b + 2048) * 32 + (c + 1) + (group ? kRelGroupFlag : 0); }
};

// The header of a stored relationship list (list[0] = word 1).
struct RelationHeader {
    int wordsPerItem = 0, spacing = 0, items = 0;
    int value[4] = {};
    static RelationHeader read(std::span<const Word> list) {
        RelationHeader h;
        auto at = [&](int w) { return w <= static_cast<int>(list.size()) ? static_cast<int>(list[static_cast<size_t>(w - 1)].r()) : 0; };
        h.wordsPerItem = at(kRelWordsPerItem);
        h.spacing = at(kRelSpacing);
        h.items = at(kRelItemCount);
        for (int i = 0; i < 4; ++i) h.value[i] = at(kRelValue1 + i);
        return h;
    }
};

}  // namespace zix::lists
