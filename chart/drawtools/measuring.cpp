/*
 * Builds, draws and hit-tests measuring figures spanned by two anchor points. For the free scale
 * and the transition ruler one function turns the anchors into a list of point pairs, used for
 * both the cursor test and the drawing, so the two agree; the solution point shares its apex
 * calculation in the same way. Each draw_Line packs its flags into a DrawCall and hands paint_Tool
 * a callback for the shape. The free scale adds a callback for labels, which also refreshes its
 * stored levels.
 */
#include "measuring.h"

#include <algorithm>
#include <cmath>

#include "line_geometry.h"
#include "tool_paint.h"

using drawtools::DrawCall;
using drawtools::Paint;
using plat::Point;

namespace {

// The order matters: the labels pair entry i with level i. The last ratio is above 1, so its level
// lies beyond the second anchor.
constexpr float kFreeRatios[] = {0.333f, 0.618f, 0.809f, 1.382f};
constexpr float kTransitionRatios[] = {0.333f, 0.618f, 0.809f};

int textHeight(plat::Canvas& dc) {
    // The extent depends on the font in use, so the label font is selected first, and it stays
    // selected.
    dc.setFont(drawtools::label_Font());
    return dc.textExtent(L"线").cy;
}

}  // namespace

// ---- Free ratio ----------------------------------------------------------------------------

std::vector<Point> CFreeScale::segment_Points(const Point& p0, const Point& p1, double bar_pixels,
                                              std::vector<Level>* levels) {
    const int left = std::min(p0.x, p1.x), right = std::max(p0.x, p1.x);
    const int top = std::min(p0.y, p1.y), bottom = std::max(p0.y, p1.y);
    const float dx = float(p1.x - p0.x), dy = float(p1.y - p0.y);
    // Four fixed pairs: the diagonal, the top edge, the diagonal again and the right edge. Callers
    // start at index 2 to skip the repeated diagonal, and the levels begin at index 8, so adding a
    // pair here means changing both numbers.
    std::vector<Point> l{p0, p1, {left, top}, {right, top}, p0, p1, {right, top}, {right, bottom}};
    if (levels) levels->clear();
    Point last;
    for (float r : kFreeRatios) {
        // Measured from p0 towards p1 in whichever direction that runs. For p0 = (0,0) and p1 =
        // (100,200) the ratio 0.618 gives (61,123) after truncation.
        const Point level{static_cast<int>(float(p0.x) + r * dx), static_cast<int>(float(p0.y) + r * dy)};
        // Two strokes per level: across from the left side to the level point, then from there to
        // the bottom row.
        l.insert(l.end(), {{left, level.y}, level, level, {level.x, bottom}});
        // The bar count is signed, negative when p1 lies left of p0, and 0 when the pixels per bar
        // are unknown. 61 pixels at 5 per bar give 12.2.
        if (levels) levels->push_back({level.x, level.y, bar_pixels != 0 ? (level.x - p0.x) / bar_pixels : 0});
        last = level;
    }
    l.insert(l.end(), {last, {right, top}});
    return l;
}

bool CFreeScale::hit_Test(plat::Canvas* dc, const Point& c, CLineData& line) {
    const auto& p = line.pixel_points;
    if (!dc || p.size() < 2) return false;
    return drawtools::pairs_Hit(c, segment_Points(p[0], p[1], line.bar_pixels), 2);
}

