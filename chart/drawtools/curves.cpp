/*
 * Computes curve shapes from a line's anchor pixels, for painting and for mouse hits. Each
 * draw_Line packs its flags into a DrawCall and gives drawtools::paint_Tool a lambda that builds
 * the shape from the points it receives. Each hit_Test reads line.pixel_points instead, so these
 * must be filled in beforehand; with too few anchors nothing is hit. The shape helpers recompute
 * everything per call and keep no state, and only the CParabola one needs the owner, to convert
 * between pixels and chart values.
 */
#include "curves.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "line_geometry.h"
#include "tool_paint.h"

using drawtools::DrawCall;
using drawtools::Paint;
using plat::Point;

namespace {

// Caps the column loops of both parabolas, so a curve spans at most 1000 columns even in a wider
// rectangle.
constexpr int kMaxCurveSteps = 1000;

// Degenerate curves arrive here empty or with a single point; callers do not check, so this test
// is what drops them.
void polyline(plat::Canvas& dc, const std::vector<Point>& pts) {
    if (pts.size() >= 2) dc.polyline(pts);
}


// Converting a float outside the int range is undefined, so it is pinned first. float(INT_MAX)
// rounds up to 2147483648, hence the strict comparison. The negated tests also catch NaN, which
// becomes the smallest int.
int clampInt(float v) {
    constexpr float lo = float(std::numeric_limits<int>::min());
    constexpr float hi = float(std::numeric_limits<int>::max());
    if (!(v > lo)) return std::numeric_limits<int>::min();
    if (!(v < hi)) return std::numeric_limits<int>::max();
    return static_cast<int>(v);
}

// Boxes that merely touch count as overlapping, and so does one enclosing the other.
bool overlaps(const plat::Rect& a, const plat::Rect& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// The Fibonacci circles' radius strokes: dotted in the line's colour even
// when the line is highlighted.
plat::Pen radiusPen(const CLineData& line, bool) {
    plat::Pen dotted;
    dotted.style = plat::PenStyle::Dot;
    dotted.color = line.color;
    return dotted;
}

}  // namespace

// ---- Arc -----------------------------------------------------------------------------

bool CArcLine::arc_Shape(const Point& p0, const Point& p1, plat::Rect& box, Point& from, Point& to) {
    if (p0.y == p1.y || p0.x == p1.x) return false;
    // p1 is the tip of the half ellipse, midway along the arc. Running counter-clockwise from p0,
    // the arc meets p1 only if the centre shares p0's row for a diagonal pair and p0's column
    // otherwise. Anchors (10,10) and (30,20) give the box (10,0)-(50,20) and the end (50,10);
    // (10,20) and (30,10) give (-10,0)-(30,20) and the end (10,0).
    const bool diagonal = (p1.x > p0.x) == (p1.y > p0.y);  // down-right or up-left
    from = p0;
    if (diagonal) {
        box = plat::Rect{p0.x, 2 * p0.y - p1.y, 2 * p1.x - p0.x, p1.y}.normalized();
        to = {2 * p1.x - p0.x, p0.y};
    } else {
        box = plat::Rect{2 * p0.x - p1.x, p0.y, p1.x, 2 * p1.y - p0.y}.normalized();
        to = {p0.x, 2 * p1.y - p0.y};
    }
    return true;
}

bool CArcLine::hit_Test(plat::Canvas*, const Point& c, CLineData& line) {
    const auto& p = line.pixel_points;
    if (p.size() < 2) return false;
    plat::Rect box;
    Point from, to;
    if (!arc_Shape(p[0], p[1], box, from, to)) return false;
    // These are the half-axes of arc_Shape's box. On an ellipse the distances to the two foci add
    // up to twice the longer half-axis, so the foci are placed on that axis, inset from its ends:
    // half-axes 20 and 10 give int(20 - 17.32) = 2.
    const double a = std::abs(p[1].x - p[0].x), b = std::abs(p[1].y - p[0].y);
    const bool horizontal = a >= b;
    const double major = horizontal ? a : b, minor = horizontal ? b : a;
    const int inset = static_cast<int>(major - std::sqrt(major * major - minor * minor));
    Point f1, f2;
    if (horizontal) {
        const int cy = (box.top + box.bottom) / 2;
        f1 = {box.left + inset, cy};
        f2 = {box.right - inset, cy};
    } else {
        const int cx = (box.left + box.right) / 2;
        f1 = {cx, box.top + inset};
        f2 = {cx, box.bottom - inset};
    }
    const double sum = std::hypot(c.x - f1.x, c.y - f1.y) + std::hypot(c.x - f2.x, c.y - f2.y);
    if (std::fabs(sum - 2 * major) >= 2) return false;
    if (horizontal) return p[1].x >= p[0].x ? c.x > p[0].x : c.x < p[0].x;
    return p[1].y >= p[0].y ? c.y > p[0].y : c.y < p[0].y;
}

bool CArcLine::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                         bool use_moved, bool highlight, bool selected) {
    const DrawCall call{xor_mode, erase_last, show_handles, use_moved, highlight, selected};
    return drawtools::paint_Tool(*this, dc, line, call, {}, [](Paint& paint, const std::vector<Point>& a) {
        plat::Rect box;
        Point from, to;
        if (arc_Shape(a[0], a[1], box, from, to)) paint.dc.arc(box, from, to);
    });
}

