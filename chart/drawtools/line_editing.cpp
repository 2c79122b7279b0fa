// Placing, moving and reshaping one drawn line with the mouse, and the bar
// snapping and magnet it uses. Feedback is drawn in XOR on the block window
// clipped to the line's rectangle; the block paints the finished line.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "cursor_control.h"
#include "draw_line.h"
#include "draw_line_tools.h"
#include "line_geometry.h"
#include "ui/canvas.h"
#include "ui/window.h"

using plat::Point;

namespace {

// On a block other than "k_graph", or outside the rectangle, on_LButtonDown swallows a press for
// these types without acting on it.
bool isKLineOnly(int t) {
    return t == 18 || t == 19 || t == 30 || t == 47 || t == 48 || t == 49 || t == 50 || t == 56;
}
bool firstAnchorOnBar(int t) {
    switch (t) {
        case 18: case 19: case 33: case 34: case 36: case 37: case 39: case 40: case 45: case 46: case 47: case 48:
        case 49: case 50: case 55: return true;
        default: return false;
    }
}
// Snapping these also pulls the mouse cursor onto the bar; type 12 additionally keeps its two
// points apart.
bool isPeriodTool(int t) { return t == 12 || t == 13; }
// The user sets the first two points and compute_Points derives the rest from them.
bool isPatternTool(int t) { return (t >= 25 && t <= 29) || t == 37; }
bool isRegressionTool(int t) { return t == 18 || t == 19 || t == 47 || t == 48; }
bool isSlotSnapped(int t) {
    switch (t) {
        case 38: case 39: case 41: case 42: case 43: case 44: case 59: case 60: case 61: case 62: case 63: case 64:
        case 66: return true;
        default: return false;
    }
}
// on_LButtonUp repaints these when they are just one anchor short of complete.
bool isThreeAnchorPreview(int t) {
    return t == 38 || t == 42 || t == 51 || t == 52 || t == 53 || t == 57 || t == 58 || t == 62;
}
// Point 1 of these follows the mouse on a bar centre while placing.
bool secondOnBar(int t) {
    return t == 33 || t == 34 || t == 36 || t == 37 || t == 45 || t == 46 || t == 49 || t == 50 || t == 55;
}
// A new point of these is added on a bar centre.
bool addedOnBar(int t) { return t == 33 || t == 34 || t == 36 || t == 37 || t == 45 || t == 46 || t == 55; }
// The dragged point of these snaps to its slot (with at least two points;
// 38, 42 and 62 with three).
bool dragSnapsToSlot(int t, std::size_t points) {
    switch (t) {
        case 33: case 34: case 36: case 37: case 39: case 41: case 43: case 44: case 45: case 46: case 55: case 59:
        case 60: case 61: case 63: case 64: case 66: return points >= 2;
        case 38: case 42: case 62: return points >= 3;
        default: return false;
    }
}
// How many leading points of a moved line snap to their slot; 0: none,
// -1: every point.
int moveSnappedPoints(int t, std::size_t points) {
    switch (t) {
        case 41: case 43: case 44: case 45: case 46: case 59: case 60: case 61: case 63: case 64: case 66:
            return points >= 2 ? 2 : 0;
        case 37: return points >= 4 ? 4 : 0;
        case 38: case 42: case 62: return points >= 3 ? 3 : 0;
        case 33: case 34: case 36: case 39: case 55: return points >= 2 ? -1 : 0;
        case 40: return -1;
        default: return 0;
    }
}

// Half-open on the right and bottom: half 5 around x 100 accepts 95 to 104.
bool inSquare(const Point& c, const Point& centre, int half) {
    return c.x >= centre.x - half && c.x < centre.x + half && c.y >= centre.y - half && c.y < centre.y + half;
}

}  // namespace

// ---- Snapping ------------------------------------------------------------------------------

