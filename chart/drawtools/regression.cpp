/*
 * Paints and hit-tests tools that follow the bars, in two ways. The regression line, band and
 * channels take finished points from the record and read them as pairs, each pair being one line.
 * The rising and falling channels and the weighted-average curve keep two anchors and derive the
 * rest from midas_data in their build_Points. That method rewrites the list it is given, so
 * callers pass a copy of the first two points. The average curve also moves its anchors onto the
 * curve, while the channels remember their last drawn points in the tool object for the next
 * erase.
 */
#include "regression.h"

#include <algorithm>
#include <cmath>

#include "draw_line.h"
#include "line_geometry.h"
#include "tool_paint.h"
#include "tool_registry.h"
#include "ui/canvas.h"

using plat::Point;

namespace {

// Handles on the two placed anchors only: the other points are computed.
bool twoHandles(CDrawLineFuncs& tool, plat::Canvas* dc, CLineData& line) {
    // The qualified call bypasses virtual dispatch. A plain call would reach the override that led
    // here and recurse without end.
    if (line.pixel_points.size() <= 2) return tool.CDrawLineFuncs::draw_ControlPoints(dc, line);
    CLineData two = line;
    two.pixel_points.resize(2);
    return tool.CDrawLineFuncs::draw_ControlPoints(dc, two);
}

// Full-height marks at both anchor columns; callers have already checked that p holds at least two
// points.
void rangeMarks(plat::Canvas& dc, const CLineData& line, const std::vector<Point>& p) {
    const plat::Rect& r = line.draw_rect;
    dc.line(p[0].x, r.top, p[0].x, r.bottom);
    dc.line(p[1].x, r.top, p[1].x, r.bottom);
}

}  // namespace

// ---- Regression line and band --------------------------------------------------------------

bool CLinearRecusive::hit_Test(plat::Canvas* dc, const Point& c, CLineData& line) {
    const auto& p = line.pixel_points;
    if (!dc || p.size() < needed_) return false;
    // Points are consumed two at a time: needed_ 2 tests one segment, needed_ 6 tests 0-1, 2-3 and
    // 4-5.
    for (std::size_t i = 0; i + 1 < needed_; i += 2)
        if (drawtools::segment_Hit(c, p[i], p[i + 1])) return true;
    return false;
}

bool CLinearRecusive::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                                bool use_moved, bool highlight, bool selected) {
    const drawtools::DrawCall call{xor_mode, erase_last, show_handles, use_moved, highlight, selected};
    return drawtools::paint_Tool(*this, dc, line, call, {.handles_last = true, .anchors = needed_, .count_placed = true},
                                 [&](drawtools::Paint& paint, const std::vector<Point>& a) {
        // Nothing is drawn until the computed points are present, or while both anchors share a
        // column and so span no range.
        if (a.size() < needed_ || a[0].x == a[1].x) return;
        if (xor_mode && line.draw_state == 1) rangeMarks(paint.dc, line, a);
        for (std::size_t i = 0; i + 1 < needed_; i += 2) drawtools::draw_Segment(paint.dc, a[i], a[i + 1]);
    });
}

bool CLinearRecusive::draw_ControlPoints(plat::Canvas* dc, CLineData& line) {
    return needed_ > 2 ? twoHandles(*this, dc, line) : CDrawLineFuncs::draw_ControlPoints(dc, line);
}

// ---- Regression and standard-deviation channels --------------------------------------------

bool CRecusive_Path::hit_Test(plat::Canvas* dc, const Point& c, CLineData& line) {
    const auto& p = line.pixel_points;
    if (!dc || p.size() < 6) return false;
    for (std::size_t i = 0; i < 6; i += 2) {
        Point end;
        // Testing from the pair's start to the extended end covers both the solid part and its
        // dotted continuation in one segment.
        drawtools::extend_Ray(p[i], p[i + 1], end, line.draw_rect);
        if (drawtools::segment_Hit(c, p[i], end)) return true;
    }
    return false;
}

bool CRecusive_Path::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                               bool use_moved, bool highlight, bool selected) {
    const drawtools::DrawCall call{xor_mode, erase_last, show_handles, use_moved, highlight, selected};
    const drawtools::PaintFrame frame{.transparent = true, .handles_last = true, .anchors = 6, .count_placed = true};
    return drawtools::paint_Tool(*this, dc, line, call, frame, [&](drawtools::Paint& paint, const std::vector<Point>& a) {
        plat::Canvas& c = paint.dc;
        if (a.size() < 6 || a[0].x == a[1].x) return;
        c.setPen(paint.solid);
        if (xor_mode && line.draw_state == 1) rangeMarks(c, line, a);
        for (std::size_t i = 0; i < 6; i += 2) drawtools::draw_Segment(c, a[i], a[i + 1]);
        c.setPen(paint.dotted);
        for (std::size_t i = 0; i < 6; i += 2) {
            Point end;
            drawtools::extend_Ray(a[i], a[i + 1], end, line.draw_rect);
            // The dotted part begins at the pair's second point, so it does not run over the solid
            // segment already drawn.
            drawtools::draw_Segment(c, a[i + 1], end);
        }
    });
}

