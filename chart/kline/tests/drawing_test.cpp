// The drawing functions of indicator formulas: points built from drawing
// records, their columns, the painters by pixel probes, the confinement of
// formula-named files, the explanation entries, and a picture of the kinds.
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drawing_series.h"
#include "kline_fixture.h"
#include "quantcore/language/data_array.h"
#include "quantcore/language/draw_item.h"
#include "quantcore/language/result_item.h"
#include "self_graph_data.h"
#include "self_graph_view.h"
#include "theme.h"
#include "ui/canvas.h"
#include "ui/image.h"

namespace {

// A drawing record of `kind` over `bars` bars: arrays from functions of the
// bar index, parameters and a text.
std::unique_ptr<CFncDrawItem> record(int kind, int bars, std::vector<std::function<float(int)>> arrays,
                                     float p0 = 0, float p1 = 0, float p2 = 0, const std::wstring& text = L"") {
    auto r = std::make_unique<CFncDrawItem>();
    r->m_nType = kind;
    for (std::size_t k = 0; k < arrays.size(); ++k) {
        // Arrays are stored by position, so the list must follow the argument order of the drawing
        // function and must not be longer than m_arData.
        r->m_arData[k].SetSize(bars, 0);
        for (int i = 0; i < bars; ++i) r->m_arData[k].m_pData[i] = arrays[k](i);
    }
    r->m_fParam1 = p0;
    r->m_fParam2 = p1;
    r->m_fParam3 = p2;
    r->m_strText = text;
    return r;
}

// A layout simple enough to work out by hand: all bars are shown, the pitch is 9 pixels, and the
// values 0 to 10 cover 100 rows, about ten rows per unit. Bar i has its column at int(3.5 + 9 *
// i), that is 3, 12, 21 and so on.
stDrawContext context(int bars) {
    stDrawContext ctx;
    ctx.first = 0;
    ctx.last = bars - 1;
    ctx.mapping.area = {0, 0, 200, 100};
    ctx.mapping.body = 7;
    ctx.mapping.gap = 2;
    ctx.mapping.high = 10;
    ctx.mapping.low = 0;
    return ctx;
}

// An argument that has the same value on every bar, such as a fixed price or a condition that
// holds throughout.
auto constant(float v) {
    return [v](int) { return v; };
}

TEST(DrawingFunctions, FormulaNamedFilesStayInTheirFolder) {
    // The process id in the folder name keeps test runs at the same time from deleting each
    // other's files.
    const auto folder = std::filesystem::temp_directory_path() / ("kline-draw-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "sub");
    // The content does not matter, since the test only compares the paths that are returned.
    for (const char* name : {"alert.wav", "sub/back.bmp", "bg.png"}) std::ofstream(folder / name) << "x";
    struct Case {
        std::wstring name;
        const wchar_t* extension;
        std::filesystem::path expected;
    };
    // The extension is added only to a name without one, so bg.png stays as it is although .bmp is
    // passed, and a backslash counts as a folder separator. A missing file, an empty name, an
    // absolute path and a path that climbs out of the folder all give an empty path.
    const Case cases[] = {
        {L"alert", L".wav", folder / "alert.wav"},
        {L"sub\\back", L".bmp", folder / "sub" / "back.bmp"},
        {L"bg.png", L".bmp", folder / "bg.png"},
        {L"missing", L".wav", {}},
        {L"", L".wav", {}},
        {L"../alert", L".wav", {}},
        {L"sub/../../etc/passwd", L".bmp", {}},
        {L"/etc/passwd", L".bmp", {}},
        {L"C:\\Windows\\win.ini", L".bmp", {}},
    };
    // EXPECT rather than ASSERT lets the loop finish after a mismatch, so the folder is still
    // removed below.
    for (const auto& c : cases) EXPECT_EQ(formula_ResourceFile(folder, c.name, c.extension), c.expected) << c.expected;
    std::filesystem::remove_all(folder);
}

TEST(DrawingFunctions, NumbersWithTheirPrecisionAndNeverTooLong) {
    EXPECT_EQ(format_DrawNumber(3.14159, 2), L"3.14");
    EXPECT_EQ(format_DrawNumber(12, 0), L"12");
    // 1e300 alone has 301 digits before the decimal point, so this passes only when the length is
    // limited.
    EXPECT_LE(format_DrawNumber(1e300, 20).size(), 127u);
}

TEST(DrawingFunctions, StickLineColumnsAndRows) {
    // A pitch of 9 (body 7, gap 2) and WIDTH 10: 4 pixels either side of the bar's column.
    const auto r = record(DRAW_STICKLINE, 3, {constant(1), constant(8), constant(2), constant(10)});
    stSeriesItem s;
    const stDrawContext ctx = context(3);
    ASSERT_TRUE(build_DrawSeries(*r, ctx, s));
    place_DrawColumns(s, ctx.mapping);
    ASSERT_EQ(s.points.size(), 3u);
    // Bar 1 lies at int(12.5) = 12, so the stick is expected from 8 to 17: four pixels on each
    // side, with the right edge one past the last column.
    const int x = static_cast<int>(3.5f + 9.0f);
    EXPECT_EQ(s.points[1].anchor1.x, x - 4);
    EXPECT_EQ(s.points[1].anchor2.x, x + 5);
    EXPECT_EQ(s.points[1].anchor1.y, view_Row(ctx.mapping, 8));
    EXPECT_EQ(s.points[1].param, 0) << "EMPTY 0: solid";

    // EMPTY 1 is solid for STICKLINE but hollow for the UD and EX kinds.
    const auto solid = record(DRAW_STICKLINE, 1, {constant(1), constant(8), constant(2), constant(10)}, 1.0f);
    ASSERT_TRUE(build_DrawSeries(*solid, context(1), s));
    EXPECT_EQ(s.points[0].param, 0);
    // The EX kind takes its heights as 0 to 999 over the area instead of prices. Over 100 rows,
    // 500 comes to 50 rows up from the bottom and 999 reaches row 0.
    const auto ex = record(DRAW_STICKLINEEX, 1, {constant(1), constant(500), constant(999), constant(8)}, 1.0f);
    ASSERT_TRUE(build_DrawSeries(*ex, context(1), s));
    EXPECT_EQ(s.points[0].param, 1);
    EXPECT_EQ(s.points[0].anchor1.y, 100 - 50) << "the upper half from 500 to 999";
    EXPECT_EQ(s.points[0].anchor2.y, 0);
}

TEST(DrawingFunctions, TextsFillRegionsPartLinesAndIcons) {
    stSeriesItem s;
    // DRAWTEXTEX(1, 1, 500, 500, 'X'): just past the centre of the area.
    auto r = record(DRAW_TEXTEX, 5, {constant(1)}, 1, 500, 500, L"X");
    ASSERT_TRUE(build_DrawSeries(*r, context(5), s));
    ASSERT_EQ(s.points.size(), 1u);
    // The same 0 to 999 scale applies in both directions: 500 of 999 is 100.1 across 200 columns
    // and 50.05 down 100 rows, and both are cut to whole pixels.
    EXPECT_EQ(s.points[0].anchor1, (plat::Point{100, 50}));

    // FILLRGN starts its band one bar before the condition.
    r = record(DRAW_FILLRGN, 6, {[](int i) { return i >= 3 ? 1.0f : 0.0f; }, constant(6), constant(3)});
    ASSERT_TRUE(build_DrawSeries(*r, context(6), s));
    EXPECT_FALSE(s.points[1].condition);
    EXPECT_TRUE(s.points[2].condition);
    EXPECT_TRUE(s.points[3].condition);

    // A condition of 0.5 does not hold.
    r = record(DRAW_TEXT, 2, {constant(0.5f), constant(5)}, 0, 0, 0, L"t");
    ASSERT_TRUE(build_DrawSeries(*r, context(2), s));
    EXPECT_FALSE(s.points[0].condition);

    // DRAWNUMBER(1, H, C, 2): numbers with two decimals.
    r = record(DRAW_NUMBER, 2, {constant(1), constant(5), [](int i) { return 12.5f + i; }}, 2);
    ASSERT_TRUE(build_DrawSeries(*r, context(2), s));
    EXPECT_EQ(s.points[1].text, L"13.50");

    // Icons: a whole TYPE is the icon number; ALIGN2 puts its top on the row.
    plat::Image strip(15 * 16, 16);
    strip.fill(plat::rgb(200, 30, 30));
    r = record(DRAW_ICON, 3, {constant(1), constant(5)}, 4);
    ASSERT_TRUE(build_DrawSeries(*r, context(3), s));
    // Style and width are set by hand because the record is built without a result item that would
    // supply them.
    s.style = -2;
    s.width = 0;  // no PXUP
    place_DrawColumns(s, context(3).mapping);
    EXPECT_EQ(s.points[0].param, 4);
    plat::Image image(200, 100);
    plat::Canvas dc(image);
    // Black has the pixel value 0, so a probe that reads 0 means nothing was painted there.
    dc.fillRect({0, 0, 200, 100}, 0);
    stDrawPaint paint;
    paint.area = {0, 0, 200, 100};
    paint.icons = &strip;
    paint_DrawSeries(dc, s, paint);
    const plat::Point a = s.points[0].anchor1;
    // With the icon's top on the row, the pixel on the row is coloured and the one directly above
    // it is still black.
    EXPECT_EQ(image.pixelColor(a.x + 2, a.y), plat::rgb(200, 30, 30));
    EXPECT_EQ(image.pixelColor(a.x + 2, a.y - 1), 0u);
    for (auto& p : s.points) p.param = 16;  // beyond the strip's 15 icons
    // The image is cleared again, otherwise the icon painted before would still answer the probe.
    dc.fillRect({0, 0, 200, 100}, 0);
    paint_DrawSeries(dc, s, paint);
    EXPECT_EQ(image.pixelColor(a.x + 2, a.y), 0u);
    r = record(DRAW_ICON, 1, {constant(1), constant(5)}, 2.5f);
    ASSERT_TRUE(build_DrawSeries(*r, context(1), s));
    EXPECT_EQ(s.points[0].param, 0) << "a TYPE that is no whole number draws nothing";

    // PARTLINE never draws into the last shown bar.
    r = record(DRAW_PARTLINE, 3, {constant(1), constant(5)});
    ASSERT_TRUE(build_DrawSeries(*r, context(3), s));
    s.colour = plat::rgb(0, 255, 0);
    s.width = 0;
    place_DrawColumns(s, context(3).mapping);
    dc.fillRect({0, 0, 200, 100}, 0);
    paint_DrawSeries(dc, s, paint);
    const int row = s.points[0].anchor1.y;
    EXPECT_EQ(image.pixelColor(s.points[0].anchor1.x + 4, row), plat::rgb(0, 255, 0));
    EXPECT_EQ(image.pixelColor(s.points[1].anchor1.x + 4, row), 0u);
}

// Type 1 looks up the two-digit hexagram codes, where values out of range move to the first or
// last entry. Type 0 counts through a cycle of 60, so 61 gives the same name as 1. A negative code
// of type 0 and an empty value give no text.
TEST(DrawingFunctions, YiTextNamesFromTheirCodes) {
    const struct {
        double code;
        int type;
        const wchar_t* text;
    } cases[] = {
        {11, 1, L"乾为天"},  {12, 1, L"天泽履"}, {21, 1, L"泽天夬"},
        {10.8, 1, L"乾为天"},  // codes are rounded up from .7
        {0, 1, L"乾为天"},     // below the first hexagram: clamped
        {88, 1, L"坤为地"},    {0, 0, L"甲子"},   {1, 0, L"乙丑"},
        {61, 0, L"乙丑"},      {-5, 0, L""},      {kEmptyDouble, 1, L""},
    };
    for (const auto& c : cases) EXPECT_EQ(format_YiText(c.code, c.type), c.text) << c.code << " " << c.type;

    // DRAWYITEXT(COND, PRICE, CODE, 1): a text on the price row where COND holds.
    stSeriesItem s;
    // The condition holds on bar 1 only, so its neighbour has to stay without text. Code 12 of
    // type 1 is the second entry of the table above, and the text is expected at column 12.
    const auto r = record(DRAW_YITEXT, 3, {[](int i) { return i == 1 ? 1.0f : 0.0f; }, constant(5), constant(12)}, 1);
    ASSERT_TRUE(build_DrawSeries(*r, context(3), s));
    place_DrawColumns(s, context(3).mapping);
    EXPECT_TRUE(s.points[0].text.empty());
    EXPECT_EQ(s.points[1].text, L"天泽履");
    EXPECT_EQ(s.points[1].anchor1, (plat::Point{static_cast<int>(3.5f + 9.0f), view_Row(context(3).mapping, 5)}));
}

TEST(DrawingFunctions, SlopedLinesReachTheirLengthOrTheListsEnds) {
    const stDrawContext ctx = context(10);
    // Bar 4 lies at int(3.5 + 36) = 39.
    const int x4 = static_cast<int>(3.5f + 9.0f * 4);
    // right_bars and left_bars give the expected reach of each part in bars; right and left say
    // whether that part is painted. The reach is checked for unpainted parts as well, because the
    // ends are computed either way.
    struct Case {
        float len;
        float d;
        int right_bars, left_bars;
        bool right, left;
    };
    // With length 0 the left part goes back 4 bars to bar 0. The right part goes 6 bars, 10 - 4,
    // which is one pitch past the last bar 9.
    const Case cases[] = {
        {3, 2, 3, 3, true, true},   // both parts
        {-3, 1, 3, 3, false, true},  // the left part; the length's sign plays no part
        {3, 0, 3, 3, true, false},  // any other D: the right part
        {0, 2, 6, 4, true, true},   // length 0: to the list's ends
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "LEN " << c.len << " D " << c.d);
        // DRAWSL(BAR = 4, 5, 0.5, LEN, D)
        const auto r = record(DRAW_SL, 10,
                              {[](int i) { return i == 4 ? 1.0f : 0.0f; }, constant(5), constant(0.5f), constant(c.len)},
                              c.d);
        stSeriesItem s;
        ASSERT_TRUE(build_DrawSeries(*r, ctx, s));
        place_DrawColumns(s, ctx.mapping);
        const stSeriesPoint& p = s.points[4];
        ASSERT_TRUE(p.condition);
        EXPECT_FALSE(s.points[3].condition);
        // The point carries three places: anchor1 is the bar itself, anchor2 the right end, and x
        // and y the left end.
        EXPECT_EQ(p.anchor1, (plat::Point{x4, view_Row(ctx.mapping, 5)}));
        // The slope is 0.5 per bar, so three bars to the right the price is 5 + 1.5 = 6.5, and
        // three to the left it is 3.5. The pitch is a whole number, so cutting to pixels does not
        // shift the distance of 9 per bar.
        EXPECT_EQ(p.anchor2, (plat::Point{x4 + 9 * c.right_bars, view_Row(ctx.mapping, 5 + 0.5 * c.right_bars)}));
        EXPECT_EQ(p.x, x4 - 9 * c.left_bars);
        EXPECT_EQ(p.y, view_Row(ctx.mapping, 5 - 0.5 * c.left_bars));

        plat::Image image(200, 100);
        plat::Canvas dc(image);
        dc.fillRect({0, 0, 200, 100}, 0);
        s.colour = plat::rgb(0, 255, 0);
        s.width = 1;
        stDrawPaint paint;
        paint.area = ctx.mapping.area;
        paint_DrawSeries(dc, s, paint);
        // Something green around the middle of each part that is drawn.
        auto green_near = [&](plat::Point a, plat::Point b) {
            // The middle of a part is at least 13 columns from the bar, too far for the other part
            // to colour it by accident. The 3 by 3 search allows for a line that rounding moves by
            // a pixel.
            const plat::Point mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    if (image.pixelColor(mid.x + dx, mid.y + dy) != 0u) return true;
            return false;
        };
        EXPECT_EQ(green_near(p.anchor1, p.anchor2), c.right);
        EXPECT_EQ(green_near(p.anchor1, {p.x, p.y}), c.left);
    }
}

class DrawingViewTest : public klinetest::ChartFixture {};

// Outputs of a run made by hand, each a drawing record.
struct DrawOutputs {
    // Owns the records and the result items that point to them. Members are destroyed in reverse
    // order, so the items go before their records. The objects must outlive the view, which keeps
    // pointers to the explanation records.
    std::vector<std::unique_ptr<CFncDrawItem>> records;
    std::vector<std::unique_ptr<CFormulaResultItem>> items;
    std::vector<CFormulaResultItem*> pointers;
    // The order of the calls is the order of the outputs, and the checks below find a series by
    // that place. Style and width byte are stored in eight signed bits, so they have to lie
    // between -128 and 127.
    void add(std::unique_ptr<CFncDrawItem> r, int colour, int style = 1, int width_byte = 0) {
        auto item = std::make_unique<CFormulaResultItem>();
        item->m_bDraw = 1;
        item->m_pDrawItem = r.get();
        item->m_nColor = colour;
        item->m_nStyle = static_cast<std::int8_t>(style);
        item->m_nOffset = static_cast<std::int8_t>(width_byte);
        // The raw pointers stay valid after the moves below, because moving a unique_ptr does not
        // move the object it owns.
        pointers.push_back(item.get());
        records.push_back(std::move(r));
        items.push_back(std::move(item));
    }
};

TEST_F(DrawingViewTest, ExplanationsAndEveryDrawingKindPainted) {
    auto bars = loadBars(60);
    CSelfGraph_Data data(nullptr, bars.get());
    // The computed formula only brings the data object into a loaded state; the outputs that are
    // drawn are the handmade ones passed to cal_excute_result further down.
    data.change_Formula(L"MACD", L"");
    ASSERT_TRUE(data.compute_Data(DATA_LOADED));
    const int n = 300;
    // Swings around base by amplitude: wave(93, 3, 0.15) stays between 90 and 96. Keeping these
    // ranges apart gives most kinds a band of their own in the picture.
    auto wave = [](double base, double amplitude, double speed) {
        return [=](int i) { return static_cast<float>(base + amplitude * std::sin(i * speed)); };
    };
    // Holds on bars 0, k, 2k and so on; every(1) holds on all bars.
    auto every = [](int k) { return [k](int i) { return i % k == 0 ? 1.0f : 0.0f; }; };
    DrawOutputs out;
    // Bands from the top: a polyline, the two fills, sticks, a plane line,
    // icons, texts, numbers, a part line and candles at the bottom.
    out.add(record(DRAW_POLYLINE, n, {constant(1), wave(93, 3, 0.15)}), 0x3CC8FA);
    // This condition swings between 0 and 2, so the fill starts and stops along the chart instead
    // of covering it from end to end.
    out.add(record(DRAW_FILLRGN, n, {wave(1, 1, 0.2), wave(86, 2, 0.2), wave(80, 2, 0.25)}), 0x603818);
    out.add(record(DRAW_FILLRGNEX, n, {wave(1, 1, 0.3), wave(75, 2, 0.2), wave(70, 2, 0.3)}), 0x60A0FF);
    out.add(record(DRAW_STICKLINE, n, {every(2), wave(61, 3, 0.3), wave(58, 2, 0.5), constant(6)}), 0x4848F0);
    out.add(record(DRAW_PLANELINEEX, n, {constant(1), constant(50), constant(950)}, 490), 0x808080);
    out.add(record(DRAW_ICON, n, {every(7), wave(42, 2, 0.2)}, 1), -1, -2);
    // Same wave as the icons before, but on bars 3, 10, 17 instead of 0, 7, 14, so the two sets do
    // not cover each other.
    out.add(record(DRAW_ICON, n, {[](int i) { return i % 7 == 3 ? 1.0f : 0.0f; }, wave(42, 2, 0.2)}, 8), -1, 0);
    out.add(record(DRAW_TEXT, n, {every(11), wave(34, 1, 0.3)}, 0, 0, 0, L"买点"), 0x4848F0, 0);
    out.add(record(DRAW_NUMBER, n, {every(13), wave(27, 1, 0.3), wave(12.3, 1.1, 0.7)}, 2), 0x3CC8FA);
    // Runs of six bars take turns: off for bars 0 to 5, on for 6 to 11, and so on.
    out.add(record(DRAW_PARTLINE, n, {[](int i) { return (i / 6) % 2 ? 1.0f : 0.0f; }, wave(19, 2, 0.4)}), 0xFF60C0, 1, 2);
    out.add(record(DRAW_VERTLINE, n, {[](int i) { return i == 270 ? 1.0f : 0.0f; }}), -1);
    out.add(record(DRAW_KLINE, n, {wave(8, 2, 0.6), wave(10.5, 2, 0.6), wave(5.5, 2, 0.6), wave(8, 2, 0.9)}), -1);
    out.add(record(DRAW_TEXTEX, n, {constant(1)}, 1, 820, 30, L"绘图函数"), 0xFFFFFF);
    // Well over the limit of 1023 characters, so that the cut is really exercised.
    const std::wstring long_text(3000, L'说');
    out.add(record(DRAW_EXPLAIN, n, {every(1)}, 0, 0, 0, long_text), -1);
    // The array value replaces %f and the parameter gives its decimals: 2.5 with one decimal
    // becomes 2.5 in the expected text.
    out.add(record(DRAW_EXPLAINEX, n, {every(1), constant(2.5f)}, 1, 0, 0, L"强度%f级"), -1);
    // A picture name that leads out of its folder must not stop the other outputs from being built
    // and painted.
    out.add(record(DRAW_BKBMP, n, {constant(1)}, 0, 0, 0, L"../../etc/passwd"), -1);
    data.cal_excute_result(0, nullptr, out.pointers);

    CSelfGraph_View<CSelfGraph_Data> view(&data);
    // The rectangle and range come before the build, since the rows and columns of the points
    // depend on them.
    view.set_Rect(0, 0, 1200, 600);
    view.set_Range(100, 0);
    ASSERT_TRUE(view.build_Series());
    // Explanations and the background picture count too, although they are no curves. Were they
    // dropped, the index used for the sticks further down could point to another output.
    EXPECT_EQ(view.get_Series().size(), out.pointers.size()) << "drawing outputs keep their places";

    std::vector<stExplainItem> entries;
    EXPECT_FALSE(view.get_ExplainEntries(-1, entries));
    ASSERT_TRUE(view.get_ExplainEntries(250, entries));
    // Both explanation records hold on every bar, so bar 250 has one entry of each, in the order
    // they were added.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(std::wstring(entries[0].text).size(), 1023u) << "explanations are cut at 1023 characters";
    EXPECT_EQ(std::wstring(entries[1].text), L"强度2.5级");

    plat::Image image(1220, 600);
    plat::Canvas dc(image);
    dc.fillRect({0, 0, 1220, 600}, IGetColor(L"BeiJingYanSe"));
    view.draw(dc, {0, 0, 1220, 600});
    // The stick of bar 0 stands in its colour (0x4848F0 is red-ish in COLORREF).
    const auto& sticks = view.get_Series()[3].points[0];
    ASSERT_TRUE(sticks.condition);
    // The probe goes to the centre of the stick, away from its edges, where only the fill colour
    // is expected.
    const int middle = (sticks.anchor1.y + sticks.anchor2.y) / 2;
    EXPECT_EQ(image.pixelColor((sticks.anchor1.x + sticks.anchor2.x) / 2, middle), 0x4848F0u);
    // The picture is kept for looking at by eye; the test also fails when it cannot be written.
    ASSERT_TRUE(image.save(std::string(KLINE_SHOT_DIR) + "kline_indicator_drawings.png"));
}

}  // namespace
