// Lines fitted to the bars under them, on a test block of 100 bars whose
// close rows fall one pixel per bar.

#include "chart/drawtools/regression.h"

#include <algorithm>
#include <array>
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

constexpr double kFirstTime = 1700000000;

// 400 x 200 pixels, 100 bars of 4 pixels, values 10 (bottom) to 20 (top).
struct BarBlock {
    std::array<std::array<Point, 4>, 100> bars{};  // open, high, low, close rows
    std::vector<st_Midas_data> records;            // what the range requests answer
    double field295 = 0;
    int shown = 100;           // bars the block shows; bar records beyond it are not answered
    bool rangeByPosition = false;  // range requests answer one record per bar between the positions
    int barPointQuestions = 0;

    BarBlock() {
        for (int i = 0; i < 100; ++i) {
            const int x = i * 4 + 2, close = 150 - i;
            bars[i] = {Point{x, close}, Point{x, close - 10}, Point{x, close + 10}, Point{x, close}};
        }
        bars[30][1].y -= 20;  // the highest high, 30 rows above the fitted line
        bars[25][2].y += 15;  // the lowest low, 25 rows below it
    }
    void attach(DrawLineSignals& s) {
        s.sig_TimeToPos.connect([](const CFeedport& in, CFeedport& out, bool& ok) {
            out = in;
            out.x = (in.time - kFirstTime) / 86400.0;
            ok = true;
        });
        // As the K-line view answers: the bars up to the newest shown one, and
        // whether the larger position was cut back to it.
        s.sig_BarRange.connect([this](double a, double b, DrawLineSignals::BarRecords& out, std::vector<std::int64_t>&,
                                      bool& cut, const Point*& newest) {
            out.clear();
            if (a < 0 || b < 0) return;
            cut = std::max(a, b) > shown;
            const int end = std::min(static_cast<int>(std::max(a, b)), shown - 1);
            for (int i = static_cast<int>(std::min(a, b)); i <= end; ++i)
                out.push_back(bars[static_cast<std::size_t>(i)].data());
            newest = bars[static_cast<std::size_t>(shown - 1)].data();
        });
        s.sig_BarPoints.connect([this](const Point& p, std::vector<Point>& out) {
            ++barPointQuestions;
            const int bar = std::clamp(p.x / 4, 0, 99);
            out.assign(bars[static_cast<std::size_t>(bar)].begin(), bars[static_cast<std::size_t>(bar)].end());
            for (Point& q : out) q.x = bar * 4 + 2;
        });
        s.sig_MidasRange.connect([this](double a, double b, DrawLineSignals::BarRecords&, std::vector<st_Midas_data>& out,
                                        long& count) {
            out = records;
            count = shown;
            if (!rangeByPosition) return;
            out.clear();
            for (int i = static_cast<int>(std::min(a, b)); i <= std::min(static_cast<int>(std::max(a, b)), shown - 1); ++i)
                out.push_back({16, 12, 14, 1000, double(i), i * 4 + 2});
        });
        s.sig_QuoteField.connect([this](int field, double& v) {
            if (field == 295) v = field295;
        });
    }
    // A line whose anchors sit on bars `from` and `to` at the given values.
    std::unique_ptr<CDrawLine> line(int type, int from, double v0, int to, double v1) {
        CLineData record;
        record.type = type;
        record.line_width = 1;
        record.color = kRed;
        record.draw_state = 2;
        record.anchor_ref = {0, 0, kFirstTime + 99 * 86400.0, 0};
        record.points = {{99.0 - from, v0}, {99.0 - to, v1}};
        while (static_cast<int>(record.points.size()) < count_Anchors(type)) record.points.push_back({99.0 - to, v1});
        auto l = std::make_unique<CDrawLine>(record);
        l->set_BlockName("k_graph");
        attach(*l);
        l->set_Rect(0, 0, 400, 200);
        l->set_Mapping({20, 10, 100, 0, 100}, true);
        return l;
    }
};

class Regression : public testing::Test {
protected:
    void SetUp() override { testkit::uiApp(); }
    BarBlock block;
    plat::Image image{400, 200, plat::Image::Format::Rgb32};
    int inkAt(Point p) const {
        int n = 0;
        for (int y = p.y - 1; y <= p.y + 1; ++y)
            for (int x = p.x - 1; x <= p.x + 1; ++x) n += image.pixelColor(x, y) != 0;
        return n;
    }
};

