// Gann fans, boxes and grids, speed-resistance and symmetric angle lines.

#include "chart/drawtools/gann.h"

#include <gtest/gtest.h>

#include "chart/drawtools/tool_registry.h"
#include "probe_canvas.h"
#include "testkit/support/ui_home.h"
#include "ui/canvas.h"
#include "ui/image.h"

using plat::Point;

namespace {


// The pixel anchors are set directly, so the build and draw code runs without a chart mapping.
// Tests that read chart values, such as those for labels, have to fill in line.points themselves.
CLineData gannLine(int type, std::vector<Point> pts, plat::Rect rect = {0, 0, 400, 200}) {
    CLineData line;
    line.type = type;
    line.style = 0;
    line.line_width = 1;
    line.color = kRed;
    line.draw_rect = rect;
    line.pixel_points = std::move(pts);
    line.draw_state = 2;
    return line;
}

class Gann : public testing::Test {
protected:
    void SetUp() override { testkit::uiApp(); }
};

TEST_F(Gann, FanEndsOnTheRightEdge) {
    // The two anchors stay in front and nine ray ends follow, which makes 11. The anchors go 50
    // right and 50 up, so over the 500 pixels to the right edge the 1x1 ray climbs 500, from 200
    // to -300. The next ray is eight times as steep: 200 - 4000 = -3800. Ends are not clipped to
    // the rectangle.
    std::vector<Point> l{{100, 200}, {150, 150}};
    CGannAngleLine::build_Points(l, gannLine(45, {}, {0, 0, 600, 400}));
    ASSERT_EQ(l.size(), 11u);
    EXPECT_EQ(l[2], (Point{600, -300}));
    EXPECT_EQ(l[3], (Point{600, -3800}));
    // A second anchor to the left of the first, or on its row, gives no fan: the list keeps just
    // the two anchors.
    for (const auto& pts : {std::vector<Point>{{150, 200}, {100, 150}}, std::vector<Point>{{100, 150}, {150, 150}}}) {
        std::vector<Point> degenerate = pts;
        CGannAngleLine::build_Points(degenerate, gannLine(45, {}));
        EXPECT_EQ(degenerate.size(), 2u);
    }
    plat::Image image(400, 200, plat::Image::Format::Rgb32);
    image.fill(0);
    plat::Canvas dc(image);
    CLineData fan = gannLine(45, {{100, 150}, {150, 100}});
    auto tool = create_Tool(45, nullptr);
    ASSERT_TRUE(tool->draw_Line(&dc, fan, false, false, false, false, false, false));
    EXPECT_EQ(image.pixelColor(200, 50), kRed);   // the 1x1 line, solid
    // The 1x1 ray from (100,150) passes exactly through (249,1). The same cursor misses without a
    // canvas.
    EXPECT_TRUE(tool->hit_Test(&dc, {249, 1}, fan));
    EXPECT_FALSE(tool->hit_Test(nullptr, {249, 1}, fan));
    CLineData backwards = gannLine(45, {{150, 100}, {100, 150}});
    EXPECT_TRUE(tool->hit_Test(&dc, {125, 125}, backwards));  // p0-p1 stays hit-testable
}

TEST_F(Gann, BoxQuartersAndLabels) {
    // Quarters of a 10 pixel width fall on 102.5 and 107.5, which are cut down to 102 and 107. The
    // 42 points are the two anchors and 20 segments, with the first upper ends at even indices
    // from 2.
    std::vector<Point> l{{100, 100}, {110, 150}};
    CGannBox::build_Points(l, gannLine(46, {}));
    ASSERT_EQ(l.size(), 42u);
    const int want[] = {100, 102, 105, 107, 110};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(l[2 + 2 * k].x, want[k]);
    // A box without height adds no segments.
    std::vector<Point> flat{{100, 100}, {150, 100}};
    CGannBox::build_Points(flat, gannLine(46, {}));
    EXPECT_EQ(flat.size(), 2u);

    plat::Image image(400, 200, plat::Image::Format::Rgb32);
    image.fill(0);
    plat::Canvas dc(image);
    auto tool = create_Tool(46, nullptr);
    CLineData box = gannLine(46, {{100, 60}, {200, 140}});
    box.points = {{10, 12.5}, {10, 10}};  // one bar: no per-bar label
    ASSERT_TRUE(tool->draw_Line(&dc, box, false, false, false, false, false, false));
    EXPECT_EQ(image.pixelColor(100, 100), kRed);  // left side
    EXPECT_EQ(image.pixelColor(150, 60), kRed);   // top side
    EXPECT_TRUE(tool->hit_Test(&dc, {150, 101}, box));
    // Counts line-coloured pixels in a strip just right of the box. Only the chart position of the
    // second anchor changes between calls, so the box itself is drawn alike and the difference in
    // ink comes from the label.
    const auto perBarInk = [&](double x1) {
        plat::Image shot(400, 200, plat::Image::Format::Rgb32);
        shot.fill(0);
        plat::Canvas c(shot);
        CLineData b = box;
        b.points[1].x = x1;
        tool->draw_Line(&c, b, false, false, false, false, false, false);
        int ink = 0;
        for (int y = 60; y < 74; ++y)
            for (int x = 202; x < 260; ++x) ink += shot.pixelColor(x, y) == kRed;
        return ink;
    };
    // Moving the second anchor from 10 to 8 puts it two bars away, and 2.5 / 2 gives the 1.25.
    EXPECT_GT(perBarInk(8), perBarInk(10));  // "1.25/D" only when the anchors are bars apart
}

TEST_F(Gann, GridAlwaysHas198Lines) {
    // Neither coinciding anchors nor a span across nearly the whole rectangle changes the count:
    // 396 points are 198 pairs.
    for (const auto& pts : {std::vector<Point>{{100, 100}, {140, 60}}, std::vector<Point>{{100, 100}, {100, 100}},
                            std::vector<Point>{{10, 190}, {390, 10}}}) {
        std::vector<Point> l = pts;
        CGannGrid::build_Points(l, gannLine(54, {}));
        EXPECT_EQ(l.size(), 396u);
    }
}

TEST_F(Gann, SpeedAndSymmetricAngleLines) {
    const plat::Rect r{0, 0, 400, 200};
    // Without a vertical move all rays fall together on the anchor's row.
    for (const Point& end : CSpeedDownLine::ray_Ends({100, 100}, {150, 100}, r)) EXPECT_EQ(end, (Point{400, 100}));
    const auto ends = CSpeedDownLine::ray_Ends({100, 200}, {200, 100}, r);
    ASSERT_EQ(ends.size(), 4u);
    EXPECT_EQ(ends[3], (Point{300, 0}));  // the full move
    // The line rises to the right at 45 degrees. Mirrored about the vertical through its first
    // anchor, it rises to the left and meets the top 100 pixels away, at x = 100.
    EXPECT_EQ(CSymmetricAngleLine::mirror_End({200, 100}, {250, 50}, r), (Point{100, 0}));

    auto tool = create_Tool(44, nullptr);
    CLineData line = gannLine(44, {{200, 100}, {250, 50}});
    line.points = {{5, 10}, {5, 12}};  // one bar: the label is left out
    plat::Image image(400, 200, plat::Image::Format::Rgb32);
    image.fill(0);
    plat::Canvas dc(image);
    ASSERT_TRUE(tool->draw_Line(&dc, line, false, false, false, false, false, false));
    EXPECT_EQ(image.pixelColor(200, 75), kRed);  // vertical from p0
    EXPECT_EQ(image.pixelColor(150, 50), kRed);  // mirror ray
    // The mirror ray is at row 25 for x = 125, so this cursor is one pixel off it.
    EXPECT_TRUE(tool->hit_Test(nullptr, {125, 26}, line));
    EXPECT_FALSE(tool->hit_Test(nullptr, {300, 150}, line));
    EXPECT_TRUE(create_Tool(14, nullptr)->hit_Test(nullptr, {250, 50}, line));
}

}  // namespace
