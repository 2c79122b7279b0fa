// Measuring tools: computed segments, levels, labels and the solution apex.

#include "chart/drawtools/measuring.h"

#include <cmath>

#include <gtest/gtest.h>

#include "chart/drawtools/draw_line.h"
#include "chart/drawtools/tool_registry.h"
#include "probe_canvas.h"
#include "testkit/support/ui_home.h"
#include "ui/canvas.h"
#include "ui/image.h"

using plat::Point;

namespace {


class Measuring : public testing::Test {
protected:
    void SetUp() override { testkit::uiApp(); }

    // An owning line on 400 x 200 pixels: 100 bars, values 10 (bottom) to 20 (top).
    static std::unique_ptr<CDrawLine> ownedLine(int type, std::vector<Point> pts) {
        CLineData record;
        record.type = type;
        record.line_width = 1;
        record.color = kRed;
        record.draw_state = 2;
        auto line = std::make_unique<CDrawLine>(record);
        line->set_Rect(0, 0, 400, 200);
        line->set_Mapping({20, 10, 100, 0, 100}, true);
        line->record.pixel_points = std::move(pts);
        for (const Point& p : line->record.pixel_points) {
            double pos = 0, value = 0;
            line->to_ChartPoint(p, pos, value);
            line->record.points.push_back({99 - pos, value});
        }
        return line;
    }
    static int inkIn(const plat::Image& image, const plat::Rect& r) {
        int n = 0;
        for (int y = std::max(0, r.top); y < std::min(image.height(), r.bottom); ++y)
            for (int x = std::max(0, r.left); x < std::min(image.width(), r.right); ++x) n += image.pixelColor(x, y) != 0;
        return n;
    }
};

TEST_F(Measuring, FreeRatioLevelsAndBarCounts) {
    std::vector<CFreeScale::Level> levels;
    const auto l = CFreeScale::segment_Points({100, 180}, {140, 80}, 4, &levels);
    ASSERT_EQ(levels.size(), 4u);
    EXPECT_EQ(levels[0].x, 113);  // 0.333 of the move
    EXPECT_EQ(levels[0].y, 146);
    EXPECT_EQ(levels[3].x, 155);  // 1.382: beyond the second anchor
    EXPECT_DOUBLE_EQ(levels[3].bars, 55 / 4.0);
    EXPECT_EQ(l.back(), (Point{140, 80}));  // from the last level back to (right, top)
    EXPECT_EQ(l.size(), 2u + 6 + 16 + 2);
    // Zero pixels per bar: levels without bar counts, no division.
    CFreeScale::segment_Points({100, 180}, {140, 80}, 0, &levels);
    EXPECT_EQ(levels[0].bars, 0);

    auto line = ownedLine(33, {{100, 180}, {140, 80}});  // 10 bars of 4 pixels
    plat::Image image(400, 200, plat::Image::Format::Rgb32);
    image.fill(0);
    plat::Canvas dc(image);
    ASSERT_TRUE(line->tool->draw_Line(&dc, line->record, false, false, false, false, false, false));
    EXPECT_GT(inkIn(image, {142, 166, 160, 180}), 0);  // the count 10 at the bottom right
    EXPECT_GT(inkIn(image, {100, 80, 130, 95}), 0);    // the value of the second anchor
    EXPECT_TRUE(line->tool->hit_Test(&dc, {107, 146}, line->record));   // a level row
    EXPECT_TRUE(line->tool->hit_Test(&dc, {113, 170}, line->record));   // its drop to the bottom
    EXPECT_FALSE(line->tool->hit_Test(&dc, {108, 176}, line->record));
    EXPECT_FALSE(line->tool->hit_Test(nullptr, {107, 146}, line->record));
}

TEST_F(Measuring, TransitionRulerLegsAndTicks) {
    const auto flat = CTransitionChi::segment_Points({100, 100}, {160, 100});
    EXPECT_EQ(flat.size(), 2u);  // a shared row: only the segment
    const auto l = CTransitionChi::segment_Points({100, 150}, {140, 50});
    ASSERT_EQ(l.size(), 2u + 2 + 3 * (4 + 6));
    EXPECT_EQ(l[2], (Point{180, 150}));  // back to the first anchor's row
    EXPECT_EQ(l[6], (Point{153, 83}));   // the 0.333 point on the second leg
    EXPECT_EQ(l[4], (Point{143, 83}));   // its tick of a quarter leg each side
    EXPECT_EQ(l[5], (Point{163, 83}));
    auto tool = create_Tool(34, nullptr);
    CLineData line;
    line.pixel_points = {{100, 150}, {140, 50}};
    line.draw_rect = {0, 0, 400, 200};
    EXPECT_TRUE(tool->hit_Test(nullptr, {168, 120}, line));  // on the second leg
    EXPECT_FALSE(tool->hit_Test(nullptr, {100, 60}, line));
}

TEST_F(Measuring, MeasureTargetProjectsTheMove) {
    auto line = ownedLine(35, {{50, 200}, {150, 160}});  // value 10 to 12
    const auto rows = CMeasureTarget::level_Rows({50, 200}, {150, 160});
    ASSERT_EQ(rows, (std::vector<int>{120, 80}));
    EXPECT_DOUBLE_EQ(line->tool->y_ToValue(rows[0]), 14);
    EXPECT_DOUBLE_EQ(line->tool->y_ToValue(rows[1]), 16);
    EXPECT_TRUE(line->tool->hit_Test(nullptr, {390, 121}, line->record));
    EXPECT_FALSE(line->tool->hit_Test(nullptr, {390, 100}, line->record));
    plat::Image image(400, 200, plat::Image::Format::Rgb32);
    image.fill(0);
    plat::Canvas dc(image);
    ASSERT_TRUE(line->tool->draw_Line(&dc, line->record, false, false, false, false, false, false));
    EXPECT_GT(inkIn(image, {1, 121, 120, 134}), 0);  // "100.0% 14.00" under its row
    // A level at the rectangle's edge is drawn but not labelled.
    auto steep = ownedLine(35, {{50, 200}, {150, 100}});
    image.fill(0);
    ASSERT_TRUE(steep->tool->draw_Line(&dc, steep->record, false, false, false, false, false, false));
    EXPECT_EQ(inkIn(image, {1, 2, 120, 14}), 0);
}

TEST_F(Measuring, SolutionPointApex) {
    Point apex;
    EXPECT_FALSE(CSolutionPoint::apex({0, 100}, {100, 100}, apex));
    EXPECT_FALSE(CSolutionPoint::apex({50, 100}, {50, 10}, apex));
    for (const auto& [a, b] : {std::pair<Point, Point>{{0, 100}, {100, 90}}, {{100, 90}, {0, 100}}}) {
        ASSERT_TRUE(CSolutionPoint::apex(a, b, apex));
        const Point left{0, 100}, right{100, 90};
        const double L = std::hypot(100.0, 10.0);
        EXPECT_NEAR(std::hypot(apex.x - left.x, apex.y - left.y), std::sqrt(2.0) * L, 2);      // 45 degrees at the right
        EXPECT_NEAR(std::hypot(apex.x - right.x, apex.y - right.y), 1.9318516 * L, 2);         // 105 at the left
    }
    auto tool = create_Tool(36, nullptr);
    CLineData line;
    line.pixel_points = {{0, 100}, {100, 90}};
    plat::Image scratch(1, 1);
    plat::Canvas dc(scratch);
    EXPECT_TRUE(tool->hit_Test(&dc, {50, 95}, line));
    EXPECT_TRUE(tool->hit_Test(&dc, {apex.x / 2, (apex.y + 100) / 2}, line));
    line.pixel_points = {{0, 100}, {100, 100}};
    EXPECT_FALSE(tool->hit_Test(&dc, {50, 100}, line));  // no apex: never hit
}

}  // namespace
