// Drawn lines positioned by a test block that answers from synthetic bars,
// and their manager reading and writing a real store folder.

#include <filesystem>

#include <gtest/gtest.h>

#include "chart/drawtools/draw_line.h"
#include "chart/drawtools/draw_line_manager.h"
#include "chart/drawtools/draw_line_serialize.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/ui_home.h"
#include "ui/canvas.h"
#include "ui/image.h"

namespace fs = std::filesystem;
using plat::Point;

namespace {

// A block of `count` daily bars, bar i at time kFirstTime + i days.
struct TestBlock {
    static constexpr double kFirstTime = 1700000000;
    int count = 100;
    // While negative, the slot leaves the caller's kind untouched, so the chart mapping converts
    // values.
    int axis_kind = -1;

    double timeOf(int bar) const { return kFirstTime + bar * 86400.0; }

    // The slots capture this block by address, so it has to outlive the signals it is attached to.
    // In return, later changes to count or axis_kind take effect without attaching again.
    void attach(DrawLineSignals& s) {
        s.sig_TimeToPos.connect([this](const CFeedport& in, CFeedport& out, bool& ok) {
            for (int i = 0; i < count; ++i) {
                // Comparing doubles exactly works because line times come from timeOf too. A time
                // that matches no bar reports ok = false.
                if (timeOf(i) == in.time) {
                    out = in;
                    out.x = i;
                    out.y = in.value2;
                    ok = true;
                    return;
                }
            }
            ok = false;
        });
        s.sig_PosToTime.connect([this](const CFeedport& in, CFeedport& out, bool& ok) {
            out = in;
            out.time = timeOf(static_cast<int>(in.x));
            out.value2 = in.y;
            ok = true;
        });
        s.sig_AxisKind.connect([this](int& kind) {
            if (axis_kind >= 0) kind = axis_kind;
        });
        // A value axis of its own: value v sits at row 1000 - v.
        s.sig_ValueToPoint.connect([](double v, Point& p, bool) { p.y = static_cast<int>(1000 - v); });
        s.sig_PointToValue.connect([](const Point& p, double& v, int) { v = 1000 - p.y; });
    }

