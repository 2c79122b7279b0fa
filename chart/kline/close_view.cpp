#include "close_view.h"

#include <cmath>

#include "bar_geometry.h"
#include "k_data.h"
#include "theme.h"
#include "value_axis_scale.h"
#include "ui/canvas.h"

CClose_ViewCore::CClose_ViewCore(CK_Data* data) : CBasic_ViewBase(data), kdata_(data) {}

bool CClose_ViewCore::prepare_Points() {
    const auto records = kdata_ ? kdata_->get_FetchData() : nullptr;
    if (!records || records->items.empty()) return false;
    const int first = kdata_->get_FirstIndex();
    const int count = std::max(0, kdata_->get_LastIndex() - first + 1);
    points_.assign(static_cast<std::size_t>(count), stClosePoint{});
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
        values[static_cast<std::size_t>(k)] = std::max(0.0, static_cast<double>(close) / scale);
        p.y = view_Row(m, values[static_cast<std::size_t>(k)]);
        if (p.y == kNoValueRow) p.skip = true;
    }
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
            previous_x = static_cast<int>(x + hw);
            previous_y = p.y;
        }
        x += gap + body;
    }
    dc.restore();
}
