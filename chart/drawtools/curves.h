#pragma once
// Curves from their anchors, drawn as arcs or as polylines of short segments
// computed on every call: arc (7), circle or ellipse (8), Fibonacci circles
// (59), multiple arcs (60), parabola (61), three-point curve (62), sine line
// (63) and logarithmic spiral (64).

#include <vector>

#include "draw_line_funcs.h"

class CArcLine : public CDrawLineFuncs {
public:
    // The half ellipse through p0 and p1: its box and the arc's ends (drawn
    // counter-clockwise). False when the anchors share a row or a column.
    static bool arc_Shape(const plat::Point& p0, const plat::Point& p1, plat::Rect& box, plat::Point& from,
                          plat::Point& to);
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
};

class CFibonacciCircle : public CDrawLineFuncs {
public:
    // The boxes of the ellipses around (p0.x, p1.y), one per ratio; empty when
    // the anchors share a row or a column.
    static std::vector<plat::Rect> circle_Boxes(const plat::Point& p0, const plat::Point& p1);
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
};

class CMultipleArc : public CDrawLineFuncs {
public:
    struct Shape {
        plat::Point from, to;          // the diameter's ends, drawn counter-clockwise
        std::vector<plat::Rect> boxes;  // one circle per ratio
    };
    // Half circles around p0 on p1's side.
    static Shape arc_Shape(const plat::Point& p0, const plat::Point& p1);
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
};

// A parabola with its vertex at p0 through p1, computed in chart units
// through the owning line.
class CParabola : public CDrawLineFuncs {
public:
    // The computed points after p0 (p0 itself not included); empty without
    // an owner, when both anchors fall on one chart x, or when the curve
    // would start outside the rectangle in its own direction.
    std::vector<plat::Point> curve_Points(const plat::Point& p0, const plat::Point& p1, const plat::Rect& rect) const;
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
};

class CEllipseLine : public CDrawLineFuncs {
public:
    // The ellipse through the corners of the rectangle spanned by p0 and p1.
    static plat::Rect ellipse_Box(const plat::Point& p0, const plat::Point& p1);
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
};

class CParabola3 : public CDrawLineFuncs {
public:
    // Points of y = A x² + B x + C through the three anchors, from the
    // leftmost to the edge; empty when two anchors share a column or the
    // three lie on one line.
    static std::vector<plat::Point> curve_Points(const plat::Point& p0, const plat::Point& p1, const plat::Point& p2,
                                                 const plat::Rect& rect);
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
};

class CSinusoidal : public CDrawLineFuncs {
public:
    // A quarter period from p0 to p1 across the rectangle; empty when the
    // anchors share a row or a column.
    static std::vector<plat::Point> curve_Points(const plat::Point& p0, const plat::Point& p1, const plat::Rect& rect);
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
};

class CLogarithmScrew : public CDrawLineFuncs {
public:
    // The spiral's points from p1 outwards, growing by the golden ratio per
    // turn until its radius exceeds the rectangle's width.
    static std::vector<plat::Point> curve_Points(const plat::Point& p0, const plat::Point& p1, const plat::Rect& rect);
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
};

