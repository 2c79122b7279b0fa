// The view base's geometry, the candlestick and bar painters by pixel
// probes, the K-line view's cache, colours and hit tests, and the K data
// export text and file.
#include "k_view.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "basic_view.h"
#include "candle_painter.h"
#include "chart/drawtools/line_data.h"
#include "close_view.h"
#include "datahelpers/qvtime.h"
#include "inspect_control.h"
#include "k_data.h"
#include "k_export.h"
#include "legend.h"
#include "testkit/support/ui_home.h"
#include "text/text.h"
#include "theme.h"
#include "ui/image.h"
#include "value_axis_scale.h"

namespace {

TEST(ViewGeometry, DrawRectLeavesTitleLineAndBottomMargin) {
    struct Case {
        plat::Rect view;
        // The title line takes 20 rows, or 1 when thin. The bottom margin is a eightieth of the
        // height and at least 2: 400 / 80 = 5 gives 395, and 800 / 80 = 10 gives 890 for a view
        // ending at 900.
        bool title, thin, margin;
        plat::Rect area;
    };
    const Case cases[] = {
        {{0, 0, 300, 100}, true, false, true, {0, 20, 300, 98}},  // 100 / 80 = 1, raised to 2
        {{0, 0, 300, 400}, true, false, true, {0, 20, 300, 395}},
        {{0, 0, 300, 400}, true, true, true, {0, 1, 300, 395}},
        {{0, 0, 300, 400}, false, false, false, {0, 0, 300, 400}},
        {{0, 100, 300, 900}, true, false, true, {0, 120, 300, 890}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(view_DrawRect(c.view, c.title, c.thin, c.margin), c.area) << c.view.height() << c.thin;
}

TEST(ViewGeometry, ValuesAndPositionsToPixels) {
    stViewMapping m;
    m.area = {10, 20, 410, 220};  // 200 rows
    m.body = 5;
    m.gap = 2;
    m.high = 12;
    m.low = 10;
    // A column is left + k * (body + gap) + body / 2 in whole pixels: 10 + 0 + 2 = 12 for bar 0,
    // and 10 + 3 * 7 + 2 = 33 for bar 3.
    EXPECT_EQ(view_Column(m, 0), 12);
    EXPECT_EQ(view_Column(m, 3), 33);
    EXPECT_EQ(view_Row(m, 12), 21);  // 220 - trunc(199.5)
    EXPECT_EQ(view_Row(m, 10), 220);
    // The middle value is 100 rows up, less the half row: trunc(99.5) = 99, and 220 - 99 = 121. On
    // the log scale below, 10 between 1 and 100 is the middle as well and gives the same row.
    EXPECT_EQ(view_Row(m, 11), 121);
    EXPECT_EQ(view_Row(m, kEmptyDouble), kNoValueRow);
    m.low = m.high;  // one value: no scale, every row at the bottom
    EXPECT_EQ(view_Row(m, 12), 220);
    m.log = true;
    m.high = 100;
    m.low = 1;
    EXPECT_EQ(view_Row(m, 10), 121);
    // Zero and negative values have no logarithm, so they give the mark for "no row" instead of a
    // position. A missing high end of the range does the same for every value.
    for (double v : {0.0, -1.0}) EXPECT_EQ(view_Row(m, v), kNoValueRow) << v;
    m.high = kEmptyDouble;
    EXPECT_EQ(view_Row(m, 10), kNoValueRow);
}

// Four clearly different colours, so one pixel tells whether the background, the pen, the fill or
// a direction colour was painted.
constexpr plat::Color kBack = plat::rgb(10, 12, 20);
constexpr plat::Color kRise = plat::rgb(240, 72, 72);
constexpr plat::Color kFall = plat::rgb(60, 200, 120);
constexpr plat::Color kWhite = plat::rgb(255, 255, 255);

struct Canvas200 {
    // The image has to be declared before the canvas: members are built in this order and the
    // canvas is constructed on the image.
    plat::Image image{200, 220};
    plat::Canvas dc{image};
    Canvas200() { dc.fillRect({0, 0, 200, 220}, kBack); }
    plat::Color at(int x, int y) const { return image.pixelColor(x, y); }
};

// The rows are given as open, high, low, close. Rows grow downwards, so a falling bar has its open
// row (100) above its close row (150), and the high is the smallest number.
TEST(CandlePainter, FallingFilledBodyAndWicks) {
    Canvas200 c;
    const plat::Color fill = kFall;
    // centre 55, half 5: L = 50, R = 60, X = 55.
    paint_Candle(c.dc, {0, 0, 200, 220}, {100, 90, 160, 150}, 55.0, 5.0, 10.0f, kBarFalling, kFall, &fill,
                 {kRise, kFall});
    EXPECT_EQ(c.at(55, 125), kFall) << "body filled";
    EXPECT_EQ(c.at(50, 100), kFall) << "top left corner";
    // The upper wick runs from the high row to the row just above the body; the lower one starts
    // on the close row and includes the low row itself.
    for (int y = 90; y <= 99; ++y) EXPECT_EQ(c.at(55, y), kFall) << "upper wick " << y;
    EXPECT_EQ(c.at(55, 89), kBack);
    for (int y = 150; y <= 160; ++y) EXPECT_EQ(c.at(55, y), kFall) << "lower wick " << y;
    EXPECT_EQ(c.at(55, 161), kBack);
    EXPECT_EQ(c.at(61, 125), kBack) << "right edge exclusive";
}

TEST(CandlePainter, BodiesByWidthAndHeight) {
    struct Case {
        const char* what;
        stBarRows rows;
        double centre, half;
        float body;
        int direction;
        // Says whether a fill colour is passed to paint_Candle; a null fill means a hollow body.
        // The fill is kFall in every case, which tells it apart from the kRise pen.
        bool filled;
        plat::Color pen;
        plat::Point probe;
        plat::Color expected;
    };
    // A white pen shows where a bar keeps its own colour instead of the pen's.
    const Case cases[] = {
        {"rising hollow: inside is background", {150, 90, 160, 100}, 55, 5, 10, kBarRising, false, kRise, {55, 125}, kBack},
        {"rising hollow: outline in the pen", {150, 90, 160, 100}, 55, 5, 10, kBarRising, false, kRise, {50, 125}, kRise},
        {"rising filled with the given fill", {150, 90, 160, 100}, 55, 5, 10, kBarRising, true, kRise, {55, 125}, kFall},
        {"short wide body: outline, never filled", {100, 90, 110, 101}, 55, 5, 10, kBarFalling, true, kRise, {52, 101}, kRise},
        {"flat body: a line at the close", {100, 90, 110, 100}, 55, 5, 10, kBarFlat, false, kRise, {52, 100}, kRise},
        {"narrow tall body: one line", {100, 90, 160, 150}, 55, 1, 2, kBarFalling, false, kRise, {55, 120}, kRise},
        {"narrow short falling body: a pixel in the falling colour", {100, 100, 100, 101}, 55, 1, 2, kBarFalling,
         false, kWhite, {55, 100}, kFall},
        {"narrow short rising body: a pixel in the rising colour", {101, 101, 101, 100}, 55, 1, 2, kBarRising, false,
         kWhite, {55, 100}, kRise},
        {"high row below the area: nothing", {250, 240, 260, 245}, 55, 5, 10, kBarRising, false, kRise, {55, 219}, kBack},
    };
    for (const auto& k : cases) {
        // A fresh canvas for each case, so a probe can't meet the pixels of the one before.
        Canvas200 c;
        const plat::Color fill = kFall;
        paint_Candle(c.dc, {0, 0, 200, 220}, k.rows, k.centre, k.half, k.body, k.direction, k.pen,
                     k.filled ? &fill : nullptr, {kRise, kFall});
        EXPECT_EQ(c.at(k.probe.x, k.probe.y), k.expected) << k.what;
    }
}

TEST(CandlePainter, OhlcBarTicks) {
    Canvas200 c;
    // Open is on row 120 and close on row 110. The ticks lie on opposite sides of the centre
    // column 55, so each row is probed on both sides: painted on its own side, background on the
    // other.
    paint_OhlcBar(c.dc, {0, 0, 200, 220}, {120, 90, 160, 110}, 55.0, 5.0, 10.0f, kRise, {kRise, kFall});
    EXPECT_EQ(c.at(55, 90), kRise);
    EXPECT_EQ(c.at(55, 158), kRise);
    EXPECT_EQ(c.at(55, 159), kBack) << "the line ends before low - 1";
    EXPECT_EQ(c.at(51, 120), kRise) << "open tick on the left";
    EXPECT_EQ(c.at(59, 120), kBack);
    EXPECT_EQ(c.at(60, 110), kRise) << "close tick on the right";
    EXPECT_EQ(c.at(51, 110), kBack);
}

// Bars held directly, as the K-line data would after a load.
class HeldBars : public CK_Data {
public:
    // Fills the state a load would leave in the base class, with all bars shown. calc_Range comes
    // last since it works on the bars and indexes set before it. An empty list gives last index -1
    // and no shown bars, a case the close line test uses.
    explicit HeldBars(const std::vector<stHistory_T>& items) {
        bars_ = std::make_shared<stKchartFetchData>();
        bars_->items.assign(items.begin(), items.end());
        bars_->count = static_cast<int>(items.size());
        first_index_ = 0;
        last_index_ = static_cast<int>(items.size()) - 1;
        show_count_ = static_cast<int>(items.size());
        calc_Range(first_index_, last_index_);
    }
    bool is_AtEnd() override { return false; }
};

// Prices are whole hundredths: 1120 stands for 11.20. The time is written as digits
// YYYYMMDDhhmmssmmm, and day is added to January 1, so bar(2, ...) is 2024-01-03. Nothing carries
// into the next month, so keep day at 30 or below.
stHistory_T bar(int day, int open, int high, int low, int close, int last_close) {
    stHistory_T b;
    b.time = 20240101000000000ULL + static_cast<std::uint64_t>(day) * 1000000000ULL;
    b.open = open, b.high = high, b.low = low, b.close = close, b.last_close = last_close;
    b.volume = 12345600;
    b.amount = 987654321;
    return b;
}

class KViewTest : public ::testing::Test {
protected:
    // The views need fonts and theme colours, so the UI application has to exist before a test
    // body runs. home_ is built anew for each test and is also the folder the export writes to.
    void SetUp() override { testkit::uiApp(); }
    testkit::UiHome home_;
};

TEST_F(KViewTest, CandlesColouredByDirectionAndHitByTheirBoxes) {
    HeldBars data({bar(2, 1100, 1150, 1050, 1120, 1090), bar(3, 1120, 1130, 1000, 1020, 1120),
                   bar(4, 1020, 1040, 1010, 1020, 1030), bar(5, 1020, 1200, 1015, 1180, 1020)});
    CK_View<CK_Data> view(&data);
    view.set_Rect(0, 0, 400, 300);
    double high = 0, low = 0;
    data.get_ValueRange(high, low);
    // The highest high is 1200 and the lowest low 1000, both in hundredths, so the range is 12.0
    // to 10.0.
    EXPECT_DOUBLE_EQ(high, 12.0);
    EXPECT_DOUBLE_EQ(low, 10.0);
    view.set_Range(high, low);
    // The bars' boxes are worked out while painting. Until then even the loose hit test, which
    // just needs a column, finds nothing.
    EXPECT_EQ(view.hit_Bar(10, 10, true), -1) << "no cache before the first paint";

    plat::Image image(420, 300);
    plat::Canvas dc(image);
    dc.fillRect({0, 0, 420, 300}, kBack);
    view.draw(dc, {0, 0, 420, 300});
    ASSERT_EQ(view.bar_count(), 4);
    EXPECT_FALSE(view.dirty);
    const auto& bars = view.get_Bars();
    const stViewMapping m = view.mapping();
    // A bar's points are open, high, low, close, with the open at the left edge of the body and
    // the close at the right one. Halfway between the two is a column inside the body.
    auto middle = [&](int k) { return (bars[k].points[0].x + bars[k].points[3].x) / 2 - 1; };
    // A falling bar is filled (solid "down" by default), a rising one hollow.
    EXPECT_EQ(image.pixelColor(middle(1), (bars[1].points[0].y + bars[1].points[3].y) / 2),
              view.colours[KVIEW_FALL]);
    EXPECT_EQ(image.pixelColor(middle(3), (bars[3].points[0].y + bars[3].points[3].y) / 2), kBack);
    // Open = close below the previous close: the unchanged colour.
    EXPECT_EQ(image.pixelColor(middle(2), bars[2].points[3].y), view.colours[KVIEW_FLAT]);
    // The highest high equals the top of the range, and because of the half row in the row formula
    // such a value lands one row below the area's top.
    EXPECT_EQ(bars[3].points[1].y, m.area.top + 1) << "the highest high below the title line";

    // Hit tests: loose by column, strict by the painted box.
    EXPECT_EQ(view.hit_Bar(-5, 100, true), 0);
    EXPECT_EQ(view.hit_Bar(399, 100, true), 3);
    EXPECT_EQ(view.hit_Bar(520, 100, true), -1) << "right of the last bar";
    EXPECT_EQ(view.hit_Bar(middle(1), bars[1].points[1].y, false), 1);
    EXPECT_EQ(view.hit_Bar(middle(1), bars[1].points[1].y - 3, false), -1) << "above the high";
    EXPECT_TRUE(view.select_At({middle(3), bars[3].points[2].y}));
    EXPECT_TRUE(view.selected);
    // Row 2 lies in the title line, away from every bar. A miss returns false and also clears the
    // selection made just before, so select_At must be called for clicks on empty space too.
    EXPECT_FALSE(view.select_At({middle(3), 2}));
    EXPECT_FALSE(view.selected);
    EXPECT_FALSE(view.select_At({-2, -2}));

    // The same range keeps the cache; a new rectangle rebuilds it.
    view.set_Range(high, low);
    // Setting an equal range must not mark the view dirty; otherwise each repaint that sets its
    // range again would rebuild all bars.
    EXPECT_FALSE(view.dirty);
    view.set_Rect(0, 0, 400, 200);
    EXPECT_TRUE(view.dirty);

    const plat::Point p = view.get_Point(qvtime_to_time_t(bars.size() ? data.get_FetchData()->items[1].time : 0), 11.0);
    EXPECT_EQ(p.x, view_Column(view.mapping(), 1));
    // A time that belongs to no bar gives the point (-1, -1), not the nearest bar.
    EXPECT_EQ(view.get_Point(12345, 11.0), (plat::Point{-1, -1}));
}

TEST_F(KViewTest, OverlayColourPaintsEveryBarAndNoPriceLabels) {
    HeldBars data({bar(2, 1100, 1150, 1050, 1120, 1090), bar(3, 1120, 1130, 1000, 1020, 1120)});
    CBar_View<CK_Data> view(&data);
    view.override_colour = kWhite;
    view.set_Rect(0, 0, 400, 300);
    view.set_Range(11.5, 10.0);
    plat::Image image(420, 300);
    plat::Canvas dc(image);
    dc.fillRect({0, 0, 420, 300}, kBack);
    view.draw(dc, {0, 0, 420, 300});
    // Every pixel of the image is sorted: white, background or other. A single price label or
    // direction colour, or even one blended edge pixel, would make other non-zero.
    int white = 0, other = 0;
    for (int x = 0; x < 420; ++x)
        for (int y = 0; y < 300; ++y) {
            const plat::Color px = image.pixelColor(x, y);
            if (px == kWhite) ++white;
            else if (px != kBack) ++other;
        }
    EXPECT_GT(white, 40);
    EXPECT_EQ(other, 0) << "no direction colours, no price labels";
}

TEST_F(KViewTest, ExportTextAndFile) {
    const std::vector<stHistory_T> items = {bar(2, 1234, 1300, 1200, 1250, 1200), bar(3, 1250, 1260, 1240, 1241, 1250),
                                            bar(4, 1241, 1241, 1241, 1241, 1250), bar(5, 1, 2, 1, 2, 1)};
    stKchartFetchData records;
    records.items.assign(items.begin(), items.end());
    // The first and last record are both included: 0 to 2 gives three lines, plus the title line
    // makes four. The fourth record is there to show that the range ends where asked.
    const std::string text = kdata_ExportText(records, 0, 2, 2, 1);
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 4u) << text;
    EXPECT_EQ(plat::text::fromGbk(lines[0]),
              L"   时间      开盘价     最高价     最低价     收盘价     成交量     成交额    ");
    // Only the start of the line is compared: the time and the four prices, 1234 hundredths
    // printing as 12.34. Volume and amount are left unchecked.
    EXPECT_EQ(lines[1].rfind("2024-01-03 00:00    12.34    13.00    12.00    12.50    ", 0), 0u) << lines[1];
    // Without records there is no title line either, just an empty text.
    EXPECT_EQ(kdata_ExportText(stKchartFetchData{}, 0, 2, 2, 1), "");
    // Record 3 is the last one, so a range up to 9 has to be cut. Finding the first line end at
    // the same place shows that the title line is still written in full.
    EXPECT_EQ(kdata_ExportText(records, 3, 9, 2, 1).find("\n", 0), text.find('\n')) << "clamped to the records";

    const std::filesystem::path folder = home_.root();
    const std::filesystem::path file = folder / "K_exportData.txt";
    ASSERT_TRUE(write_ExportFile(file, text));
    // Read in binary mode so that line ends are compared byte for byte, with no translation on the
    // way in.
    std::ifstream read(file, std::ios::binary);
    const std::string back((std::istreambuf_iterator<char>(read)), std::istreambuf_iterator<char>());
    EXPECT_EQ(back, text);
    // Looks for leftovers whose name starts with a dot and the target's name. The write has to
    // remove or rename its temporary file before it returns.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_NE(entry.path().filename().string().rfind(".K_exportData.txt", 0), 0u) << "a temporary file was left";
    // A missing folder is reported as a failure; it is not created.
    EXPECT_FALSE(write_ExportFile(folder / "missing" / "K_exportData.txt", text));

    HeldBars data(items);
    // The export follows the shown range, not all bars held: 1 to 3 are three bars, with the title
    // line four lines. It writes to the same file in the home folder as the test above.
    data.set_ShowRange(1, 3);
    ASSERT_TRUE(export_KData(data));
    std::ifstream exported(file, std::ios::binary);
    int count = 0;
    for (std::string line; std::getline(exported, line);) ++count;
    EXPECT_EQ(count, 4);
}

}  // namespace

namespace {

TEST(InspectRows, UnitTextsKeepOneDecimal) {
    // Decimals are cut, not rounded: 1234.5678 becomes 1234.5, where rounding would give 1234.6. A
    // text without a unit, such as a plain number or the dashes for no value, stays as it is.
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"1234.5678万", L"1234.5万"}, {L"12.34亿", L"12.3亿"}, {L"12.3万", L"12.3万"}, {L"5095", L"5095"}, {L"--", L"--"}};
    for (const auto& [in, out] : cases) EXPECT_EQ(cut_UnitDecimals(in), out);
}

