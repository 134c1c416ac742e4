// Three-dimensional Fourier synthesis of a map from its coefficients, done
// slab by slab: the h planes are transformed along k and kept as slab
// records, then blocks of y rows are gathered from the records, transformed
// along h and turned from the Hermitian half along l into real rows. The map
// leaves as rows of integers, the nearest integer of scale x value.
#pragma once

#include <complex>
#include <cstdint>
#include <functional>
#include <vector>

namespace zix::phasing {

// One stored map coefficient; the mate F(-h) = F(h)* is implied. Only the
// Friedel member with l > 0, or l = 0 and h > 0, or h = l = 0 and k >= 0 is
// stored.
struct MapCoefficient {
    int h = 0, k = 0, l = 0;
    float re = 0.0f, im = 0.0f;
};

// Grid counts of the map and the largest indices of the coefficients.
struct MapGrid {
    int nx = 0, ny = 0, nz = 0;
    int hmax = 0, kmax = 0, lmax = 0;
};

enum class SlabFault {
    none,
    spaceTooSmall,     // a slab plane or a block row does not fit the work space
    badLength,         // a grid count with a prime factor above 5, or nz odd
    recordTableFull,   // more slab records than the record-length table holds
};

struct SlabMap {
    int status = 0;                  // -1 on a fault, 9 on Break, else 0
    SlabFault fault = SlabFault::none;
    long spaceRequestPlanes = 0;     // 2 x ny x (lmax + 1), for the space message
    long spaceRequestRows = 0;       // nz x nx, for the space message
    int slabPlanes = 0;              // h planes per slab in the first pass
    int blockRows = 0;               // y rows per block in the second pass
    int slabRecords = 0;             // records written between the passes
    float lastBlockMinimum = 9999.9f;  // smallest value of the last block before scaling
    // ny x nz rows of nx integers: row y x nz + z holds the values along x.
    std::vector<std::int32_t> rows;
};

// Largest number of slab records kept between the two passes.
inline constexpr int slabRecordCapacity = 800;
// Work space of the synthesis in four-byte words.
inline constexpr int slabWorkSpace = 160000;

// Factorises n into factors 2, 3, 4 and 5; false when a larger prime factor remains.
bool fftfac(int n);

// Map synthesis of the coefficients on the grid, rows scaled to integers.
// breakRequested, when given, is polled after each wave of `threads` slabs
// and of `threads` blocks (on the calling thread); a true answer ends the
// synthesis with status 9. The map is the same for any number of threads.
SlabMap fft3d(const std::vector<MapCoefficient>& coefficients, const MapGrid& grid, float scale,
              int space = slabWorkSpace, const std::function<bool()>& breakRequested = {}, int threads = 1);

}  // namespace zix::phasing
