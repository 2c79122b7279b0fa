// The time axes and the value-axis painter on offscreen windows: labels from
// the data, grid lines, the cursor label, and screenshots in the build folder.
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "axis_draw.h"
#include "bar_geometry.h"
#include "feedgate/api/enums.h"
#include "testkit/support/ui_home.h"
#include "theme.h"
#include "time_chart_x_coordinate.h"
#include "ui/message_ids.h"
#include "ui/window.h"
#include "x_coordinate.h"

namespace {

// Daily bars with the graph data interface the K-line axis reads.
struct FakeBars {
    // The five vectors run in parallel: index i is the same bar in each, so a new bar must be
    // added to them together.
    std::vector<std::int64_t> times;
    std::vector<int> open, close, high, low;
    // first and last are both inclusive, and last = -1 means nothing is shown. slots is the number
    // of bar places in the width and can exceed the bars there are, which leaves room on the
    // right.
    int first = 0, last = -1, slots = 0, cursor = -1;
    bool atEnd = true;
    int get_FirstIndex() const { return first; }
    int get_LastIndex() const { return last; }
    int get_ShowCount() const { return slots; }
    int get_Count() const { return static_cast<int>(times.size()); }
    // The position counts from the first shown bar, not from the start of the data. Without a set
    // cursor it is the last shown bar.
    int get_CursorPos() const { return cursor == -1 ? last - first : cursor; }
    bool is_AtEnd() const { return atEnd; }
    eTimePeriod_T get_Period() const { return PERIOD_DAY; }
    std::int64_t get_Int64Value(int i, const std::wstring& key) const {
        // An unknown key or an index outside the data, including -1 from the cursor lookup, yields
        // the mark for no value instead of reading outside the vector.
        if (key != L"ShiJian" || i < 0 || i >= get_Count()) return INT64_MAX;
        return times[static_cast<std::size_t>(i)];
    }
};

// Makes the same 120 weekday bars on each run, beginning on Wednesday 1 November 2023. The loop
// ends by the number of bars and not of days, as weekends are passed over but holidays are not, so
// Monday 1 January 2024 is a bar.
FakeBars dailyBars() {
    FakeBars bars;
    std::tm tm{};
    tm.tm_year = 2023 - 1900;
    tm.tm_mon = 10;
    tm.tm_mday = 1;
    tm.tm_isdst = -1;
    std::int64_t t = std::mktime(&tm);
    int price = 1200;
    for (int i = 0; bars.times.size() < 120; ++i, t += 86400) {
        std::tm day{};
        const std::time_t tt = static_cast<std::time_t>(t);
        localtime_r(&tt, &day);
        if (day.tm_wday == 0 || day.tm_wday == 6) continue;
        const int n = static_cast<int>(bars.times.size());
        // Gives a move between -11 and 11 that varies from bar to bar without random numbers. Bar
        // 0 moves by -11, from 1200 to 1189, and bar 1 by 3. A bar opens at the previous close, so
        // rising and falling candles both occur.
        const int move = ((n * 37) % 23) - 11;
        bars.times.push_back(t);
        bars.open.push_back(price);
        price += move;
        bars.close.push_back(price);
        // The wick adds 0 to 8 above the body here and 0 to 7 below it on the next line, so high
        // and low always enclose open and close.
        bars.high.push_back(std::max(bars.open.back(), price) + (n * 7) % 9);
        bars.low.push_back(std::min(bars.open.back(), price) - (n * 5) % 8);
    }
    // The first 100 bars are shown, up to 19 March 2024. April stays out of view, which leaves
    // January as the one quarter start that the separator check can find.
    bars.first = 0;
    bars.last = 99;
    bars.slots = 100;
    bars.atEnd = false;
    return bars;
}

// A real window whose content a test supplies as a function. Without a painter, or when no canvas
// is to be had, the message goes to the base class and does not count as a paint.
class ChartWindow : public plat::Window {
public:
    std::function<void(plat::Canvas&, const plat::Rect&)> painter;
    int paints = 0;
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == plat::WM_PAINT && painter) {
            if (plat::Canvas* dc = paintCanvas()) {
                // The update rectangle is far larger than the windows used here, so the code under
                // test cannot skip parts as lying outside it.
                painter(*dc, {0, 0, 10000, 10000});
                // Counted after the painter has returned, so a waiting repaint() does not go on
                // before the labels and pixels are there.
                ++paints;
                return 0;
            }
        }
        return plat::Window::handleMessage(m);
    }
    // Repaints the whole window and waits until it was painted.
    bool repaint() {
        // The count is taken before the window is invalidated; taken afterwards, it could already
        // include the new paint, and the wait would not end on it.
        const int before = paints;
        invalidate(true);
        return testkit::pumpUntil([&] { return paints > before; });
    }
    // Destroys the window while the object is still a ChartWindow. In the base destructor, painter
    // would be gone and messages would no longer reach this handleMessage.
    ~ChartWindow() override { destroy(); }
};

