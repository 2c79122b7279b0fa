/*
 * Draws the measuring tools of the chart and tests whether the cursor is on them. Each draw_Line
 * packs its flags into a DrawCall and hands drawtools::paint_Tool a closure for the lines; the
 * tools other than the price label add a second closure for their texts. The line closures work
 * from the anchors they are given, while texts are held back during XOR passes, except in the
 * price label, which writes its text along with its lines. Where a shape has derived points,
 * build_Points computes them from the first three anchors.
 */
#include "rulers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "line_geometry.h"
#include "tool_paint.h"
#include "tool_registry.h"
#include "ui/canvas.h"

using plat::Point;

namespace {

// Height of one line of label text, measured on a single character. The label font stays selected
// on dc afterwards, so a caller that needs another font must set it again.
int lineHeight(plat::Canvas& dc) {
    dc.setFont(drawtools::label_Font());
    return dc.textExtent(L"线").cy;
}

}  // namespace

// ---- Wave ruler ---------------------------------------------------------------------------

void CWaveChi::build_Points(std::vector<Point>& l) const {
    // With fewer than three anchors nothing is appended, and callers notice this by the size of
    // the list.
    if (l.size() < 3) return;
    // The height of the first leg keeps its sign. With y values 300, 200 and 250, d is -100, so
    // the 0.618 level lies at 250 - 61.8, cut to 188, above the third anchor just as the second
    // lies above the first.
    const int d = l[1].y - l[0].y;
    // These are copies because insert may reallocate the list, which would leave references into
    // it dangling.
    const Point p1 = l[1], p2 = l[2];
    for (int k = 0; k < level_count; ++k) {
        // The last level starts from the second anchor. In the example above the two 3.236 levels
        // land at -73 from the third anchor and at -123 from the second, so equal ratios still
        // give two separate lines.
        const int base = k == level_count - 1 ? p1.y : p2.y;
        const int y = static_cast<int>(float(d) * levels[k] + float(base));
        // Each level adds exactly two points, left end first. Level k therefore sits at indexes 3
        // + 2k and 4 + 2k, which the hit test and the labels rely on.
        l.insert(l.end(), {{p2.x, y}, {p2.x + segment_width, y}});
    }
}

bool CWaveChi::hit_Test(plat::Canvas*, const Point& c, CLineData& line) {
    const auto& p = line.pixel_points;
    if (p.size() < 3) return false;
    if (drawtools::segment_Hit(c, p[0], p[1]) || drawtools::segment_Hit(c, p[1], p[2])) return true;
    // Work on a copy of the first three anchors, so that the derived points never get into the
    // line's own list.
    std::vector<Point> l(p.begin(), p.begin() + 3);
    build_Points(l);
    // Three anchors plus two points per level give an odd count, 25 for eleven levels. Pairs start
    // at index 3, after the anchors.
    return l.size() % 2 == 1 && l.size() >= 4 && drawtools::pairs_Hit(c, l, 3);
}

bool CWaveChi::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                         bool use_moved, bool highlight, bool selected) {
    const drawtools::DrawCall call{xor_mode, erase_last, show_handles, use_moved, highlight, selected};
    const std::size_t n = line.pixel_points.size();
    // True while the third anchor follows the cursor in an XOR pass. The first leg no longer moves
    // then and needs different treatment from the second.
    const bool placing_third = n == 3 && line.draw_state == 1 && xor_mode;
    const auto shape = [&](drawtools::Paint& paint, const std::vector<Point>& a) {
        plat::Canvas& c = paint.dc;
        if (a.size() == 2) {
            drawtools::draw_Segment(c, a[0], a[1]);
            return;
        }
        if (a.size() < 3) return;
        std::vector<Point> l(a.begin(), a.begin() + 3);
        build_Points(l);
        if (placing_third) {
            // The standing leg is drawn with the raster operation kept in previous_rop, because
            // drawing it by XOR again and again would make it blink out and back. The current
            // operation is put back before the moving leg and the levels are drawn.
            const plat::Rop2 rop = c.rop2();
            c.setRop2(paint.previous_rop);
            drawtools::draw_Segment(c, a[0], a[1]);
            c.setRop2(rop);
            drawtools::draw_Segment(c, a[1], a[2]);
        } else {
            // Outside placement both legs are dotted, so that they stand apart from the solid
            // level lines. The solid pen must be back before draw_Pairs runs.
            c.setPen(paint.dotted);
            drawtools::draw_Segment(c, a[0], a[1]);
            drawtools::draw_Segment(c, a[1], a[2]);
            c.setPen(paint.solid);
        }
        if (l.size() % 2 == 1 && l.size() >= 4) drawtools::draw_Pairs(c, l, 3);
    };
    const auto labels = [&](drawtools::Paint& paint) {
        if (xor_mode || n != 3) return;
        // Labels are computed from the line's own pixel points, not from the anchors handed to the
        // shape closure.
        std::vector<Point> l(line.pixel_points.begin(), line.pixel_points.begin() + 3);
        build_Points(l);
        const plat::Rect& r = line.draw_rect;
        for (int k = 0; k < level_count; ++k) {
            const int y = l[3 + 2 * k].y;
            // A level on or beyond the top or bottom edge of the drawing area gets no text.
            if (y <= r.top || y >= r.bottom) continue;
            const double pct = double(levels[k]) * 100;
            std::wstring text = drawtools::format_Text("%.1f%%", pct);
            // Levels 9 and 10 both read 323.6%, so a prefix tells them apart. These fixed indexes
            // match the special base in build_Points only while level_count is 11; change the two
            // together.
            if (k == 9) text = L"5顶 " + text;
            if (k == 10) text = L"5底 " + text;
            drawtools::write_Label(paint.dc, line.color, text, line.pixel_points[2].x + segment_width + 1, y - 6);
        }
    };
    return drawtools::paint_Tool(*this, dc, line, call,
                                 {.transparent = true, .count_placed = true, .most_anchors = 3}, shape, labels);
}