// A legend value that rounds to zero prints without a sign: "-0.00" would
// read as a fall (a MACD line crossing zero).
TEST(LegendNumbers, ValuesRoundingToZeroHaveNoSign) {
    // The sign goes only when every printed digit is zero: -0.0049 prints 0.00, while -0.005001
    // rounds to -0.01 and keeps it. Whole numbers drop their decimals whatever digits asks for, so
    // -12.0 prints -12 and -0.0 prints 0.
    const struct {
        double value;
        int digits;
        const wchar_t* text;
    } cases[] = {{-0.001, 2, L"0.00"}, {-0.0049, 2, L"0.00"}, {-0.005001, 2, L"-0.01"}, {-0.0, 2, L"0"},
                 {-1.5, 2, L"-1.50"},  {0.004, 2, L"0.00"},   {-0.4, 0, L"0"},           {-12.0, 3, L"-12"}};
    for (const auto& c : cases) EXPECT_EQ(format_LegendNumber(c.value, c.digits), c.text) << c.value;
    EXPECT_EQ(without_NegativeZero(L"-0.000"), L"0.000");
    EXPECT_EQ(without_NegativeZero(L"-0.010"), L"-0.010");
}

TEST_F(KViewTest, DataWindowRowsOfABar) {
    HeldBars data({bar(2, 1100, 1150, 1050, 1120, 1000), bar(3, 1120, 1130, 1000, 1020, 0)});
    auto goods = std::make_shared<stCommodity>();
    goods->type = 1;
    goods->scale = 100;
    std::vector<stInspectRow> rows;
    // The order of these ids fixes the indexes used below: 0 is the time, 1 the open, 3 and 4 the
    // change and its percentage, 5 the amplitude, 6 the turnover, 7 the volume.
    for (const wchar_t* id : {L"ShiJian", L"KaiPanJia", L"ShouPanJia", L"ZhangDie", L"ZhangDieFu", L"ZhenFu",
                              L"HuanShouLv", L"ChengJiaoLiang", L"ChengJiaoJinE"})
        rows.push_back({id, id, kEmptyDouble, L"", 0});
    build_InspectRows(rows, data, 0, 1e8, goods.get());
    EXPECT_EQ(rows[0].text, L"2024/01/03  ") << "daily title: date and two blanks";
    EXPECT_EQ(rows[1].text, L"11.00");
    EXPECT_EQ(rows[1].colour, IGetColor(L"ShangZhangYanSe")) << "open above the previous close";
    // Worked from the previous close of 10.00: the change is 11.20 - 10.00 = 1.20, or 12%. The
    // amplitude is (11.50 - 10.50) / 10.00 = 10%, and the turnover 12345600 / 1e8 * 100 = 12.3456,
    // printed rounded as 12.35.
    EXPECT_EQ(rows[3].text, L"1.20");
    EXPECT_EQ(rows[4].text, L"12.00%") << "a percentage";
    EXPECT_EQ(rows[5].text, L"10.00%");
    EXPECT_EQ(rows[6].text, L"12.35%") << "volume / share count * 100";
    EXPECT_NE(rows[7].text, L"--");
    // No previous close: no change percentage, no amplitude; no goods: no volume.
    build_InspectRows(rows, data, 1, kEmptyDouble, nullptr);
    // The same rows are used again, so the dashes also show that a value that can't be computed
    // replaces the old text. Otherwise the window would keep figures of the bar shown before.
    EXPECT_EQ(rows[4].text, L"--");
    EXPECT_EQ(rows[5].text, L"--");
    EXPECT_EQ(rows[6].text, L"--");
    EXPECT_EQ(rows[7].text, L"--");
}

}  // namespace