bool CDrawLine::slot_Geometry(double& slot, double& body, int& gap) {
    drawtools::BarSlots s;
    // On failure the outputs stay untouched, so callers may use them only after a true result.
    if (!drawtools::bar_Slots(rect.right - rect.left, mapping.right_x, s)) return false;
    slot = s.slot;
    body = s.body;
    gap = s.gap;
    return true;
}

Point CDrawLine::snap_ToSlot(Point p) {
    // Only x is snapped; the height stays where the mouse is.
    p.x = snap_BarCentre(p.x);
    if (window && p.x != last_snap.x) last_snap = p;
    return p;
}

Point CDrawLine::snap_ToBar(Point p) {
    p.x = snap_BarCentreInside(p.x);
    if (window && p.x != last_snap.x) last_snap = p;
    return p;
}

Point CDrawLine::snap_ToBarMoveCursor(Point p) {
    // Outside the rectangle the point passes through unsnapped and the cursor is left alone.
    if (p.x < rect.left || p.x > rect.right) return p;
    p.x = snap_BarCentreInside(p.x);
    // The cursor is moved only when the snapped x changes, so small movements within one bar do
    // not keep pulling it back.
    if (window && p.x != last_snap.x) {
        move_CursorTo(p);
        last_snap = p;
    }
    return p;
}

// Magnet towards the points that sig_BarPoints reports near the mouse. On a catch it moves the
// cursor onto the point and returns that point; otherwise p comes back unchanged.
Point CDrawLine::snap_ToHotPoint(Point p) {
    const double span = mapping.right_x - mapping.left_x;
    if (!record.visible || span <= 0) return p;
    // Needs at least six whole pixels per bar: 600 pixels over 100 bars passes, over 110 bars the
    // quotient is cut to 5 and the magnet is off. The test above keeps the span from being zero
    // here.
    if (static_cast<int>((rect.right - rect.left) / span) <= 5) return p;
    constexpr int kHalf = 5;
    if (hot_index >= 0 && static_cast<std::size_t>(hot_index) < hot_points.size()) {
        // Inside the square of the point already caught, the mouse moves freely. Without this the
        // cursor would be thrown back on each small move and could hardly leave.
        if (inSquare(p, hot_points[static_cast<std::size_t>(hot_index)], kHalf)) return p;
        hot_index = -1;
    }
    hot_points.clear();
    sig_BarPoints(p, hot_points);
    for (std::size_t i = 0; i < hot_points.size(); ++i) {
        if (!inSquare(p, hot_points[i], kHalf)) continue;
        hot_index = static_cast<int>(i);
        move_CursorTo(hot_points[i]);
        return hot_points[i];
    }
    return p;
}

// ---- Cursor and feedback ---------------------------------------------------------------------

void CDrawLine::confine_Cursor() {
    // Saves the clip only once. A second save before restore_Cursor would record our own rectangle
    // and lose the clip that was there before.
    if (!saved_clip) saved_clip = drawtools::cursor_Clip();
    drawtools::clip_Cursor(window ? window->clientToScreen(rect) : rect);
}

void CDrawLine::restore_Cursor() {
    if (!saved_clip) return;
    drawtools::clip_Cursor(*saved_clip);
    saved_clip.reset();
}

void CDrawLine::move_CursorTo(const Point& client) {
    drawtools::move_Cursor(window ? window->clientToScreen(client) : client);
}

// Drawing a shape twice in XOR removes it, so erase_previous is for a shape already on screen.
// Callers put that shape in record.last_pixel_points before asking for it to be erased.
void CDrawLine::xor_Feedback(bool erase_previous, bool use_moved) {
    if (!window || !tool) return;
    plat::Canvas dc = window->canvas();
    if (!dc.isValid()) return;
    dc.save();
    dc.intersectClipRect(rect);
    tool->draw_Line(&dc, record, true, erase_previous, false, use_moved, false, true);
    dc.restore();
}

