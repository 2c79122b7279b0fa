#pragma once
// Families of parallel lines from three anchors: price channel (17), Andrew's
// pitchfork (51), multiple channel (52) and fence (53). Lines run across the
// drawing rectangle (rays toward one side for the pitchfork); none writes text.

#include <vector>

#include "draw_line_funcs.h"

class CPricePathLine : public CDrawLineFuncs {
public:
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
};

class CAndrewFork : public CDrawLineFuncs {
public:
    // Appends the 21 construction points to a list of the three anchors;
    // adds nothing when the third anchor is unplaced or the median has no slope.
    static void build_Points(std::vector<plat::Point>& points, const CLineData& line);
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
};

class CMultiplePath : public CDrawLineFuncs {
public:
    // Replaces the anchors by the ends of the channel's lines: centre line,
    // p2 (not drawn), then two ends per parallel.
    static void build_Points(std::vector<plat::Point>& points, const CLineData& line);
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;

protected:
    using Builder = void (*)(std::vector<plat::Point>&, const CLineData&);
    virtual Builder builder() const { return &CMultiplePath::build_Points; }
};

class CFenceLine : public CMultiplePath {
public:
    static void build_Points(std::vector<plat::Point>& points, const CLineData& line);

protected:
    Builder builder() const override { return &CFenceLine::build_Points; }
};

namespace drawtools {
// The reflection of c across the line through a and b.
void mirror_Point(const plat::Point& a, const plat::Point& b, const plat::Point& c, plat::Point& out);

}  // namespace drawtools
