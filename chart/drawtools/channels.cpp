/*
 * Builds, draws and hit-tests the tools made of parallel lines: the price channel, the pitchfork,
 * the multiple channel and the fence. Two anchors fix a base line or handle, and a third sets the
 * distance or spread of the rest. The draw methods hand paint_Tool a callback that turns anchors
 * into screen segments, and the hit tests derive their segments from the stored pixel points with
 * the same helpers. Pitchfork, multiple channel and fence share point lists whose index layout the
 * builders, painters and hit tests must agree on.
 */
#include "channels.h"

#include <cfloat>
#include <cmath>

#include "line_geometry.h"
#include "straight_lines.h"
#include "tool_paint.h"

using plat::Point;

namespace {

// The two end points of a line, as extend_Line returns them for the draw rectangle.
struct Ends {
    Point a, b;
};

Ends fullLine(const plat::Rect& r, const Point& p, const Point& q) {
    Ends e;
    drawtools::extend_Line(r, p, q, e.a, e.b);
    return e;
}

void drawEnds(plat::Canvas& dc, const Ends& e) { dc.line(e.a.x, e.a.y, e.b.x, e.b.y); }
void drawSeg(plat::Canvas& dc, const Point& a, const Point& b) { dc.line(a.x, a.y, b.x, b.y); }

// The two parallels of a price channel: through c and through c mirrored
// across p0-p1.
void channelSides(const plat::Rect& r, const Point& p0, const Point& p1, const Point& c, Ends& side, Ends& mirrored) {
    // The side through c comes straight from the anchor direction. The other needs c reflected
    // first, then the same parallel construction from the reflected point m.
    Point d;
    drawtools::parallel_Point(p1, c, d, p0);
    side = fullLine(r, c, d);
    Point m;
    drawtools::mirror_Point(p1, p0, c, m);
    Point d2;
    drawtools::parallel_Point(p1, m, d2, p0);
    mirrored = fullLine(r, d2, m);
}

}  // namespace

// Reflects c across the line through a and b by finding the foot of the perpendicular and going
// the same distance beyond it. Level and upright lines are handled first, because the slopes below
// would divide by zero. Coinciding a and b take the level branch.
void drawtools::mirror_Point(const Point& a, const Point& b, const Point& c, Point& out) {
    if (a.y == b.y) {
        out = {c.x, 2 * b.y - c.y};
        return;
    }
    if (a.x == b.x) {
        out = {2 * b.x - c.x, c.y};
        return;
    }
    const double g = (double(a.y) - b.y) / (double(a.x) - b.x);
    const double h = -1 / g;
    // Intersects y = g*x + (b.y - g*b.x) with the perpendicular through c. For a (0,0), b (10,10),
    // c (10,0): g is 1, h is -1, the foot is (5,5) and the result (0,10). The foot is cut to whole
    // pixels before doubling, so the result can be nearly two pixels off.
    const double xf = (c.y - h * c.x - (b.y - g * b.x)) / (g - h);
    const double yf = c.y - h * c.x + h * xf;
    out = {2 * static_cast<int>(xf) - c.x, 2 * static_cast<int>(yf) - c.y};
}

// ---- Price channel ----------------------------------------------------------------

bool CPricePathLine::hit_Test(plat::Canvas* dc, const Point& c, CLineData& line) {
    const auto& p = line.pixel_points;
    if (p.size() < 3) return false;
    // The parallel-line tool's own test goes first on the same line data; the mirrored side is
    // then tested separately.
    CParallelLine parallel;
    if (parallel.hit_Test(dc, c, line)) return true;
    Ends side, mirrored;
    channelSides(line.draw_rect, p[0], p[1], p[2], side, mirrored);
    return drawtools::segment_Hit(c, mirrored.a, mirrored.b);
}