// ---- Fibonacci circles -------------------------------------------------------------------

std::vector<plat::Rect> CFibonacciCircle::circle_Boxes(const Point& p0, const Point& p1) {
    static constexpr float kRatios[] = {0.382f, 0.618f, 1.f, 1.382f, 1.618f, 2.f, 2.382f, 2.618f, 4.236f, 6.853f, 11.088f};
    std::vector<plat::Rect> out;
    if (p1.x == p0.x || p1.y == p0.y) return out;
    // The ellipse of ratio 1 passes through both anchors. With p0 (100,50) and p1 (140,80) the
    // centre is (100,80) and ratio 2 gives the box (20,20)-(180,140). Large ratios on distant
    // anchors can leave the int range, hence clampInt on the corners.
    const float cx = float(p0.x), cy = float(p1.y);
    const float w = float(std::abs(p1.x - p0.x)), h = float(std::abs(p1.y - p0.y));
    for (float r : kRatios)
        out.push_back({clampInt(cx - r * w), clampInt(cy - r * h), clampInt(cx + r * w), clampInt(cy + r * h)});
    return out;
}

bool CFibonacciCircle::hit_Test(plat::Canvas*, const Point& c, CLineData& line) {
    const auto& p = line.pixel_points;
    if (p.size() < 2) return false;
    for (const plat::Rect& box : circle_Boxes(p[0], p[1]))
        if (drawtools::ellipse_RowHit(box, c)) return true;
    return false;
}

bool CFibonacciCircle::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                                 bool use_moved, bool highlight, bool selected) {
    const DrawCall call{xor_mode, erase_last, show_handles, use_moved, highlight, selected};
    const auto shape = [](Paint& paint, const std::vector<Point>& a) {
        const auto boxes = circle_Boxes(a[0], a[1]);
        if (boxes.empty()) return;
        plat::Canvas& dc = paint.dc;
        const Point c{a[0].x, a[1].y};
        dc.setPixel(c.x, c.y, paint.line.color);
        dc.setPen(paint.dotted);
        drawtools::draw_Segment(dc, a[0], c);
        drawtools::draw_Segment(dc, a[1], c);
        dc.setPen(paint.solid);
        // Ellipses whose box misses the drawing rectangle are skipped. Start and end are the same
        // corner, so the arc closes into a full ellipse.
        for (const plat::Rect& box : boxes)
            if (overlaps(box, paint.line.draw_rect)) dc.arc(box, box.topLeft(), box.topLeft());
    };
    return drawtools::paint_Tool(*this, dc, line, call, {.dotted = radiusPen}, shape);
}

