#include "ratio_lines.h"

#include <cmath>
#include <cstdio>

#include "line_geometry.h"
#include "tool_registry.h"

using drawtools::DrawScope;
using plat::Point;

namespace {

// Ratios kept as single-precision numbers widened, as the levels always were.
double single(float f) { return static_cast<double>(f); }

plat::Pen dottedPen(const CLineData& line, bool highlight) {
    plat::Pen pen;
    pen.style = plat::PenStyle::Dot;
    pen.width = line.line_width < 2 ? 1.f : 2.f;
    pen.color = highlight ? plat::Color(0x00FF0000) : line.color;
    return pen;
}

std::wstring levelLabel(double ratio, double value) { return drawtools::format_Text("%.1f%% %.2f", ratio * 100, value); }

void label(plat::Canvas& dc, const CLineData& line, const std::wstring& text, int x, int top) {
    dc.setFont(drawtools::label_Font());
    dc.setTextColor(line.color);
    dc.setBkMode(plat::BkMode::Transparent);
    dc.textOut(x, top, text);
}

void across(plat::Canvas& dc, const plat::Rect& r, int y) { dc.line(r.left, y, r.right, y); }
void down(plat::Canvas& dc, const plat::Rect& r, int x) { dc.line(x, r.top, x, r.bottom); }

bool hitAcross(const plat::Rect& r, const Point& c, int y) { return drawtools::segment_Hit(c, {r.left, y}, {r.right, y}); }
bool hitDown(const plat::Rect& r, const Point& c, int x) { return drawtools::segment_Hit(c, {x, r.top}, {x, r.bottom}); }

// Labels of types 10-15 are written on ordinary paints only.
bool labelsOn(bool show_handles, bool selected) { return show_handles == selected; }

}  // namespace

// ---- Percent, golden section and band lines --------------------------------------

CPercentLine::CPercentLine(int type) {
    switch (type) {
        case 10: ratios_ = {0, single(0.236f), single(0.382f), 0.5, single(0.618f), single(0.809f), 1}; break;
        case 11: ratios_ = {0, single(0.25f), single(0.333f), 0.5, 1}; break;
        case 15: ratios_ = {0, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875, 1}; break;
        default: break;
    }
}

std::vector<int> drawtools::percent_Rows(const std::vector<double>& ratios, const Point& p0, const Point& p1) {
    std::vector<int> rows;
    for (double r : ratios) rows.push_back(static_cast<int>(r * (p1.y - p0.y) + p0.y));
    return rows;
}

std::wstring drawtools::percent_Label(double ratio, double val0, double val1) {
    const float value = static_cast<float>(val0) + static_cast<float>(ratio) * (static_cast<float>(val1) - static_cast<float>(val0));
    return drawtools::format_Text("(%.1f%%)%.2f", ratio * 100, static_cast<double>(value));
}

bool CPercentLine::hit_Test(plat::Canvas* dc, const Point& c, CLineData& line) {
    const auto& p = line.pixel_points;
    if (!dc || p.size() < 2) return false;
    for (int y : drawtools::percent_Rows(ratios_, p[0], p[1]))
        if (hitAcross(line.draw_rect, c, y)) return true;
    return false;
}

bool CPercentLine::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                             bool use_moved, bool highlight, bool selected) {
    const auto& p = drawtools::drawn_Points(line, use_moved);
    if (!dc || p.size() < 2) return false;
    const plat::Rect& r = line.draw_rect;
    DrawScope scope(*dc, line, xor_mode, highlight);
    const plat::Pen solid = dc->pen();
    const plat::Pen dotted = dottedPen(line, highlight);
    if (show_handles) draw_ControlPoints(dc, line);
    const auto rowsOf = [&](const Point& a, const Point& b) {
        const std::vector<int> rows = drawtools::percent_Rows(ratios_, a, b);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            dc->setPen(i == 0 || i + 1 == rows.size() ? solid : dotted);
            across(*dc, r, rows[i]);
        }
        dc->setPen(solid);
        return rows;
    };
    if (erase_last && line.last_pixel_points.size() >= 2) rowsOf(line.last_pixel_points[0], line.last_pixel_points[1]);
    const std::vector<int> rows = rowsOf(p[0], p[1]);
    if (labelsOn(show_handles, selected) && line.points.size() >= 2) {
        dc->setFont(drawtools::label_Font());
        const int height = dc->textExtent(L"0").cy;
        for (std::size_t i = 0; i < rows.size(); ++i)
            label(*dc, line, drawtools::percent_Label(ratios_[i], line.points[0].y, line.points[1].y), r.left,
                  rows[i] - height);
    }
    return true;
}

