/*
 * Loads a whole map of 32-bit integers into one array, summarises it and cuts plane sections from
 * it. readMapFile fills the values with x fastest, then z, then y, the order that MapValues::at
 * counts on; mapStatistics and mapSection only read them. A failed read is told by the status, and
 * the unit is closed again on each way out once it has been opened.
 */
#include "model/contour_map.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <new>
#include <system_error>

#include "platform/units.h"

namespace zix::model {

MapFileRead readMapFile(int unit, const std::string& name, const std::array<int, 3>& grid) {
    MapFileRead r;
    const int nx = grid[0], ny = grid[1], nz = grid[2];
    int ios = 0;
    if (nx <= 0 || ny <= 0 || nz <= 0) {
        r.status = -3;
        return r;
    }
    if (platform::opndir(unit, name, static_cast<int>(name.size()), 4 * nx, 2, ios) != 0) {
        r.status = -1;
        r.ios = ios;
        return r;
    }
    std::error_code ec;
    r.bytes = static_cast<long long>(std::filesystem::file_size(name, ec));
    r.expected = 4LL * nx * ny * nz;
    // The length must match exactly, since a map of other counts could still be read but put
    // values at wrong grid points; bytes -1 tells an unreadable length from a wrong one.
    if (ec || r.bytes != r.expected) {
        if (ec) r.bytes = -1;
        platform::closeUnit(unit);
        r.status = -2;
        return r;
    }
    try {
        r.map.v.resize(static_cast<size_t>(r.expected / 4));
    } catch (const std::bad_alloc&) {
        platform::closeUnit(unit);
        r.status = -5;
        return r;
    }
    r.map.nx = nx, r.map.ny = ny, r.map.nz = nz;
    std::vector<unsigned char> record(static_cast<size_t>(4 * nx));
    const long records = static_cast<long>(ny) * nz;
    for (long rec = 1; rec <= records; ++rec) {
        const int st = platform::readDirectRecord(unit, rec, record.data());
        if (st != 0) {
            platform::closeUnit(unit);
            r.status = -4;
            r.ios = st;
            r.map = {};
            return r;
        }
        // Records count from 1: with nz = 10, the row iy = 2, iz = 3 is record 13 and starts at
        // value 12 nx.
        std::int32_t* row = r.map.v.data() + (rec - 1) * nx;
        for (int x = 0; x < nx; ++x) {
            std::uint32_t w = 0;
            // The low byte comes first in the file, whatever the byte order of the machine.
            for (int b = 0; b < 4; ++b) w |= static_cast<std::uint32_t>(record[static_cast<size_t>(4 * x + b)]) << (8 * b);
            row[x] = static_cast<std::int32_t>(w);
        }
    }
    platform::closeUnit(unit);
    return r;
}

MapStatistics mapStatistics(const MapValues& map) {
    MapStatistics s;
    double sum = 0.0, sumsq = 0.0;
    for (const std::int32_t v : map.v) {
        if (v > s.max) s.max = v;
        if (v < s.min) s.min = v;
        sum += v;
        sumsq += static_cast<double>(v) * v;
    }
    const double n = static_cast<double>(map.nx) * map.ny * map.nz;
    if (n <= 0.0) return s;
    s.mean = sum / n;
    // Rounding can take the difference just below zero for a constant map, and the root would then
    // be NaN.
    s.rms = std::sqrt(std::max(0.0, sumsq / n - s.mean * s.mean));
    return s;
}

std::array<int, 2> inPlaneCounts(int axis, int nx, int ny, int nz) {
    if (axis == 1) return {ny, nz};
    if (axis == 2) return {nz, nx};
    return {nx, ny};
}

MapSection mapSection(const MapValues& map, int axis, int s) {
    MapSection sec;
    sec.axis = axis;
    const int nx = map.nx, ny = map.ny, nz = map.nz;
    if (axis == 1) {
        sec.rows = ny + 1, sec.cols = nz + 1;
    } else if (axis == 2) {
        sec.rows = nz + 1, sec.cols = nx + 1;
    } else {
        sec.rows = ny + 1, sec.cols = nx + 1;
    }
    sec.v.resize(static_cast<size_t>(sec.rows) * sec.cols);
    // A section number off the cell is its periodic image.
    const int n = axis == 1 ? nx : axis == 2 ? ny : nz;
    if (n <= 0) return sec;
    // The remainder is lifted above zero first, as C++ keeps the sign: with n = 10, s = 0 gives 10
    // and s = 11 gives 1.
    s = ((s - 1) % n + n) % n + 1;
    // Row r, column c of the section (both from 1, within the map's counts).
    auto value = [&](int r, int c) {
        if (axis == 1) return map.at(s, r, c);
        if (axis == 2) return map.at(c, s, r);
        return map.at(c, r, s);
    };
    for (int r = 1; r <= sec.rows; ++r) {
        const int rr = r == sec.rows ? 1 : r;
        std::int32_t* out = sec.v.data() + static_cast<size_t>(r - 1) * sec.cols;
        for (int c = 1; c < sec.cols; ++c) out[c - 1] = value(rr, c);
        out[sec.cols - 1] = out[0];
    }
    return sec;
}

}  // namespace zix::model
