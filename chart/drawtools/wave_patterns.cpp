/*
 * Draws and hit-tests one polyline through the first anchors_ points of a line and letters its
 * turning points. The pattern classes differ only in that count. An XOR paint draws the polyline
 * without letters, which follow the placed anchors and not the moved ones.
 */
#include "wave_patterns.h"

#include "line_geometry.h"
#include "tool_paint.h"

using plat::Point;

std::vector<CWavePattern::Letter> CWavePattern::letters(const std::vector<Point>& p, int count, int h) {
    std::vector<Letter> out;
    for (int i = 1; i < count && i < static_cast<int>(p.size()); ++i) {
        const bool peak = p[i].y < p[i - 1].y;
        // Point 0 gets no letter; 64 + 1 is 'A' for point 1. Pixel y grows downwards, so a smaller
        // y is a peak: at y 50 with height 12 the letter starts at 37. Equal heights put it below.
        out.push_back({static_cast<wchar_t>(64 + i), {p[i].x - 3, peak ? p[i].y - h - 1 : p[i].y + 1}});
    }
    return out;
}

bool CWavePattern::hit_Test(plat::Canvas* dc, const Point& c, CLineData& line) {
    const auto& p = line.pixel_points;
    if (!dc || static_cast<int>(p.size()) < anchors_) return false;
    return drawtools::polyline_Hit(c, std::vector<Point>(p.begin(), p.begin() + anchors_));
}

bool CWavePattern::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                             bool use_moved, bool highlight, bool selected) {
    const drawtools::DrawCall call{xor_mode, erase_last, show_handles, use_moved, highlight, selected};
    const auto n = static_cast<std::size_t>(anchors_);
    const auto polyline = [n](drawtools::Paint& paint, const std::vector<Point>& l) {
        if (l.size() >= n) paint.dc.polyline(std::vector<Point>(l.begin(), l.begin() + n));
    };
    const auto marks = [&](drawtools::Paint& paint) {
        if (xor_mode) return;
        plat::Canvas& c = paint.dc;
        c.save();
        c.setFont({L"宋体", 12});
        c.setTextColor(line.color);
        const int h = c.textExtent(L"线").cy;
        for (const Letter& l : letters(line.pixel_points, anchors_, h)) c.textOut(l.at.x, l.at.y, std::wstring(1, l.letter));
        c.restore();
    };
    return drawtools::paint_Tool(*this, dc, line, call, {.handles_last = true, .anchors = n, .count_placed = true},
                                 polyline, marks);
}

