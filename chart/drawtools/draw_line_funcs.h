#pragma once
// The interface of the drawing-tool classes. A tool holds no state of the
// line it draws: every call gets the record and recomputes its geometry from
// the record's pixel points. Tools that convert pixels and values themselves
// keep a pointer to their owning line (not owned).
//
// Threads: UI thread only.

#include "line_data.h"

namespace plat {
class Canvas;
}
class CDrawLine;

class CDrawLineFuncs {
public:
    CDrawLineFuncs() = default;
    virtual ~CDrawLineFuncs() = default;
    CDrawLineFuncs(const CDrawLineFuncs&) = delete;
    CDrawLineFuncs& operator=(const CDrawLineFuncs&) = delete;

    // Whether the cursor lies on the segment a-b (within 3 pixels); dc unused.
    virtual bool hit_Segment(plat::Canvas* dc, const plat::Point& cursor, const plat::Point& a, const plat::Point& b);
    virtual bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) = 0;
    // Index of the first anchor handle (±4 pixels) under the cursor, -1 when none.
    virtual int hit_ControlPoint(CLineData& line, const plat::Point& cursor);
    // False when nothing was drawn (no dc, too few anchors, a degenerate shape).
    virtual bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                           bool use_moved, bool highlight, bool selected) = 0;
    virtual bool draw_ControlPoints(plat::Canvas* dc, CLineData& line);

    // Conversions through the owning line: chart x and value of a pixel column
    // or row, and back. 0 without an owner.
    double x_ToValue(int x) const;
    double y_ToValue(int y) const;
    int value_ToX(double x) const;
    int value_ToY(double value) const;
    // Column x on the centre of its bar slot (inside: first limited to the
    // rectangle); x itself without an owner or without bars.
    int snap_Column(int x) const;
    int snap_ColumnInside(int x) const;
    // The value as the owner's block shows it (volume blocks in lots of 100).
    double display_Value(double v) const;

    // The line whose conversions the tool uses; null for tools that need none.
    CDrawLine* owner = nullptr;
};
