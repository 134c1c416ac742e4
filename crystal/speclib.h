// Special positions: the site group of an atom, its multiplicity, the
// restrictions of its coordinates and displacement parameters and the
// oriented site-symmetry symbol; the polar axes of the space group.
//
// The library keeps the metric of the cell in `spcdat`, filled by spcini
// from the shared cell words (fouprm); the operators are those of the space
// group in place (lists/symmetry.h). Positions are fractional; distances in
// angstrom.
//
// Records passed by the callers (0-based C++ arrays, the word numbers in the
// comments are 1-based):
// - site record, 144 integers: words 1-48 the signed order of each site
//   operator (negative when improper: -1 inversion, -2 mirror), words 49-96
//   its rotation type 1-64, words 97-144 the operator number times the sign
//   (-1 when taken times -1 in a centrosymmetric group);
// - atom and result records, 11 reals: words 1-3 the position, word 11 1/m
//   in the result, the rest carried through;
// - restriction codes, 10 integers: x, y, z, U11, U22, U33, U23, U13, U12
//   and the site-group order m. Code 0 fixed; k the free parameter named
//   after component k; -k minus it; 10 + k one half of it; 20 + k twice it.
#pragma once

#include <string>

namespace zix::crystal {

struct SpcDat {
    double metric[6] = {};     // a^2, b^2, c^2, 2ab cos(gamma), 2ac cos(beta), 2bc cos(alpha)
    int polar = 0;             // 100 fx + 10 fy + fz
    int rotord[32] = {};       // order of the proper rotation types 1-32
    int rotcod[64] = {};       // matcod of the rotation types 1-64
    int init = -1;             // -1: load at the next spcini; 2: loaded
    double tol = 0.6;          // distance tolerance (angstrom)
    int lunit[2] = {6, 6};     // listing units
    double cen[7][4][3] = {};  // centring vector of lattice point p, per lattice index (lists/symmetry.h)
};
extern SpcDat spcdat;

// The shared 80-character restriction line: columns 20-61 the restriction
// text, 65-70 the site-symmetry symbol.
struct RstLin {
    char text[80];
    RstLin();
};
extern RstLin rstlin;

// Initialises the library from the cell and symmetry (once).
void spcini();
// Makes the next spcini load the cell and symmetry afresh.
void reloadSiteLibrary();
// Sends the library's messages to listing unit `unit`.
void setSiteLibraryUnit(int unit);
// Blanks the shared restriction line.
void clearRestrictionLine();
// Sets the distance tolerance (angstrom) of the site search.
void setSiteTolerance(double tol);
// Site group and restrictions of an atom: 1 general position, -1 special.
int sitsym(int site[144], const double atom[11], double result[11], int codes[10], const std::string& name,
           int serial, int hdrflag, int mode);
// Site-group search: the operators that map the atom onto itself.
void sitops(const double atom[11], double result[11], int codes[10], int& count, int site[144]);
// Image of a position under operator k, centre sign and lattice point.
void symop(const double pos[3], int k, int sign, double image[3], int lp);
// Shortest distance between two positions over neighbouring cells, and its shift.
void mindst(const double pos[3], const double image[3], double& dist, double shift[3]);
// Rotation type (1-64) and signed order of an integer matrix.
void xdepac(const int mat[3][3], int& type, int& order);
// Integer code of a matrix of -1, 0, 1 elements.
int matcod(const int mat[3][3]);
// Coordinate restriction codes (codes 1-3) of a site.
void crdrst(const int site[144], int count, int codes[10]);
// Displacement restriction codes (codes 4-9) of a site.
void uijrst(const int site[144], int count, int codes[10]);
// Restriction text of a site into the shared restriction line.
void prtrst(const int codes[10], const std::string& name, int serial, int hdrflag);
// Returns the 6-character symbol; key receives the site key (-1 when unknown).
std::string sitnam(const int site[144], const int codes[10], int flag, int& key);
// Sets the polar-axes code of the group.
void polax();
// Prints the floating-origin warning for polar axes.
void fltorg();
// Removes all blanks from a text in place; newlen is what is left.
void noblnk(std::string& text, int length, int& newlen);

}  // namespace zix::crystal
