// 8-bit paletted pictures as run-length-encoded BMP files (the standard
// RLE8 compression every image viewer reads), for golden pictures that
// stay small in the repository and are compared by their decoded pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zix::testing {

// A picture: width, height, palette indices (top row first) and the
// palette as 0xRRGGBB.
struct IndexedPicture {
    int w = 0, h = 0;
    std::vector<uint8_t> pix;
    std::vector<uint32_t> pal;
};

namespace rle8detail {

inline void put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v & 0xffffu);
    put16(b, v >> 16);
}
inline uint32_t get32(const std::vector<uint8_t>& b, std::size_t o) {
    return b[o] | (b[o + 1] << 8) | (b[o + 2] << 16) | (static_cast<uint32_t>(b[o + 3]) << 24);
}
inline std::size_t runAt(const uint8_t* row, std::size_t i, std::size_t w) {
    std::size_t r = 1;
    while (i + r < w && r < 255 && row[i + r] == row[i]) ++r;
    return r;
}

// One row: runs of two or more as encoded runs, stretches without such
// runs as absolute runs (three or more bytes, padded to an even length),
// shorter stretches as runs of one.
inline void encodeRow(std::vector<uint8_t>& out, const uint8_t* row, std::size_t w) {
    std::size_t i = 0;
    while (i < w) {
        const std::size_t r = runAt(row, i, w);
        if (r >= 2) {
            out.push_back(static_cast<uint8_t>(r));
            out.push_back(row[i]);
            i += r;
            continue;
        }
        std::size_t n = 1;
        while (i + n < w && n < 255 && runAt(row, i + n, w) < 2) ++n;
        if (n >= 3) {
            out.push_back(0);
            out.push_back(static_cast<uint8_t>(n));
            out.insert(out.end(), row + i, row + i + n);
            if (n % 2) out.push_back(0);
        } else {
            for (std::size_t k = 0; k < n; ++k) {
                out.push_back(1);
                out.push_back(row[i + k]);
            }
        }
        i += n;
    }
}

}  // namespace rle8detail

// The picture as an RLE8 BMP file's bytes (bottom row first, as the
// compression requires).
inline std::vector<uint8_t> encodeRle8Bmp(const IndexedPicture& p) {
    using namespace rle8detail;
    std::vector<uint8_t> data;
    for (int y = p.h - 1; y >= 0; --y) {
        encodeRow(data, p.pix.data() + static_cast<std::size_t>(y) * p.w, static_cast<std::size_t>(p.w));
        data.push_back(0);
        data.push_back(y == 0 ? 1 : 0);  // end of line, end of picture after the top row
    }
    const uint32_t offset = 14 + 40 + 4 * 256;
    std::vector<uint8_t> b;
    b.push_back('B');
    b.push_back('M');
    put32(b, offset + static_cast<uint32_t>(data.size()));
    put32(b, 0);
    put32(b, offset);
    put32(b, 40);
    put32(b, static_cast<uint32_t>(p.w));
    put32(b, static_cast<uint32_t>(p.h));
    put16(b, 1);
    put16(b, 8);
    put32(b, 1);  // RLE8
    put32(b, static_cast<uint32_t>(data.size()));
    put32(b, 2835);
    put32(b, 2835);
    put32(b, 256);
    put32(b, 0);
    for (int i = 0; i < 256; ++i) {
        const uint32_t c = i < static_cast<int>(p.pal.size()) ? p.pal[static_cast<std::size_t>(i)] : 0;
        b.push_back(static_cast<uint8_t>(c));
        b.push_back(static_cast<uint8_t>(c >> 8));
        b.push_back(static_cast<uint8_t>(c >> 16));
        b.push_back(0);
    }
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// Decodes an RLE8 BMP file's bytes; false when they are not such a
// picture or its runs leave the picture or stop short of its end.
// Pixels a delta skips keep index 0.
inline bool decodeRle8Bmp(const std::vector<uint8_t>& b, IndexedPicture& p) {
    using namespace rle8detail;
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return false;
    const uint32_t offset = get32(b, 10), hdr = get32(b, 14);
    const auto w = static_cast<int32_t>(get32(b, 18)), h = static_cast<int32_t>(get32(b, 22));
    const uint32_t bpp = b[28] | (b[29] << 8), comp = get32(b, 30);
    uint32_t ncol = get32(b, 46);
    if (hdr < 40 || bpp != 8 || comp != 1 || w <= 0 || h <= 0 || w > 32767 || h > 32767) return false;
    if (ncol == 0 || ncol > 256) ncol = 256;
    if (14 + hdr + 4 * ncol > b.size() || offset > b.size()) return false;
    p.w = w;
    p.h = h;
    p.pal.assign(256, 0);
    for (uint32_t i = 0; i < ncol; ++i) {
        const std::size_t o = 14 + hdr + 4 * i;
        p.pal[i] = (static_cast<uint32_t>(b[o + 2]) << 16) | (b[o + 1] << 8) | b[o];
    }
    p.pix.assign(static_cast<std::size_t>(w) * h, 0);
    int x = 0, row = 0;  // row counts from the bottom
    auto put = [&](uint8_t v) {
        if (x >= w || row >= h) return false;
        p.pix[static_cast<std::size_t>(h - 1 - row) * w + x++] = v;
        return true;
    };
    std::size_t i = offset;
    while (i + 1 < b.size()) {
        const uint8_t n = b[i], v = b[i + 1];
        i += 2;
        if (n > 0) {
            for (int k = 0; k < n; ++k)
                if (!put(v)) return false;
        } else if (v == 0) {
            x = 0;
            ++row;
        } else if (v == 1) {
            return true;
        } else if (v == 2) {
            if (i + 1 >= b.size()) return false;
            x += b[i];
            row += b[i + 1];
            i += 2;
        } else {
            if (i + v > b.size()) return false;
            for (int k = 0; k < v; ++k)
                if (!put(b[i + static_cast<std::size_t>(k)])) return false;
            i += v + (v % 2);
        }
    }
    return false;
}

inline std::vector<uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace zix::testing