// ---- Press ----------------------------------------------------------------------------------------

bool CDrawLine::on_LButtonDown(const Point& p_in) {
    if (!record.visible) return false;
    const int type = record.type;
    if (isKLineOnly(type) && (block_name != "k_graph" || !rect.contains(p_in))) return true;
    Point p = p_in;
    // State 0 is not yet placed, 1 is being placed and 2 is finished; only a finished line goes on
    // to the hit tests below.
    switch (record.draw_state) {
        case 0: {
            confine_Cursor();
            if (isPeriodTool(type)) p = snap_ToBarMoveCursor(p);
            else if (firstAnchorOnBar(type)) p = snap_ToBar(p);
            record.draw_state = 1;
            record.points.clear();
            record.pixel_points = {p};
            record.anchor_ref = {};
            // The newest bar becomes the reference. It has to be set before set_Anchor, because
            // anchors count bars back from it. If the time lookup fails, the reference keeps its
            // position without a time.
            record.anchor_ref.x = mapping.bar_count - 1;
            bool ok = false;
            CFeedport timed = record.anchor_ref;
            sig_PosToTime(record.anchor_ref, timed, ok);
            if (ok) record.anchor_ref = timed;
            set_Anchor(p, -1);
            rubber_band = false;
            sig_DrawState(DRAW_STATE_BEGIN);
            return true;
        }
        // Further presses during placing change nothing; the moves add points and the release
        // decides whether the line is complete.
        case 1: return true;
        default: break;
    }
    // The body is tested before the handles, so where both match, the press moves the whole line.
    if (hit_Line(p)) {
        confine_Cursor();
        selected = true;
        moving = true;
        move_start = p;
        // Makes the next on_MouseMove record and draw the starting shape of this edit.
        edit_started_ = false;
        sig_DrawState(DRAW_STATE_BEGIN);
        invalidate();
        return true;
    }
    moving = false;
    if (selected) {
        selected = false;
        invalidate();
    }
    if (tool) {
        const int handle = tool->hit_ControlPoint(record, p);
        if (handle >= 0) {
            confine_Cursor();
            drag_index = handle;
            dragging_point = true;
            selected = true;
            edit_started_ = false;
            sig_DrawState(DRAW_STATE_BEGIN);
            invalidate();
            return true;
        }
    }
    if (dragging_point) {
        dragging_point = false;
        invalidate();
    }
    return false;
}

// ---- Move -------------------------------------------------------------------------------------------

Point CDrawLine::snap_Placing(Point p) {
    const int type = record.type;
    if (isPeriodTool(type)) {
        p = snap_ToBarMoveCursor(p);
        double slot = 0, body = 0;
        int gap = 0;
        if (type == 12 && !record.pixel_points.empty() && slot_Geometry(slot, body, gap)) {
            const Point first = record.pixel_points.front();
            // Keeps the second point off the first point's bar. With slot 10 and both at x 100,
            // the distance 0 is below 5.25 and p is not right of the first, so it shifts by
            // int(0.5 - 5) = -4 to 96 and is snapped again.
            if (std::abs(p.x - first.x) < (slot + 0.5) / 2) {
                p.x += first.x < p.x ? static_cast<int>(0.5 + slot / 2) : static_cast<int>(0.5 - slot / 2);
                p = snap_ToBarMoveCursor(p);
            }
        }
        return p;
    }
    if (type == 40) return snap_ToBar(p);
    return snap_ToHotPoint(p);
}

