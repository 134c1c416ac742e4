// The plot type and options dialog driven by clicks: which controls respond
// in each style, the probability bar's coarse and fine steps and its ends,
// and what OK, Cancel and the redraw key leave in the words it edits.
#include <functional>
#include <string>
#include <vector>

#include "dialog_clicks.h"
#include "screen/dlglevel.h"
#include "screen/menutab.h"
#include "screen/styledlg.h"
#include "screen_fixture.h"

using zix::platform::ScriptDisplay;

namespace zix::screen {
namespace {

constexpr int kStyles = 7;
// Relative controls of the dialog with the seven styles.
int styleOption(int s) { return 1 + s; }
constexpr int kLabels = kStyles + 2, kMono = kStyles + 3;
int radiusOption(int r) { return kStyles + 3 + r; }
constexpr int kLeftArrow = kStyles + 7, kPageLeft = kStyles + 8, kThumb = kStyles + 9, kPageRight = kStyles + 10,
              kRightArrow = kStyles + 11;

class StyleDialog : public CoveredScreen {
protected:
    void SetUp() override {
        CoveredScreen::SetUp();
        setCurrentMenu(4);
    }
    ScriptDisplay& click(int rel, int times = 1) {
        for (int i = 0; i < times; ++i) clickRelative(*script_, rel);
        return *script_;
    }
    // Runs the dialog as the model window opens it.
    int run(PlotStyleWords& w) {
        const int L = dlglev.level + 1;
        const int h = ctltab.lineh, b = dlglev.border[L], t = dlglev.titleh[L];
        int result = 0;
        styledlg(120, 60, 540, 60 + 13 * h + 2 * b + t + 112, kStyles, w, result);
        return result;
    }
    // Whether relative control rel of the open dialog responds to a click.
    static bool responds(int rel) { return ctltab.active[levelBase(dlglev.level) + rel] != 0; }
};

TEST_F(StyleDialog, EachStyleEnablesItsOwnControls) {
    for (int s = 1; s <= kStyles; ++s) {
        PlotStyleWords w;
        w.style = s == 1 ? 2 : 1;
        w.radius = 1;
        w.labels = 1;
        w.mono = 0;
        bool radius[3] = {}, bar[5] = {};
        click(styleOption(s));
        script_->call([&] {
            for (int r = 1; r <= 3; ++r) radius[r - 1] = responds(radiusOption(r));
            for (int p = 0; p < 5; ++p) bar[p] = responds(kLeftArrow + p);
        });
        click(kLabels);
        click(kMono);
        click(radiusOption(3));  // a click on an inert option is not even seen
        click(kRightArrow);
        script_->clickControl("OK");
        const int result = run(w);
        const std::string name = "style " + std::to_string(s);
        EXPECT_EQ(result, kStyles + 11) << name;
        EXPECT_EQ(w.style, s) << name;
        const bool balls = s >= 3 && s <= 5;
        for (int r = 0; r < 3; ++r) EXPECT_EQ(radius[r], balls) << name;
        for (int p = 0; p < 5; ++p) EXPECT_EQ(bar[p], s == 6) << name;
        EXPECT_EQ(w.radius, balls ? 3 : 1) << name;
        EXPECT_EQ(w.labels, s < 7 ? 0 : 1) << name;
        EXPECT_EQ(w.mono, s < 7 ? 1 : 0) << name;
        EXPECT_DOUBLE_EQ(w.probability, s == 6 ? 0.51 : 0.5) << name;
        EXPECT_EQ(dlglev.level, 1) << name;
        EXPECT_TRUE(script_->scriptDone()) << name;
    }
}

TEST_F(StyleDialog, TheBarTakesFineStepsAboveNinetyEightPercentAndReachesBothEnds) {
    struct Step {
        int part;
        double value;
    };
    // Page steps of 0.1 up to the top end, fine steps down to 0.98, coarse
    // ones below it.
    const Step steps[] = {
        {kPageRight, 0.6},  {kPageRight, 0.7},  {kPageRight, 0.8},  {kPageRight, 0.9},   {kPageRight, 1.0},
        {kRightArrow, 1.0}, {kLeftArrow, 0.999}, {kLeftArrow, 0.998}, {kPageLeft, 0.988},  {kLeftArrow, 0.987},
        {kLeftArrow, 0.986}, {kLeftArrow, 0.985}, {kLeftArrow, 0.984}, {kLeftArrow, 0.983}, {kLeftArrow, 0.982},
        {kLeftArrow, 0.981}, {kLeftArrow, 0.98},  {kLeftArrow, 0.97},  {kRightArrow, 0.98}, {kRightArrow, 0.99},
        {kRightArrow, 0.991}, {kPageLeft, 0.981}, {kPageLeft, 0.971},
    };
    PlotStyleWords w;
    w.style = 6;
    w.probability = 0.5;
    std::vector<double> seen;
    for (const Step& s : steps) {
        click(s.part);
        script_->call([&] { seen.push_back(w.probability); });
    }
    // Page left from 0.971 down to the bottom end.
    for (int i = 0; i < 9; ++i) click(kPageLeft);
    script_->call([&] { seen.push_back(w.probability); });
    script_->clickControl("OK");
    run(w);
    ASSERT_EQ(seen.size(), std::size(steps) + 1);
    for (size_t i = 0; i < std::size(steps); ++i) EXPECT_EQ(seen[i], steps[i].value) << "step " << i;
    EXPECT_EQ(seen.back(), 0.1);
    EXPECT_EQ(w.probability, 0.1);
}

TEST_F(StyleDialog, TheThumbDraggedToTheEndGivesOne) {
    PlotStyleWords w;
    w.style = 6;
    w.probability = 0.5;
    // Pressed on the thumb, moved far past the right arrow, released there.
    static int x = 0, y = 0;
    script_->call([] {
        const int n = levelBase(dlglev.level) + kThumb;
        x = ctltab.x1[n] + 3;
        y = (ctltab.y1[n] + ctltab.y2[n]) / 2;
        platform::inputSink().buttonDown(1, x, y);
    });
    script_->call([] { platform::inputSink().mouseMove(x + 300, y); });
    script_->call([] { platform::inputSink().mouseMove(x + 600, y); });
    script_->call([] { platform::inputSink().buttonUp(x + 600, y); });
    double atEnd = 0.0;
    script_->call([&] { atEnd = w.probability; });
    script_->clickControl("OK");
    run(w);
    EXPECT_EQ(atEnd, 1.0);
    EXPECT_EQ(w.probability, 1.0);
}

TEST_F(StyleDialog, CancelRestoresAllFiveWordsAndTheRedrawKeyKeepsTheChanges) {
    struct Case {
        const char* name;
        std::function<void()> ending;
        int result;
        bool kept;
    };
    const Case cases[] = {
        {"Cancel", [&] { script_->clickControl("Cancel"); }, kStyles + 12, false},
        {"the redraw key", [&] { script_->key(12); }, -12, true},
    };
    for (const auto& c : cases) {
        PlotStyleWords w;
        w.style = 6;
        w.radius = 2;
        w.labels = 1;
        w.mono = 0;
        w.probability = 0.5;
        click(kPageRight);
        click(kLabels);
        click(kMono);
        click(styleOption(4));
        click(radiusOption(3));
        c.ending();
        const auto before = picture();
        EXPECT_EQ(run(w), c.result) << c.name;
        EXPECT_EQ(w.style, c.kept ? 4 : 6) << c.name;
        EXPECT_EQ(w.radius, c.kept ? 3 : 2) << c.name;
        EXPECT_DOUBLE_EQ(w.probability, c.kept ? 0.6 : 0.5) << c.name;
        // The check marks become the flags only with OK.
        EXPECT_EQ(w.labels, 1) << c.name;
        EXPECT_EQ(w.mono, 0) << c.name;
        EXPECT_EQ(dlglev.level, 1) << c.name;
        EXPECT_TRUE(picture() == before) << c.name;
    }
}

TEST_F(StyleDialog, TheProbabilityCaptionShowsWhetherTheBarResponds) {
    // "Probability" in the body foreground colour for Ellipsoids, else in
    // the highlight colour; the value written with four decimals.
    useDistinctRoleColours();
    std::vector<std::vector<int>> colours;
    auto captionColours = [&] {
        std::vector<int> found;
        const int L = dlglev.level;
        for (int y = dlglev.iy1[L]; y < dlglev.iy2[L]; ++y)
            for (int x = dlglev.ix1[L]; x < dlglev.ix1[L] + 120; ++x) {
                const int c = xwstate.canvas.at(x, y);
                if (c == colrole.c[2][kBodyFore] || c == colrole.c[2][kHighLight]) found.push_back(c);
            }
        colours.push_back(found);
    };
    PlotStyleWords w;
    w.style = 6;
    script_->call(captionColours);
    click(styleOption(1));
    script_->call(captionColours);
    script_->clickControl("OK");
    run(w);
    ASSERT_EQ(colours.size(), 2u);
    auto count = [](const std::vector<int>& v, int c) { return std::count(v.begin(), v.end(), c); };
    EXPECT_GT(count(colours[1], colrole.c[2][kHighLight]), count(colours[0], colrole.c[2][kHighLight]));
    EXPECT_LT(count(colours[1], colrole.c[2][kBodyFore]), count(colours[0], colrole.c[2][kBodyFore]));
}

}  // namespace
}  // namespace zix::screen
