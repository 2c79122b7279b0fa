/*
 * Computes, hit-tests and paints five line tools that are each defined by two anchors: the angle
 * fan, the box, the grid, the speed-resistance lines and the symmetric angle line. Each tool
 * derives its screen geometry in one helper that both hit_Test and draw_Line use, so the places
 * that react to the pointer match what is drawn. Hit tests start from the line's pixel_points,
 * while painting goes through drawtools::paint_Tool, which hands the anchors to a shape function
 * and, for two tools, calls a label function. Change geometry in the helper, not in one of its
 * users.
 */
#include "gann.h"

#include <cmath>
#include <cstdio>

#include "line_geometry.h"
#include "tool_paint.h"

using drawtools::DrawCall;
using drawtools::Paint;
using drawtools::PaintFrame;
using plat::Point;

namespace {

void seg(plat::Canvas& dc, const Point& a, const Point& b) { dc.line(a.x, a.y, b.x, b.y); }

std::wstring text(const char* pattern, double v) { return drawtools::format_Text(pattern, v); }

void label(plat::Canvas& dc, const CLineData& line, const std::wstring& s, int x, int y) {
    dc.setTextColor(line.color);
    dc.textOut(x, y, s);
}

// The point list a tool's build_Points makes from the first two anchors.
template <class Tool>
std::vector<Point> built(const std::vector<Point>& anchors, const CLineData& line) {
    // Works on a copy, so the line's own anchors stay unchanged. There must be at least two
    // anchors, which the hit tests check beforehand.
    std::vector<Point> l{anchors[0], anchors[1]};
    Tool::build_Points(l, line);
    return l;
}

// The fans and the box draw only from two placed anchors.
constexpr PaintFrame kPlaced{.placed_anchors = true};
constexpr PaintFrame kPlacedTransparent{.transparent = true, .placed_anchors = true};

}  // namespace

// ---- Gann angle fan ----------------------------------------------------------------

void CGannAngleLine::build_Points(std::vector<Point>& l, const CLineData& line) {
    // Result: the two anchors, the end of the 1x1 ray, then eight more ray ends, 11 points in all.
    // If the second anchor is not to the right of the first, or is level with it, only the anchors
    // remain.
    if (l.size() < 2) return;
    l.resize(2);
    const Point p0 = l[0], p1 = l[1];
    if (p1.x - p0.x <= 0 || p1.y == p0.y) return;
    const float dx = static_cast<float>(p1.x - p0.x), dy = static_cast<float>(p1.y - p0.y);
    const int right = line.draw_rect.right;
    const float run = static_cast<float>(right - p0.x);
    // Rays end at the right edge of the drawing area and are not limited vertically. With anchors
    // (100, 200) and (150, 180) and the edge at 300, the run is 200 and the 1x1 ray ends at 200 -
    // 80 = 120; ratio 2 ends at 40 and ratio 0.5 at 160.
    l.push_back({right, p0.y + static_cast<int>(run * dy / dx)});
    for (float r : {8.f, 4.f, 3.f, 2.f, 0.5f, 0.333f, 0.25f, 0.125f})
        l.push_back({right, p0.y + static_cast<int>(run * (r * dy / dx))});
}

bool CGannAngleLine::hit_Test(plat::Canvas* dc, const Point& c, CLineData& line) {
    if (!dc || line.pixel_points.size() < 2) return false;
    const std::vector<Point> l = built<CGannAngleLine>(line.pixel_points, line);
    // Starts at 1, so the stretch between the anchors counts too. A fan without rays can thus
    // still be hit there.
    for (std::size_t i = 1; i < l.size(); ++i)
        if (drawtools::segment_Hit(c, l[0], l[i])) return true;
    return false;
}