bool CPricePathLine::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                               bool use_moved, bool highlight, bool selected) {
    const drawtools::DrawCall call{xor_mode, erase_last, show_handles, use_moved, highlight, selected};
    const auto& pp = line.pixel_points;
    // Both choices come from the stored points, not from the list the callback receives. With
    // three stored points the centre line is drawn only in draw state 2.
    const bool with_third = pp.size() == 3;
    const bool centre = pp.size() <= 2 || line.draw_state == 2;
    return drawtools::paint_Tool(*this, dc, line, call, {.distinct_ends = true, .count_placed = true},
                                 [&](drawtools::Paint& paint, const std::vector<Point>& p) {
        if (p.size() < 2) return;
        const plat::Rect& r = line.draw_rect;
        if (centre) drawEnds(paint.dc, fullLine(r, p[0], p[1]));
        // A third anchor at (0,0) counts as not placed, so no sides are drawn for it.
        if (with_third && p.size() >= 3 && !(p[2] == Point{0, 0})) {
            Ends side, mirrored;
            channelSides(r, p[0], p[1], p[2], side, mirrored);
            drawEnds(paint.dc, side);
            drawEnds(paint.dc, mirrored);
        }
    });
}

// ---- Andrew's pitchfork ------------------------------------------------------------------

void CAndrewFork::build_Points(std::vector<Point>& pts, const CLineData& line) {
    // Appends 21 points to the three anchors, 24 in all: 3 to 5 are the far ends of the median and
    // of the lines through p1 and p2, then come six groups of three. On an early return the list
    // stays as it was, which callers detect by its size.
    if (pts.size() < 3 || pts[2].y == 0) return;
    const Point p0 = pts[0], p1 = pts[1], p2 = pts[2];
    const float mx = (p1.x + p2.x) * 0.5f;
    const float my = (p1.y + p2.y) * 0.5f;
    if (!(std::fabs(mx - p0.x) > FLT_MIN)) return;  // the median has no slope
    const float k = (my - p0.y) / (mx - p0.x);
    // The lines run away from p0, to the right edge when the middle of p1-p2 lies right of it and
    // otherwise to the left edge.
    const int X = p0.x < mx ? line.draw_rect.right : line.draw_rect.left;
    const auto edge = [&](float ax, float ay) { return Point{X, static_cast<int>((X - ax) * k + ay)}; };
    pts.push_back(edge(mx, my));
    pts.push_back(edge(float(p1.x), float(p1.y)));
    pts.push_back(edge(float(p2.x), float(p2.y)));
    const float dx = mx - p1.x, dy = my - p1.y;
    // Extra lines start on the line p1-p2 at 0.5, 1.5 and 2 half-widths from its middle, the p1
    // side first. With p0 (0,50), p1 (100,20) and p2 (100,80) the middle is (100,50), and they lie
    // at y 35, 65, 5, 95, -10 and 110. This order fixes the indices in the pair tables below.
    for (float r : {0.5f, 1.5f, 2.f}) {
        for (float sign : {-1.f, 1.f}) {
            const float ax = mx + sign * r * dx, ay = my + sign * r * dy;
            const Point a{static_cast<int>(ax), static_cast<int>(ay)};
            // The start is stored twice: one copy is joined to p1 or p2, the other to the far end.
            pts.push_back(a);
            pts.push_back(a);
            pts.push_back(edge(ax, ay));
        }
    }
}

namespace {

std::vector<Point> forkList(const std::vector<Point>& anchors, const CLineData& line) {
    std::vector<Point> list = anchors;
    // Together with the y check in build_Points, a zero in either coordinate of the third anchor
    // leaves just the anchors.
    if (list.size() == 3 && list[2].x != 0) CAndrewFork::build_Points(list, line);
    return list;
}

}  // namespace