// ---- Range ruler ------------------------------------------------------------------------------

bool CRangeRuler::hit_Test(plat::Canvas*, const Point& c, CLineData& line) {
    const auto& p = line.pixel_points;
    if (p.size() < 2) return false;
    // The slanted line between the anchors counts as well as the two horizontal bars, so the ruler
    // can also be picked up between the bars.
    return drawtools::segment_Hit(c, p[0], p[1]) || drawtools::segment_Hit(c, p[0], {p[1].x, p[0].y}) ||
           drawtools::segment_Hit(c, p[1], {p[0].x, p[1].y});
}

bool CRangeRuler::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                            bool use_moved, bool highlight, bool selected) {
    const drawtools::DrawCall call{xor_mode, erase_last, show_handles, use_moved, highlight, selected};
    const bool complete = line.draw_state == 2;
    const auto middle = [](const std::vector<Point>& a) {
        // Works whichever anchor is further left. For x values 25 and 10 it gives 10 + 15 / 2 =
        // 17.
        return std::min(a[0].x, a[1].x) + std::abs(a[1].x - a[0].x) / 2;
    };
    const auto shape = [&](drawtools::Paint& paint, const std::vector<Point>& a) {
        plat::Canvas& c = paint.dc;
        if (a.size() < 2) return;
        c.setPen(paint.solid);
        // One horizontal bar at the height of each anchor, both spanning the full width between
        // the anchors.
        c.line(a[1].x, a[0].y, a[0].x, a[0].y);
        c.line(a[0].x, a[1].y, a[1].x, a[1].y);
        // A finished ruler joins its bars with a dotted upright in the middle; until then a
        // slanted line follows the two anchors.
        if (complete) {
            const int xm = middle(a);
            c.setPen(paint.dotted);
            c.line(xm, a[0].y, xm, a[1].y);
        } else {
            drawtools::draw_Segment(c, a[0], a[1]);
        }
    };
    const auto labels = [&](drawtools::Paint& paint) {
        const auto& p = paint.anchors;
        // Texts appear only on a finished ruler in an ordinary paint. Both lists are checked
        // because the values come from line.points and the positions from the pixel anchors.
        if (!complete || !drawtools::ordinary_Paint(call) || line.points.size() < 2 || p.size() < 2) return;
        plat::Canvas& c = paint.dc;
        const int xm = middle(p);
        // The difference runs from the first anchor to the second and keeps its sign. Values 10
        // and 12 give 2.00 and 20.00%; the other way round they give -2.00 and -16.67%.
        const double diff = line.points[1].y - line.points[0].y;
        c.setFont(drawtools::label_Font());
        const std::wstring first = drawtools::format_Text("%.2f", diff);
        // This height also serves the percentage below, which is placed by the same font's line
        // height.
        const int h = c.textExtent(first).cy;
        // Pixel y grows downwards, so this means that the first anchor is the upper one. The
        // difference then goes just under the upper bar and the percentage just above the lower
        // one. Otherwise the difference goes above the lower bar and the percentage below the
        // upper one, so both texts stay between the bars.
        const bool down = p[0].y < p[1].y;
        drawtools::write_Label(c, 0x000000FF, first, xm + 1, down ? p[0].y + 1 : p[0].y - h - 1);
        // A first anchor at value 0 has no percentage: that text is left out.
        if (line.points[0].y != 0)
            drawtools::write_Label(c, 0x000000FF, drawtools::format_Text("%.2f%%", diff / line.points[0].y * 100),
                                   xm + 1, down ? p[1].y - h - 1 : p[1].y + 1);
    };
    return drawtools::paint_Tool(*this, dc, line, call, {.count_placed = true}, shape, labels);
}

