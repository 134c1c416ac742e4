// Slab Fourier synthesis. The one-dimensional transforms are FFTW's; their
// plans are made once for each length and kept for every later map.
#include "phasing/fourier_slab.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <utility>

#include "platform/workers.h"

namespace zix::phasing {

namespace {

using cplx = std::complex<double>;

// Buffer in FFTW's alignment, so that every plan may run on it.
template <class T>
struct AlignedBuffer {
    T* data = nullptr;
    explicit AlignedBuffer(size_t n) : data(static_cast<T*>(fftw_malloc(sizeof(T) * (n ? n : 1)))) {}
    ~AlignedBuffer() { fftw_free(data); }
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;
};

// Plans made so far, by kind (0 complex in place, 1 Hermitian half to real)
// and length. The planner is not reentrant; running a plan is.
std::mutex planMutex;
std::map<std::pair<int, int>, fftw_plan>& planCache() {
    static std::map<std::pair<int, int>, fftw_plan> plans;
    return plans;
}

// In-place complex transform with the exponent sign -1, no normalisation.
fftw_plan complexPlan(int n) {
    std::lock_guard<std::mutex> lock(planMutex);
    auto& plan = planCache()[{0, n}];
    if (!plan) {
        AlignedBuffer<fftw_complex> buf(static_cast<size_t>(n));
        plan = fftw_plan_dft_1d(n, buf.data, buf.data, FFTW_FORWARD, FFTW_ESTIMATE);
    }
    return plan;
}

// Out-of-place transform of a Hermitian half (n / 2 + 1 values) to n reals.
fftw_plan halfToRealPlan(int n) {
    std::lock_guard<std::mutex> lock(planMutex);
    auto& plan = planCache()[{1, n}];
    if (!plan) {
        AlignedBuffer<fftw_complex> in(static_cast<size_t>(n / 2 + 1));
        AlignedBuffer<double> out(static_cast<size_t>(n));
        plan = fftw_plan_dft_c2r_1d(n, in.data, out.data, FFTW_ESTIMATE);
    }
    return plan;
}

int wrapIndex(int i, int n) {
    const int m = i % n;
    return m < 0 ? m + n : m;
}

}  // namespace

bool fftfac(int n) {
    if (n < 1) return false;
    for (int p : {2, 3, 5})
        while (n % p == 0) n /= p;
    return n == 1;
}

SlabMap fft3d(const std::vector<MapCoefficient>& coefficients, const MapGrid& grid, float scale, int space,
              const std::function<bool()>& breakRequested, int threads) {
    SlabMap result;
    auto interrupted = [&] {
        if (!breakRequested || !breakRequested()) return false;
        result.status = 9;
        result.rows.clear();
        return true;
    };
    const int nx = grid.nx, ny = grid.ny, nz = grid.nz;
    const int hmax = grid.hmax, lmax = grid.lmax;
    const int nl = lmax + 1;
    result.spaceRequestPlanes = 2L * ny * nl;
    result.spaceRequestRows = static_cast<long>(nz) * nx;
    const long c = result.spaceRequestPlanes > 0 ? space / result.spaceRequestPlanes : 0;
    const long f = result.spaceRequestRows > 0 ? space / result.spaceRequestRows : 0;
    if (c < 1 || f < 1) {
        result.status = -1;
        result.fault = SlabFault::spaceTooSmall;
        return result;
    }
    if (!fftfac(nx) || !fftfac(ny) || !fftfac(nz) || nz % 2 != 0 || hmax < 0 || lmax < 0) {
        result.status = -1;
        result.fault = SlabFault::badLength;
        return result;
    }
    const int planes = static_cast<int>(c), rowsPerBlock = static_cast<int>(f);
    result.slabPlanes = planes;
    result.blockRows = rowsPerBlock;
    const int slabCount = (2 * hmax + 1 + planes - 1) / planes;
    const int blockCount = (ny + rowsPerBlock - 1) / rowsPerBlock;
    // The record-length table is checked before anything is written.
    if (static_cast<long>(slabCount) * blockCount > slabRecordCapacity) {
        result.status = -1;
        result.fault = SlabFault::recordTableFull;
        return result;
    }

    const fftw_plan planY = complexPlan(ny);
    const fftw_plan planX = complexPlan(nx);
    const fftw_plan planZ = halfToRealPlan(nz);
    const int half = nz / 2;
    const int maxLine = std::max(nx, std::max(ny, half + 1));
    // Slabs and blocks run on the worker threads, each with buffers of its
    // own and writing only its own records and rows; every line is the same
    // one-dimensional transform as on one thread. Break is polled on the
    // calling thread between waves of them.
    const int wave = std::max(threads, 1);
    auto inWaves = [&](int count, const std::function<void(int)>& work) {
        for (int first = 0; first < count; first += wave) {
            platform::parallelFor(first, std::min(count, first + wave), threads, work);
            if (interrupted()) return false;
        }
        return true;
    };

    // Pass 1: slabs of h planes, transformed along k, kept as records of
    // block rows (l outer, y within the block, h within the slab inner).
    std::vector<std::vector<cplx>> records(static_cast<size_t>(slabCount) * blockCount);
    auto slabPass = [&](int s) {
        const int h0 = -hmax + s * planes;
        const int width = std::min(planes, hmax - h0 + 1);
        AlignedBuffer<fftw_complex> line(static_cast<size_t>(maxLine));
        cplx* lineValues = reinterpret_cast<cplx*>(line.data);
        std::vector<cplx> slab(static_cast<size_t>(nl) * width * ny, cplx());
        auto at = [&](int l, int hh, int k) -> cplx& {
            return slab[(static_cast<size_t>(l) * width + hh) * ny + k];
        };
        for (const MapCoefficient& co : coefficients) {
            if (co.h < h0 || co.h >= h0 + width || co.l < 0 || co.l > lmax) continue;
            const cplx value(co.re, co.im);
            at(co.l, co.h - h0, wrapIndex(co.k, ny)) = value;
            if (co.h == 0 && co.l == 0 && co.k != 0) at(0, -h0, wrapIndex(-co.k, ny)) = std::conj(value);
        }
        for (int l = 0; l < nl; ++l)
            for (int hh = 0; hh < width; ++hh) {
                cplx* seq = &at(l, hh, 0);
                std::copy(seq, seq + ny, lineValues);
                fftw_execute_dft(planY, line.data, line.data);
                std::copy(lineValues, lineValues + ny, seq);
            }
        for (int y0 = 0, j = 0; y0 < ny; y0 += rowsPerBlock, ++j) {
            const int rows = std::min(rowsPerBlock, ny - y0);
            std::vector<cplx>& record = records[static_cast<size_t>(s) * blockCount + j];
            record.resize(static_cast<size_t>(nl) * rows * width);
            for (int l = 0; l < nl; ++l)
                for (int yy = 0; yy < rows; ++yy)
                    for (int hh = 0; hh < width; ++hh)
                        record[(static_cast<size_t>(l) * rows + yy) * width + hh] = at(l, hh, y0 + yy);
        }
    };
    if (!inWaves(slabCount, slabPass)) return result;
    result.slabRecords = static_cast<int>(records.size());

    // Pass 2: blocks of y rows gathered from the records, transformed along
    // h and then from the Hermitian half along l to real rows.
    result.rows.assign(static_cast<size_t>(ny) * nz * nx, 0);
    const int lKept = std::min(half, nl);
    std::vector<float> blockMinimum(static_cast<size_t>(blockCount), 9999.9f);
    auto blockPass = [&](int j) {
        const int block0 = j * rowsPerBlock;
        const int rows = std::min(rowsPerBlock, ny - block0);
        AlignedBuffer<fftw_complex> line(static_cast<size_t>(maxLine));
        AlignedBuffer<double> realLine(static_cast<size_t>(nz));
        cplx* lineValues = reinterpret_cast<cplx*>(line.data);
        std::vector<cplx> block(static_cast<size_t>(rows) * nx * half, cplx());
        auto at = [&](int yy, int x, int l) -> cplx& {
            return block[(static_cast<size_t>(yy) * nx + x) * half + l];
        };
        for (int s = 0; s < slabCount; ++s) {
            const int h0 = -hmax + s * planes;
            const int width = std::min(planes, hmax - h0 + 1);
            const std::vector<cplx>& record = records[static_cast<size_t>(s) * blockCount + j];
            for (int l = 0; l < lKept; ++l)
                for (int yy = 0; yy < rows; ++yy)
                    for (int hh = 0; hh < width; ++hh)
                        at(yy, wrapIndex(h0 + hh, nx), l) = record[(static_cast<size_t>(l) * rows + yy) * width + hh];
        }
        // The plane l = 0 holds h >= 0 only; its other half is the conjugate.
        for (int yy = 0; yy < rows; ++yy)
            for (int h = 1; h <= hmax; ++h) at(yy, wrapIndex(-h, nx), 0) = std::conj(at(yy, wrapIndex(h, nx), 0));
        for (int yy = 0; yy < rows; ++yy)
            for (int x = hmax + 1; x <= nx - hmax - 1; ++x)
                for (int l = 0; l < half; ++l) at(yy, x, l) = cplx();

        for (int yy = 0; yy < rows; ++yy)
            for (int l = 0; l < lKept; ++l) {
                for (int x = 0; x < nx; ++x) lineValues[x] = at(yy, x, l);
                fftw_execute_dft(planX, line.data, line.data);
                for (int x = 0; x < nx; ++x) at(yy, x, l) = lineValues[x];
            }

        float minimum = 9999.9f;
        for (int yy = 0; yy < rows; ++yy)
            for (int x = 0; x < nx; ++x) {
                // The half-to-real plan runs with the exponent sign +1, so it
                // gets the conjugates; the real result is the same.
                for (int l = 0; l < half; ++l) lineValues[l] = std::conj(at(yy, x, l));
                lineValues[half] = cplx();
                fftw_execute_dft_c2r(planZ, line.data, realLine.data);
                const int y = block0 + yy;
                for (int z = 0; z < nz; ++z) {
                    double v = realLine.data[z];
                    if (v > 100000.0) v = 0.0;
                    minimum = std::min(minimum, static_cast<float>(v));
                    result.rows[(static_cast<size_t>(y) * nz + z) * nx + x] =
                        v == 0.0 ? 0 : static_cast<std::int32_t>(std::lround(static_cast<double>(scale) * v));
                }
            }
        blockMinimum[static_cast<size_t>(j)] = minimum;
    };
    if (!inWaves(blockCount, blockPass)) return result;
    result.lastBlockMinimum = blockMinimum.back();
    return result;
}

}  // namespace zix::phasing
