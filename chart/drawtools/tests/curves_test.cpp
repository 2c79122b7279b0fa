// Curves: arcs, ellipses, Fibonacci circles, parabolas, sine line and spiral.

#include "chart/drawtools/curves.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "chart/drawtools/draw_line.h"
#include "chart/drawtools/tool_registry.h"
#include "probe_canvas.h"
#include "ui/canvas.h"
#include "ui/image.h"

using plat::Point;

namespace {

const plat::Rect kRect{0, 0, 400, 200};

// draw_state 2 marks the record as placed; last_pixel_points stays empty, which is enough because
// the tests here do not erase.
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

// Counts the pixels of any colour but black in a square of side 2 x reach + 1, so the default
// looks at 25 pixels and forgives a curve rounded a pixel or two away. The square is not clipped:
// choose points whose square lies inside the image.
int inkAround(const plat::Image& image, Point at, int reach = 2) {
    int n = 0;
    for (int y = at.y - reach; y <= at.y + reach; ++y)
        for (int x = at.x - reach; x <= at.x + reach; ++x) n += image.pixelColor(x, y) != 0;
    return n;
}

// Runs one ordinary paint on a black image and keeps the image for probing. The canvas is local to
// the constructor, so it is gone before the pixels are read. The check is EXPECT_TRUE because the
// fatal ASSERT macros cannot be used in a constructor.
struct Drawn {
    plat::Image image{400, 200, plat::Image::Format::Rgb32};
    Drawn(CDrawLineFuncs& tool, CLineData& line) {
        image.fill(0);
        plat::Canvas dc(image);
        EXPECT_TRUE(tool.draw_Line(&dc, line, false, false, false, false, false, false));
    }
};

// The box is twice the anchor offsets in each direction. When both offsets have one sign its
// centre is (p1.x, p0.y): (100, 100) and (150, 130) give centre (150, 100) and half sizes 50 and
// 30. With opposite signs it is (p0.x, p1.y): (100, 100) and (150, 70) give (100, 70). Either way
// p0 and the end point face each other across the box, and p1 sits midway on the drawn half.
TEST(Curves, ArcIsTheHalfThroughTheSecondAnchor) {
    struct Case {
        Point p0, p1;
        plat::Rect box;
        Point to, on, off;  // a drawn point of the half and one of the other half
    } cases[] = {
        {{100, 100}, {150, 130}, {100, 70, 200, 130}, {200, 100}, {150, 130}, {150, 70}},   // down-right
        {{100, 100}, {50, 70}, {0, 70, 100, 130}, {0, 100}, {50, 70}, {50, 130}},          // up-left
        {{100, 100}, {150, 70}, {50, 40, 150, 100}, {100, 40}, {150, 70}, {50, 70}},        // up-right
        {{100, 100}, {60, 140}, {60, 100, 140, 180}, {100, 180}, {60, 140}, {140, 140}},    // down-left
    };
    auto tool = create_Tool(7, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p1.x << "," << c.p1.y);
        plat::Rect box;
        Point from, to;
        ASSERT_TRUE(CArcLine::arc_Shape(c.p0, c.p1, box, from, to));
        EXPECT_EQ(box, c.box);
        EXPECT_EQ(from, c.p0);
        EXPECT_EQ(to, c.to);
        CLineData line = curveLine(7, {c.p0, c.p1});
        Drawn shot(*tool, line);
        EXPECT_GT(inkAround(shot.image, c.on), 0);
        EXPECT_EQ(inkAround(shot.image, c.off), 0);
        EXPECT_TRUE(tool->hit_Test(nullptr, c.p1, line));
        EXPECT_FALSE(tool->hit_Test(nullptr, box.center(), line));
    }
    // Anchors on one row or one column: no arc, no division by zero.
    plat::Rect box;
    Point from, to;
    EXPECT_FALSE(CArcLine::arc_Shape({100, 100}, {150, 100}, box, from, to));
    EXPECT_FALSE(CArcLine::arc_Shape({100, 100}, {100, 150}, box, from, to));
    CLineData flat = curveLine(7, {{100, 100}, {150, 100}});
    // Drawn still expects true: draw_Line reports success for these anchors although no ink may
    // appear around them.
    Drawn shot(*tool, flat);
    EXPECT_EQ(inkAround(shot.image, {125, 100}, 30), 0);
    EXPECT_FALSE(tool->hit_Test(nullptr, {125, 100}, flat));
}