namespace {

TEST_F(KViewTest, BarServicesForTheDrawnLines) {
    std::vector<stHistory_T> items;
    // Each bar is 10 hundredths above the one before, so a price identifies its bar: a high of
    // 11.2 is bar 2, a high of 11.5 bar 5.
    for (int d = 0; d < 8; ++d) items.push_back(bar(2 + d, 1000 + d * 10, 1100 + d * 10, 950 + d * 10, 1050 + d * 10, 1000));
    HeldBars data(items);
    CK_View<CK_Data> view(&data);
    view.set_Rect(0, 0, 400, 300);
    view.set_Range(12.0, 9.0);
    // The bars of positions 5..9 while 8 bars are shown: 5 to 7, clipped.
    std::vector<const plat::Point*> points;
    std::vector<std::int64_t> volumes;
    bool clipped = false;
    const plat::Point* last = nullptr;
    // Nothing has been painted yet, so the call has to work out the columns it returns by itself.
    // The two vectors run in parallel, one entry per bar found.
    view.get_VolumePoints(5, 9, points, volumes, clipped, last);
    EXPECT_EQ(points.size(), 3u);
    EXPECT_EQ(volumes, (std::vector<std::int64_t>{12345600, 12345600, 12345600}));
    EXPECT_TRUE(clipped);
    ASSERT_NE(last, nullptr);
    EXPECT_GT(last[3].x, last[0].x) << "the newest bar gets its columns";

    // The open, high, low, close points of the bar under a point.
    std::vector<plat::Point> four;
    // Brings the mapping up to date before it is read for the column of bar 2.
    view.calc_Geometry();
    const int x = view_Column(view.mapping(), 2);
    view.get_BarPoints({x, 100}, four);
    ASSERT_EQ(four.size(), 4u);
    EXPECT_EQ(four[1].y, view_Row(view.mapping(), 11.2)) << "the high of bar 2";
    // A point left of the bars empties the vector; the four points of the previous call must not
    // remain. Unlike the loose hit test, this does not fall back to bar 0.
    view.get_BarPoints({-5, 100}, four);
    EXPECT_TRUE(four.empty());

    std::vector<st_Midas_data> series;
    // The fraction of the start position is dropped: 5.5 starts at bar 5 and runs to the last bar,
    // so 5, 6 and 7. A high of 11.5 and a close of 11.0 confirm the first.
    view.get_BarSeries(5.5, series);
    ASSERT_EQ(series.size(), 3u);
    EXPECT_DOUBLE_EQ(series[0].high, 11.5);
    EXPECT_DOUBLE_EQ(series[0].close, 11.0);
    long count = 0;
    // Both ends are included, and the vector is replaced, not appended to. The count is the number
    // of all shown bars, 8, not of the three returned.
    view.get_BarSeriesBetween(1, 3, series, count);
    ASSERT_EQ(series.size(), 3u);
    EXPECT_EQ(count, 8);
    EXPECT_DOUBLE_EQ(series[2].position, 3);
    EXPECT_DOUBLE_EQ(series[2].low, 9.8);
}

}  // namespace

