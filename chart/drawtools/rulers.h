#pragma once
// Rulers and labels that write their measure on the chart: wave ruler (9),
// range ruler (16), time ruler (41), period ruler (42), area ratio (37) and
// price label (66).

#include <memory>
#include <vector>

#include "draw_line_funcs.h"

struct ToolSpec;

class CWaveChi : public CDrawLineFuncs {
public:
    // Appends the level segments, projections of the first leg from the
    // third anchor (the last one from the second), to [p0, p1, p2].
    void build_Points(std::vector<plat::Point>& list) const;
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;

    int segment_width = 50;
    float levels[11] = {0.f, 0.382f, 0.5f, 0.618f, 1.f, 1.382f, 1.5f, 1.618f, 2.f, 3.236f, 3.236f};
    int level_count = 11;
};

class CRangeRuler : public CDrawLineFuncs {
public:
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
};

class CTimeChi : public CDrawLineFuncs {
public:
    explicit CTimeChi(int tick_half) : tick_half(tick_half) {}
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
    int tick_half;
};

class CPeriodChi : public CDrawLineFuncs {
public:
    struct Label {
        int value = 0;
        int x = 0;
        int y = 0;
    };
    // The eight continuations of the span p0-p1 after p2, on bar centres.
    void build_Points(const std::vector<plat::Point>& anchors, plat::Canvas& dc, std::vector<int>& columns,
                      std::vector<Label>& labels, const CLineData& line) const;
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
};

class CAreaRatio : public CDrawLineFuncs {
public:
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
};

class CPriceLabel : public CDrawLineFuncs {
public:
    // The framed box of the label text at the label point p1.
    static plat::Rect label_Box(const plat::Point& p0, const plat::Point& p1, const plat::Size& text);
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
};

namespace drawtools {
std::unique_ptr<CDrawLineFuncs> make_TimeChi(const ToolSpec&);
}  // namespace drawtools
