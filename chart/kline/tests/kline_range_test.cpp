// The K-line block's right-button range selection ("区间放大" and the range
// statistics), its information marks and hover windows, on an offscreen
// window over the bars of a stand-in data service.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "chart/chart_ids.h"
#include "chart_content_data.h"
#include "chart_messages.h"
#include "chart_routes.h"
#include "chart_services.h"
#include "http_server.h"
#include "index_block.h"
#include "info_dialog.h"
#include "info_mine.h"
#include "inspect_control.h"
#include "k_data.h"
#include "kline_block.h"
#include "kline_block_hooks.h"
#include "kline_fixture.h"
#include "legend.h"
#include "panel_codes.h"
#include "pro_sticks_data.h"
#include "quantcore/data/data_api.h"
#include "quantcore/store/formula.h"
#include "quantcore/store/formula_tree.h"
#include "qvcontent.h"
#include "range_selection.h"
#include "self_graph_data.h"
#include "signal_area.h"
#include "testkit/support/wait_for.h"
#include "text/number_text.h"
#include "text/text.h"
#include "theme.h"
#include "ui/canvas.h"
#include "ui/menu.h"
#include "ui/message_ids.h"
#include "ui/window.h"
#include "window_tip.h"

namespace {

// Lets a test supply the painting as a callable and wait for it: each paint the callable carried
// out raises the count that repaint watches.
class RangePaneWindow : public plat::Window {
public:
    std::function<void(plat::Canvas&)> painter;
    int paints = 0;
    plat::LResult handleMessage(plat::Message& m) override {
        // Without a painter, or when no canvas can be had, the message falls through to the base
        // window and is not counted, so repaint goes on waiting.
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
        // The count is taken before the invalidation, so a paint that runs inside invalidate
        // itself is seen too. The result is that of pumpUntil, which is why callers assert it.
        const int before = paints;
        invalidate(true);
        return testkit::pumpUntil([&] { return paints > before; });
    }
    // Destroyed here rather than left to the base destructor, so messages sent while the window
    // goes still meet a whole object with its painter.
    ~RangePaneWindow() override { destroy(); }
};

// A K-line block alone on a 1200x600 window.
struct RangePane {
    // Declared before the block, so the block is destroyed first and does not outlive the window
    // whose pointer it was given.
    RangePaneWindow window;
    CK_Block block;
    explicit RangePane(CK_SerializeData* properties = nullptr) : block(properties) {}
    // Builds the graphs, then gives goods, period and place, and installs the painter last, when
    // there is something to draw. The assertion is fatal only to this function: if the window
    // cannot be made the caller still runs on with a block that has no graphs.
    void create(const std::wstring& index_m = L"MA,") {
        ASSERT_TRUE(window.create(nullptr, plat::Rect::fromSize(0, 0, 1200, 600), plat::ws::Frameless | plat::ws::Visible));
        block.create_Graphs(&window, index_m);
        block.change_Stock(600000);
        block.set_Period(PERIOD_DAY);
        block.set_Rect({0, 0, 1200, 600});
        // The painter holds this pane by address, so a pane must stay where it was made and not be
        // copied or moved after create.
        window.painter = [this](plat::Canvas& dc) {
            // The ground is filled first in the theme's background colour. The pixel checks rely
            // on it: they compare with that same colour to tell whether something was drawn.
            dc.fillRect({0, 0, 1200, 600}, IGetColor(L"BeiJingYanSe"));
            block.Paint(dc, {0, 0, 1200, 600});
        };
    }
    CK_Data* bars() const { return block.main_graph()->data(); }
    // Hands the message straight to the block, past the window's own queue, and returns the
    // block's answer. In these tests 0 means that the block kept the message and -1 that it is
    // passed on, even where the block acted on it.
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
    // The menu answerers capture locals of the test body by reference and are held globally, so
    // the answerer is emptied before a later menu could call into a finished test.
    void TearDown() override {
        plat::setMenuAnswerer({});
        klinetest::ChartFixture::TearDown();
    }
};

TEST(RangeTexts, DayAndMinutePeriodsNameTheirBarsWithoutLeadingZeros) {
    std::tm tm{};
    tm.tm_year = 2010 - 1900;
    // Months count from 0 in std::tm, so 4 is May and the 10 below is November. The same tm is
    // used for both times, so the year 2010 carries over to the second.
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
    // With the minute form the year gives way to hour and minute; 9:05 is expected as 9点5分,
    // without a padding zero.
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
    // The values are high, low, volume, amount, first close, last close and number of bars. First
    // row: 1250 - 1000 = 250 shows as 2.50, 250 / 1250 is 20.00%, and 22000 / 2000 gives the
    // average 11.00. Second row: 850 - 1000 = -150, and -150 / 850 is -17.65%. The divisor is the
    // last close of the range, not the first.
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
        // The 2 is the number of decimals: prices are whole numbers in hundredths, so 1300 reads
        // 13.00. The average is amount over volume and is not scaled again.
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
    // Both ends belong to the range, so offsets 10 to 14 make five bars.
    const int a = bars.get_FirstIndex() + 10, b = bars.get_FirstIndex() + 14;
    stRangeStats forward, backward;
    ASSERT_TRUE(collect_RangeStats(bars, a, b, forward));
    ASSERT_TRUE(collect_RangeStats(bars, b, a, backward));
    EXPECT_EQ(forward.bars, 5);
    EXPECT_EQ(backward.bars, 5);
    EXPECT_EQ(forward.first_close, bars.get_Int64Value(a, L"ShouPanJia"));
    // b was passed as the first corner here, yet its close has to come out as the last one: the
    // bars are put in time order before they are read.
    EXPECT_EQ(backward.last_close, bars.get_Int64Value(b, L"ShouPanJia"));
    // The expected values are added up independently of the function. The low starts from a real
    // close, because a start at 0 would stay the minimum; the high may start at 0, since prices
    // lie above it.
    std::int64_t volume = 0, high = 0, low = forward.first_close;
    for (int i = a; i <= b; ++i) {
        volume += bars.get_Int64Value(i, L"ChengJiaoLiang");
        high = std::max(high, bars.get_Int64Value(i, L"ZuiGaoJia"));
        low = std::min(low, bars.get_Int64Value(i, L"ZuiDiJia"));
    }
    EXPECT_EQ(forward.volume, volume);
    EXPECT_EQ(forward.high, high);
    EXPECT_EQ(forward.low, low);
    // An index outside the data makes the call fail instead of being clamped. Valid indexes end at
    // get_Count() - 1, so get_Count() itself is already one too far.
    EXPECT_FALSE(collect_RangeStats(bars, -1, 3, forward));
    EXPECT_FALSE(collect_RangeStats(bars, 0, bars.get_Count(), forward));
}

TEST_F(KLineRangeTest, ARightDragWiderThanOneBarSlotSelectsAndOtherButtonsDoNot) {
    RangePane pane;
    pane.create();
    CK_GraphCore* graph = pane.block.main_graph();
    const int x0 = pane.column(20), y0 = 200;
    EXPECT_EQ(pane.send(UM_RBUTTONDOWN, x0, y0), -1) << "the content takes the press as well";
    // The cast drops any fraction of the slot, so slot pixels are at most one slot and slot + 1
    // pixels are more than one, whatever the fraction was.
    const int slot = static_cast<int>(graph->bar_Slot());
    // A slot of one pixel or less would leave the rows of the table too close together to tell the
    // width rule from the others.
    ASSERT_GT(slot, 1);
    struct Move {
        int dx, dy, flags;
        bool selects;
    };
    // The only selecting row stands last, so each row before it is tried while no selection exists
    // and its false cannot be a left-over. The flags must be the right button alone: a second
    // button or a key held with it stops the selection.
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
    // Answers the menu in the user's place: the returned command is taken as the chosen entry. It
    // also records the first text and counts the calls, so the test can tell an offered menu from
    // one that did not appear.
    plat::setMenuAnswerer([&](const plat::Menu& menu, plat::Point) {
        ++menus;
        // front() on an empty list is undefined, so an empty menu is recorded as an empty text.
        offered = menu.items().empty() ? L"" : menu.items().front().text;
        return chart::kCmdRangeZoom;
    });
    // Without a selection the release offers nothing.
    EXPECT_EQ(pane.send(UM_RBUTTONUP, pane.column(30), 200), -1);
    EXPECT_EQ(menus, 0);

    // The press sets one corner at bar 30 and the move the other at bar 70; the selection exists
    // only from the move on.
    pane.send(UM_RBUTTONDOWN, pane.column(30), 150);
    pane.send(UM_MOUSEMOVE, pane.column(70), 450, plat::MK_RBUTTON);
    ASSERT_TRUE(pane.block.main_graph()->selecting());
    ASSERT_TRUE(pane.window.repaint());
    // The box's frame and its start text are on the screen.
    const plat::Image shot = pane.window.grab();
    ASSERT_TRUE(shot.save(std::string(KLINE_SHOT_DIR) + "kline_range_selection.png"));
    // Column 50 lies between the two corners and y 150 is where the press was, so the pixel
    // belongs to the upper edge of the box and not to one of its corners.
    EXPECT_EQ(shot.pixelColor(pane.column(50), 150), plat::rgb(0x8A, 0, 0));
    // The release answers 0 now that it served a selection, where the same message answered -1
    // above. The menu, its command and the zoom have all run by the time it returns.
    EXPECT_EQ(pane.send(UM_RBUTTONUP, pane.column(70), 450), 0);
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(offered, L"区间放大");
    EXPECT_FALSE(pane.block.main_graph()->selecting());
    // Both corner bars are kept: 70 - 30 + 1 = 41.
    EXPECT_EQ(bars->get_ShowCount(), 41);
    // first was read before the zoom, so these are positions in the data: 30 and 70 bars after the
    // old first shown bar.
    EXPECT_EQ(bars->get_FirstIndex(), first + 30);
    EXPECT_EQ(bars->get_LastIndex(), first + 70);
    // The price range follows the bars now shown.
    double high = 0, low = 0;
    bars->get_ValueRange(high, low);
    // The scale only has to enclose the values of the shown bars; it may leave room above and
    // below, hence the inequalities.
    EXPECT_GE(pane.block.main_graph()->scale()->shown_high, high);
    EXPECT_LE(pane.block.main_graph()->scale()->shown_low, low);
}

TEST_F(KLineRangeTest, ARangeEndingRightOfTheLastBarCountsTheLastBar) {
    RangePane pane;
    pane.create();
    CK_Data* bars = pane.bars();
    const int last = bars->get_LastIndex();
    // Both ends count, so the shown positions run from 0 to shown - 1.
    const int shown = last - bars->get_FirstIndex() + 1;
    // Position shown - 10 up to the last position shown - 1 makes ten bars, the count expected
    // after the zoom.
    pane.send(UM_RBUTTONDOWN, pane.column(shown - 10), 150);
    // Two pixels inside the graph's right edge, where the drag ends past the last bar; that end
    // has to be drawn back to the last bar.
    pane.send(UM_MOUSEMOVE, pane.block.main_graph()->rect().right - 2, 400, plat::MK_RBUTTON);
    ASSERT_TRUE(pane.block.main_graph()->selecting());
    // The command goes to the block directly, without a release and its menu, so the zoom works
    // from the standing selection alone.
    EXPECT_EQ(pane.block.DealCommandMessage(chart::kCmdRangeZoom), -1);
    EXPECT_EQ(bars->get_ShowCount(), 10);
    EXPECT_EQ(bars->get_LastIndex(), last);
}

TEST_F(KLineRangeTest, RestingOnABarShowsItsValuesInAFloatingWindow) {
    RangePane pane;
    pane.create();
    ASSERT_TRUE(pane.window.repaint());
    CK_GraphCore* graph = pane.block.main_graph();
    // The view's bar records hold the window positions and are made by painting, so the repaint
    // above has to come first.
    const stBarRecord& bar = graph->view()->get_Bars()[50];
    // The middle of the record's points, horizontally between points 0 and 3 and vertically
    // between points 1 and 2, so the pointer surely lies on the bar.
    const int x = (bar.points[0].x + bar.points[3].x) / 2, y = (bar.points[1].y + bar.points[2].y) / 2;
    EXPECT_EQ(pane.send(UM_MOUSEMOVE, x, y), 0);
    ASSERT_NE(graph->buoy(), nullptr);
    EXPECT_EQ(graph->hovered_bar(), 50);
    // Kept for the checks after the pointer has left the bar: the buoy is then only hidden, and
    // its window is still there to be asked.
    CInspectWndDraw* window = graph->buoy()->window();
    // The window does not have to be up when the move returns; it comes while messages are pumped.
    ASSERT_TRUE(testkit::pumpUntil([&] { return window->isVisible(); }));
    EXPECT_EQ(window->layout, CInspectWndDraw::Floating);
    // The title row names the bar's day.
    const std::int64_t t = pane.bars()->get_Int64Value(pane.bars()->get_FirstIndex() + 50, L"ShiJian");
    std::tm tm{};
    const std::time_t tt = static_cast<std::time_t>(t);
    // The day is worked out in local time, as the row's text has to be; another zone could give
    // the day before or after.
    localtime_r(&tt, &tm);
    wchar_t day[32];
    std::wcsftime(day, 32, L"%Y/%m/%d", &tm);
    ASSERT_FALSE(window->rows().empty());
    // rfind with start 0 can only match at the very beginning, so this asks whether the text
    // starts with the day.
    EXPECT_EQ(window->rows().front().text.rfind(day, 0), 0u) << window->rows().front().text;
    // The window stands beside the pointer.
    const plat::Rect shown = window->get_ShownRect();
    const plat::Point screen = pane.window.clientToScreen(plat::Point{x, y});
    // The distance is taken without its sign, so the window may stand on either side of the
    // pointer, up to its own width and 40 pixels away.
    EXPECT_LE(std::abs(shown.left - screen.x), window->window_Width() + 40);
    // Off the bars it goes; the block answers the move to its legend then.
    pane.send(UM_MOUSEMOVE, x, pane.block.main_graph()->rect().bottom - 3);
    EXPECT_EQ(graph->hovered_bar(), -1);
    // The buoy's flag drops within the move itself, while the window leaves the screen only as
    // messages are pumped.
    EXPECT_FALSE(graph->buoy()->shown);
    ASSERT_TRUE(testkit::pumpUntil([&] { return !window->isVisible(); }));
    // With the cross-hair on the move is the cross-hair's.
    pane.block.switch_GraphInspect();
    pane.send(UM_MOUSEMOVE, x, y);
    EXPECT_EQ(graph->hovered_bar(), -1);
}

// Resting on today's bar: the hover window follows the bar as a push
// changes it, and a move along the bar shows the bar as it is now, not the
// values the window opened with.
TEST_F(KLineRangeTest, TheHoverWindowShowsTheBarAsItIsNow) {
    RangePane pane;
    pane.create();
    ASSERT_TRUE(pane.window.repaint());
    CK_GraphCore* graph = pane.block.main_graph();
    CK_Data* bars = pane.bars();
    // hovered_bar and the view's records count from the first shown bar, so the data index of the
    // newest bar is brought down by it.
    const int newest = bars->get_LastIndex() - bars->get_FirstIndex();
    const stBarRecord bar = graph->view()->get_Bars()[static_cast<std::size_t>(newest)];
    const int x = bar.points[0].x + 1, y = (bar.points[1].y + bar.points[2].y) / 2;
    pane.send(UM_MOUSEMOVE, x, y);
    ASSERT_EQ(graph->hovered_bar(), newest);
    CInspectWndDraw* window = graph->buoy()->window();
    // Looks through the window's rows afresh on each call, so the same call before and after a
    // change shows whether the window was refilled. A row that is not there comes back as a
    // readable text instead of a wrong price.
    auto row = [&](const wchar_t* id) {
        for (const auto& r : window->rows())
            if (r.id == id) return r.text;
        return std::wstring(L"(none)");
    };
    // Prices are held in hundredths: 1234 reads 12.34.
    auto price = [](std::int64_t v) { return plat::text::fixedDecimals(static_cast<double>(v) / 100.0, 2); };
    const std::int64_t close = bars->get_Int64Value(bars->get_LastIndex(), L"ShouPanJia");
    EXPECT_EQ(row(L"ShouPanJia"), price(close));
    // The service's newest bar moves and the push brings it.
    history_->bars.back().close += 150;
    history_->bars.back().high = std::max(history_->bars.back().high, history_->bars.back().close);
    // The parameter names the chart the data is for: the period in the upper part, the low 16 bits
    // of the goods code in the lower. 600000 does not fit in 16 bits; 600000 - 9 * 65536 leaves
    // 10176.
    const std::intptr_t ours = (static_cast<std::intptr_t>(PERIOD_DAY) << 16) | (600000 & 0xFFFF);
    pane.block.DealCustomizedMessage(UM_KDATACOMING, 1, ours);
    ASSERT_EQ(bars->get_Int64Value(bars->get_LastIndex(), L"ShouPanJia"), close + 150);
    // There is no pointer move and no repaint between the push and this check, so the push alone
    // must have refilled the rows.
    EXPECT_EQ(row(L"ShouPanJia"), price(close + 150)) << "the push refills the shown window";
    // The held bar changes under the resting pointer; a move of a pixel
    // along the bar shows it anew.
    ASSERT_TRUE(pane.window.repaint());
    // The new close and high can shift the bar on the screen, so its place is read again after the
    // repaint.
    const stBarRecord moved = graph->view()->get_Bars()[static_cast<std::size_t>(newest)];
    // Altered in the held data behind the chart's back, with no message. The window can only learn
    // of it from the move below, and 150 - 70 leaves the close 80 above the first one.
    bars->get_FetchData()->items.back().close -= 70;
    pane.send(UM_MOUSEMOVE, x, (moved.points[1].y + moved.points[2].y) / 2 + 1);
    ASSERT_EQ(graph->hovered_bar(), newest);
    EXPECT_EQ(row(L"ShouPanJia"), price(close + 80));
}

TEST_F(KLineRangeTest, ChartsWithoutLargeGraphHaveNoHoverWindowsOrSelection) {
    // Declared before the pane, since the block works with the caller's object by pointer and the
    // object therefore has to live longer.
    CK_SerializeData properties;
    properties.large_Graph = 0;
    RangePane pane(&properties);
    pane.create();
    ASSERT_TRUE(pane.window.repaint());
    const stBarRecord& bar = pane.block.main_graph()->view()->get_Bars()[50];
    // Point and gesture are those that open a window and begin a selection on a large chart; here
    // the move is passed on and no buoy is even made.
    EXPECT_EQ(pane.send(UM_MOUSEMOVE, bar.points[0].x + 1, (bar.points[1].y + bar.points[2].y) / 2), -1);
    EXPECT_EQ(pane.block.main_graph()->buoy(), nullptr);
    pane.send(UM_RBUTTONDOWN, pane.column(10), 100);
    pane.send(UM_MOUSEMOVE, pane.column(40), 300, plat::MK_RBUTTON);
    EXPECT_FALSE(pane.block.main_graph()->selecting());
}

TEST_F(KLineRangeTest, ATipShowsTheLineValueUnderThePointerAndGoesOffTheLine) {
    RangePane pane;
    pane.create();
    ASSERT_TRUE(pane.window.repaint());
    CSelf_GraphCore* ma = pane.block.indicators().front().get();
    const stSeriesItem& line = ma->view()->get_Series().front();
    const stSeriesPoint& p = line.points[100];
    // Makes sure that the point has a place in the window before the pointer is put on it.
    ASSERT_GE(p.y, 0);
    EXPECT_TRUE(ma->on_MouseMove(p.x, p.y));
    ASSERT_NE(ma->tip(), nullptr);
    // The tip object is there at once but its window may follow later, so the pointer is tested
    // before it is asked for visibility.
    ASSERT_TRUE(testkit::pumpUntil([&] { return ma->tip()->window() && ma->tip()->window()->isVisible(); }));
    const plat::Size one_line = ma->tip()->get_TipSize();
    // Another point of the line: still one line of text.
    const stSeriesPoint& q = line.points[101];
    EXPECT_TRUE(ma->on_MouseMove(q.x, q.y));
    // The text is replaced and not added to: a tip that kept the old line would be taller.
    EXPECT_EQ(ma->tip()->get_TipSize().cy, one_line.cy);
    // Off every line the tip goes (true: it was removed), and then nothing to do.
    const plat::Rect r = ma->rect();
    EXPECT_TRUE(ma->on_MouseMove(r.right - 2, r.bottom - 2));
    EXPECT_EQ(ma->tip(), nullptr);
    // The same place again: with the tip already gone there is nothing to change, so the answer
    // turns false.
    EXPECT_FALSE(ma->on_MouseMove(r.right - 2, r.bottom - 2));
    EXPECT_FALSE(ma->on_MouseMove(r.right + 50, r.bottom + 50)) << "outside the graph";
    // hide_Tips destroys a visible tip.
    EXPECT_TRUE(ma->on_MouseMove(p.x, p.y));
    ASSERT_TRUE(testkit::pumpUntil([&] { return ma->tip()->window() && ma->tip()->window()->isVisible(); }));
    // Called on the block, to show that it reaches the tips of its indicator graphs.
    pane.block.hide_Tips();
    EXPECT_EQ(ma->tip(), nullptr);
}

TEST(LegendTipUrl, NameCutAtItsBracketAndEscapedAsGbk) {
    struct Case {
        std::wstring name;
        int goods;
        std::string expected;
    };
    // The name ends before its first bracket, so the parameters of MACD do not reach the address.
    // Characters outside ASCII become their GBK bytes, 云 being D4 C6; a space becomes %20 and not
    // a plus sign. The marks in the last row stay as they are.
    const Case cases[] = {
        {L"MACD(12,26,9)", 600000, "http://c/kmrinner/right/Alert3?name=MACD&si=600000"},
        {L"云MA", 0, "http://c/kmrinner/right/Alert3?name=%D4%C6MA&si=0"},
        {L"A&B=C D", 7, "http://c/kmrinner/right/Alert3?name=A%26B%3DC%20D&si=7"},
        {L"x-_.!~*'", 1, "http://c/kmrinner/right/Alert3?name=x-_.!~*'&si=1"},
    };
    for (const Case& c : cases) EXPECT_EQ(legend_TipUrl("http://c", c.name, c.goods), c.expected);
}

class KLineLegendTest : public KLineRangeTest {
protected:
    // The chart library registers hooks of its own when it loads; each test
    // leaves them as it found them.
    void SetUp() override {
        KLineRangeTest::SetUp();
        // Taken as a whole copy, so a test may replace any hook, or all of them, and TearDown
        // still puts the full set back.
        saved_hooks_ = kline_BlockHooks();
    }
    void TearDown() override {
        set_KlineBlockHooks(saved_hooks_);
        // The formula tree is one object shared by all tests, so the added formula must be taken
        // out again. The pointer stays null in tests that added none.
        if (cloud_ != nullptr) CFormulaTree::instance()->RemoveFormula(cloud_);
        KLineRangeTest::TearDown();
    }
    KlineBlockHooks saved_hooks_;
    // A cloud copy of MA, named so no other test meets it.
    void addCloudFormula() {
        const CFormula* ma = CFormulaTree::instance()->GetFoumulaByName(L"MA");
        // On failure this leaves only the helper, with cloud_ still null, so TearDown has nothing
        // to remove.
        ASSERT_NE(ma, nullptr);
        cloud_ = new CIndicator;
        cloud_->CopyFrom(ma);
        cloud_->set_name(L"云MA");
        cloud_->set_cloud(true);
        CFormulaTree::instance()->AddFormula(cloud_);
    }
    CFormula* cloud_ = nullptr;
};

TEST_F(KLineLegendTest, IconsStandBeforeTheBlockLegendAndEveryItem) {
    RangePane pane;
    pane.create();
    ASSERT_TRUE(pane.window.repaint());
    CGraphLegendControlBase* legend = pane.block.legend();
    const plat::Rect icon = legend->icon_rect();
    ASSERT_FALSE(icon.isEmpty());
    // The icon starts 5 pixels inside the block and ends 17 below its top; the first item follows
    // another 5 pixels to the right of it.
    EXPECT_EQ(icon.left, pane.block.inner_rect.left + 5);
    EXPECT_EQ(icon.bottom, pane.block.inner_rect.top + 17);
    const CLegend_View* ma = legend->items().front().second;
    EXPECT_EQ(ma->rect.left, icon.right + 5);
    const plat::Image shot = pane.window.grab();
    ASSERT_TRUE(shot.save(std::string(KLINE_SHOT_DIR) + "kline_legend_icons.png"));
    // The upper byte is masked off because the colours are compared with pixelColor as plain red,
    // green and blue values.
    const plat::Color back = IGetColor(L"BeiJingYanSe") & 0xFFFFFF;
    // True as soon as one pixel of the rectangle differs from the ground. It shows that something
    // was drawn there, not what.
    auto painted = [&](const plat::Rect& r) {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (shot.pixelColor(x, y) != back) return true;
        return false;
    };
    EXPECT_TRUE(painted(icon)) << "the block icon";
    // The indicator's kind icon takes the first 13 pixels of its item, then the title.
    EXPECT_TRUE(painted({ma->rect.left, ma->rect.top, ma->rect.left + 13, ma->rect.bottom})) << "the kind icon";
    // draw_Icon draws while it reports the width it took up, so it gets a canvas on an image of
    // its own.
    plat::Image scratch = shot;
    plat::Canvas measure(scratch);
    plat::Image strip = plat::Image::load(home_.root() / "sys" / "pic" / "legend_n.png");
    // The width follows from the picture by whole-number division: a strip of 40 pixels would give
    // 40 / 4 + 3 = 13.
    EXPECT_EQ(ma->draw_Icon(measure), strip.width() / 4 + 3) << "a quarter of the strip and three pixels";
}

TEST_F(KLineLegendTest, TheIconMenuClosesTheChosenIndicatorThroughTheRegisteredMenu) {
    RangePane pane;
    pane.create(L"MA,");
    ASSERT_TRUE(pane.window.repaint());
    // Held by value, because it is still needed for the last press, after the indicator has been
    // closed and added again.
    const plat::Rect icon = pane.block.legend()->icon_rect();
    std::vector<std::pair<int, std::wstring>> offered;
    KlineBlockHooks hooks;
    // Records the offered entries and answers with the first entry's id, as a user choosing it
    // would. The block numbers its entries from 100.
    hooks.track_PopupMenu = [&](const std::vector<std::pair<int, std::wstring>>& items, plat::Point, plat::Handle) {
        offered = items;
        return 100;
    };
    set_KlineBlockHooks(hooks);
    // Elsewhere the press is a range selection's.
    EXPECT_EQ(pane.send(UM_RBUTTONDOWN, icon.right + 200, icon.top + 3), -1);
    EXPECT_TRUE(offered.empty());
    EXPECT_EQ(pane.send(UM_RBUTTONDOWN, icon.left + 3, icon.top + 3), 0);
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0], (std::pair<int, std::wstring>{100, L"关闭MA"}));
    EXPECT_TRUE(pane.block.indicators().empty());
    // With its only indicator closed the block's list is empty too. Each name in that list ends
    // with a comma, as the last check of this test shows.
    EXPECT_EQ(pane.block.get_IndexM(), L"");

    // Without a registered menu a plain one is offered; dismissing it keeps the indicator.
    set_KlineBlockHooks({});
    ASSERT_TRUE(pane.block.add_MainIndex(L"MA"));
    int plain = 0;
    plat::setMenuAnswerer([&](const plat::Menu& menu, plat::Point) {
        ++plain;
        EXPECT_EQ(menu.items().front().text, L"关闭MA");
        // 0 is the answer of a menu left without a choice; the press still counts as taken, but no
        // indicator is closed.
        return 0;
    });
    EXPECT_EQ(pane.send(UM_RBUTTONDOWN, icon.left + 3, icon.top + 3), 0);
    EXPECT_EQ(plain, 1);
    EXPECT_EQ(pane.block.get_IndexM(), L"MA,");
}

