// The plot styles drawn off-screen: a few atoms of the example structure
// with their bonds, a peak and an atom whose species code names no species,
// each style with labels on and off and in monochrome against its golden
// picture, and checks that do not depend on the goldens: the colour at each
// atom centre, the labels' places, the dark core of peaks, the ellipsoids.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "lists/crystal_lists.h"
#include "lists/peak_list.h"
#include "model/cell.h"
#include "model/draw.h"
#include "model/drawgeom.h"
#include "model/ellipsoid.h"
#include "model/fit.h"
#include "model/strokes.h"
#include "model/thermal.h"
#include "model/transforms.h"
#include "platform/canvas.h"
#include "screen/palette.h"
#include "screen/xwstate.h"
#include "tests/common/rle8bmp.h"
#include "tests/model/example_content.h"
#include "tests/model/picture_fixture.h"
#include "tests/screen/screen_fixture.h"

namespace zix::model {
namespace {

struct AtomRow {
    const char* label;
    int species;  // 0 a peak; beyond the cell content: a code that names no species
    Vec3 frac;
    double uiso;
};
// Part of the example structure, a peak and an atom of an unknown species.
const AtomRow kAtoms[] = {
    {"O(1)", 4, {0.33086, 0.55158, 0.93199}, 0.046}, {"N(1)", 3, {0.49730, 0.48047, 0.83955}, 0.038},
    {"C(1)", 1, {0.23891, 0.36334, 0.85435}, 0.040}, {"C(2)", 1, {0.30076, 0.24208, 0.86605}, 0.040},
    {"C(6)", 1, {0.06567, 0.38449, 0.82096}, 0.040}, {"C(7)", 1, {0.35912, 0.47136, 0.87775}, 0.036},
    {"H(1N)", 2, {0.51752, 0.42308, 0.80074}, 0.0456}, {"Q(1)", 0, {0.12, 0.52, 0.90}, 0.05},
    {"X(1)", 9, {0.62, 0.36, 0.86}, 0.04},
};
const std::array<int, 2> kBonds[] = {{1, 6}, {2, 6}, {6, 3}, {3, 4}, {3, 5}, {2, 7}, {2, 9}};

class ModelPicture : public screen::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        openWindow(720, 460);
        testing::useModelColours();
        testing::setExampleContent();
        const auto& rad = testing::kExampleRadius;
        const CellGeometry g = cellGeometry({7.9754, 10.7302, 14.8455, 90.0, 101.547, 90.0});
        storeCellGeometry(g);
        const int n = static_cast<int>(std::size(kAtoms));
        lists::pktab.npk = n;
        for (int i = 1; i <= n; ++i) {
            const AtomRow& a = kAtoms[i - 1];
            lists::pktab.x[i] = static_cast<float>(a.frac[0]);
            lists::pktab.y[i] = static_cast<float>(a.frac[1]);
            lists::pktab.z[i] = static_cast<float>(a.frac[2]);
            lists::pktab.code[i] = 100 * a.species;
            lists::pktab.height[i] = static_cast<float>(100 + 10 * i);
            molat.xyz[i] = mxv3(molcel.orth, a.frac);
            std::string l = a.label;
            l.resize(8, ' ');
            std::copy(l.begin(), l.end(), molat.label[i].begin());
            const int sp = a.species >= 1 && a.species <= 4 ? a.species : 1;
            molat.disprad[i] = rad[sp] / 3.0;
            molat.bondrad[i] = 2.0 * rad[sp];
            // The colour the entry had: the species colour, or the ghost colour for a peak.
            molat.colour[i] = a.species == 0 ? screen::palette.drawuse[9] : screen::palette.drawuse[sp];
            molat.srcatom[i] = i;
            molat.genop[i] = 1;
            molat.order[i] = i;
            const double b = 8.0 * M_PI * M_PI * a.uiso;
            molther.bval[i] = b;
            setupAtomThermal(i, false, {}, b);
        }
        molat.natoms = n;
        molsym.natoms0 = n;
        // C(7) anisotropic: a Cartesian U with its axes off the cell's.
        const Mat3 u{0.060, 0.010, -0.005, 0.010, 0.030, 0.004, -0.005, 0.004, 0.040};
        Mat3 uinv{};
        minv3(u, uinv);
        setupAtomThermal(6, true, coefficientsOf(uinv, molcel.deorth), 0.0);
        int k = 0;
        for (const auto& b : kBonds) {
            ++k;
            molbnd.bond1[k] = b[0];
            molbnd.bond2[k] = b[1];
        }
        molbnd.nbond = k;
        cellfrm();
        molview.frameon = 0;
        molbox();
    }
    // Draws the model in a style; labels and monochrome as asked.
    void draw(int style, bool labelsOn, bool mono) {
        molbnd.pstyle = style;
        plotopt.lblon = labelsOn ? 1 : 0;
        plotopt.mono = mono ? 1 : 0;
        molbox();
        int flag = 1;
        redraw(1, flag);
        EXPECT_EQ(flag, 0);
    }
    int pixel(int x, int y) const { return screen::xwstate.canvas.pixels()[y * 720 + x]; }
    void expectGolden(const std::string& name) { testing::expectGoldenPicture(dir_, name); }
    int colourOf(int i) const { return screen::palette.drawuse[kAtoms[i - 1].species >= 1 && kAtoms[i - 1].species <= 4 ? kAtoms[i - 1].species : 9]; }
    int ghost() const { return screen::palette.drawuse[9]; }
};

