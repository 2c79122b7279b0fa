// The indicator view: series from the formula outputs, rows and columns,
// the hit test, the status text, and every line style painted.
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graph_basic_data.h"
#include "indicator_series.h"
#include "kline_fixture.h"
#include "quantcore/language/data_array.h"
#include "quantcore/language/result_item.h"
#include "self_graph_data.h"
#include "self_graph_view.h"
#include "theme.h"
#include "trade_marks.h"
#include "ui/canvas.h"
#include "ui/image.h"

namespace {

// Builds a series holding just a style and values, one point per value in bar order. Rows and
// columns keep their defaults, so a test has to run place_SeriesRows or place_SeriesColumns before
// it reads x or y.
stSeriesItem series(std::vector<double> values, int style = SERIES_LINE) {
    stSeriesItem s;
    s.style = style;
    for (double v : values) {
        stSeriesPoint p;
        p.value = v;
        s.points.push_back(p);
    }
    return s;
}

// Chosen for easy arithmetic: values 0 to 10 on 100 rows make 10 rows per unit, and body 5 plus
// gap 5 make 10 pixels per bar. Bar k therefore stands at x = 10k + 2, that is 2, 12, 22.
stViewMapping mapping100() {
    stViewMapping m;
    m.area = {0, 0, 100, 100};
    m.body = 5;
    m.gap = 5;
    m.high = 10;
    m.low = 0;
    return m;
}

TEST(IndicatorSeries, WidthsOfTheWidthByte) {
    // A positive byte is the width plus one, so 4 draws 3 pixels and 2 draws 1. Zero and negative
    // bytes pass through unchanged; EveryLineStylePainted relies on -2 staying negative to keep
    // its padding outputs out of the series.
    const std::pair<int, int> cases[] = {{0, 0}, {2, 1}, {4, 3}, {16, 15}, {-2, -2}, {3, 2}, {-3, -3}};
    for (const auto& [byte, width] : cases) EXPECT_EQ(series_Width(byte), width) << byte;
}

TEST(IndicatorSeries, RowsForValuesMissingValuesLogAndFlatRanges) {
    stViewMapping m = mapping100();
    std::vector<stSeriesItem> list = {series({kEmptyDouble, 0, 5, 10})};
    place_SeriesRows(list, m, true);
    const auto& p = list[0].points;
    EXPECT_EQ(p[0].y, -1) << "a late start has no row";
    // The half row taken off before truncation vanishes at the low end: trunc(0 - 0.5) is 0, so
    // the lowest value sits on the area's bottom, 100. At the high end trunc(99.5) is 99, which
    // gives row 1.
    EXPECT_EQ(p[1].y, 100);
    EXPECT_EQ(p[2].y, 51);  // 100 - trunc(50 - 0.5)
    EXPECT_EQ(p[3].y, 1);

    m.low = m.high = 4;  // all values equal: the middle row
    list = {series({4, 4})};
    place_SeriesRows(list, m, true);
    // With high equal to low there is no scale to divide by. Series go to the middle row here,
    // while view_Row of the view base answers the bottom row for the same kind of range.
    EXPECT_EQ(list[0].points[0].y, 50);

    // On a log scale from 1 to 100 the value 10 is halfway, as log10 runs 0, 1, 2, hence row 50.
    // Zero and negative values have no logarithm and get -1, the same mark as a missing value.
    m.log = true;
    m.high = 100;
    m.low = 1;
    list = {series({0, -5, 10})};
    place_SeriesRows(list, m, false);
    EXPECT_EQ(list[0].points[0].y, -1);
    EXPECT_EQ(list[0].points[1].y, -1);
    EXPECT_EQ(list[0].points[2].y, 50);

    m.high = kEmptyDouble;  // no usable range: rows stay
    // The 50 checked next is left over from the previous call: an unusable range neither
    // recomputes rows nor resets them to -1. Keep the two calls in this order, on the same list.
    place_SeriesRows(list, m, false);
    EXPECT_EQ(list[0].points[2].y, 50);
}

TEST(IndicatorSeries, ShiftMovesColumnsRight) {
    stViewMapping m = mapping100();
    stSeriesItem s = series({1, 2, 3});
    // The points need a row first, because place_SeriesColumns skips a point whose y is -1.
    for (auto& p : s.points) p.y = 10;
    place_SeriesColumns(s, m);
    EXPECT_EQ(s.points[0].x, 2);
    EXPECT_EQ(s.points[2].x, 22);
    // A shift counts bars, not pixels: 3 bars of 10 pixels move the first point from 2 to 32.
    s.shift = 3;
    place_SeriesColumns(s, m);
    EXPECT_EQ(s.points[0].x, 32);
    s.points[1].y = -1;
    // An impossible column as a marker: if it is still -77 after the call, the point was left
    // untouched, not given some other default.
    s.points[1].x = -77;
    place_SeriesColumns(s, m);
    EXPECT_EQ(s.points[1].x, -77) << "a point without row gets no column";
}

TEST(IndicatorSeries, HitTestByStyle) {
    const stViewMapping m = mapping100();
    // A flat line on row 50 across four bars.
    std::vector<stSeriesItem> list = {series({5, 5, 5, 5})};
    place_SeriesRows(list, m, true);
    // Starts at -1 so that the later check for 0 proves the hit test wrote the index of the
    // series. The return value is the bar, or -1 for a miss.
    int n = -1;
    // Column 12 belongs to bar 1, since 12 / 10 = 1. Column 95 further down would be bar 9, beyond
    // the 4 bars passed in: the strict test rejects it, the bar-only test ignores the row and
    // limits the result to bar 3.
    EXPECT_EQ(hit_SeriesAt(list, m, 4, 12, 52, false, n), 1) << "2 pixels off the line";
    EXPECT_EQ(n, 0);
    EXPECT_EQ(hit_SeriesAt(list, m, 4, 12, 54, false, n), -1) << "4 pixels off";
    EXPECT_EQ(hit_SeriesAt(list, m, 4, 95, 50, false, n), -1) << "beyond the shown bars";
    EXPECT_EQ(hit_SeriesAt(list, m, 4, 95, 0, true, n), 3) << "bar only: limited to the last bar";
    EXPECT_EQ(hit_SeriesAt(list, m, 0, 12, 50, false, n), -1);
    list[0].style = SERIES_LINESTICK;
    EXPECT_EQ(hit_SeriesAt(list, m, 4, 12, 50, false, n), -1) << "LINESTICK is never hit";
    // The rows placed above stay valid while the style changes in place. A volume stick reaches
    // from its value's row down to the bottom of the area, so row 80 lies inside it and row 40
    // above it.
    list[0].style = SERIES_VOLSTICK;
    EXPECT_EQ(hit_SeriesAt(list, m, 4, 12, 80, false, n), 1) << "inside the stick";
    EXPECT_EQ(hit_SeriesAt(list, m, 4, 12, 40, false, n), -1) << "above it";
    // The same point hit bar 1 two checks earlier, so only the drawing flag can cause this miss.
    list[0].drawing = true;
    EXPECT_EQ(hit_SeriesAt(list, m, 4, 12, 80, false, n), -1) << "drawing outputs are skipped";
}

TEST(IndicatorSeries, StatusTexts) {
    // Code 0 gives no text whatever the engine says. Codes 102 and 113 have fixed texts built from
    // the formula name, with the engine text ignored; a code without such a text, like 7, passes
    // the engine text through.
    EXPECT_EQ(make_StatusText(L"KDJ", 0, L"x"), L"");
    EXPECT_EQ(make_StatusText(L"KDJ", 102, L"x"), L"KDJ指标,不能用于当前分析周期!");
    EXPECT_EQ(make_StatusText(L"DMI", 113, L"x"), L"DMI指标,需要数据2，请点击使用品种叠加功能!");
    EXPECT_EQ(make_StatusText(L"KDJ", 7, L"engine text"), L"engine text");
}

TEST(TradeMarks, RulePricesAndShapes) {
    struct Case {
        int rule;
        double price;
    };
    // open 10, high 13, low 9, close 11
    const Case cases[] = {{0, 11.0}, {1, 10}, {2, 13}, {3, 9}, {4, 11}, {5, 11.0}, {6, 10}, {9, 11}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(trade_RulePrice(c.rule, 10, 13, 9, 11), c.price) << c.rule;
    EXPECT_FALSE(trades_NextBar(4));
    EXPECT_TRUE(trades_NextBar(5));
    EXPECT_EQ(trade_Signal(L"ENTERLONG"), 0);
    EXPECT_EQ(trade_Signal(L"EXITSHORT"), 3);
    // Signal names are matched with their case, and an unknown name gives -1.
    EXPECT_EQ(trade_Signal(L"enterlong"), -1);
    // The up arrow's tip stands e above its centre; the centre 7 below the low.
    const auto up = signal_Shape(0, 50, 107);
    ASSERT_EQ(up.size(), 7u);
    // For centre row 107 the tip is on row 101, so e is 6 here. Signal 2 is a triangle of three
    // points, and an unknown signal has no points at all, which leaves nothing to paint.
    EXPECT_EQ(up[0], (plat::Point{50, 101}));
    EXPECT_EQ(signal_Shape(2, 50, 50).size(), 3u);
    EXPECT_TRUE(signal_Shape(7, 50, 50).empty());
}

TEST(TradeMarks, TradePriceOfTheNextBarStandsOneBarRight) {
    stViewMapping m = mapping100();
    stSeriesItem s = series({5, kEmptyDouble, 5});
    s.formula_kind = 2;
    // Rule 6 is 1 + 5: the price of rule 1, traded on the next bar. That is why the pointer stands
    // one bar, 10 pixels, right of its own point.
    s.trade_price_rule = 6;
    s.points[0].trade_price = 6;
    std::vector<stSeriesItem> list = {s};
    place_SeriesRows(list, m, true);
    place_SeriesColumns(list[0], m);
    EXPECT_GE(list[0].points[0].trade_y, 0);
    EXPECT_EQ(list[0].points[0].trade_x, list[0].points[0].x + 10);
    EXPECT_EQ(list[0].points[1].y, -1);
    EXPECT_EQ(list[0].points[2].trade_y, -1) << "no trade price, no pointer";
}

class IndicatorViewTest : public klinetest::ChartFixture {};

// Results of a run made by hand: one output per line style.
struct HandMadeOutputs {
    // The arrays and items own the data; pointers is only the view of them that cal_excute_result
    // takes. Entry k of each vector belongs to the same output. The raw pointers survive growth of
    // the vectors because the objects live on the heap.
    std::vector<std::unique_ptr<CDataArray>> arrays;
    std::vector<std::unique_ptr<CFormulaResultItem>> items;
    std::vector<CFormulaResultItem*> pointers;
    // The value function is called for every index from 0 to size - 1, also for those before
    // begin. A colour of -1 means none, so the view gives the output a palette colour.
    void add(const std::wstring& name, int style, int width_byte, std::function<float(int)> value, int size, int begin,
             int colour = -1) {
        auto a = std::make_unique<CDataArray>(size, begin);
        for (int i = 0; i < size; ++i) a->m_pData[i] = value(i);
        auto item = std::make_unique<CFormulaResultItem>();
        item->m_strName = name;
        item->m_nStyle = static_cast<std::int8_t>(style);
        // The width byte travels in m_nOffset; build_Series turns it into a pixel width by the
        // rule of series_Width.
        item->m_nOffset = static_cast<std::int8_t>(width_byte);
        item->m_nColor = colour;
        // The raw pointer must be taken before the array is moved into the vector below, as the
        // moved unique_ptr is null afterwards.
        item->m_pData = a.get();
        pointers.push_back(item.get());
        arrays.push_back(std::move(a));
        items.push_back(std::move(item));
    }
};

TEST_F(IndicatorViewTest, MacdOfTheWalkBuildsThreeSeriesOverTheShownBars) {
    auto bars = loadBars(120);
    CSelfGraph_Data macd(nullptr, bars.get());
    macd.change_Formula(L"MACD", L"");
    ASSERT_TRUE(macd.compute_Data(DATA_LOADED));
    CSelfGraph_View<CSelfGraph_Data> view(&macd);
    view.set_Rect(0, 0, 800, 200);
    double high = 0, low = 0;
    // The view does not fetch the range itself here: it has to be set before build_Series, which
    // needs it to turn values into rows.
    macd.get_ValueRange(high, low);
    view.set_Range(high, low);
    ASSERT_TRUE(view.build_Series());
    const auto& list = view.get_Series();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2].name, L"MACD");
    EXPECT_EQ(list[2].style, SERIES_COLORSTICK);
    for (const auto& s : list) {
        EXPECT_EQ(static_cast<int>(s.points.size()), 120) << "one point per shown bar";
        for (const auto& p : s.points) {
            EXPECT_GE(p.y, view.get_DrawRect().top - 1);
            EXPECT_LE(p.y, view.get_DrawRect().bottom);
        }
    }
    EXPECT_EQ(list[0].colour, view.palette[0]) << "an output without colour takes palette colour k";
    EXPECT_EQ(list[1].colour, view.palette[1]);
    EXPECT_EQ(view.get_SeriesName(1), L"DEA");
    EXPECT_EQ(view.get_SeriesName(7), L"");
    // Not dirty: nothing to do.
    EXPECT_TRUE(view.build_Series());
    EXPECT_FALSE(view.dirty);
}

