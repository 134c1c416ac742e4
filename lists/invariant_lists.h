// Items of the invariant lists 8, 9, 10, 11 (triplets) and 20, 21
// (quartets); the 19-word header is that of every relationship list
// (lists/layout/relations.h).
//
// Item words are packed relationship words
//   (A + 2048)*131072 + (B + 2048)*32 + (C + 1),
// A and B in -2048..2047, C in 0..30.
//
// Lists 8 "positive triplets", 10 "negative triplets", 11 "enantiomorphous
// triplets", three words per item: the triplet h_i + sigma R_o h_j
// - tau R_o3 h_m = 0 of strong-reflection positions i, j, m
//   1  (i, sigma j, K div 15)
//   2  (-tau m, N', M)      N' = |100 G'| after the probabilities, else N
//   3  raw (32 o + o3)*131072 + (N + 2048)*32 + (K mod 15 + 1)
// N = nint(100 min(G, 20.47)), M the phase shift of the relation in 15-degree
// units, K the reference triplet phase (degrees). Header values: the count
// of the kind, the strong reflections, the probability switch, the smallest
// positive G' x 1000.
//
// List 9 "psi-zero", two words per item (spacing 3 in the writer's array):
//   1  (sigma j, -tau m, M), plus 2^30 on the first triplet of a weak reflection
//   2  (i, sigma j, M), i the weak reflection's position
// Header values: the count, the weak reflections, 0, 0.
//
// Lists 20 "negative quartets" and 21 "enantiomorphous quartets", three
// words per item (spacing 7 in the writer's array), p the signed positions:
//   1  (p1, p2, -1)   2  (p3, p4, -1)   3  (1024, N, M)
// Header values: the count, the triplets of list 8 and its positive ones
// (list 20; 0 in list 21), 0.
#pragma once

#include <array>
#include <span>
#include <string>

#include "platform/word.h"

namespace zix::lists {

inline constexpr int kGroupFlag = 1073741824;  // 2^30: first relationship of a group

// One packed relationship word.
struct RelWord {
    int a = 0, b = 0, c = 0;
    bool group = false;
    static RelWord unpack(int w);
    int pack() const;
};

// One item of lists 8, 10 and 11.
struct TripletItem {
    int i = 0, sj = 0, m3 = 0;     // i, sigma j, -tau m (signed positions)
    int n = 0, nprime = 0;         // N (word 3) and the B field of word 2
    int shift = 0;                 // M
    int op2 = 1, op3 = 1;          // operators o and o3
    int reference = 0;             // K, degrees
    std::array<int, 3> pack() const;
    static TripletItem unpack(const int* w);
};

// One item of list 9.
struct PsiZeroItem {
    int weak = 0, sj = 0, m3 = 0, shift = 0;
    bool first = false;  // first triplet of its weak reflection
    std::array<int, 2> pack() const;
    static PsiZeroItem unpack(const int* w);
};

// One item of lists 20 and 21.
struct QuartetItem {
    int p[4] = {};     // signed positions
    int n = 0, shift = 0;
    std::array<int, 3> pack() const;
    static QuartetItem unpack(const int* w);
};

// A line that explains word w of an invariant list (empty for any other
// word or list); the dump tool prints it beside the word.
std::string invariantItemText(int t, int w, std::span<const platform::Word> list);

}  // namespace zix::lists