namespace {

TEST_F(KViewTest, CloseLineInTheColourOfEachStep) {
    // Every bar has the same previous close, 1000, while the closes go 1000, 1100, 1050, 1050. Bar
    // 2 is above its previous close yet counts as falling, so the direction comes from the close
    // of the point before.
    HeldBars data({bar(2, 1000, 1100, 950, 1000, 1000), bar(3, 1000, 1100, 950, 1100, 1000),
                   bar(4, 1000, 1100, 950, 1050, 1000), bar(5, 1000, 1100, 950, 1050, 1000)});
    CClose_View<CK_Data> view(&data);
    view.set_Rect(0, 0, 400, 300);
    view.set_Range(11.5, 9.5);
    ASSERT_TRUE(view.prepare_Points());
    const auto& points = view.get_Points();
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[1].direction, 0) << "rising";
    EXPECT_EQ(points[2].direction, 1) << "falling";
    EXPECT_EQ(points[3].direction, 2) << "unchanged";
    plat::Image image(420, 300);
    plat::Canvas dc(image);
    dc.fillRect({0, 0, 420, 300}, kBack);
    view.draw(dc, {0, 0, 420, 300});
    int rise = 0, fall = 0;
    for (int x = 0; x < 420; ++x)
        for (int y = 0; y < 300; ++y) {
            rise += image.pixelColor(x, y) == (IGetColor(L"ShangZhangYanSe") & 0xFFFFFF);
            fall += image.pixelColor(x, y) == (IGetColor(L"XiaDieYanSe") & 0xFFFFFF);
        }
    EXPECT_GT(rise, 20);
    EXPECT_GT(fall, 20);

