#pragma once
// Curves from their anchors, drawn as polylines of short segments computed
// on every call: circle or ellipse (8), three-point curve (62), sine line
// (63) and logarithmic spiral (64).

#include <memory>
#include <vector>

#include "draw_line_funcs.h"

struct ToolSpec;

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

namespace drawtools {
std::unique_ptr<CDrawLineFuncs> make_EllipseLine(const ToolSpec&);
std::unique_ptr<CDrawLineFuncs> make_Parabola3(const ToolSpec&);
std::unique_ptr<CDrawLineFuncs> make_Sinusoidal(const ToolSpec&);
std::unique_ptr<CDrawLineFuncs> make_LogarithmScrew(const ToolSpec&);
}  // namespace drawtools
