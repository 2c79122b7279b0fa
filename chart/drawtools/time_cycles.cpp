/*
 * Turns the pixel anchors of a line into vertical columns, then draws, labels and hit-tests them.
 * The three tools with a build_Points run it afresh for the hit test, the shape and the labels, so
 * all of these work from the same columns. The result is a flat list in which two neighbouring
 * points are the ends of one column, and each caller must start at the index where those pairs
 * begin. Painting goes through paint_Tool, which checks the anchor count before it runs the shape
 * and then the labels. CSymmetricLine also remembers its last label between paints.
 */
#include "time_cycles.h"

#include <cmath>
#include <cstdio>

#include "line_geometry.h"
#include "tool_paint.h"

using plat::Point;

namespace {

// Both ends go in together, so the list grows by twos; callers rely on this when they test the
// parity of its size and step through it by two.
void vertical(std::vector<Point>& list, const plat::Rect& r, int x) {
    list.push_back({x, r.top});
    list.push_back({x, r.bottom});
}

void down(plat::Canvas& dc, const plat::Rect& r, int x) { dc.line(x, r.top, x, r.bottom); }
bool hitDown(const plat::Rect& r, const Point& c, int x) { return drawtools::segment_Hit(c, {x, r.top}, {x, r.bottom}); }

// Font, colour and background mode stay set on the canvas afterwards; this helper does not put the
// former ones back.
void label(plat::Canvas& dc, const CLineData& line, const std::wstring& text, int x, int y) {
    dc.setFont(drawtools::label_Font());
    dc.setTextColor(line.color);
    dc.setBkMode(plat::BkMode::Transparent);
    dc.textOut(x, y, text);
}

std::wstring ratioText(float r) { return drawtools::format_Text("%.3f", static_cast<double>(r)); }

// Both edges are excluded, so a column lying exactly on the border gets no label.
bool insideX(const plat::Rect& r, int x) { return r.left < x && x < r.right; }

}  // namespace

// ---- Vertical line -------------------------------------------------------------------

bool CVerticalLine::hit_Test(plat::Canvas*, const Point& c, CLineData& line) {
    return !line.pixel_points.empty() && hitDown(line.draw_rect, c, line.pixel_points[0].x);
}

bool CVerticalLine::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                              bool use_moved, bool highlight, bool selected) {
    const drawtools::DrawCall call{xor_mode, erase_last, show_handles, use_moved, highlight, selected};
    // Only the x of the first anchor matters. With anchors set to 1, paint_Tool turns down an
    // empty list, in the erase pass too, so a[0] exists whenever the shape runs.
    return drawtools::paint_Tool(*this, dc, line, call, {.anchors = 1},
                                 [](drawtools::Paint& paint, const std::vector<Point>& a) {
        down(paint.dc, paint.line.draw_rect, a[0].x);
    });
}

// ---- Free Fibonacci time lines -------------------------------------------------------------

void CFreeFabonacciLine::build_Points(std::vector<Point>& l, const CLineData& line) const {
    // The anchors keep indexes 0 to 2, the columns of the first two take 3 to 6, and the computed
    // columns start at 7. The start indexes 3, 5 and 7 used by the callers depend on this layout.
    if (l.size() < 3) return;
    const plat::Rect& r = line.draw_rect;
    const int x0 = l[0].x, x1 = l[1].x, x2 = l[2].x;
    vertical(l, r, x0);
    vertical(l, r, x1);
    long long before = x1 - x0;
    // The loop below needs two positive gaps: with zero or negative ones the sums might not grow
    // and the right edge might not be reached. Such anchors leave just the first two columns.
    if (before <= 0) return;
    long long last = x2 - x1;
    if (last <= 0) return;
    // Each distance from the first anchor is the sum of the two before it. Anchors at 100, 110 and
    // 130 give gaps 10 and 20, so the columns fall at 130, 150, 180 and 230 before snapping; the
    // first of them is the third anchor's own place.
    for (;;) {
        const long long t = last + before;
        if (x0 + t > r.right) break;
        vertical(l, r, snap_Column(static_cast<int>(x0 + t)));
        // The sums carry on from the unsnapped distance, so the shift made by snapping one column
        // does not add up over the later ones.
        before = last;
        last = t;
    }
}

