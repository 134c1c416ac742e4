/*
 * Rasterises figures into a byte array of palette indices and moves rectangles of it to and from
 * image blocks and BMP files. Outline figures end in plot and filled ones in span, and both test
 * the effective clip, which setClip, resetClip and resize keep within the canvas so that an
 * accepted coordinate is a valid index. putImage and clear bypass that clip. Colours enter when
 * pixels are exported: rgb widens a palette entry, and toRgb and saveBmp build their colour tables
 * from it. Loading parses the file with readBmp8 first and then pastes the result with putImage.
 */
#include "platform/canvas.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace zix::platform {

namespace {

// Division in C++ truncates toward zero, so a negative inexact quotient is lowered by one: -7 / 2
// gives -3, then -4. Polygon edges left of column 0 need this.
long long floorDiv(long long a, long long b) {
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

long long ceilDiv(long long a, long long b) { return -floorDiv(-a, b); }

// The mask lets callers pass a shifted packed colour without isolating the component. The integer
// division drops the fraction: 32 gives 129, while 63 gives exactly 255.
uint8_t byteOfSixBits(uint32_t c6) { return static_cast<uint8_t>((c6 & 63u) * 255u / 63u); }

void putLittle16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v & 0xFF));
    b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}
void putLittle32(std::vector<uint8_t>& b, uint32_t v) {
    putLittle16(b, v & 0xFFFF);
    putLittle16(b, v >> 16);
}
// Does no bounds check, so the caller must know that o + 1 lies inside the buffer.
uint32_t get16(const std::vector<uint8_t>& b, size_t o) { return b[o] | (b[o + 1] << 8); }
uint32_t getLittle32(const std::vector<uint8_t>& b, size_t o) {
    return get16(b, o) | (get16(b, o + 2) << 16);
}

}  // namespace

void Canvas::resize(int w, int h) {
    w = std::max(w, 0);
    h = std::max(h, 0);
    // The new buffer starts at index 0 and the copy uses both the old and the new row width, so w_
    // and h_ may change only after it.
    std::vector<uint8_t> np(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    for (int y = 0; y < std::min(h, h_); ++y)
        for (int x = 0; x < std::min(w, w_); ++x)
            np[static_cast<size_t>(y) * w + x] = pix_[static_cast<size_t>(y) * w_ + x];
    pix_.swap(np);
    w_ = w;
    h_ = h;
    // The effective clip depends on the canvas size and is derived again here. Starting from the
    // corners as asked, not the cut ones, lets a clip trimmed by a smaller canvas widen again when
    // the canvas grows.
    if (userClip_)
        setClip(ux1_, uy1_, ux2_, uy2_);
    else
        resetClip();
}

uint8_t Canvas::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return 0;
    return pix_[static_cast<size_t>(y) * w_ + x];
}

void Canvas::setClip(int x1, int y1, int x2, int y2) {
    ux1_ = std::min(x1, x2);
    ux2_ = std::max(x1, x2);
    uy1_ = std::min(y1, y2);
    uy2_ = std::max(y1, y2);
    userClip_ = true;
    // A request wholly outside the canvas leaves a lower bound above its upper bound. Such a clip
    // is empty: plot and span then draw nothing.
    cx1_ = std::max(ux1_, 0);
    cy1_ = std::max(uy1_, 0);
    cx2_ = std::min(ux2_, w_ - 1);
    cy2_ = std::min(uy2_, h_ - 1);
}

void Canvas::resetClip() {
    userClip_ = false;
    cx1_ = 0;
    cy1_ = 0;
    cx2_ = w_ - 1;
    cy2_ = h_ - 1;
}

void Canvas::clear(int c) { std::fill(pix_.begin(), pix_.end(), static_cast<uint8_t>(c & 0xFF)); }

void Canvas::plot(int x, int y) {
    if (inClip(x, y)) pix_[static_cast<size_t>(y) * w_ + x] = colour_;
}

void Canvas::span(int x1, int x2, int y) {
    if (y < cy1_ || y > cy2_) return;
    // The ends must be ordered before they are clamped, since each clamp assumes x1 is the left
    // one. A run wholly outside the clip comes out reversed and is dropped by the next test.
    if (x1 > x2) std::swap(x1, x2);
    x1 = std::max(x1, cx1_);
    x2 = std::min(x2, cx2_);
    if (x1 > x2) return;
    std::fill(pix_.begin() + static_cast<long>(y) * w_ + x1,
              pix_.begin() + static_cast<long>(y) * w_ + x2 + 1, colour_);
}