class AxisPaintTest : public ::testing::Test {
protected:
    void SetUp() override { testkit::uiApp(); }
    // As a member of the fixture it exists before SetUp runs and outlives the windows that the
    // test bodies create.
    testkit::UiHome home_;
};

// A candle chart with its time axis: the picture a K-line pane shows.
void paintCandles(plat::Canvas& dc, const plat::Rect& chart, const FakeBars& bars, float body, int gap) {
    dc.fillRect({0, 0, 2000, 2000}, IGetColor(L"BeiJingYanSe"));
    // The price range of the shown bars sets the scale. The start values suit positive prices
    // below 1 << 30, which the fake bars have.
    int hi = 0, lo = 1 << 30;
    for (int i = bars.first; i <= bars.last; ++i) hi = std::max(hi, bars.high[i]), lo = std::min(lo, bars.low[i]);
    // Maps the highest price to 10 rows below the chart's top and the lowest to 10 rows above its
    // bottom. The max with 1 avoids a division by zero when the shown prices are equal.
    auto row = [&](int v) { return chart.top + 10 + (hi - v) * (chart.height() - 20) / std::max(hi - lo, 1); };
    for (int i = bars.first; i <= bars.last; ++i) {
        // The slot counts from the first shown bar. The same bar_CenterX is used for the expected
        // separator column, so candles and axis marks line up.
        const int x = static_cast<int>(bar_CenterX(chart.left, body, gap, i - bars.first));
        const bool up = bars.close[i] >= bars.open[i];
        const plat::Color c = IGetColor(up ? L"K-ShangZhangYanSe" : L"K-XiaDieYanSe");
        dc.setPen({plat::PenStyle::Solid, 0, c});
        dc.line(x, row(bars.high[i]), x, row(bars.low[i]));
        const int half = static_cast<int>(body) / 2;
        // The + 1 on the right makes the width odd around the centre, for example 3 + 1 + 3 for a
        // body of 7. The + 1 at the bottom leaves a bar with equal open and close one row high
        // instead of empty.
        const plat::Rect candle{x - half, row(std::max(bars.open[i], bars.close[i])), x + half + 1,
                                row(std::min(bars.open[i], bars.close[i])) + 1};
        if (up) {
            // A rising candle is hollow: the fill with the background colour wipes the part of the
            // wick inside the body before the frame is drawn, so it has to come after the wick.
            dc.fillRect(candle, IGetColor(L"BeiJingYanSe"));
            dc.frameRect(candle, c);
        } else {
            dc.fillRect(candle, c);
        }
    }
    dc.setPen({plat::PenStyle::Solid, 0, IGetColor(L"BianKuangYanSe")});
    dc.line(chart.left, chart.bottom, chart.right, chart.bottom);
}

