/*
 * Maps values and bar positions to pixels and keeps the base state of a chart view. mapping()
 * snapshots the drawing area, bar geometry, range and axis kind, and view_Column and view_Row work
 * from that copy alone. Body and gap must therefore be calculated, and the range set, before
 * calc_Points gives useful pixels.
 */
#include "basic_view.h"

#include <cmath>
#include <cstdlib>

#include "bar_geometry.h"
#include "graph_basic_data.h"
#include "value_axis_scale.h"

plat::Rect view_DrawRect(const plat::Rect& view, bool title_line, bool thin_title, bool bottom_margin) {
    plat::Rect r = view;
    int m = std::abs(view.bottom - view.top) / 80;
    if (m < 2) m = 2;
    if (title_line) r.top += thin_title ? 1 : kTitleLineHeight;
    if (bottom_margin) r.bottom -= m;
    return r;
}

int view_Column(const stViewMapping& m, int position) {
    // The body is cut to whole pixels before halving, while the pitch keeps its fraction. With
    // left 10, body 7, gap 2 and position 3 the column is 10 + 3 + 27 = 40.
    return static_cast<int>(m.area.left + static_cast<int>(m.body) / 2 +
                            (static_cast<double>(m.gap) + static_cast<double>(m.body)) * position);
}

int view_Row(const stViewMapping& m, double value) {
    if (is_EmptyValue(value) || is_EmptyValue(m.high) || is_EmptyValue(m.low)) return kNoValueRow;
    const double h = std::abs(m.area.bottom - m.area.top);
    double y = 0;
    if (m.log) {
        // Logarithms exist only above 0: such values get no row.
        if (value <= 0 || m.high <= 0) return kNoValueRow;
        const double a = std::log(m.high);
        const double b = m.low > 1e-6 ? std::log(m.low) : 0.0;
        const double s = std::abs(a - b) > 1e-12 ? h / (a - b) : 0.0;
        y = m.area.bottom - std::trunc(s * (std::log(value) - b) - 0.5);
    } else {
        const double span = m.high - m.low;
        const double s = std::abs(span) > 0.00001 ? h / span : 0.0;
        // With rows 10 to 110 and range 10 to 20, value 15 gives 110 - trunc(49.5) = 61. The low
        // lands on the bottom row itself, and a range without span puts every value there.
        y = m.area.bottom - std::trunc(s * (value - m.low) - 0.5);
    }
    // Checked before the cast, which is undefined outside int. The lowest int32 is refused too,
    // since it is the no-row marker.
    if (!std::isfinite(y) || y <= INT32_MIN || y >= INT32_MAX) return kNoValueRow;
    return static_cast<int>(y);
}

CBasic_ViewBase::CBasic_ViewBase(CGraphBasicData* data) {
    // The lambda captures this, so the connection must not outlive the view; the scoped connection
    // member ends it.
    if (data != nullptr) data_connection_ = data->connect_DataSignal([this](int) { set_Dirty(); });
}

CBasic_ViewBase::~CBasic_ViewBase() = default;

void CBasic_ViewBase::draw(plat::Canvas&, const plat::Rect&) {}

bool CBasic_ViewBase::set_Rect(int left, int top, int right, int bottom) {
    rect = {left + 1, top, right, bottom};
    dirty = true;
    return true;
}

bool CBasic_ViewBase::select_At(const plat::Point&) { return false; }

int CBasic_ViewBase::hit_Bar(int, int, bool) { return -1; }

plat::Point CBasic_ViewBase::get_Point(std::int64_t, double) { return {0, 0}; }

void CBasic_ViewBase::set_Range(double high_value, double low_value) {
    if (high_value == high && low_value == low) return;
    high = high_value;
    low = low_value;
}

void CBasic_ViewBase::calc_BarGeometry(bool add_two, int slots) {
    if (slots + (add_two ? 2 : 0) <= 0) {
        body = 0;
        gap = 0;
        return;
    }
    const plat::Rect r = get_DrawRect();
    calc_BarWidth(add_two, body, gap, r.right - r.left, slots);
}

stViewMapping CBasic_ViewBase::mapping() const {
    return {get_DrawRect(), gap, body, high, low, axis_kind == kLogAxisKind};
}

void CBasic_ViewBase::calc_Points(int n, const stValueItem* items, plat::Point* out, int flags) const {
    const stViewMapping m = mapping();
    for (int i = 0; i < n; ++i) {
        if (flags & kPointColumns) out[i].x = view_Column(m, items[i].position);
        if (flags & kPointRows) out[i].y = view_Row(m, items[i].value);
    }
}