TEST_F(KLineLegendTest, HoveringACloudIndicatorsTitleOpensItsPage) {
    // The formula has to be in the tree before the block is created, since the block finds its
    // indicators there by name.
    addCloudFormula();
    RangePane pane;
    pane.create(L"云MA,");
    ASSERT_EQ(pane.block.get_IndexM(), L"云MA,");
    ASSERT_TRUE(pane.window.repaint());
    CGraphLegendControlBase* legend = pane.block.legend();
    const CLegend_View* item = legend->items().front().second;
    // The later move goes to 180 pixels, which must still lie on the item; otherwise it would only
    // show that the pointer had left it.
    ASSERT_GT(item->rect.width(), 200) << "a title wider than the hover part";
    const int y = (item->rect.top + item->rect.bottom) / 2;
    EXPECT_EQ(pane.send(UM_MOUSEMOVE, item->rect.left + 20, y), 0);
    // The hover first only arms the pop-up: the address is known at once, the window appears later
    // while messages are pumped.
    EXPECT_TRUE(legend->tip_pending());
    EXPECT_EQ(legend->tip_url(),
              plat::text::fromUtf8(legend_TipUrl(kline_ServiceUrl(L"indicator_page_url", L"http://cloud.talvor.cn"),
                                                 L"云MA", 0)));
    // There is one such dialog for the whole process, so the pointer stays good for both the
    // opening and the closing.
    QvInfoDialog* popup = QvInfoDialog::Instance();
    ASSERT_TRUE(testkit::pumpUntil([&] { return popup->isVisible(); }));
    EXPECT_EQ(popup->caption(), legend->tip_url());
    // Beyond 170 pixels of the item nothing opens, and the page goes.
    EXPECT_FALSE(legend->on_MouseMove(item->rect.left + 180, y));
    EXPECT_FALSE(legend->tip_pending());
    ASSERT_TRUE(testkit::pumpUntil([&] { return !popup->isVisible(); }));
    // A plain formula's title opens nothing.
    cloud_->set_cloud(false);
    EXPECT_FALSE(legend->on_MouseMove(item->rect.left + 20, y));
}