TEST_F(AxisPaintTest, KLineTimeAxisWithSeparatorsGridAndCursorLabel) {
    ChartWindow window;
    ASSERT_TRUE(window.create(nullptr, plat::Rect::fromSize(0, 0, 900, 380), plat::ws::Frameless | plat::ws::Visible));
    FakeBars bars = dailyBars();
    // The quarter month is shared between axes and outlives a test. If another test had left it at
    // January's quarter, this chart would get no separator.
    xaxis::lastQuarterMonth() = 0;
    CX_Coordinate<FakeBars> axis(&window, &bars, 0x1001);
    const plat::Rect chart{40, 10, 840, 340};
    // The axis gets the chart's rectangle and places its own strip below it, which is why
    // axis_rect starts at the chart's bottom, 340.
    axis.set_Rect(chart);
    ASSERT_GT(axis.get_AxisHeight(), 7);
    EXPECT_EQ(axis.axis_rect.top, 340);
    float body = 0;
    int gap = 0;
    calc_BarWidth(bars.atEnd, body, gap, chart.width(), bars.slots);
    window.painter = [&](plat::Canvas& dc, const plat::Rect& update) {
        // paintCandles fills the whole background first, so the axis and the grid lines must
        // follow it or they would be wiped out.
        paintCandles(dc, chart, bars, body, gap);
        axis.Paint(dc, update);
        axis.draw_GridLines(dc);
    };
    // Painting is what builds labels and separators here; the checks below would find them empty
    // without it.
    ASSERT_TRUE(window.repaint());
    ASSERT_FALSE(axis.labels.empty());
    EXPECT_EQ(axis.labels.front().text, L"23/11/01");
    // January 2024 begins a quarter: a separator at the last bar of December.
    ASSERT_EQ(axis.separators.size(), 1u);
    const int sep = axis.separators[0].x;
    // Finds the first bar of 2024, as tm_year counts from 1900. That is bar 43, Monday 1 January,
    // so the separator belongs to bar 42, Friday 29 December.
    const int janIndex = static_cast<int>(
        std::find_if(bars.times.begin(), bars.times.end(),
                     [](std::int64_t t) {
                         std::tm d{};
                         const std::time_t tt = static_cast<std::time_t>(t);
                         localtime_r(&tt, &d);
                         return d.tm_year == 124;
                     }) -
        bars.times.begin());
    // Uses the bar width that the axis worked out for itself, not the local body and gap that
    // served for the candles.
    EXPECT_EQ(sep, static_cast<int>(bar_CenterX(chart.left, axis.body, axis.gap, janIndex - 1)));
    // Grid flag 0x1001: dotted lines at the labels and at the quarter separator.
    auto shot = window.grab();
    const int labelX = axis.labels[1].x;
    // Picks a row that has a dot. Dots stand on each third row starting two below the chart's top,
    // and the formula steps up from the last row to the nearest of them. Here 339 - 12 = 327
    // divides by 3, so it is row 339 itself. The mask leaves the 24 colour bits for the
    // comparison.
    EXPECT_EQ(shot.pixelColor(labelX, chart.bottom - 1 - ((chart.bottom - 1 - (chart.top + 2)) % 3)),
              IGetColor(L"BianKuangYanSe") & 0xFFFFFF)
        << "dotted label line";

    // The cursor label follows the mouse and stays inside the strip.
    axis.on_MouseMove(835, 200);
    // Centred at 835 the label would pass the strip's right edge at 840, so it is pushed back. The
    // stored rectangle reaches 2 pixels further than the strip, hence the subtraction.
    EXPECT_EQ(axis.last_label_rect.right - 2, axis.axis_rect.right);
    axis.on_MouseMove(400, 200);
    EXPECT_LT(axis.last_label_rect.left, 400);
    EXPECT_GT(axis.last_label_rect.right, 400);
    // Two pixels in from the left is still within the first bar's place, so its own time comes
    // back.
    EXPECT_EQ(axis.get_TimeAt(chart.left + 2), bars.times[0]);
    shot = window.grab();
    // Folder and file name are simply joined, so the folder macro has to end with a separator.
    ASSERT_TRUE(shot.save(std::string(CHART_SHOT_DIR) + "chart_kline_time_axis.png"));
}