bool CFreeFabonacciLine::hit_Test(plat::Canvas* dc, const Point& c, CLineData& line) {
    if (!dc || line.pixel_points.size() < 3) return false;
    std::vector<Point> l(line.pixel_points.begin(), line.pixel_points.begin() + 3);
    build_Points(l, line);
    // An odd size means three anchors followed by whole pairs. Starting at 3 keeps the anchors
    // from being taken for the ends of a column.
    return l.size() % 2 == 1 && l.size() >= 4 && drawtools::pairs_Hit(c, l, 3);
}

bool CFreeFabonacciLine::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last,
                                   bool show_handles, bool use_moved, bool highlight, bool selected) {
    const drawtools::DrawCall call{xor_mode, erase_last, show_handles, use_moved, highlight, selected};
    const plat::Rect& r = line.draw_rect;
    const bool placing_third = drawtools::drawn_Points(line, use_moved).size() == 3 && line.draw_state == 1 && xor_mode;
    const auto shape = [&](drawtools::Paint& paint, const std::vector<Point>& a) {
        // With two anchors there is no second gap to add, so just their own columns are drawn, and
        // only if they run from left to right.
        if (a.size() == 2) {
            if (a[0].x < a[1].x) {
                down(paint.dc, r, a[0].x);
                down(paint.dc, r, a[1].x);
            }
            return;
        }
        if (a.size() != 3 || !(a[0].x < a[1].x && a[1].x < a[2].x)) return;
        std::vector<Point> l = a;
        build_Points(l, line);
        if (l.size() % 2 == 0) return;
        // While the third anchor is being placed, the pairs at 3 and 5 are left out here because
        // the labels step draws those two columns itself in the canvas's previous mix.
        drawtools::draw_Pairs(paint.dc, l, placing_third ? 7 : 3);
    };
    const auto labels = [&](drawtools::Paint& paint) {
        plat::Canvas& c = paint.dc;
        const auto& p = paint.anchors;
        if (placing_third && p[0].x < p[1].x) {
            c.setRop2(paint.previous_rop);
            down(c, r, p[0].x);
            down(c, r, p[1].x);
            // The XOR mix must be back before this step ends, since handles_last makes paint_Tool
            // draw the handles after it.
            c.setRop2(plat::Rop2::XorPen);
        }
        const auto& pp = line.pixel_points;
        if (xor_mode || pp.size() != 3 || !(pp[0].x < pp[1].x && pp[1].x < pp[2].x) || line.bar_pixels <= 0) return;
        std::vector<Point> l = pp;
        build_Points(l, line);
        if (l.size() % 2 == 0) return;
        // Index 5 is the second anchor's column, so the first anchor's gets no number. The count
        // takes the first anchor as bar 1: with bars 10 pixels wide, a column 50 pixels to its
        // right reads 6.
        for (std::size_t i = 5; i + 1 < l.size(); i += 2) {
            const int x = l[i].x;
            if (insideX(r, x))
                label(c, line, std::to_wstring(static_cast<int>((x - pp[0].x) / line.bar_pixels) + 1), x + 1, r.top);
        }
    };
    return drawtools::paint_Tool(*this, dc, line, call, {.handles_last = true, .most_anchors = 3}, shape, labels);
}

// ---- Fibonacci time ratios ---------------------------------------------------------------------

CFibonacciTime::CFibonacciTime()
    : ratios{0.382f, 0.618f, 1.f, 1.382f, 1.618f, 2.f, 2.382f, 2.618f, 4.236f, 6.853f, 11.088f} {}

void CFibonacciTime::build_Points(std::vector<Point>& l, const CLineData& line) const {
    if (l.size() < 2) return;
    const Point p0 = l[0], p1 = l[1];
    // The distance loses its sign, so the ratio columns run to the right of the first anchor even
    // when the second lies to its left.
    const int a = std::abs(p0.x - p1.x);
    // Returning here leaves the two anchors alone in the list, which the callers recognise by a
    // size below 4.
    if (3 * line.bar_pixels > a) return;  // at least three bars apart
    l.push_back(p0);
    l.push_back({p0.x, p1.y});
    for (float r : ratios) {
        // Anchors at 100 and 150 give a distance of 50; ratio 0.618 yields 30.9, cut to 30, so the
        // column stands at 130 before snapping. Nothing here drops columns beyond the right edge;
        // the labels check that for themselves.
        const int x = snap_Column(p0.x + static_cast<int>(a * r));
        l.push_back({x, p0.y});
        l.push_back({x, p1.y});
    }
}

