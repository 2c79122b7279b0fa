/*
 * Draws filled signal shapes with trade-price pointers, and condition pictures, at points whose
 * rows are already worked out; a negative row means there is nothing to draw.
 */
#include "trade_marks.h"

std::vector<plat::Point> signal_Shape(int signal, int cx, int cy) {
    // The stem is a third of the half-width to each side: 2 for 6.
    const int d = kSignalHalfWidth, e = kSignalHeight, t = d / 3;
    switch (signal) {
    case 0:  // ENTERLONG: up arrow
        return {{cx, cy - e}, {cx + d, cy}, {cx + t, cy}, {cx + t, cy + e}, {cx - t, cy + e}, {cx - t, cy}, {cx - d, cy}};
    case 1:  // EXITLONG: down arrow
        return {{cx, cy + e}, {cx - d, cy}, {cx - t, cy}, {cx - t, cy - e}, {cx + t, cy - e}, {cx + t, cy}, {cx + d, cy}};
    case 2:  // ENTERSHORT: down triangle
        return {{cx - d, cy - e}, {cx + d, cy - e}, {cx, cy + e}};
    case 3:  // EXITSHORT: up triangle
        return {{cx - d, cy + e}, {cx + d, cy + e}, {cx, cy - e}};
    default:
        return {};
    }
}

void paint_TradeMarks(plat::Canvas& dc, const stSeriesItem& s) {
    dc.save();
    dc.setPen({plat::PenStyle::Solid, 0, s.colour});
    dc.setBrush({plat::BrushStyle::Solid, s.colour});
    const bool below = s.signal == 0 || s.signal == 3;
    for (const auto& p : s.points) {
        if (p.y < 0) continue;
        // The tip ends one row from the anchor: below, cy is p.y + 7 and the tip cy - 6, so p.y +
        // 1.
        const int cy = below ? p.y + kSignalOffset : p.y - kSignalOffset;
        const auto shape = signal_Shape(s.signal, p.x, cy);
        if (!shape.empty()) dc.polygon(shape);
        // Its tip is the trade point itself, with the body to the left.
        if (p.trade_y >= 0) {
            const int x = p.trade_x, y = p.trade_y;
            dc.polygon({{x - 3, y - 3}, {x - 3, y + 3}, {x, y}});
        }
    }
    dc.restore();
}

void paint_ConditionMarks(plat::Canvas& dc, const stSeriesItem& s, const std::array<plat::Image, 2>& pictures) {
    for (const auto& p : s.points) {
        // The mark is checked first because mark - 1 indexes the two pictures.
        if (p.y < 0 || (p.mark != 1 && p.mark != 2)) continue;
        const plat::Image& picture = pictures[static_cast<std::size_t>(p.mark - 1)];
        if (!picture.isNull()) dc.drawImage(picture, p.x, p.y);
    }
}