    // Hits: on a point, on a segment by its slope, off the line; loose mode
    // takes the column, limited to the points.
    const plat::Point p1{view.point_Column(1), points[1].y}, p2{view.point_Column(2), points[2].y};
    // A segment belongs to its right end: the middle between points 1 and 2 hits 2. In loose mode
    // the row plays no part, and columns beyond either end give the last or the first point.
    const struct {
        int x, y;
        bool loose;
        int hit;
    } hits[] = {
        {p1.x, p1.y + 2, false, 1},
        {(p1.x + p2.x) / 2, (p1.y + p2.y) / 2, false, 2},
        {(p1.x + p2.x) / 2, 5, false, -1},
        {10000, 5, true, 3},
        {-50, 5, true, 0},
    };
    for (const auto& h : hits) EXPECT_EQ(view.hit_Line(h.x, h.y, h.loose), h.hit) << h.x << "," << h.y;

    // Screen points to anchors: the bar's time and the row's value, up to the
    // first point beyond the shown bars.
    std::vector<CFeedport> anchors;
    const int row = view_Row(view.mapping(), 10.5);
    // The third point is far right of the bars and ends the mapping. The fourth, though valid by
    // itself, is no longer taken, so two results remain.
    const auto mapped = view.map_Points({p2, {p1.x, row}, {10000, row}, p1}, anchors);
    ASSERT_EQ(mapped.size(), 2u);
    ASSERT_EQ(anchors.size(), 2u);
    EXPECT_EQ(mapped[0], (std::pair<int, bool>{2, true}));
    EXPECT_EQ(mapped[1].first, 1);
    EXPECT_DOUBLE_EQ(anchors[0].x, 2);
    EXPECT_EQ(anchors[0].time, static_cast<double>(data.get_Int64Value(data.get_FirstIndex() + 2, L"ShiJian")));
    // A value turned into a row and back is exact only to about a row. The range of 2.0 over 300
    // rows makes a row about 0.0067, and the test allows two of them.
    EXPECT_NEAR(anchors[1].y, 10.5, 2.0 / 300 * 2);
    EXPECT_NEAR(anchors[0].y, 10.5, 2.0 / 300 * 2) << "the row of the close of bar 2 maps back to it";
    // With no bars there is nothing to place, and prepare_Points reports it with false; callers
    // have to check that before they use the points.
    HeldBars empty({});
    CClose_View<CK_Data> nothing(&empty);
    EXPECT_FALSE(nothing.prepare_Points());
}

}  // namespace