// ---- Rising and falling channels ---------------------------------------------------------------

void CAscend_Descend_Path::build_Points(std::vector<Point>& l, const CLineData& line) const {
    if (l.size() < 2) return;
    // Drops points computed earlier, so that the result is rebuilt rather than appended to and the
    // fixed indexes read by callers stay valid.
    l.resize(2);
    const Point p0 = l[0], p1 = l[1];
    if (line.midas_data.empty() || !owner || p0.x >= p1.x) return;
    const double k = double(p1.y - p0.y) / (p1.x - p0.x);
    int hi = value_ToY(line.midas_data.front().high);
    int lo = value_ToY(line.midas_data.front().low);
    for (const st_Midas_data& bar : line.midas_data) {
        const int xb = bar.x >= 1 ? bar.x : value_ToX(bar.position);
        // Slides each bar along the channel's slope to p1's column, which makes bars at different
        // columns comparable by one row number. With p0 (100,300) and p1 (200,250), k is -0.5; a
        // high at column 140, row 240 shifts by -30 to row 210.
        const double off = (p1.x - xb) * k;
        // Rows grow downward, so the smallest shifted row belongs to the outermost high and the
        // largest to the outermost low.
        hi = std::min(hi, static_cast<int>(value_ToY(bar.high) + off));
        lo = std::max(lo, static_cast<int>(value_ToY(bar.low) + off));
    }
    const double w = (p1.x - p0.x) * k;
    const int edge = rising ? hi : lo;
    // Goes back by the rise between the anchors to get the parallel's start. In the example above
    // w is -50, so edge 210 gives q0 at row 260, and the parallel passes through row 240 at column
    // 140 again.
    const Point q0{p0.x, static_cast<int>(edge - w)}, q1{p1.x, edge};
    Point e1, e2;
    drawtools::extend_Ray(p0, p1, e1, line.draw_rect);
    drawtools::extend_Ray(q0, q1, e2, line.draw_rect);
    l.insert(l.end(), {q0, q1, e1, e2});
}

bool CAscend_Descend_Path::hit_Test(plat::Canvas* dc, const Point& c, CLineData& line) {
    if (!dc || line.pixel_points.size() < 2) return false;
    // Works on a copy, so the computed points do not enter the record.
    std::vector<Point> l(line.pixel_points.begin(), line.pixel_points.begin() + 2);
    build_Points(l, line);
    // Fewer than six points means no parallel could be built; the bare segment between the anchors
    // can still be picked.
    if (l.size() < 6) return drawtools::segment_Hit(c, l[0], l[1]);
    return drawtools::segment_Hit(c, l[0], l[4]) || drawtools::segment_Hit(c, l[2], l[5]);
}

bool CAscend_Descend_Path::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last,
                                     bool show_handles, bool use_moved, bool highlight, bool selected) {
    // The erase redraws the channel drawn last (it hangs on the bars, not on
    // the last anchors alone), so the frame is asked for no erase of its own.
    const drawtools::DrawCall call{xor_mode, false, show_handles, use_moved, highlight, selected};
    const auto channel = [](plat::Canvas& c, const std::vector<Point>& l) {
        if (l.size() == 6) {
            drawtools::draw_Segment(c, l[0], l[4]);
            drawtools::draw_Segment(c, l[2], l[5]);
        }
    };
    return drawtools::paint_Tool(*this, dc, line, call, {.handles_last = true, .count_placed = true},
                                 [&](drawtools::Paint& paint, const std::vector<Point>& p) {
        // The old channel must be redrawn before cached_points is replaced below. The cache
        // belongs to this object, so a draw and its later erase have to go through the same one.
        if (erase_last) channel(paint.dc, cached_points);
        if (p.size() < 2 || p[0].x >= p[1].x) return;
        std::vector<Point> l(p.begin(), p.begin() + 2);
        build_Points(l, line);
        cached_points = l;
        channel(paint.dc, l);
    });
}

bool CAscend_Descend_Path::draw_ControlPoints(plat::Canvas* dc, CLineData& line) {
    return twoHandles(*this, dc, line);
}

// ---- Anchored weighted-average curve ----------------------------------------------------------------