bool CAndrewFork::hit_Test(plat::Canvas* dc, const Point& c, CLineData& line) {
    if (!dc || line.pixel_points.size() < 3) return false;
    std::vector<Point> l = line.pixel_points;
    // forkList builds from exactly three anchors, so further points are dropped first.
    l.resize(3);
    l = forkList(l, line);
    const auto hit = [&](int i, int j) { return drawtools::segment_Hit(c, l[i], l[j]); };
    // Without the full fork, the handle p0-p1 and the base p1-p2 can still be hit.
    if (l.size() != 24) return hit(0, 1) || hit(1, 2);
    const int pairs[][2] = {{0, 1},   {1, 2},   {0, 3},   {1, 4},   {2, 5},   {6, 1},   {7, 8},   {9, 2},  {10, 11},
                            {12, 1},  {13, 14}, {15, 2},  {16, 17}, {18, 1},  {19, 20}, {21, 2},  {22, 23}};
    for (const auto& pr : pairs)
        if (hit(pr[0], pr[1])) return true;
    return false;
}

bool CAndrewFork::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                            bool use_moved, bool highlight, bool selected) {
    const drawtools::DrawCall call{xor_mode, erase_last, show_handles, use_moved, highlight, selected};
    // True while the third anchor is being dragged in XOR mode; the handle is then left out of the
    // shape and drawn by the second callback.
    const bool placing_third = drawtools::drawn_Points(line, use_moved).size() == 3 && line.draw_state == 1 && xor_mode;
    const auto shape = [&](drawtools::Paint& paint, const std::vector<Point>& anchors) {
        plat::Canvas& c = paint.dc;
        if (anchors.size() == 2) {
            drawSeg(c, anchors[0], anchors[1]);
            return;
        }
        if (anchors.size() != 3) return;
        const std::vector<Point> l = forkList(anchors, line);
        c.setPen(paint.solid);
        if (!placing_third) drawSeg(c, l[0], l[1]);
        drawSeg(c, l[1], l[2]);
        if (l.size() != 24) return;
        drawSeg(c, l[0], l[3]);
        drawSeg(c, l[1], l[4]);
        drawSeg(c, l[2], l[5]);
        c.setPen(paint.dotted);
        // Fewer pairs than in the hit test: the joins from 18 and 21 run over those of the 1.5
        // lines, and the 0.5 starts already lie on p1-p2.
        const int pairs[][2] = {{7, 8}, {10, 11}, {13, 14}, {16, 17}, {18, 1}, {21, 2}, {19, 20}, {22, 23}};
        for (const auto& pr : pairs) drawSeg(c, l[pr[0]], l[pr[1]]);
        c.setPen(paint.solid);
    };
    // While the third anchor is placed, the handle stays as it will be drawn.
    const auto handle = [&](drawtools::Paint& paint) {
        if (!placing_third || line.pixel_points.size() < 2) return;
        // placing_third implies xor_mode, so XorPen is the mode to put back after drawing the
        // handle.
        paint.dc.setRop2(paint.previous_rop);
        drawSeg(paint.dc, line.pixel_points[0], line.pixel_points[1]);
        paint.dc.setRop2(plat::Rop2::XorPen);
    };
    return drawtools::paint_Tool(*this, dc, line, call, {.transparent = true, .handles_last = true, .most_anchors = 3},
                                 shape, handle);
}

// ---- Multiple channel and fence -------------------------------------------------------------

namespace {

// The centre line's ends, p2, and the base shift (dx, dy) of p2 from the
// centre line's middle; false when p2 is not placed (a zero coordinate).
bool channelBase(std::vector<Point>& pts, const CLineData& line, int& dx, int& dy) {
    // The list is both input and output, so the anchors are copied before it is cleared. Two
    // anchors leave the two centre ends, an unplaced third leaves three points, and success leaves
    // five, with p0 and p1 at 3 and 4.
    const std::vector<Point> anchors = pts;
    pts.clear();
    if (anchors.size() < 2) return false;
    const Ends centre = fullLine(line.draw_rect, anchors[0], anchors[1]);
    pts.push_back(centre.a);
    pts.push_back(centre.b);
    if (anchors.size() < 3) return false;
    pts.push_back(anchors[2]);
    const Point p0 = anchors[0], p1 = anchors[1], p2 = anchors[2];
    if (p2.x == 0 || p2.y == 0) return false;
    dx = p2.x - (p1.x + p0.x) / 2;
    dy = p2.y - (p1.y + p0.y) / 2;
    // Kept for the shifted lines: the anchors follow the ends.
    pts.push_back(p0);
    pts.push_back(p1);
    return true;
}

void addShifted(std::vector<Point>& pts, const CLineData& line, const Point& p0, const Point& p1, int sx, int sy) {
    // Moving both anchors by the same shift keeps the line parallel; it is extended again so that
    // it spans the rectangle.
    const Ends e = fullLine(line.draw_rect, {p0.x + sx, p0.y + sy}, {p1.x + sx, p1.y + sy});
    pts.push_back(e.a);
    pts.push_back(e.b);
}

}  // namespace

