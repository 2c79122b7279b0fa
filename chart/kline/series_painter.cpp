/*
 * Paints one placed indicator series onto a canvas, choosing the branch by the series' style. Line
 * styles gather the segments between neighbouring points and draw them in one call, while stick
 * and dot styles draw shapes point by point. A negative row stands for a point without a place: it
 * is skipped, and in a line it also leaves a gap. Rows grow downwards, so a smaller row is a
 * higher value. Selection squares are a separate pass that does not look at the style, so the
 * caller has to ask has_SelectionMarks first.
 */
#include "series_painter.h"

#include <cmath>

namespace {

void paint_Line(plat::Canvas& dc, const stSeriesItem& s, plat::PenStyle style, bool smooth) {
    dc.save();
    dc.setAntialias(smooth);
    dc.setPen({style, static_cast<float>(std::max(s.width, 0)), s.colour});
    // The segments between rows, drawn in one call: a gap (no row) breaks the line.
    std::vector<plat::Canvas::LineF> segments;
    // There is at most one segment per point, so the list never has to grow while it is filled.
    segments.reserve(s.points.size());
    const stSeriesPoint* previous = nullptr;
    for (const auto& p : s.points) {
        if (p.y < 0) {
            // Forgetting the previous point breaks the line: rows 10, 12, -1, 15, 18 give the
            // segments 10-12 and 15-18. A point with gaps on both sides therefore leaves no trace.
            previous = nullptr;
            continue;
        }
        if (previous != nullptr)
            segments.push_back({static_cast<float>(previous->x), static_cast<float>(previous->y), static_cast<float>(p.x),
                                static_cast<float>(p.y)});
        previous = &p;
    }
    dc.linesF(segments);
    dc.restore();
}

void paint_Sticks(plat::Canvas& dc, const stSeriesItem& s, int bottom, plat::Color colour) {
    for (const auto& p : s.points) {
        if (p.y < 0) continue;
        // Ordering the two rows keeps the rectangle upright even when the point lies below the
        // bottom row.
        const int top = std::min(p.y, bottom), low = std::max(p.y, bottom);
        dc.fillRect({p.x, top, p.x + 1, low}, colour);
    }
}

}  // namespace

bool has_SelectionMarks(int style) {
    switch (style) {
    case SERIES_LINE:
    case SERIES_LINESTICK:
    case SERIES_CROSSDOT:
    case SERIES_CIRCLEDOT:
    case SERIES_POINTDOT:
    case SERIES_LINEDASH:
    case SERIES_LINEDOT:
    case SERIES_LINEDASHDOT:
        return true;
    default:
        return false;
    }
}

void paint_SeriesStyle(plat::Canvas& dc, const stSeriesItem& s, const stSeriesPaint& ctx) {
    // Size of the cross and circle boxes: width 0 or less gives 7, width 1 gives 9. The box runs
    // from (x - dot, y - dot) to the point itself.
    const int dot = 2 * std::max(s.width, 0) + 7;
    switch (s.style) {
    case SERIES_LINE:
        paint_Line(dc, s, plat::PenStyle::Solid, true);
        break;
    case SERIES_STICK:
        paint_Sticks(dc, s, ctx.area.bottom, ctx.rise);
        break;
    case SERIES_COLORSTICK: {
        // The sticks hang from the zero row, so without one there is nothing to draw them from.
        if (ctx.zero_row == kNoValueRow) break;
        dc.save();
        for (const auto& p : s.points) {
            // The direction only decides whether the stick is drawn; its colour comes from the
            // side of the zero row. With the zero row at 50, row 30 takes the rise colour and row
            // 70 the fall colour.
            if (p.y < 0 || p.direction < 0 || p.direction > 2) continue;
            dc.setPen({plat::PenStyle::Solid, static_cast<float>(std::max(s.width, 0)),
                       p.y <= ctx.zero_row ? ctx.rise : ctx.fall});
            dc.line(p.x, ctx.zero_row, p.x, p.y);
        }
        dc.restore();
        break;
    }
    case SERIES_VOLSTICK: {
        const int half = static_cast<int>(ctx.body * 0.5f);
        for (const auto& p : s.points) {
            if (p.y < 0) continue;
            const plat::Color c = p.direction == kFlagFalling  ? ctx.fall
                                  : p.direction == kFlagRising ? ctx.rise
                                                               : ctx.flat;
            // Unchanged bars follow the rising setting, as only falling ones read solid_fall.
            const bool solid = p.direction == kFlagFalling ? ctx.solid_fall : ctx.solid_rise;
            if (ctx.body > 1) {
                // A body of 7 gives half 3, so the box runs from x - 3 to x + 4 before the extra
                // pixel added below.
                const plat::Rect r{p.x - half, p.y, p.x - half + static_cast<int>(ctx.body), ctx.view_bottom};
                if (solid)
                    dc.fillRect({r.left, r.top, r.right + 1, r.bottom + 1}, c);
                else
                    dc.frameRect({r.left, r.top, r.right + 1, r.bottom + 1}, c);
            } else {
                dc.fillRect({p.x - half, p.y, p.x - half + 1, ctx.view_bottom}, c);
            }
        }
        break;
    }
    case SERIES_LINESTICK:
        // The sticks go first so that the line stays visible on top of them.
        paint_Sticks(dc, s, ctx.area.bottom, s.colour);
        paint_Line(dc, s, plat::PenStyle::Solid, true);
        break;
    case SERIES_CROSSDOT:
        dc.save();
        dc.setPen({plat::PenStyle::Solid, static_cast<float>(std::max(s.width, 0)), s.colour});
        for (const auto& p : s.points) {
            if (p.y < 0) continue;
            dc.line(p.x - dot, p.y - dot, p.x, p.y);
            dc.line(p.x - dot, p.y, p.x, p.y - dot);
        }
        dc.restore();
        break;
    case SERIES_CIRCLEDOT:
    case SERIES_POINTDOT:
        dc.save();
        dc.setPen({plat::PenStyle::Solid, static_cast<float>(std::max(s.width, 0)), s.colour});
        // The null brush leaves only outlines, so what lies under a circle still shows through.
        dc.setBrush({plat::BrushStyle::Null, 0});
        for (const auto& p : s.points) {
            if (p.y < 0) continue;
            if (s.style == SERIES_CIRCLEDOT)
                dc.ellipse({p.x - dot, p.y - dot, p.x, p.y});
            else
                dc.ellipse({p.x - 1, p.y - 1, p.x + 1, p.y + 1});
        }
        dc.restore();
        break;
    case SERIES_LINEDASH:
        paint_Line(dc, s, plat::PenStyle::Dash, false);
        break;
    case SERIES_LINEDOT:
        paint_Line(dc, s, plat::PenStyle::Dot, false);
        break;
    case SERIES_LINEDASHDOT:
        paint_Line(dc, s, plat::PenStyle::DashDot, false);
        break;
    default:
        break;
    }
}

void paint_SelectionMarks(plat::Canvas& dc, const stSeriesItem& s) {
    for (const auto& p : s.points) {
        if (is_EmptyValue(p.value) || p.y < 0) continue;
        dc.fillRect({p.x - 2, p.y - 2, p.x + 2, p.y + 2}, plat::rgb(255, 255, 255));
    }
}