// Runs a local HTTP server with the pro-sticks route and points the chart services at it through
// an ini file in the test's home folder, so that the series travels the real way: request, worker
// thread, arrival message.
class KLineProSticksTest : public KLineRangeTest {
protected:
    void SetUp() override {
        KLineRangeTest::SetUp();
        testkit::ChartServiceConfig config;
        // Must equal the key written to the ini file below, with which the chart signs its
        // requests.
        config.signing_key = "tlvsticks";
        // The series in units from the 100th bar on; the service scales them
        // as the goods' bars are (two decimals).
        config.bars = [this](std::uint32_t id, std::uint64_t from) {
            std::vector<testkit::ChartDayBar> out;
            // Goods other than the tested one get an empty series, not an error. For the tested
            // one only bars from the asked time on are sent.
            if (id != 600000) return out;
            for (std::size_t i = 100; i < history_->bars.size(); ++i) {
                const auto& b = history_->bars[i];
                if (b.time >= from)
                    out.push_back({b.time, b.open / 100.0, b.high / 100.0, b.low / 100.0, b.close / 100.0, 1000.0});
            }
            return out;
        };
        testkit::ChartServiceRoutes(config).addRoutes(server_);
        // Port 0 lets the system pick a free port. The base address is known only after the start,
        // so the ini file is written after it.
        ASSERT_TRUE(server_.start(0));
        // The stream is a temporary: it is closed at the end of this statement, so the file is
        // complete when the reload on the next line reads it.
        std::ofstream(home_.root() / "sys" / "talvor.ini")
            << "[ChartServices]\npro_sticks_url=" << server_.baseUrl() << "/rest/testmongo.aspx\npro_sticks_key=tlvsticks\n";
        reloadChartServices();
    }
    // The reload after the file is removed makes the services forget this server's address;
    // without it a later test would ask a server that is gone. It comes before the base teardown
    // because the path still needs the home folder.
    void TearDown() override {
        server_.stop();
        std::filesystem::remove(home_.root() / "sys" / "talvor.ini");
        reloadChartServices();
        KLineRangeTest::TearDown();
    }
    testkit::HttpServer server_;
};