// One output per line style, each in a cell of its own: the picture shows
// every style as a chart shows it.
TEST_F(IndicatorViewTest, EveryLineStylePainted) {
    auto bars = loadBars(60);
    // Outputs cover 300 bars of which the last 60 are shown, so index 240 is the first shown bar.
    // The first style starts at 250 and must therefore show its first point at position 10.
    const int size = 300;
    const int styles[] = {SERIES_LINE,     SERIES_STICK,    SERIES_COLORSTICK, SERIES_VOLSTICK,
                          SERIES_LINESTICK, SERIES_CROSSDOT, SERIES_CIRCLEDOT,  SERIES_POINTDOT,
                          SERIES_LINEDASH,  SERIES_LINEDOT,  SERIES_LINEDASHDOT};
    const wchar_t* names[] = {L"LINE 线宽2", L"STICK",    L"COLORSTICK", L"VOLSTICK", L"LINESTICK", L"CROSSDOT",
                              L"CIRCLEDOT",  L"POINTDOT", L"LINEDASH",   L"LINEDOT",  L"LINEDASHDOT"};
    plat::Image image(1240, 700);
    plat::Canvas dc(image);
    const plat::Color back = IGetColor(L"BeiJingYanSe");
    const plat::Color frame = IGetColor(L"BianKuangYanSe");
    dc.fillRect({0, 0, 1240, 700}, back);
    for (int k = 0; k < 11; ++k) {
        const int style = styles[k];
        // Each group of styles gets values that suit it: colour sticks swing from -4 to 4 to show
        // both signs, the other sticks stay between 3 and 8, and lines and dots move within -3 to
        // 3. The ranges set below leave room around them.
        auto wave = [style, k](int i) {
            if (style == SERIES_COLORSTICK) return static_cast<float>(4.0 * std::sin(i * 0.25));
            if (style == SERIES_STICK || style == SERIES_VOLSTICK || style == SERIES_LINESTICK)
                return 3.0f + static_cast<float>(2.5 * (1 + std::sin(i * 0.45 + k)));
            return static_cast<float>(3.0 * std::sin(i * 0.18 + k));
        };
        CSelfGraph_Data data(nullptr, bars.get());
        data.change_Formula(L"MACD", L"");  // a formula the tree knows; its outputs are replaced below
        ASSERT_TRUE(data.compute_Data(DATA_LOADED));
        HandMadeOutputs out;
        // Puts k undrawn outputs in front, so the tested style is output number k and must take
        // palette colour k. For k = 10 the last entry, 9, is expected.
        for (int pad = 0; pad < k; ++pad) out.add(L"", SERIES_LINE, -2, [](int) { return 0.0f; }, size, 0);
        out.add(names[k], style, k == 0 ? 4 : 0, wave, size, k == 0 ? 250 : 240);
        data.cal_excute_result(0, nullptr, out.pointers);
        CSelfGraph_View<CSelfGraph_Data> view(&data);
        // Four cells to a row. The last one, k = 10, is column 2 of row 2: left 620, top 470,
        // bottom 690, still inside the image of 700 rows.
        const plat::Rect cell = plat::Rect::fromSize(10 + (k % 4) * 305, 10 + (k / 4) * 230, 295, 220);
        view.set_Rect(cell.left, cell.top, cell.right, cell.bottom);
        view.set_Range(style == SERIES_COLORSTICK ? 5 : 8.5, style == SERIES_COLORSTICK ? -5 : -4);
        ASSERT_TRUE(view.build_Series()) << k;
        // Outputs before it are LINETHICK0 (never drawn): its colour is still palette entry k.
        ASSERT_EQ(view.get_Series().size(), 1u);
        const stSeriesItem& series = view.get_Series()[0];
        EXPECT_EQ(series.colour, view.palette[static_cast<std::size_t>(k < 10 ? k : 9)]) << k;
        view.selected = style == SERIES_LINE;
        dc.frameRect(cell, frame);
        dc.setBkMode(plat::BkMode::Transparent);
        dc.setTextColor(series.colour);
        dc.setFont(qvtheme::font(L"ZuoBiaoKeDuoZiTi"));
        dc.textOut(cell.left + 6, cell.top + 3, names[k]);
        view.draw(dc, {0, 0, 1240, 700});
        const stViewMapping m = view.mapping();
        const auto& points = series.points;
        // Finds the first point that has a row; those before a late start carry y = -1. The check
        // after the loop keeps an output without any visible point from being indexed past its
        // end.
        int first = 0;
        while (first < static_cast<int>(points.size()) && points[static_cast<std::size_t>(first)].y < 0) ++first;
        ASSERT_LT(first, static_cast<int>(points.size())) << k;
        const stSeriesPoint& p = points[static_cast<std::size_t>(first)];
        switch (style) {
        case SERIES_LINE:
            EXPECT_EQ(series.width, 3) << "LINETHICK2 draws 3 pixels wide";
            EXPECT_EQ(first, 10) << "no points before the late start";
            EXPECT_EQ(image.pixelColor(p.x, p.y), 0xFFFFFFu) << "selection square";
            break;
        case SERIES_STICK:
            // Sticks stand on the bottom of the area, so a probe two rows above it meets the stick
            // whatever its value. The mask leaves just the 24 colour bits for the comparison.
            EXPECT_EQ(image.pixelColor(p.x, m.area.bottom - 2), view.rise & 0xFFFFFF) << "rising colour from the bottom";
            break;
        case SERIES_VOLSTICK:
        case SERIES_LINESTICK:
            EXPECT_NE(image.pixelColor(p.x, m.area.bottom - 2), back & 0xFFFFFF);
            break;
        default:
            break;
        }
    }
    // The name is appended without a separator, so KLINE_SHOT_DIR has to end with one.
    ASSERT_TRUE(image.save(std::string(KLINE_SHOT_DIR) + "kline_indicator_styles.png"));
}

TEST_F(IndicatorViewTest, FailedRunShowsTheStatusText) {
    auto bars = loadBars(60);
    CSelfGraph_Data data(nullptr, bars.get());
    data.change_Formula(L"MACD", L"");
    // No compute_Data here, on purpose: the view has a formula name for its status text but no
    // outputs, and draw has to cope with that.
    CSelfGraph_View<CSelfGraph_Data> view(&data);
    EXPECT_EQ(view.make_StatusText(102), L"MACD指标,不能用于当前分析周期!");
    view.set_Rect(0, 0, 400, 200);
    plat::Image image(420, 200);
    plat::Canvas dc(image);
    dc.fillRect({0, 0, 420, 200}, 0);
    view.draw(dc, {0, 0, 420, 200});  // no run yet: no series, nothing but the (empty) text
    EXPECT_TRUE(view.get_Series().empty());
}

}  // namespace
