// One picture per tool family: every built tool drawn and named over bars,
// written to the build folder for a look.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chart/drawtools/draw_line.h"
#include "chart/drawtools/tool_registry.h"
#include "testkit/support/ui_home.h"
#include "ui/canvas.h"
#include "ui/image.h"

using plat::Point;

namespace {

// A 420 by 300 cell loses 6 pixels on each side and 24 rows for the caption, which leaves a plot
// of 408 by 264. At 10 pixels a bar that holds 40 whole bars, with 8 pixels left bare at the
// right.
constexpr int kCellW = 420, kCellH = 300, kColumns = 3, kBarPixels = 10;
constexpr plat::Color kBack = plat::rgb(12, 14, 20);
constexpr plat::Color kGrid = plat::rgb(40, 44, 56);
// Red for rising and green for falling follows the Chinese market convention.
constexpr plat::Color kUp = plat::rgb(230, 60, 60);
constexpr plat::Color kDown = plat::rgb(60, 200, 120);

// Synthetic bars: a slow wave with some noise-free wiggle, one per 10 pixels.
struct Bar {
    // Pixel positions, not prices: all four share one x, and a smaller y is a higher price.
    // answerBars hands out the address of open as the bar's record, so the order of the members
    // matters.
    Point open, high, low, close;
};
// Depends only on i and r, so drawBars and answerBars get identical bars as long as both pass the
// same rectangle. The sine of i / 6.0 repeats after about 38 bars, so a cell shows roughly one
// full wave between a quarter and three quarters of its height.
Bar barAt(int i, const plat::Rect& r) {
    const double mid = r.top + r.height() * (0.5 + 0.25 * std::sin(i / 6.0));
    const double open = mid + 8 * std::sin(i * 1.7), close = mid - 8 * std::cos(i * 1.3);
    const int x = r.left + i * kBarPixels + kBarPixels / 2;
    return {{x, static_cast<int>(open)},
            {x, static_cast<int>(std::min(open, close) - 10)},
            {x, static_cast<int>(std::max(open, close) + 10)},
            {x, static_cast<int>(close)}};
}

void drawBars(plat::Canvas& dc, const plat::Rect& r) {
    dc.setPen({plat::PenStyle::Solid, 1, kGrid});
    for (int y = r.top + 40; y < r.bottom; y += 50) dc.line(r.left, y, r.right, y);
    const int bars = r.width() / kBarPixels;
    for (int i = 0; i < bars; ++i) {
        const Bar b = barAt(i, r);
        const int x = b.open.x;
        // Rows grow downwards, so a close on a smaller row than the open is a rise.
        const bool up = b.close.y < b.open.y;
        const plat::Color c = up ? kUp : kDown;
        dc.setPen({plat::PenStyle::Solid, 1, c});
        dc.line(x, b.high.y, x, b.low.y);
        // The extra row keeps the body visible when open and close fall on the same row.
        const plat::Rect body{x - 3, std::min(b.open.y, b.close.y), x + 4, std::max(b.open.y, b.close.y) + 1};
        if (up) {
            // The wick is already drawn through the body, so a hollow bar has to be blanked before
            // it is framed.
            dc.fillRect(body, kBack);
            dc.frameRect(body, c);
        } else {
            dc.fillRect(body, c);
        }
    }
}

// The block's answers for the tools that read bars: the drawn bars as
// pixel records and as value records.
void answerBars(CDrawLine& line, std::vector<Bar>& bars) {
    // The handlers connected below keep references to line and bars and pass out pointers into
    // bars. Both must therefore outlive any drawing, and bars must not be resized afterwards.
    const plat::Rect r = line.rect;
    bars.clear();
    for (int i = 0; i < r.width() / kBarPixels; ++i) bars.push_back(barAt(i, r));
    // Takes the ends in either order and clamps them to the bars: 12.7 and 3.2 give 3 to 12, and
    // 38 and 45 give 38 to 39 of 40 bars. A span wholly outside gives from > to, so the loops add
    // nothing.
    const auto range = [&bars](double a, double b, int& from, int& to) {
        from = std::max(0, static_cast<int>(std::min(a, b)));
        to = std::min(static_cast<int>(bars.size()) - 1, static_cast<int>(std::max(a, b)));
    };
    // Turns rows back into values through the line's own mapping, so set_Mapping has to come
    // before the first request. The fourth field cycles from 1000 to 2800 over seven bars, to give
    // the tools uneven input.
    const auto record = [&line, &bars](int i) {
        double pos = 0, high = 0, low = 0, close = 0;
        line.to_ChartPoint(bars[i].high, pos, high);
        line.to_ChartPoint(bars[i].low, pos, low);
        line.to_ChartPoint(bars[i].close, pos, close);
        return st_Midas_data{high, low, close, 1000.0 + 300 * (i % 7), double(i), bars[i].open.x};
    };
    line.sig_BarRange.connect([=, &bars](double a, double b, DrawLineSignals::BarRecords& out,
                                         std::vector<std::int64_t>&, bool&, const Point*&) {
        int from = 0, to = 0;
        range(a, b, from, to);
        for (int i = from; i <= to; ++i) out.push_back(&bars[i].open);
    });
    // Here bars is captured by copy, so shown is the count at connection time; the vector has to
    // be filled before this.
    line.sig_MidasRange.connect([=](double a, double b, DrawLineSignals::BarRecords&,
                                    std::vector<st_Midas_data>& out, long& shown) {
        int from = 0, to = 0;
        range(a, b, from, to);
        for (int i = from; i <= to; ++i) out.push_back(record(i));
        shown = static_cast<long>(bars.size());
    });
    line.sig_MidasFrom.connect([=, &bars](double a, double, DrawLineSignals::BarRecords&,
                                          std::vector<st_Midas_data>& out) {
        for (int i = std::max(0, static_cast<int>(a)); i < static_cast<int>(bars.size()); ++i) out.push_back(record(i));
    });
    line.sig_QuoteField.connect([](int, double& v) { v = 5000000; });
}

std::vector<Point> sampleAnchors(int type, const plat::Rect& r) {
    // Fractions of the plot become a pixel on a bar's centre: 0.3 of 408 is 122, bar 12, so x is
    // left + 125.
    const auto at = [&](double fx, double fy) {
        const int bar = static_cast<int>(fx * r.width()) / kBarPixels;
        return Point{r.left + bar * kBarPixels + kBarPixels / 2, r.top + static_cast<int>(fy * r.height())};
    };
    const int n = count_Anchors(type);
    if (type >= 25 && type <= 29) {  // zig-zag across the cell
        std::vector<Point> zigzag;
        // Even anchors sit low and odd ones high, closing in by 0.03 a step: 0.75, 0.33, 0.69,
        // 0.39. Dividing by n - 1 needs at least two anchors.
        for (int i = 0; i < n; ++i) zigzag.push_back(at(0.08 + 0.84 * i / (n - 1), i % 2 ? 0.3 + 0.03 * i : 0.75 - 0.03 * i));
        return zigzag;
    }
    switch (n) {
        case 1: return {at(0.3, 0.45)};
        case 4: return {at(0.1, 0.75), at(0.3, 0.35), at(0.5, 0.6), at(0.8, 0.2)};
        case 3:
            if (type == 51) return {at(0.12, 0.55), at(0.4, 0.3), at(0.45, 0.7)};
            if (type == 38) return {at(0.1, 0.5), at(0.16, 0.4), at(0.26, 0.6)};
            if (type == 62) return {at(0.1, 0.7), at(0.45, 0.3), at(0.85, 0.6)};
            return {at(0.15, 0.62), at(0.5, 0.38), at(0.55, 0.7)};
        default:
            if (type == 39) return {at(0.05, 0.35), at(0.14, 0.75)};
            if (type == 12) return {at(0.1, 0.5), at(0.25, 0.5)};
            if (type == 33) return {at(0.2, 0.75), at(0.45, 0.3)};
            if (type == 34) return {at(0.15, 0.8), at(0.35, 0.35)};
            if (type == 35) return {at(0.2, 0.85), at(0.45, 0.65)};
            if (type == 36) return {at(0.4, 0.72), at(0.52, 0.78)};
            if (type == 59) return {at(0.45, 0.4), at(0.6, 0.62)};
            if (type == 60) return {at(0.5, 0.85), at(0.62, 0.3)};
            if (type == 61) return {at(0.25, 0.8), at(0.45, 0.4)};
            return {at(0.2, 0.72), at(0.62, 0.3)};
    }
}

void drawFamily(const char* file, const std::vector<int>& types) {
    // Rounds up, so seven types take three rows and the unused cells stay background.
    const int rows = (static_cast<int>(types.size()) + kColumns - 1) / kColumns;
    plat::Image image(kCellW * kColumns, kCellH * rows, plat::Image::Format::Rgb32);
    image.fill(kBack);
    plat::Canvas dc(image);
    for (std::size_t i = 0; i < types.size(); ++i) {
        const int type = types[i];
        const plat::Rect cell = plat::Rect::fromSize(int(i % kColumns) * kCellW, int(i / kColumns) * kCellH, kCellW, kCellH);
        const plat::Rect r = cell.inflate(-6, -6);
        dc.save();
        dc.intersectClipRect(cell);
        dc.frameRect(r.inflate(1, 1), kGrid);
        drawBars(dc, plat::Rect{r.left, r.top + 24, r.right, r.bottom});

        CLineData record;
        record.type = type;
        record.line_width = 1;
        record.color = plat::rgb(255, 215, 0);
        record.draw_state = 2;
        CDrawLine line(record);
        line.set_Rect(r.left, r.top + 24, r.right, r.bottom);
        // The division stays fractional, 40.8 bars for 408 pixels, to keep slots exactly 10 pixels
        // wide. Whole 40 would make them 10.2, and the line's bars would drift from the drawn
        // ones.
        st_CoordMapping m{20, 10, double(r.width()) / kBarPixels, 0, double(r.width()) / kBarPixels};
        line.set_Mapping(m, true);
        line.record.pixel_points = sampleAnchors(type, line.rect);
        const double newest = m.bar_count - 1;
        for (const Point& p : line.record.pixel_points) {
            double pos = 0, value = 0;
            line.to_ChartPoint(p, pos, value);
            // Anchors are stored as bars back from the newest, with the position floored to its
            // bar; anchor_ref below records the same newest bar as their reference.
            line.record.points.push_back({newest - std::floor(pos), value});
        }
        line.record.anchor_ref.x = newest;
        if (type == 20) line.record.text = L"放量突破\r\n关注回踩";
        if (type == 65) line.record.text = L"★";
        std::vector<Bar> bars;
        // Needs the rectangle set above, which matches the one given to drawBars, so the tools
        // read the very bars in the picture.
        answerBars(line, bars);
        line.refresh_Derived();
        line.selected = true;
        // A failed assertion leaves only this function: the family's picture is not saved, but the
        // test goes on to the next family.
        ASSERT_NE(line.tool, nullptr) << type;
        dc.save();
        dc.intersectClipRect(line.rect);
        dc.setBkMode(plat::BkMode::Transparent);  // as the chart blocks paint
        dc.setBkColor(kBack);
        line.tool->draw_Line(&dc, line.record, false, false, true, false, false, true);
        // Lifts the clip to the plot, since the caption lies in the 24 rows above it. The text
        // mode is set again because restore drops it too.
        dc.restore();

        dc.setFont({L"微软雅黑", 14});
        dc.setBkMode(plat::BkMode::Transparent);
        dc.setTextColor(plat::rgb(220, 224, 235));
        dc.textOut(r.left + 6, r.top + 4, std::to_wstring(type) + L" " + tool_BarText(type));
        dc.restore();
    }
    // The folder and file name are joined with no separator, so the macro must end in one.
    ASSERT_TRUE(image.save(std::string(DRAWTOOLS_SHOT_DIR) + file));
}

// Fails only on a missing tool or an unsaved picture; how the lines look is not checked.
TEST(FamilyShots, EveryBuiltToolOverBars) {
    testkit::uiApp();
    drawFamily("drawtools_straight.png", {1, 2, 3, 4, 5, 6});
    drawFamily("drawtools_shapes.png", {21, 55, 56, 57, 58, 22, 23});
    drawFamily("drawtools_ratios.png", {10, 11, 15, 31, 32, 12, 13});
    drawFamily("drawtools_channels.png", {17, 51, 52, 53});
    drawFamily("drawtools_time_cycles.png", {24, 38, 39, 40, 43});
    drawFamily("drawtools_gann.png", {14, 44, 45, 46, 54});
    drawFamily("drawtools_waves.png", {25, 26, 27, 28, 29});
    drawFamily("drawtools_curves.png", {7, 8, 59, 60, 61, 62, 63, 64});
    drawFamily("drawtools_measuring.png", {33, 34, 35, 36});
    drawFamily("drawtools_notes.png", {20, 65});
    drawFamily("drawtools_regression.png", {18, 19, 47, 48, 49, 50, 30, 56});
    drawFamily("drawtools_rulers.png", {9, 16, 41, 42, 37, 66});
}

}  // namespace