bool CGannAngleLine::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                               bool use_moved, bool highlight, bool selected) {
    const DrawCall call{xor_mode, erase_last, show_handles, use_moved, highlight, selected};
    // The first ray (1x1) solid, the others dotted.
    const auto shape = [](Paint& paint, const std::vector<Point>& a) {
        const std::vector<Point> l = built<CGannAngleLine>(a, paint.line);
        // Starts at 2 to skip the second anchor, so anchors that give no fan draw no rays.
        for (std::size_t i = 2; i < l.size(); ++i) {
            paint.dc.setPen(i == 2 ? paint.solid : paint.dotted);
            seg(paint.dc, l[0], l[i]);
        }
        // The last ray left the dotted pen selected; put the solid one back for what is painted
        // next.
        paint.dc.setPen(paint.solid);
    };
    return drawtools::paint_Tool(*this, dc, line, call, kPlacedTransparent, shape);
}

// ---- Gann box ------------------------------------------------------------------------

void CGannBox::build_Points(std::vector<Point>& l, const CLineData& line) {
    // After the two anchors come point pairs in a fixed order: five verticals, five horizontals,
    // then five rays from each of two corners, 42 points in all. boxOutline counts on this order.
    // Without a second anchor to the right and at another height, only the anchors remain.
    if (l.size() < 2) return;
    l.resize(2);
    const Point p0 = l[0], p1 = l[1];
    if (!(p0.x < p1.x) || p0.y == p1.y) return;
    const int dx = p1.x - p0.x, dy = p1.y - p0.y;
    for (int k = 0; k <= 4; ++k) {
        // Multiplying before dividing makes the last line land exactly on the second anchor: a
        // width of 50 gives offsets 0, 12, 25, 37 and 50.
        const int x = p0.x + (k * dx) / 4;
        l.push_back({x, p0.y});
        l.push_back({x, p1.y});
    }
    for (int k = 0; k <= 4; ++k) {
        const int y = p0.y + (k * dy) / 4;
        l.push_back({p0.x, y});
        l.push_back({p1.x, y});
    }
    const int right = line.draw_rect.right;
    const auto fan = [&](const Point& origin, float slope) {
        // Ratio 1, the box's diagonal, has to stay first because boxOutline draws the first ray of
        // each fan solid.
        for (float r : {1.f, 4.f, 2.f, 0.5f, 0.25f}) {
            const Point direction{right, origin.y + static_cast<int>((right - p0.x) * r * slope)};
            Point end;
            drawtools::extend_Ray(origin, direction, end, line.draw_rect);
            l.push_back(origin);
            l.push_back(end);
        }
    };
    // Both fans start at the first anchor's x. The slope is negated for the corner at the second
    // anchor's height, so both fans open across the box.
    fan({p0.x, p1.y}, -static_cast<float>(dy) / dx);
    fan({p0.x, p0.y}, static_cast<float>(dy) / dx);
}

bool CGannBox::hit_Test(plat::Canvas* dc, const Point& c, CLineData& line) {
    if (!dc || line.pixel_points.size() < 2) return false;
    const std::vector<Point> l = built<CGannBox>(line.pixel_points, line);
    // Pairs are tested from 0, so the anchors themselves form a pair: the diagonal, which is also
    // all that can be hit when no box could be built.
    return l.size() % 2 == 0 && drawtools::pairs_Hit(c, l, 0);
}

