/*
 * Paints and hit-tests three tools whose geometry is recomputed from the anchors on each call
 * instead of being stored. Golden section A turns the value at its second anchor into horizontal
 * rows; the two period tools turn a horizontal distance or a bar width into full-height columns.
 * For each tool one helper yields the rows or columns, and hit test, shape and labels read that
 * same helper, so a change there moves the lines and the places where they can be picked together.
 * Painting goes through paint_Tool, which receives a shape callback and a label callback.
 */
#include "ratio_lines.h"

#include <cmath>
#include <cstdio>

#include "line_geometry.h"
#include "tool_paint.h"
#include "tool_registry.h"

using drawtools::DrawCall;
using drawtools::Paint;
using plat::Point;

namespace {

// Ratios kept as single-precision numbers widened, as the levels always were.
double single(float f) { return static_cast<double>(f); }

// The ratio is printed as a percentage with one decimal: ratio 0.382 with value 95.5 gives "38.2%
// 95.50".
std::wstring levelLabel(double ratio, double value) { return drawtools::format_Text("%.1f%% %.2f", ratio * 100, value); }

void down(plat::Canvas& dc, const plat::Rect& r, int x) { dc.line(x, r.top, x, r.bottom); }

// Tests the same top-to-bottom segment that down draws, so the two must change together.
bool hitDown(const plat::Rect& r, const Point& c, int x) { return drawtools::segment_Hit(c, {x, r.top}, {x, r.bottom}); }

}  // namespace

// ---- Golden section A ---------------------------------------------------------------

const std::vector<double>& drawtools::gold_A_Ratios() {
    // Built on the first call and shared afterwards. The ratio 1 is absent because the solid base
    // line at the second anchor's row already stands for it.
    static const std::vector<double> ratios = [] {
        std::vector<double> out;
        for (float f : {0.191f, 0.382f, 0.5f, 0.618f, 0.809f, 1.191f, 1.382f, 1.5f, 1.618f, 1.809f, 2.f, 2.382f, 2.618f})
            out.push_back(single(f));
        return out;
    }();
    return ratios;
}

namespace {

struct GoldALevels {
    int left = 0, right = 0;
    std::vector<int> rows;
};

// The ratios multiply the value at p1 itself, not the distance between the anchors: with 200 at
// p1, ratio 0.5 gives the row of 100 and 1.5 the row of 300. p0 contributes its column only. One
// row is pushed per ratio in table order, and the labels rely on this to pair rows with ratios by
// index.
GoldALevels goldALevels(const CDrawLineFuncs& tool, const plat::Rect& r, const Point& p0, const Point& p1) {
    GoldALevels out;
    // With both anchors within five pixels of the right edge, or past it, there are no rows;
    // callers then loop over an empty list and just the base line remains.
    if (p0.x >= r.right - 5 && p1.x >= r.right - 5) return out;
    out.left = std::max(std::min(p0.x, p1.x), r.left);
    out.right = std::min(std::max(p0.x, p1.x), r.right);
    const double v = tool.y_ToValue(p1.y);
    for (double ratio : drawtools::gold_A_Ratios()) out.rows.push_back(tool.value_ToY(v * ratio));
    return out;
}

}  // namespace

bool CGoldSeparateA::hit_Test(plat::Canvas*, const Point& c, CLineData& line) {
    const auto& p = line.pixel_points;
    if (p.size() < 2) return false;
    // The base line runs at the second anchor's row across to the first anchor's column, as in
    // draw_Line; the first anchor's own row plays no part.
    if (drawtools::segment_Hit(c, {p[0].x, p[1].y}, p[1])) return true;
    const GoldALevels levels = goldALevels(*this, line.draw_rect, p[0], p[1]);
    for (int y : levels.rows)
        if (drawtools::segment_Hit(c, {levels.left, y}, {levels.right, y})) return true;
    return false;
}

