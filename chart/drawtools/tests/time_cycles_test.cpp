// Time-cycle lines: columns, bar-centre snapping, pixel probes and hits.

#include "chart/drawtools/time_cycles.h"

#include <gtest/gtest.h>

#include "chart/drawtools/draw_line.h"
#include "chart/drawtools/line_geometry.h"
#include "chart/drawtools/tool_registry.h"
#include "probe_canvas.h"
#include "testkit/support/ui_home.h"
#include "ui/canvas.h"
#include "ui/image.h"

using plat::Point;

namespace {


// Builds a record whose drawing rectangle matches the 400 by 200 test images. Its right edge, x
// 400, is where the repeating columns must stop. The points go in as pixels, so no chart mapping
// is needed, and bar_pixels sets the width of one bar: 10 unless a test passes another value, such
// as 5 or 0 for the squares.
CLineData cycleLine(int type, std::vector<Point> pts, double bar_pixels = 10) {
    CLineData line;
    line.type = type;
    line.style = 0;
    line.line_width = 1;
    line.color = kRed;
    line.draw_rect = {0, 0, 400, 200};
    line.pixel_points = std::move(pts);
    line.draw_state = 2;
    line.bar_pixels = bar_pixels;
    return line;
}

// Reads a built point list as pairs, the two ends of each vertical column, and keeps the x of the
// first end. `from` skips the anchors where a tool leaves them in front of its columns; a single
// point left over at the end is ignored.
std::vector<int> columnsOf(const std::vector<Point>& l, std::size_t from) {
    std::vector<int> xs;
    for (std::size_t i = from; i + 1 < l.size(); i += 2) xs.push_back(l[i].x);
    return xs;
}

class TimeCycles : public testing::Test {
protected:
    void SetUp() override { testkit::uiApp(); }
};

TEST_F(TimeCycles, SlotCentres) {
    // The expected centres fit a point 3.5 pixels into a 10-pixel slot, cut toward zero: 13.5
    // gives 13, 453.5 gives 453 and -6.5 gives -6. bar_Centre limits x to 0..400 before it snaps,
    // so -5 becomes 0 and stays there.
    const drawtools::BarSlots slots{7, 3, 10};
    struct {
        int x, centre, inside;
    } cases[] = {
        {15, 13, 13},
        {20, 20, 20},    // exactly on a slot's end: stays
        {0, -6, 0},      // at the left edge: the slot left of it; inside: stays
        {-5, -6, 0},
        {455, 453, 400}, // inside: limited to the right edge first
    };
    for (const auto& c : cases) {
        EXPECT_EQ(drawtools::slot_Centre(c.x, 0, slots), c.centre) << c.x;
        EXPECT_EQ(drawtools::bar_Centre(c.x, 0, 400, slots), c.inside) << c.x;
    }
    drawtools::BarSlots none;
    EXPECT_FALSE(drawtools::bar_Slots(400, 0, none));  // no bars: no slots
    EXPECT_FALSE(drawtools::bar_Slots(0, 40, none));
    ASSERT_TRUE(drawtools::bar_Slots(400, 40, none));
    EXPECT_NEAR(none.slot, 10, 1e-6);
}

TEST_F(TimeCycles, FreeFibonacciColumns) {
    CFreeFabonacciLine tool;
    const CLineData line = cycleLine(38, {});
    std::vector<Point> l{{100, 50}, {110, 60}, {130, 70}};
    tool.build_Points(l, line);
    // The three anchors stay at indices 0 to 2, so columns start at 3. Distances from the first
    // anchor grow as sums of the previous two, starting with 20 (second to third anchor) and 30
    // (first to third): 50, 80, 130, 210. The next, 340, would land at 440, past the right edge.
    EXPECT_EQ(columnsOf(l, 3), (std::vector<int>{100, 110, 130, 150, 180, 230, 310}));
    std::vector<Point> backwards{{110, 50}, {100, 60}, {130, 70}};
    tool.build_Points(backwards, line);
    EXPECT_EQ(columnsOf(backwards, 3), (std::vector<int>{110, 100}));

    plat::Image image(400, 200, plat::Image::Format::Rgb32);
    image.fill(0);
    plat::Canvas dc(image);
    CLineData wrong = cycleLine(38, {{110, 50}, {100, 60}, {130, 70}});
    ASSERT_TRUE(tool.draw_Line(&dc, wrong, false, false, false, false, false, false));
    // This probe has to come before the valid line is drawn, because both use the same image and
    // it is not cleared in between.
    EXPECT_EQ(image.pixelColor(110, 100), 0u);        // anchors out of order: nothing drawn
    EXPECT_TRUE(tool.hit_Test(&dc, {111, 100}, wrong)); // but the anchor columns are hit
    EXPECT_FALSE(tool.hit_Test(nullptr, {111, 100}, wrong));

    CLineData right = cycleLine(38, {{100, 50}, {110, 60}, {130, 70}});
    ASSERT_TRUE(tool.draw_Line(&dc, right, false, false, false, false, false, false));
    for (int x : {100, 110, 130, 150, 180, 230, 310}) EXPECT_EQ(image.pixelColor(x, 100), kRed) << x;
    EXPECT_NE(image.pixelColor(112, 5), 0u);  // "2" beside the second column
}

TEST_F(TimeCycles, FreeFibonacciSnapsThroughItsLine) {
    CDrawLine owner(cycleLine(38, {}));
    owner.set_Rect(0, 0, 400, 200);
    owner.mapping.right_x = 40;
    owner.mapping.bar_count = 40;
    drawtools::BarSlots slots;
    ASSERT_TRUE(drawtools::bar_Slots(400, 40, slots));
    auto* tool = dynamic_cast<CFreeFabonacciLine*>(owner.tool.get());
    ASSERT_NE(tool, nullptr);
    std::vector<Point> l{{100, 50}, {110, 60}, {134, 70}};
    tool->build_Points(l, owner.record);
    ASSERT_GE(l.size(), 9u);
    // Behind the three anchors, indices 3 to 8 hold the column pairs of the anchors themselves, so
    // 9 is the first computed column. Its distance adds 134 - 110 = 24 and 134 - 100 = 34, and
    // only the resulting x, 158, is snapped.
    EXPECT_EQ(l[7].x, drawtools::slot_Centre(134, 0, slots));        // t2 on p2's bar centre
    EXPECT_EQ(l[9].x, drawtools::slot_Centre(100 + 58, 0, slots));   // 24 + 34 from the unsnapped sums
}

TEST_F(TimeCycles, FibonacciTimeRatios) {
    CFibonacciTime tool;
    std::vector<Point> near{{100, 50}, {120, 150}};
    tool.build_Points(near, cycleLine(39, {}));
    // Three bars of 10 pixels make 30, so anchors 20 apart add no columns and the list keeps its
    // two points. Exactly 30 apart is enough.
    EXPECT_EQ(near.size(), 2u);  // closer than three bars
    std::vector<Point> l{{100, 50}, {130, 150}};
    tool.build_Points(l, cycleLine(39, {}));
    // Two anchors plus twelve columns of two points each.
    ASSERT_EQ(l.size(), 26u);
    EXPECT_EQ(l.back().x, 100 + 332);
    EXPECT_EQ(l[2], (Point{100, 50}));
    EXPECT_EQ(l[3], (Point{100, 150}));
    std::vector<Point> left{{100, 50}, {70, 150}};  // p1 on the left: columns still to the right
    tool.build_Points(left, cycleLine(39, {}));
    // Indices 2 and 3 are the column on the first anchor, so 4 starts the next one. The distance
    // between the anchors counts, not its sign.
    EXPECT_EQ(left[4].x, 100 + 11);

    CLineData close = cycleLine(39, {{100, 50}, {120, 150}});
    EXPECT_FALSE(tool.hit_Test(nullptr, {100, 100}, close));
    CLineData wide = cycleLine(39, {{100, 50}, {130, 150}});
    EXPECT_TRUE(tool.hit_Test(nullptr, {148, 100}, wide));  // 0.618 column
    EXPECT_FALSE(tool.hit_Test(nullptr, {148, 30}, wide));  // only between the anchors' rows
}

TEST_F(TimeCycles, FreePeriodSquares) {
    CFreePeriod tool;
    std::vector<Point> l{{10, 50}};
    tool.build_Points(l, cycleLine(40, {}, 5));
    // Here the list holds column ends from index 0, with no separate anchor in front.
    const std::vector<int> xs = columnsOf(l, 0);
    ASSERT_GE(xs.size(), 5u);
    // The offsets are the squares 4, 9, 16 and 25 times 5 pixels: 20, 45, 80 and 125 from x 10. 64
    // bars reach 330, while 81 would reach 415.
    EXPECT_EQ(std::vector<int>(xs.begin(), xs.begin() + 5), (std::vector<int>{10, 30, 55, 90, 135}));
    EXPECT_EQ(xs.size(), 8u);  // 4..64 bars fit; 81 bars lie beyond the right edge
    std::vector<Point> flat{{10, 50}};
    tool.build_Points(flat, cycleLine(40, {}, 0));
    EXPECT_EQ(flat.size(), 2u);  // no pixels per bar: only the anchor's column
}

TEST_F(TimeCycles, VerticalAndSymmetricLines) {
    // The third column mirrors the second about the first: 2 * 200 - 260 = 140.
    EXPECT_EQ(CSymmetricLine::columns({200, 0}, {260, 0}), (std::vector<int>{200, 260, 140}));
    EXPECT_EQ(CSymmetricLine::columns({200, 0}, {140, 0}), (std::vector<int>{200, 140, 260}));

    plat::Image image(400, 200, plat::Image::Format::Rgb32);
    image.fill(0);
    plat::Canvas dc(image);
    auto vertical = create_Tool(24, nullptr);
    CLineData v = cycleLine(24, {{77, 30}});
    ASSERT_TRUE(vertical->draw_Line(&dc, v, false, false, false, false, false, false));
    // Rows near both edges are probed because the line spans the full height, whatever the
    // anchor's row.
    EXPECT_EQ(image.pixelColor(77, 1), kRed);
    EXPECT_EQ(image.pixelColor(77, 198), kRed);
    EXPECT_TRUE(vertical->hit_Test(nullptr, {79, 150}, v));
    EXPECT_FALSE(vertical->hit_Test(nullptr, {80, 150}, v));

    CSymmetricLine symmetric;
    CLineData s = cycleLine(43, {{200, 100}, {260, 120}});
    s.points = {{10, 1}, {4, 1}};
    s.draw_state = 1;
    ASSERT_TRUE(symmetric.draw_Line(&dc, s, true, false, false, false, true, true));
    // Bars 10 and 4 lie 6 apart, as do the pixels: 60 at 10 per bar. Counting both ends makes 7.
    EXPECT_EQ(symmetric.label_text, L"7");  // both anchors' bars counted
    EXPECT_EQ(symmetric.label_rect.left, 201);
    EXPECT_TRUE(symmetric.hit_Test(nullptr, {141, 50}, s));
    EXPECT_FALSE(symmetric.hit_Test(nullptr, {170, 50}, s));
}

}  // namespace
