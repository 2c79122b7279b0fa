/*
 * Draws and hit-tests straight-line tools from anchors given in pixels. Most drawing goes through
 * drawtools::paint_Tool, which receives the call's flags, the tool's options and a lambda that
 * strokes one set of anchors. The parallel lines do their own erasing and drawing, since their two
 * lines need different raster modes while the third anchor is placed. Hit tests rebuild the
 * geometry from line.pixel_points and ignore the canvas, so a change to how a shape is extended
 * must reach both its drawing and its hit test.
 */
#include "straight_lines.h"

#include <cmath>

#include "line_geometry.h"
#include "tool_paint.h"

using drawtools::DrawScope;
using plat::Point;

namespace {

void drawSegment(plat::Canvas& dc, const Point& a, const Point& b) { dc.line(a.x, a.y, b.x, b.y); }

void drawExtended(plat::Canvas& dc, const plat::Rect& r, const Point& p0, const Point& p1) {
    Point e0, e1;
    // The call fills in e0 and e1; hitExtended makes the same call, which keeps the clickable line
    // on the painted one.
    drawtools::extend_Line(r, p0, p1, e0, e1);
    drawSegment(dc, e0, e1);
}

void drawRay(plat::Canvas& dc, const plat::Rect& r, const Point& p0, const Point& p1) {
    Point end;
    drawtools::extend_Ray(p0, p1, end, r);
    drawSegment(dc, p0, end);
}

void drawArrow(plat::Canvas& dc, const Point& p0, const Point& p1) {
    Point left, right;
    // The barbs are computed before the first stroke, so a head without direction leaves the shaft
    // undrawn as well.
    if (!drawtools::arrow_Barbs(p0, p1, left, right)) return;
    drawSegment(dc, p0, p1);
    drawSegment(dc, left, p1);
    drawSegment(dc, right, p1);
}

bool hitExtended(const plat::Rect& r, const Point& cursor, const Point& p0, const Point& p1) {
    Point e0, e1;
    drawtools::extend_Line(r, p0, p1, e0, e1);
    return drawtools::segment_Hit(cursor, e0, e1);
}

// The parallel through p2 of the line p0-p1.
void drawParallel(plat::Canvas& dc, const plat::Rect& r, const Point& p0, const Point& p1, const Point& p2) {
    // d is a second point on the parallel, and p2 with d defines the line that drawExtended
    // stretches. CParallelLine::hit_Test passes the anchors in the same order.
    Point d;
    drawtools::parallel_Point(p1, p2, d, p0);
    drawExtended(dc, r, p2, d);
}

}  // namespace

// ---- Segment -------------------------------------------------------------------

bool CSegmentLine::hit_Test(plat::Canvas*, const Point& cursor, CLineData& line) {
    const auto& p = line.pixel_points;
    return p.size() >= 2 && drawtools::segment_Hit(cursor, p[0], p[1]);
}

bool CSegmentLine::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                              bool use_moved, bool highlight, bool selected) {
    const drawtools::DrawCall call{xor_mode, erase_last, show_handles, use_moved, highlight, selected};
    return drawtools::paint_Tool(*this, dc, line, call, {.distinct_ends = true},
                                 [](drawtools::Paint& paint, const std::vector<Point>& a) { drawSegment(paint.dc, a[0], a[1]); });
}

// ---- Straight line -----------------------------------------------------------------

bool CStraightLine::hit_Test(plat::Canvas*, const Point& cursor, CLineData& line) {
    const auto& p = line.pixel_points;
    return p.size() >= 2 && hitExtended(line.draw_rect, cursor, p[0], p[1]);
}

bool CStraightLine::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                               bool use_moved, bool highlight, bool selected) {
    const drawtools::DrawCall call{xor_mode, erase_last, show_handles, use_moved, highlight, selected};
    return drawtools::paint_Tool(*this, dc, line, call, {}, [](drawtools::Paint& paint, const std::vector<Point>& a) {
        drawExtended(paint.dc, paint.line.draw_rect, a[0], a[1]);
    });
}

// ---- Arrow -----------------------------------------------------------------------------

bool drawtools::arrow_Barbs(const Point& p0, const Point& p1, Point& left, Point& right) {
    // Converting before subtracting keeps far-apart anchors from overflowing int.
    const double dx = double(p1.x) - p0.x;
    const double dy = double(p1.y) - p0.y;
    const double d = std::sqrt(dx * dx + dy * dy);
    if (d == 0) return false;
    // The foot of the head lies 10 pixels back along the shaft and is cut to whole pixels before
    // the barbs are set off at right angles to it. From (0, 0) to (30, 40) d is 50, the foot (24,
    // 32), left (27, 29) and right (20, 34).
    const double bx = static_cast<int>(p1.x - 10 * dx / d);
    const double by = static_cast<int>(p1.y - 10 * dy / d);
    left = {static_cast<int>(bx + 4 * dy / d), static_cast<int>(by - 4 * dx / d)};
    right = {static_cast<int>(bx - 4 * dy / d), static_cast<int>(by + 4 * dx / d)};
    return true;
}