TEST_F(AxisPaintTest, KeyboardCursorBeyondTheDataShowsTheBarBeforeTheFirstShown) {
    ChartWindow window;
    ASSERT_TRUE(window.create(nullptr, plat::Rect::fromSize(0, 0, 900, 380), plat::ws::Frameless));
    FakeBars bars = dailyBars();
    // 140 places in 800 pixels are less than 6 pixels each, so the columns 800 and 805 fall near
    // place 138, beyond the 120 bars.
    bars.slots = 140;  // room beyond the last bar
    bars.last = 119;
    CX_Coordinate<FakeBars> axis(&window, &bars);
    axis.set_Rect({10, 10, 810, 340});
    axis.key_driven = true;
    // The bar before the first shown one would be index -1, for which there is no time.
    EXPECT_EQ(axis.get_TimeAt(800), INT64_MAX) << "first bar shown: no label";
    // The axis reads the data through its pointer at the time of the call, so the change takes
    // effect without a repaint or a new set_Rect.
    bars.first = 10;
    bars.last = 119;
    EXPECT_EQ(axis.get_TimeAt(805), bars.times[9]);
}

// An axis works without a window as far as labels and times are concerned. The second axis has a
// strip of 500 pixels, wide enough for labels, so its failure comes from the missing data alone.
TEST_F(AxisPaintTest, NarrowStripOrNoDataGivesNoLabels) {
    FakeBars bars = dailyBars();
    CX_Coordinate<FakeBars> axis(nullptr, &bars);
    axis.set_Rect({0, 0, 11, 100});
    EXPECT_FALSE(axis.calc_Labels());
    EXPECT_TRUE(axis.labels.empty());
    CX_Coordinate<FakeBars> none(nullptr, nullptr);
    none.set_Rect({0, 0, 500, 100});
    EXPECT_FALSE(none.calc_Labels());
    EXPECT_EQ(none.get_TimeAt(10), INT64_MAX);
}

// The minute data of a time-share chart, as the time axis reads it.
struct FakeMinutes {
    // The axis takes its layout from the sessions and the day ranges. The bar interface below is
    // there for the template to compile against and reports no bars.
    std::vector<st_OpenInterval> sessions;
    std::vector<st_DayRange> days;
    std::vector<st_OpenInterval> get_OpenIntervals() const { return sessions; }
    // Leaves the output as it is when no days are set, so the axis sees no ranges and lays out a
    // single day.
    void get_ShowDayRanges(std::vector<st_DayRange>& out) const {
        if (!days.empty()) out = days;
    }
    int get_FirstIndex() const { return 0; }
    int get_LastIndex() const { return -1; }
    int get_ShowCount() const { return 0; }
    int get_Count() const { return 0; }
    int get_CursorPos() const { return -1; }
    bool is_AtEnd() const { return true; }
    eTimePeriod_T get_Period() const { return PERIOD_TIMESHARE; }
    std::int64_t get_Int64Value(int, const std::wstring&) const { return INT64_MAX; }
};

