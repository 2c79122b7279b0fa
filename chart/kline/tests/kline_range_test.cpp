// The K-line block's right-button range selection ("区间放大" and the range
// statistics), its information marks and hover windows, on an offscreen
// window over the bars of a stand-in data service.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "k_data.h"
#include "kline_block.h"
#include "kline_fixture.h"
#include "panel_codes.h"
#include "qvcontent.h"
#include "range_selection.h"
#include "testkit/support/wait_for.h"
#include "theme.h"
#include "ui/canvas.h"
#include "ui/menu.h"
#include "ui/message_ids.h"
#include "ui/window.h"

namespace {

class RangePaneWindow : public plat::Window {
public:
    std::function<void(plat::Canvas&)> painter;
    int paints = 0;
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == plat::WM_PAINT && painter) {
            if (plat::Canvas* dc = paintCanvas()) {
                painter(*dc);
                ++paints;
                return 0;
            }
        }
        return plat::Window::handleMessage(m);
    }
    bool repaint() {
        const int before = paints;
        invalidate(true);
        return testkit::pumpUntil([&] { return paints > before; });
    }
    ~RangePaneWindow() override { destroy(); }
};

// A K-line block alone on a 1200x600 window.
struct RangePane {
    RangePaneWindow window;
    CK_Block block;
    explicit RangePane(CK_SerializeData* properties = nullptr) : block(properties) {}
    void create(const std::wstring& index_m = L"MA,") {
        ASSERT_TRUE(window.create(nullptr, plat::Rect::fromSize(0, 0, 1200, 600), plat::ws::Frameless | plat::ws::Visible));
        block.create_Graphs(&window, index_m);
        block.change_Stock(600000);
        block.set_Period(PERIOD_DAY);
        block.set_Rect({0, 0, 1200, 600});
        window.painter = [this](plat::Canvas& dc) {
            dc.fillRect({0, 0, 1200, 600}, IGetColor(L"BeiJingYanSe"));
            block.Paint(dc, {0, 0, 1200, 600});
        };
    }
    CK_Data* bars() const { return block.main_graph()->data(); }
    int send(int id, int x, int y, int flags = 0) {
        WINDOWS_MSG msg;
        msg.x = x;
        msg.y = y;
        msg.nFlags = flags;
        return block.DealStandardMessage(id, msg);
    }
    // The column of the middle of shown bar k.
    int column(int k) { return block.bar_Point(k).x; }
};

class KLineRangeTest : public klinetest::ChartFixture {
protected:
    void TearDown() override {
        plat::setMenuAnswerer({});
        klinetest::ChartFixture::TearDown();
    }
};

TEST(RangeTexts, DayAndMinutePeriodsNameTheirBarsWithoutLeadingZeros) {
    std::tm tm{};
    tm.tm_year = 2010 - 1900;
    tm.tm_mon = 4;
    tm.tm_mday = 4;
    tm.tm_hour = 9;
    tm.tm_min = 5;
    tm.tm_isdst = -1;
    const std::int64_t t1 = std::mktime(&tm);
    tm.tm_mon = 10;
    tm.tm_mday = 12;
    tm.tm_hour = 14;
    tm.tm_min = 30;
    const std::int64_t t2 = std::mktime(&tm);
    const stRangeTexts day = make_RangeTexts(t1, t2, false);
    EXPECT_EQ(day.start, L"起:2010年5月4日");
    EXPECT_EQ(day.end, L"止:2010年11月12日");
    const stRangeTexts minute = make_RangeTexts(t1, t2, true);
    EXPECT_EQ(minute.start, L"起:5月4日9点5分");
    EXPECT_EQ(minute.end, L"止:11月12日14点30分");
    EXPECT_EQ(make_RangeTexts(0, t2, false).start, L"") << "a bar without time names nothing";
}

TEST(RangeStats, ChangeIsMeasuredAgainstTheLastCloseAndMissingBasesShowDashes) {
    struct Case {
        stRangeStats stats;
        std::wstring first, second, third;
    };
    const Case cases[] = {
        {{1300, 990, 2000, 2000 * 11, 1000, 1250, 21},
         L"涨跌：    2.50  涨幅：   20.00%",
         L"最高：   13.00  最低：     9.90",
         L"均价：   11.00  周期数：     21"},
        {{900, 800, 500, 4500, 1000, 850, 3},
         L"涨跌：   -1.50  涨幅：  -17.65%",
         L"最高：    9.00  最低：     8.00",
         L"均价：    9.00  周期数：      3"},
        // No close to divide by, no volume to average over.
        {{0, 0, 0, 0, 100, 0, 2},
         L"涨跌：   -1.00  涨幅：      --",
         L"最高：    0.00  最低：     0.00",
         L"均价：      --  周期数：      2"},
    };
    for (const Case& c : cases) {
        const auto lines = format_RangeStats(c.stats, 2);
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[0], c.first);
        EXPECT_EQ(lines[1], c.second);
        EXPECT_EQ(lines[2], c.third);
        EXPECT_TRUE(lines[3].empty());
    }
}