bool CGoldSeparateA::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                               bool use_moved, bool highlight, bool selected) {
    const DrawCall call{xor_mode, erase_last, show_handles, use_moved, highlight, selected};
    const auto shape = [this](Paint& paint, const std::vector<Point>& a) {
        paint.dc.setPen(paint.solid);
        paint.dc.line(a[0].x, a[1].y, a[1].x, a[1].y);
        const GoldALevels levels = goldALevels(*this, paint.line.draw_rect, a[0], a[1]);
        paint.dc.setPen(paint.dotted);
        for (int y : levels.rows) paint.dc.line(levels.left, y, levels.right, y);
        paint.dc.setPen(paint.solid);
    };
    const auto labels = [this](Paint& paint) {
        const plat::Rect& r = paint.line.draw_rect;
        const GoldALevels levels = goldALevels(*this, r, paint.anchors[0], paint.anchors[1]);
        // No labels in xor mode, nor when the left end has been clamped to the rectangle's left
        // edge, since the text starts at that end.
        if (paint.call.xor_mode || levels.left <= r.left || levels.left >= r.right) return;
        const auto& ratios = drawtools::gold_A_Ratios();
        for (std::size_t i = 0; i < levels.rows.size(); ++i) {
            // The value is read back from the whole-pixel row, so it can differ slightly from the
            // exact product of anchor value and ratio.
            const std::wstring text = levelLabel(ratios[i], display_Value(y_ToValue(levels.rows[i])));
            drawtools::write_Label(paint.dc, paint.line.color, text, levels.left + 1, levels.rows[i]);
        }
    };
    return drawtools::paint_Tool(*this, dc, line, call, {.dotted = drawtools::level_DottedPen}, shape, labels);
}

// Puts a handle on the second anchor alone, the one whose value sets the levels. The copy lets the
// base method see a single point while the record keeps both.
bool CGoldSeparateA::draw_ControlPoints(plat::Canvas* dc, CLineData& line) {
    if (!dc) return false;
    if (line.pixel_points.size() < 2) return true;
    CLineData second = line;
    second.pixel_points = {line.pixel_points[1]};
    return CDrawLineFuncs::draw_ControlPoints(dc, second);
}

// ---- Equal period lines ----------------------------------------------------------------------

std::vector<int> drawtools::period_Columns(const plat::Rect& r, const Point& p0, const Point& p1, double bar_pixels) {
    const double x0 = std::min(p0.x, p1.x);
    const double e = std::abs(p1.x - p0.x);
    std::vector<int> columns{static_cast<int>(x0)};
    // Anchors in one column give no distance to repeat; returning here also keeps the division
    // below from dividing by zero.
    if (e <= 0) return columns;
    const long n = static_cast<long>((r.right - x0) / e);
    if (n >= 1) columns.push_back(static_cast<int>(x0 + e));
    // Without pixels per bar the whole-bar period is unknown: only the first
    // period is drawn.
    if (bar_pixels <= 0) return columns;
    // Rounds the distance to whole bars for the repeats from the second on, while the first repeat
    // stays exactly at the far anchor. With x0 100, distance 52, 10 pixels per bar and right edge
    // 400, n is 5 and the period 50, giving columns 100, 152, 200, 250, 300 and 350.
    const double period = std::floor(e / bar_pixels + 0.5) * bar_pixels;
    // A distance under half a bar rounds to zero, which would stack the remaining columns on the
    // origin.
    if (period <= 0) return columns;
    for (long i = 2; i <= n; ++i) columns.push_back(static_cast<int>(x0 + i * period));
    return columns;
}

bool CPeriodLine::hit_Test(plat::Canvas* dc, const Point& c, CLineData& line) {
    const auto& p = line.pixel_points;
    if (!dc || p.size() < 2) return false;
    for (int x : drawtools::period_Columns(line.draw_rect, p[0], p[1], line.bar_pixels))
        if (hitDown(line.draw_rect, c, x)) return true;
    return false;
}

