// The steps every map of the Fourier and Patterson sections (and of the
// recycling) goes through, each callable with explicit inputs: the crystal
// tables of the peak search (mapset), the work sizes (mapsiz), the
// synthesis of the coefficients in the map work records (transformMap),
// the peak search that fills the peak table and list 15 (storePeaks) and
// the map file (putmap).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "lists/symmetry.h"
#include "phasing/fourier_slab.h"
#include "phasing/map_coefficients.h"
#include "phasing/peak_find.h"

namespace zix::phasing {

// The coefficients of a map and the map computed from them (the scratch
// records of the map sections, kept in core).
struct MapWork {
    std::vector<MapCoefficient> coefficients;
    MapGrid grid;
    double scale = 1.0;
    std::array<int, 3> maxIndex{};  // the largest indices met so far
    std::vector<std::int32_t> rows;  // ny x nz rows of nx values of the last map
};

// Crystal tables of the peak search, from lists 1, 2 and 3 and the list-7 header.
struct MapCrystal {
    PeakCrystal search;                  // cell and operators of the peak search
    double atomsInCell = 0.0;
    int projection = 0;                  // 0 three-dimensional, 1..3 along x, y, z
};

// The peak-search tables of a cell (a, b, c, alpha, beta, gamma in degrees)
// and a space group (the kernel of mapset).
MapCrystal mapCrystalOf(const std::array<double, 6>& cell, const lists::SpaceGroup& group, double atomsInCell);

// Fills the tables from lists 1 and 3 and the space group in place; list 2
// is fetched first unless patterson (the Patterson section puts its own
// symmetry in place). The list-7 header must have been read.
MapCrystal mapset(bool patterson = false);

// Whether the cell (list 1) and the space group (list 2) a map needs are
// stored; each one missing is reported as an error and status becomes -1.
bool mapListsPresent(int& status);

// Work space of a map (words available to the synthesis); blanks the peak labels.
int mapsiz();

// Atoms per asymmetric unit of the crystal.
double atomsPerUnit(const MapCrystal& crystal);

// The printed map of the "map" directive.
struct MapPrint {
    bool on = false;
    int layout = 1;                               // 1 layy, 2 layx, 3 layz
    std::array<double, 3> limits{1.0, 1.0, 1.0};  // fractions of the cell printed
    int level = 100;                              // values above it are marked
};

// The map of the coefficients in the map work records, its rows left
// there. Break is polled when the cycle is above 1. With print on,
// the first block of rows is printed, and print is switched off once the
// sections up to the limit are out. status 0, -1 (a fault, reported on the
// listing) or 9 (Break).
int transformMap(MapWork& map, int cycle, MapPrint* print = nullptr);

// Prints the first block of the map as the "map" directive asks.
void printMapBlock(const MapWork& map, MapPrint& print);

// Settings of one peak search besides the map and the crystal.
struct PeakStep {
    int cycle = 1;
    int requested = 0;      // "peak" directive
    bool patterson = false;
    PeakKeepInput keep;     // fraction, sub-cycle, previous count, recycling words
    float overallB = 0.0f;  // B column of the stored peaks
};

// Peak search of the map: fills the peak table and stores list
// 15 (without a bond table). status as the search's: 9 on Break (nothing
// stored), -1 when the map's sections do not fit the search array.
PeakFindResult storePeaks(const MapWork& map, const MapCrystal& crystal, const PeakStep& step);

// The name of the map file: the structure file's name up to its first "."
// followed by "map"; a name without "." gets ".map".
std::string mapFileName(const std::string& structureFile);

// Writes the map as the map file; an open or write error is
// reported and the run goes on without the file. Returns 0, or -1 after
// the report.
int putmap(const MapWork& map);

}  // namespace zix::phasing
