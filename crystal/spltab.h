// Fixed tables of the special-positions library.
#pragma once

#include <string>

namespace zix::crystal::spl {

// The 64 known rotations: 1-32 proper, 33-64 the same times -1.
inline constexpr int kNumRotations = 64;
int rotationOrder(int type);                 // order of proper type 1..32
void rotationMatrix(int type, int m[3][3]);  // matrix of type 1..64
const char* rotationImage(int type);         // image text of proper type 1..32

// Coordinate pattern class (1-28) of a packed coordinate key, 0 when none.
inline constexpr int kNumCoordClasses = 28;
int coordClass(int key);
void coordCodes(int cls, int codes[3]);
// Displacement pattern class (1-30) of a diagonal and an off-diagonal key.
inline constexpr int kNumAdpClasses = 30;
int adpClass(int diagKey, int offKey);
void adpCodes(int cls, int codes[6]);

// The site-symmetry symbol of (m, c, u, family): 1 found, 2 refers to the
// second table, 0 no row.
inline constexpr int kNumMainRows = 193;
int mainSymbol(int m, int c, int u, int family, std::string& symbol);
// Rows of the main table, and whether their keys are unique (table checks).
int mainRowCount();
bool mainKeysUnique();
inline constexpr int kNumSecondRows = 25;
bool secondSymbol(int family, int highest, int mirrors, int m, bool inversion, std::string& symbol);

// Stops the run: a rotation outside the 64 known ones.
[[noreturn]] void stopUnknownRotation();

}  // namespace zix::crystal::spl
