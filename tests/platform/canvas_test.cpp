// Pixels of the integer rasteriser, the picture buffers and BMP files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "tests/common/scratch.h"

namespace zix::platform {
namespace {

// The canvas as rows of text: '.' for index 0, '#' for index 1, digits and
// letters for other indices.
std::string art(const Canvas& c) {
    std::string s;
    for (int y = 0; y < c.height(); ++y) {
        for (int x = 0; x < c.width(); ++x) {
            int v = c.at(x, y);
            s += v == 0 ? '.' : v == 1 ? '#' : static_cast<char>(v < 10 ? '0' + v : 'a' + v - 10);
        }
        s += '\n';
    }
    return s;
}

// Sets the drawing colour to 1, so that figures show up as '#' in art(). The expected pictures
// count on a freshly resized canvas holding index 0 everywhere.
Canvas blank(int w, int h) {
    Canvas c;
    c.resize(w, h);
    c.setColor(1);
    return c;
}

// Each case draws on its own 8 by 5 canvas, so no figure can hide or complete another.
TEST(Canvas, FiguresIncludeTheirEndPointsAndEdges) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*draw)(Canvas&);
        const char* want;
    };
    // The line from (1,1) to (6,3) climbs 0.4 rows per column: 1.4 rounds to row 1, 1.8 and 2.2 to
    // row 2, 2.6 to row 3. No column falls halfway between rows, so both directions give the same
    // pixels. The even ellipse box has its centre at (3.5, 1.5), between pixels, which is why two
    // middle rows have the full width of six.
    const Case cases[] = {
        {"line both ends", [](Canvas& c) { c.line(1, 1, 6, 3); },
         "........\n"
         ".##.....\n"
         "...##...\n"
         ".....##.\n"
         "........\n"},
        {"line drawn backwards covers the same pixels", [](Canvas& c) { c.line(6, 3, 1, 1); },
         "........\n"
         ".##.....\n"
         "...##...\n"
         ".....##.\n"
         "........\n"},
        {"single point line", [](Canvas& c) { c.line(3, 2, 3, 2); },
         "........\n"
         "........\n"
         "...#....\n"
         "........\n"
         "........\n"},
        {"rectangle outline with swapped corners", [](Canvas& c) { c.rect(6, 3, 1, 1, false); },
         "........\n"
         ".######.\n"
         ".#....#.\n"
         ".######.\n"
         "........\n"},
        {"filled rectangle", [](Canvas& c) { c.rect(2, 1, 4, 3, true); },
         "........\n"
         "..###...\n"
         "..###...\n"
         "..###...\n"
         "........\n"},
        {"ellipse in an odd box", [](Canvas& c) { c.ellipse(1, 0, 5, 4, false); },
         "..###...\n"
         ".#...#..\n"
         ".#...#..\n"
         ".#...#..\n"
         "..###...\n"},
        {"filled ellipse in an even box", [](Canvas& c) { c.ellipse(1, 0, 6, 3, true); },
         "..####..\n"
         ".######.\n"
         ".######.\n"
         "..####..\n"
         "........\n"},
    };
    for (const auto& k : cases) {
        Canvas c = blank(8, 5);
        k.draw(c);
        EXPECT_EQ(art(c), k.want) << k.name;
    }
}

// At row 3 the slanted sides lie at x = 2.5 and x = 5.5. Both ties go to the lower column, so that
// row covers columns 2 to 5 and the picture is not symmetric.
TEST(Canvas, FilledPolygonKeepsItsOutlineAndFillsInside) {
    Canvas c = blank(9, 7);
    // The first vertex is not repeated at the end; the side from (4,5) back to (1,1) is implied.
    int xs[] = {1, 7, 4};
    int ys[] = {1, 1, 5};
    c.polygon(xs, ys, 3, true);
    EXPECT_EQ(art(c),
              ".........\n"
              ".#######.\n"
              "..#####..\n"
              "..####...\n"
              "...###...\n"
              "....#....\n"
              ".........\n");
    Canvas o = blank(9, 7);
    o.polygon(xs, ys, 3, false);
    // every outline pixel belongs to the filled figure
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x)
            if (o.at(x, y)) {
                EXPECT_EQ(c.at(x, y), 1) << x << "," << y;
            }
}

TEST(Canvas, ClipRectangleIsInclusiveAndFarCoordinatesAreSafe) {
    Canvas c = blank(8, 5);
    // Columns 2 to 5 and rows 1 to 3 remain drawable, four by three pixels, although the rectangle
    // covers the whole canvas.
    c.setClip(2, 1, 5, 3);
    c.rect(0, 0, 7, 4, true);
    EXPECT_EQ(art(c),
              "........\n"
              "..####..\n"
              "..####..\n"
              "..####..\n"
              "........\n");
    // With the clip still set, pixel (0,0) could not be reached by the line below.
    c.resetClip();
    // A new index tells these pixels from the 1s that the clipped rectangle left at (4,2).
    c.setColor(2);
    c.line(-32768, -32768, 32767, 32767);  // crosses the canvas diagonal
    EXPECT_EQ(c.at(0, 0), 2);
    EXPECT_EQ(c.at(4, 4), 2);
    // A squared radius is 900,000,000 here, and a product of two such squares is far beyond 32
    // bits.
    c.ellipse(-30000, -30000, 30000, 30000, true);  // must not overflow or hang
    EXPECT_EQ(c.at(4, 2), 2);
}

