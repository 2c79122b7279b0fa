// Ratio levels and period lines: rows, columns, labels and pixel probes.

#include "chart/drawtools/ratio_lines.h"

#include <gtest/gtest.h>

#include "chart/drawtools/draw_line.h"
#include "chart/drawtools/tool_registry.h"
#include "probe_canvas.h"
#include "testkit/support/ui_home.h"
#include "ui/canvas.h"
#include "ui/image.h"

using plat::Point;

namespace {


// The fixture's helpers give each test a finished line to draw and a way to count what was
// painted. The images are filled with black first, so every other colour counts as ink.
class RatioLines : public testing::Test {
protected:
    void SetUp() override { testkit::uiApp(); }

    // A finished one-pixel red line at 4 pixels per bar. Only the pixel anchors are set; tests
    // that depend on chart values fill in points themselves.
    static CLineData levelLine(int type, std::vector<Point> pts) {
        CLineData line;
        line.type = type;
        line.style = 0;
        line.line_width = 1;
        line.color = kRed;
        line.draw_rect = {0, 0, 400, 200};
        line.pixel_points = std::move(pts);
        line.draw_state = 2;
        line.bar_pixels = 4;
        return line;
    }
    // Counts the pixels that are not black in a half-open rectangle. A strip 40 wide and 1 high
    // therefore gives 40 for a solid row and something between 0 and 40 for a dotted one.
    static int litIn(const plat::Image& image, const plat::Rect& r) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += image.pixelColor(x, y) != 0;
        return n;
    }
};

