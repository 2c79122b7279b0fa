/*
 * Draws a text note at its first anchor and tests whether a point lies on it. Both paths measure
 * the text with the same helper, so the hit area follows the font and the wording. Without a
 * canvas or an anchor they return false.
 */
#include "text_notes.h"

#include <string>

#include "line_geometry.h"
#include "ui/canvas.h"

using plat::Point;

namespace {
constexpr int kBoxMargin = 5;
}

// Leaves the note's font selected on the canvas: drawing relies on that, and callers must save and
// restore around it.
plat::Rect CTextComment::text_Rect(plat::Canvas& dc, const CLineData& line, const Point& anchor) {
    dc.setFont(plat::Font{line.font.face, line.font.height});
    plat::Rect r{anchor.x, anchor.y, anchor.x, anchor.y};
    dc.drawText(line.text, r, plat::DT_CALCRECT | plat::DT_NOCLIP);
    return r;
}

bool CTextComment::hit_Test(plat::Canvas* dc, const Point& c, CLineData& line) {
    if (!dc || line.pixel_points.empty()) return false;
    dc->save();
    const plat::Rect r = text_Rect(*dc, line, line.pixel_points[0]);
    dc->restore();
    // Only the text counts, not the 5-pixel margin of the drawn box.
    return c.x >= r.left && c.x < r.right && c.y >= r.top && c.y < r.bottom;
}

bool CTextComment::draw_Line(plat::Canvas* dc, CLineData& line, bool, bool, bool show_handles, bool use_moved, bool,
                             bool) {
    const auto& p = drawtools::drawn_Points(line, use_moved);
    if (!dc || p.empty()) return false;
    dc->save();
    const plat::Rect r = text_Rect(*dc, line, p[0]);
    dc->setTextColor(line.text_color);
    dc->setBkMode(plat::BkMode::Transparent);
    const plat::Rect box = r.inflate(kBoxMargin, kBoxMargin);
    // Filled before the text is drawn, or it would cover it.
    if (line.type == 20 && line.text_bk_color != kNoTextBackground) {
        dc->setBrush(plat::Brush{plat::BrushStyle::Solid, line.text_bk_color});
        dc->rectangle(box);
    }
    if (show_handles) {
        plat::Pen white;
        white.color = 0x00FFFFFF;
        dc->setPen(white);
        dc->setBrush(plat::Brush{plat::BrushStyle::Null, 0});
        dc->rectangle(box);
    }
    dc->drawText(line.text, r, plat::DT_NOCLIP);
    dc->restore();
    return true;
}

