// List 1, cell parameters: 55 reals.
//
// G = O O^T and G* = F F^T are stored column by column; element (i, k) of
// O is the Cartesian component k of direct axis i (X along a*, Z along c),
// F holds the reciprocal axes in the same frame and order. The fetch
// appends 15 derived words behind the list.
#pragma once

#include "lists/layout/words.h"

namespace zix::lists::l1 {

inline constexpr RealRun kCell{6, 3};          // a, b, c (angstrom)
inline constexpr RealRun kAngles{9, 3};        // alpha, beta, gamma (radians)
inline constexpr RealWord kVolume{12};         // V
inline constexpr RealRun kRecipCell{13, 3};    // a*, b*, c*
inline constexpr RealRun kRecipAngles{16, 3};  // alpha*, beta*, gamma* (radians)
inline constexpr RealWord kRecipVolume{19};    // V*
inline constexpr RealRun kMetric{20, 9};       // G
inline constexpr RealRun kRecipMetric{29, 9};  // G*
inline constexpr RealRun kDirectAxes{38, 9};   // O
inline constexpr RealRun kRecipAxes{47, 9};    // F
inline constexpr int kLength = 55;

// Element (i, k), from 1, of a 3x3 matrix stored column by column.
constexpr RealWord element(RealRun m, int i, int k) { return m[(i - 1) + 3 * (k - 1)]; }

// The derived words the fetch appends, numbered from 1 at the word after
// the list's last word.
namespace derived {
inline constexpr RealRun kTempFactor{1, 6};  // U11 h^2, U22 k^2, U33 l^2, U23 kl, U13 hl, U12 hk factors
inline constexpr RealRun kRecipCos{7, 3};    // cos(alpha*), cos(beta*), cos(gamma*)
inline constexpr RealRun kS2Coeff{10, 6};    // s^2 coefficients of hh, hk, hl, kk, kl, ll
inline constexpr int kLength = 15;
}  // namespace derived

constexpr WordKind kind(int) { return WordKind::Real; }

}  // namespace zix::lists::l1
