// The Fourier map file as the contour sections read it: the whole map in
// core (checked against the grid counts that list 15 keeps), its
// statistics and one grid section at x, y or z constant, as kernels over
// the values.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zix::model {

// The map: ny * nz rows of nx values; row (iy, iz) is record (iy - 1) nz + iz
// of the map file.
struct MapValues {
    int nx = 0, ny = 0, nz = 0;
    std::vector<std::int32_t> v;
    // The value at grid point (ix, iy, iz), each from 1.
    std::int32_t at(int ix, int iy, int iz) const {
        return v[(static_cast<size_t>(iy - 1) * nz + (iz - 1)) * nx + (ix - 1)];
    }
};

// What reading the map file gave: status 0 read; -1 the file could not be
// opened (ios its I/O status); -2 its length is not that of the grid
// (bytes, the file's length; expected, the grid's); -3 the grid counts
// are not all positive; -4 a record could not be read (ios); -5 no memory
// for the map (bytes, its length).
struct MapFileRead {
    int status = 0;
    int ios = 0;
    long long bytes = 0, expected = 0;
    MapValues map;
};
// Reads the direct-access map file `name` of the grid counts nx, ny, nz
// on the unit (opened OLD and closed again).
MapFileRead readMapFile(int unit, const std::string& name, const std::array<int, 3>& grid);

// Extremes, mean and r.m.s. deviation from the mean of the values; the
// extremes start at -9999 and 9999.
struct MapStatistics {
    int max = -9999, min = 9999;
    double mean = 0.0, rms = 0.0;
};
MapStatistics mapStatistics(const MapValues& map);

// One section of the map with its first row and column repeated after the
// last (the map is periodic in the cell): rows x cols values, the column
// index fastest. X (axis 1): rows iy = 1..ny + 1, cols iz = 1..nz + 1;
// Y (axis 2): rows iz, cols ix; Z (axis 3): rows iy, cols ix.
struct MapSection {
    int axis = 3;
    int rows = 0, cols = 0;
    std::vector<std::int32_t> v;
    std::int32_t at(int row, int col) const { return v[static_cast<size_t>(row - 1) * cols + (col - 1)]; }
};
// Section s (1..n along the axis; any other number is taken periodically)
// of the map.
MapSection mapSection(const MapValues& map, int axis, int s);

// In-plane grid counts (n1, n2) of a section along the axis: (ny, nz) for X,
// (nz, nx) for Y, (nx, ny) for Z; the first in-plane axis is b, c, a.
std::array<int, 2> inPlaneCounts(int axis, int nx, int ny, int nz);

}  // namespace zix::model