bool CFreeScale::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                           bool use_moved, bool highlight, bool selected) {
    // The flags are bools filled in by position, so a swapped pair would still compile; keep them
    // in the order of DrawCall's fields.
    const DrawCall call{xor_mode, erase_last, show_handles, use_moved, highlight, selected};
    // The frame and diagonal solid, the levels from the ninth point on dotted.
    const auto shape = [](Paint& paint, const std::vector<Point>& a) {
        const auto l = segment_Points(a[0], a[1], paint.line.bar_pixels);
        paint.dc.setPen(paint.solid);
        for (std::size_t i = 2; i + 1 < l.size(); i += 2) {
            if (i == 8) paint.dc.setPen(paint.dotted);
            drawtools::draw_Segment(paint.dc, l[i], l[i + 1]);
        }
    };
    const auto labels = [this](Paint& paint) {
        const CLineData& line = paint.line;
        const std::vector<Point>& p = paint.anchors;
        // Done before the XOR check, so the stored levels follow the anchors even in a pass that
        // writes no text.
        segment_Points(p[0], p[1], line.bar_pixels, &levels);
        if (paint.call.xor_mode) return;
        plat::Canvas& dc = paint.dc;
        const int left = std::min(p[0].x, p[1].x), right = std::max(p[0].x, p[1].x);
        const int top = std::min(p[0].y, p[1].y), bottom = std::max(p[0].y, p[1].y);
        const int h = textHeight(dc);
        const auto put = [&](const std::wstring& text, int x, int y) {
            drawtools::write_Label(dc, line.color, text, x, y);
        };
        if (line.points.size() >= 2) put(drawtools::format_Text("%.2f", display_Value(line.points[1].y)), left, top);
        // Without pixels per bar the bar counts are left out.
        const bool counts = line.bar_pixels != 0;
        if (counts) {
            // Truncated towards zero: 60 pixels at 7 per bar show 8, and a second anchor to the
            // left shows a negative count.
            const int bars = static_cast<int>((p[1].x - p[0].x) / line.bar_pixels);
            put(drawtools::format_Text("%d", bars), right + 2, bottom - h);
        }
        for (std::size_t i = 0; i < levels.size(); ++i) {
            const Level& lv = levels[i];
            // The value is read back from the level's whole pixel row, so it matches the drawn
            // stroke and is no finer than one pixel.
            const double value = display_Value(y_ToValue(lv.y));
            put(drawtools::format_Text("%.1f%% %.2f", double(kFreeRatios[i]) * 100, value), left, lv.y);
            if (counts) put(drawtools::format_Text("%d", static_cast<int>(lv.bars)), lv.x + 2, bottom - h);
        }
    };
    return drawtools::paint_Tool(*this, dc, line, call, {}, shape, labels);
}

// ---- Transition ruler ------------------------------------------------------------------------

std::vector<Point> CTransitionChi::segment_Points(const Point& p0, const Point& p1) {
    std::vector<Point> l{p0, p1};
    // A level or upright base has no figure to build, so the list ends with the base segment
    // alone.
    if (p0.x == p1.x || p0.y == p1.y) return l;
    const int dx = p1.x - p0.x, dy = p1.y - p0.y;
    // The second leg mirrors the base about the column of p1: p0 = (0,0) and p1 = (40,100) give a
    // leg from (80,0) to (40,100).
    l.insert(l.end(), {{p1.x + dx, p0.y}, p1});
    const int q = dx / 4;
    for (float r : kTransitionRatios) {
        // v lies on the second leg at share r of the way from p1. With those anchors and r = 0.618
        // it is (64,39), and its crossbar runs from x = 54 to 74 because q is 10.
        const Point v{static_cast<int>(float(dx) * r) + p1.x, p1.y - static_cast<int>(float(dy) * r)};
        // The last pair runs from v back to the row of p1, as far again to the side as v is from
        // p1: here from (64,39) to (88,100).
        l.insert(l.end(), {{v.x - q, v.y}, {v.x + q, v.y}, v, {2 * v.x - p1.x, p1.y}});
        const int half = static_cast<int>(float(q) * r);
        for (float s : kTransitionRatios) {
            // Smaller bars along that stroke, their half width shrunk by r as well. For s = 0.333
            // the centre is (71,59) and half is 6, giving x = 65 to 77. When dx is under 4 pixels
            // q is 0 and the bars shrink to points.
            const Point c{v.x + static_cast<int>(s * float(v.x - p1.x)), v.y + static_cast<int>(s * float(p1.y - v.y))};
            l.insert(l.end(), {{c.x - half, c.y}, {c.x + half, c.y}});
        }
    }
    return l;
}

bool CTransitionChi::hit_Test(plat::Canvas*, const Point& c, CLineData& line) {
    const auto& p = line.pixel_points;
    return p.size() >= 2 && drawtools::pairs_Hit(c, segment_Points(p[0], p[1]));
}