TEST_F(KLineProSticksTest, TheCommandShowsTheSticksInsteadOfTheCandlesAndRemovesThemAgain) {
    RangePane pane;
    pane.create();
    EXPECT_EQ(pane.block.DealCommandMessage(chart::kCmdProSticks), -1);
    CProSticks_Graph* sticks = pane.block.pro_sticks();
    ASSERT_NE(sticks, nullptr);
    EXPECT_FALSE(pane.block.main_graph()->view()->visible) << "the candles give way";
    // A reference to the live list, used again after the removal further down; a copy would still
    // show the old entry there.
    const auto& items = pane.block.legend()->items();
    ASSERT_TRUE(std::any_of(items.begin(), items.end(), [](const auto& i) { return i.second->name == L"乾坤烛"; }));
    // The series arrives on the worker; its arrival message is handed on.
    ASSERT_TRUE(testkit::waitFor([&] { return sticks->data()->answer_Ready(); }, std::chrono::seconds(20)));
    const std::intptr_t ours = (static_cast<std::intptr_t>(PERIOD_DAY) << 16) | (600000 & 0xFFFF);
    // Hands on the arrival message as the window would, with the packed period and goods code that
    // must match the chart for the block to take it.
    EXPECT_EQ(pane.block.DealCustomizedMessage(UM_KDATACOMING, kProSticksArrived, ours), -1);
    // 37 is the Left key. Pressed while the cross-hair is off, it switches it on at the newest
    // shown bar, which the legend check below needs.
    pane.block.DealStandardMessage(UM_KEYDOWN, [] { WINDOWS_MSG m; m.nChar = 37; m.nRepCnt = 1; return m; }());
    ASSERT_TRUE(pane.block.cross_hair_on);
    ASSERT_TRUE(pane.window.repaint());
    const auto& drawn = sticks->view()->sticks();
    // One stick for each shown bar; 130 is the number that a chart shows unless its properties say
    // otherwise.
    ASSERT_EQ(drawn.size(), 130u);
    const stStickRecord& last = drawn.back();
    // The service's bands are the bars' range, in the bars' own scale.
    EXPECT_EQ(last.points[1].y, last.points[4].y) << "the upper band at the high";
    EXPECT_EQ(last.points[2].y, last.points[5].y) << "the lower band at the low";
    const plat::Image shot = pane.window.grab();
    ASSERT_TRUE(shot.save(std::string(KLINE_SHOT_DIR) + "kline_pro_sticks.png"));
    // The wick of the last stick in its direction's colour.
    const int direction = stick_Direction(last);
    const plat::Color pen = direction == -1 ? sticks->view()->colours[1]
                            : direction == 1 ? sticks->view()->colours[0]
                                             : sticks->view()->colours[2];
    const int x = pane.column(129);
    bool wick = false;
    for (int dx = -2; dx <= 2 && !wick; ++dx)
        for (int y = last.points[1].y; y < last.points[4].y && !wick; ++y) wick = shot.pixelColor(x + dx, y) == (pen & 0xFFFFFF);
    EXPECT_TRUE(wick || last.points[1].y == last.points[4].y);

    // With the cross-hair the legend shows the bar's values.
    CGraphLegendControlBase* legend = sticks->legend();
    // The legend is brought up to date by hand, so the check does not depend on when the block
    // would do it.
    legend->update_Legend();
    ASSERT_NE(legend->shown_View(), nullptr);
    const auto& cells = legend->shown_View()->cells;
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].text, L"乾坤烛 ");
    EXPECT_NE(cells[1].text.find(L" 开:"), std::wstring::npos) << cells[1].text;
    EXPECT_NE(cells[1].text.find(L"聚焦点(量):"), std::wstring::npos);

    // The legend command and the period change remove it.
    EXPECT_TRUE(pane.block.on_LegendCommand(L"乾坤烛"));
    EXPECT_EQ(pane.block.pro_sticks(), nullptr);
    EXPECT_TRUE(pane.block.main_graph()->view()->visible);
    EXPECT_TRUE(std::none_of(items.begin(), items.end(), [](const auto& i) { return i.second->name == L"乾坤烛"; }));
    pane.block.DealCommandMessage(chart::kCmdProSticks);
    ASSERT_NE(pane.block.pro_sticks(), nullptr);
    pane.block.set_Period(PERIOD_WEEK);
    EXPECT_EQ(pane.block.pro_sticks(), nullptr);
    // The answer is -1 as on a day chart, so it does not tell whether a graph was made; only
    // pro_sticks() does.
    EXPECT_EQ(pane.block.DealCommandMessage(chart::kCmdProSticks), -1);
    EXPECT_EQ(pane.block.pro_sticks(), nullptr) << "day charts only";
}