// Brings the dependent points up to date after a placing move: derived pattern points, the
// regression fit or slot snapping, depending on the type. Each point changed here is also stored
// through set_Anchor, so pixels and chart units stay in step.
void CDrawLine::compute_Points() {
    auto& pts = record.pixel_points;
    const int type = record.type;
    if (isPatternTool(type) && pts.size() >= 2) {
        const int x0 = pts[0].x, y0 = pts[0].y, x1 = pts[1].x, y1 = pts[1].y, step = x1 - x0;
        std::vector<int> rows;
        switch (type) {
            case 25: case 37: {
                // With y0 100 and y1 140, u is 10 and the rows are 110 and 160. The integer
                // division drops the remainder, here and for types 26 and 27.
                const int u = (y1 - y0) / 4;
                rows = {y1 - 3 * u, y1 - 3 * u + 5 * u};
                break;
            }
            case 26: case 27: {
                const int s = (y1 - y0) / 3;
                const int steps26[] = {-2, 5, -1, 3};
                const int steps27[] = {-2, 5, -1, 3, -5, 3, -4};
                int y = y1;
                const int n = type == 26 ? 4 : 7;
                // Each step adds to the previous row. With y0 100 and y1 130, s is 10: type 26
                // gives 110, 160, 150, 180, and type 27 continues with 130, 160, 120.
                for (int i = 0; i < n; ++i) rows.push_back(y += (type == 26 ? steps26[i] : steps27[i]) * s);
                break;
            }
            // With y0 100 and y1 130 this gives 100, 160, 100, 130, 100.
            case 28: rows = {y0, 2 * y1 - y0, y0, y1, y0}; break;
            case 29: rows = {y0, y1, y0}; break;
            default: break;
        }
        // Writes only into entries that exist, so place_Move must have padded the list first. The
        // x positions repeat the first step: x0 50 and x1 70 put the next points at 90 and 110.
        for (std::size_t i = 0; i < rows.size() && i + 2 < pts.size(); ++i) {
            Point q{x1 + step * static_cast<int>(i + 1), rows[i]};
            if (type == 37) q = snap_ToBar(q);
            pts[i + 2] = q;
            set_Anchor(q, static_cast<int>(i + 2));
        }
    } else if (isRegressionTool(type) && pts.size() >= 2) {
        // Begun right of the newest shown bar: placing starts again from the first point.
        if (to_ScreenPoint(mapping.bar_count - 1, 0).x < pts[0].x) {
            restart_Placing();
            return;
        }
        // The second end never lies left of the first, and not past the newest bar.
        pts[1].x = std::max(pts[1].x, pts[0].x);
        pts[1] = snap_ToBar(pts[1]);
        set_Anchor(pts[1], 1);
        BarRecords bars;
        std::vector<std::int64_t> volumes;
        bool cut = false;
        const Point* newest = nullptr;
        sig_BarRange(anchor_Position(0), anchor_Position(1), bars, volumes, cut, newest);
        if (cut && newest) {
            pts[1].x = bar_CentreOf(newest, snap_BarCentreInside(to_ScreenPoint(mapping.bar_count - 1, 0).x + 1));
            // Stored a second time because the end was just pulled back; the anchor must match the
            // pixel before the fit.
            set_Anchor(pts[1], 1);
        }
        fit_Regression(pts);
    } else if ((type == 49 || type == 50) && pts.size() >= 2) {
        // Begun beyond the shown bars: placing starts again from the first point.
        BarRecords bars;
        std::vector<st_Midas_data> data;
        long shown = 0;
        sig_MidasRange(anchor_Position(0), anchor_Position(1), bars, data, shown);
        // If shown stays 0 there is no limit to compare with, and placing carries on.
        if (shown > 0 && std::min(anchor_Position(0), anchor_Position(1)) > double(shown)) restart_Placing();
    } else if (isSlotSnapped(type)) {
        for (std::size_t i = 0; i < pts.size(); ++i) {
            pts[i] = snap_ToSlot(pts[i]);
            set_Anchor(pts[i], static_cast<int>(i));
        }
    }
}

// Keeps the first point only. Clearing rubber_band makes the next move add the second point
// afresh.
void CDrawLine::restart_Placing() {
    record.pixel_points.resize(1);
    record.points.resize(1);
    rubber_band = false;
}

