// Font lookup, metrics and text pixels through fontconfig and FreeType.
#include <gtest/gtest.h>

#include "platform/canvas.h"
#include "platform/fonts.h"

namespace zix::platform {
namespace {

// The framework builds a new fixture for each test, so no test inherits a font selected by
// another.
class Fonts : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip raised in SetUp also keeps the test body from running.
        if (fonts.listFonts() <= 0) GTEST_SKIP() << "no installed fonts";
    }
    FontSystem fonts;
};

// The numbers after h and w in a request are the cell height and average width that metrics() must
// report. fixedw is 0 for a proportional face and equals the average width for a fixed one.
TEST_F(Fonts, PresetRequestsGiveTheAskedCellSizes) {
    struct Case {
        const char* request;
        const char* face;
        int height, avgw, fixedw;
    };
    const Case cases[] = {
        {"t'Arial'h17w7be", "Liberation Sans", 17, 7, 0},
        {"t'Arial'h15w6be", "Liberation Sans", 15, 6, 0},
        {"t'Courier'h16w8be", "Liberation Mono", 16, 8, 8},
    };
    for (const auto& k : cases) {
        ASSERT_TRUE(fonts.select(k.request)) << k.request;
        FontMetrics m = fonts.metrics();
        // This needs the Liberation families themselves; SetUp only makes sure that some font
        // exists.
        EXPECT_EQ(m.face, k.face) << k.request;
        EXPECT_EQ(m.height, k.height) << k.request;
        EXPECT_EQ(m.avgw, k.avgw) << k.request;
        EXPECT_EQ(m.fixedw, k.fixedw) << k.request;
        EXPECT_GT(m.ascent, m.height / 2) << k.request;
        EXPECT_LT(m.ascent, m.height) << k.request;
    }
}

TEST_F(Fonts, FixedFaceMeasuresEveryCharacterAlike) {
    ASSERT_TRUE(fonts.select("t'Courier'h16w8be"));
    // The text has 17 characters of 8 pixels each, 136 in all.
    EXPECT_EQ(fonts.textWidth("Click to finish !"), 17 * 8);
    EXPECT_EQ(fonts.textWidth(""), 0);
    ASSERT_TRUE(fonts.select("t'Arial'h15w6be"));
    EXPECT_LT(fonts.textWidth("iiii"), fonts.textWidth("MMMM"));
}

TEST_F(Fonts, TextIsDrawnInsideItsCellInTheCurrentColour) {
    ASSERT_TRUE(fonts.select("t'Arial'h17w7be"));
    Canvas c;
    c.resize(200, 40);
    c.setColor(14);
    const char* text = " ZIX97 runs on: t1";
    fonts.draw(c, 10, 5, text);
    int w = fonts.textWidth(text);
    int inside = 0, outside = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x) {
            int v = c.at(x, y);
            if (!v) continue;
            // No blended shades: a pixel is either the current index or untouched.
            EXPECT_EQ(v, 14);
            bool in = x >= 10 && x < 10 + w && y >= 5 && y < 5 + 17;
            (in ? inside : outside)++;
        }
    // Without a lower bound, a draw that did nothing would pass the check for stray pixels.
    EXPECT_GT(inside, 50);
    EXPECT_EQ(outside, 0);
    // the same text gives the same pixels again
    Canvas d;
    d.resize(200, 40);
    d.setColor(14);
    fonts.draw(d, 10, 5, text);
    EXPECT_EQ(c.pixels(), d.pixels());
}

TEST_F(Fonts, FontsAreNumberedAndSelectableByNumber) {
    int n = fonts.count();
    ASSERT_GT(n, 0);
    EXPECT_TRUE(fonts.select("n1"));
    // Numbers run from 1 to n, so n + 1 is the first one refused.
    EXPECT_FALSE(fonts.select("n" + std::to_string(n + 1)));
    // The trailing blank does not prevent the substitution, and a name without a substitute comes
    // back unchanged.
    EXPECT_EQ(FontSystem::resolveFace("Courier New "), "Liberation Mono");
    EXPECT_EQ(FontSystem::resolveFace("DejaVu Sans"), "DejaVu Sans");
}

}  // namespace
}  // namespace zix::platform