void CTouchingGold::build_Points(std::vector<Point>& l, CLineData& line) const {
    // Accumulates weight times price over the bars, one running average per bar. On a side of
    // highs, a first bar with volume 100 and high 12 and a second with volume 300 and high 14 give
    // 5400 / 400 = 13.5. Although const, it writes the snapped anchors back through owner, so
    // calling it has a lasting effect.
    if (l.size() < 2 || !owner) return;
    l.resize(2);
    double sum = 0, weights = 0, previous_close = 0;
    bool high_side = false;
    for (std::size_t i = 0; i < line.midas_data.size(); ++i) {
        const st_Midas_data& bar = line.midas_data[i];
        double weight = 0;
        if (i == 0) {
            const double a = y_ToValue(l[0].y);
            // The extreme nearer to the anchor decides whether the whole curve averages highs or
            // lows; a tie goes to the lows. An anchor at 11.5 on a bar from 10 to 12 picks the
            // highs.
            high_side = std::fabs(a - bar.low) > std::fabs(a - bar.high);
            weight = bar.volume >= 10 ? bar.volume : bar.high - bar.low;
            sum = weight * (high_side ? bar.high : bar.low);
            weights = weight;
            if (bar.position >= 0) {
                l[0].y = value_ToY(high_side ? bar.high : bar.low);
                owner->set_Anchor(l[0], 0);
            }
        } else {
            // Below a volume of 10 the weight is the bar's range, widened to include any gap from
            // the previous close. The first bar has no previous close, so it uses its plain range.
            weight = bar.volume >= 10
                         ? bar.volume
                         : std::max({std::fabs(previous_close - bar.high), bar.high - bar.low,
                                     std::fabs(previous_close - bar.low)});
            sum += weight * (high_side ? bar.high : bar.low);
            weights += weight;
            // Bars with a negative position add to the sums but give no curve point. The weight
            // can still be zero here when volumes are small and prices flat, hence the test before
            // dividing.
            if (bar.position >= 0 && weights != 0) l.push_back({value_ToX(bar.position), value_ToY(sum / weights)});
        }
        // Snaps the second anchor to the average reached at its own column, so it needs the sums
        // to include this bar already.
        if (l[1].x >= 0 && l[1].x == bar.x && weights != 0) {
            l[1].y = value_ToY(sum / weights);
            owner->set_Anchor(l[1], 1);
        }
        // Set last, because the weight above needs the close of the bar before.
        previous_close = bar.close;
    }
}

bool CTouchingGold::hit_Test(plat::Canvas* dc, const Point& c, CLineData& line) {
    const auto& p = line.pixel_points;
    return dc && p.size() >= 2 && drawtools::segment_Hit(c, p[0], p[1]);
}

bool CTouchingGold::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                              bool use_moved, bool highlight, bool) {
    if (!dc || line.pixel_points.size() < 2) return false;
    drawtools::DrawScope scope(*dc, line, xor_mode, highlight);
    if (erase_last && line.last_pixel_points.size() >= 2)
        drawtools::draw_Segment(*dc, line.last_pixel_points[0], line.last_pixel_points[1]);
    // While points are being moved, only the straight segment between the anchors is drawn, from
    // the moved copy.
    if (use_moved && line.move_pixel_points.size() >= 2)
        drawtools::draw_Segment(*dc, line.move_pixel_points[0], line.move_pixel_points[1]);
    else if (!use_moved && line.draw_state == 1)
        drawtools::draw_Segment(*dc, line.pixel_points[0], line.pixel_points[1]);
    // The curve is built outside xor mode only, so xor drawing leaves the anchors unchanged.
    if (!xor_mode) {
        std::vector<Point> l(line.pixel_points.begin(), line.pixel_points.begin() + 2);
        build_Points(l, line);
        // Copies the snapped anchors back so that the handles drawn below sit on the curve.
        line.pixel_points[0] = l[0];
        line.pixel_points[1] = l[1];
        if (l.size() > 2) {
            // Index 1 is the second anchor, not a curve point, so the chain runs from 0 to 2 and
            // then on from 3.
            drawtools::draw_Segment(*dc, l[2], l[0]);
            for (std::size_t i = 3; i < l.size(); ++i) drawtools::draw_Segment(*dc, l[i], l[i - 1]);
        }
    }
    if (show_handles) draw_ControlPoints(dc, line);
    return true;
}

namespace drawtools {
std::unique_ptr<CDrawLineFuncs> make_AscendDescendPath(const ToolSpec& spec) {
    // A nonzero arg1 makes the channel rising, with its parallel through the highs; zero selects
    // the lows.
    return std::make_unique<CAscend_Descend_Path>(spec.arg1 != 0);
}
}  // namespace drawtools
