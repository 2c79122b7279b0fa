#pragma once
// The straight-line tools: segment (1), straight line (2), arrow (3), ray (4),
// parallel lines (5) and horizontal line (6). No state of their own; they
// draw from the record's anchors, cut at the record's drawing rectangle.


#include "draw_line_funcs.h"

class CSegmentLine : public CDrawLineFuncs {
public:
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
};

class CStraightLine : public CDrawLineFuncs {
public:
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
};

class CArrowLine : public CSegmentLine {
public:
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
};

class CRayLine : public CDrawLineFuncs {
public:
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
};

class CParallelLine : public CDrawLineFuncs {
public:
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
};

class CHorizonLine : public CDrawLineFuncs {
public:
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
};

namespace drawtools {
// The two barb ends of an arrow head at p1: 10 pixels back from the tip and
// 4 to either side. False when p0 and p1 coincide (no direction).
bool arrow_Barbs(const plat::Point& p0, const plat::Point& p1, plat::Point& left, plat::Point& right);

}  // namespace drawtools