TEST_F(KLineProSticksTest, TheIchimokuChartTakesTheTechnicalIndicatorsPlaceAndGoesWithTheSticks) {
    RangePane pane;
    pane.create();
    auto legend_has = [&pane](const std::wstring& name) {
        const auto& items = pane.block.legend()->items();
        return std::any_of(items.begin(), items.end(), [&name](const auto& i) { return i.second->name == name; });
    };
    // Without the pro-sticks series there is nothing to read.
    EXPECT_FALSE(pane.block.add_MainIndex(kKinkoHyoName));
    EXPECT_EQ(pane.block.find_KinkoHyo(), nullptr);
    EXPECT_EQ(pane.block.get_IndexName(0), L"MA");

    pane.block.DealCommandMessage(chart::kCmdProSticks);
    ASSERT_NE(pane.block.pro_sticks(), nullptr);
    EXPECT_TRUE(pane.block.add_MainIndex(kKinkoHyoName));
    CSelf_GraphCore* kinko = pane.block.find_KinkoHyo();
    ASSERT_NE(kinko, nullptr);
    EXPECT_TRUE(kinko->is_KinkoHyo());
    EXPECT_EQ(pane.block.get_IndexName(0), kKinkoHyoName) << "the technical indicator gives way to it";
    EXPECT_TRUE(legend_has(kKinkoHyoName));
    EXPECT_FALSE(pane.block.add_MainIndex(kKinkoHyoName)) << "shown once";
    // The chart took the place of MA and the refused second call added nothing, so exactly one
    // indicator is left.
    EXPECT_EQ(pane.block.indicators().size(), 1u);
    // The graph keeps its own name whatever it is given.
    kinko->set_Formula(L"MACD", L"");
    EXPECT_EQ(std::wstring(kinko->data()->get_IndexName()), kKinkoHyoName);
    // The series arrives; the chart runs over it and paints.
    CProSticks_Graph* sticks = pane.block.pro_sticks();
    // Wait first, message second: the message makes the block use the series, which must have
    // arrived by then.
    ASSERT_TRUE(testkit::waitFor([&] { return sticks->data()->answer_Ready(); }, std::chrono::seconds(20)));
    const std::intptr_t ours = (static_cast<std::intptr_t>(PERIOD_DAY) << 16) | (600000 & 0xFFFF);
    pane.block.DealCustomizedMessage(UM_KDATACOMING, kProSticksArrived, ours);
    ASSERT_TRUE(pane.window.repaint());
    // The shipped formula draws its five lines over the series.
    const std::vector<std::wstring> lines{L"转换线", L"基准线", L"先行带A", L"先行带B", L"迟行线"};
    EXPECT_EQ(kinko->data()->get_LineNames(), lines);

    // Removing the pro-sticks graph takes the chart that reads its series along.
    EXPECT_TRUE(pane.block.on_LegendCommand(L"乾坤烛"));
    EXPECT_EQ(pane.block.pro_sticks(), nullptr);
    EXPECT_EQ(pane.block.find_KinkoHyo(), nullptr);
    EXPECT_FALSE(legend_has(kKinkoHyoName));
    ASSERT_TRUE(pane.window.repaint());
    // A period change removes both as well.
    pane.block.DealCommandMessage(chart::kCmdProSticks);
    ASSERT_TRUE(pane.block.add_MainIndex(kKinkoHyoName));
    pane.block.set_Period(PERIOD_WEEK);
    EXPECT_EQ(pane.block.find_KinkoHyo(), nullptr);
    // Painting once more shows that the block kept no graph that it has just removed.
    ASSERT_TRUE(pane.window.repaint());
}

