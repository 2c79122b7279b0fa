/*
 * Ties one minute data object to its price view and keeps the value range the two share. A change
 * of goods empties the data and the range without fetching; update_Range or a data message then
 * fetches, and take_DataRange carries the resulting range to the view. Painting, hit tests and the
 * hover tip all go through the view, whose points come from the same data object.
 */
#include "time_chart_graph.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "axis_draw.h"
#include "chart_data_api.h"
#include "chart_values.h"
#include "modal_add_time_data.h"
#include "theme.h"
#include "time_share_inspect.h"
#include "timeshare_messages.h"

bool shows_RedGreenSticks(std::uint32_t id) {
    static constexpr std::array<std::uint32_t, 19> kIds = {2117, 2118, 2121, 2131, 2176, 2179, 2180,
                                                           2185, 2194, 2202, 2213, 2215, 2248, 2249,
                                                           2271, 2295, 2318, 2326, 2335};
    return std::find(kIds.begin(), kIds.end(), id) != kIds.end();
}

CTimeChartGraph::CTimeChartGraph(plat::Window* host, CTimeChartData* main)
    : host_(host), overlay_(main != nullptr), high_(kEmptyDouble), low_(kEmptyDouble) {
    if (main != nullptr)
        data_ = std::make_unique<CModalAdd_TimeData>(host, main);
    else
        data_ = std::make_unique<CTimeChartData>(host);
    data_->overlay = overlay_;
    view_ = std::make_unique<CTimeChartView>(data_.get());
}

// The tip and the view were built with raw pointers to the data object, so both are destroyed
// before it.
CTimeChartGraph::~CTimeChartGraph() {
    buoy_.reset();
    view_.reset();
    data_.reset();
}

void CTimeChartGraph::paint(plat::Canvas& dc, const plat::Rect& update) {
    if (view_->rect().intersect(update).isEmpty()) return;
    // set_Range stores a negative low as given, so the low is clipped here again: 12 to -2 paints
    // as 12 to 0. The empty marker bypasses the clip and stays recognisable.
    view_->set_Range(high_, low_ == kEmptyDouble ? low_ : std::max(low_, 0.0));
    if (paint_border)
        draw_GraphFrame(dc, IGetColor(L"TimeBianKuangYanSe"), rect_.left, rect_.top, rect_.right, rect_.bottom);
    view_->draw(dc);
}

bool CTimeChartGraph::show_Buoy(const plat::Point& p, const InspectConfig& config) {
    if (!view_ || !data_ || !hover_tips) return false;
    // The config counts only on the first hover; later calls reuse the existing tip.
    if (!buoy_) buoy_ = std::make_unique<CTimeShareBuoy>(host_, data_.get(), config);
    int index = -1;
    if (view_->find_Index(p, index, false) && index >= 0 && buoy_->show_Data(stock_id_, index)) {
        buoy_->move_Window(p.x, p.y);
        return true;
    }
    buoy_->hide_Window();
    return false;
}

bool CTimeChartGraph::hide_Buoy() { return buoy_ && buoy_->hide_Window(); }

void CTimeChartGraph::set_StockId(std::uint32_t id) {
    if (id == stock_id_) return;
    hide_Buoy();
    stock_id_ = id;
    data_->change_Stock(id);
    data_->clear_Data();
    high_ = low_ = kEmptyDouble;
    set_MarketFlags(id);
    view_->rebuild_Points(0);
}

void CTimeChartGraph::set_MarketFlags(std::uint32_t id) {
    const auto& fetch = chartDataApi().fetchCommodity;
    const auto goods = fetch ? fetch(id) : nullptr;
    // Unknown goods leave both flags as the previous goods set them.
    if (!goods) return;
    const int kind = goods->type;
    // Kind 10 loses its average line only in market 4; the other listed kinds lose it in every
    // market.
    const bool no_average = kind == 3 || kind == 4 || kind == 5 || kind == 11 || (kind == 10 && goods->market == 4);
    data_->show_average = no_average ? false : !overlay_;
    data_->show_sticks = shows_RedGreenSticks(id) && !overlay_;
}

void CTimeChartGraph::take_DataRange() {
    double high = kEmptyDouble, low = kEmptyDouble;
    data_->get_PriceRange(high, low);
    set_Range(high, low == kEmptyDouble ? low : std::max(low, 0.0));
}

int CTimeChartGraph::deal_DataMessage(std::uint32_t message, std::uintptr_t w, std::intptr_t l) {
    if (message == UM_TIMEDATACOMING) {
        if (!is_MinuteMessageFor(l, stock_id_)) return -1;
        // The high bits of w carry the fetch mode, 0 for whole days or 1 to append. A fetch that
        // returns false keeps the old range, yet the message still counts as handled.
        if (data_->fetch_Data(true, static_cast<int>(w >> 16))) take_DataRange();
        return 0;
    }
    if (message == UM_TIMECLEARCOMING) {
        data_->clear_Data();
        data_->fetch_Data(false, 0);
        data_->set_PrevClose(kEmptyInt64);
        take_DataRange();
        return 0;
    }
    return -1;
}

bool CTimeChartGraph::point_to_Index(int& index, int x, int y) const {
    return view_->find_Index({x, y}, index, true);
}

bool CTimeChartGraph::index_to_Point(int index, plat::Point& out) {
    // The index counts from the first shown minute, while the data is read by absolute position.
    const int bar = data_->get_FirstIndex() + index;
    const auto close = data_->get_Int64Value(bar, L"ShouPanJia");
    const auto time = data_->get_Int64Value(bar, L"ShiJian");
    const auto day = data_->get_Int64Value(bar, L"DatePos");
    if (close == kEmptyInt64 || time == kEmptyInt64 || day == kEmptyInt64) return false;
    // The close is a scaled integer: 12345 with 2 price digits becomes 123.45.
    out = view_->value_to_Point(day, time, static_cast<double>(close) / std::pow(10.0, data_->get_PriceDigits()));
    return true;
}

void CTimeChartGraph::set_Rect(const plat::Rect& rect) {
    rect_ = rect;
    view_->set_Rect(rect.left, rect.top, rect.right, rect.bottom);
}

void CTimeChartGraph::update_Range() {
    if (!data_->fetch_Data(false, 0)) {
        // After a failed fetch the range is dropped only when no minutes are shown; otherwise the
        // old one stays.
        if (data_->get_LastIndex() < data_->get_FirstIndex()) high_ = low_ = kEmptyDouble;
        return;
    }
    take_DataRange();
}

void CTimeChartGraph::set_Range(double high, double low) {
    high_ = high;
    low_ = low;
    view_->set_Range(high, low);
}