// Bresenham: every pixel from the first end point to the second, both included.
void Canvas::line(int x1, int y1, int x2, int y2) {
    // dy is held negative, so err balances the two directions in one sum. For (0,0) to (3,1), dx =
    // 3, dy = -1 and err starts at 2; the pixels are (0,0), (1,0), (2,1), (3,1).
    long long dx = std::llabs(static_cast<long long>(x2) - x1);
    long long dy = -std::llabs(static_cast<long long>(y2) - y1);
    int sx = x1 < x2 ? 1 : -1;
    int sy = y1 < y2 ? 1 : -1;
    long long err = dx + dy;
    long long x = x1, y = y1;
    for (;;) {
        plot(static_cast<int>(x), static_cast<int>(y));
        if (x == x2 && y == y2) break;
        // Both tests use the same e2, taken before err changes, so one pass may step in x and y
        // together, giving a diagonal move.
        long long e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void Canvas::rect(int x1, int y1, int x2, int y2, bool fill) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (fill) {
        // Rows are limited to the clip before the loop, so a huge rectangle costs no more than its
        // visible rows.
        for (int y = std::max(y1, cy1_); y <= std::min(y2, cy2_); ++y) span(x1, x2, y);
        return;
    }
    span(x1, x2, y1);
    span(x1, x2, y2);
    // The corner rows are already drawn in full, so the sides need just the rows between them.
    for (int y = y1 + 1; y < y2; ++y) {
        plot(x1, y);
        plot(x2, y);
    }
}

// Ellipse inscribed in the box (x1,y1)-(x2,y2): an integer midpoint walk
// that handles boxes of even and odd size alike. The filled form fills each
// row between the outline points.
void Canvas::ellipse(int x1, int y1, int x2, int y2, bool fill) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    long long a = static_cast<long long>(x2) - x1;
    long long b = static_cast<long long>(y2) - y1;
    // b is the height less one, so b1 is 1 for an even number of rows, which has two middle rows.
    // With b = 3 the walk starts at y1 + 2 and y1 + 1; with b = 4 both start at y1 + 2.
    long long b1 = b & 1;
    long long dx = 4 * (1 - a) * b * b;
    long long dy = 4 * (b1 + 1) * a * a;
    long long err = dx + dy + b1 * a * a;
    long long x0 = x1, xe = x2;
    long long y0 = y1 + (b + 1) / 2;
    long long ye = y0 - b1;
    long long aa = 8 * a * a;
    long long bb = 8 * b * b;
    auto row = [&](long long xl, long long xr, long long y) {
        if (fill) {
            span(static_cast<int>(xl), static_cast<int>(xr), static_cast<int>(y));
        } else {
            plot(static_cast<int>(xl), static_cast<int>(y));
            plot(static_cast<int>(xr), static_cast<int>(y));
        }
    };
    // Starts at the left and right ends of the middle rows and moves outward in y and inward in x,
    // drawing four symmetric points per pass, or two rows when filled.
    do {
        row(x0, xe, y0);
        row(x0, xe, ye);
        long long e2 = 2 * err;
        if (e2 <= dy) {
            ++y0;
            --ye;
            dy += aa;
            err += dy;
        }
        // err and dy already include a row step made just above, so the column decision looks at
        // both the old error in e2 and the updated one.
        if (e2 >= dx || 2 * err > dy) {
            ++x0;
            --xe;
            dx += bb;
            err += dx;
        }
    } while (x0 <= xe);
    while (y0 - ye < b) {  // flat ellipses stop early: finish the tips
        row(x0 - 1, xe + 1, y0);
        ++y0;
        row(x0 - 1, xe + 1, ye);
        --ye;
    }
}

void Canvas::polyline(const int* xs, const int* ys, int n) {
    if (n <= 0) return;
    // A single point has no segment, so the loop below would draw nothing for it.
    if (n == 1) {
        plot(xs[0], ys[0]);
        return;
    }
    for (int i = 0; i + 1 < n; ++i) line(xs[i], ys[i], xs[i + 1], ys[i + 1]);
}

