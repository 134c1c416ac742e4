// The relationship lists 8, 9, 10, 11, 20, 21, 24, 26 and 27 (and type 12
// when the relationship writer stores it, in the layout of type 8): a
// 19-word header of reals, then the items of integer words.
#pragma once

#include "lists/layout/words.h"

namespace zix::lists::inv {

inline constexpr RealWord kItemWords{6};       // w, words per item
inline constexpr RealWord kSpacing{7};         // s, spacing of the items in the writer's array
inline constexpr RealWord kHeaderLengthWord{8};  // 19.0
inline constexpr RealWord kItemCount{9};
inline constexpr RealRun kWriterValues{10, 4};  // four integers of the writer, kept as reals
inline constexpr RealRun kZero{14, 6};
inline constexpr int kHeaderLength = 19;

// Words per item and their spacing in the writer's array for type t;
// false for a type that is not a relationship list.
constexpr bool itemShape(int t, int& w, int& s) {
    switch (t) {
        case 8: case 10: case 11: case 12: case 24: case 27: w = 3; s = 3; return true;
        case 9: w = 2; s = 3; return true;
        case 20: case 21: w = 3; s = 7; return true;
        case 26: w = 1; s = 1; return true;
        default: return false;
    }
}

// Word 1 of item i (from 1) of a list with w words per item.
constexpr int itemWord(int w, int i) { return kHeaderLength + 1 + (i - 1) * w; }
// Words reserved for n items.
constexpr int reservedLength(int w, int n) { return (n + 1) * w + kHeaderLength; }

// Whether list t with the directory header length hdrlen has this layout.
constexpr bool isRelationList(int t, int hdrlen) {
    int w = 0, s = 0;
    if (t == 12) return hdrlen == kHeaderLength;  // type 12 stored by the relationship writer
    return itemShape(t, w, s);
}

constexpr WordKind kind(int w) { return w <= kHeaderLength ? WordKind::Real : WordKind::Int; }

}  // namespace zix::lists::inv