TEST_F(AxisPaintTest, TimeShareAxisFollowsTheDayCountAndPaintsBreakLines) {
    ChartWindow window;
    ASSERT_TRUE(window.create(nullptr, plat::Rect::fromSize(0, 0, 520, 300), plat::ws::Frameless | plat::ws::Visible));
    FakeMinutes minutes;
    minutes.sessions = {{930, 1130, 0}, {1300, 1500, 0}};
    CTimeChartXCoordinateMgr<FakeMinutes> axis(&window, &minutes);
    // The time-share axis starts with its cursor label off, so a chart that wants it has to turn
    // it on.
    EXPECT_FALSE(axis.cursor_label_on);
    const plat::Rect chart{20, 10, 500, 260};
    axis.set_Rect(chart);
    window.painter = [&](plat::Canvas& dc, const plat::Rect& update) {
        dc.fillRect({0, 0, 2000, 2000}, IGetColor(L"BeiJingYanSe"));
        dc.setPen({plat::PenStyle::Solid, 0, IGetColor(L"TimeBianKuangYanSe")});
        dc.line(chart.left, chart.bottom, chart.right, chart.bottom);
        axis.Paint(dc, update);
        axis.draw_GridLines(dc, IGetColor(L"BianKuangYanSe"));
    };
    ASSERT_TRUE(window.repaint());
    EXPECT_EQ(axis.days_shown, 1);
    // 480 pixels for 240 minutes give half-hour steps, nine labels as in the stock-day test. Entry
    // 4 is 11:30 at 20 + 240 = 260. The fatal assertion protects the indexing that follows.
    ASSERT_EQ(axis.labels.size(), 9u);
    EXPECT_EQ(axis.labels[4].text, L"11:30");
    EXPECT_TRUE(axis.labels[4].noon_break);
    const auto shot = window.grab();
    // The noon break is a solid line.
    const int x = axis.labels[4].x;
    for (int y : {chart.top + 1, chart.top + 50, chart.bottom - 2})
        EXPECT_EQ(shot.pixelColor(x, y), IGetColor(L"T-WuJianXiuPanXianYanSe") & 0xFFFFFF) << y;
    // The strip is given by its left and right edges, 20 and 500, not by left and width; where the
    // left edge is 0 the two look the same.
    EXPECT_EQ(axis.get_TimeAt(chart.left), time_AtColumn(minutes.sessions, {20, 500, 6}, 20));

    minutes.days = {{20240506093000000LL, 20240506150000000LL}, {20240507093000000LL, 20240507150000000LL}};
    // A new paint is needed for the axis to take up the changed days. It then replaces the
    // single-day labels, and the front one becomes the date of the first day.
    ASSERT_TRUE(window.repaint());
    EXPECT_EQ(axis.days_shown, 2);
    EXPECT_EQ(axis.labels.front().text, L"05/06");
}

TEST_F(AxisPaintTest, ValueTicksKeepLabelsInsideTheStrip) {
    plat::Image image(120, 200);
    plat::Canvas dc(image);
    // A background of 0 makes a pixel that nothing has drawn on recognisable as 0 in the last
    // check.
    dc.fillRect({0, 0, 120, 200}, 0);
    CY_CoordinateView view;
    view.set_Rect(20, 10, 100, 190);
    std::vector<stAxisTick> ticks(3);
    // The end ticks lie on the first and the last row of the strip, 10 and 189, where a label
    // centred on its tick would stick out by half its height.
    ticks[0].y = 10, ticks[0].text = L"12.40", ticks[0].colour = IGetColor(L"ShangZhangYanSe");
    ticks[1].y = 100, ticks[1].text = L"11.20", ticks[1].colour = IGetColor(L"PingPanYanSe");
    ticks[2].y = 189, ticks[2].text = L"10.00", ticks[2].colour = IGetColor(L"XiaDieYanSe");
    view.Paint(dc, {0, 0, 120, 200}, ticks, kPainterLineColour);
    const plat::Color line = IGetColor(L"BianKuangYanSe") & 0xFFFFFF;
    // Tick lines stay on their true rows at the strip's left edge.
    for (const auto& t : ticks) EXPECT_EQ(image.pixelColor(22, t.y), line) << t.y;
    // Nothing is drawn outside the strip.
    for (int y : {5, 195}) EXPECT_EQ(image.pixelColor(60, y), 0u) << y;
}

