#pragma once
// Fans, boxes and lattices from two anchors: Gann angle fan (45), Gann box
// (46), Gann grid (54), speed-resistance lines (14) and the symmetric angle
// line (44). The fan, box and grid build their point lists with one routine
// that both drawing and hit testing use, so what is hit is what is drawn.

#include <vector>

#include "draw_line_funcs.h"

class CGannAngleLine : public CDrawLineFuncs {
public:
    static void build_Points(std::vector<plat::Point>& points, const CLineData& line);
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
};

class CGannBox : public CDrawLineFuncs {
public:
    static void build_Points(std::vector<plat::Point>& points, const CLineData& line);
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
};

class CGannGrid : public CDrawLineFuncs {
public:
    static void build_Points(std::vector<plat::Point>& points, const CLineData& line);
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
};

class CSpeedDownLine : public CDrawLineFuncs {
public:
    // The ends of the four rays from p0.
    static std::vector<plat::Point> ray_Ends(const plat::Point& p0, const plat::Point& p1, const plat::Rect& rect);
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
};

class CSymmetricAngleLine : public CDrawLineFuncs {
public:
    // End of the mirror ray from p0.
    static plat::Point mirror_End(const plat::Point& p0, const plat::Point& p1, const plat::Rect& rect);
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
};

