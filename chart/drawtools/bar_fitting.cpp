// What a drawn line computes from its block's bars before it is drawn: the
// regression fit of types 18, 19, 47 and 48, the bar records of the rising
// and falling channels (49, 50) and of the weighted-average curve (30), and
// the statistics of the range box (56).

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "draw_line.h"
#include "line_geometry.h"

using plat::Point;

namespace {
bool isRegression(int t) { return t == 18 || t == 19 || t == 47 || t == 48; }
}  // namespace

double CDrawLine::anchor_Position(std::size_t i) const {
    return i < record.points.size() ? record.anchor_ref.x - record.points[i].x : 0;
}

void CDrawLine::fit_Regression(std::vector<Point>& pts) {
    if (!isRegression(record.type) || pts.size() < 2 || record.points.size() < 2) return;
    const double pos0 = anchor_Position(0), pos1 = anchor_Position(1);
    BarRecords bars;
    std::vector<std::int64_t> volumes;
    bool cut = false;
    const Point* newest = nullptr;
    sig_BarRange(pos0, pos1, bars, volumes, cut, newest);
    const std::size_t n = bars.size();
    if (n == 0) return;
    const double span = pos1 - pos0;
    const double mean_x = span / 2;
    double mean_y = 0;
    for (const Point* bar : bars) mean_y += bar[3].y;
    mean_y /= double(n);
    double sxy = 0, sxx = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sxy += (double(i) - mean_x) * (bars[i][3].y - mean_y);
        sxx += (double(i) - mean_x) * (double(i) - mean_x);
    }
    // One bar (or bars on one position) has no slope: the fit is level.
    const double slope = sxx != 0 ? sxy / sxx : 0;
    const double intercept = mean_y - slope * mean_x;
    const auto fitted = [&](double x) { return intercept + slope * x; };
    pts[0].y = static_cast<int>(fitted(0));
    pts[1].y = static_cast<int>(fitted(span));
    set_Anchor(pts[0], 0);
    set_Anchor(pts[1], 1);
    if (record.type == 18) return;
    double above = 0, below = 0;
    if (record.type == 48) {
        double sum = 0, squares = 0;
        for (const Point* bar : bars) {
            sum += bar[3].y;
            squares += double(bar[3].y) * bar[3].y;
        }
        const double s = n > 1 ? std::sqrt(std::fabs(n * squares - sum * sum) / (double(n) * (n - 1))) : 0;
        above = s;
        below = -s;
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            above = std::min(above, bars[i][1].y - fitted(double(i)));
            below = std::max(below, bars[i][2].y - fitted(double(i)));
        }
    }
    if (pts.size() < 6) pts.resize(6);
    while (record.points.size() < 6) record.points.push_back({});
    const int off[2] = {static_cast<int>(above), static_cast<int>(below)};
    for (int k = 0; k < 2; ++k) {
        pts[2 + 2 * k] = {pts[0].x, pts[0].y + off[k]};
        pts[3 + 2 * k] = {pts[1].x, pts[1].y + off[k]};
        set_Anchor(pts[2 + 2 * k], 2 + 2 * k);
        set_Anchor(pts[3 + 2 * k], 3 + 2 * k);
    }
}

// A bar record's centre is its high's column. The block lays its bars out
// lazily: a record whose columns are still 0 has no position yet, and the
// block gives the bar's points for a column under it instead.
int CDrawLine::bar_CentreOf(const Point* bar, int fallback) {
    if (bar && (bar[0].x != 0 || bar[3].x != 0)) return bar[1].x;
    std::vector<Point> laid;
    sig_BarPoints({fallback, rect.top}, laid);
    return laid.size() >= 4 ? laid[1].x : fallback;
}

// The fitted tools read the bar from the block's bar records, the path tools
// from its range records; without an answer the slot the mapping gives.
int CDrawLine::shown_BarCentre(double position) {
    const int fallback = snap_BarCentreInside(to_ScreenPoint(position, 0).x + 1);
    BarRecords bars;
    if (record.type == 49 || record.type == 50) {
        std::vector<st_Midas_data> data;
        long shown = 0;
        sig_MidasRange(position, position, bars, data, shown);
        return !data.empty() && data.front().x > 0 ? snap_BarCentre(data.front().x) : fallback;
    }
    std::vector<std::int64_t> volumes;
    bool cut = false;
    const Point* newest = nullptr;
    sig_BarRange(position, position, bars, volumes, cut, newest);
    return bars.empty() ? fallback : bar_CentreOf(bars.front(), fallback);
}

// Path tools are limited by the number of bars the block's range records
// cover, every other tool by the mapping's bar count.
double CDrawLine::newest_ShownPosition() {
    if (record.type == 49 || record.type == 50) {
        BarRecords bars;
        std::vector<st_Midas_data> data;
        long shown = 0;
        sig_MidasRange(0, 0, bars, data, shown);
        if (shown > 0) return double(shown - 1);
    }
    return mapping.bar_count - 1;
}

