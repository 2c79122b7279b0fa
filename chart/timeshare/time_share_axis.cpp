#include "time_share_axis.h"

#include "chart_values.h"
#include "time_chart_data.h"

CTime_BlockYCtrl::CTime_BlockYCtrl(CTimeChartData* data, int kind, int side)
    : data_(data), kind_(kind), side_(side), high_(kEmptyDouble), low_(kEmptyDouble) {
    view_.right_side = side != TIME_AXIS_LEFT;
}

void CTime_BlockYCtrl::set_Rect(const plat::Rect& graph, int width) {
    rect_ = side_ == TIME_AXIS_LEFT ? plat::Rect{graph.left - width, graph.top, graph.left, graph.bottom}
                                    : plat::Rect{graph.right, graph.top, graph.right + width, graph.bottom};
    view_.set_Rect(rect_.left, rect_.top, rect_.right, rect_.bottom);
}

void CTime_BlockYCtrl::set_Bounds(double high, double low) {
    high_ = high;
    low_ = low;
}

bool CTime_BlockYCtrl::build_Labels() {
    labels_.clear();
    if (data_ == nullptr || high_ == kEmptyDouble || low_ == kEmptyDouble) return false;
    const int digits = data_->get_PriceDigits();
    std::vector<stTimeShareTick> ticks;
    if (!calc_TimeShareTicks(rect_.top, rect_.bottom, high_, low_, prev_close_, digits, ticks)) return false;
    const auto colours = axis_Colours();
    labels_ = kind_ == TIME_AXIS_PERCENT ? build_PercentLabels(ticks, digits, prev_close_, colours)
                                         : build_PriceLabels(ticks, high_, digits, prev_close_, colours);
    return !labels_.empty();
}

void CTime_BlockYCtrl::Paint(plat::Canvas& dc, plat::Color line_colour) {
    build_Labels();
    view_.Paint(dc, rect_, labels_, line_colour);
}

void CTime_BlockYCtrl::draw_GridDots(plat::Canvas& dc, plat::Color colour, const plat::Rect& graph) const {
    if (!grid_dots) return;
    for (const auto& label : labels_) {
        if (label.noon_break || label.y > rect_.bottom) continue;
        if (side_ == TIME_AXIS_LEFT) {
            for (int x = rect_.right + 2; x < graph.right; x += 3) dc.setPixel(x, label.y, colour);
        } else {
            for (int x = rect_.left - 2; x > graph.left; x -= 3) dc.setPixel(x, label.y, colour);
        }
    }
}