// Hit testing is inherited from CSegmentLine, so the shaft between the anchors is the target; the
// barbs add none of their own.
bool CArrowLine::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                            bool use_moved, bool highlight, bool selected) {
    const drawtools::DrawCall call{xor_mode, erase_last, show_handles, use_moved, highlight, selected};
    // Coinciding anchors give the head no direction: nothing is drawn, as for a segment.
    return drawtools::paint_Tool(*this, dc, line, call, {.distinct_ends = true, .exact_width = true},
                                 [](drawtools::Paint& paint, const std::vector<Point>& a) { drawArrow(paint.dc, a[0], a[1]); });
}

// ---- Ray -----------------------------------------------------------------------------------

bool CRayLine::hit_Test(plat::Canvas*, const Point& cursor, CLineData& line) {
    const auto& p = line.pixel_points;
    if (p.size() < 2) return false;
    Point end;
    drawtools::extend_Ray(p[0], p[1], end, line.draw_rect);
    return drawtools::segment_Hit(cursor, p[0], end);
}

bool CRayLine::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                          bool use_moved, bool highlight, bool selected) {
    const drawtools::DrawCall call{xor_mode, erase_last, show_handles, use_moved, highlight, selected};
    return drawtools::paint_Tool(*this, dc, line, call, {.distinct_ends = true},
                                 [](drawtools::Paint& paint, const std::vector<Point>& a) {
                                     drawRay(paint.dc, paint.line.draw_rect, a[0], a[1]);
                                 });
}

// ---- Parallel lines ---------------------------------------------------------------------------

bool CParallelLine::hit_Test(plat::Canvas*, const Point& cursor, CLineData& line) {
    const auto& p = line.pixel_points;
    // With two anchors draw_Line already paints the first line, but it cannot be hit until the
    // third anchor is there.
    if (p.size() < 3) return false;
    if (hitExtended(line.draw_rect, cursor, p[0], p[1])) return true;
    Point d;
    drawtools::parallel_Point(p[1], p[2], d, p[0]);
    return hitExtended(line.draw_rect, cursor, p[2], d);
}

bool CParallelLine::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                              bool use_moved, bool highlight, bool) {
    const auto& p = drawtools::drawn_Points(line, use_moved);
    // Coinciding first anchors give no direction to extend, so the call ends before it erases or
    // draws.
    if (!dc || p.size() < 2 || p[0] == p[1]) return false;
    const plat::Rect& r = line.draw_rect;
    const bool three = p.size() >= 3;
    // While the third anchor is placed the first line stands still: it is
    // drawn solid and only the parallel follows the mouse in XOR.
    const bool placing_third = three && line.draw_state != 2 && xor_mode;
    DrawScope scope(*dc, line, xor_mode, highlight);
    if (show_handles) draw_ControlPoints(dc, line);
    const auto& last = line.last_pixel_points;
    if (erase_last) {
        if (placing_third) {
            // The parallel alone is stroked again at its old position, which removes it under XOR.
            // The first line was painted solid and must be left out here; fewer than three old
            // points mean there is no old parallel to remove.
            if (last.size() >= 3) drawParallel(*dc, r, last[0], last[1], last[2]);
        } else if (last.size() >= 2) {
            drawExtended(*dc, r, last[0], last[1]);
            if (three && last.size() >= 3) drawParallel(*dc, r, last[0], last[1], last[2]);
        }
    }
    if (placing_third) {
        // This switch must come after the erasing, which relies on XOR, and must be undone before
        // the parallel is drawn: a parallel painted in the previous mode could not be removed by
        // the next erase_last call.
        dc->setRop2(scope.previous_rop());
        drawExtended(*dc, r, p[0], p[1]);
        dc->setRop2(plat::Rop2::XorPen);
    } else {
        drawExtended(*dc, r, p[0], p[1]);
    }
    if (three) drawParallel(*dc, r, p[0], p[1], p[2]);
    return true;
}

// ---- Horizontal line -------------------------------------------------------------------------------

bool CHorizonLine::hit_Test(plat::Canvas*, const Point& cursor, CLineData& line) {
    const auto& p = line.pixel_points;
    // The anchor's x plays no part: with draw_rect from 0 to 400 and an anchor at (150, 80) the
    // target runs from (0, 80) to (400, 80).
    return !p.empty() &&
           drawtools::segment_Hit(cursor, {line.draw_rect.left, p[0].y}, {line.draw_rect.right, p[0].y});
}

bool CHorizonLine::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                              bool use_moved, bool highlight, bool selected) {
    const drawtools::DrawCall call{xor_mode, erase_last, show_handles, use_moved, highlight, selected};
    // One anchor is enough for this tool, so the lambda may read a[0] and no further.
    return drawtools::paint_Tool(*this, dc, line, call, {.anchors = 1}, [](drawtools::Paint& paint, const std::vector<Point>& a) {
        const plat::Rect& r = paint.line.draw_rect;
        paint.dc.line(r.left, a[0].y, r.right, a[0].y);
    });
}