// ---- Time ruler ----------------------------------------------------------------------------------

bool CTimeChi::hit_Test(plat::Canvas*, const Point& c, CLineData& line) {
    const auto& p = line.pixel_points;
    if (p.size() < 2) return false;
    // The ruler lies at the height of the second anchor. The first anchor contributes only its x,
    // so its own position need not be on the drawn figure.
    return drawtools::segment_Hit(c, p[1], {p[0].x, p[1].y}) ||
           drawtools::segment_Hit(c, {p[1].x, p[1].y - tick_half}, {p[1].x, p[1].y + tick_half}) ||
           drawtools::segment_Hit(c, {p[0].x, p[1].y - tick_half}, {p[0].x, p[1].y + tick_half});
}

bool CTimeChi::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                         bool use_moved, bool highlight, bool selected) {
    const drawtools::DrawCall call{xor_mode, erase_last, show_handles, use_moved, highlight, selected};
    const auto shape = [&](drawtools::Paint& paint, const std::vector<Point>& a) {
        if (a.size() < 2) return;
        paint.dc.line(a[0].x, a[1].y, a[1].x, a[1].y);
        // The end ticks reach tick_half pixels up and down from the bar, the same extent that
        // hit_Test checks.
        paint.dc.line(a[1].x, a[1].y - tick_half, a[1].x, a[1].y + tick_half);
        paint.dc.line(a[0].x, a[1].y - tick_half, a[0].x, a[1].y + tick_half);
    };
    const auto labels = [&](drawtools::Paint& paint) {
        const auto& p = paint.anchors;
        if (xor_mode || line.points.size() < 2 || p.size() < 2) return;
        plat::Canvas& c = paint.dc;
        c.setFont(drawtools::label_Font());
        // Each chart x is cut to a whole bar before the subtraction, so 12.9 and 15.1 count as 12
        // and 15 and give 3(T). The absolute value makes the order of the anchors irrelevant.
        const std::wstring text =
            std::to_wstring(std::abs(static_cast<int>(line.points[0].x) - static_cast<int>(line.points[1].x))) + L"(T)";
        const plat::Size size = c.textExtent(text);
        c.setTextColor(line.color);
        c.setBkMode(plat::BkMode::Opaque);
        // The text is centred between the anchors, and its box ends at the height of the bar.
        c.textOut((p[0].x + p[1].x) / 2 - size.cx / 2, p[1].y - size.cy, text);
    };
    return drawtools::paint_Tool(*this, dc, line, call, {.handles_last = true, .count_placed = true}, shape, labels);
}

// ---- Period ruler --------------------------------------------------------------------------------

void CPeriodChi::build_Points(const std::vector<Point>& a, plat::Canvas& dc, std::vector<int>& columns,
                              std::vector<Label>& labels, const CLineData& line) const {
    // Both outputs are emptied first, so a call with too few anchors leaves no results of an
    // earlier one behind.
    columns.clear();
    labels.clear();
    if (a.size() < 3) return;
    const int h = lineHeight(dc);
    // The span is measured in chart x values rather than pixels, and each ratio of it is then
    // added to the third anchor's value.
    const double d = x_ToValue(a[1].x) - x_ToValue(a[0].x);
    const double t = x_ToValue(a[2].x);
    for (float r : {0.382f, 0.618f, 1.f, 1.382f, 1.618f, 2.f, 2.382f, 2.618f}) {
        // Adding one half makes the later cut to int round a positive distance to the nearest bar.
        // For a span of 10, ratio 0.382 gives 4.32 and label 4, and ratio 1.618 gives 16.68 and
        // label 16.
        const double f = double(r) * d + 0.5;
        const int c = snap_Column(value_ToX(f + t));
        columns.push_back(c);
        // Labels and columns are filled in step. The text starts two pixels right of its column
        // and two text lines above the bottom edge.
        labels.push_back({static_cast<int>(f), c + 2, line.draw_rect.bottom - 2 * h});
    }
}

