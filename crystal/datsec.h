// The data section: the "data" command reads the cell, the space group, the
// cell content and the reflection input, and stores lists 1, 2, 3, 14, 15,
// 7 and 6.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace zix::crystal {

// `datcom`: the directive state of the running "data" (or "zubo") command
// and the run values that the data section sets for the later sections.
struct DataCom {
    static constexpr int kMaxEntries = 8;
    static constexpr int kMaxFrag = 10;
    static constexpr int kMaxFragAtoms = 200;

    std::string reflname;            // reflection file name (as written)
    std::string reflfmt;             // reflection format
    int reco = 1;                    // reflections per line (signed: negative for F squared)
    int fsqsign = 1;                 // +1 F, -1 F squared
    int reflunit = 5;                // reflection input: 5 none, 34 the file, -5 the instruction input
    int transfl = 0;                 // index transformation on
    int mtx[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    double wave = 0.71069;           // wavelength, angstrom
    int sigfl = 1;                   // 1 sigma(F) given
    int knownfl = 0;                 // 1 each reflection carries a known phase
    int genefl = -1;                 // 0 generate the unobserved reflections
    double rhomax = 1.98;            // largest s squared accepted
    int shiftfl = 0;                 // origin shift given
    int shift[3] = {0, 0, 0};        // in twenty-fourths
    char symbol[16] = {};            // the space-group symbol of "spac", normalised
    int cellfl = 0, spacfl = 0, contfl = 0;

    // "sfac" and "anom" entries: symbol (two characters, later the species
    // index) and values (sfac: a1 b1 a2 b2 a3 b3 a4 b4 c; anom: f', f'').
    int nsfac = 0;
    std::array<std::string, kMaxEntries + 1> sfsym;
    std::array<int, kMaxEntries + 1> sfidx{};
    std::array<std::array<double, 9>, kMaxEntries + 1> sfval{};
    int nanom = 0;
    std::array<std::string, kMaxEntries + 1> ansym;
    std::array<int, kMaxEntries + 1> anidx{};
    std::array<std::array<double, 2>, kMaxEntries + 1> anval{};

    // Fragments: count, kind (3 from "frag", 1 from "part") and atom count.
    int nfrag = 0;
    std::array<int, kMaxFrag + 1> fragkind{};
    std::array<int, kMaxFrag + 1> fragn{};
    std::array<std::string, 501> fragsym;  // element symbol of each peak-table entry

    // Run values read by later sections.
    int prtlev = 0;                  // print level of the run
    float estrong = 1.2f;            // strong-E threshold of the final statistics
    float eweak = 0.3f;              // weak-E threshold
    int seed = 67543;                // seed word of the list-7 header
};
extern DataCom datcom;

// Forgets every fragment: none counted, no atom counts, blank element
// symbols of the first 200 peak-table entries.
void clearFragments();
// Opens the next fragment, of kind `kind` (3 "frag", 1 "part"), with no atoms yet.
void openFragment(int kind);

// Section entry of the "data" command; status negative on failure.
void datsec(int& status);

// Reads the command's directive lines and stores lists 1, 2, 3 (14, 15).
// status -1 on the first error.
void datdir(std::string& fname, std::string& fmt, int& nper, int& status, int& seed, int& transfl,
            int mtx[3][3]);

// The cell figures block and A, E, V: see datsec.cpp.
void cellSummary(double& atoms, int& equiv, double& vol);

}  // namespace zix::crystal