// The centre takes p0.x and p1.y, here (100, 100), and the half sizes are 60 and 50 times the
// ratio. For 0.382 they are 22.92 and 19.1, so the edges 77.08, 80.9, 122.92 and 119.1 are cut to
// whole pixels.
TEST(Curves, FibonacciCirclesAroundTheCorner) {
    const auto boxes = CFibonacciCircle::circle_Boxes({100, 50}, {160, 100});
    ASSERT_EQ(boxes.size(), 11u);
    EXPECT_EQ(boxes[2], (plat::Rect{40, 50, 160, 150}));  // ratio 1 passes through both anchors
    EXPECT_EQ(boxes[0], (plat::Rect{77, 80, 122, 119}));  // ratio 0.382 inside it, same centre
    EXPECT_TRUE(CFibonacciCircle::circle_Boxes({100, 50}, {100, 100}).empty());
    EXPECT_TRUE(CFibonacciCircle::circle_Boxes({100, 50}, {160, 50}).empty());
    // A far anchor pair gives boxes clamped to the integer range, not wrapped.
    const auto huge = CFibonacciCircle::circle_Boxes({0, 0}, {1 << 29, 1 << 29});
    // A coordinate wrapped past the int range would flip its sign, so the signs are what is
    // checked.
    EXPECT_LT(huge.back().left, 0);
    EXPECT_GT(huge.back().right, 0);

    auto tool = create_Tool(59, nullptr);
    CLineData line = curveLine(59, {{100, 50}, {160, 100}});
    // The outline at y = 150 is still hit 3 pixels away and missed at 4. The centre (100, 100) is
    // no target, although its pixel is painted, as the drawing check below shows.
    struct Probe {
        Point at;
        bool hit;
    } probes[] = {{{100, 50}, true}, {{160, 100}, true}, {{100, 81}, true}, {{100, 100}, false},
                  {{100, 65}, false}, {{100, 150}, true}, {{100, 153}, true}, {{100, 154}, false}};
    for (const Probe& p : probes) EXPECT_EQ(tool->hit_Test(nullptr, p.at, line), p.hit) << p.at.x << "," << p.at.y;
    Drawn shot(*tool, line);
    EXPECT_EQ(shot.image.pixelColor(100, 100), kRed);  // the centre
    EXPECT_GT(inkAround(shot.image, {40, 100}), 0);
    EXPECT_EQ(inkAround(shot.image, {120, 130}, 1), 0);
}

// The radius is the anchor distance: 60 straight up, and again 60 for the offset (36, 48). The two
// end points swap with the side, which selects the upper or the lower half of the same boxes; box
// 2 has half the radius, 30.
TEST(Curves, MultipleArcsOnTheSecondAnchorsSide) {
    const auto up = CMultipleArc::arc_Shape({200, 100}, {200, 40});
    EXPECT_EQ(up.from, (Point{260, 100}));
    EXPECT_EQ(up.to, (Point{140, 100}));
    ASSERT_EQ(up.boxes.size(), 5u);
    EXPECT_EQ(up.boxes[2], (plat::Rect{170, 70, 230, 130}));
    const auto down = CMultipleArc::arc_Shape({200, 100}, {236, 148});  // radius 60
    EXPECT_EQ(down.from, (Point{140, 100}));
    EXPECT_EQ(down.boxes[2], (plat::Rect{170, 70, 230, 130}));

    auto tool = create_Tool(60, nullptr);
    CLineData line = curveLine(60, {{200, 100}, {200, 40}});
    EXPECT_TRUE(tool->hit_Test(nullptr, {200, 70}, line));    // half circle 0.5, upper side
    EXPECT_TRUE(tool->hit_Test(nullptr, {202, 55}, line));    // the radius
    EXPECT_FALSE(tool->hit_Test(nullptr, {200, 130}, line));  // the undrawn half
    EXPECT_FALSE(tool->hit_Test(nullptr, {215, 100}, line));  // inside the smallest arc
    Drawn shot(*tool, line);
    // (221, 79) is 21 pixels right of and above the centre, about 29.7 away, so it lies on the
    // 30-pixel half circle; (221, 121) is its mirror image on the other side.
    EXPECT_GT(inkAround(shot.image, {221, 79}), 0);
    EXPECT_EQ(inkAround(shot.image, {221, 121}), 0);
    // Coinciding anchors: no radius, nothing hit.
    CLineData point = curveLine(60, {{200, 100}, {200, 100}});
    EXPECT_FALSE(tool->hit_Test(nullptr, {210, 100}, point));
}

