// The peak table and its stored form, list 15 "peak coordinates" (layout
// in lists/layout/peaks.h).
//
// List 15 is always stored as the whole 30000-word list store, so that every
// rewrite fits in place. Lists 30 and 32 are copies of list 15 under their
// own type.
//
// The species code of a table entry is 100 x species + a secondary code
// below 100, 0 for a peak without species; a negative code marks an atom
// whose secondary code is 0. A positive multiple of 100 therefore comes back
// from the list negated.
#pragma once

#include <array>
#include <string>

namespace zix::lists {

inline constexpr int kMaxPeaks = 500;

// `pktab` (with the per-peak B values; element 0 of b is the overall B) and
// the second table `pksav` filled from list 30.
struct PeakTable {
    int npk = 0;  // entries in use
    std::array<float, kMaxPeaks + 1> x{}, y{}, z{}, height{}, occ{};
    std::array<int, kMaxPeaks + 1> code{};
    std::array<float, kMaxPeaks + 1> b{};
};
// `pklab`: 8-character labels of the table entries.
struct PeakLabels {
    std::array<std::string, kMaxPeaks + 1> lab;
};
extern PeakTable pktab;
extern PeakLabels pklab;
extern PeakTable pksav;
extern PeakLabels pksavl;

// The writes of other folders to the peak table (entries 1-based).
// Coordinates of entry a.
void setPeakSite(int a, float x, float y, float z);
// Occupancy of entry a.
void setPeakOccupancy(int a, float occ);
// Height of entry a.
void setPeakHeight(int a, float height);
// Species code of entry a.
void setPeakCode(int a, int code);
// Number of entries in use.
void setPeakCount(int n);
// Number of bonds in the connectivity list.
void setBondCount(int n);
// Bond k (1-based) of the connectivity list: two entries and the bond code.
void setBond(int k, int atom1, int atom2, int code);

// Run words kept in the list-15 header besides the last R (runctl) and the
// overall B (pktab.b[0]).
struct PeakRun {
    int setch = 0;                      // phase-set choice of the map section
    std::array<int, 2> recyc{};         // recycling state words
    float scale = 0.0f;                 // the recycling's overall scale S (Fo/S on the scale of |Fc|), 0 none
    std::array<int, 3> grid{};          // map grid counts nx, ny, nz
};
extern PeakRun pkrun;

// The view orientation matrix of the model display (row by row; a first
// element of 100 or more means unset) and its connectivity list.
struct ViewMatrix {
    std::array<float, 9> m{100.0f, 0, 0, 0, 1, 0, 0, 0, 1};
};
extern ViewMatrix vorient;

struct Connectivity {
    static constexpr int kMaxBonds = 9999;
    int count = 0;
    std::array<std::array<int, 3>, kMaxBonds + 1> e{};  // 1..count: atom, atom, code
};
extern Connectivity connls;

// The 8-character label of entry number n of species k of the cell content
// (0 a peak, "Q"): the symbol with its first letter upper case and the
// number in parentheses, blanks removed, such as C(12), Q(5); a two-letter
// symbol with a number above 999 becomes "X", as in X(1000).
std::string mklabel(int n, int k);
// Relabels the peak-table entries first..last from their species codes
// (the label number is the entry's position in the table).
void lblpeak(int first, int last);

// Writes of the peak table and its run words from the map sections
// (coordinates, occupancy, code and count through lists::setPeak...).
void setPeakEntry(int i, float x, float y, float z, float height, float occupancy, int code);
void setPeakB(int i, float b);  // i = 0: the overall B
void setPeakLabel(int i, const std::string& label);
void setPeakSetChoice(int setch);
void setPeakGrid(const std::array<int, 3>& grid);
void setRecyclingStateWord(int k, int value);  // k = 0, 1
void setRecyclingScale(float scale);
// The recycling's scale S kept with list 15, or 0 when none was stored (a
// word that is not a normal positive number: 0, or the integer 1 that
// earlier builds stored there, which reads as a denormal).
float recyclingScale();
// Marks the view orientation matrix of the model display as unset.
void unsetViewOrientation();
// Stores the view orientation matrix of the model display (row by row).
void setViewOrientation(const std::array<float, 9>& m);

// All return 0, or -1 after a reported error (a table or list capacity that
// would be exceeded); nothing is stored or filled then.
// Stores peak-table entries 1..n as list 15 (bonds 1: with the bond table).
int putl15(int n, int bonds);
// Fills the peak table from list 15 from entry p on: the count and the bond
// flag (1: the bond table was restored too, and a model display applies the
// view matrix to it).
int getl15(int& n, int& p, int& bonds);
// Fills the second peak table from list 30 from entry p on.
int getl30(int& n, int& p, int& set, int& bonds);
// List 15 copied to list 30.
int sav15();
// List 30 copied back to list 15.
int rst15();
// List 15 copied to list 32.
int sav32();
// List 32 copied back to list 15.
int rst32();

}  // namespace zix::lists
