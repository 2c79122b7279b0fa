/*
 * Turns the values of formula outputs into pixel positions and finds which output lies under the
 * mouse. Rows must be placed before columns, because a point gets its x only when its y is not
 * negative, and the hit test likewise skips points without a row. These steps share one view
 * mapping with the area, the bar body and gap, and the value range. Small lookups for trade
 * signals, trade prices and status texts stand beside them.
 */
#include "indicator_series.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "value_axis_scale.h"

int series_Width(int width_byte) { return width_byte > 0 ? width_byte - 1 : width_byte; }

void place_SeriesRows(std::vector<stSeriesItem>& series, const stViewMapping& m, bool half) {
    // Leaving here keeps whatever rows the points already had; nothing is reset.
    if (is_EmptyValue(m.high) || is_EmptyValue(m.low) || m.low > m.high) return;
    const double h = std::abs(m.area.bottom - m.area.top);
    // The bias sits inside the truncation: with 100 rows for 0 to 10, value 7.5 lies 75 above the
    // bottom without it and 74 with it.
    const double b = half ? 0.5 : 0.0;
    double a_log = 0, b_log = 0;
    if (m.log) {
        // A bound without a usable logarithm counts as 1: for 0 to 100 the value 10 lands halfway
        // up.
        a_log = m.high > 0 ? std::log(m.high) : 0.0;
        b_log = m.low > 0.000001 ? std::log(m.low) : 0.0;
    }
    for (auto& s : series) {
        for (auto& p : s.points) {
            if (is_EmptyValue(p.value)) {
                p.y = -1;
                continue;
            }
            double y;
            if (m.high == m.low) {
                y = m.area.bottom - std::trunc(h / 2);
            } else if (m.log) {
                // Values not above 0 have no logarithm and no row.
                if (p.value <= 0 || a_log == b_log) {
                    // Equal logarithms would divide by zero, as for a range of 0 to 1, where both
                    // come out as 0.
                    p.y = -1;
                    continue;
                }
                y = m.area.bottom - std::trunc((std::log(p.value) - b_log) * h / (a_log - b_log) - b);
            } else {
                y = m.area.bottom - std::trunc((p.value - m.low) * h / (m.high - m.low) - b);
            }
            // Converting a non-finite or too large double to int is undefined, so such rows become
            // kNoValueRow.
            p.y = std::isfinite(y) && y > INT32_MIN && y < INT32_MAX ? static_cast<int>(y) : kNoValueRow;
        }
        for (auto& p : s.points) {
            if (is_EmptyValue(p.trade_price)) continue;
            p.trade_y = view_Row(m, p.trade_price);
            if (p.trade_y == kNoValueRow) p.trade_y = -1;
        }
    }
}

void place_SeriesColumns(stSeriesItem& series, const stViewMapping& m) {
    const float x0 = static_cast<float>(m.area.left) + m.body * 0.5f;
    const float pitch = static_cast<float>(m.gap) + m.body;
    // Body 6 and gap 2 at left 10 put the first middle at 13; a shift of 1 moves it to 21.
    float x = x0 + pitch * static_cast<float>(series.shift);
    const bool next_bar = series.formula_kind == 2 && trades_NextBar(series.trade_price_rule);
    for (auto& p : series.points) {
        if (p.y >= 0) p.x = static_cast<int>(x);
        if (p.trade_y >= 0) p.trade_x = static_cast<int>(next_bar ? x + pitch : x);
        // Advances for points without a row too, so the column stays in step with the bar.
        x += pitch;
    }
}

int trade_Signal(const std::wstring& name) {
    static const wchar_t* const kSignals[] = {L"ENTERLONG", L"EXITLONG", L"ENTERSHORT", L"EXITSHORT"};
    for (int i = 0; i < 4; ++i)
        if (name == kSignals[i]) return i;
    return -1;
}

double trade_RulePrice(int rule, double open, double high, double low, double close) {
    // Rules 5 to 9 use the same prices as 0 to 4: rule 7 takes the high, like rule 2.
    switch (rule % 5) {
    case 0:
        return (high + low + close) / 3;
    case 1:
        return open;
    case 2:
        return high;
    case 3:
        return low;
    default:
        return close;
    }
}