namespace {

// The box's outline: its frame and the fans' first rays; the rest dotted.
bool boxOutline(std::size_t n) { return n == 1 || n == 5 || n == 6 || n == 10 || n == 11 || n == 16; }

void boxShape(Paint& paint, const std::vector<Point>& a) {
    const std::vector<Point> l = built<CGannBox>(a, paint.line);
    if (l.size() <= 2 || l.size() % 2 != 0) return;
    // n numbers the pairs after the anchors from 1: verticals 1 to 5, horizontals 6 to 10, the
    // fans 11 to 15 and 16 to 20.
    for (std::size_t i = 2, n = 1; i + 1 < l.size(); i += 2, ++n) {
        paint.dc.setPen(boxOutline(n) ? paint.solid : paint.dotted);
        seg(paint.dc, l[i], l[i + 1]);
    }
    paint.dc.setPen(paint.solid);
}

// The bar count, the low and high values and the change per bar around the box.
void boxLabels(Paint& paint) {
    const CLineData& line = paint.line;
    if (paint.call.xor_mode || line.points.size() < 2) return;
    plat::Canvas& dc = paint.dc;
    dc.setFont(drawtools::label_Font());
    const int h = dc.textExtent(L"线").cy;
    const Point p0 = paint.anchors[0], p1 = paint.anchors[1];
    // points holds bar positions and values, whereas the anchors are screen points. The labels
    // take their numbers from the former and their places from the latter.
    const double v0 = line.points[0].y, v1 = line.points[1].y;
    const int bars = static_cast<int>(std::fabs(line.points[1].x - line.points[0].x));
    const double span = std::fabs(v0 - v1);
    const int y_top = std::min(p0.y, p1.y), y_bottom = std::max(p0.y, p1.y);
    label(dc, line, std::to_wstring(bars), p1.x + 2, y_bottom - h);
    // Screen y grows downward, so the lower value goes under the bottom edge and the higher one
    // above the top edge, whichever anchor holds it.
    label(dc, line, text("%.2f", std::min(v0, v1)), p0.x, y_bottom + 1);
    label(dc, line, text("%.2f", std::max(v0, v1)), p0.x, y_top - h);
    // Left out for anchors on one bar, where it would divide by zero. Values 10.00 and 12.50 over
    // 5 bars give 0.50/D.
    if (bars != 0) label(dc, line, text("%.2f/D", span / bars), p1.x + 2, y_top);
}

}  // namespace

bool CGannBox::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                         bool use_moved, bool highlight, bool selected) {
    const DrawCall call{xor_mode, erase_last, show_handles, use_moved, highlight, selected};
    return drawtools::paint_Tool(*this, dc, line, call, kPlacedTransparent, boxShape, boxLabels);
}

// ---- Gann grid -------------------------------------------------------------------------------

void CGannGrid::build_Points(std::vector<Point>& l, const CLineData& line) {
    // Two families of 99 parallel lines, each one through the anchors' rectangle along a diagonal
    // plus 49 to either side, so 396 points. The anchors are removed from the list, which leaves
    // nothing but pairs, and they may lie in any direction from each other.
    if (l.size() < 2) return;
    const Point p0 = l[0], p1 = l[1];
    l.clear();
    const float mx = (p0.x + p1.x) * 0.5f, my = (p0.y + p1.y) * 0.5f;
    const auto pass = [&](const Point& a, const Point& b, float ux, float uy) {
        const auto add = [&](int sx, int sy) {
            Point e0, e1;
            drawtools::extend_Line(line.draw_rect, {a.x + sx, a.y + sy}, {b.x + sx, b.y + sy}, e0, e1);
            l.push_back(e0);
            l.push_back(e1);
        };
        add(0, 0);
        for (int k = 1; k <= 49; ++k) {
            // k is multiplied in before truncation, so rounding does not add up: a half width of
            // 12.5 gives shifts of 12, 25 and 37.
            const int sx = static_cast<int>(k * ux), sy = static_cast<int>(k * uy);
            add(sx, sy);
            add(-sx, -sy);
        }
    };
    pass(p0, p1, p0.x - mx, p1.y - my);
    pass({p0.x, p1.y}, {p1.x, p0.y}, p0.x - mx, p0.y - my);
}

bool CGannGrid::hit_Test(plat::Canvas* dc, const Point& c, CLineData& line) {
    if (!dc || line.pixel_points.size() < 2) return false;
    const std::vector<Point> l = built<CGannGrid>(line.pixel_points, line);
    return drawtools::pairs_Hit(c, l, 0);
}

bool CGannGrid::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                          bool use_moved, bool highlight, bool selected) {
    const DrawCall call{xor_mode, erase_last, show_handles, use_moved, highlight, selected};
    return drawtools::paint_Tool(*this, dc, line, call, kPlaced, [](Paint& paint, const std::vector<Point>& a) {
        drawtools::draw_Pairs(paint.dc, built<CGannGrid>(a, paint.line));
    });
}

// ---- Speed-resistance lines -----------------------------------------------------------------------