TEST_F(KLineRangeTest, PropertiesFollowTheIndicatorsAndGateTheCrossHair) {
    CK_SerializeData properties;
    // The list comes from the properties here, so the pane is set up by hand: RangePane::create
    // would pass a list of its own to create_Graphs.
    properties.Index_M = L"MA,";
    properties.Internd_Count = 80;
    RangePane pane(&properties);
    ASSERT_TRUE(pane.window.create(nullptr, plat::Rect::fromSize(0, 0, 1200, 600), plat::ws::Frameless));
    pane.block.create_Graphs(&pane.window);
    pane.block.change_Stock(600000);
    pane.block.set_Period(PERIOD_DAY);
    pane.block.set_Rect({0, 0, 1200, 600});
    EXPECT_EQ(pane.block.get_IndexM(), L"MA,");
    EXPECT_EQ(pane.bars()->get_LastIndex() - pane.bars()->get_FirstIndex() + 1, 80);
    ASSERT_TRUE(pane.block.add_MainIndex(L"BOLL"));
    // The block writes the change into the caller's properties object at once, so the object can
    // be checked without asking the block.
    EXPECT_EQ(properties.Index_M, L"BOLL,") << "one technical indicator: BOLL replaced MA";
    ASSERT_TRUE(pane.block.delete_Indicator(L"BOLL"));
    EXPECT_EQ(properties.Index_M, L"");
    // A formula switched in place keeps its slot and the record follows.
    ASSERT_TRUE(pane.block.add_MainIndex(L"MA"));
    pane.block.update_Formula(L"MA", L"BOLL");
    EXPECT_EQ(pane.block.get_IndexM(), L"BOLL,");
    EXPECT_EQ(properties.Index_M, L"BOLL,");
    pane.block.update_Formula(L"", L"MA");
    EXPECT_EQ(properties.Index_M, L"BOLL,") << "an empty name changes nothing";
    // A new adjustment fetches the bars again with it.
    stDividedInfo_T forward;
    forward.mode = 1;
    pane.block.refresh(forward);
    // back() on an empty list is undefined, hence the fatal check first. The last call recorded by
    // the service must carry the new adjustment mode.
    ASSERT_FALSE(history_->calls.empty());
    EXPECT_EQ(history_->calls.back().mode, 1);
    EXPECT_GT(pane.bars()->get_LastIndex(), 0);
    pane.block.refresh(stDividedInfo_T{});
    // The cursor point: the newest shown bar after Left.
    pane.block.DealStandardMessage(UM_KEYDOWN, [] { WINDOWS_MSG m; m.nChar = 37; m.nRepCnt = 1; return m; }());
    ASSERT_TRUE(pane.block.cross_hair_on);
    // 80 bars are shown, counted from 0, so the newest is number 79.
    EXPECT_EQ(pane.block.get_CursorPoint(), pane.block.bar_Point(79));
    pane.block.switch_GraphInspect();

    CK_SerializeData small;
    small.large_Graph = 0;
    RangePane thumbnail(&small);
    thumbnail.create();
    EXPECT_TRUE(thumbnail.block.line_manager().disabled);
    thumbnail.block.switch_GraphInspect();
    EXPECT_FALSE(thumbnail.block.cross_hair_on) << "no cross-hair on a small chart";
}

// Stands in for the fundamentals' rating graph: records what the block asks.
struct RecordingRatingLog {
    plat::Rect rect;
    int paints = 0;
    std::vector<plat::Point> moves;
    std::vector<std::intptr_t> arrivals;
    bool deleted = false;
};

class RecordingRatingGraph : public CKlineRatingGraph {
public:
    explicit RecordingRatingGraph(RecordingRatingLog& log) : log_(log) {}
    ~RecordingRatingGraph() override { log_.deleted = true; }
    void set_Rect(const plat::Rect& rect) override { log_.rect = rect; }
    void Paint(plat::Canvas&, const plat::Rect&) override { ++log_.paints; }
    bool on_MouseMove(int x, int y) override {
        log_.moves.push_back({x, y});
        // Answers that the move was not used, so the block goes on with it as if there were no
        // rating graph.
        return false;
    }
    void take_Data(std::intptr_t wparam) override { log_.arrivals.push_back(wparam); }

private:
    RecordingRatingLog& log_;
};

TEST_F(KLineLegendTest, TheRatingGraphComesThroughItsHookOnDayChartsOnly) {
    // Starts from the hooks now in force and clears only the rating one, so the others work as
    // usual.
    KlineBlockHooks none = kline_BlockHooks();
    none.create_RatingGraph = nullptr;
    set_KlineBlockHooks(none);
    RangePane pane;
    pane.create();
    EXPECT_EQ(pane.block.DealCustomizedMessage(45452, 0, 0), -1);
    EXPECT_EQ(pane.block.rating_graph(), nullptr) << "nothing registered, nothing made";
    RecordingRatingLog log;
    KlineBlockHooks hooks = none;
    // The block owns what the factory returns; the factory only ties the graph to the test's log.
    hooks.create_RatingGraph = [&log](CK_Block&) { return std::make_unique<RecordingRatingGraph>(log); };
    set_KlineBlockHooks(hooks);
    EXPECT_EQ(pane.block.DealCustomizedMessage(45452, 0, 0), -1);
    ASSERT_NE(pane.block.rating_graph(), nullptr);
    // The graph already has its place when the message returns, the same rectangle as the candles,
    // without waiting for a paint or a resize.
    EXPECT_EQ(log.rect, pane.block.main_graph()->rect());
    ASSERT_TRUE(pane.window.repaint());
    EXPECT_GT(log.paints, 0);
    pane.send(UM_MOUSEMOVE, 300, 200);
    ASSERT_EQ(log.moves.size(), 1u);
    EXPECT_EQ(log.moves[0], (plat::Point{300, 200}));
    pane.block.DealCustomizedMessage(45432, 7, 0);
    EXPECT_EQ(log.arrivals, std::vector<std::intptr_t>{7});
    // The message works as a switch: sent while the graph is there, it removes and destroys it.
    pane.block.DealCustomizedMessage(45452, 0, 0);
    EXPECT_EQ(pane.block.rating_graph(), nullptr);
    EXPECT_TRUE(log.deleted);
    pane.block.set_Period(PERIOD_WEEK);
    pane.block.DealCustomizedMessage(45452, 0, 0);
    EXPECT_EQ(pane.block.rating_graph(), nullptr) << "day charts only";
}