TEST(Canvas, ImageBufferRestoresThePictureExactly) {
    Canvas c = blank(16, 10);
    // Ten crossing lines in indices 3 to 12 give the buffers a picture in which a shifted or
    // mirrored copy would differ.
    for (int i = 0; i < 10; ++i) {
        c.setColor(i + 3);
        c.line(0, i, 15, 9 - i);
    }
    // A copy, because the drawing below changes the canvas.
    const std::vector<uint8_t> before = c.pixels();
    // Columns 3 to 11 and rows 2 to 8, both ends included, hence 9 by 7.
    Canvas::Image part = c.getImage(11, 8, 3, 2);  // corners in any order
    EXPECT_EQ(part.w, 9);
    EXPECT_EQ(part.h, 7);
    Canvas::Image whole = c.getImage(0, 0, 15, 9);
    // Index 1 is not used by the lines, so any pixel that putImage failed to restore would stand
    // out.
    c.setColor(1);
    c.rect(0, 0, 15, 9, true);
    c.putImage(part, 3, 2);
    EXPECT_EQ(c.getImage(3, 2, 11, 8).pix, part.pix);
    c.putImage(whole, 0, 0);
    EXPECT_EQ(c.pixels(), before);
    // partly outside: what lies outside is dropped, nothing is written past the canvas
    c.putImage(part, 12, 7);
    EXPECT_EQ(c.at(12, 7), part.pix[0]);
    // Only four columns and three rows of the part fit at (12,7). Canvas pixel (15,9) is therefore
    // column 3 of row 2 in the part, element 2 * 9 + 3 = 21.
    EXPECT_EQ(c.at(15, 9), part.pix[static_cast<size_t>(2 * part.w + 3)]);
    // reading beyond the canvas gives index 0
    Canvas::Image edge = c.getImage(14, 8, 17, 11);
    // Element 15 is the last of the 4 by 4 image and stands for canvas position (17,11).
    EXPECT_EQ(edge.pix[static_cast<size_t>(3 * edge.w + 3)], 0);
}

TEST(Canvas, BmpRoundTripKeepsIndicesAndPalette) {
    Canvas c = blank(13, 7);  // odd width: rows are padded in the file
    // Each entry packs three components of 0 to 63, red in the lowest byte, then green, then blue.
    // Entry 77 has red 13, green 50 and blue 19, so swapped components would be noticed.
    for (int i = 0; i < 256; ++i) c.palette[static_cast<size_t>(i)] = static_cast<uint32_t>((i % 64) | ((63 - i % 64) << 8) | ((i / 4) << 16));
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x) {
            c.setColor(x * 19 + y * 7);
            c.plot(x, y);
        }
    const testing::ScratchDir dir("zix_canvas_test_");
    auto path = dir.file("t.bmp");
    // The corners are inclusive, so (12,6) gives the 13 by 7 picture expected below.
    ASSERT_TRUE(c.saveBmp(path, 0, 0, 12, 6));
    int w = 0, h = 0;
    std::vector<uint8_t> pix;
    std::vector<uint32_t> pal;
    ASSERT_TRUE(readBmp8(path, w, h, pix, pal));
    EXPECT_EQ(w, 13);
    EXPECT_EQ(h, 7);
    EXPECT_EQ(pix, c.pixels());
    uint8_t r, g, b;
    c.rgb(77, r, g, b);
    // The file's palette comes back as eight-bit components with red in the high byte, the reverse
    // of the canvas order.
    EXPECT_EQ(pal[77], (static_cast<uint32_t>(r) << 16) | (g << 8) | b);
    Canvas d;
    d.resize(13, 7);
    ASSERT_TRUE(d.loadBmp(path, 0, 0));
    EXPECT_EQ(d.pixels(), c.pixels());
    // a file that is not an 8-bit picture is refused
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // The text begins with the BMP signature, so the refusal has to rest on more than the first
    // two bytes.
    std::fputs("BM not a picture", f);
    std::fclose(f);
    EXPECT_FALSE(d.loadBmp(path, 0, 0));
    std::filesystem::remove(path);
}

TEST(Canvas, SixBitComponentsMapToFullRange) {
    Canvas c;
    c.palette[0] = 0;
    c.palette[1] = 63 | (32 << 8) | (1 << 16);
    uint8_t r, g, b;
    c.rgb(1, r, g, b);
    EXPECT_EQ(r, 255);
    // 32 * 255 / 63 is 129.5, cut to 129; filling the low bits by repeating the high ones would
    // give 130.
    EXPECT_EQ(g, 129);
    EXPECT_EQ(b, 4);
    c.rgb(0, r, g, b);
    EXPECT_EQ(r + g + b, 0);
}

}  // namespace
}  // namespace zix::platform