void CMultiplePath::build_Points(std::vector<Point>& pts, const CLineData& line) {
    int dx = 0, dy = 0;
    if (!channelBase(pts, line, dx, dy)) return;
    const Point p0 = pts[3], p1 = pts[4];
    // Drops the two helper anchors so that the line pairs start at index 3, where drawing and hit
    // testing expect them.
    pts.resize(3);
    addShifted(pts, line, p0, p1, dx, dy);
    // With p0 (10,100), p1 (50,100) and p2 (40,140) the shift is (10,40). The outer line lies at y
    // 140 and these at 110, 120 and 130.
    for (double r : {0.25, 0.5, 0.75})
        addShifted(pts, line, p0, p1, static_cast<int>(r * dx), static_cast<int>(r * dy));
}

void CFenceLine::build_Points(std::vector<Point>& pts, const CLineData& line) {
    int dx = 0, dy = 0;
    if (!channelBase(pts, line, dx, dy)) return;
    const Point p0 = pts[3], p1 = pts[4];
    pts.resize(3);
    // Whole multiples of the shift go to both sides of the centre line: a shift of (0,40) from y
    // 100 gives 140, 60, 180, 20 and so on, 98 lines in all.
    for (int k = 1; k <= 49; ++k) {
        addShifted(pts, line, p0, p1, k * dx, k * dy);
        addShifted(pts, line, p0, p1, -k * dx, -k * dy);
    }
}

bool CMultiplePath::hit_Test(plat::Canvas* dc, const Point& c, CLineData& line) {
    if (!dc || line.pixel_points.size() < 2) return false;
    std::vector<Point> l = line.pixel_points;
    builder()(l, line);
    // A complete list has three leading points followed by pairs, so its size is odd. Two anchors
    // give two points and therefore no hit.
    if (l.size() < 3 || l.size() % 2 == 0) return false;
    return drawtools::segment_Hit(c, l[0], l[1]) || drawtools::pairs_Hit(c, l, 3);
}

bool CMultiplePath::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                              bool use_moved, bool highlight, bool selected) {
    const drawtools::DrawCall call{xor_mode, erase_last, show_handles, use_moved, highlight, selected};
    const bool placing_third = drawtools::drawn_Points(line, use_moved).size() == 3 && line.draw_state == 1 && xor_mode;
    return drawtools::paint_Tool(*this, dc, line, call, {.handles_last = true, .most_anchors = 3},
                                 [&](drawtools::Paint& paint, const std::vector<Point>& anchors) {
        plat::Canvas& c = paint.dc;
        std::vector<Point> l = anchors;
        builder()(l, line);
        // The builder has already replaced the two anchors with the extended centre ends, so this
        // draws the full line.
        if (anchors.size() == 2) {
            drawSeg(c, l[0], l[1]);
            return;
        }
        if (l.size() < 3 || l.size() % 2 == 0) return;
        if (!placing_third) drawSeg(c, l[0], l[1]);
        drawtools::draw_Pairs(c, l, 3);
        if (placing_third) {
            // The centre line is held back until the pairs are drawn, then painted in the earlier
            // raster mode instead of XOR.
            c.setRop2(paint.previous_rop);
            drawSeg(c, l[0], l[1]);
            c.setRop2(plat::Rop2::XorPen);
        }
    });
}