// The first move after a press or release adds a point; while rubber_band stays set, later moves
// drag it. Each path that keeps a shape ends in compute_Points and XOR feedback.
void CDrawLine::place_Move(Point p) {
    auto& pts = record.pixel_points;
    const int type = record.type;
    if (!rubber_band) {
        rubber_band = true;
        const int placed = static_cast<int>(pts.size());
        // A move reported at the last point's own position must not add a second point on top of
        // it.
        const bool left_last = pts.empty() || !(p == pts.back());
        bool drew_before = false;
        if (left_last && placed < anchors_needed) {
            double slot = 0, body = 0;
            int gap = 0;
            if (type == 12 && !pts.empty() && slot_Geometry(slot, body, gap) &&
                std::abs(p.x - pts.front().x) < static_cast<int>(gap / 2 + body)) {
                // Type 12 waits until the mouse is clear of the first bar: gap 4 and body 6 need a
                // distance of at least 8. Resetting rubber_band lets the next move try again.
                rubber_band = false;
                return;
            }
            const Point added = addedOnBar(type) ? snap_ToBar(p) : p;
            pts.push_back(added);
            set_Anchor(added, -1);
        } else if (placed < anchors_needed) {
            rubber_band = false;
        } else if (anchors_needed == 1 && !pts.empty()) {
            // A line with one anchor has nothing to add, so its only point follows the mouse.
            record.last_pixel_points = pts;
            drew_before = true;
            pts[0] = snap_Placing(p);
            set_Anchor(pts[0], 0);
        }
        if ((isPatternTool(type) || isRegressionTool(type)) && pts.size() >= 2) {
            // Fills both lists with placeholders in parallel so compute_Points has entries to
            // overwrite. on_LButtonUp counts these anchors too, so the line can finish without a
            // press for each derived point.
            while (static_cast<int>(pts.size()) < anchors_needed) {
                pts.push_back(p);
                record.points.push_back({});
            }
        }
        compute_Points();
        xor_Feedback(drew_before, false);
        return;
    }
    p = snap_Placing(p);
    // Must be taken before the points change, because the feedback below erases this shape.
    record.last_pixel_points = pts;
    if (pts.empty()) return;
    std::size_t moved = pts.size() - 1;
    if ((type >= 25 && type <= 29) && pts.size() >= 2) {
        // The last entries of a pattern are derived, so the mouse drives point 1 instead.
        moved = 1;
    } else if (secondOnBar(type) && pts.size() >= 2) {
        moved = 1;
        p = snap_ToBar(p);
    }
    pts[moved] = p;
    set_Anchor(p, static_cast<int>(moved));
    compute_Points();
    xor_Feedback(true, false);
}