TEST_F(KLineRangeTest, StatisticsSumTheBarsInTimeOrderWhicheverCornerCameFirst) {
    RangePane pane;
    pane.create();
    const CK_Data& bars = *pane.bars();
    const int a = bars.get_FirstIndex() + 10, b = bars.get_FirstIndex() + 14;
    stRangeStats forward, backward;
    ASSERT_TRUE(collect_RangeStats(bars, a, b, forward));
    ASSERT_TRUE(collect_RangeStats(bars, b, a, backward));
    EXPECT_EQ(forward.bars, 5);
    EXPECT_EQ(backward.bars, 5);
    EXPECT_EQ(forward.first_close, bars.get_Int64Value(a, L"ShouPanJia"));
    EXPECT_EQ(backward.last_close, bars.get_Int64Value(b, L"ShouPanJia"));
    std::int64_t volume = 0, high = 0, low = forward.first_close;
    for (int i = a; i <= b; ++i) {
        volume += bars.get_Int64Value(i, L"ChengJiaoLiang");
        high = std::max(high, bars.get_Int64Value(i, L"ZuiGaoJia"));
        low = std::min(low, bars.get_Int64Value(i, L"ZuiDiJia"));
    }
    EXPECT_EQ(forward.volume, volume);
    EXPECT_EQ(forward.high, high);
    EXPECT_EQ(forward.low, low);
    EXPECT_FALSE(collect_RangeStats(bars, -1, 3, forward));
    EXPECT_FALSE(collect_RangeStats(bars, 0, bars.get_Count(), forward));
}

TEST_F(KLineRangeTest, ARightDragWiderThanOneBarSlotSelectsAndOtherButtonsDoNot) {
    RangePane pane;
    pane.create();
    CK_GraphCore* graph = pane.block.main_graph();
    const int x0 = pane.column(20), y0 = 200;
    EXPECT_EQ(pane.send(UM_RBUTTONDOWN, x0, y0), -1) << "the content takes the press as well";
    const int slot = static_cast<int>(graph->bar_Slot());
    ASSERT_GT(slot, 1);
    struct Move {
        int dx, dy, flags;
        bool selects;
    };
    const Move moves[] = {
        {slot, 50, plat::MK_RBUTTON, false},                          // exactly one slot
        {slot + 40, 1, plat::MK_RBUTTON, false},                      // no height
        {slot + 40, 50, plat::MK_RBUTTON | plat::MK_LBUTTON, false},  // another button
        {slot + 40, 50, plat::MK_RBUTTON | 0x0004, false},            // shift held
        {slot + 1, 50, plat::MK_RBUTTON, true},                       // one pixel more
    };
    for (const Move& m : moves) {
        pane.send(UM_MOUSEMOVE, x0 + m.dx, y0 + m.dy, m.flags);
        EXPECT_EQ(graph->selecting(), m.selects) << m.dx << "," << m.dy << " flags " << m.flags;
    }
    // A left press ends it.
    pane.send(UM_LBUTTONDOWN, x0, y0);
    EXPECT_FALSE(graph->selecting());
}

TEST_F(KLineRangeTest, RangeZoomShowsExactlyTheSelectedBars) {
    RangePane pane;
    pane.create();
    CK_Data* bars = pane.bars();
    const int first = bars->get_FirstIndex();
    int menus = 0;
    std::wstring offered;
    plat::setMenuAnswerer([&](const plat::Menu& menu, plat::Point) {
        ++menus;
        offered = menu.items().empty() ? L"" : menu.items().front().text;
        return 45250;
    });
    // Without a selection the release offers nothing.
    EXPECT_EQ(pane.send(UM_RBUTTONUP, pane.column(30), 200), -1);
    EXPECT_EQ(menus, 0);

    pane.send(UM_RBUTTONDOWN, pane.column(30), 150);
    pane.send(UM_MOUSEMOVE, pane.column(70), 450, plat::MK_RBUTTON);
    ASSERT_TRUE(pane.block.main_graph()->selecting());
    ASSERT_TRUE(pane.window.repaint());
    // The box's frame and its start text are on the screen.
    const plat::Image shot = pane.window.grab();
    ASSERT_TRUE(shot.save(std::string(KLINE_SHOT_DIR) + "kline_range_selection.png"));
    EXPECT_EQ(shot.pixelColor(pane.column(50), 150), plat::rgb(0x8A, 0, 0));
    EXPECT_EQ(pane.send(UM_RBUTTONUP, pane.column(70), 450), 0);
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(offered, L"区间放大");
    EXPECT_FALSE(pane.block.main_graph()->selecting());
    EXPECT_EQ(bars->get_ShowCount(), 41);
    EXPECT_EQ(bars->get_FirstIndex(), first + 30);
    EXPECT_EQ(bars->get_LastIndex(), first + 70);
    // The price range follows the bars now shown.
    double high = 0, low = 0;
    bars->get_ValueRange(high, low);
    EXPECT_GE(pane.block.main_graph()->scale()->shown_high, high);
    EXPECT_LE(pane.block.main_graph()->scale()->shown_low, low);
}

TEST_F(KLineRangeTest, ARangeEndingRightOfTheLastBarCountsTheLastBar) {
    RangePane pane;
    pane.create();
    CK_Data* bars = pane.bars();
    const int last = bars->get_LastIndex();
    const int shown = last - bars->get_FirstIndex() + 1;
    pane.send(UM_RBUTTONDOWN, pane.column(shown - 10), 150);
    pane.send(UM_MOUSEMOVE, pane.block.main_graph()->rect().right - 2, 400, plat::MK_RBUTTON);
    ASSERT_TRUE(pane.block.main_graph()->selecting());
    EXPECT_EQ(pane.block.DealCommandMessage(45250), -1);
    EXPECT_EQ(bars->get_ShowCount(), 10);
    EXPECT_EQ(bars->get_LastIndex(), last);
}

}  // namespace