TEST_F(KLineRangeTest, ASubBlockShowsTheTipOfItsLineAndDropsItWhenThePointerLeaves) {
    RangePane pane;
    pane.create();
    // Declared after the pane, so it is destroyed first: it uses the pane's window and the pane's
    // bars.
    CIndex_Block macd;
    macd.create_Graph(&pane.window, pane.bars(), L"MACD");
    // The two blocks share the window, candles above y 400 and the indicator below, so each point
    // belongs to one block only.
    pane.block.set_Rect({0, 0, 1200, 400});
    macd.set_Rect({0, 400, 1200, 600});
    macd.update_Graphs();
    pane.window.painter = [&](plat::Canvas& dc) {
        dc.fillRect({0, 0, 1200, 600}, IGetColor(L"BeiJingYanSe"));
        pane.block.Paint(dc, {0, 0, 1200, 600});
        macd.Paint(dc, {0, 0, 1200, 600});
    };
    ASSERT_TRUE(pane.window.repaint());
    CSelf_GraphCore* graph = macd.graph();
    const stSeriesItem* line = nullptr;
    // The loop does not stop at a match, so the last line series that has points is the one used.
    // Series drawn in other styles are passed over.
    for (const auto& s : graph->view()->get_Series())
        if (s.style == SERIES_LINE && !s.points.empty()) line = &s;
    ASSERT_NE(line, nullptr);
    const stSeriesPoint& p = line->points[90];
    WINDOWS_MSG move;
    move.x = p.x;
    move.y = p.y;
    EXPECT_EQ(macd.DealStandardMessage(UM_MOUSEMOVE, move), 0);
    ASSERT_NE(graph->tip(), nullptr);
    ASSERT_TRUE(testkit::pumpUntil([&] { return graph->tip()->window() && graph->tip()->window()->isVisible(); }));
    // The leave is answered with -1, so others see it too, but the tip is already gone when the
    // call returns.
    EXPECT_EQ(macd.DealStandardMessage(UM_MOUSELEAVE, move), -1);
    EXPECT_EQ(graph->tip(), nullptr);
}

TEST(InfoMineList, FlagsDatesWidthsAndLinesOfEveryLine) {
    // Each line is flags, date, width and number of lines. With five fields the number of lines is
    // the fifth: 111|20100505|12|2|5 gives width 12 and 5 lines. Dates count the same with or
    // without dashes.
    const auto marks = parse_MineList(
        "010|2010-05-04|20|3\n111|20100505|12|2|5\n000|20100506|9|1\nxyz|20100507\n\n001|2010-05-10|16|4");
    struct Row {
        int kind, date, width, lines;
    };
    // One flag alone gives 2 for 010 and 1 for 001; several together give 4. Missing fields become
    // 0, and the empty line still makes an entry, so entry i belongs to line i of the text.
    const Row expected[] = {{2, 20100504, 20, 3}, {4, 20100505, 12, 5}, {0, 20100506, 9, 1},
                            {0, 20100507, 0, 0}, {0, 0, 0, 0},          {1, 20100510, 16, 4}};
    ASSERT_EQ(marks.size(), std::size(expected));
    for (std::size_t i = 0; i < marks.size(); ++i) {
        EXPECT_EQ(marks[i].kind, expected[i].kind) << i;
        EXPECT_EQ(marks[i].date, expected[i].date) << i;
        EXPECT_EQ(marks[i].width, expected[i].width) << i;
        EXPECT_EQ(marks[i].lines, expected[i].lines) << i;
    }
    for (const char* two : {"101", "011", "110", "111"}) EXPECT_EQ(mine_KindOfFlags(two), 4) << two;
    EXPECT_EQ(mine_KindOfFlags("100"), 3);
    // The flags must be exactly three characters; four give 0 although one of them is set.
    EXPECT_EQ(mine_KindOfFlags("0100"), 0);
}

TEST(InfoMineList, DividedItemsNameEveryPartOfTheEvent) {
    struct Case {
        stAllocate_T record;
        std::wstring items;
        int lines, width;
    };
    auto record = [](double give, double extend, double interest, double match, double price) {
        stAllocate_T r;
        r.give = give;
        r.extend = extend;
        r.alloc_interest = interest;
        r.match = match;
        r.exact_match_price = price;
        return r;
    };
    // Shares are given per share and shown per ten, so 0.3 becomes 3股. The interest is in price
    // units: 15 with two decimals is 0.15 a share, 1.5元 for ten. The 1050 in the fourth row reads
    // 10.5元. Lines counts the list items, while the width is not their sum: three items still give
    // 18.
    const Case cases[] = {
        {record(0.3, 0.2, 0, 0, 0), L"<li>除权：每10股送3股  转增2股</li>\n", 1, 18},
        {record(0, 0.5, 0, 0, 0), L"<li>转增：每10股增5股</li>\n", 1, 12},
        {record(0, 0, 15, 0, 0), L"<li>派息：每10股派1.5元</li>\n", 1, 12},
        {record(0.1, 0, 150, 0.3, 1050), L"<li>除权：每10股送1股</li>\n<li>派息：每10股派15元</li>\n"
                                          L"<li>配股：每10股配3股,配股价：10.5元</li>\n", 3, 18},
        {record(0, 0, 0, 0, 0), L"", 0, 0},
    };
    for (const Case& c : cases) {
        // Starting from -1 shows that both results are written even for the empty record, where 0
        // is expected.
        int lines = -1, width = -1;
        EXPECT_EQ(build_DividedItems(c.record, 2, lines, width), c.items);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(width, c.width);
    }
    stAllocate_T dated = record(0, 0, 10, 0, 0);
    // The first eight digits are the day. A dated record gets the day as an item of its own in
    // front, so one payment makes two lines.
    dated.dividend_date = 20100504000000000LL;
    int lines = 0, width = 0;
    EXPECT_EQ(build_DividedItems(dated, 2, lines, width), L"<li>2010/05/04</li>\n<li>派息：每10股派1元</li>\n");
    EXPECT_EQ(lines, 2);
}

TEST(InfoMineList, PopupPlacementAndAddress) {
    const plat::Rect client{0, 0, 800, 600};
    struct Case {
        plat::Rect at, expected;
    };
    // The second popup is 200 wide and would end at 895, past 800, so it goes left to 700 - 200 +
    // 3 = 503 and 8 pixels up instead of 4. The third is 900 wide: going left would start at -797,
    // so it returns to 100 - 5 = 95 but keeps the 8 pixels.
    const Case cases[] = {
        {{100, 100, 300, 180}, {95, 96, 295, 176}},     // fits: 5 left, 4 up
        {{700, 100, 900, 180}, {503, 92, 703, 172}},    // past the right edge: left of the pointer
        {{100, 100, 1000, 180}, {95, 88, 995, 168}},    // wider than the client: back to the right
    };
    for (const Case& c : cases) EXPECT_EQ(place_MinePopup(c.at, client), c.expected);
    const std::int64_t day = klinetest::walkDay(0);
    EXPECT_EQ(mine_ListUrl("http://127.0.0.1:9", 1, L"600000", day),
              "http://127.0.0.1:9/servlet/minelist?t=1&c=600000&d=2000-01-03");
    // The code is escaped, so an ampersand or equals sign in it cannot add a parameter to the
    // address.
    EXPECT_EQ(mine_ListUrl("http://h", 2, L"6&d=1", day), "http://h/servlet/minelist?t=2&c=6%26d%3D1&d=2000-01-03");
    EXPECT_EQ(mine_ListUrl("", 2, L"600000", day), "");
}

class KLineMineTest : public KLineRangeTest {
protected:
    void SetUp() override {
        KLineRangeTest::SetUp();
        const auto bin = testkit::testFolders().testBin;
        // The marks are drawn from these pictures, which the test's home folder must hold before a
        // block is made. Overwriting keeps copy_file from throwing when a file is already there.
        for (const char* file : {"mine-1.png", "mine-2.png", "mine-3.png", "mine-4.png", "mine-5.png"})
            std::filesystem::copy_file(bin / "sys" / "pic" / file, home_.root() / "sys" / "pic" / file,
                                       std::filesystem::copy_options::overwrite_existing);
    }
    void TearDown() override {
        // The data interface is global, and the test's version would go on serving its ex-rights
        // events to later tests.
        quantcore::data::setDataApi(quantcore::data::offlineDataApi());
        KLineRangeTest::TearDown();
    }
    static std::string dayText(std::int64_t t) {
        std::tm tm{};
        const std::time_t tt = static_cast<std::time_t>(t);
        localtime_r(&tt, &tm);
        char text[40];  // room for any int
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
        return text;
    }
};