bool CDrawLine::on_MouseMove(const Point& p_in) {
    if (!record.visible) return false;
    Point p = p_in;
    const int type = record.type;
    if (record.draw_state == 1) {
        place_Move(p);
        return true;
    }
    if (record.draw_state != 2) return false;
    const bool over = moving || dragging_point || hit_Line(p) || (tool && tool->hit_ControlPoint(record, p) >= 0);
    current_cursor = over ? LineCursor::Move : LineCursor::Arrow;
    // Plain hovering ends here, having only updated the cursor shape; the result tells whether the
    // mouse is over the line.
    if (!moving && !(dragging_point && drag_index >= 0)) return over;

    const auto& pts = record.pixel_points;
    if (moving) {
        if (isPeriodTool(type)) p = snap_ToBarMoveCursor(p);
    } else if (isPeriodTool(type)) {
        p = snap_ToBarMoveCursor(p);
        double slot = 0, body = 0;
        int gap = 0;
        if (type == 12 && pts.size() >= 2 && slot_Geometry(slot, body, gap)) {
            const Point other = pts[drag_index == 0 ? 1 : 0];
            if (std::abs(p.x - other.x) < (slot + 0.5) / 2) {
                // Unlike placing, this shifts by a whole slot: with slot 10 and both points at x
                // 100, p goes to 90 and is snapped again.
                p.x += p.x > other.x ? static_cast<int>(slot) : -static_cast<int>(slot);
                p = snap_ToBarMoveCursor(p);
            }
        }
    } else if (type == 40) {
        p = snap_ToBar(p);
    } else {
        p = snap_ToHotPoint(p);
    }
    if (!edit_started_) {
        edit_started_ = true;
        // Gives the first step of the edit a previous shape. It is drawn once here without
        // erasing, because the xor_Feedback call at the end asks for the previous shape to be
        // removed.
        record.move_pixel_points = pts;
        if (window && tool) {
            plat::Canvas dc = window->canvas();
            if (dc.isValid()) {
                dc.save();
                dc.intersectClipRect(rect);
                tool->draw_Line(&dc, record, true, false, false, false, true, true);
                dc.restore();
            }
        }
    }
    record.last_pixel_points = record.move_pixel_points;
    // Starts again from the points as they were at the press, since the result is kept in
    // move_pixel_points until end_Edit. The offset from move_start is therefore the total one, and
    // snapping does not add up from move to move.
    std::vector<Point> moved = pts;
    if (moving) {
        const int dx = p.x - move_start.x, dy = p.y - move_start.y;
        for (Point& q : moved) q = {q.x + dx, q.y + dy};
        // The range limits come first, because they shift both ends together before any per-point
        // snapping.
        if ((isRegressionTool(type) || type == 49 || type == 50) && moved.size() >= 2) keep_OnShownBars(moved);
        const int snapped = moveSnappedPoints(type, moved.size());
        const std::size_t n = snapped < 0 ? moved.size() : std::min<std::size_t>(snapped, moved.size());
        for (std::size_t i = 0; i < n; ++i) moved[i] = snap_ToSlot(moved[i]);
        for (std::size_t i = 0; i < moved.size(); ++i) set_Anchor(moved[i], static_cast<int>(i));
    } else if ((isRegressionTool(type) || type == 49 || type == 50) && moved.size() >= 2 && drag_index <= 1) {
        moved[static_cast<std::size_t>(drag_index)] = p;
        keep_DraggedEndOnShownBars(moved, drag_index);
    } else if (static_cast<std::size_t>(drag_index) < moved.size()) {
        Point& q = moved[static_cast<std::size_t>(drag_index)];
        q = p;
        if (dragSnapsToSlot(type, moved.size())) q = snap_ToSlot(q);
        // Pattern tools write the dragged point through at once instead of waiting for end_Edit.
        if (isPatternTool(type)) record.pixel_points[static_cast<std::size_t>(drag_index)] = q;
        set_Anchor(q, drag_index);
    }
    record.move_pixel_points = std::move(moved);
    xor_Feedback(true, true);
    return true;
}

// The fitted and path tools keep their two ends on shown bars while they are
// moved: the first not before the first shown bar, the second not past the
// newest, the distance between them unchanged; the fit or the path's bars
// follow the moved ends.
void CDrawLine::keep_OnShownBars(std::vector<Point>& moved) {
    const int span = moved[1].x - moved[0].x;
    double position = 0, value = 0;
    to_ChartPoint(moved[0], position, value);
    // With left_x 20, a first end at a position below 21 is pulled back to the first shown bar.
    if (position < mapping.left_x + 1) {
        moved[0].x = shown_BarCentre(mapping.left_x);
        moved[1].x = moved[0].x + span;
    }
    const double newest = newest_ShownPosition();
    // The right limit is applied last, so if the span is wider than the shown range, the second
    // end stays in range and the first may fall left of it.
    if (moved[1].x > to_ScreenPoint(newest + 1, 0).x) {
        moved[1].x = shown_BarCentre(newest);
        moved[0].x = moved[1].x - span;
    }
    moved[0] = snap_ToBar(moved[0]);
    moved[1] = snap_ToBar(moved[1]);
    // gather_PathData receives no points, so the new ends must be stored before it is called.
    set_Anchor(moved[0], 0);
    set_Anchor(moved[1], 1);
    if (isRegressionTool(record.type)) fit_Regression(moved);
    else gather_PathData();  // the channel is drawn from the bars between its new ends
}

