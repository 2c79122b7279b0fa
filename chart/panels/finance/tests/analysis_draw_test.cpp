// Geometry and text helpers of the analysis views.
#include "analysis_draw.h"

#include <gtest/gtest.h>

#include "testkit/support/ui_home.h"
#include "ui/canvas.h"
#include "ui/image.h"

namespace {

struct AnalysisColumnCase {
    int i, n;
    plat::Rect group;
    plat::Rect expected;
};

TEST(AnalysisDrawTest, ColumnRectsSplitOrCentreTheGroup) {
    const AnalysisColumnCase cases[] = {
        // 108 pixels for two bars: the equal split, from the group's left.
        {0, 2, {100, 10, 208, 200}, {100, 42, 154, 200}},
        {1, 2, {100, 10, 208, 200}, {154, 42, 208, 200}},
        // 109: the centred 54-pixel block, the odd pixel dropped.
        {0, 2, {100, 10, 209, 200}, {100, 42, 154, 200}},
        {1, 2, {100, 10, 209, 200}, {154, 42, 208, 200}},
        // Room to spare: centred 54-pixel columns.
        {2, 3, {0, 0, 262, 100}, {50 + 108, 32, 50 + 162, 100}},
        // Narrow: w / n, remainder dropped.
        {2, 3, {0, 0, 100, 100}, {66, 32, 99, 100}},
    };
    for (const auto& c : cases) {
        const plat::Rect r = calc_ColumnRect(c.i, c.n, c.group);
        EXPECT_EQ(r.left, c.expected.left) << c.i << "/" << c.n << " w " << c.group.width();
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right) << c.i << "/" << c.n << " w " << c.group.width();
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
}

TEST(AnalysisDrawTest, SeasonRectsFollowTheBarPitch) {
    std::vector<stSeasonColumn> columns(3);
    columns[0].first_bar = -1;
    columns[0].last_bar = 12;
    columns[1].first_bar = 12;
    columns[1].last_bar = 75;
    columns[2].first_bar = 75;
    columns[2].last_bar = -1;
    ASSERT_TRUE(calc_SeasonRects(columns, {40, 20, 900, 300}, 4.5f, 2, 10));
    EXPECT_EQ(columns[0].rect.left, 48);  // no first bar: a margin from the area's left edge
    EXPECT_EQ(columns[0].rect.right, 53);  // trunc(6.5 * 2 + 40)
    EXPECT_EQ(columns[1].rect.left, 53);
    EXPECT_EQ(columns[1].rect.right, 462);  // trunc(6.5 * 65 + 40) = 462.5
    EXPECT_EQ(columns[2].rect.right, 40);
    EXPECT_EQ(columns[1].rect.top, 20);
    EXPECT_EQ(columns[1].rect.bottom, 300);

    // A season starting on the first shown bar keeps the same margin; a
    // pane narrower than the margin gives empty groups, never reversed ones.
    columns[0].first_bar = 10;
    ASSERT_TRUE(calc_SeasonRects(columns, {40, 20, 900, 300}, 4.5f, 2, 10));
    EXPECT_EQ(columns[0].rect.left, 48);
    ASSERT_TRUE(calc_SeasonRects(columns, {40, 20, 44, 300}, 4.5f, 2, 10));
    EXPECT_LE(columns[0].rect.left, 44);
    // A season cut by the edge gets room for its three values side by side.
    columns[0].first_bar = -1;
    columns[0].values.resize(3);
    ASSERT_TRUE(calc_SeasonRects(columns, {40, 20, 900, 300}, 4.5f, 2, 10));
    EXPECT_EQ(columns[0].rect.width(), 3 * 54);
    EXPECT_EQ(calc_ColumnRect(0, 3, columns[0].rect).left, 48);

    std::vector<stSeasonColumn> none;
    EXPECT_FALSE(calc_SeasonRects(none, {0, 0, 10, 10}, 1, 1, 0));
}

TEST(AnalysisDrawTest, ValueTexts) {
    const struct {
        double v;
        int series;
        const wchar_t* text;
    } cases[] = {
        {9999.5, kSeriesRevenue, L"9999.50"},     {123456, kSeriesRevenue, L"12.3万"},
        {1234567890, kSeriesRevenue, L"12.3亿"},  {10000, kSeriesRevenue, L"10000.00"},
        {-25000, kSeriesRevenue, L"-25000.00"},   {123456789, kSeriesRevenue, L"1.2亿"},
        {50000, kSeriesDebt, L"5.0万"},           {1234.9, kSeriesPersonNum, L"1234"},
        {-0.5, kSeriesHolders, L"0"},             {0.123, kSeriesEps, L"0.12"},
        {123456, kSeriesCashFlow, L"123456.00"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_Value(c.v, c.series), c.text) << c.v << " key " << c.series;
}

// Counts the columns holding a pixel of the picture's colour on one row.
int analysisPaintedColumns(const plat::Image& image, int row, int& first) {
    int count = 0;
    first = -1;
    for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, row) == 0x0000FF) {
            if (first < 0) first = x;
            ++count;
        }
    return count;
}

TEST(AnalysisDrawTest, PictureBarIsAtMostTwentyPixelsAndCentred) {
    plat::Image picture(4, 4, plat::Image::Format::Rgb32);
    picture.fill(0x0000FF);
    const struct {
        int column_width;
        int bar_width;
        int bar_left;
    } cases[] = {{12, 12, 0}, {60, 20, 20}, {21, 20, 0}};
    for (const auto& c : cases) {
        plat::Image target(100, 100, plat::Image::Format::Rgb32);
        target.fill(0);
        {
            plat::Canvas dc(target);
            draw_PictureBar(30, {0, 10, c.column_width, 90}, dc, picture, true);
        }
        int first = -1;
        EXPECT_EQ(analysisPaintedColumns(target, 75, first), c.bar_width) << c.column_width;
        EXPECT_EQ(first, c.bar_left) << c.column_width;
        EXPECT_EQ(analysisPaintedColumns(target, 55, first), 0) << "rising bar stays at the bottom";
    }
}

TEST(AnalysisDrawTest, LegendItemKeepsTheWholeTitleWhenTheLineIsShort) {
    testkit::uiApp(true);
    plat::Image target(300, 40, plat::Image::Format::Rgb32);
    target.fill(0);
    plat::Canvas dc(target);
    const int wide = draw_LegendItem(dc, {0, 0, 290, 19}, 0x00DEA329, L"股东人数");
    EXPECT_LT(wide, 290 - 4 - 11 - 8);
    // Only 10 pixels left: the title still draws and an 11-pixel square sits
    // to its left, past the line's left end.
    const int narrow = draw_LegendItem(dc, {280, 0, 290, 19}, 0x00DEA329, L"股东人数");
    EXPECT_EQ(narrow, wide);
}

}  // namespace
