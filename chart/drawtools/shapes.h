#pragma once
// Closed shapes and picture marks: rectangle (21), space-time rectangle (55),
// box line (56), triangle (57), parallelogram (58) and the up and down marks
// (22, 23). The box line and the triangle remember the labels they wrote
// while placing, so the next call can blot them out; nothing else is kept.

#include <memory>
#include <string>

#include "draw_line_funcs.h"
#include "ui/image.h"

struct ToolSpec;

class CRectangleLine : public CDrawLineFuncs {
public:
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
};

class CSpaceTimeRectangleLine : public CRectangleLine {
public:
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
};

class CBoxLine : public CRectangleLine {
public:
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;

    plat::Rect count_rect;
    std::wstring count_text;
};

class CTriangle : public CDrawLineFuncs {
public:
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
    bool draw_ControlPoints(plat::Canvas* dc, CLineData& line) override;

    plat::Rect label_rects[3];
    std::wstring label_texts[3];

private:
    void blotLabels(plat::Canvas& dc);
    void writeLengths(plat::Canvas& dc, const plat::Point& t0, const plat::Point& t1, const plat::Point& t2);
};

class CParallelogram : public CDrawLineFuncs {
public:
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
};

class CImgLine : public CDrawLineFuncs {
public:
    explicit CImgLine(const std::filesystem::path& picture);
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    int hit_ControlPoint(CLineData& line, const plat::Point& cursor) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
    // The picture's box centred on the anchor; empty without a picture.
    plat::Rect box_At(const plat::Point& anchor) const;

private:
    plat::Image picture_;
};

namespace drawtools {
// The fourth corner of the parallelogram p0, p1, p2.
inline plat::Point fourth_Corner(const plat::Point& p0, const plat::Point& p1, const plat::Point& p2) {
    return {p2.x + p0.x - p1.x, p2.y + p0.y - p1.y};
}
// The space-time rectangle's three labels: bars between the anchors "%d(T)",
// value difference "%.2f" and its percentage "%.1f%" of the first value
// (empty when the first value is zero or there are fewer than two anchors).
struct SpaceTimeLabels {
    std::wstring bars, difference, percent;
};
SpaceTimeLabels space_TimeLabels(const CLineData& line);
std::unique_ptr<CDrawLineFuncs> make_ImgLine(const ToolSpec&);
}  // namespace drawtools