bool CPeriodChi::hit_Test(plat::Canvas* dc, const Point& c, CLineData& line) {
    const auto& p = line.pixel_points;
    if (!dc || p.size() < 3) return false;
    // Only the two legs react to the cursor; the uprights and the projected columns do not.
    return drawtools::segment_Hit(c, p[0], p[1]) || drawtools::segment_Hit(c, p[1], p[2]);
}

bool CPeriodChi::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                           bool use_moved, bool highlight, bool selected) {
    const drawtools::DrawCall call{xor_mode, erase_last, show_handles, use_moved, highlight, selected};
    const std::size_t n = line.pixel_points.size();
    const int bottom = line.draw_rect.bottom;
    const bool placing_third = n == 3 && line.draw_state == 1 && xor_mode;
    const auto shape = [&](drawtools::Paint& paint, const std::vector<Point>& a) {
        plat::Canvas& c = paint.dc;
        if (a.size() == 2) {
            drawtools::draw_Segment(c, a[0], a[1]);
            return;
        }
        if (a.size() < 3) return;
        std::vector<int> columns;
        std::vector<Label> labels;
        build_Points(a, c, columns, labels, line);
        const int h = lineHeight(c);
        c.setPen(paint.solid);
        // As in the wave ruler, the settled first leg leaves the XOR operation while the third
        // anchor is moving, and the operation is restored for everything after it.
        if (placing_third) {
            const plat::Rop2 rop = c.rop2();
            c.setRop2(paint.previous_rop);
            drawtools::draw_Segment(c, a[0], a[1]);
            c.setRop2(rop);
        } else {
            drawtools::draw_Segment(c, a[0], a[1]);
        }
        // The uprights stop one text line above the bottom edge of the drawing area.
        c.line(a[0].x, a[0].y, a[0].x, bottom - h);
        c.line(a[1].x, a[1].y, a[1].x, bottom - h);
        drawtools::draw_Segment(c, a[1], a[2]);
        c.line(a[2].x, a[2].y, a[2].x, bottom - h);
        c.setPen(paint.dotted);
        // Columns rise from there to one pixel below the third anchor's height, where the dotted
        // horizontal runs.
        for (int x : columns) c.line(x, bottom - h, x, a[2].y + 1);
        // The ratios ascend, so the last column belongs to 2.618 and is the furthest from the
        // third anchor. The horizontal thus spans all eight.
        if (!columns.empty()) c.line(a[2].x, a[2].y, columns.back(), a[2].y);
        c.setPen(paint.solid);
    };
    const auto texts = [&](drawtools::Paint& paint) {
        if (xor_mode || n != 3 || line.points.size() < 3) return;
        plat::Canvas& c = paint.dc;
        std::vector<int> columns;
        std::vector<Label> labels;
        build_Points(line.pixel_points, c, columns, labels, line);
        const int h = lineHeight(c);
        const double ref = line.anchor_ref.x;
        // Each distance from the reference is cut to whole bars before two of them are subtracted,
        // so fractions do not carry over into the count.
        const auto bars = [&](std::size_t i) { return static_cast<int>(ref - line.points[i].x); };
        drawtools::write_Label(c, line.color, std::to_wstring(bars(1) - bars(0)), line.pixel_points[1].x + 2,
                               bottom - 2 * h);
        drawtools::write_Label(c, line.color, std::to_wstring(bars(2) - bars(1)), line.pixel_points[2].x + 2,
                               bottom - 2 * h);
        for (const Label& l : labels) drawtools::write_Label(c, line.color, std::to_wstring(l.value), l.x, l.y);
    };
    return drawtools::paint_Tool(*this, dc, line, call, {.handles_last = true, .count_placed = true, .most_anchors = 3},
                                 shape, texts);
}

// ---- Area ratio --------------------------------------------------------------------------------------

bool CAreaRatio::hit_Test(plat::Canvas* dc, const Point& c, CLineData& line) {
    // All three legs of the open path are tested, but not the dotted helper boxes.
    return dc && line.pixel_points.size() >= 4 && drawtools::polyline_Hit(c, line.pixel_points);
}

