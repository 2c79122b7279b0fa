#pragma once
// Measuring tools: free ratio (33), transition ruler (34), measure target
// (35) and solution point (36). Each builds, on every call, one list that
// starts with its two anchors and continues with computed points taken in
// pairs as segments; drawing and hit tests both read that list.

#include <vector>

#include "draw_line_funcs.h"
#include "level_lines.h"

class CFreeScale : public CDrawLineFuncs {
public:
    struct Level {
        int x = 0;
        int y = 0;
        double bars = 0;  // from the first anchor; 0 without pixels per bar
    };
    // The anchors, then the frame, the diagonal and the four ratio levels as
    // segment pairs; `levels` receives the level points.
    static std::vector<plat::Point> segment_Points(const plat::Point& p0, const plat::Point& p1, double bar_pixels,
                                                   std::vector<Level>* levels = nullptr);
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
    std::vector<Level> levels;  // of the last call
};

class CTransitionChi : public CDrawLineFuncs {
public:
    // The anchors, the leg back to the first anchor's row and the ticks and
    // secondary legs of the three ratios; the anchors alone when they share
    // a row or a column.
    static std::vector<plat::Point> segment_Points(const plat::Point& p0, const plat::Point& p1);
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
};

// Its row of the level table: the move projected beyond p1.
class CMeasureTarget : public CLevelLines {
public:
    CMeasureTarget() : CLevelLines(35) {}
    // The rows of the move projected beyond p1 once and twice.
    static std::vector<int> level_Rows(const plat::Point& p0, const plat::Point& p1);
};

class CSolutionPoint : public CDrawLineFuncs {
public:
    // The apex of the triangle with 105 degrees at the left anchor and 45 at
    // the right one; false when the anchors share a row or a column or the
    // construction has no real root.
    static bool apex(const plat::Point& p0, const plat::Point& p1, plat::Point& out);
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
};