bool CTransitionChi::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                               bool use_moved, bool highlight, bool selected) {
    const DrawCall call{xor_mode, erase_last, show_handles, use_moved, highlight, selected};
    const auto shape = [](Paint& paint, const std::vector<Point>& a) {
        drawtools::draw_Pairs(paint.dc, segment_Points(a[0], a[1]));
    };
    return drawtools::paint_Tool(*this, dc, line, call, {.transparent = true}, shape);
}

// ---- Measure target -------------------------------------------------------------------------------

std::vector<int> CMeasureTarget::level_Rows(const Point& p0, const Point& p1) {
    // Asks a freshly built tool, so the rows depend on the two points and not on what an existing
    // tool holds.
    return CMeasureTarget().rows_Between(p0, p1);
}

// ---- Solution point ----------------------------------------------------------------------------------

bool CSolutionPoint::apex(const Point& p0, const Point& p1, Point& out) {
    // Equal rows would make y1 - y2 zero, the divisor of k and t below.
    if (p0.x == p1.x || p0.y == p1.y) return false;
    // Ordering the ends from left to right makes the result the same whichever anchor was set
    // first.
    const Point& a = p0.x < p1.x ? p0 : p1;
    const Point& b = p0.x < p1.x ? p1 : p0;
    const double x1 = a.x, y1 = a.y, x2 = b.x, y2 = b.y;
    const double L = std::hypot(x2 - x1, y2 - y1);
    // By the law of sines the base length L fixes the other two sides: m, about 1.93 L, is the
    // distance from the apex to b, and n, about 1.41 L, the distance to a.
    const double m = std::sin(1.8325957145416667) / std::sin(0.5235987755833333) * L;
    const double n = std::sin(0.785398163375) / std::sin(0.5235987755833333) * L;
    // Subtracting the circle of radius n around a from the one of radius m around b leaves a
    // straight line, y = k - x * t, on which the apex must lie.
    const double k = (m * m - n * n + x1 * x1 - x2 * x2 + y1 * y1 - y2 * y2) / (2 * (y1 - y2));
    const double t = (x1 - x2) / (y1 - y2);
    const double v = 2 * x2 - 2 * t * (y2 - k);
    const double A = t * t + 1;
    // Putting that line into the circle around b gives a quadratic in x, and this is its
    // discriminant.
    const double root = (m * m - x2 * x2 - (y2 - k) * (y2 - k)) * 4 * A + v * v;
    if (root < 0) return false;  // no real apex
    const double w = std::sqrt(root);
    // Of the two mirrored solutions the one with the larger x is taken. For a = (0,0) and b =
    // (30,40), k is about -22.9, t is 0.75 and the apex becomes (43,-55).
    const double px = (w + v) / (2 * A);
    out = {static_cast<int>(px), static_cast<int>(k - px * t)};
    return true;
}

bool CSolutionPoint::hit_Test(plat::Canvas* dc, const Point& c, CLineData& line) {
    const auto& p = line.pixel_points;
    Point top;
    // The apex is computed again from the stored anchors on each test, so there is no cached
    // corner to keep up to date.
    if (!dc || p.size() < 2 || !apex(p[0], p[1], top)) return false;
    return drawtools::segment_Hit(c, p[0], p[1]) || drawtools::segment_Hit(c, p[1], top) ||
           drawtools::segment_Hit(c, top, p[0]);
}

bool CSolutionPoint::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                               bool use_moved, bool highlight, bool selected) {
    const DrawCall call{xor_mode, erase_last, show_handles, use_moved, highlight, selected};
    return drawtools::paint_Tool(*this, dc, line, call, {}, [](Paint& paint, const std::vector<Point>& a) {
        paint.dc.setPen(paint.solid);
        drawtools::draw_Segment(paint.dc, a[0], a[1]);
        Point top;
        // The base is already drawn at this point, so it still shows when the anchors give no
        // apex.
        if (!apex(a[0], a[1], top)) return;
        paint.dc.setPen(paint.dotted);
        drawtools::draw_Segment(paint.dc, a[0], top);
        drawtools::draw_Segment(paint.dc, a[1], top);
    });
}