// The curve is computed in chart units, so the tool needs an owner with a rectangle and a mapping;
// without an owner curve_Points returns nothing. The points start one column beside p0, at 201 or
// 199, run towards p1's side and stop once the curve has left the rectangle at the top or bottom.
TEST(Curves, ParabolaInChartUnits) {
    CLineData record = curveLine(61, {});
    CDrawLine owner(record);
    owner.set_Rect(0, 0, 400, 200);
    owner.mapping.top_value = 20;
    owner.mapping.bottom_value = 0;
    owner.mapping.right_x = 100;
    owner.mapping.bar_count = 100;
    auto* tool = dynamic_cast<CParabola*>(owner.tool.get());
    ASSERT_NE(tool, nullptr);
    ASSERT_EQ(tool->owner, &owner);

    const auto right = tool->curve_Points({200, 100}, {300, 50}, kRect);
    ASSERT_FALSE(right.empty());
    EXPECT_EQ(right.front().x, 201);
    const auto at = std::find_if(right.begin(), right.end(), [](Point p) { return p.x == 300; });
    ASSERT_NE(at, right.end());
    EXPECT_NEAR(at->y, 50, 1);
    EXPECT_LT(right.back().y, 0);  // stops once above the top edge

    const auto left = tool->curve_Points({200, 100}, {100, 150}, kRect);  // grows leftwards and down
    ASSERT_FALSE(left.empty());
    EXPECT_EQ(left.front().x, 199);
    EXPECT_GT(left.back().y, 200);
    EXPECT_LE(left.size(), 1000u);

    EXPECT_TRUE(tool->curve_Points({200, 100}, {200, 50}, kRect).empty());  // one chart x
    EXPECT_TRUE(tool->curve_Points({450, 100}, {500, 50}, kRect).empty());  // starts past the right edge
    CParabola unowned;
    EXPECT_TRUE(unowned.curve_Points({200, 100}, {300, 50}, kRect).empty());

    CLineData line = curveLine(61, {{200, 100}, {300, 50}});
    EXPECT_TRUE(tool->hit_Test(nullptr, {300, 50}, line));
    EXPECT_FALSE(tool->hit_Test(nullptr, {300, 100}, line));
    Drawn shot(*tool, line);
    EXPECT_GT(inkAround(shot.image, {300, 50}), 0);
    // Two anchors in one column give no curve, so a straight segment is drawn instead; (200, 75)
    // is its middle.
    CLineData vertical = curveLine(61, {{200, 100}, {200, 50}});
    Drawn segment(*tool, vertical);
    EXPECT_EQ(segment.image.pixelColor(200, 75), kRed);
}

// The ellipse passes through the corners of the anchors' rectangle, so its half axes are half the
// sides times the square root of 2. Here 50 becomes 70.71, and 50 - 70.71 and 50 + 70.71 are cut
// to -20 and 120.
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
    // The right edge lies near x = 220.7; scanning ten columns keeps the check independent of
    // rounding.
    for (int x = 215; x < 225; ++x) ink += image.pixelColor(x, 100) == kRed;
    EXPECT_GT(ink, 0);
}

TEST(Curves, ThreePointCurve) {
    const auto pts = CParabola3::curve_Points({100, 100}, {150, 50}, {200, 100}, kRect);
    ASSERT_GT(pts.size(), 100u);
    // The curve has one point per column from p0 on, so index i stands for x = 100 + i and the
    // anchors are found at 0, 50 and 100.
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
    // The same probe is a hit with a canvas and a miss with null, so this tool's hit test needs a
    // canvas.
    EXPECT_TRUE(tool->hit_Test(&dc, {150, 52}, three));
    EXPECT_FALSE(tool->hit_Test(nullptr, {150, 52}, three));
}

// p1 is the first crest after p0: 40 columns make a quarter period, 160 a whole one, and 40 rows
// are the amplitude. At both anchors the index is x + 1. Anchors in one column or one row would
// leave the period or the amplitude at zero and give no points.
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

// The first call is an XOR one, as during placing, and the second an ordinary paint; the same
// spiral pixel is probed after each to tell them apart. pts is built from the record's own anchors
// and rectangle, so its points are where the tool should draw.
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