// ---- Multiple arcs ---------------------------------------------------------------------------

CMultipleArc::Shape CMultipleArc::arc_Shape(const Point& p0, const Point& p1) {
    static constexpr float kRatios[] = {0.333f, 0.375f, 0.5f, 0.625f, 0.667f};
    Shape out;
    const float dx = float(p1.x - p0.x), dy = float(p1.y - p0.y);
    const int r = static_cast<int>(std::sqrt(dx * dx + dy * dy));
    // Starting at the right end draws the half above p0, starting at the left end the half below;
    // a p1 level with p0 takes the lower half. Both ends lie in the centre's row, so one pair
    // serves every radius. For p0 (100,100) and p1 (130,60), r is 50 and ratio 0.5 gives the box
    // (75,75)-(125,125).
    if (p1.y < p0.y) {
        out.from = {p0.x + r, p0.y};
        out.to = {p0.x - r, p0.y};
    } else {
        out.from = {p0.x - r, p0.y};
        out.to = {p0.x + r, p0.y};
    }
    for (float q : kRatios) {
        const float d = float(r) * q;
        out.boxes.push_back({static_cast<int>(float(p0.x) - d), static_cast<int>(float(p0.y) - d),
                             static_cast<int>(float(p0.x) + d), static_cast<int>(float(p0.y) + d)});
    }
    return out;
}

bool CMultipleArc::hit_Test(plat::Canvas*, const Point& c, CLineData& line) {
    const auto& p = line.pixel_points;
    if (p.size() < 2) return false;
    if (drawtools::segment_Hit(c, p[0], p[1])) return true;
    const Shape shape = arc_Shape(p[0], p[1]);
    const bool upper = shape.from.x > p[0].x;  // drawn from the right end: the upper half
    // The boxes describe whole circles, so points on the undrawn half must be turned away first.
    if (upper ? c.y > p[0].y : c.y < p[0].y) return false;
    for (const plat::Rect& box : shape.boxes)
        if (c.x >= box.left && c.x <= box.right && drawtools::ellipse_RowHit(box, c)) return true;
    return false;
}

bool CMultipleArc::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                             bool use_moved, bool highlight, bool selected) {
    const DrawCall call{xor_mode, erase_last, show_handles, use_moved, highlight, selected};
    const auto shape = [](Paint& paint, const std::vector<Point>& a) {
        paint.dc.setPen(paint.dotted);
        drawtools::draw_Segment(paint.dc, a[0], a[1]);
        paint.dc.setPen(paint.solid);
        const Shape shape = arc_Shape(a[0], a[1]);
        for (const plat::Rect& box : shape.boxes) paint.dc.arc(box, shape.from, shape.to);
    };
    return drawtools::paint_Tool(*this, dc, line, call, {.transparent = true}, shape);
}

// ---- Parabola --------------------------------------------------------------------------------

std::vector<Point> CParabola::curve_Points(const Point& p0, const Point& p1, const plat::Rect& r) const {
    std::vector<Point> out;
    if (!owner) return out;
    const double x0 = x_ToValue(p0.x), y0 = y_ToValue(p0.y);
    const double dx = x_ToValue(p1.x) - x0, dy = y_ToValue(p1.y) - y0;
    if (dx * dx <= FLT_MIN) return out;
    const bool down = p1.y > p0.y, up = p1.y < p0.y;
    // Past the edge it moves towards, the curve cannot come back into view. A p0 outside the
    // opposite edge is kept, as the curve may still enter.
    if ((dx > 0 && p0.x > r.right) || (dx < 0 && p0.x < r.left) || (down && p0.y > r.bottom) ||
        (up && p0.y < r.top))
        return out;
    // Makes the curve meet p1, where k * dx * dx is dy. With the vertex at chart value (0,10) and
    // p1 at (2,18), k is 2, giving 12 at x = 1 and 28 at x = 3.
    const double k = dy / (dx * dx);
    const int step = p0.x < p1.x ? 1 : -1;
    Point prev = p0;
    for (int i = 0; i < kMaxCurveSteps; ++i) {
        // Tests the previous point, so the first point past an edge is still added and the line
        // reaches that edge. Anchors in one row set neither down nor up.
        if ((step > 0 && prev.x > r.right) || (step < 0 && prev.x < r.left) || (down && prev.y > r.bottom) ||
            (up && prev.y < r.top))
            break;
        const int col = prev.x + step;
        const double X = x_ToValue(col);
        prev = {col, value_ToY(y0 + k * (X - x0) * (X - x0))};
        out.push_back(prev);
    }
    return out;
}