TEST_F(ModelPicture, EveryStyleWithAndWithoutLabelsAndInMonochrome) {
    const char* names[] = {"", "sticks", "simple", "balls", "bubbles", "shading", "ellipsoids"};
    for (int style = 1; style <= 6; ++style)
        for (int variant = 0; variant < 3; ++variant) {
            const bool labelsOn = variant == 0, mono = variant == 2;
            SCOPED_TRACE(std::string(names[style]) + " variant " + std::to_string(variant));
            draw(style, labelsOn, mono);
            expectGolden(std::string(names[style]) + (variant == 0 ? "_labels" : variant == 1 ? "_plain" : "_mono"));
        }
}

TEST_F(ModelPicture, SpeciesColourAtEveryAtomCentre) {
    const int n = molat.natoms;
    for (int style : {1, 2, 3, 5}) {
        SCOPED_TRACE("style " + std::to_string(style));
        draw(style, false, false);
        for (int i = 1; i <= n; ++i) {
            // The peak's centre is a ring, a point or a dark core but in this style.
            if (kAtoms[i - 1].species == 0 && style != 3) continue;
            const auto& p = molat.scrpos[i];
            const int got = pixel(p[0], p[1]);
            if (style == 5)  // a shade of the colour
                EXPECT_EQ((got - colourOf(i)) % 16, 0) << kAtoms[i - 1].label << " " << got;
            else
                EXPECT_EQ(got, colourOf(i)) << kAtoms[i - 1].label;
        }
    }
    // Monochrome: the depth colour, 4 far to 15 near.
    draw(3, false, true);
    std::vector<double> z;
    for (int i = 1; i <= n; ++i) z.push_back(molat.xyz[i][2]);
    const DepthBands bands = depthBands(z);
    for (int i = 1; i <= n; ++i)
        EXPECT_EQ(pixel(molat.scrpos[i][0], molat.scrpos[i][1]), bands.colour(molat.xyz[i][2])) << i;
}

TEST_F(ModelPicture, AnAtomOfAnUnknownSpeciesIsAGhost) {
    // Its entry still holds the colour of species 1; the code names species 9.
    molat.colour[9] = screen::palette.drawuse[1];
    for (int style : {1, 3}) {
        draw(style, false, false);
        EXPECT_EQ(pixel(molat.scrpos[9][0], molat.scrpos[9][1]), ghost()) << style;
    }
    // In the ellipsoid style it is a ball (an outline of its radius), not an ellipsoid.
    draw(6, false, false);
    const auto& p = molat.scrpos[9];
    EXPECT_EQ(pixel(p[0], p[1]), screen::colrole.c[1][screen::kBodyBack]);
    int ring = 0;
    for (int dx = -p[2] - 1; dx <= p[2] + 1; ++dx)
        if (pixel(p[0] + dx, p[1]) == ghost()) ++ring;
    EXPECT_GE(ring, 2);
}

TEST_F(ModelPicture, PeaksHaveADarkCoreExceptInSticksAndBalls) {
    const auto& p = molat.scrpos[8];
    draw(3, false, false);
    EXPECT_EQ(pixel(p[0], p[1]), ghost());
    for (int style : {4, 5, 6}) {
        draw(style, false, false);
        EXPECT_EQ(pixel(p[0], p[1]), 0) << style;
    }
}

TEST_F(ModelPicture, LabelsSitUnderTheirAtoms) {
    for (int style : {1, 3}) {
        draw(style, true, false);
        const auto s = labelScale(molview.meanPixelRadius);
        const int colour = screen::palette.drawuse[11];
        for (int i = 1; i <= molat.natoms; ++i) {
            int n = 8;
            const std::string text = lblstr(std::string(molat.label[i].data(), 8), n);
            const int len = static_cast<int>(text.find_last_not_of(' ') + 1);
            const auto& p = molat.scrpos[i];
            const int x = static_cast<int>(std::trunc(p[0] - 3.0 * len * s[0]));
            const int y = static_cast<int>(std::trunc(p[1] + 2.0 * s[1]));
            // Each stroke's ends are in the labels' colour.
            for (const PixelSegment& seg : strokeSegments(text, 8, x, y, s[0], s[1])) {
                EXPECT_EQ(pixel(seg.x1, seg.y1), colour) << text;
                EXPECT_EQ(pixel(seg.x2, seg.y2), colour) << text;
            }
        }
    }
}