bool CFibonacciTime::hit_Test(plat::Canvas*, const Point& c, CLineData& line) {
    if (line.pixel_points.size() < 2) return false;
    std::vector<Point> l(line.pixel_points.begin(), line.pixel_points.begin() + 2);
    build_Points(l, line);
    return l.size() % 2 == 0 && l.size() >= 4 && drawtools::pairs_Hit(c, l, 2);
}

bool CFibonacciTime::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                               bool use_moved, bool highlight, bool selected) {
    const drawtools::DrawCall call{xor_mode, erase_last, show_handles, use_moved, highlight, selected};
    const auto shape = [&](drawtools::Paint& paint, const std::vector<Point>& a) {
        std::vector<Point> l(a.begin(), a.begin() + 2);
        build_Points(l, line);
        if (l.size() % 2 == 0) drawtools::draw_Pairs(paint.dc, l, 2);
    };
    const auto labels = [&](drawtools::Paint& paint) {
        if (xor_mode || line.pixel_points.size() < 2) return;
        const plat::Rect& r = line.draw_rect;
        std::vector<Point> l(line.pixel_points.begin(), line.pixel_points.begin() + 2);
        build_Points(l, line);
        if (l.size() < 4 || l.size() % 2 != 0) return;  // anchors too close: no columns, no labels
        const int x0 = l[0].x, y1 = l[1].y;
        const bool row_inside = r.top < y1 && y1 < r.bottom;
        if (insideX(r, x0) && row_inside && line.points.size() >= 2) {
            // This is the plain difference in bars, without the extra one that CSymmetricLine
            // adds: bars 10 and 15 give 5.
            const int bars = std::abs(static_cast<int>(line.points[0].x) - static_cast<int>(line.points[1].x));
            label(paint.dc, line, std::to_wstring(bars), x0 + 1, y1);
        }
        // Pair 2 is the first anchor's column, so the pair at 4 belongs to ratios[0], and i moves
        // by two while k moves by one.
        for (std::size_t i = 4, k = 0; i + 1 < l.size() && k < ratios.size(); i += 2, ++k)
            if (insideX(r, l[i].x) && row_inside) label(paint.dc, line, ratioText(ratios[k]), l[i].x + 1, y1);
    };
    return drawtools::paint_Tool(*this, dc, line, call, {}, shape, labels);
}

// ---- Free period ------------------------------------------------------------------------------------

CFreePeriod::CFreePeriod() {
    // Gives 4, 9, 16 and so on up to 324, in rising order; the labels in draw_Line depend on that
    // order.
    for (int n = 2; n <= 18; ++n) squares.push_back(static_cast<float>(n * n));
}

void CFreePeriod::build_Points(std::vector<Point>& l, const CLineData& line) const {
    if (l.empty()) return;
    const int x0 = l[0].x;
    const plat::Rect& r = line.draw_rect;
    // The anchor is read before the list is emptied. From here on the list holds nothing but
    // pairs, so callers start at index 0.
    l.clear();
    vertical(l, r, x0);
    if (line.bar_pixels <= 0) return;  // no bar width: no squares to measure
    for (float s : squares) {
        // With the anchor at 100 and bars 5 pixels wide, the squares 4, 9 and 16 land at 120, 145
        // and 180 before snapping.
        const int c = x0 + static_cast<int>(s * line.bar_pixels);
        if (c <= r.right) vertical(l, r, snap_ColumnInside(c));
    }
}

bool CFreePeriod::hit_Test(plat::Canvas*, const Point& c, CLineData& line) {
    if (line.pixel_points.empty()) return false;
    std::vector<Point> l = line.pixel_points;
    build_Points(l, line);
    return drawtools::pairs_Hit(c, l, 0);
}

