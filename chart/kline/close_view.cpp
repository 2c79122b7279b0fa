/*
 * Draws a line through the closes of the shown bars and answers which point or segment lies under
 * a pixel. prepare_Points rebuilds the shared points_ from the data object, and draw, hit_Line and
 * map_Points each call it first. draw also refreshes body and gap, which the hit tests and
 * point_Column read as last stored. close_RowValue goes the other way, from a row back to a value.
 */
#include "close_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "bar_geometry.h"
#include "chart/drawtools/line_data.h"
#include "k_data.h"
#include "theme.h"
#include "ui/canvas.h"
#include "value_axis_scale.h"

CClose_ViewCore::CClose_ViewCore(CK_Data* data) : CBasic_ViewBase(data), kdata_(data) {}

bool CClose_ViewCore::prepare_Points() {
    const auto records = kdata_ ? kdata_->get_FetchData() : nullptr;
    if (!records || records->items.empty()) return false;
    const int first = kdata_->get_FirstIndex();
    // An empty range gives no points but still returns true, so callers test points_.empty() as
    // well.
    const int count = std::max(0, kdata_->get_LastIndex() - first + 1);
    points_.assign(static_cast<std::size_t>(count), stClosePoint{});
    // Closes are stored as integers: with 2 price digits the scale is 100 and 1234 becomes 12.34.
    const double scale = std::pow(10.0, kdata_->get_PriceDigits());
    const stViewMapping m = mapping();
    std::vector<double> values(static_cast<std::size_t>(count), kEmptyDouble);
    for (int k = 0; k < count; ++k) {
        const std::int64_t close = kdata_->get_Int64Value(first + k, L"ShouPanJia");
        stClosePoint& p = points_[static_cast<std::size_t>(k)];
        if (close == kEmptyInt64 || close == kEmptyPrice32) {
            p.skip = true;
            continue;
        }
        // Negative closes are raised to 0. On a logarithmic axis 0 has no row, so such a bar is
        // then skipped.
        values[static_cast<std::size_t>(k)] = std::max(0.0, static_cast<double>(close) / scale);
        p.y = view_Row(m, values[static_cast<std::size_t>(k)]);
        if (p.y == kNoValueRow) p.skip = true;
    }
    // The first bar is compared with itself and so counts as unchanged. The direction is the index
    // into the colour array in draw, so both must keep the same order.
    double previous = count > 0 ? values[0] : kEmptyDouble;
    for (int k = 0; k < count; ++k) {
        const double v = values[static_cast<std::size_t>(k)];
        stClosePoint& p = points_[static_cast<std::size_t>(k)];
        p.direction = v > previous ? 0 : v < previous ? 1 : 2;
        previous = v;
    }
    return true;
}

void CClose_ViewCore::draw(plat::Canvas& dc, const plat::Rect& update) {
    const plat::Rect r = get_DrawRect();
    // prepare_Points must run before points_ is read. Its success also proves kdata_ is not null
    // for the calls below.
    if (r.intersect(update).isEmpty() || !prepare_Points() || points_.empty() || !visible) return;
    dc.save();
    dc.intersectClipRect(rect);
    const bool add_two = kdata_->is_AtEnd();
    const int slots = kdata_->get_ShowCount();
    if (slots + (add_two ? 2 : 0) > 0) calc_BarWidth(add_two, body, gap, r.right - r.left, slots);
    const plat::Color colours[3] = {IGetColor(L"ShangZhangYanSe"), IGetColor(L"XiaDieYanSe"), IGetColor(L"PingPanYanSe")};
    const float hw = (body + 0.5f) * 0.5f;
    float x = static_cast<float>(r.left);
    int previous_x = static_cast<int>(x - hw);
    int previous_y = points_.front().y;
    bool started = false;
    for (const auto& p : points_) {
        if (!p.skip) {
            // The first drawn point starts from its own row half a bar to the left, so even a lone
            // close shows as a short stroke. At x 10 with body 7 the stroke runs from column 6 to
            // 13.
            if (!started) {
                previous_y = p.y;
                previous_x = static_cast<int>(x - hw);
                started = true;
            }
            // A flat stretch along the bottom or top edge is not drawn.
            if (!(p.y == previous_y && (p.y == r.bottom || previous_y == r.top))) {
                dc.setPen({plat::PenStyle::Solid, 0, colours[p.direction]});
                dc.line(previous_x, previous_y, static_cast<int>(hw + x), p.y);
            }
            // Updated only for points with a close, so the next segment bridges the skipped bars.
            previous_x = static_cast<int>(x + hw);
            previous_y = p.y;
        }
        // Advances for skipped points too, which keeps each column tied to its bar position.
        x += gap + body;
    }
    dc.restore();
}