// ---- Golden section A ---------------------------------------------------------------

const std::vector<double>& drawtools::gold_A_Ratios() {
    static const std::vector<double> ratios = [] {
        std::vector<double> out;
        for (float f : {0.191f, 0.382f, 0.5f, 0.618f, 0.809f, 1.191f, 1.382f, 1.5f, 1.618f, 1.809f, 2.f, 2.382f, 2.618f})
            out.push_back(single(f));
        return out;
    }();
    return ratios;
}

namespace {

struct GoldALevels {
    int left = 0, right = 0;
    std::vector<int> rows;
};

GoldALevels goldALevels(const CDrawLineFuncs& tool, const plat::Rect& r, const Point& p0, const Point& p1) {
    GoldALevels out;
    if (p0.x >= r.right - 5 && p1.x >= r.right - 5) return out;
    out.left = std::max(std::min(p0.x, p1.x), r.left);
    out.right = std::min(std::max(p0.x, p1.x), r.right);
    const double v = tool.y_ToValue(p1.y);
    for (double ratio : drawtools::gold_A_Ratios()) out.rows.push_back(tool.value_ToY(v * ratio));
    return out;
}

}  // namespace

bool CGoldSeparateA::hit_Test(plat::Canvas*, const Point& c, CLineData& line) {
    const auto& p = line.pixel_points;
    if (p.size() < 2) return false;
    if (drawtools::segment_Hit(c, {p[0].x, p[1].y}, p[1])) return true;
    const GoldALevels levels = goldALevels(*this, line.draw_rect, p[0], p[1]);
    for (int y : levels.rows)
        if (drawtools::segment_Hit(c, {levels.left, y}, {levels.right, y})) return true;
    return false;
}

bool CGoldSeparateA::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                               bool use_moved, bool highlight, bool) {
    const auto& p = drawtools::drawn_Points(line, use_moved);
    if (!dc || p.size() < 2) return false;
    const plat::Rect& r = line.draw_rect;
    DrawScope scope(*dc, line, xor_mode, highlight);
    const plat::Pen solid = dc->pen();
    const plat::Pen dotted = dottedPen(line, highlight);
    if (show_handles) draw_ControlPoints(dc, line);
    const auto shape = [&](const Point& a, const Point& b) {
        dc->setPen(solid);
        dc->line(a.x, b.y, b.x, b.y);
        GoldALevels levels = goldALevels(*this, r, a, b);
        dc->setPen(dotted);
        for (int y : levels.rows) dc->line(levels.left, y, levels.right, y);
        dc->setPen(solid);
        return levels;
    };
    if (erase_last && line.last_pixel_points.size() >= 2) shape(line.last_pixel_points[0], line.last_pixel_points[1]);
    const GoldALevels levels = shape(p[0], p[1]);
    if (!xor_mode && levels.left > r.left && levels.left < r.right) {
        const auto& ratios = drawtools::gold_A_Ratios();
        for (std::size_t i = 0; i < levels.rows.size(); ++i)
            label(*dc, line, levelLabel(ratios[i], display_Value(y_ToValue(levels.rows[i]))), levels.left + 1,
                  levels.rows[i]);
    }
    return true;
}

bool CGoldSeparateA::draw_ControlPoints(plat::Canvas* dc, CLineData& line) {
    if (!dc) return false;
    if (line.pixel_points.size() < 2) return true;
    CLineData second = line;
    second.pixel_points = {line.pixel_points[1]};
    return CDrawLineFuncs::draw_ControlPoints(dc, second);
}