std::vector<Point> CSpeedDownLine::ray_Ends(const Point& p0, const Point& p1, const plat::Rect& r) {
    std::vector<Point> ends;
    for (float ratio : {0.382f, 0.5f, 0.618f, 1.f}) {
        // Each ray passes p1's x at a share of the height difference. From (100, 200) to (200,
        // 100) the rays pass x = 200 at y = 161, 150, 138 and 100, the last one through p1 itself.
        const Point direction{p1.x, static_cast<int>(p0.y + (p1.y - p0.y) * static_cast<double>(ratio))};
        Point end;
        drawtools::extend_Ray(p0, direction, end, r);
        ends.push_back(end);
    }
    return ends;
}

bool CSpeedDownLine::hit_Test(plat::Canvas*, const Point& c, CLineData& line) {
    const auto& p = line.pixel_points;
    if (p.size() < 2) return false;
    for (const Point& end : ray_Ends(p[0], p[1], line.draw_rect))
        if (drawtools::segment_Hit(c, p[0], end)) return true;
    return false;
}

bool CSpeedDownLine::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                               bool use_moved, bool highlight, bool selected) {
    const DrawCall call{xor_mode, erase_last, show_handles, use_moved, highlight, selected};
    return drawtools::paint_Tool(*this, dc, line, call, kPlaced, [](Paint& paint, const std::vector<Point>& a) {
        for (const Point& end : ray_Ends(a[0], a[1], paint.line.draw_rect)) seg(paint.dc, a[0], end);
    });
}

// ---- Symmetric angle line ---------------------------------------------------------------------------

Point CSymmetricAngleLine::mirror_End(const Point& p0, const Point& p1, const plat::Rect& r) {
    // Reflects p1 in the vertical through p0: with p0 at x = 100, 140 becomes 60 and 70 becomes
    // 130. If both share one x, the distance is 0 and the ray runs vertically through p1.
    const int d = std::abs(p1.x - p0.x);
    const Point m{p0.x < p1.x ? p0.x - d : p0.x + d, p1.y};
    Point end;
    drawtools::extend_Ray(p0, m, end, r);
    return end;
}

bool CSymmetricAngleLine::hit_Test(plat::Canvas*, const Point& c, CLineData& line) {
    const auto& p = line.pixel_points;
    if (p.size() < 2) return false;
    // The three parts that draw_Line paints: the line between the anchors, the vertical from p0 to
    // p1's height, and the mirrored ray. Only the mirrored one is extended through the drawing
    // area.
    return drawtools::segment_Hit(c, p[0], p[1]) || drawtools::segment_Hit(c, p[0], {p[0].x, p[1].y}) ||
           drawtools::segment_Hit(c, p[0], mirror_End(p[0], p[1], line.draw_rect));
}

namespace {

// The change per bar beside the first anchor; anchors on one bar have none.
void symmetricLabel(Paint& paint) {
    const CLineData& line = paint.line;
    // The equal-x test also protects the division below.
    if (paint.call.xor_mode || line.points.size() < 2 || line.points[0].x == line.points[1].x) return;
    plat::Canvas& dc = paint.dc;
    dc.setFont(drawtools::label_Font());
    dc.setBkMode(plat::BkMode::Transparent);
    const std::wstring s =
        text("%.2f/D", std::fabs((line.points[0].y - line.points[1].y) / (line.points[0].x - line.points[1].x)));
    const int h = dc.textExtent(s).cy;
    const Point p0 = paint.anchors[0], p1 = paint.anchors[1];
    // The label goes to the side of p0 that faces away from p1: above it when p1 is lower on the
    // screen, otherwise below, clear of the three lines.
    label(dc, line, s, p0.x + 1, p0.y < p1.y ? p0.y - h : p0.y);
}

}  // namespace

bool CSymmetricAngleLine::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last,
                                    bool show_handles, bool use_moved, bool highlight, bool selected) {
    const DrawCall call{xor_mode, erase_last, show_handles, use_moved, highlight, selected};
    const PaintFrame frame{.handles_last = true, .placed_anchors = true};
    const auto shape = [](Paint& paint, const std::vector<Point>& a) {
        seg(paint.dc, a[0], a[1]);
        seg(paint.dc, a[0], {a[0].x, a[1].y});
        seg(paint.dc, a[0], mirror_End(a[0], a[1], paint.line.draw_rect));
    };
    return drawtools::paint_Tool(*this, dc, line, call, frame, shape, symmetricLabel);
}