void CDrawLine::gather_PathData() {
    record.midas_data.clear();
    if ((record.type != 49 && record.type != 50) || record.points.size() < 2) return;
    BarRecords bars;
    long shown = 0;
    sig_MidasRange(anchor_Position(0), anchor_Position(1), bars, record.midas_data, shown);
    for (st_Midas_data& bar : record.midas_data)
        if (bar.x > 0) bar.x = snap_BarCentre(bar.x);
}

void CDrawLine::gather_CurveData() {
    record.midas_data.clear();
    if (record.type != 30 || record.points.size() < 2 || record.pixel_points.size() < 2) return;
    for (std::size_t i = 0; i < 2; ++i) {
        Point& p = record.pixel_points[i];
        if (p.x >= 0 && p.x <= rect.right) {
            p = snap_ToBar(p);
            set_Anchor(p, static_cast<int>(i));
        }
    }
    BarRecords bars;
    sig_MidasFrom(anchor_Position(0), 4294967295.0, bars, record.midas_data);
    for (st_Midas_data& bar : record.midas_data) {
        if (bar.x > 0) {
            bar.x = snap_BarCentre(bar.x);
            double value = 0;
            to_ChartPoint({bar.x, rect.top}, bar.position, value);
        } else {
            bar.position = -1;
        }
    }
}

void CDrawLine::range_Statistics() {
    if (record.type != 56 || record.pixel_points.size() < 2 || record.points.size() < 2) return;
    auto& p = record.pixel_points;
    if (p[1].x < p[0].x) {
        std::swap(p[0], p[1]);
        std::swap(record.points[0], record.points[1]);
    }
    for (std::size_t i = 0; i < 2; ++i) {
        if (p[i].x >= 0 && p[i].x <= rect.right) {
            p[i] = snap_ToBar(p[i]);
            set_Anchor(p[i], static_cast<int>(i));
        }
    }
    const double pos0 = anchor_Position(0), pos1 = anchor_Position(1);
    BarRecords bars;
    std::vector<st_Midas_data> data;
    long shown = 0;
    sig_MidasRange(pos0, pos1, bars, data, shown);
    if (data.empty()) return;
    double field295 = 0;
    sig_QuoteField(295, field295);
    const int k = std::abs(static_cast<int>(pos0) - static_cast<int>(pos1)) + 1;
    double high = data.front().high, low = data.front().low, volume = 0, closes = 0, weighted = 0;
    for (const st_Midas_data& bar : data) {
        high = std::max(high, bar.high);
        low = std::min(low, bar.low);
        volume += bar.volume;
        closes += bar.close;
        weighted += bar.volume * bar.close;
    }
    const double first = data.front().close, last = data.back().close;
    // A part whose divisor is zero is shown as "-" instead of a division by zero.
    const auto part = [](const wchar_t* name, bool ok, const char* pattern, double v) {
        return std::wstring(name) + (ok ? drawtools::format_Text(pattern, v) : std::wstring(L"-"));
    };
    record.label = L"K数:" + std::to_wstring(k) +
                   part(L" 换:", field295 != 0, "%.0f%%", field295 != 0 ? volume / field295 * 10000 : 0) +
                   part(L" 涨:", last != 0, "%.1f%%", last != 0 ? (last - first) / last * 100 : 0) +
                   part(L" 振:", low != 0, "%.1f%%", low != 0 ? (high - low) / low * 100 : 0) +
                   part(L" 权均:", volume != 0, "%.2f", volume != 0 ? weighted / volume : 0) +
                   part(L" 均:", true, "%.2f", closes / k);
    std::fill(std::begin(record.label_segments), std::end(record.label_segments), 0);
    const auto row = [&](int slot, double value) {
        const Point a = to_ScreenPoint(pos0, value), b = to_ScreenPoint(pos1, value);
        record.label_segments[slot] = a.x;
        record.label_segments[slot + 1] = a.y;
        record.label_segments[slot + 2] = b.x;
        record.label_segments[slot + 3] = b.y;
    };
    if (volume != 0) row(0, weighted / volume);
    row(4, closes / k);
    p[0].y = to_ScreenPoint(pos0, high).y;
    p[1].y = to_ScreenPoint(pos1, low).y;
}

void CDrawLine::refresh_Derived() {
    switch (record.type) {
        case 30: gather_CurveData(); break;
        case 18: case 19: case 47: case 48: fit_Regression(record.pixel_points); break;
        case 49: case 50: gather_PathData(); break;
        case 56: range_Statistics(); break;
        default: break;
    }
}