namespace {

bool near_Segment(int px, int py, int x1, int y1, int x2, int y2) {
    const plat::Rect box{std::min(x1, x2) - 3, std::min(y1, y2) - 3, std::max(x1, x2) + 3 + 1,
                         std::max(y1, y2) + 3 + 1};
    // The distance below is to the endless line, so the box keeps points beyond the segment's ends
    // out.
    if (!box.contains({px, py})) return false;
    const double dx = x2 - x1, dy = y2 - y1;
    const double length = std::hypot(dx, dy);
    if (length == 0) return std::hypot(px - x1, py - y1) < 3;
    const double distance = std::abs(dy * (px - x1) - dx * (py - y1)) / length;
    return distance < 3;
}

}  // namespace

int hit_SeriesAt(const std::vector<stSeriesItem>& series, const stViewMapping& m, int shown_count, int x, int y,
                 bool bar_only, int& series_number) {
    if (shown_count <= 0 || series.empty()) return -1;
    const double pitch = m.gap + static_cast<double>(m.body);
    if (pitch <= 0) return -1;
    const int bar = static_cast<int>((x - m.area.left) / pitch);
    // Truncation gives bar 0 for a point just left of the area, so the offset itself is tested.
    if (x - m.area.left < 0 || bar < 0) return -1;
    if (bar_only) return std::min(bar, shown_count - 1);
    if (bar >= shown_count) return -1;
    const int zero = view_Row(m, 0.0);
    for (std::size_t n = 0; n < series.size(); ++n) {
        const stSeriesItem& s = series[n];
        if (s.drawing || bar >= static_cast<int>(s.points.size())) continue;
        const int y0 = s.points[static_cast<std::size_t>(bar)].y;
        if (y0 < 0) continue;
        const int x0 = static_cast<int>(bar * pitch + m.area.left);
        bool hit = false;
        switch (s.style) {
        case SERIES_LINE:
        case SERIES_POINTDOT:
        case SERIES_LINEDASH:
        case SERIES_LINEDOT:
        case SERIES_LINEDASHDOT: {
            const int next = std::min({bar + 1, shown_count - 1, static_cast<int>(s.points.size()) - 1});
            const int y1 = s.points[static_cast<std::size_t>(next)].y;
            const int x1 = static_cast<int>(next * pitch + m.area.left);
            hit = y1 >= 0 ? near_Segment(x, y, x0, y0, x1, y1) : near_Segment(x, y, x0, y0, x0, y0);
            break;
        }
        case SERIES_STICK:
        case SERIES_COLORSTICK: {
            // When zero has no row, the stick reaches to the bottom, or to the top when its value
            // lies at or below the bottom.
            const int z = zero == kNoValueRow ? (y0 < m.area.bottom ? m.area.bottom : m.area.top) : zero;
            int top = std::min(z, y0 + 2), bottom = std::max(z, y0 + 2);
            top = std::max(top, m.area.top);
            bottom = std::min(bottom, m.area.bottom);
            hit = x >= x0 && x <= x0 + static_cast<int>(m.body) && y >= top && y <= bottom;
            break;
        }
        case SERIES_VOLSTICK:
        case SERIES_CROSSDOT:
        case SERIES_CIRCLEDOT:
            hit = x >= x0 && x <= x0 + static_cast<int>(m.body) && y >= y0 - 2 && y <= m.area.bottom;
            break;
        default:
            break;
        }
        if (hit) {
            // Set only on a hit, so with bar_only or an answer of -1 the caller's value stays.
            series_number = static_cast<int>(n);
            return bar;
        }
    }
    return -1;
}

std::wstring make_StatusText(const std::wstring& indicator, int code, const std::wstring& error_text) {
    static const std::pair<int, const wchar_t*> kReasons[] = {
        {101, L"已从系统中删除!"},   {102, L"不能用于当前分析周期!"}, {103, L"不能用于分笔成交分析!"},
        {105, L"只能用于日线分析周期!"}, {106, L"只能用于指数分析!"},     {107, L"只能用于个股分析!"},
        {108, L"公式运行错误!"},     {113, L"需要数据2，请点击使用品种叠加功能!"},
    };
    if (code == 0) return {};
    for (const auto& [known, reason] : kReasons)
        if (known == code) return indicator + L"指标," + reason;
    return error_text;
}