bool CAreaRatio::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                           bool use_moved, bool highlight, bool selected) {
    const drawtools::DrawCall call{xor_mode, erase_last, show_handles, use_moved, highlight, selected};
    const auto shape = [](drawtools::Paint& paint, const std::vector<Point>& a) {
        if (a.size() >= 2) paint.dc.polyline(a);
    };
    const auto labels = [&](drawtools::Paint& paint) {
        if (xor_mode) return;
        plat::Canvas& c = paint.dc;
        const auto& q = line.pixel_points;
        c.setBkMode(plat::BkMode::Transparent);
        plat::Pen dotted;
        dotted.style = plat::PenStyle::Dot;
        dotted.color = line.color;
        c.setPen(dotted);
        // Together with the legs themselves, these dotted lines show the boxes whose areas are
        // compared.
        c.polyline({q[0], {q[1].x, q[0].y}, q[1]});
        c.polyline({{q[1].x, q[2].y}, q[2], {q[3].x, q[2].y}, q[3]});
        // Each area is that of the box spanned by one leg, computed in 64 bits so that the product
        // cannot overflow an int. A first leg of 10 by 50 and a second of 20 by 20 give 500 and
        // 400, hence the text 0.800.
        const long long a1 = (long long)(q[1].y - q[0].y) * (q[1].x - q[0].x);
        const long long a2 = (long long)(q[2].y - q[1].y) * (q[2].x - q[1].x);
        const long long a3 = (long long)(q[3].y - q[2].y) * (q[3].x - q[2].x);
        // A first leg without width or height has no area to compare with.
        if (a1 != 0) {
            c.setFont(drawtools::label_Font());
            // The areas carry signs from the direction of the legs; the ratio drops them.
            const std::wstring t2 = drawtools::format_Text("%.3f", std::fabs(double(a2) / double(a1)));
            const std::wstring t3 = drawtools::format_Text("%.3f", std::fabs(double(a3) / double(a1)));
            // Each text is centred over its own leg horizontally, and both start at the height of
            // the third anchor.
            drawtools::write_Label(c, line.color, t2, (q[1].x + q[2].x - c.textExtent(t2).cx) / 2, q[2].y);
            drawtools::write_Label(c, line.color, t3, (q[2].x + q[3].x - c.textExtent(t3).cx) / 2, q[2].y);
        }
    };
    return drawtools::paint_Tool(*this, dc, line, call, {.handles_last = true, .anchors = 4, .count_placed = true},
                                 shape, labels);
}

// ---- Price label ---------------------------------------------------------------------------------------

plat::Rect CPriceLabel::label_Box(const Point& p0, const Point& p1, const plat::Size& text) {
    // The box is centred on p1 vertically and lies on the side away from p0, so the connecting
    // line does not cross the text. For p1 at (100, 50) and a text of 30 by 12 it is {100, 44,
    // 135, 58} to the right or {66, 44, 101, 58} to the left. Equal x values count as right.
    const int top = p1.y - text.cy / 2;
    const int bottom = top + text.cy + 2;
    if (p1.x < p0.x) return {p1.x - text.cx - 4, top, p1.x + 1, bottom};
    return {p1.x, top, p1.x + text.cx + 5, bottom};
}

bool CPriceLabel::hit_Test(plat::Canvas* dc, const Point& c, CLineData& line) {
    const auto& p = line.pixel_points;
    // Only the connecting line can be hit, not the framed text.
    return dc && p.size() >= 2 && drawtools::segment_Hit(c, p[0], p[1]);
}

bool CPriceLabel::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                            bool use_moved, bool highlight, bool selected) {
    const drawtools::DrawCall call{xor_mode, erase_last, show_handles, use_moved, highlight, selected};
    // The value is that of the first anchor, although the text stands at the second. It is
    // formatted once here, before painting, and a line without points shows 0.
    const std::wstring text =
        drawtools::format_Text("%.2f", line.points.empty() ? 0.0 : display_Value(line.points[0].y));
    return drawtools::paint_Tool(*this, dc, line, call, {.handles_last = true, .count_placed = true},
                                 [&](drawtools::Paint& paint, const std::vector<Point>& a) {
        plat::Canvas& c = paint.dc;
        if (a.size() < 2) return;
        drawtools::draw_Segment(c, a[0], a[1]);
        // Font and text settings are confined to this save and restore, so the frame below is
        // drawn in the state the connecting line used.
        c.save();
        c.setFont(drawtools::label_Font());
        const plat::Rect box = label_Box(a[0], a[1], c.textExtent(text));
        drawtools::write_Label(c, line.color, text, box.left + 3, box.top + 1);
        c.restore();
        // Right and bottom lie one past the last pixel of the box, hence the - 1. Repeating the
        // first corner closes the frame.
        c.polyline({{box.left, box.top},
                    {box.right - 1, box.top},
                    {box.right - 1, box.bottom - 1},
                    {box.left, box.bottom - 1},
                    {box.left, box.top}});
    });
}

namespace drawtools {
std::unique_ptr<CDrawLineFuncs> make_TimeChi(const ToolSpec& spec) {
    // arg1 of the tool's specification becomes the half length of the end ticks in pixels.
    return std::make_unique<CTimeChi>(static_cast<int>(spec.arg1));
}
}  // namespace drawtools