bool CParabola::hit_Test(plat::Canvas*, const Point& c, CLineData& line) {
    const auto& p = line.pixel_points;
    if (p.size() < 2) return false;
    std::vector<Point> pts = curve_Points(p[0], p[1], line.draw_rect);
    pts.insert(pts.begin(), p[0]);
    return drawtools::polyline_Hit(c, pts);
}

bool CParabola::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                          bool use_moved, bool highlight, bool selected) {
    const DrawCall call{xor_mode, erase_last, show_handles, use_moved, highlight, selected};
    return drawtools::paint_Tool(*this, dc, line, call, {}, [this](Paint& paint, const std::vector<Point>& a) {
        // For anchors in one column curve_Points returns nothing, so this segment replaces the
        // curve; polyline then ignores the lone p0.
        if (a[0].x == a[1].x) drawtools::draw_Segment(paint.dc, a[0], a[1]);
        std::vector<Point> pts = curve_Points(a[0], a[1], paint.line.draw_rect);
        pts.insert(pts.begin(), a[0]);
        polyline(paint.dc, pts);
    });
}

// ---- Circle or ellipse ---------------------------------------------------------------

plat::Rect CEllipseLine::ellipse_Box(const Point& p0, const Point& p1) {
    const double dx = p1.x - p0.x, dy = p1.y - p0.y;
    const double cx = p0.x + dx / 2, cy = p0.y + dy / 2;
    // Half-axes of half a side times root 2 put the corners on the ellipse, as each axis then
    // contributes 1/2. Anchors (0,0) and (100,60) give half-axes of about 70.7 and 42.4 and,
    // truncated toward zero, the box (-20,-12)-(120,72).
    const double root2 = static_cast<double>(std::sqrt(2.f));
    const double rx = root2 * std::fabs(dx) / 2, ry = root2 * std::fabs(dy) / 2;
    return {static_cast<int>(cx - rx), static_cast<int>(cy - ry), static_cast<int>(cx + rx), static_cast<int>(cy + ry)};
}

bool CEllipseLine::hit_Test(plat::Canvas*, const Point& c, CLineData& line) {
    const auto& p = line.pixel_points;
    if (p.size() < 2) return false;
    const double dx = p[1].x - p[0].x, dy = p[1].y - p[0].y;
    const double root2 = static_cast<double>(std::sqrt(2.f));
    const double rx = root2 * std::fabs(dx) / 2, ry = root2 * std::fabs(dy) / 2;
    const int cx = static_cast<int>(p[0].x + dx / 2), cy = static_cast<int>(p[0].y + dy / 2);
    // The half-axes above repeat ellipse_Box's formula and must change with it. fabs keeps the
    // root real whichever axis is longer, and the branch below puts the foci on that axis; for a
    // circle both fall on the centre.
    const double f = std::sqrt(std::fabs(rx * rx - ry * ry));
    double f1x = cx, f1y = cy, f2x = cx, f2y = cy;
    if (rx > ry) {
        f1x -= f;
        f2x += f;
    } else {
        f1y -= f;
        f2y += f;
    }
    const double sum = std::hypot(c.x - f1x, c.y - f1y) + std::hypot(c.x - f2x, c.y - f2y);
    return std::fabs(sum - 2 * std::max(rx, ry)) < 2;
}

