#pragma once
// Tools drawn as rows across the chart at fixed ratios of the move between
// two anchors: golden section lines (10), percentage lines (11), band lines
// (15), golden section B (32) and measure target (35). One row of the level
// table per type says which ratios, measured from which anchor, which rows
// are solid and how the levels are labelled; CLevelLines draws and hits
// every row.

#include <span>
#include <string>
#include <vector>

#include "draw_line_funcs.h"
#include "ui/canvas.h"

namespace drawtools {

enum class LevelLabels {
    None,
    PercentAbove,  // "(38.2%)12.34" above each row from the anchors' values, on ordinary paints
    ValueBeside,   // "38.2% 12.34" on each row with the row's value, on all but XOR paints
};

struct LevelRule {
    int type = 0;
    std::span<const float> ratios = {};  // widened to double, as the levels always were
    bool from_second = false;       // levels measured from the second anchor instead of the first
    bool anchor_rows = false;       // solid rows through both anchors
    bool solid_ends = false;        // the first and last level solid, the others dotted
    LevelLabels labels = LevelLabels::None;
    bool labels_inside = false;     // labels only on rows strictly inside the rectangle
    bool hit_needs_canvas = false;  // hit tests without a canvas miss
    plat::Pen (*dotted)(const CLineData&, bool highlight) = nullptr;
};

// The row of a type; one without ratios for a type without levels.
const LevelRule& level_Rule(int type);

// Rows of a percent line from p0 to p1, one per ratio.
std::vector<int> percent_Rows(const std::vector<double>& ratios, const plat::Point& p0, const plat::Point& p1);
// "(38.2%)12.34": the ratio and the value it marks between val0 and val1.
std::wstring percent_Label(double ratio, double val0, double val1);
// The dotted pen of the ratio tools: two wide on any line two or more wide,
// blue when highlighted.
plat::Pen level_DottedPen(const CLineData& line, bool highlight);

}  // namespace drawtools

class CLevelLines : public CDrawLineFuncs {
public:
    explicit CLevelLines(int type);
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
    const std::vector<double>& ratios() const { return ratios_; }
    // The level rows of the move from p0 to p1, one per ratio.
    std::vector<int> rows_Between(const plat::Point& p0, const plat::Point& p1) const;

private:
    const drawtools::LevelRule& rule_;
    std::vector<double> ratios_;
};