bool CPeriodLine::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                            bool use_moved, bool highlight, bool selected) {
    const DrawCall call{xor_mode, erase_last, show_handles, use_moved, highlight, selected};
    const auto shape = [](Paint& paint, const std::vector<Point>& a) {
        const plat::Rect& r = paint.line.draw_rect;
        for (int x : drawtools::period_Columns(r, a[0], a[1], paint.line.bar_pixels)) down(paint.dc, r, x);
    };
    // The period in bars beside the first column right of the edge.
    const auto labels = [](Paint& paint) {
        const CLineData& line = paint.line;
        if (!drawtools::ordinary_Paint(paint.call) || line.points.size() < 2) return;
        const plat::Rect& r = line.draw_rect;
        const long bars = std::lround(std::fabs(line.points[1].x - line.points[0].x));
        for (int x : drawtools::period_Columns(r, paint.anchors[0], paint.anchors[1], line.bar_pixels)) {
            // The columns ascend, so the first one past the left edge is the leftmost that can
            // carry the text, and the break leaves a single label.
            if (x > r.left) {
                drawtools::write_Label(paint.dc, line.color, L"周期:" + std::to_wstring(bars), x + 2, r.top);
                break;
            }
        }
    };
    return drawtools::paint_Tool(*this, dc, line, call, {}, shape, labels);
}

// ---- Fibonacci period lines ---------------------------------------------------------------------

std::vector<std::pair<int, long long>> drawtools::fibonacci_Columns(const plat::Rect& r, int x0, double bar_pixels) {
    std::vector<std::pair<int, long long>> out;
    // A bar width of zero or less would never move x toward the right edge, so the loop below
    // could not end normally.
    if (x0 >= r.right || bar_pixels <= 0) return out;
    long long a = 0, b = 1;
    bool first_one = true;
    for (long long t = 0;;) {
        const int x = static_cast<int>(t * bar_pixels + x0);
        out.emplace_back(x, t);
        // The test follows the append, so the list ends with the first column at or past the right
        // edge. From x0 100 with 10 pixels per bar and right edge 300, the columns are 100, 110,
        // 120, 130, 150, 180, 230 and 310.
        if (x >= r.right) break;
        // 0, 1, 2, 3, 5, 8, ...: after 0 and 1 each term is the sum of the two before.
        if (t == 0) {
            t = 1;
        } else if (first_one) {
            // Plain summing from 0 and 1 would yield the term 1 twice. This step jumps to 2 and
            // sets the pair to 1 and 2, so the next sum is 3.
            first_one = false;
            a = 1;
            b = 2;
            t = 2;
        } else {
            const long long next = a + b;
            a = b;
            b = next;
            t = next;
        }
    }
    return out;
}

bool CFabonacciPeriodLine::hit_Test(plat::Canvas* dc, const Point& c, CLineData& line) {
    const auto& p = line.pixel_points;
    if (!dc || p.empty()) return false;
    for (const auto& [x, term] : drawtools::fibonacci_Columns(line.draw_rect, p[0].x, line.bar_pixels))
        if (hitDown(line.draw_rect, c, x)) return true;
    return false;
}

bool CFabonacciPeriodLine::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last,
                                     bool show_handles, bool use_moved, bool highlight, bool selected) {
    const drawtools::DrawCall call{xor_mode, erase_last, show_handles, use_moved, highlight, selected};
    const plat::Rect& r = line.draw_rect;
    // Takes the anchors as a parameter because the check below and the two callbacks may work on
    // different points, such as moved ones.
    const auto columns = [&](const std::vector<Point>& a) { return drawtools::fibonacci_Columns(r, a[0].x, line.bar_pixels); };
    // Without a column to draw (no bar width) the line is not drawn at all.
    const auto& p = drawtools::drawn_Points(line, use_moved);
    if (p.empty() || columns(p).empty()) return false;
    const auto shape = [&](drawtools::Paint& paint, const std::vector<Point>& a) {
        for (const auto& [x, term] : columns(a)) down(paint.dc, r, x);
    };
    const auto labels = [&](drawtools::Paint& paint) {
        // The terms are written only in an ordinary paint with draw_state 2; the columns
        // themselves do not depend on that state.
        if (!drawtools::ordinary_Paint(call) || line.draw_state != 2) return;
        for (const auto& [x, term] : columns(paint.anchors))
            drawtools::write_Label(paint.dc, line.color, std::to_wstring(term), x + 2, r.top);
    };
    return drawtools::paint_Tool(*this, dc, line, call, {.anchors = 1}, shape, labels);
}

namespace drawtools {
// arg1 carries the tool type, which CPercentLine hands on to select its row of the level table.
std::unique_ptr<CDrawLineFuncs> make_PercentLine(const ToolSpec& spec) {
    return std::make_unique<CPercentLine>(static_cast<int>(spec.arg1));
}
}  // namespace drawtools
