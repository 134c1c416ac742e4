// Reading of the scattering-factor file Korvane.xen for the cell content.
//
// File layout (plain text, fields separated by blanks):
//   line 1   release text
//   line 2   number of lines per element entry, always 9
//   then one 9-line entry per element, every line beginning with the
//   element symbol (an entry whose first field is "#" is skipped):
//     1  Z, atomic weight, covalent radius, van der Waals radius (A)
//     2  a1 b1 a2 b2 a3 b3        X-ray form factor, f = sum a_i exp(-b_i s^2) + c,
//     3  a4 b4 c                  s = sin(theta)/lambda
//     4  f' f'' mu/rho            Mo K-alpha (mu/rho in cm^2/g)
//     5  f' f'' mu/rho            Cu K-alpha
//     6  a1 b1 a2 b2 a3 b3        electron form factor (angstrom), same form
//     7  a4 b4 c
//     8  b                        neutron coherent scattering length (fm)
//     9  element name
#pragma once

#include <string>
#include <vector>

#include "platform/word.h"

namespace zix::lists {

// Radiation kinds of the cell-content list.
enum : int { XenXray = 1, XenElectron = 2, XenNeutron = 3 };

// The values of one cell-content species record as read from the file
// (the record's words are named in lists/layout/content.h).
struct XenSpecies {
    std::string symbol = "  ";  // two characters
    double wave1 = 0;           // X-rays f'; neutrons the scattering length
    double c = 0;               // constant term
    double a[4] = {0, 0, 0, 0};
    double b[4] = {0, 0, 0, 0};
    double wave2 = 0;           // X-rays f''
    double ncell = 0;           // atoms of the species in the cell
    double atnum = 0;           // atomic number
    double weight = 0;          // second number of the entry's first line
    double covrad = 0;          // covalent radius
    double wave3 = 0;           // X-rays mass attenuation coefficient
    double vdwrad = 0;          // fourth number of the entry's first line
    std::string name = std::string(12, ' ');  // element name
    double order = 0;           // ordering value
};

// The words of a species record, and back.
void speciesToWords(const XenSpecies& s, platform::Word* rec);
void speciesFromWords(const platform::Word* rec, XenSpecies& s);

// Wavelength line of the file for a wavelength in angstrom: 1 (Mo
// K-alpha line) or 2 (Cu K-alpha line), whichever lies nearer.
int nearestWavelengthLine(double wavelength);

// Checks that the open file (on unit) has an entry for every symbol;
// lines receives the entry length of line 2. status 0 or -1 (reported).
void xenchk(int unit, int& lines, const std::vector<std::string>& symbols,
            const std::string& fname, int& status);
// Reads the next line and checks that its first field is rec's symbol:
// 0, or -1 ("Required form factor not found" on a mismatch).
int chksym(int unit, const XenSpecies& rec);
// Parses one entry whose first line is in the line buffer (cursor on its
// first field) into rec: 0, -1 at a bad or missing number, 1 when a line
// cannot be read or does not begin with the symbol.
int rdxen(XenSpecies& rec, double count, int lines, int wave, int radiation, int unit);

// Reads the entries of the given species (symbols and numbers in cell)
// from the file fname for the wavelength line and radiation kind, and
// returns the records sorted by ascending atomic number. When clear is
// false, the fields that the radiation does not read are kept from the
// records passed in (same order as symbols). status 0, or -1 after a
// reported error (missing file, missing element, truncated entry, bad
// number).
void readScatteringFactors(const std::string& fname, const std::vector<std::string>& symbols,
            const std::vector<double>& counts, int wave, int radiation,
            std::vector<XenSpecies>& records, bool clear, int& status);

}  // namespace zix::lists

namespace zix::lists {

// Builds the cell-content list 3 for the species of `celcon` from the
// scattering-factor file (`supfil.xen`) for the run's radiation, with the
// wavelength line that matches the wavelength, and stores it: species in
// ascending order of atomic number. status 0, or -1 after a reported error
// (nothing is stored then).
void putl3(double wavelength, int& status);

// Re-reads the scattering-factor file for every species of list 3, loaded
// into the work store (`lsql3`), keeping the words that the radiation does
// not read, and stores list 3 again sorted by atomic number. The wavelength
// line follows the wavelength kept in list 3. status 0, or -1 (reported).
void lsqxen(int& status);

}  // namespace zix::lists
