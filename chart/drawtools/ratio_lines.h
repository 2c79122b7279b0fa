#pragma once
// Level tools that split a move by fixed ratios (golden section 10, percent
// 11, band 15, golden sections A 31 and B 32) and the period tools that repeat
// a time distance (equal periods 12, Fibonacci periods 13).

#include <memory>
#include <string>
#include <vector>

#include "draw_line_funcs.h"

struct ToolSpec;

class CPercentLine : public CDrawLineFuncs {
public:
    // The type (10, 11 or 15) chooses the ratios; any other has none.
    explicit CPercentLine(int type);
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
    const std::vector<double>& ratios() const { return ratios_; }

private:
    std::vector<double> ratios_;
};

class CGoldSeparateA : public CDrawLineFuncs {
public:
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
    bool draw_ControlPoints(plat::Canvas* dc, CLineData& line) override;
};

class CGoldSeparateB : public CDrawLineFuncs {
public:
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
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
// Rows of a percent line from p0 to p1, one per ratio.
std::vector<int> percent_Rows(const std::vector<double>& ratios, const plat::Point& p0, const plat::Point& p1);
// "(38.2%)12.34": the ratio and the value it marks between val0 and val1.
std::wstring percent_Label(double ratio, double val0, double val1);
// Columns of the equal period lines; only the origin without pixels per bar.
std::vector<int> period_Columns(const plat::Rect& rect, const plat::Point& p0, const plat::Point& p1, double bar_pixels);
// Columns and terms of the Fibonacci period lines from x0; none without
// pixels per bar or when x0 lies at or beyond the right edge.
std::vector<std::pair<int, long long>> fibonacci_Columns(const plat::Rect& rect, int x0, double bar_pixels);
// Level values of golden section A and B.
const std::vector<double>& gold_A_Ratios();
const std::vector<double>& gold_B_Ratios();

std::unique_ptr<CDrawLineFuncs> make_PercentLine(const ToolSpec&);
std::unique_ptr<CDrawLineFuncs> make_GoldSeparateA(const ToolSpec&);
std::unique_ptr<CDrawLineFuncs> make_GoldSeparateB(const ToolSpec&);
std::unique_ptr<CDrawLineFuncs> make_PeriodLine(const ToolSpec&);
std::unique_ptr<CDrawLineFuncs> make_FabonacciPeriodLine(const ToolSpec&);
}  // namespace drawtools
