/*
 * Turns the vertical move between two anchors into horizontal rows at fixed ratios, then draws,
 * labels and hit-tests them. The constructor looks up the rule of its type in a static table and
 * widens that rule's ratios into ratios_. draw_Line and hit_Test both get their level rows from
 * rows_Between, so a change to the row arithmetic reaches both. draw_Line does not paint directly:
 * it hands paint_Tool one callback for the rows and one for the labels. A type without a table
 * entry gets a rule with no ratios and therefore no level rows.
 */
#include "level_lines.h"

#include <algorithm>
#include <iterator>

#include "line_geometry.h"
#include "tool_paint.h"

using drawtools::LevelLabels;
using drawtools::LevelRule;
using drawtools::Paint;
using plat::Point;

namespace {

// The rules hold spans over these arrays, not copies, so the arrays must keep static storage.
// Order matters too: solid_ends makes the first and last entry the solid rows.
constexpr float kGolden[] = {0, 0.236f, 0.382f, 0.5f, 0.618f, 0.809f, 1};
constexpr float kPercent[] = {0, 0.25f, 0.333f, 0.5f, 1};
constexpr float kBand[] = {0, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f, 1};
// Ratios above 1 land beyond the second anchor: with anchors at y 100 and 200, 1.618 gives row
// 261. 0 and 1 are absent because anchor_rows already draws those two rows.
constexpr float kGoldB[] = {0.236f, 0.382f, 0.5f,   0.618f, 1.382f,  1.5f,    1.618f, 2.f,
                            2.382f, 2.618f, 4.236f, 6.853f, 11.088f, 17.941f, 29.029f};
// Counted from the second anchor: anchors at y 300 and 200 give rows 100 and 0, one and two
// further moves on.
constexpr float kTargets[] = {1, 2};

// clang-format off
const LevelRule kLevelRules[] = {
    {.type = 10, .ratios = kGolden, .solid_ends = true, .labels = LevelLabels::PercentAbove,
     .hit_needs_canvas = true, .dotted = drawtools::level_DottedPen},
    {.type = 11, .ratios = kPercent, .solid_ends = true, .labels = LevelLabels::PercentAbove,
     .hit_needs_canvas = true, .dotted = drawtools::level_DottedPen},
    {.type = 15, .ratios = kBand, .solid_ends = true, .labels = LevelLabels::PercentAbove,
     .hit_needs_canvas = true, .dotted = drawtools::level_DottedPen},
    {.type = 32, .ratios = kGoldB, .anchor_rows = true, .labels = LevelLabels::ValueBeside,
     .dotted = drawtools::level_DottedPen},
    {.type = 35, .ratios = kTargets, .from_second = true, .anchor_rows = true, .labels = LevelLabels::ValueBeside,
     .labels_inside = true, .dotted = drawtools::dotted_Pen},
};
// clang-format on

const LevelRule kNoLevels{.dotted = drawtools::dotted_Pen};

// Keeps the order of the ratios, so rows[i] belongs to ratios[i], which the labels rely on. The
// cast drops the fraction after the base is added: 0.382 from y 200 to y 100 is 161.8 and becomes
// row 161.
std::vector<int> rowsFrom(const std::vector<double>& ratios, const Point& p0, const Point& p1, const Point& base) {
    std::vector<int> rows;
    for (double r : ratios) rows.push_back(static_cast<int>(r * (p1.y - p0.y) + base.y));
    return rows;
}

void across(plat::Canvas& dc, const plat::Rect& r, int y) { dc.line(r.left, y, r.right, y); }
bool hitAcross(const plat::Rect& r, const Point& c, int y) {
    return drawtools::segment_Hit(c, {r.left, y}, {r.right, y});
}

}  // namespace

const LevelRule& drawtools::level_Rule(int type) {
    const auto* it = std::find_if(std::begin(kLevelRules), std::end(kLevelRules),
                                  [type](const LevelRule& rule) { return rule.type == type; });
    // Both results have static storage, which lets CLevelLines keep a reference for its lifetime.
    return it == std::end(kLevelRules) ? kNoLevels : *it;
}

std::vector<int> drawtools::percent_Rows(const std::vector<double>& ratios, const Point& p0, const Point& p1) {
    return rowsFrom(ratios, p0, p1, p0);
}