// Closed polygon. The filled form fills the rows between edge crossings
// (even-odd rule, sampled on the pixel rows) and then draws the outline, so
// the edge belongs to the figure.
void Canvas::polygon(const int* xs, const int* ys, int n, bool fill) {
    if (n <= 0) return;
    if (fill && n >= 3) {
        int ymin = ys[0], ymax = ys[0];
        for (int i = 1; i < n; ++i) {
            ymin = std::min(ymin, ys[i]);
            ymax = std::max(ymax, ys[i]);
        }
        // Only rows inside the clip are scanned; the crossings themselves are still computed from
        // the unclipped vertices.
        ymin = std::max(ymin, cy1_);
        ymax = std::min(ymax, cy2_);
        std::vector<long long> cross;
        for (int y = ymin; y <= ymax; ++y) {
            cross.clear();
            for (int i = 0; i < n; ++i) {
                int j = (i + 1) % n;
                long long ya = ys[i], yb = ys[j], xa = xs[i], xb = xs[j];
                // Horizontal edges have no single crossing and would divide by zero below; the
                // outline draws them.
                if (ya == yb) continue;
                if (ya > yb) {
                    std::swap(ya, yb);
                    std::swap(xa, xb);
                }
                // The lower end of the y range is included and the upper one excluded. A vertex
                // where the outline passes on through the row thus counts once, and a peak counts
                // twice or not at all, which keeps the crossings paired.
                if (y < ya || y >= yb) continue;
                // x of the crossing, times the edge height (yb - ya)
                cross.push_back(xa * (yb - ya) + (y - ya) * (xb - xa));
                cross.push_back(yb - ya);
            }
            // pair crossings sorted by x
            std::vector<std::pair<long long, long long>> c;
            for (size_t k = 0; k + 1 < cross.size(); k += 2) c.emplace_back(cross[k], cross[k + 1]);
            // Compares the fractions by cross-multiplying, which keeps them exact. This is valid
            // because the heights are positive after the swap above, and the 128-bit products
            // leave room for large coordinates.
            std::sort(c.begin(), c.end(), [](auto& p, auto& q) {
                return static_cast<__int128>(p.first) * q.second <
                       static_cast<__int128>(q.first) * p.second;
            });
            for (size_t k = 0; k + 1 < c.size(); k += 2) {
                // Rounds inward to whole columns: the edge (0,0)-(3,2) crosses row 1 at 3/2, so a
                // fill starting there begins at 2 and one ending there stops at 1. If no whole
                // column lies between the crossings, xl exceeds xr and nothing is filled.
                long long xl = ceilDiv(c[k].first, c[k].second);
                long long xr = floorDiv(c[k + 1].first, c[k + 1].second);
                if (xl <= xr) span(static_cast<int>(xl), static_cast<int>(xr), y);
            }
        }
    }
    polyline(xs, ys, n);
    if (n > 1) line(xs[n - 1], ys[n - 1], xs[0], ys[0]);
}

Canvas::Image Canvas::getImage(int x1, int y1, int x2, int y2) const {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    Image im;
    im.w = x2 - x1 + 1;
    im.h = y2 - y1 + 1;
    im.pix.assign(static_cast<size_t>(im.w) * im.h, 0);
    for (int y = 0; y < im.h; ++y)
        for (int x = 0; x < im.w; ++x) im.pix[static_cast<size_t>(y) * im.w + x] = at(x1 + x, y1 + y);
    return im;
}

// Index 0 is copied like any other value, so an image has no transparent pixels.
void Canvas::putImage(const Image& im, int x0, int y0) {
    for (int y = 0; y < im.h; ++y) {
        int yy = y0 + y;
        if (yy < 0 || yy >= h_) continue;
        for (int x = 0; x < im.w; ++x) {
            int xx = x0 + x;
            if (xx < 0 || xx >= w_) continue;
            pix_[static_cast<size_t>(yy) * w_ + xx] = im.pix[static_cast<size_t>(y) * im.w + x];
        }
    }
}

void Canvas::rgb(int index, uint8_t& r, uint8_t& g, uint8_t& b) const {
    uint32_t c = palette[static_cast<size_t>(index & 0xFF)];
    r = byteOfSixBits(c);
    g = byteOfSixBits(c >> 8);
    b = byteOfSixBits(c >> 16);
}

// Converts the 256 palette entries once and then looks pixels up. Red moves from the low end of
// the palette word to the high end of the output word.
void Canvas::toRgb(std::vector<uint32_t>& out) const {
    std::array<uint32_t, 256> lut{};
    for (int i = 0; i < 256; ++i) {
        uint8_t r, g, b;
        rgb(i, r, g, b);
        lut[static_cast<size_t>(i)] = (static_cast<uint32_t>(r) << 16) | (g << 8) | b;
    }
    out.resize(pix_.size());
    for (size_t i = 0; i < pix_.size(); ++i) out[i] = lut[pix_[i]];
}

