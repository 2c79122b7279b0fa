/*
 * Turns a price range and the previous close into axis labels, a cursor label and dotted grid
 * rows. The owner sets the strip, the bounds and the previous close; Paint then rebuilds the
 * labels from them and draws. The grid dots reuse the labels of the last build, so they must be
 * drawn after it. The cursor label is worked out separately, straight from the mouse row and the
 * bounds.
 */
#include "time_share_axis.h"

#include <algorithm>
#include <cmath>

#include "chart_values.h"
#include "theme.h"
#include "time_chart_data.h"

// The bounds start empty, so no label is built until set_Bounds has supplied real ones.
CTime_BlockYCtrl::CTime_BlockYCtrl(CTimeChartData* data, int kind, int side)
    : data_(data), kind_(kind), side_(side), high_(kEmptyDouble), low_(kEmptyDouble) {
    view_.right_side = side != TIME_AXIS_LEFT;
}

void CTime_BlockYCtrl::set_Rect(const plat::Rect& graph, int width) {
    // The strip shares an edge with the graph: with the graph's left at 60 and a width of 50, a
    // left axis covers 10 to 60.
    rect_ = side_ == TIME_AXIS_LEFT ? plat::Rect{graph.left - width, graph.top, graph.left, graph.bottom}
                                    : plat::Rect{graph.right, graph.top, graph.right + width, graph.bottom};
    view_.set_Rect(rect_.left, rect_.top, rect_.right, rect_.bottom);
}

void CTime_BlockYCtrl::set_Bounds(double high, double low) {
    high_ = high;
    low_ = low;
}

bool CTime_BlockYCtrl::build_Labels() {
    // Cleared before the tests, so a failed build leaves no labels of an earlier range.
    labels_.clear();
    if (data_ == nullptr || high_ == kEmptyDouble || low_ == kEmptyDouble) return false;
    const int digits = data_->get_PriceDigits();
    std::vector<stTimeShareTick> ticks;
    // Both kinds start from the same price ticks, which keeps a price and its percentage on the
    // same row.
    if (!calc_TimeShareTicks(rect_.top, rect_.bottom, high_, low_, prev_close_, digits, ticks)) return false;
    const auto colours = axis_Colours();
    labels_ = kind_ == TIME_AXIS_PERCENT ? build_PercentLabels(ticks, digits, prev_close_, colours)
                                         : build_PriceLabels(ticks, high_, digits, prev_close_, colours);
    return !labels_.empty();
}

void CTime_BlockYCtrl::Paint(plat::Canvas& dc, plat::Color line_colour, bool cursor) {
    build_Labels();
    view_.Paint(dc, rect_, labels_, line_colour);
    const std::wstring text = cursor ? cursor_Text(cursor_.y) : std::wstring();
    if (text.empty()) return;
    // A boxed label on the axis at the mouse row, clear of the axis' edges.
    dc.save();
    dc.setClipRect(rect_);
    dc.setFont(plat::Font{L"宋体", 12});
    const plat::Size extent = dc.textExtent(text);
    const int height = extent.cy + 4;
    // The box is centred on the mouse row and pushed back inside the strip: with the top at 0, a
    // height of 16 and the mouse at 3, -5 becomes 0. The max keeps the upper limit from falling
    // below the lower one in a strip shorter than the box, as std::clamp requires.
    const int top = std::clamp(cursor_.y - height / 2, rect_.top, std::max(rect_.top, rect_.bottom - height));
    const plat::Rect box{rect_.left + 1, top, rect_.right - 1, top + height};
    dc.fillRect(box, IGetColor(L"K-YouBiaoBeiJingYanSe"));
    dc.setPen({plat::PenStyle::Solid, 0, IGetColor(L"K-YouBiaoBianKuangYanSe")});
    // The right and bottom edges lie one pixel inside, because a rectangle's far sides are
    // exclusive.
    dc.line(box.left, box.top, box.right - 1, box.top);
    dc.line(box.right - 1, box.top, box.right - 1, box.bottom - 1);
    dc.line(box.right - 1, box.bottom - 1, box.left, box.bottom - 1);
    dc.line(box.left, box.bottom - 1, box.left, box.top);
    dc.setBkMode(plat::BkMode::Transparent);
    dc.setTextColor(IGetColor(L"K-YouBiaoWenBenYanSe"));
    dc.drawText(text, box, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
    dc.restore();
}

bool CTime_BlockYCtrl::set_CursorPoint(const plat::Point& p) {
    // An unchanged point returns false, so the caller can skip a repaint.
    if (p == cursor_) return false;
    cursor_ = p;
    return true;
}

std::wstring CTime_BlockYCtrl::cursor_Text(int y) const {
    // The strict comparison also refuses a flat range, which has no value per row.
    if (data_ == nullptr || high_ == kEmptyDouble || low_ == kEmptyDouble || !(high_ > low_)) return {};
    if (y < rect_.top || y > rect_.bottom || rect_.bottom <= rect_.top) return {};
    // Rows run from the high at the top to the low at the bottom, as the price view draws them.
    const double value = low_ + (high_ - low_) * (rect_.bottom - y) / (rect_.bottom - rect_.top);
    const int digits = data_->get_PriceDigits();
    if (kind_ != TIME_AXIS_PERCENT) return format_AxisLabel(value, high_, false, digits);
    const double scale = std::pow(10.0, digits);
    // The previous close is a scaled integer: 1000 with two digits is 10.00, so a value of 10.5 is
    // a change of 5%.
    const double base = static_cast<double>(prev_close_) / scale;
    // Must stand before the division below, since a zero base has no percentage.
    if (prev_close_ <= 0 || prev_close_ == kEmptyInt64) return {};
    return format_AxisLabel((value - base) / base * 100, high_, true, 2);
}

void CTime_BlockYCtrl::draw_GridDots(plat::Canvas& dc, plat::Color colour, const plat::Rect& graph) const {
    if (!grid_dots) return;
    // Every row of dots in one call.
    std::vector<plat::Point> dots;
    for (const auto& label : labels_) {
        // Rows marked noon_break get no dots.
        if (label.noon_break || label.y > rect_.bottom) continue;
        if (side_ == TIME_AXIS_LEFT) {
            // Starts two pixels off the axis and stops before the graph's far edge: with the axis
            // at 60 and the edge at 70, the dots fall on 62, 65 and 68.
            for (int x = rect_.right + 2; x < graph.right; x += 3) dots.push_back({x, label.y});
        } else {
            for (int x = rect_.left - 2; x > graph.left; x -= 3) dots.push_back({x, label.y});
        }
    }
    dc.setPixels(dots, colour);
}