// ---- Golden section B -------------------------------------------------------------------

const std::vector<double>& drawtools::gold_B_Ratios() {
    static const std::vector<double> ratios = [] {
        std::vector<double> out;
        for (float f : {0.236f, 0.382f, 0.5f, 0.618f, 1.382f, 1.5f, 1.618f, 2.f, 2.382f, 2.618f, 4.236f, 6.853f,
                        11.088f, 17.941f, 29.029f})
            out.push_back(single(f));
        return out;
    }();
    return ratios;
}

bool CGoldSeparateB::hit_Test(plat::Canvas*, const Point& c, CLineData& line) {
    const auto& p = line.pixel_points;
    if (p.size() < 2) return false;
    const plat::Rect& r = line.draw_rect;
    if (hitAcross(r, c, p[0].y) || hitAcross(r, c, p[1].y)) return true;
    for (int y : drawtools::percent_Rows(drawtools::gold_B_Ratios(), p[0], p[1]))
        if (hitAcross(r, c, y)) return true;
    return false;
}

bool CGoldSeparateB::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                               bool use_moved, bool highlight, bool) {
    const auto& p = drawtools::drawn_Points(line, use_moved);
    if (!dc || p.size() < 2) return false;
    const plat::Rect& r = line.draw_rect;
    DrawScope scope(*dc, line, xor_mode, highlight);
    const plat::Pen solid = dc->pen();
    const plat::Pen dotted = dottedPen(line, highlight);
    if (show_handles) draw_ControlPoints(dc, line);
    const auto shape = [&](const Point& a, const Point& b) {
        dc->setPen(solid);
        across(*dc, r, a.y);
        across(*dc, r, b.y);
        dc->setPen(dotted);
        const std::vector<int> rows = drawtools::percent_Rows(drawtools::gold_B_Ratios(), a, b);
        for (int y : rows) across(*dc, r, y);
        dc->setPen(solid);
        return rows;
    };
    if (erase_last && line.last_pixel_points.size() >= 2) shape(line.last_pixel_points[0], line.last_pixel_points[1]);
    const std::vector<int> rows = shape(p[0], p[1]);
    if (!xor_mode) {
        const auto& ratios = drawtools::gold_B_Ratios();
        for (std::size_t i = 0; i < rows.size(); ++i)
            label(*dc, line, levelLabel(ratios[i], display_Value(y_ToValue(rows[i]))), r.left + 1, rows[i]);
    }
    return true;
}

// ---- Equal period lines ----------------------------------------------------------------------

std::vector<int> drawtools::period_Columns(const plat::Rect& r, const Point& p0, const Point& p1, double bar_pixels) {
    const double x0 = std::min(p0.x, p1.x);
    const double e = std::abs(p1.x - p0.x);
    std::vector<int> columns{static_cast<int>(x0)};
    if (e <= 0) return columns;
    const long n = static_cast<long>((r.right - x0) / e);
    if (n >= 1) columns.push_back(static_cast<int>(x0 + e));
    // Without pixels per bar the whole-bar period is unknown: only the first
    // period is drawn.
    if (bar_pixels <= 0) return columns;
    const double period = std::floor(e / bar_pixels + 0.5) * bar_pixels;
    if (period <= 0) return columns;
    for (long i = 2; i <= n; ++i) columns.push_back(static_cast<int>(x0 + i * period));
    return columns;
}

bool CPeriodLine::hit_Test(plat::Canvas* dc, const Point& c, CLineData& line) {
    const auto& p = line.pixel_points;
    if (!dc || p.size() < 2) return false;
    for (int x : drawtools::period_Columns(line.draw_rect, p[0], p[1], line.bar_pixels))
        if (hitDown(line.draw_rect, c, x)) return true;
    return false;
}