// Rows 24 pixels apart from the strip's top edge to its bottom edge, as the
// time-share's axes have them: the end labels, moved inside the strip, keep
// their text, and no two labels stand nearer than a line of text.
TEST_F(AxisPaintTest, ValueLabelsMovedInFromTheEndsDoNotCrowdTheirNeighbours) {
    struct Case {
        const char* what;
        int top;
        // From 10 to 202 there are eight steps of 24, so the last tick is on the bottom edge. With
        // the bottom at 214 the last tick is again at 202, now 12 pixels short of the edge.
        int bottom;
    } cases[] = {{"rows from edge to edge", 10, 202}, {"rows short of the bottom edge", 10, 214}};
    for (const Case& c : cases) {
        plat::Image image(140, 240);
        plat::Canvas dc(image);
        dc.fillRect({0, 0, 140, 240}, 0);
        CY_CoordinateView view;
        view.set_Rect(20, c.top, 120, c.bottom);
        std::vector<stAxisTick> ticks;
        for (int y = c.top, k = 0; y <= c.bottom; y += 24, ++k) {
            stAxisTick t;
            t.y = y;
            t.text = L"2." + std::to_wstring(10 + k) + L"%";
            t.colour = plat::rgb(200, 40 + 10 * k, 40);  // one colour per label, to find its ink
            ticks.push_back(t);
        }
        view.Paint(dc, {0, 0, 140, 240}, ticks, kPainterLineColour);
        // The text is measured in the font set here, as the font that Paint leaves selected in the
        // canvas is not relied upon. The height serves as the least distance of two labels. The
        // neighbour check at the end compares sums of first and last ink row, which are twice the
        // centre, with twice the height, so no half pixel is lost.
        dc.setFont(qvtheme::font(L"ZuoBiaoKeDuoZiTi"));
        const int height = dc.textExtent(ticks[0].text).cy;
        // The rows each label's ink covers; none for a label without text.
        std::vector<std::pair<int, int>> ink;
        for (const auto& t : ticks) {
            // Scans for rows with a pixel in exactly this label's colour. Columns start at 30 to
            // pass the tick lines at the left edge, and one hit is enough for a row. A label that
            // was left out keeps first at -1 and gets no entry, so ink can be shorter than ticks.
            int first = -1, last = -1;
            for (int y = 0; y < 240; ++y)
                for (int x = 30; x < 120; ++x)
                    if (image.pixelColor(x, y) == (t.colour & 0xFFFFFF)) {
                        if (first < 0) first = y;
                        last = y;
                        break;
                    }
            if (first >= 0) ink.push_back({first, last});
        }
        ASSERT_GE(ink.size(), 2u) << c.what;
        const auto& top = ticks.front();
        const auto& bottom = ticks.back();
        // The ink must start within one line of the top tick, so this also fails when the top
        // label was left out and the first ink belongs to a lower one.
        EXPECT_TRUE(ink.front().first >= c.top && ink.front().first < top.y + height) << c.what << ": the top label";
        // Applies when the tick is within half a line of the edge and its label has to move up. It
        // holds in the first case; in the second, half a line would have to exceed 12 pixels.
        if (bottom.y > c.bottom - height / 2) {
            EXPECT_GT(ink.back().second, c.bottom - height) << c.what << ": the bottom label";
        }
        // No two labels nearer than a line of text, centre to centre.
        for (std::size_t i = 1; i < ink.size(); ++i)
            EXPECT_GE(ink[i].first + ink[i].second - ink[i - 1].first - ink[i - 1].second, 2 * height)
                << c.what << ": labels " << i - 1 << " and " << i;
    }
}