namespace {

// The value of a row of the mapping; the empty marker without a usable range.
double close_RowValue(const stViewMapping& m, int y) {
    const double h = std::abs(m.area.bottom - m.area.top);
    if (h <= 0 || is_EmptyValue(m.high) || is_EmptyValue(m.low)) return kEmptyDouble;
    const double up = m.area.bottom - y;
    if (m.log) {
        if (m.high <= 0) return kEmptyDouble;
        const double a = std::log(m.high);
        // Replaces a low near 0 by logarithm 0 just as view_Row does; the two must agree or rows
        // would convert back to other values.
        const double b = m.low > 1e-6 ? std::log(m.low) : 0.0;
        return std::exp(b + up * (a - b) / h);
    }
    // Inverse of view_Row up to its rounding: with rows 10 to 110 and range 10 to 20, row 60 is 50
    // rows up and gives 15.
    return m.low + up * (m.high - m.low) / h;
}

}  // namespace

int CClose_ViewCore::point_Column(int position) const {
    const plat::Rect r = get_DrawRect();
    const float hw = (body + 0.5f) * 0.5f;
    // Must match the segment end in draw, or hits would drift from the visible line. Left 10, body
    // 7, gap 2 and position 3 give 40.75, so column 40.
    return static_cast<int>(static_cast<float>(r.left) + static_cast<float>(position) * (gap + body) + hw);
}

int CClose_ViewCore::hit_Line(int x, int y, bool loose) {
    if (!prepare_Points() || points_.empty()) return -1;
    const int n = static_cast<int>(points_.size());
    const float pitch = gap + body;
    if (loose) {
        if (pitch <= 0) return -1;
        // floor sends columns left of the area to negative positions, which the clamp turns into
        // 0. The loose answer may be a bar without a close.
        const int k = static_cast<int>(std::floor((x - get_DrawRect().left) / pitch));
        return std::clamp(k, 0, n - 1);
    }
    constexpr int kNear = 3;
    int previous = -1;
    for (int k = 0; k < n; ++k) {
        const stClosePoint& p = points_[static_cast<std::size_t>(k)];
        if (p.skip) continue;
        const int cx = point_Column(k);
        if (std::abs(x - cx) <= kNear && std::abs(y - p.y) <= kNear) return k;
        if (previous >= 0) {
            const int px = point_Column(previous), py = points_[static_cast<std::size_t>(previous)].y;
            if (std::abs(x - px) <= kNear && std::abs(y - py) <= kNear) return k;
            // On the segment: the row the slope gives at x, within the margin.
            if (x > px && x < cx) {
                const double row = py + static_cast<double>(p.y - py) * (x - px) / (cx - px);
                if (std::abs(y - row) <= kNear) return k;
            }
        }
        // Skipped points do not become the previous one, so the tested segment spans the same gap
        // as the drawn one.
        previous = k;
    }
    return -1;
}

std::vector<std::pair<int, bool>> CClose_ViewCore::map_Points(const std::vector<plat::Point>& in,
                                                              std::vector<CFeedport>& out) {
    std::vector<std::pair<int, bool>> mapped;
    out.clear();
    if (!prepare_Points() || points_.empty()) return mapped;
    const plat::Rect r = get_DrawRect();
    const float pitch = gap + body;
    const stViewMapping m = mapping();
    const int first = kdata_->get_FirstIndex();
    for (const plat::Point& p : in) {
        // Stopping rather than skipping keeps the result a prefix of the input: entry i of both
        // outputs belongs to input point i.
        if (pitch <= 0 || p.x < r.left) break;
        const int k = static_cast<int>(std::floor((p.x - r.left) / pitch));
        if (k >= static_cast<int>(points_.size())) break;
        CFeedport anchor;
        // The anchor's x is a bar position from the first shown bar, not a pixel.
        anchor.x = k;
        anchor.y = close_RowValue(m, p.y);
        anchor.value2 = anchor.y;
        anchor.time = static_cast<double>(kdata_->get_Int64Value(first + k, L"ShiJian"));
        out.push_back(anchor);
        // hit_Line rebuilds points_ on every call, so no reference into it may be held across this
        // line.
        mapped.emplace_back(k, hit_Line(p.x, p.y, false) == k);
    }
    return mapped;
}