bool CPeriodLine::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                            bool use_moved, bool highlight, bool selected) {
    const auto& p = drawtools::drawn_Points(line, use_moved);
    if (!dc || p.size() < 2) return false;
    const plat::Rect& r = line.draw_rect;
    DrawScope scope(*dc, line, xor_mode, highlight);
    if (show_handles) draw_ControlPoints(dc, line);
    if (erase_last && line.last_pixel_points.size() >= 2)
        for (int x : drawtools::period_Columns(r, line.last_pixel_points[0], line.last_pixel_points[1], line.bar_pixels))
            down(*dc, r, x);
    const std::vector<int> columns = drawtools::period_Columns(r, p[0], p[1], line.bar_pixels);
    for (int x : columns) down(*dc, r, x);
    if (labelsOn(show_handles, selected) && line.points.size() >= 2) {
        const long bars = std::lround(std::fabs(line.points[1].x - line.points[0].x));
        for (int x : columns) {
            if (x > r.left) {
                label(*dc, line, L"周期:" + std::to_wstring(bars), x + 2, r.top);
                break;
            }
        }
    }
    return true;
}

// ---- Fibonacci period lines ---------------------------------------------------------------------

std::vector<std::pair<int, long long>> drawtools::fibonacci_Columns(const plat::Rect& r, int x0, double bar_pixels) {
    std::vector<std::pair<int, long long>> out;
    if (x0 >= r.right || bar_pixels <= 0) return out;
    long long a = 0, b = 1;
    bool first_one = true;
    for (long long t = 0;;) {
        const int x = static_cast<int>(t * bar_pixels + x0);
        out.emplace_back(x, t);
        if (x >= r.right) break;
        // 0, 1, 2, 3, 5, 8, ...: after 0 and 1 each term is the sum of the two before.
        if (t == 0) {
            t = 1;
        } else if (first_one) {
            first_one = false;
            a = 1;
            b = 2;
            t = 2;
        } else {
            const long long next = a + b;
            a = b;
            b = next;
            t = next;
        }
    }
    return out;
}

bool CFabonacciPeriodLine::hit_Test(plat::Canvas* dc, const Point& c, CLineData& line) {
    const auto& p = line.pixel_points;
    if (!dc || p.empty()) return false;
    for (const auto& [x, term] : drawtools::fibonacci_Columns(line.draw_rect, p[0].x, line.bar_pixels))
        if (hitDown(line.draw_rect, c, x)) return true;
    return false;
}

bool CFabonacciPeriodLine::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last,
                                     bool show_handles, bool use_moved, bool highlight, bool selected) {
    const auto& p = drawtools::drawn_Points(line, use_moved);
    if (!dc || p.empty()) return false;
    const plat::Rect& r = line.draw_rect;
    const auto columns = drawtools::fibonacci_Columns(r, p[0].x, line.bar_pixels);
    if (columns.empty()) return false;
    DrawScope scope(*dc, line, xor_mode, highlight);
    if (show_handles) draw_ControlPoints(dc, line);
    if (erase_last && !line.last_pixel_points.empty())
        for (const auto& [x, term] : drawtools::fibonacci_Columns(r, line.last_pixel_points[0].x, line.bar_pixels))
            down(*dc, r, x);
    for (const auto& [x, term] : columns) down(*dc, r, x);
    if (labelsOn(show_handles, selected) && line.draw_state == 2)
        for (const auto& [x, term] : columns) label(*dc, line, std::to_wstring(term), x + 2, r.top);
    return true;
}

namespace drawtools {
std::unique_ptr<CDrawLineFuncs> make_PercentLine(const ToolSpec& spec) {
    return std::make_unique<CPercentLine>(static_cast<int>(spec.arg1));
}
std::unique_ptr<CDrawLineFuncs> make_GoldSeparateA(const ToolSpec&) { return std::make_unique<CGoldSeparateA>(); }
std::unique_ptr<CDrawLineFuncs> make_GoldSeparateB(const ToolSpec&) { return std::make_unique<CGoldSeparateB>(); }
std::unique_ptr<CDrawLineFuncs> make_PeriodLine(const ToolSpec&) { return std::make_unique<CPeriodLine>(); }
std::unique_ptr<CDrawLineFuncs> make_FabonacciPeriodLine(const ToolSpec&) {
    return std::make_unique<CFabonacciPeriodLine>();
}
}  // namespace drawtools
