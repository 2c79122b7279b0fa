#pragma once
// Level tools that split a move by fixed ratios (golden section 10, percent
// 11, band 15, golden sections A 31 and B 32) and the period tools that repeat
// a time distance (equal periods 12, Fibonacci periods 13).

#include <memory>
#include <string>
#include <vector>

#include "draw_line_funcs.h"
#include "level_lines.h"

struct ToolSpec;

// Types 10, 11 and 15: the type's row of the level table chooses the ratios;
// a type without one has none.
class CPercentLine : public CLevelLines {
public:
    explicit CPercentLine(int type) : CLevelLines(type) {}
};

class CGoldSeparateA : public CDrawLineFuncs {
public:
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
    bool draw_ControlPoints(plat::Canvas* dc, CLineData& line) override;
};

class CGoldSeparateB : public CLevelLines {
public:
    CGoldSeparateB() : CLevelLines(32) {}
};

class CPeriodLine : public CDrawLineFuncs {
public:
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
};

class CFabonacciPeriodLine : public CDrawLineFuncs {
public:
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
};

namespace drawtools {
// Columns of the equal period lines; only the origin without pixels per bar.
std::vector<int> period_Columns(const plat::Rect& rect, const plat::Point& p0, const plat::Point& p1, double bar_pixels);
// Columns and terms of the Fibonacci period lines from x0; none without
// pixels per bar or when x0 lies at or beyond the right edge.
std::vector<std::pair<int, long long>> fibonacci_Columns(const plat::Rect& rect, int x0, double bar_pixels);
// Level values of golden section A.
const std::vector<double>& gold_A_Ratios();

std::unique_ptr<CDrawLineFuncs> make_PercentLine(const ToolSpec&);
}  // namespace drawtools
