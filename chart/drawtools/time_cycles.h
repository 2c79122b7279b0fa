#pragma once
// Full-height verticals that mark moments in time: vertical line (24), free
// Fibonacci time lines (38), Fibonacci time ratios (39), free period (40) and
// the symmetric time line (43). The Fibonacci and period tools put their
// columns on bar centres through their owning line.

#include <string>
#include <vector>

#include "draw_line_funcs.h"

class CVerticalLine : public CDrawLineFuncs {
public:
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
};

class CFreeFabonacciLine : public CDrawLineFuncs {
public:
    // Appends the verticals (pairs of points) to the list of the three anchors.
    void build_Points(std::vector<plat::Point>& points, const CLineData& line) const;
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
};

class CFibonacciTime : public CDrawLineFuncs {
public:
    CFibonacciTime();
    void build_Points(std::vector<plat::Point>& points, const CLineData& line) const;
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
    std::vector<float> ratios;
};

class CFreePeriod : public CDrawLineFuncs {
public:
    CFreePeriod();
    // Replaces the list by the verticals from its first point.
    void build_Points(std::vector<plat::Point>& points, const CLineData& line) const;
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
    std::vector<float> squares;
};

class CSymmetricLine : public CDrawLineFuncs {
public:
    // The three columns: both anchors and the first mirrored away from the second.
    static std::vector<int> columns(const plat::Point& p0, const plat::Point& p1);
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
    plat::Rect label_rect;
    std::wstring label_text;
};

