// 8-bit indexed picture of the graphics window, with its own integer
// rasteriser.
//
// Pixels hold palette indices 0..255; the palette holds 256 packed colours
// red + 256*green + 65536*blue with 6-bit components (0..63), so changing an
// entry recolours everything drawn with it. Coordinates are pixels, origin
// top left, y downwards. Every figure includes its end points and edges
// (a rectangle (x1,y1)-(x2,y2) covers both corners); everything is clipped
// to the clip rectangle (inclusive) and to the canvas.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zix::platform {

class Canvas {
public:
    struct Image {
        int w = 0, h = 0;
        std::vector<uint8_t> pix;  // row by row, top row first
    };

    void resize(int w, int h);  // keeps the overlapping picture, new area index 0
    int width() const { return w_; }
    int height() const { return h_; }
    uint8_t at(int x, int y) const;  // 0 outside
    const std::vector<uint8_t>& pixels() const { return pix_; }

    void setColor(int c) { colour_ = static_cast<uint8_t>(c & 0xFF); }
    int color() const { return colour_; }
    void setClip(int x1, int y1, int x2, int y2);
    void resetClip();

    void clear(int c = 0);  // whole canvas, ignoring the clip
    void plot(int x, int y);
    void line(int x1, int y1, int x2, int y2);
    void rect(int x1, int y1, int x2, int y2, bool fill);
    void ellipse(int x1, int y1, int x2, int y2, bool fill);  // in the box, inclusive
    void polygon(const int* xs, const int* ys, int n, bool fill);
    void polyline(const int* xs, const int* ys, int n);
    void span(int x1, int x2, int y);  // horizontal run x1..x2 on row y

    Image getImage(int x1, int y1, int x2, int y2) const;  // outside parts read as 0
    void putImage(const Image& im, int x, int y);            // clipped to the canvas only

    // Palette entries, packed 6-bit colours.
    std::array<uint32_t, 256> palette{};
    // 8-bit red, green, blue of a palette entry (component * 255 / 63, rounded).
    void rgb(int index, uint8_t& r, uint8_t& g, uint8_t& b) const;
    // Whole canvas as 0xRRGGBB words, row by row.
    void toRgb(std::vector<uint32_t>& out) const;

    // 8-bit paletted BMP of the rectangle (x1,y1)-(x2,y2), inclusive.
    bool saveBmp(const std::string& path, int x1, int y1, int x2, int y2) const;
    // Loads an 8-bit paletted BMP with its top left at (x, y); the file's
    // pixel indices are kept (the palette in the file is not applied).
    bool loadBmp(const std::string& path, int x, int y);

private:
    bool inClip(int x, int y) const {
        return x >= cx1_ && x <= cx2_ && y >= cy1_ && y <= cy2_;
    }
    int w_ = 0, h_ = 0;
    std::vector<uint8_t> pix_;
    uint8_t colour_ = 0;
    int cx1_ = 0, cy1_ = 0, cx2_ = -1, cy2_ = -1;  // effective clip, inside the canvas
    int ux1_ = 0, uy1_ = 0, ux2_ = -1, uy2_ = -1;  // clip as asked
    bool userClip_ = false;
};

// Reads an 8-bit paletted BMP file: size, indices (top row first) and the
// palette as 8-bit 0xRRGGBB. False when the file is not such a picture.
bool readBmp8(const std::string& path, int& w, int& h, std::vector<uint8_t>& pix,
              std::vector<uint32_t>& pal);

}  // namespace zix::platform
