// Curves: ellipse, three-point curve, sine line and spiral.

#include <gtest/gtest.h>

#include "probe_canvas.h"

#include "chart/drawtools/curves.h"
#include "chart/drawtools/tool_registry.h"
#include "ui/canvas.h"
#include "ui/image.h"

using plat::Point;

namespace {

const plat::Rect kRect{0, 0, 400, 200};

CLineData curveLine(int type, std::vector<Point> pts) {
    CLineData line;
    line.type = type;
    line.line_width = 1;
    line.color = kRed;
    line.draw_rect = kRect;
    line.pixel_points = std::move(pts);
    line.draw_state = 2;
    return line;
}

TEST(Curves, EllipseThroughTheCorners) {
    EXPECT_EQ(CEllipseLine::ellipse_Box({0, 0}, {100, 100}), (plat::Rect{-20, -20, 120, 120}));
    auto tool = create_Tool(8, nullptr);
    CLineData circle = curveLine(8, {{100, 50}, {200, 150}});
    EXPECT_TRUE(tool->hit_Test(nullptr, {100, 50}, circle));   // through the corners
    EXPECT_TRUE(tool->hit_Test(nullptr, {220, 100}, circle));  // radius 70.7 around (150, 100)
    EXPECT_FALSE(tool->hit_Test(nullptr, {150, 100}, circle));
    plat::Image image(400, 200, plat::Image::Format::Rgb32);
    image.fill(0);
    plat::Canvas dc(image);
    ASSERT_TRUE(tool->draw_Line(&dc, circle, false, false, false, false, false, false));
    EXPECT_EQ(image.pixelColor(150, 100), 0u);
    int ink = 0;
    for (int x = 215; x < 225; ++x) ink += image.pixelColor(x, 100) == kRed;
    EXPECT_GT(ink, 0);
}

TEST(Curves, ThreePointCurve) {
    const auto pts = CParabola3::curve_Points({100, 100}, {150, 50}, {200, 100}, kRect);
    ASSERT_GT(pts.size(), 100u);
    EXPECT_EQ(pts.front(), (Point{100, 100}));
    EXPECT_EQ(pts[50], (Point{150, 50}));
    EXPECT_EQ(pts[100], (Point{200, 100}));
    EXPECT_LE(pts.size(), 1001u);
    // Anchors sharing a column give no curve (no division by zero).
    EXPECT_TRUE(CParabola3::curve_Points({100, 100}, {150, 50}, {100, 80}, kRect).empty());
    EXPECT_TRUE(CParabola3::curve_Points({100, 100}, {100, 50}, {200, 80}, kRect).empty());
    // Three anchors on one line: the straight line through them.
    const auto straight = CParabola3::curve_Points({100, 100}, {120, 120}, {140, 140}, kRect);
    ASSERT_GT(straight.size(), 30u);
    EXPECT_EQ(straight[30], (Point{130, 130}));

    auto tool = create_Tool(62, nullptr);
    CLineData two = curveLine(62, {{10, 10}, {60, 60}});
    plat::Image image(400, 200, plat::Image::Format::Rgb32);
    image.fill(0);
    plat::Canvas dc(image);
    ASSERT_TRUE(tool->draw_Line(&dc, two, false, false, false, false, false, false));
    EXPECT_EQ(image.pixelColor(30, 30), kRed);  // third anchor not yet placed: a segment
    CLineData three = curveLine(62, {{100, 100}, {150, 50}, {200, 100}});
    EXPECT_TRUE(tool->hit_Test(&dc, {150, 52}, three));
    EXPECT_FALSE(tool->hit_Test(nullptr, {150, 52}, three));
}

TEST(Curves, SineLineQuarterPeriod) {
    const auto pts = CSinusoidal::curve_Points({100, 100}, {140, 140}, kRect);
    ASSERT_EQ(pts.size(), 401u);
    EXPECT_EQ(pts[141], (Point{140, 140}));  // first crest 40 pixels below p0 at p1.x
    EXPECT_EQ(pts[101], (Point{100, 100}));
    EXPECT_TRUE(CSinusoidal::curve_Points({100, 100}, {100, 140}, kRect).empty());
    EXPECT_TRUE(CSinusoidal::curve_Points({100, 100}, {140, 100}, kRect).empty());
    auto tool = create_Tool(63, nullptr);
    CLineData line = curveLine(63, {{100, 100}, {140, 140}});
    EXPECT_TRUE(tool->hit_Test(nullptr, {140, 141}, line));
    EXPECT_FALSE(tool->hit_Test(nullptr, {140, 120}, line));
}

TEST(Curves, SpiralOnlyOnOrdinaryPaint) {
    const auto pts = CLogarithmScrew::curve_Points({200, 100}, {220, 100}, kRect);
    ASSERT_GT(pts.size(), 10u);
    EXPECT_EQ(pts.front(), (Point{220, 100}));
    EXPECT_TRUE(CLogarithmScrew::curve_Points({200, 100}, {200, 100}, kRect).empty());  // no radius

    auto tool = create_Tool(64, nullptr);
    CLineData line = curveLine(64, {{200, 100}, {220, 100}});
    plat::Image image(400, 200, plat::Image::Format::Rgb32);
    image.fill(0);
    plat::Canvas dc(image);
    ASSERT_TRUE(tool->draw_Line(&dc, line, true, false, false, false, false, true));
    EXPECT_NE(image.pixelColor(210, 100), 0u);  // the radius
    EXPECT_EQ(image.pixelColor(pts[40].x, pts[40].y), 0u);  // no spiral while placing
    ASSERT_TRUE(tool->draw_Line(&dc, line, false, false, false, false, false, false));
    EXPECT_EQ(image.pixelColor(pts[40].x, pts[40].y), kRed);
    EXPECT_TRUE(tool->hit_Test(nullptr, pts[40], line));
}

}  // namespace