bool CEllipseLine::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                             bool use_moved, bool highlight, bool selected) {
    const DrawCall call{xor_mode, erase_last, show_handles, use_moved, highlight, selected};
    return drawtools::paint_Tool(*this, dc, line, call, {}, [](Paint& paint, const std::vector<Point>& a) {
        const plat::Rect box = ellipse_Box(a[0], a[1]);
        paint.dc.arc(box, box.topLeft(), box.topLeft());
    });
}

// ---- Three-point curve ------------------------------------------------------------------

std::vector<Point> CParabola3::curve_Points(const Point& p0, const Point& p1, const Point& p2, const plat::Rect& r) {
    std::vector<Point> out;
    // Two anchors in one column, or all three on one line, leave the
    // coefficients undefined: no curve.
    if (p2.x == p0.x || p2.x == p1.x || p0.x == p1.x) return out;
    const float x0 = float(p0.x), y0 = float(p0.y), x1 = float(p1.x), y1 = float(p1.y), x2 = float(p2.x),
                y2 = float(p2.y);
    // Subtracting p1's equation from the other two and eliminating B gives A; B and C follow by
    // substitution. Anchors (0,0), (10,10) and (20,0) give det = -2000, A = -0.1, B = 2 and C = 0.
    const float det = (x0 - x1) * (x2 * x2 - x1 * x1) - (x2 - x1) * (x0 * x0 - x1 * x1);
    if (det == 0) return out;
    const float A = ((x0 - x1) * (y2 - y1) - (x2 - x1) * (y0 - y1)) / det;
    const float B = ((y0 - y1) - (x0 * x0 - x1 * x1) * A) / (x0 - x1);
    const float C = y0 - x0 * (x0 * A) - x0 * B;
    // Anchors may come in any column order, but the trace only steps right, so it begins at the
    // leftmost.
    const Point* leftmost = &p0;
    for (const Point* q : {&p1, &p2})
        if (q->x < leftmost->x) leftmost = q;
    out.push_back(*leftmost);
    for (int i = 0; i < kMaxCurveSteps; ++i) {
        const Point prev = out.back();
        // The curve can turn, so its direction is taken from the last two points; a lone first
        // point counts as going down. A curve that starts above the top and descends is thus
        // followed into view.
        const bool down = out.size() < 2 || prev.y >= out[out.size() - 2].y;
        if (prev.x > r.right || (down && prev.y > r.bottom) || (!down && prev.y < r.top)) break;
        const float x = float(prev.x + 1);
        out.push_back({prev.x + 1, static_cast<int>(A * x * x + B * x + C)});
    }
    return out;
}

bool CParabola3::hit_Test(plat::Canvas* dc, const Point& c, CLineData& line) {
    const auto& p = line.pixel_points;
    if (!dc || p.size() < 3) return false;
    return drawtools::polyline_Hit(c, curve_Points(p[0], p[1], p[2], line.draw_rect));
}

bool CParabola3::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                           bool use_moved, bool highlight, bool selected) {
    const DrawCall call{xor_mode, erase_last, show_handles, use_moved, highlight, selected};
    // Until the third anchor is placed the curve is the segment between the first two.
    return drawtools::paint_Tool(*this, dc, line, call, {}, [](Paint& paint, const std::vector<Point>& a) {
        if (a.size() == 2) drawtools::draw_Segment(paint.dc, a[0], a[1]);
        if (a.size() >= 3) polyline(paint.dc, curve_Points(a[0], a[1], a[2], paint.line.draw_rect));
    });
}

// ---- Sine line ------------------------------------------------------------------------------