TEST_F(KLineMineTest, MarksStandOnTheirDaysAndOpenTheirPagesAfterAPause) {
    // An ex-rights event on the day of the 100th shown bar (found once the
    // bars are there), and one before the shown bars, which is not drawn.
    auto events = std::make_shared<std::vector<stAllocate_T>>();
    quantcore::data::DataApi api = quantcore::data::offlineDataApi();
    // Returns the shared list itself, so events filled in after the pane exists are found at the
    // next fetch.
    api.fetchAllocateData = [events](std::uint32_t) { return events; };
    quantcore::data::setDataApi(api);
    CK_SerializeData properties;
    properties.is_ShowMineInfo = true;
    RangePane pane(&properties);
    pane.create();
    CK_Data* bars = pane.bars();
    const int first = bars->get_FirstIndex();
    // Captures bars by reference, so it reads through the pointer fetched again below; first keeps
    // its value from before the goods were changed.
    auto time_of = [&](int k) { return bars->get_Int64Value(first + k, L"ShiJian"); };
    stAllocate_T early, event;
    early.dividend_date = static_cast<std::int64_t>(time_t_to_qvtime(klinetest::walkDay(0)));
    early.alloc_interest = 10;
    event.dividend_date = static_cast<std::int64_t>(time_t_to_qvtime(time_of(100)));
    event.give = 0.3;
    event.extend = 0.2;
    events->assign({early, event});
    CInfo_Mine* mine = pane.block.info_mine();
    ASSERT_NE(mine, nullptr);
    pane.block.change_Stock(600001);  // the ex-rights list is read for the goods shown
    pane.block.change_Stock(600000);
    // Fetched again after the change of goods, so the checks do not depend on the old data object.
    bars = pane.bars();

    // The mine text arrives: a notice on bar 20, several kinds on bar 40, an
    // empty flag on bar 60.
    ASSERT_FALSE(history_->urls.empty());
    const std::string text = "010|" + dayText(time_of(20)) + "|20|3\n111|" + dayText(time_of(40)) + "|16|2\n000|" +
                             dayText(time_of(60)) + "|10|1\n";
    // Answers the request that the block itself made, under its request number; the text is then
    // kept with the bars.
    history_->notices(NOTICE_URL_FETCHED, history_->urlRequest, L"true", text, 600000);
    ASSERT_EQ(bars->get_InfoText(), text);
    ASSERT_TRUE(pane.window.repaint());
    ASSERT_EQ(mine->bars().size(), 130u);
    // The text has three lines but ends with a line break; the empty rest after it counts as a
    // fourth entry, as empty lines do in the parser.
    ASSERT_EQ(mine->marks().size(), 4u);
    EXPECT_EQ(find_MineMark(mine->marks(), time_of(20)), 0) << mine->marks()[0].date << " " << time_of(20);
    for (int k = 0; k < 130; ++k) {
        const int kind = k == 20 ? 2 : k == 40 ? 4 : 0;
        EXPECT_EQ(mine->bars()[static_cast<std::size_t>(k)].kind, kind) << k;
        // The ex-rights event is kept apart from the information kind, so one bar can carry both
        // marks. Bars without an event have 0.
        EXPECT_EQ(mine->bars()[static_cast<std::size_t>(k)].divided, k == 100 ? 5 : 0) << k;
    }
    // The position in the fetched list, where the early event has 0: an event that is not drawn
    // still keeps its place.
    EXPECT_EQ(mine->bars()[100].divided_index, 1);
    const plat::Image shot = pane.window.grab();
    ASSERT_TRUE(shot.save(std::string(KLINE_SHOT_DIR) + "kline_info_marks.png"));
    const plat::Color back = IGetColor(L"BeiJingYanSe") & 0xFFFFFF;
    const plat::Rect top = mine->top_strip(), bottom = mine->bottom_strip();
    EXPECT_NE(shot.pixelColor(mine->mark_X(20) + 6, top.top + 4), back) << "the notice mark";
    EXPECT_NE(shot.pixelColor(mine->mark_X(100) + 6, bottom.bottom - 8), back) << "the ex-rights mark";

    // Resting on the information mark opens the day's list.
    const plat::Point on_info{mine->mark_X(20) + 4, top.top + 4};
    EXPECT_EQ(mine->on_MouseMove(on_info), 1);
    EXPECT_EQ(mine->hover_kind(), 1);
    // The -1 shows that the move did not start the pause anew, so a slightly shaking hand still
    // gets the page.
    EXPECT_EQ(mine->on_MouseMove({on_info.x + 1, on_info.y}), -1) << "a move within the mark keeps it pending";
    QvInfoDialog* popup = QvInfoDialog::Instance();
    ASSERT_TRUE(testkit::pumpUntil([&] { return popup->isVisible(); }));
    EXPECT_EQ(popup->caption(), plat::text::fromUtf8(mine_ListUrl(kline_ServiceUrl(L"info_mine_url", L"http://info.talvor.cn"),
                                                                  1, bars->get_StockCode(), time_of(20))));
    // The pointer leaving the block closes it.
    pane.send(UM_MOUSELEAVE, 0, 0);
    ASSERT_TRUE(testkit::pumpUntil([&] { return !popup->isVisible(); }));

    // The ex-rights mark writes its page and opens it.
    const plat::Point on_divided{mine->mark_X(100) + 4, bottom.bottom - 6};
    EXPECT_EQ(mine->on_MouseMove(on_divided), 1);
    EXPECT_EQ(mine->hover_kind(), 5);
    ASSERT_TRUE(testkit::pumpUntil([&] { return popup->isVisible(); }));
    EXPECT_EQ(popup->caption(), plat::text::fromUtf8("file://" + divided_PagePath()));
    // Read in binary, since the page is compared byte for byte with the GBK form of the expected
    // item.
    std::ifstream page(divided_PagePath(), std::ios::binary);
    const std::string html((std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
    EXPECT_NE(html.find(plat::text::toGbk(L"<li>除权：每10股送3股  转增2股</li>")), std::string::npos);
    EXPECT_NE(html.find("charset=gb2312"), std::string::npos);
    // Off every mark, nothing is pending and the pop-up goes.
    EXPECT_EQ(mine->on_MouseMove({on_divided.x, top.bottom + 100}), -1);
    // The pending state and its timer are cleared within the move; only the window needs messages
    // to disappear.
    EXPECT_EQ(mine->hover_kind(), 0);
    EXPECT_FALSE(mine->timer_running());
    ASSERT_TRUE(testkit::pumpUntil([&] { return !popup->isVisible(); }));
}

TEST_F(KLineMineTest, WeeklyChartsAndBlocksWithoutThePropertyShowNoMarks) {
    CK_SerializeData off;
    off.is_ShowMineInfo = false;
    RangePane without(&off);
    without.create();
    EXPECT_EQ(without.block.info_mine(), nullptr);

    // Left at its defaults, under which the marks are on: the assertion below requires the mark
    // object to exist.
    CK_SerializeData on;
    RangePane weekly(&on);
    weekly.create();
    weekly.block.set_Period(PERIOD_WEEK);
    CInfo_Mine* mine = weekly.block.info_mine();
    ASSERT_NE(mine, nullptr);
    ASSERT_TRUE(weekly.window.repaint());
    // The object stays on a weekly chart, but the repaint leaves it without bars, so the pointer
    // finds no mark even inside the strip.
    EXPECT_TRUE(mine->bars().empty());
    EXPECT_EQ(mine->on_MouseMove({mine->top_strip().left + 3, mine->top_strip().top + 2}), -1);
    EXPECT_EQ(mine->on_MouseLeave(), -1);
}

}  // namespace
