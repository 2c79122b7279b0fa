#include "wave_patterns.h"

#include "line_geometry.h"

using plat::Point;

std::vector<CWavePattern::Letter> CWavePattern::letters(const std::vector<Point>& p, int count, int h) {
    std::vector<Letter> out;
    for (int i = 1; i < count && i < static_cast<int>(p.size()); ++i) {
        const bool peak = p[i].y < p[i - 1].y;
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
                             bool use_moved, bool highlight, bool) {
    if (!dc || static_cast<int>(line.pixel_points.size()) < anchors_) return false;
    drawtools::DrawScope scope(*dc, line, xor_mode, highlight);
    const auto polyline = [&](const std::vector<Point>& l) {
        if (static_cast<int>(l.size()) < anchors_) return;
        dc->polyline(std::vector<Point>(l.begin(), l.begin() + anchors_));
    };
    if (erase_last) polyline(line.last_pixel_points);
    polyline(drawtools::drawn_Points(line, use_moved));
    if (!xor_mode) {
        dc->save();
        dc->setFont({L"宋体", 12});
        dc->setTextColor(line.color);
        const int h = dc->textExtent(L"线").cy;
        for (const Letter& l : letters(line.pixel_points, anchors_, h)) dc->textOut(l.at.x, l.at.y, std::wstring(1, l.letter));
        dc->restore();
    }
    if (show_handles) draw_ControlPoints(dc, line);
    return true;
}