    // Values run from 20 at the top to 10 at the bottom. On the 400 x 200 rectangle used here, 100
    // bars give 4 pixels per bar and one value unit is 20 pixels.
    st_CoordMapping mapping() const { return {20, 10, double(count), 0, double(count)}; }
};

// A line of `type` begun when bar `ref_bar` was the newest, anchors `back`
// bars before it.
CLineData lineAt(int type, const TestBlock& block, int ref_bar, std::vector<CFeedport> anchors) {
    CLineData line;
    line.type = type;
    line.line_width = 1;
    line.color = plat::rgb(255, 0, 0);
    line.points = std::move(anchors);
    // Only the time of the reference bar is given. Its position stays 0 until a mapping is set and
    // the block is asked where that time lies.
    line.anchor_ref = {0, 0, block.timeOf(ref_bar), 0};
    line.draw_state = 2;
    return line;
}

TEST(DrawLine, ConvertsBetweenChartAndScreen) {
    TestBlock block;
    CDrawLine line(lineAt(1, block, 99, {}));
    block.attach(line);
    line.set_Rect(0, 0, 400, 200);
    line.set_Mapping(block.mapping(), true);
    // 50 bars * 4 = 200, and (20 - 15) * 20 = 100. The way back for (300,50) is 300 / 4 = 75 and
    // 20 - 50 / 20 = 17.5.
    EXPECT_EQ(line.to_ScreenPoint(50, 15), (Point{200, 100}));
    EXPECT_EQ(line.to_ScreenPoint(-10, 25), (Point{-40, -100}));  // outside the rectangle too
    double pos = 0, value = 0;
    line.to_ChartPoint({300, 50}, pos, value);
    EXPECT_DOUBLE_EQ(pos, 75);
    EXPECT_DOUBLE_EQ(value, 17.5);
    EXPECT_DOUBLE_EQ(line.record.bar_pixels, 4);

    block.axis_kind = 3;  // the axis converts values itself
    // Only the value direction goes through the block now: 1000 - 15 = 985. The x still comes from
    // the mapping.
    EXPECT_EQ(line.to_ScreenPoint(50, 15), (Point{200, 985}));
    line.to_ChartPoint({0, 900}, pos, value);
    EXPECT_DOUBLE_EQ(value, 100);

    block.axis_kind = -1;
    // Both divisors are zero. The point falls back to the lower left corner and a bar is 0 pixels
    // wide.
    line.set_Mapping({15, 15, 0, 0, 0}, true);  // no bars and no value span
    EXPECT_EQ(line.to_ScreenPoint(50, 15), (Point{0, 200}));
    EXPECT_DOUBLE_EQ(line.record.bar_pixels, 0);
}

TEST(DrawLine, AnchorsFollowTheirBarsWhenNewBarsArrive) {
    TestBlock block;
    block.count = 91;
    // Anchor positions count bars back from the reference bar, so 10 means bar 90 - 10 = 80.
    CDrawLine line(lineAt(1, block, 90, {{10, 15}, {0, 20}}));
    block.attach(line);
    line.set_Rect(0, 0, 400, 200);
    st_CoordMapping m = block.mapping();
    // Keeps 4 pixels per bar although only 91 bars are loaded, so bar 80 sits at x = 320 both
    // before and after the new bars.
    m.right_x = 100;
    line.set_Mapping(m, true);
    ASSERT_EQ(line.record.pixel_points.size(), 2u);
    EXPECT_EQ(line.record.pixel_points[0], (Point{320, 100}));  // bar 80
    EXPECT_EQ(line.record.anchor_ref.x, 90);

    // The reference moves on to bar 99 and each anchor's distance grows by the same nine: 10
    // becomes 19, and 99 - 19 is again bar 80. Updating one without the other would make the line
    // slide along the chart.
    block.count = 100;  // nine new bars
    m.bar_count = 100;
    line.set_Mapping(m, false);
    EXPECT_EQ(line.record.anchor_ref.x, 99);
    EXPECT_EQ(line.record.anchor_ref.time, block.timeOf(99));
    EXPECT_EQ(line.record.points[0].x, 19);
    EXPECT_EQ(line.record.pixel_points[0], (Point{320, 100}));  // still bar 80

    CDrawLine lost(lineAt(1, block, 500, {{10, 15}, {0, 20}}));  // its bar is not loaded
    block.attach(lost);
    lost.set_Rect(0, 0, 400, 200);
    lost.set_Mapping(m, true);
    EXPECT_TRUE(lost.record.pixel_points.empty());

    CDrawLine partial(lineAt(5, block, 99, {{10, 15}, {0, 20}}));  // 2 of 3 anchors: left alone
    block.attach(partial);
    // A marker: rebuilding the pixel points would replace it.
    partial.record.pixel_points = {{1, 1}};
    partial.set_Rect(0, 0, 400, 200);
    EXPECT_EQ(partial.record.pixel_points.size(), 1u);
}

TEST(DrawLine, TypesWithoutToolNeverDrawOrHit) {
    for (int type : {0, 67}) {
        CDrawLine line(lineAt(type, TestBlock{}, 99, {{1, 1}}));
        EXPECT_EQ(line.tool, nullptr);
        EXPECT_FALSE(line.select_At({0, 0}));
    }
    // A default CDrawLine has type 0 and so no tool, whereas a bare CLineData starts as type 2.
    EXPECT_EQ(CDrawLine().record.type, 0);
    EXPECT_EQ(CDrawLine(lineAt(27, TestBlock{}, 99, {})).anchors_needed, 9);
}

class DrawLineManagerTest : public testing::Test {
protected:
    void SetUp() override {
        testkit::uiApp();  // the manager loads its cursors as pictures
        static int serial = 0;
        // The process id keeps test programs running at the same time apart, and the serial keeps
        // apart the tests within one process.
        folder_ = testkit::testFolders().temp / ("manager_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
        fs::create_directories(folder_);
        store_ = std::make_unique<CDrawLineSerialize>(folder_);
    }
    void TearDown() override {
        // The store goes before its folder. Managers hold a plain pointer to it and write on
        // destruction, so they have to be gone by now; as locals of the test bodies they are.
        store_.reset();
        fs::remove_all(folder_);
    }

    // The order matters: the signals and rectangle must be in place before the mapping is set, and
    // the lines must be loaded by then, because setting the mapping is what gives them their pixel
    // positions. Every manager uses the same goods, so two with the same block name and period
    // share their stored lines.
    std::unique_ptr<CDrawLineManager> makeManager(const std::string& block_name, eTimePeriod_T period) {
        auto m = std::make_unique<CDrawLineManager>(store_.get());
        block_.attach(*m);
        m->set_Rect(0, 0, 400, 200);
        m->load_Lines(block_name, 600000, period);
        m->set_CoordMapping(block_.mapping(), true);
        return m;
    }

    TestBlock block_;
    fs::path folder_;
    std::unique_ptr<CDrawLineSerialize> store_;
};

TEST_F(DrawLineManagerTest, LinesGoBackToTheStoreAndReturn) {
    {
        auto m = makeManager("k_graph", PERIOD_DAY);
        m->add_Line(lineAt(1, block_, 99, {{50, 15}, {0, 20}}));
        CDrawLine* unfinished = m->add_Line(lineAt(2, block_, 99, {{5, 15}}));
        unfinished->record.draw_state = 1;
    }  // destroyed: only the complete line is stored
    auto m = makeManager("k_graph", PERIOD_DAY);
    ASSERT_EQ(m->lines().size(), 1u);
    const CDrawLine& line = *m->lines()[0];
    EXPECT_EQ(line.record.draw_state, 2);
    EXPECT_EQ(line.get_BlockName(), "k_graph");
    ASSERT_EQ(line.record.pixel_points.size(), 2u);
    EXPECT_EQ(line.record.pixel_points[0], (Point{196, 100}));  // bar 49
    m->load_Lines("k_graph", 0, PERIOD_DAY);  // goods 0 keeps the lines
    EXPECT_EQ(m->lines().size(), 1u);
}

TEST_F(DrawLineManagerTest, KLineOnlyToolsStayOffOtherBlocks) {
    auto macd = makeManager("MACD", PERIOD_DAY);
    // A refused line comes back as null and is not kept, as the count of one below confirms.
    for (int type : {18, 19, 30, 47, 48, 49, 50, 56}) EXPECT_EQ(macd->add_Line(lineAt(type, block_, 99, {{1, 1}})), nullptr);
    EXPECT_NE(macd->add_Line(lineAt(1, block_, 99, {{1, 1}, {0, 1}})), nullptr);
    EXPECT_EQ(macd->lines().size(), 1u);
    auto kline = makeManager("k_graph", PERIOD_DAY);
    EXPECT_NE(kline->add_Line(lineAt(18, block_, 99, {{1, 1}, {0, 1}})), nullptr);
}

TEST_F(DrawLineManagerTest, TimeShareDropsLinesTenDaysBack) {
    block_.count = 3000;
    auto m = makeManager("time_graph", PERIOD_TIMESHARE);
    // The limit is 2400 bars from the newest bar, in either direction, measured at the first
    // anchor. 2400 and -2400 are dropped, while 2399 stays even though its second anchor is at
    // 2500.
    m->add_Line(lineAt(1, block_, 2999, {{2400, 15}, {2500, 15}}));
    m->add_Line(lineAt(1, block_, 2999, {{2399, 15}, {2500, 15}}));
    m->add_Line(lineAt(1, block_, 2999, {{-2400, 15}, {0, 15}}));
    m->set_CoordMapping(block_.mapping(), true);
    ASSERT_EQ(m->lines().size(), 1u);
    EXPECT_EQ(m->lines()[0]->record.points[0].x, 2399);

    auto day = makeManager("k_graph", PERIOD_DAY);  // other periods keep them
    day->add_Line(lineAt(1, block_, 2999, {{2400, 15}, {2500, 15}}));
    day->set_CoordMapping(block_.mapping(), true);
    EXPECT_EQ(day->lines().size(), 1u);
}

TEST_F(DrawLineManagerTest, SelectionDeletionAndStyle) {
    auto m = makeManager("k_graph", PERIOD_DAY);
    m->add_Line(lineAt(6, block_, 99, {{50, 15}}));  // horizontal at y 100
    m->add_Line(lineAt(6, block_, 99, {{50, 15}}));  // the same place
    m->add_Line(lineAt(6, block_, 99, {{50, 12}}));  // y 160
    CLineData out;
    EXPECT_FALSE(m->get_SelectedLineData(out));
    EXPECT_FALSE(m->select_LineAt(10, 130));
    // Selected by hand, to show that a hit on the first line also clears an older selection
    // further down the list.
    m->lines()[1]->selected = true;
    // One pixel below row 100, where the first two lines both lie.
    ASSERT_TRUE(m->select_LineAt(10, 101));
    EXPECT_TRUE(m->lines()[0]->selected);   // the first hit wins
    EXPECT_FALSE(m->lines()[1]->selected);  // later lines are unselected

    // set_SelectedStyle also changes the shared defaults for new lines, so they are saved here and
    // restored after the checks.
    const LineStyleDefaults saved = line_StyleDefaults();
    CLineData style = m->lines()[0]->record;
    style.color = plat::rgb(0, 255, 0);
    style.line_width = 2;
    ASSERT_TRUE(m->set_SelectedStyle(style));
    ASSERT_TRUE(m->get_SelectedLineData(out));
    EXPECT_EQ(out.color, plat::rgb(0, 255, 0));
    EXPECT_EQ(CLineData().color, plat::rgb(0, 255, 0));  // the next line takes it
    line_StyleDefaults() = saved;

    // The delete and cancel calls return whether they removed something, so a repeat with nothing
    // left returns false.
    EXPECT_TRUE(m->delete_SelectedLines());
    EXPECT_EQ(m->lines().size(), 2u);
    EXPECT_FALSE(m->delete_SelectedLines());
    // State 1 marks a line still being drawn; cancel_Drawing removes that one and leaves the
    // finished line.
    m->lines()[0]->record.draw_state = 1;
    EXPECT_TRUE(m->cancel_Drawing());
    EXPECT_EQ(m->lines().size(), 1u);
    EXPECT_FALSE(m->cancel_Drawing());
    EXPECT_TRUE(m->delete_AllLines());
    EXPECT_FALSE(m->delete_AllLines());
}

TEST_F(DrawLineManagerTest, ShowStateAndPainting) {
    {
        auto m = makeManager("k_graph", PERIOD_DAY);
        m->add_Line(lineAt(6, block_, 99, {{50, 15}}));
    }
    // Hiding comes after the first manager is gone, since its line reaches the store only on
    // destruction. The next manager then loads it as not visible.
    store_->show_hide(600000, PERIOD_DAY, false);
    auto m = makeManager("k_graph", PERIOD_DAY);
    ASSERT_EQ(m->lines().size(), 1u);
    EXPECT_FALSE(m->lines()[0]->record.visible);

    plat::Image image(400, 200, plat::Image::Format::Rgb32);
    image.fill(0);
    plat::Canvas dc(image);
    m->draw_Lines(&dc);
    EXPECT_EQ(image.pixelColor(200, 100), 0u);  // hidden
    store_->show_hide(600000, PERIOD_DAY, true);
    // Brings the store's changed state to lines that are already loaded, without loading them
    // again.
    EXPECT_TRUE(m->apply_ShowState());
    m->draw_Lines(&dc);
    EXPECT_EQ(image.pixelColor(200, 100), plat::rgb(255, 0, 0));
    m->disabled = true;
    // Clears the line painted just before, which would otherwise still be there when nothing is
    // drawn.
    image.fill(0);
    m->draw_Lines(&dc);
    EXPECT_EQ(image.pixelColor(200, 100), 0u);
}

}  // namespace
