#pragma once
// Lines that follow the bars under them: linear regression (18), regression
// band (19), regression and standard-deviation channels (47, 48), rising and
// falling channels (49, 50) and the anchored weighted-average curve (30).
// The line fits 18, 19, 47 and 48 itself (bar_fitting.cpp); the others read
// the bar records the line gathered into the record's midas_data.

#include <memory>
#include <vector>

#include "draw_line_funcs.h"

struct ToolSpec;

class CLinearRecusive : public CDrawLineFuncs {
public:
    explicit CLinearRecusive(std::size_t needed = 2) : needed_(needed) {}
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
    bool draw_ControlPoints(plat::Canvas* dc, CLineData& line) override;

protected:
    std::size_t needed_;
};

// The band: the fitted line and its parallels through the extreme bars.
class CLinearRecusiveBelt : public CLinearRecusive {
public:
    CLinearRecusiveBelt() : CLinearRecusive(6) {}
};

// The channels of 47 and 48: the three lines continued dotted to the edge.
class CRecusive_Path : public CLinearRecusive {
public:
    CRecusive_Path() : CLinearRecusive(6) {}
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
};
class CStandard_Diff_Path : public CRecusive_Path {};

class CAscend_Descend_Path : public CDrawLineFuncs {
public:
    explicit CAscend_Descend_Path(bool rising) : rising(rising) {}
    // [p0, p1, q0, q1, e1, e2]: the parallel through the highest high (rising)
    // or the lowest low of the bars, and both lines' ends at the rectangle;
    // the anchors alone without bars, owner or with p1 not right of p0.
    void build_Points(std::vector<plat::Point>& list, const CLineData& line) const;
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
    bool draw_ControlPoints(plat::Canvas* dc, CLineData& line) override;

    bool rising;
    std::vector<plat::Point> cached_points;
};

class CTouchingGold : public CDrawLineFuncs {
public:
    // The weighted average of highs or lows from the first anchor's bar on:
    // the anchors snapped onto the curve, then the curve's points. Rewrites
    // the record's anchors 0 and 1 where they moved.
    void build_Points(std::vector<plat::Point>& list, CLineData& line) const;
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
};

namespace drawtools {
std::unique_ptr<CDrawLineFuncs> make_AscendDescendPath(const ToolSpec&);
}  // namespace drawtools
