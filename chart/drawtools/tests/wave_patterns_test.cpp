// Wave-pattern lines: polylines through N anchors and their letters.

#include "chart/drawtools/wave_patterns.h"

#include <gtest/gtest.h>

#include "chart/drawtools/tool_registry.h"
#include "probe_canvas.h"
#include "testkit/support/ui_home.h"
#include "ui/canvas.h"
#include "ui/image.h"

using plat::Point;

namespace {


// Each anchor after the first gets a letter, placed by comparing its row with the anchor before
// it. Higher on screen puts it above, at y - 12 - 1: 50 gives 37. Otherwise it goes one pixel
// below: 80 gives 81. In x it starts 3 pixels left of the anchor.
TEST(WavePatterns, LettersAboveAndBelow) {
    const auto letters = CWavePattern::letters({{10, 100}, {30, 50}, {50, 80}, {70, 20}}, 4, 12);
    ASSERT_EQ(letters.size(), 3u);
    EXPECT_EQ(letters[0].letter, L'A');
    EXPECT_EQ(letters[0].at, (Point{27, 37}));   // above the peak
    EXPECT_EQ(letters[1].letter, L'B');
    EXPECT_EQ(letters[1].at, (Point{47, 81}));   // below
    EXPECT_EQ(letters[2].at, (Point{67, 7}));
    const auto level = CWavePattern::letters({{10, 100}, {30, 100}}, 2, 12);
    EXPECT_EQ(level[0].at, (Point{27, 101}));    // same row: below
}

TEST(WavePatterns, AnchorsPerPatternAndDrawing) {
    testkit::uiApp();
    const std::pair<int, int> anchors[] = {{25, 4}, {26, 6}, {27, 9}, {28, 7}, {29, 5}};
    for (auto [type, n] : anchors) {
        SCOPED_TRACE(type);
        auto tool = create_Tool(type, nullptr);
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(static_cast<CWavePattern*>(tool.get())->anchors(), n);
        EXPECT_EQ(count_Anchors(type), n);
        CLineData line;
        line.type = type;
        line.line_width = 1;
        line.color = kRed;
        line.draw_rect = {0, 0, 400, 200};
        // The zigzag alternates between rows 140 and 60, so each leg crosses row 100 halfway: the
        // first at x 40, the last at 40 * (n - 1). Nine anchors end at x 340, still inside the
        // image.
        for (int i = 0; i < n; ++i) line.pixel_points.push_back({20 + 40 * i, i % 2 ? 60 : 140});
        plat::Image image(400, 200, plat::Image::Format::Rgb32);
        image.fill(0);
        plat::Canvas dc(image);
        ASSERT_TRUE(tool->draw_Line(&dc, line, false, false, false, false, false, false));
        EXPECT_EQ(image.pixelColor(40, 100), kRed);  // middle of the first leg
        EXPECT_TRUE(tool->hit_Test(&dc, {40 * (n - 1), 100}, line));
        EXPECT_FALSE(tool->hit_Test(nullptr, {40, 100}, line));
        line.pixel_points.pop_back();  // one anchor short: nothing
        // Clears the complete pattern drawn before, whose first leg would otherwise still colour
        // the probed pixel.
        image.fill(0);
        EXPECT_FALSE(tool->draw_Line(&dc, line, false, false, false, false, false, false));
        EXPECT_EQ(image.pixelColor(40, 100), 0u);
        EXPECT_FALSE(tool->hit_Test(&dc, {40, 100}, line));
    }
}

}  // namespace
