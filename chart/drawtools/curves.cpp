#include "curves.h"

#include <cmath>

#include "line_geometry.h"
#include "tool_registry.h"

using drawtools::DrawScope;
using plat::Point;

namespace {

constexpr int kMaxCurveSteps = 1000;

void polyline(plat::Canvas& dc, const std::vector<Point>& pts) {
    if (pts.size() >= 2) dc.polyline(pts);
}

bool hitPolyline(const Point& c, const std::vector<Point>& pts) {
    for (std::size_t i = 0; i + 1 < pts.size(); ++i)
        if (drawtools::segment_Hit(c, pts[i], pts[i + 1])) return true;
    return false;
}

}  // namespace

// ---- Circle or ellipse ---------------------------------------------------------------

plat::Rect CEllipseLine::ellipse_Box(const Point& p0, const Point& p1) {
    const double dx = p1.x - p0.x, dy = p1.y - p0.y;
    const double cx = p0.x + dx / 2, cy = p0.y + dy / 2;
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
                             bool use_moved, bool highlight, bool) {
    const auto& p = drawtools::drawn_Points(line, use_moved);
    if (!dc || p.size() < 2) return false;
    DrawScope scope(*dc, line, xor_mode, highlight);
    if (show_handles) draw_ControlPoints(dc, line);
    const auto shape = [&](const std::vector<Point>& a) {
        if (a.size() < 2) return;
        const plat::Rect box = ellipse_Box(a[0], a[1]);
        dc->arc(box, box.topLeft(), box.topLeft());
    };
    if (erase_last) shape(line.last_pixel_points);
    shape(p);
    return true;
}

// ---- Three-point curve ------------------------------------------------------------------

std::vector<Point> CParabola3::curve_Points(const Point& p0, const Point& p1, const Point& p2, const plat::Rect& r) {
    std::vector<Point> out;
    // Two anchors in one column, or all three on one line, leave the
    // coefficients undefined: no curve.
    if (p2.x == p0.x || p2.x == p1.x || p0.x == p1.x) return out;
    const float x0 = float(p0.x), y0 = float(p0.y), x1 = float(p1.x), y1 = float(p1.y), x2 = float(p2.x),
                y2 = float(p2.y);
    const float det = (x0 - x1) * (x2 * x2 - x1 * x1) - (x2 - x1) * (x0 * x0 - x1 * x1);
    if (det == 0) return out;
    const float A = ((x0 - x1) * (y2 - y1) - (x2 - x1) * (y0 - y1)) / det;
    const float B = ((y0 - y1) - (x0 * x0 - x1 * x1) * A) / (x0 - x1);
    const float C = y0 - x0 * (x0 * A) - x0 * B;
    const Point* leftmost = &p0;
    for (const Point* q : {&p1, &p2})
        if (q->x < leftmost->x) leftmost = q;
    out.push_back(*leftmost);
    for (int i = 0; i < kMaxCurveSteps; ++i) {
        const Point prev = out.back();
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
    return hitPolyline(c, curve_Points(p[0], p[1], p[2], line.draw_rect));
}

bool CParabola3::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                           bool use_moved, bool highlight, bool) {
    const auto& p = drawtools::drawn_Points(line, use_moved);
    if (!dc || p.size() < 2) return false;
    DrawScope scope(*dc, line, xor_mode, highlight);
    if (show_handles) draw_ControlPoints(dc, line);
    const auto shape = [&](const std::vector<Point>& a) {
        if (a.size() == 2) dc->line(a[0].x, a[0].y, a[1].x, a[1].y);
        if (a.size() >= 3) polyline(*dc, curve_Points(a[0], a[1], a[2], line.draw_rect));
    };
    if (erase_last) shape(line.last_pixel_points);
    shape(p);
    return true;
}

// ---- Sine line ------------------------------------------------------------------------------

std::vector<Point> CSinusoidal::curve_Points(const Point& p0, const Point& p1, const plat::Rect& r) {
    std::vector<Point> out;
    if (p1.x == p0.x || p1.y == p0.y) return out;
    const double omega = 1.57079632675 / (p1.x - p0.x);
    const double a = p1.y - p0.y;
    const auto row = [&](int x) { return p0.y + static_cast<int>(a * std::sin((x - p0.x) * omega)); };
    out.push_back({r.left, row(r.left)});
    for (int x = r.left; x < r.right; ++x) out.push_back({x, row(x)});
    return out;
}

bool CSinusoidal::hit_Test(plat::Canvas*, const Point& c, CLineData& line) {
    const auto& p = line.pixel_points;
    return p.size() >= 2 && hitPolyline(c, curve_Points(p[0], p[1], line.draw_rect));
}

bool CSinusoidal::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                            bool use_moved, bool highlight, bool) {
    const auto& p = drawtools::drawn_Points(line, use_moved);
    if (!dc || p.size() < 2) return false;
    DrawScope scope(*dc, line, xor_mode, highlight);
    if (show_handles) draw_ControlPoints(dc, line);
    if (erase_last && line.last_pixel_points.size() >= 2)
        polyline(*dc, curve_Points(line.last_pixel_points[0], line.last_pixel_points[1], line.draw_rect));
    polyline(*dc, curve_Points(p[0], p[1], line.draw_rect));
    return true;
}

// ---- Logarithmic spiral -----------------------------------------------------------------------

std::vector<Point> CLogarithmScrew::curve_Points(const Point& p0, const Point& p1, const plat::Rect& r) {
    std::vector<Point> out;
    const double dx = p1.x - p0.x, dy = p1.y - p0.y;
    const double r0 = std::sqrt(dx * dx + dy * dy);
    if (r0 < 1) return out;
    double theta = 0;
    if (dx == 0) theta = dy < 0 ? -1.5707965 : 1.5707965;
    else theta = std::atan(dy / dx) + (dx < 0 ? 3.141593 : 0);
    const double phi = (1 + static_cast<double>(std::sqrt(5.f))) / 2;
    const double k = std::log(phi) / (2 * 3.141593);
    out.push_back(p1);
    const float step = 0.05f;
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
    return drawtools::segment_Hit(c, p[0], p[1]) || hitPolyline(c, curve_Points(p[0], p[1], line.draw_rect));
}

bool CLogarithmScrew::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                                bool use_moved, bool highlight, bool) {
    const auto& p = drawtools::drawn_Points(line, use_moved);
    if (!dc || p.size() < 2) return false;
    DrawScope scope(*dc, line, xor_mode, highlight);
    if (show_handles) draw_ControlPoints(dc, line);
    const auto shape = [&](const std::vector<Point>& a) {
        if (a.size() < 2) return;
        dc->line(a[0].x, a[0].y, a[1].x, a[1].y);
        if (!xor_mode) polyline(*dc, curve_Points(a[0], a[1], line.draw_rect));
    };
    if (erase_last) shape(line.last_pixel_points);
    shape(p);
    return true;
}

namespace drawtools {
std::unique_ptr<CDrawLineFuncs> make_EllipseLine(const ToolSpec&) { return std::make_unique<CEllipseLine>(); }
std::unique_ptr<CDrawLineFuncs> make_Parabola3(const ToolSpec&) { return std::make_unique<CParabola3>(); }
std::unique_ptr<CDrawLineFuncs> make_Sinusoidal(const ToolSpec&) { return std::make_unique<CSinusoidal>(); }
std::unique_ptr<CDrawLineFuncs> make_LogarithmScrew(const ToolSpec&) { return std::make_unique<CLogarithmScrew>(); }
}  // namespace drawtools