std::wstring drawtools::percent_Label(double ratio, double val0, double val1) {
    // The value is worked out in single precision, so very large values lose digits before the two
    // decimals are printed. Ratio 0.382 between 10 and 20 gives "(38.2%)13.82".
    const float from = static_cast<float>(val0), to = static_cast<float>(val1);
    const float value = from + static_cast<float>(ratio) * (to - from);
    return drawtools::format_Text("(%.1f%%)%.2f", ratio * 100, static_cast<double>(value));
}

plat::Pen drawtools::level_DottedPen(const CLineData& line, bool highlight) {
    plat::Pen pen;
    pen.style = plat::PenStyle::Dot;
    pen.width = line.line_width < 2 ? 1.f : 2.f;
    pen.color = highlight ? plat::Color(0x00FF0000) : line.color;
    return pen;
}

CLevelLines::CLevelLines(int type) : rule_(drawtools::level_Rule(type)) {
    // A widened float is not the same number as the double literal, and the cast to a row can show
    // it: 0.382f over 1000 pixels from y 0 gives row 381, where 0.382 would give 382.
    for (float f : rule_.ratios) ratios_.push_back(static_cast<double>(f));
}

std::vector<int> CLevelLines::rows_Between(const Point& p0, const Point& p1) const {
    return rowsFrom(ratios_, p0, p1, rule_.from_second ? p1 : p0);
}

bool CLevelLines::hit_Test(plat::Canvas* dc, const Point& c, CLineData& line) {
    const auto& p = line.pixel_points;
    // Fewer than two points is a miss, which also protects the indexing of p[0] and p[1] below.
    if ((rule_.hit_needs_canvas && !dc) || p.size() < 2) return false;
    const plat::Rect& r = line.draw_rect;
    if (rule_.anchor_rows && (hitAcross(r, c, p[0].y) || hitAcross(r, c, p[1].y))) return true;
    for (int y : rows_Between(p[0], p[1]))
        if (hitAcross(r, c, y)) return true;
    return false;
}

bool CLevelLines::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                            bool use_moved, bool highlight, bool selected) {
    const drawtools::DrawCall call{xor_mode, erase_last, show_handles, use_moved, highlight, selected};
    // Both callbacks index anchors 0 and 1 unchecked, so they must be called with at least two
    // anchors.
    const auto shape = [this](Paint& paint, const std::vector<Point>& a) {
        const plat::Rect& r = paint.line.draw_rect;
        if (rule_.anchor_rows) {
            paint.dc.setPen(paint.solid);
            across(paint.dc, r, a[0].y);
            across(paint.dc, r, a[1].y);
        }
        const std::vector<int> rows = rows_Between(a[0], a[1]);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const bool end = i == 0 || i + 1 == rows.size();
            paint.dc.setPen(rule_.solid_ends && end ? paint.solid : paint.dotted);
            across(paint.dc, r, rows[i]);
        }
        paint.dc.setPen(paint.solid);
    };
    const auto labels = [this](Paint& paint) {
        const CLineData& line = paint.line;
        const plat::Rect& r = line.draw_rect;
        const std::vector<int> rows = rows_Between(paint.anchors[0], paint.anchors[1]);
        if (rule_.labels == LevelLabels::PercentAbove) {
            // These labels take their values from the chart-unit points, not from the pixel rows,
            // so both points must exist.
            if (!drawtools::ordinary_Paint(paint.call) || line.points.size() < 2) return;
            paint.dc.setFont(drawtools::label_Font());
            // One text height lifts each label above its row: row 138 with height 14 puts the
            // label at 124.
            const int height = paint.dc.textExtent(L"0").cy;
            for (std::size_t i = 0; i < rows.size(); ++i)
                drawtools::write_Label(paint.dc, line.color,
                                       drawtools::percent_Label(ratios_[i], line.points[0].y, line.points[1].y),
                                       r.left, rows[i] - height);
        } else if (rule_.labels == LevelLabels::ValueBeside && !paint.call.xor_mode) {
            for (std::size_t i = 0; i < rows.size(); ++i) {
                if (rule_.labels_inside && (rows[i] <= r.top || rows[i] >= r.bottom)) continue;
                // The value is read back from the whole-pixel row, so it can differ slightly from
                // the exact ratio of the anchors' values.
                const double value = display_Value(y_ToValue(rows[i]));
                const std::wstring text = drawtools::format_Text("%.1f%% %.2f", ratios_[i] * 100, value);
                drawtools::write_Label(paint.dc, line.color, text, r.left + 1, rows[i]);
            }
        }
    };
    return drawtools::paint_Tool(*this, dc, line, call, {.dotted = rule_.dotted}, shape, labels);
}