bool Canvas::saveBmp(const std::string& path, int x1, int y1, int x2, int y2) const {
    Image im = getImage(x1, y1, x2, y2);
    // BMP rows are padded to a multiple of four bytes: a width of 5 gives a stride of 8.
    int stride = (im.w + 3) & ~3;
    uint32_t dataOff = 14 + 40 + 256 * 4;
    uint32_t dataSize = static_cast<uint32_t>(stride) * im.h;
    std::vector<uint8_t> b;
    b.reserve(dataOff + dataSize);
    b.push_back('B');
    b.push_back('M');
    putLittle32(b, dataOff + dataSize);
    putLittle32(b, 0);
    putLittle32(b, dataOff);
    putLittle32(b, 40);
    putLittle32(b, static_cast<uint32_t>(im.w));
    putLittle32(b, static_cast<uint32_t>(im.h));  // positive: bottom row first
    putLittle16(b, 1);
    putLittle16(b, 8);
    putLittle32(b, 0);  // no compression
    putLittle32(b, dataSize);
    putLittle32(b, 2835);  // 72 dpi
    putLittle32(b, 2835);
    putLittle32(b, 256);
    putLittle32(b, 0);
    for (int i = 0; i < 256; ++i) {
        uint8_t r, g, bl;
        rgb(i, r, g, bl);
        // BMP colour table entries are stored blue, green, red and a zero byte.
        b.push_back(bl);
        b.push_back(g);
        b.push_back(r);
        b.push_back(0);
    }
    for (int y = im.h - 1; y >= 0; --y) {
        for (int x = 0; x < im.w; ++x) b.push_back(im.pix[static_cast<size_t>(y) * im.w + x]);
        for (int x = im.w; x < stride; ++x) b.push_back(0);
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    // fclose comes first in the expression so the file is closed even after a short write. Its
    // result counts because buffered data may fail to reach the disk only then.
    ok = (std::fclose(f) == 0) && ok;
    return ok;
}

bool readBmp8(const std::string& path, int& w, int& h, std::vector<uint8_t>& pix,
              std::vector<uint32_t>& pal) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<uint8_t> b;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        b.insert(b.end(), buf, buf + n);
        if (b.size() > (256u << 20)) break;  // no picture of ours is that large
    }
    std::fclose(f);
    // The fixed header fields read below end at byte 50, so the length test must come before them.
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return false;
    uint32_t dataOff = getLittle32(b, 10);
    uint32_t hdr = getLittle32(b, 14);
    if (hdr < 40 || 14 + hdr > b.size()) return false;
    int32_t bw = static_cast<int32_t>(getLittle32(b, 18));
    int32_t bh = static_cast<int32_t>(getLittle32(b, 22));
    uint32_t bpp = get16(b, 28);
    uint32_t comp = getLittle32(b, 30);
    uint32_t ncol = getLittle32(b, 46);
    // Refusing heights below -32767 also keeps the negation of bh further down from overflowing.
    if (bpp != 8 || comp != 0 || bw <= 0 || bh == 0 || bw > 32767 || bh > 32767 || bh < -32767)
        return false;
    // A colour count of zero means the full 256 in an 8-bit BMP; larger counts are cut to what an
    // index can reach.
    if (ncol == 0 || ncol > 256) ncol = 256;
    bool topDown = bh < 0;
    int hh = topDown ? -bh : bh;
    size_t stride = (static_cast<size_t>(bw) + 3) & ~static_cast<size_t>(3);
    if (14 + hdr + 4 * ncol > b.size() || dataOff + stride * hh > b.size()) return false;
    // The output arguments are first written here, after the checks, so a false return leaves them
    // as they were. Entries beyond ncol stay 0.
    pal.assign(256, 0);
    for (uint32_t i = 0; i < ncol; ++i) {
        size_t o = 14 + hdr + 4 * i;
        pal[i] = (static_cast<uint32_t>(b[o + 2]) << 16) | (b[o + 1] << 8) | b[o];
    }
    w = bw;
    h = hh;
    pix.assign(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y) {
        // A positive height means the bottom row comes first: with h = 3, picture row 0 is read
        // from file row 2.
        size_t row = topDown ? static_cast<size_t>(y) : static_cast<size_t>(h - 1 - y);
        for (int x = 0; x < w; ++x) pix[static_cast<size_t>(y) * w + x] = b[dataOff + row * stride + x];
    }
    return true;
}

bool Canvas::loadBmp(const std::string& path, int x, int y) {
    Image im;
    std::vector<uint32_t> pal;
    // The file is parsed into a separate image, so a failed read leaves the canvas untouched.
    if (!readBmp8(path, im.w, im.h, im.pix, pal)) return false;
    putImage(im, x, y);
    return true;
}

}  // namespace zix::platform