bool CFreePeriod::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                            bool use_moved, bool highlight, bool selected) {
    const drawtools::DrawCall call{xor_mode, erase_last, show_handles, use_moved, highlight, selected};
    const auto shape = [&](drawtools::Paint& paint, const std::vector<Point>& a) {
        std::vector<Point> l = a;
        build_Points(l, line);
        if (l.size() % 2 == 0) drawtools::draw_Pairs(paint.dc, l, 0);
    };
    const auto labels = [&](drawtools::Paint& paint) {
        if (xor_mode || line.pixel_points.empty()) return;
        const plat::Rect& r = line.draw_rect;
        std::vector<Point> l = line.pixel_points;
        build_Points(l, line);
        if (l.size() % 2 != 0 || l.size() <= 2) return;
        // Index 2 skips the anchor's own column. The squares rise, so build_Points can drop only
        // the last ones at the right edge, and squares[k] still matches the k-th remaining column.
        for (std::size_t i = 2, k = 0; i + 1 < l.size(); i += 2, ++k)
            if (insideX(r, l[i].x))
                label(paint.dc, line, std::to_wstring(static_cast<int>(squares[k])), l[i].x + 1, r.top);
    };
    return drawtools::paint_Tool(*this, dc, line, call, {.anchors = 1}, shape, labels);
}

// ---- Symmetric time line ---------------------------------------------------------------------------------

std::vector<int> CSymmetricLine::columns(const Point& p0, const Point& p1) {
    const int d = std::abs(p0.x - p1.x);
    // The first anchor ends up in the middle: 100 and 130 add a column at 70, while 130 and 100
    // add one at 160.
    return {p0.x, p1.x, p0.x < p1.x ? p0.x - d : p0.x + d};
}

bool CSymmetricLine::hit_Test(plat::Canvas*, const Point& c, CLineData& line) {
    const auto& p = line.pixel_points;
    if (p.size() < 2) return false;
    for (int x : columns(p[0], p[1]))
        if (hitDown(line.draw_rect, c, x)) return true;
    return false;
}

bool CSymmetricLine::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                               bool use_moved, bool highlight, bool selected) {
    const drawtools::DrawCall call{xor_mode, erase_last, show_handles, use_moved, highlight, selected};
    const plat::Rect& r = line.draw_rect;
    const auto shape = [&](drawtools::Paint& paint, const std::vector<Point>& a) {
        for (int x : columns(a[0], a[1])) down(paint.dc, r, x);
    };
    const auto labels = [&](drawtools::Paint& paint) {
        plat::Canvas& c = paint.dc;
        const auto& p = paint.anchors;
        // Both end bars are counted, so bars 10 and 15 give 6. Fewer than two chart points leave
        // the text empty, and no new label is written.
        const std::wstring count =
            line.points.size() >= 2
                ? std::to_wstring(static_cast<int>(std::fabs(line.points[0].x - line.points[1].x) + 1))
                : std::wstring();
        // Repeats the remembered text in colour 0 at its old place; an empty label_rect means that
        // no label has been remembered yet.
        const auto blot = [&] {
            if (label_rect.isEmpty()) return;
            c.setTextColor(0);
            c.drawText(label_text, label_rect, plat::DT_SINGLELINE | plat::DT_NOCLIP);
        };
        // The mix is saved because the handles are drawn after the labels and must find it as it
        // was.
        const plat::Rop2 rop = c.rop2();
        c.setRop2(plat::Rop2::CopyPen);
        c.setBkMode(plat::BkMode::Transparent);
        if (line.draw_state == 1 && !count.empty()) {
            blot();
            const plat::Size size = c.textExtent(count);
            // label_rect and label_text must change together, after the old pair has been used,
            // because the next blot draws one inside the other.
            label_rect = {p[0].x + 1, p[0].y + 1, p[0].x + 1 + size.cx, p[0].y + 1 + size.cy};
            label_text = count;
            c.setTextColor(line.color);
            c.drawText(label_text, label_rect, plat::DT_SINGLELINE | plat::DT_NOCLIP);
        }
        if (!xor_mode) {
            c.setFont(drawtools::label_Font());
            if (line.draw_state == 1) blot();
            if (!count.empty() && !line.pixel_points.empty()) label(c, line, count, line.pixel_points[0].x + 1, r.top);
        }
        c.setRop2(rop);
    };
    return drawtools::paint_Tool(*this, dc, line, call, {.handles_last = true}, shape, labels);
}