TEST_F(ModelPicture, EllipsoidOutlineLiesOnTheQuadraticForm) {
    draw(6, false, false);
    const Mat3 t = entryTensorInView(6, kIdentity);
    const double c = probfac(plotopt.probab);
    const EllipsoidPicture pic = ellipsoidPicture(t, entryAxesInView(6, kIdentity), c);
    // The outline is the silhouette: every point on x^T U^-1 x = c^2, and
    // the drawn outline pixels in the atom's colour.
    const WorldMap map = currentWorldMap();
    int onOutline = 0;
    for (const Vec3& q : pic.outline) {
        EXPECT_NEAR((q[0] * (t[0] * q[0] + t[3] * q[1] + t[6] * q[2]) + q[1] * (t[1] * q[0] + t[4] * q[1] + t[7] * q[2]) +
                     q[2] * (t[2] * q[0] + t[5] * q[1] + t[8] * q[2])) /
                        (c * c),
                    1.0, 1e-9);
        const auto px = worldPixel(map, molat.xyz[6][0] + q[0], molat.xyz[6][1] + q[1]);
        if (pixel(px[0], px[1]) == colourOf(6)) ++onOutline;
    }
    // Sticks drawn later may cover a few of them.
    EXPECT_GE(onOutline, 24);
}

TEST_F(ModelPicture, HiddenHydrogensLeaveNoBondAndNoMarker) {
    // N(1)-H(1N) in the simple style: neither the line nor the hydrogen's
    // marker, but the nitrogen keeps its own.
    plotopt.hydron = 0;
    draw(2, false, false);
    const int back = screen::colrole.c[1][screen::kBodyBack];
    const auto& h = molat.scrpos[7];
    const auto& n = molat.scrpos[2];
    EXPECT_EQ(pixel(h[0], h[1]), back);
    EXPECT_EQ(pixel((h[0] + n[0]) / 2, (h[1] + n[1]) / 2), back);
    EXPECT_EQ(pixel(n[0], n[1]), colourOf(2));
    // Sticks and balls: no ball, no stick.
    draw(3, false, false);
    EXPECT_EQ(pixel(h[0], h[1]), back);
    plotopt.hydron = 1;
    draw(3, false, false);
    EXPECT_EQ(pixel(h[0], h[1]), colourOf(7));
}

TEST_F(ModelPicture, NewPeaksAreMarkedWithAStar) {
    const char label[8] = {' ', 'Q', '(', '2', ')', ' ', ' ', ' '};
    std::copy(label, label + 8, molat.label[8].begin());
    draw(3, false, false);
    marknew();
    const auto& p = molat.scrpos[8];
    const int h = screen::palette.drawuse[13];
    EXPECT_EQ(pixel(p[0] - 4, p[1]), h);
    EXPECT_EQ(pixel(p[0] + 4, p[1]), h);
    EXPECT_EQ(pixel(p[0], p[1] - 4), h);
}

// The golden pictures' compression: rows of every kind of stretch come back
// pixel for pixel, and a file cut short or run past its picture is refused.
TEST(GoldenPicture, RunLengthCodingKeepsEveryPixel) {
    std::vector<std::vector<uint8_t>> rows = {
        {7},
        {1, 2},
        {1, 2, 3},
        {5, 5, 1, 5, 5, 2, 3, 9, 9, 9},
        std::vector<uint8_t>(600, 4),  // a run longer than one code holds
    };
    std::vector<uint8_t> mixed;  // a stretch without runs longer than one code holds
    for (int i = 0; i < 300; ++i) mixed.push_back(static_cast<uint8_t>(i * 7));
    rows.push_back(mixed);
    for (const auto& row : rows) {
        for (int h : {1, 3}) {
            testing::IndexedPicture p;
            p.w = static_cast<int>(row.size());
            p.h = h;
            for (int y = 0; y < h; ++y)
                for (uint8_t v : row) p.pix.push_back(static_cast<uint8_t>(v + y));
            for (uint32_t i = 0; i < 256; ++i) p.pal.push_back((i * 0x010203u) & 0xffffffu);
            testing::IndexedPicture back;
            ASSERT_TRUE(testing::decodeRle8Bmp(testing::encodeRle8Bmp(p), back)) << p.w << "x" << h;
            EXPECT_EQ(back.w, p.w);
            EXPECT_EQ(back.h, h);
            EXPECT_EQ(back.pix, p.pix) << p.w << "x" << h;
            EXPECT_EQ(back.pal, p.pal);
        }
    }
    testing::IndexedPicture p{4, 2, {1, 1, 1, 1, 2, 2, 2, 2}, std::vector<uint32_t>(256, 0)};
    std::vector<uint8_t> bytes = testing::encodeRle8Bmp(p);
    testing::IndexedPicture back;
    EXPECT_FALSE(testing::decodeRle8Bmp({bytes.begin(), bytes.end() - 2}, back));
    bytes[bytes.size() - 4] = 5;  // the top row's run now passes the picture's edge
    EXPECT_FALSE(testing::decodeRle8Bmp(bytes, back));
}

}  // namespace
}  // namespace zix::model
