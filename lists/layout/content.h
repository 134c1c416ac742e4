// List 3, cell content: header words 6-12 (reals), then one 22-word record
// per species (the scattering-factor file's entry for the species).
#pragma once

#include "lists/layout/words.h"

namespace zix::lists::l3 {

inline constexpr RealWord kSpeciesCount{6};  // s
inline constexpr RealWord kRecordOffset{7};  // 12.0: records begin behind this offset
inline constexpr RealWord kRecordLength{8};  // 22.0
inline constexpr RealWord kWaveLine{9};      // wavelength line of the file that was used
inline constexpr RealWord kRadiation{10};    // 1 X-rays, 2 electrons, 3 neutrons
inline constexpr RealWord kWavelength{11};   // angstrom
inline constexpr RealWord kUnused{12};
inline constexpr int kHeaderLength = 12;

// Species record.
namespace sp {
inline constexpr TextWord kSymbol{1};          // two characters
inline constexpr RealWord kWave1{2};           // first number of the wavelength line (scattering length for neutrons)
inline constexpr RealWord kConstant{3};        // c
inline constexpr RealRun kCoefficients{4, 8};  // a1, b1, a2, b2, a3, b3, a4, b4
inline constexpr RealWord kWave2{12};          // second number of the wavelength line
inline constexpr RealWord kInCell{13};         // atoms of the species in the cell
inline constexpr RealWord kAtomicNumber{14};
inline constexpr RealWord kWeight{15};         // second number of the entry's first line
inline constexpr RealWord kCovalentRadius{16};
inline constexpr RealWord kWave3{17};          // third number of the wavelength line
inline constexpr RealWord kVdwRadius{18};      // van der Waals radius: fourth number of the entry's first line
inline constexpr TextRun kName{19, 3};         // 12 characters
inline constexpr RealWord kOrder{22};          // ordering value
inline constexpr int kLength = 22;
constexpr RealWord a(int i) { return kCoefficients[2 * (i - 1)]; }  // a_i, i from 1
constexpr RealWord b(int i) { return kCoefficients[2 * (i - 1) + 1]; }
}  // namespace sp

// Word 1 of species record k (from 1) of a list whose records begin behind
// offset `off` and are `len` words long.
constexpr int recordWord(int off, int len, int k) { return off + 1 + (k - 1) * len; }
// The record length and offset as written.
constexpr int recordWord(int k) { return recordWord(kHeaderLength, sp::kLength, k); }

constexpr WordKind kind(int w) {
    if (w <= kHeaderLength) return WordKind::Real;
    return kindAmong((w - kHeaderLength - 1) % sp::kLength + 1, WordKind::Real, sp::kSymbol, sp::kName);
}

}  // namespace zix::lists::l3