std::vector<Point> CSinusoidal::curve_Points(const Point& p0, const Point& p1, const plat::Rect& r) {
    std::vector<Point> out;
    if (p1.x == p0.x || p1.y == p0.y) return out;
    // The sine's argument is 0 at p0 and about pi/2 at p1, also when p1 lies to the left, as both
    // signs flip. For p0 (100,200) and p1 (150,160), column 125 gives 200 + int(-28.28) = 172 and
    // column 200 returns to row 200.
    const double omega = 1.57079632675 / (p1.x - p0.x);
    const double a = p1.y - p0.y;
    const auto row = [&](int x) { return p0.y + static_cast<int>(a * std::sin((x - p0.x) * omega)); };
    out.push_back({r.left, row(r.left)});
    for (int x = r.left; x < r.right; ++x) out.push_back({x, row(x)});
    return out;
}

bool CSinusoidal::hit_Test(plat::Canvas*, const Point& c, CLineData& line) {
    const auto& p = line.pixel_points;
    return p.size() >= 2 && drawtools::polyline_Hit(c, curve_Points(p[0], p[1], line.draw_rect));
}

bool CSinusoidal::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                            bool use_moved, bool highlight, bool selected) {
    const DrawCall call{xor_mode, erase_last, show_handles, use_moved, highlight, selected};
    return drawtools::paint_Tool(*this, dc, line, call, {}, [](Paint& paint, const std::vector<Point>& a) {
        polyline(paint.dc, curve_Points(a[0], a[1], paint.line.draw_rect));
    });
}

// ---- Logarithmic spiral -----------------------------------------------------------------------

std::vector<Point> CLogarithmScrew::curve_Points(const Point& p0, const Point& p1, const plat::Rect& r) {
    std::vector<Point> out;
    const double dx = p1.x - p0.x, dy = p1.y - p0.y;
    const double r0 = std::sqrt(dx * dx + dy * dy);
    // Anchors are whole pixels, so this means they coincide. A zero radius would never outgrow the
    // width and the loop below would not end.
    if (r0 < 1) return out;
    double theta = 0;
    // atan covers only directions to the right, so half a turn is added for a p1 on the left; the
    // vertical case avoids dividing by zero.
    if (dx == 0) theta = dy < 0 ? -1.5707965 : 1.5707965;
    else theta = std::atan(dy / dx) + (dx < 0 ? 3.141593 : 0);
    const double phi = (1 + static_cast<double>(std::sqrt(5.f))) / 2;
    // Makes the radius grow by phi, about 1.618, per 2 pi. With r0 = 50 and a width of 400 it is
    // about 81 after one turn, and the loop ends after about 4.3 turns.
    const double k = std::log(phi) / (2 * 3.141593);
    out.push_back(p1);
    const float step = 0.05f;
    // s is the angle travelled in radians; subtracting it from theta turns counter-clockwise on
    // screen, where y grows downwards. An r0 beyond the width leaves just p1.
    for (float s = step;; s += step) {
        const double radius = r0 * std::exp(k * s);
        if (radius > r.width()) break;
        out.push_back({static_cast<int>(p0.x + radius * std::cos(theta - s)),
                       static_cast<int>(p0.y + radius * std::sin(theta - s))});
    }
    return out;
}

bool CLogarithmScrew::hit_Test(plat::Canvas*, const Point& c, CLineData& line) {
    const auto& p = line.pixel_points;
    if (p.size() < 2) return false;
    return drawtools::segment_Hit(c, p[0], p[1]) || drawtools::polyline_Hit(c, curve_Points(p[0], p[1], line.draw_rect));
}

bool CLogarithmScrew::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                                bool use_moved, bool highlight, bool selected) {
    const DrawCall call{xor_mode, erase_last, show_handles, use_moved, highlight, selected};
    // XOR paints draw the radius only; the spiral comes with the ordinary paint.
    return drawtools::paint_Tool(*this, dc, line, call, {}, [](Paint& paint, const std::vector<Point>& a) {
        drawtools::draw_Segment(paint.dc, a[0], a[1]);
        if (!paint.call.xor_mode) polyline(paint.dc, curve_Points(a[0], a[1], paint.line.draw_rect));
    });
}