TEST_F(Regression, FitAndParallels) {
    struct Case {
        int type;
        int above, below;  // rows of the parallels from the fitted line
    } cases[] = {{18, 0, 0}, {19, -30, 25}, {47, -30, 25}, {48, 6, -6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto line = block.line(c.type, 20, 15, 40, 15);
        line->refresh_Derived();
        const auto& p = line->record.pixel_points;
        ASSERT_GE(p.size(), 2u);
        EXPECT_EQ(p[0], (Point{80, 130}));  // the close rows lie exactly on the fit
        EXPECT_EQ(p[1], (Point{160, 110}));
        EXPECT_DOUBLE_EQ(line->record.points[0].y, 10 + 10 * (200 - 130) / 200.0);
        if (c.type == 18) {
            EXPECT_EQ(p.size(), 2u);
            continue;
        }
        ASSERT_EQ(p.size(), 6u);
        EXPECT_EQ(p[2], (Point{80, 130 + c.above}));
        EXPECT_EQ(p[3], (Point{160, 110 + c.above}));
        EXPECT_EQ(p[4], (Point{80, 130 + c.below}));
        EXPECT_EQ(p[5], (Point{160, 110 + c.below}));
        EXPECT_EQ(line->record.points.size(), 6u);
    }
}

TEST_F(Regression, MovedChannelStopsAtTheNewestBar) {
    auto line = block.line(47, 20, 15, 40, 15);
    line->refresh_Derived();
    ASSERT_TRUE(line->on_LButtonDown({120, 120}));
    ASSERT_TRUE(line->moving);
    line->on_MouseMove({390, 120});
    line->on_LButtonUp();
    const auto& p = line->record.pixel_points;
    ASSERT_EQ(p.size(), 6u);
    EXPECT_EQ(p[1].x / 4, 99);  // on the newest bar
    EXPECT_EQ(p[1].x - p[0].x, 80);  // the width unchanged
    EXPECT_NEAR(line->anchor_Position(1), 99, 1);
    EXPECT_EQ(p[2].x, p[0].x);  // the parallels follow the fit
}

// A dragged end stays between the other end and the shown bars, and the fit
// (closes on row 150 - bar) and the parallels follow it.
TEST_F(Regression, DraggedEndStaysOnTheShownBars) {
    struct Case {
        const char* what;
        Point press, to;
        int index;
        int bar0, bar1;  // the ends' bars afterwards
    } cases[] = {
        {"end 1 past the newest bar", {163, 113}, {450, 100}, 1, 20, 99},
        {"end 1 within the bars", {163, 113}, {242, 100}, 1, 20, 60},
        {"end 0 before the first shown bar", {77, 127}, {1, 100}, 0, 0, 40},
        {"end 0 past end 1", {77, 127}, {300, 100}, 0, 40, 40},
        {"end 1 before end 0", {163, 113}, {20, 100}, 1, 20, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto line = block.line(47, 20, 15, 40, 15);
        line->refresh_Derived();
        ASSERT_TRUE(line->on_LButtonDown(c.press));
        ASSERT_TRUE(line->dragging_point);
        ASSERT_EQ(line->drag_index, c.index);
        line->on_MouseMove(c.to);
        line->on_LButtonUp();
        const auto& p = line->record.pixel_points;
        ASSERT_EQ(p.size(), 6u);
        EXPECT_EQ(p[0].x / 4, c.bar0);
        EXPECT_EQ(p[1].x / 4, c.bar1);
        EXPECT_NEAR(line->anchor_Position(0), c.bar0, 1);
        EXPECT_NEAR(line->anchor_Position(1), c.bar1, 1);
        EXPECT_NEAR(p[0].y, 150 - c.bar0, 1);
        EXPECT_NEAR(p[1].y, 150 - c.bar1, 1);
        EXPECT_EQ(p[2].x, p[0].x);
        EXPECT_EQ(p[5].x, p[1].x);
    }
}

TEST_F(Regression, PlacingRestartsRightOfTheNewestBar) {
    auto line = block.line(18, 20, 15, 40, 15);
    line->record.draw_state = 0;
    line->set_Mapping({20, 10, 100, 0, 50}, true);  // 50 bars: the newest at x = 196
    line->on_LButtonDown({300, 100});
    ASSERT_EQ(line->record.draw_state, 1);
    line->on_MouseMove({340, 100});
    EXPECT_EQ(line->record.pixel_points.size(), 1u);  // back to the first point alone
    EXPECT_EQ(line->record.points.size(), 1u);
    EXPECT_FALSE(line->rubber_band);
    // Begun on the bars, the second end is fitted at once.
    auto fitted = block.line(18, 20, 15, 40, 15);
    fitted->record.draw_state = 0;
    fitted->on_LButtonDown({82, 100});
    fitted->on_MouseMove({130, 100});
    fitted->on_MouseMove({162, 100});
    ASSERT_EQ(fitted->record.pixel_points.size(), 2u);
    EXPECT_NEAR(fitted->record.pixel_points[0].y, 130, 1);
    EXPECT_NEAR(fitted->record.pixel_points[1].y, 110, 1);
}

// The K-line view lays its bars out lazily: records whose columns are still
// 0 have no position, and the line asks for the bar under a column instead.
TEST_F(Regression, BarsWithoutALaidOutPositionAreAskedForByColumn) {
    for (auto& bar : block.bars)
        for (Point& p : bar) p.x = 0;
    block.shown = 50;  // the newest shown bar is bar 49, centred on x = 198

    // Placed past the newest bar: the right end goes to its centre, not to
    // the record's unset column.
    auto placed = block.line(18, 20, 15, 40, 15);
    placed->record.draw_state = 0;
    placed->set_Mapping({20, 10, 100, 0, 50}, true);
    placed->on_LButtonDown({82, 100});
    placed->on_MouseMove({130, 100});
    placed->on_MouseMove({300, 100});
    ASSERT_EQ(placed->record.pixel_points.size(), 2u);
    EXPECT_EQ(placed->record.pixel_points[1].x, 198);
    EXPECT_NEAR(placed->anchor_Position(1), 49, 1);
    EXPECT_GT(block.barPointQuestions, 0);

    // Moved past either end of the shown bars: the ends stop on the first and
    // the newest shown bar, whose columns come from the block.
    struct Case {
        const char* what;
        Point to;
        int bar0, bar1;
    } cases[] = {{"past the newest bar", {390, 120}, 29, 49}, {"before the first bar", {-100, 120}, 0, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto line = block.line(47, 20, 15, 40, 15);
        line->set_Mapping({20, 10, 100, 0, 50}, true);
        line->refresh_Derived();
        block.barPointQuestions = 0;
        ASSERT_TRUE(line->on_LButtonDown({120, 120}));
        ASSERT_TRUE(line->moving);
        line->on_MouseMove(c.to);
        line->on_LButtonUp();
        const auto& p = line->record.pixel_points;
        ASSERT_EQ(p.size(), 6u);
        EXPECT_EQ(p[0].x / 4, c.bar0);
        EXPECT_EQ(p[1].x / 4, c.bar1);
        EXPECT_GT(block.barPointQuestions, 0);
    }
}

// A rising channel reshaped by its end is drawn from the bars between its
// new ends while the mouse still moves.
TEST_F(Regression, DraggedChannelEndAsksForTheBarsAgain) {
    block.rangeByPosition = true;
    struct Case {
        const char* what;
        int end;
        Point to;
        std::size_t bars;
        int firstBar;
    } cases[] = {{"end 1 to bar 60", 1, {242, 100}, 41, 20},
                 {"end 1 past the newest bar", 1, {420, 100}, 80, 20},
                 {"end 0 to bar 10", 0, {42, 100}, 31, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto line = block.line(49, 20, 15, 40, 15);
        line->refresh_Derived();
        ASSERT_EQ(line->record.midas_data.size(), 21u);
        const Point end = line->record.pixel_points[static_cast<std::size_t>(c.end)];
        ASSERT_TRUE(line->on_LButtonDown({end.x + 3, end.y + 3}));  // on the handle, off the line
        ASSERT_TRUE(line->dragging_point);
        line->on_MouseMove(c.to);
        ASSERT_EQ(line->record.midas_data.size(), c.bars);
        EXPECT_EQ(line->record.midas_data.front().position, c.firstBar);
        line->on_LButtonUp();
        EXPECT_EQ(line->record.midas_data.size(), c.bars);
    }
}

TEST_F(Regression, DrawingAndHits) {
    plat::Canvas dc(image);
    // A band short of its six points draws nothing and is never hit.
    CLineData five;
    five.type = 19;
    five.draw_rect = {0, 0, 400, 200};
    five.pixel_points = {{80, 130}, {160, 110}, {80, 100}, {160, 80}, {80, 150}};
    auto band = create_Tool(19, nullptr);
    EXPECT_FALSE(band->draw_Line(&dc, five, false, false, false, false, false, false));
    EXPECT_FALSE(band->hit_Test(&dc, {120, 120}, five));

    // Dragged out in XOR: full-height marks at both ends; not in a paint.
    auto line = block.line(18, 20, 15, 40, 15);
    line->refresh_Derived();
    line->record.draw_state = 1;
    image.fill(0);
    ASSERT_TRUE(line->tool->draw_Line(&dc, line->record, true, false, false, false, false, true));
    EXPECT_GT(inkAt({80, 10}), 0);
    line->record.draw_state = 2;
    image.fill(0);
    ASSERT_TRUE(line->tool->draw_Line(&dc, line->record, false, false, false, false, false, false));
    EXPECT_EQ(inkAt({80, 10}), 0);
    EXPECT_GT(inkAt({120, 120}), 0);
    EXPECT_TRUE(line->tool->hit_Test(&dc, {120, 121}, line->record));

    // The channel continues its lines dotted to the edge, and is hit there.
    auto channel = block.line(47, 20, 15, 40, 15);
    channel->refresh_Derived();
    EXPECT_TRUE(channel->tool->hit_Test(&dc, {300, 130 - 300 / 4 + 20}, channel->record));
    EXPECT_FALSE(channel->tool->hit_Test(&dc, {40, 140}, channel->record));
}

TEST_F(Regression, RisingAndFallingChannels) {
    for (int i = 20; i <= 40; ++i) block.records.push_back({16, 12, 14, 1000, double(i), i * 4 + 2});
    block.records[5].high = 19;  // row 20
    block.records[9].low = 11;   // row 180
    plat::Canvas dc(image);
    struct Case {
        int type;
        int row;
    } cases[] = {{49, 20}, {50, 180}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto line = block.line(c.type, 20, 15, 40, 15);
        line->refresh_Derived();
        ASSERT_EQ(line->record.midas_data.size(), 21u);
        auto& tool = dynamic_cast<CAscend_Descend_Path&>(*line->tool);
        std::vector<Point> l = line->record.pixel_points;
        tool.build_Points(l, line->record);
        ASSERT_EQ(l.size(), 6u);
        EXPECT_EQ(l[2].y, c.row);
        EXPECT_EQ(l[3].y, c.row);
        EXPECT_EQ(l[5].x, 400);  // to the rectangle's edge
        image.fill(0);
        ASSERT_TRUE(tool.draw_Line(&dc, line->record, false, false, false, false, false, false));
        EXPECT_GT(inkAt({300, c.row}), 0);
        EXPECT_EQ(tool.cached_points, l);
        EXPECT_TRUE(tool.hit_Test(&dc, {300, c.row + 1}, line->record));
    }
    // The second anchor left of the first: no channel; hit only along the anchors.
    auto back = block.line(49, 40, 15, 20, 12);
    back->refresh_Derived();
    image.fill(0);
    ASSERT_TRUE(back->tool->draw_Line(&dc, back->record, false, false, false, false, false, false));
    EXPECT_EQ(inkAt({300, 20}), 0);
    const auto& p = back->record.pixel_points;
    EXPECT_TRUE(back->tool->hit_Test(&dc, {(p[0].x + p[1].x) / 2, (p[0].y + p[1].y) / 2}, back->record));
}

TEST_F(Regression, WeightedAverageCurve) {
    auto line = block.line(30, 10, 14.9, 12, 15);
    auto& tool = dynamic_cast<CTouchingGold&>(*line->tool);
    // Without volume the bars weigh by their true range.
    line->record.midas_data = {{15, 14, 14.5, 0, 10, 42}, {16, 15, 15.5, 0, 11, 46}, {17, 16, 16.5, 0, 12, 50}};
    std::vector<Point> l = line->record.pixel_points;
    l[1].x = 50;
    tool.build_Points(l, line->record);
    EXPECT_EQ(l[0].y, tool.value_ToY(15));  // nearer the high: follows the highs
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[2].y, tool.value_ToY(39.0 / 2.5));
    EXPECT_EQ(l[3].y, tool.value_ToY(64.5 / 4));
    EXPECT_EQ(l[1].y, tool.value_ToY(64.5 / 4));  // the second anchor onto the curve
    // With volume the volume weighs.
    for (auto& r : line->record.midas_data) r.volume = 100;
    l = line->record.pixel_points;
    tool.build_Points(l, line->record);
    EXPECT_EQ(l[2].y, tool.value_ToY(15.5));
}

TEST_F(Regression, RangeBoxStatistics) {
    block.field295 = 1000000;
    block.records = {{12, 10, 11, 100, 20, 82}, {13, 11, 12, 200, 21, 86}, {14, 12, 13, 100, 22, 90}};
    auto box = block.line(56, 24, 12, 20, 11);  // drawn right to left, over 5 bars
    box->refresh_Derived();
    const auto& p = box->record.pixel_points;
    EXPECT_LT(p[0].x, p[1].x);  // stored left to right
    EXPECT_LT(box->anchor_Position(0), box->anchor_Position(1));
    EXPECT_EQ(p[0].y, box->to_ScreenPoint(20, 14).y);  // the box spans the highest high
    EXPECT_EQ(p[1].y, box->to_ScreenPoint(24, 10).y);  // and the lowest low
    // Three records for K = 5 bars: the average still divides by 5.
    EXPECT_EQ(box->record.label, L"K数:5 换:4% 涨:15.4% 振:40.0% 权均:12.00 均:7.20");
    block.field295 = 0;  // no share count: that part is left out, not divided by zero
    box->refresh_Derived();
    EXPECT_EQ(box->record.label, L"K数:5 换:- 涨:15.4% 振:40.0% 权均:12.00 均:7.20");
}

}  // namespace