// A dragged end of a fitted tool never passes the other end, and stays on
// the shown bars: end 0 not before the first shown bar, end 1 not past the
// newest. The fit follows the dragged end.
void CDrawLine::keep_DraggedEndOnShownBars(std::vector<Point>& moved, int index) {
    Point& q = moved[static_cast<std::size_t>(index)];
    const Point& other = moved[index == 0 ? 1 : 0];
    if (index == 0) {
        // The ends may meet but not cross: with the other end at x 300, a drag to 320 stops at
        // 300.
        q.x = std::min(q.x, other.x);
        double position = 0, value = 0;
        to_ChartPoint(q, position, value);
        if (position < mapping.left_x + 1) q.x = shown_BarCentre(mapping.left_x);
    } else {
        q.x = std::max(q.x, other.x);
        const double newest = newest_ShownPosition();
        if (q.x > to_ScreenPoint(newest + 1, 0).x) q.x = shown_BarCentre(newest);
    }
    q = snap_ToBar(q);
    set_Anchor(q, index);
    if (isRegressionTool(record.type)) fit_Regression(moved);
    else gather_PathData();  // the channel is drawn from the bars between its new ends
}

// ---- Release ------------------------------------------------------------------------------------------

void CDrawLine::end_Edit() {
    // A click without a move leaves move_pixel_points empty; the size check keeps that from wiping
    // the line's points.
    if (record.move_pixel_points.size() == record.pixel_points.size()) record.pixel_points = record.move_pixel_points;
    // Runs after the moved points are taken over, so the derived data follows the new position.
    if (record.type == 30 || record.type == 56) refresh_Derived();
    record.move_pixel_points.clear();
    record.last_pixel_points.clear();
    edit_started_ = false;
    sig_DrawState(DRAW_STATE_END);
    restore_Cursor();
    invalidate();
}

bool CDrawLine::on_LButtonUp() {
    if (moving) {
        moving = false;
        end_Edit();
        return true;
    }
    if (dragging_point) {
        dragging_point = false;
        drag_index = -1;
        end_Edit();
        // Both ends of type 12 on one bar leave nothing to show, so the line goes back to the
        // unplaced state. The distance is rounded: 0.4 bars counts as 0 and resets the line, 0.6
        // counts as 1 and keeps it.
        if (record.type == 12 && record.points.size() >= 2 &&
            static_cast<int>(std::fabs(record.points[0].x - record.points[1].x) + 0.5) == 0) {
            record.draw_state = 0;
            record.points.clear();
            record.pixel_points.clear();
        }
        return true;
    }
    if (record.draw_state == 1 && isThreeAnchorPreview(record.type) &&
        static_cast<int>(record.points.size()) + 1 == anchors_needed)
        invalidate();
    // The line is complete once enough anchors are stored; only then does the state become 2 and
    // the cursor clip get released.
    if (record.draw_state == 1 && static_cast<int>(record.points.size()) >= anchors_needed) {
        rubber_band = false;
        if (record.type == 30 || record.type == 56) refresh_Derived();
        CDrawLineTools::instance().release_Selection();
        record.draw_state = 2;
        record.last_pixel_points.clear();
        sig_DrawState(DRAW_STATE_END);
        restore_Cursor();
        invalidate();
        return true;
    }
    if (rubber_band) {
        // More anchors are still needed: clearing the flag makes the next move add a new point
        // instead of dragging the one just set.
        rubber_band = false;
        return true;
    }
    return false;
}