// The value in a label runs from the first value to the second by the ratio: 20 + 0.25 * (10 - 20)
// = 17.50. It works upwards too: 10 + 0.382 * 32.3 = 22.34. A type without levels, such as 12, has
// an empty ratio list.
TEST_F(RatioLines, PercentLabels) {
    const CPercentLine percent(11);
    const wchar_t* want[] = {L"(0.0%)20.00", L"(25.0%)17.50", L"(33.3%)16.67", L"(50.0%)15.00", L"(100.0%)10.00"};
    ASSERT_EQ(percent.ratios().size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(drawtools::percent_Label(percent.ratios()[i], 20, 10), want[i]);
    EXPECT_EQ(drawtools::percent_Label(CPercentLine(10).ratios()[2], 10, 42.3), L"(38.2%)22.34");
    EXPECT_EQ(CPercentLine(15).ratios().size(), 9u);
    EXPECT_TRUE(CPercentLine(12).ratios().empty());
}

TEST_F(RatioLines, PercentRowsSolidOutsideDottedInside) {
    const CPercentLine golden(10);
    // Rows are cut down to whole pixels, not rounded: 61.8 becomes 61.
    EXPECT_EQ(drawtools::percent_Rows(golden.ratios(), {0, 0}, {0, 100}), (std::vector<int>{0, 23, 38, 50, 61, 80, 100}));
    plat::Image image(400, 200, plat::Image::Format::Rgb32);
    image.fill(0);
    plat::Canvas dc(image);
    auto tool = create_Tool(10, nullptr);
    CLineData line = levelLine(10, {{50, 50}, {150, 150}});
    line.points = {{1, 20}, {0, 10}};
    ASSERT_TRUE(tool->draw_Line(&dc, line, false, false, false, false, false, true));  // labels off
    EXPECT_EQ(litIn(image, {300, 50, 340, 51}), 40);          // first row solid
    EXPECT_EQ(litIn(image, {300, 150, 340, 151}), 40);        // last row solid
    const int inner = litIn(image, {300, 100, 340, 101});     // 0.5 row dotted
    EXPECT_GT(inner, 0);
    EXPECT_LT(inner, 40);
    // The rows run on past the second anchor's column, 150, so x = 390 still hits the 0.5 row at
    // 50 + 50 = 100 from one pixel away. Five pixels away is a miss.
    EXPECT_TRUE(tool->hit_Test(&dc, {390, 101}, line));
    EXPECT_FALSE(tool->hit_Test(&dc, {390, 95}, line));
    EXPECT_FALSE(tool->hit_Test(nullptr, {390, 101}, line));
    EXPECT_EQ(litIn(image, {0, 30, 60, 49}), 0);              // no label with the switch off

    // The image is not cleared between the two paints. The label area was just checked to be
    // empty, so ink found there now comes from this call.
    ASSERT_TRUE(tool->draw_Line(&dc, line, false, false, false, false, false, false));
    EXPECT_GT(litIn(image, {0, 30, 60, 49}), 0);              // ordinary paint: labels above the rows
}

// Every row of the level table, drawn: where its levels fall, which are solid
// and which dotted, and no row besides.
TEST_F(RatioLines, LevelTableRowsAsDrawn) {
    // Levels are cut to whole rows between the anchors: for type 11, 50 + 0.333 * 100 gives 83,
    // and for type 15, 50 + 0.125 * 100 gives 62. Type 32 goes past the second anchor, 50 + 1.382
    // * 100 giving 188. Type 35 repeats the 30 pixels between its anchors: 160, then 190.
    struct {
        int type;
        std::vector<Point> anchors;
        std::vector<int> solid, dotted;
    } cases[] = {
        {10, {{50, 50}, {150, 150}}, {50, 150}, {73, 88, 100, 111, 130}},
        {11, {{50, 50}, {150, 150}}, {50, 150}, {75, 83, 100}},
        {15, {{50, 50}, {150, 150}}, {50, 150}, {62, 75, 87, 100, 112, 125, 137}},
        {32, {{50, 50}, {150, 150}}, {50, 150}, {73, 88, 100, 111, 188}},  // anchors solid, 1.5 and on below the edge
        {35, {{50, 100}, {150, 130}}, {100, 130}, {160, 190}},             // beyond the second anchor
    };
    for (const auto& c : cases) {
        plat::Image image(400, 200, plat::Image::Format::Rgb32);
        image.fill(0);
        plat::Canvas dc(image);
        auto tool = create_Tool(c.type, nullptr);
        CLineData line = levelLine(c.type, c.anchors);
        ASSERT_TRUE(tool->draw_Line(&dc, line, false, false, false, false, false, false)) << c.type;
        std::vector<int> solid, dotted;
        for (int y = 0; y < 200; ++y) {
            // The strip lies right of the anchors and must stay clear of the labels, which are
            // switched on here; label ink in it would be listed as an extra dotted row.
            const int lit = litIn(image, {300, y, 340, y + 1});
            if (lit == 40) solid.push_back(y);
            else if (lit > 0) dotted.push_back(y);
        }
        EXPECT_EQ(solid, c.solid) << c.type;
        EXPECT_EQ(dotted, c.dotted) << c.type;
    }
}

// The tool converts values to rows through its owner's mapping. Here 200 pixels cover the values 0
// to 20, so one unit is 10 pixels. The second anchor's row 100 is value 10, its 0.618 level is
// 6.18, and 200 - 61.8 gives row 138.
TEST_F(RatioLines, GoldenSectionsThroughTheOwner) {
    CDrawLine owner(levelLine(31, {}));
    owner.set_Rect(0, 0, 400, 200);
    owner.mapping.top_value = 20;
    owner.mapping.bottom_value = 0;
    owner.mapping.right_x = 100;
    owner.mapping.bar_count = 100;
    ASSERT_NE(owner.tool, nullptr);
    EXPECT_EQ(owner.tool->owner, &owner);
    CLineData line = levelLine(31, {{100, 150}, {300, 100}});  // second anchor at value 10
    const int row = owner.tool->value_ToY(6.18);
    EXPECT_EQ(row, 138);
    // These hits need no canvas, unlike the percent rows above, where a null canvas is a miss.
    EXPECT_TRUE(owner.tool->hit_Test(nullptr, {200, row}, line));
    EXPECT_FALSE(owner.tool->hit_Test(nullptr, {350, row}, line));  // levels stop at the right anchor
    // The base segment is level with the second anchor; a slanted line joining the anchors would
    // pass x = 200 at row 125.
    EXPECT_TRUE(owner.tool->hit_Test(nullptr, {200, 100}, line));   // the base segment
    // The probed x = 397 lies between the two anchors, so the miss comes from their closeness to
    // the edge at 400 and not from the column.
    CLineData far_right = levelLine(31, {{396, 150}, {399, 100}});
    EXPECT_FALSE(owner.tool->hit_Test(nullptr, {397, row}, far_right));  // no levels at the right edge

    CDrawLine owner_b(levelLine(32, {}));
    owner_b.set_Rect(0, 0, 400, 200);
    owner_b.mapping = owner.mapping;
    // The move here is 50 rows upwards, so the 1.382 level is 150 - 69.1, about row 81. Row 90 is
    // some 9 pixels from both that level and the second anchor's row 100. x = 10 hits although it
    // is left of both anchors.
    CLineData b = levelLine(32, {{100, 150}, {300, 100}});
    EXPECT_TRUE(owner_b.tool->hit_Test(nullptr, {10, 150}, b));
    EXPECT_TRUE(owner_b.tool->hit_Test(nullptr, {10, 81}, b));   // 1.382 of the move, past the second anchor
    EXPECT_FALSE(owner_b.tool->hit_Test(nullptr, {10, 90}, b));
    plat::Image image(400, 200, plat::Image::Format::Rgb32);
    image.fill(0);
    plat::Canvas dc(image);
    EXPECT_TRUE(owner_b.tool->draw_Line(&dc, b, false, false, false, false, false, false));
    EXPECT_EQ(image.pixelColor(200, 150), kRed);
}

TEST_F(RatioLines, PeriodColumns) {
    const plat::Rect r{0, 0, 400, 200};
    // The first two columns stand on the anchors, in left-to-right order whichever came first.
    // Later ones are counted from the first in whole bars: 22 pixels are 5.5 bars, taken as 6 or
    // 24 pixels, so the third column is 100 + 2 * 24 = 148, not 122 + 24. The series ends with the
    // first column at or past the edge, but a second anchor past the edge is dropped.
    struct {
        Point p0, p1;
        double bar_pixels;
        std::vector<int> columns;
    } cases[] = {
        {{100, 0}, {120, 0}, 4, {100, 120, 140, 160, 180, 200, 220, 240, 260, 280, 300, 320, 340, 360, 380, 400}},
        {{120, 0}, {100, 0}, 4, {100, 120, 140, 160, 180, 200, 220, 240, 260, 280, 300, 320, 340, 360, 380, 400}},
        {{100, 0}, {122, 0}, 4, {100, 122, 148, 172, 196, 220, 244, 268, 292, 316, 340, 364, 388, 412}},  // 5.5 bars: 6 by bars
        {{100, 0}, {120, 0}, 0, {100, 120}},   // no pixels per bar: only the first period
        {{100, 0}, {100, 0}, 4, {100}},        // one column
        {{390, 0}, {420, 0}, 4, {390}},
    };
    for (const auto& c : cases) EXPECT_EQ(drawtools::period_Columns(r, c.p0, c.p1, c.bar_pixels), c.columns);
}

TEST_F(RatioLines, FibonacciColumns) {
    const plat::Rect r{0, 0, 400, 200};
    // Each term is a distance in bars from the anchor, so term 34 stands at 10 + 34 * 10 = 350 and
    // term 55 at 560. The term 1 appears once, which keeps two columns from falling on the same x.
    const auto cols = drawtools::fibonacci_Columns(r, 10, 10);
    std::vector<long long> terms;
    std::vector<int> xs;
    for (auto [x, t] : cols) {
        xs.push_back(x);
        terms.push_back(t);
    }
    EXPECT_EQ(terms, (std::vector<long long>{0, 1, 2, 3, 5, 8, 13, 21, 34, 55}));
    EXPECT_EQ(xs.back(), 560);  // the first column at or beyond the edge ends it
    EXPECT_TRUE(drawtools::fibonacci_Columns(r, 10, 0).empty());    // no pixels per bar
    EXPECT_TRUE(drawtools::fibonacci_Columns(r, 400, 10).empty());  // anchor at the edge

    auto tool = create_Tool(13, nullptr);
    CLineData line = levelLine(13, {{10, 50}});
    line.bar_pixels = 10;
    plat::Image image(400, 200, plat::Image::Format::Rgb32);
    image.fill(0);
    plat::Canvas dc(image);
    ASSERT_TRUE(tool->draw_Line(&dc, line, false, false, false, false, false, false));
    for (int x : {10, 20, 30, 40, 60, 90, 140, 220, 350}) EXPECT_EQ(image.pixelColor(x, 100), kRed) << x;
    // x = 50 would be 4 bars from the anchor, and 4 is not a term.
    EXPECT_EQ(image.pixelColor(50, 100), 0u);
    // Two pixels beside the column at 90 and far below the anchor's row: the columns can be hit
    // away from the anchor's height.
    EXPECT_TRUE(tool->hit_Test(&dc, {92, 180}, line));
    // Without a bar width there are no columns, and draw_Line reports that by returning false.
    line.bar_pixels = 0;
    EXPECT_FALSE(tool->draw_Line(&dc, line, false, false, false, false, false, false));
}

// The probed area spans x = 103 to 117, between the columns at 100 and 120, so the lines
// themselves add no ink to the count. The dragging paint comes first because the image is not
// cleared before the ordinary one.
TEST_F(RatioLines, PeriodLabelOnlyOnOrdinaryPaint) {
    auto tool = create_Tool(12, nullptr);
    CLineData line = levelLine(12, {{100, 50}, {120, 50}});
    line.points = {{10, 5}, {5, 5}};
    plat::Image image(400, 200, plat::Image::Format::Rgb32);
    image.fill(0);
    plat::Canvas dc(image);
    ASSERT_TRUE(tool->draw_Line(&dc, line, false, false, true, false, false, false));  // dragging look
    EXPECT_EQ(litIn(image, {103, 0, 118, 14}), 0);
    ASSERT_TRUE(tool->draw_Line(&dc, line, false, false, false, false, false, false));
    EXPECT_GT(litIn(image, {103, 0, 118, 14}), 0);  // "周期:5" beside the first line
    // The period repeats every 20 pixels: 222 is 2 pixels from the column at 220, while 230 is
    // midway between two columns.
    EXPECT_TRUE(tool->hit_Test(&dc, {222, 100}, line));
    EXPECT_FALSE(tool->hit_Test(&dc, {230, 100}, line));
}

}  // namespace
