#include "axis_draw.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "theme.h"

namespace {
// A time label's box centred on its tick, moved sideways as far as it must
// to keep inside the strip: the first and last labels would otherwise lose
// part of their text at the strip's ends. The tick stays on its true column.
plat::Rect labelBoxInside(const plat::Rect& strip, int x, int half_left, int half_right, int top, int bottom) {
    int left = x - half_left, right = x + half_right;
    if (left < strip.left) {
        right += strip.left - left;
        left = strip.left;
    } else if (right > strip.right) {
        left -= right - strip.right;
        right = strip.right;
    }
    return {left, top, right, bottom};
}
}  // namespace

CAxisDraw::CAxisDraw()
    : background_(IGetColor(L"BeiJingYanSe")),
      line_colour_(IGetColor(L"BianKuangYanSe")),
      font_(qvtheme::font(L"ZuoBiaoKeDuoZiTi")) {}

void CY_CoordinateView::Paint(plat::Canvas& dc, const plat::Rect&, const std::vector<stAxisTick>& ticks,
                              plat::Color line_colour) {
    dc.save();
    dc.setBkMode(plat::BkMode::Transparent);
    dc.setPen({plat::PenStyle::Solid, 0, line_colour == kPainterLineColour ? line_colour_ : line_colour});
    dc.setFont(font_);
    int widest = 0, height = 0;
    for (const auto& tick : ticks) {
        const auto size = dc.textExtent(tick.text);
        widest = std::max(widest, size.cx);
        height = std::max(height, size.cy);
    }
    const plat::Rect clip{rect_.left, rect_.top, rect_.right, rect_.bottom + 1};
    dc.intersectClipRect(clip);
    dc.fillRect(clip, background_);
    // The label keeps inside the strip; the tick stays on its true row. A
    // label moved in from the strip's end comes nearer its neighbour, which
    // then keeps its tick but not its text, so no two labels crowd.
    std::vector<int> rows;
    rows.reserve(ticks.size());
    for (const auto& tick : ticks) rows.push_back(std::min(std::max(tick.y, rect_.top + height / 2), rect_.bottom - height / 2));
    const int room = height + height / 2;
    auto crowded = [&](std::size_t i) {
        if (rows[i] != ticks[i].y) return false;
        for (std::size_t j = 0; j < ticks.size(); ++j)
            if (j != i && rows[j] != ticks[j].y && std::abs(rows[j] - rows[i]) < room) return true;
        return false;
    };
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        const auto& tick = ticks[i];
        const int edge = right_side ? rect_.left : rect_.right - 1;
        const int end = right_side ? edge + tick_length : edge - tick_length;
        dc.line(edge, tick.y, end, tick.y);
        if (crowded(i)) continue;
        const int row = rows[i];
        const int left = right_side ? rect_.left + tick_length + 2 : rect_.right - tick_length - 2 - widest;
        const plat::Rect box{left, row - height / 2, left + widest, row - height / 2 + height};
        dc.setTextColor(tick.colour);
        dc.drawText(tick.text, box, plat::DT_SINGLELINE | plat::DT_RIGHT | plat::DT_BOTTOM | plat::DT_NOPREFIX);
    }
    dc.restore();
}

void CX_CoordinateView::Paint(plat::Canvas& dc, const plat::Rect&, const std::vector<stAxisTick>& labels,
                              plat::Color) {
    if (labels.empty()) return;
    dc.save();
    dc.intersectClipRect(rect_);
    dc.setBkMode(plat::BkMode::Transparent);
    dc.setTextColor(IGetColor(L"ZuoBiaoYanSe"));
    dc.setPen({plat::PenStyle::Solid, 0, line_colour_});
    dc.setFont(font_);
    int taken = INT_MIN;  // right edge of the last label drawn
    for (const auto& label : labels) {
        const auto size = dc.textExtent(label.text);
        dc.line(label.x, rect_.top, label.x, rect_.top + tick_length);
        const plat::Rect box = labelBoxInside(rect_, label.x, size.cx / 2 + 1, size.cx / 2, rect_.top + tick_length + 2,
                                              rect_.top + tick_length + size.cy + 2);
        // A label moved in from the strip's end may reach the next one: the
        // next keeps its tick but not its text.
        if (box.left <= taken) continue;
        dc.fillRect(box, background_);
        if (label.text_shown) {
            dc.drawText(label.text, box, plat::DT_SINGLELINE | plat::DT_CENTER | plat::DT_NOPREFIX | plat::DT_NOCLIP);
            taken = box.right;
        }
    }
    dc.restore();
}

void CTimeChartXCoordinateView::Paint(plat::Canvas& dc, const plat::Rect&, const std::vector<stAxisTick>& labels,
                                      plat::Color) {
    dc.save();
    dc.setTextColor(IGetColor(L"ZuoBiaoYanSe"));
    dc.setBkMode(plat::BkMode::Transparent);
    dc.setFont(font_);
    dc.setPen({plat::PenStyle::Dot, static_cast<float>(grid_pen_width), line_colour_});
    int taken = INT_MIN;  // right edge of the last label drawn
    for (const auto& label : labels) {
        dc.line(label.x, rect_.top, label.x, rect_.top + tick_length);
        if (!label.text_shown) continue;
        const auto size = dc.textExtent(label.text);
        const plat::Rect box = labelBoxInside(rect_, label.x, size.cx / 2 + 1, size.cx / 2 + 1, rect_.top + tick_length,
                                              rect_.top + tick_length + size.cy);
        if (box.left <= taken) continue;
        taken = box.right;
        dc.fillRect(box, background_);
        dc.drawText(label.text, box,
                    plat::DT_SINGLELINE | plat::DT_VCENTER | plat::DT_BOTTOM | plat::DT_CENTER | plat::DT_NOPREFIX |
                        plat::DT_NOCLIP);
    }
    dc.restore();
}

void draw_GraphFrame(plat::Canvas& dc, plat::Color colour, int left, int top, int right, int bottom) {
    dc.save();
    dc.setRop2(plat::Rop2::CopyPen);
    dc.setPen({plat::PenStyle::Solid, 0, colour});
    dc.moveTo(right, top);
    dc.lineTo(left, top);
    dc.lineTo(left, bottom);
    dc.moveTo(right, top);
    dc.lineTo(right, bottom);
    dc.lineTo(left - 1, bottom);
    dc.restore();
}