// Time labels at either end of the strip keep their whole text inside it.
TEST_F(AxisPaintTest, TimeLabelsAtTheStripsEndsKeepTheirWholeText) {
    struct Case {
        const char* axis;
        // The strip is 200 pixels wide, so 199 is its last column. A label centred there, or on
        // column 0 or 1, would have about half its text outside.
        int column;  // the label's tick, from the strip's left edge
    };
    const plat::Rect strip{20, 10, 220, 40};
    for (const Case c : {Case{"kline", 1}, Case{"kline", 199}, Case{"timeshare", 0}, Case{"timeshare", 199}}) {
        plat::Image image(240, 50);
        plat::Canvas dc(image);
        dc.fillRect({0, 0, 240, 50}, 0);
        CX_CoordinateView kline;
        CTimeChartXCoordinateView timeshare;
        // The cast gives both branches of the conditional the base type. Two different view
        // classes have no common type of their own, and a reference to the base keeps the call on
        // the real object.
        CAxisDraw& view = std::string(c.axis) == "kline" ? static_cast<CAxisDraw&>(kline) : timeshare;
        view.set_Rect(strip.left, strip.top, strip.right, strip.bottom);
        std::vector<stAxisTick> labels(1);
        labels[0].x = strip.left + c.column;
        labels[0].text = L"06/21";
        view.Paint(dc, {0, 0, 240, 50}, labels, kPainterLineColour);
        dc.setFont(qvtheme::font(L"ZuoBiaoKeDuoZiTi"));
        // The ink is compared with three quarters of this measured width, since glyphs do not fill
        // it to the edges. For a width of 40 that asks for 30 pixels, while a label cut in half
        // would leave about 20.
        const int width = dc.textExtent(labels[0].text).cx;
        const plat::Color text = IGetColor(L"ZuoBiaoYanSe") & 0xFFFFFF;
        // Finds the outermost columns with text colour, beginning 6 rows below the strip's top to
        // keep the tick marks out of the search.
        int first = -1, last = -1;
        for (int x = 0; x < 240; ++x)
            for (int y = strip.top + 6; y < 50; ++y)
                if (image.pixelColor(x, y) == text) {
                    if (first < 0) first = x;
                    last = x;
                }
        ASSERT_GE(first, 0) << c.axis << " at " << c.column;
        EXPECT_GE(first, strip.left) << c.axis << " at " << c.column;
        EXPECT_LT(last, strip.right) << c.axis << " at " << c.column;
        // The whole text, not the half left of a cut.
        EXPECT_GE(last - first + 1, width * 3 / 4) << c.axis << " at " << c.column;
    }
}

// A long first label moved in from the strip's left end reaches the next
// label: the first keeps its whole text and the next is left out (its tick
// stays), not drawn over it.
TEST_F(AxisPaintTest, ALabelMovedInFromTheEndLeavesOutTheNextItReaches) {
    // Paints into a fresh image of the same size and background, so two results differ only
    // through the labels given.
    auto paint = [](std::vector<stAxisTick> labels) {
        plat::Image image(240, 50);
        plat::Canvas dc(image);
        dc.fillRect({0, 0, 240, 50}, 0);
        CX_CoordinateView view;
        view.set_Rect(20, 10, 220, 40);
        view.Paint(dc, {0, 0, 240, 50}, labels, kPainterLineColour);
        return image;
    };
    std::vector<stAxisTick> labels(2);
    // The tick is one pixel inside the strip, so ten characters centred on it must move right,
    // where they reach the tick at 50 of the second label.
    labels[0].x = 21, labels[0].text = L"2026/06/15";
    labels[1].x = 50, labels[1].text = L"19";
    const plat::Image both = paint(labels);
    // Serves as the reference: if the second label's text were drawn at all, the two images would
    // differ below the ticks.
    const plat::Image alone = paint({labels[0]});
    // Below the ticks, the text band is the first label's alone.
    for (int x = 0; x < 240; ++x)
        for (int y = 10 + 5 + 2; y < 50; ++y) ASSERT_EQ(both.pixelColor(x, y), alone.pixelColor(x, y)) << x << "," << y;
    // Row 12 lies in the band of the tick marks, above the rows compared before, so it shows the
    // second label's tick without its text.
    EXPECT_EQ(both.pixelColor(50, 12), IGetColor(L"BianKuangYanSe") & 0xFFFFFF);
}

TEST(GraphFrame, FourEdgesInThePenColour) {
    plat::Image image(60, 40);
    plat::Canvas dc(image);
    dc.fillRect({0, 0, 60, 40}, 0);
    const plat::Color red = plat::rgb(200, 30, 30);
    // The four numbers are edges, not a size: the right line is on column 50 and the bottom line
    // on row 30, both drawn inclusively, as the points below check.
    draw_GraphFrame(dc, red, 5, 5, 50, 30);
    for (const plat::Point p : {plat::Point{20, 5}, plat::Point{5, 20}, plat::Point{50, 20}, plat::Point{20, 30}})
        EXPECT_EQ(image.pixelColor(p.x, p.y), red) << p.x << "," << p.y;
    // The frame is an outline and leaves its inside untouched.
    EXPECT_EQ(image.pixelColor(20, 20), 0u);
}

}  // namespace
