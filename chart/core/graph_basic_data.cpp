/*
 * Holds the state shared by chart data kinds and gives neutral answers, such as empty markers,
 * where a derived kind supplies no values. Choosing goods or a period resets the request kind to
 * 0, so the next fetch counts as a first load; the show count sets how many bars it asks for.
 * Commodity getters depend on the record set_StockId fetched.
 */
#include "graph_basic_data.h"

#include <cmath>
#include <iterator>

#include "chart_data_api.h"
#include "chart_values.h"
#include "text/text.h"
#include "ui/window.h"

CGraphBasicData::CGraphBasicData(plat::Window* host)
    : highest_(kEmptyDouble), lowest_(kEmptyDouble), host_(host), host_handle_(host ? host->handle() : 0) {}

CGraphBasicData::~CGraphBasicData() {
    data_signal_.disconnect_all_slots();
    type_signal_.disconnect_all_slots();
}

void CGraphBasicData::set_StockId(std::uint32_t id, int) {
    // An id of 0 is ignored and leaves the previous goods and request in place.
    if (id == 0) return;
    const auto& fetch = chartDataApi().fetchCommodity;
    // Without a fetch function the record is null while the id is still stored; the getters then
    // give empty texts, 2 digits and a volume unit of 100.
    commodity_ = fetch ? fetch(id) : nullptr;
    stock_id_ = id;
    request_.kind = 0;
}

void CGraphBasicData::set_Period(eTimePeriod_T period) {
    period_ = period;
    request_.kind = 0;
}

int CGraphBasicData::get_CursorPos() const {
    // A position of -1 means none is set and yields the last shown bar, counted from the first:
    // 100 to 159 gives 59.
    return cursor_pos_ == -1 ? last_index_ - first_index_ : cursor_pos_;
}

void CGraphBasicData::set_ShowRange(int first, int last) {
    first_index_ = first;
    last_index_ = last;
}

void CGraphBasicData::set_ShowCount(int n) {
    show_count_ = n;
    // Asks for 60 bars beyond those shown, so 100 shown bars request 160.
    request_.count = n + 60;
}

void CGraphBasicData::get_ValueRange(double& highest, double& lowest) const {
    highest = kEmptyDouble;
    lowest = kEmptyDouble;
}

void CGraphBasicData::get_PercentRange(float& highest, float& lowest) const {
    highest = kEmptyFloat;
    lowest = kEmptyFloat;
}

double CGraphBasicData::get_BasePrice() const { return kEmptyDouble; }

std::int64_t CGraphBasicData::get_Int64Value(int, const std::wstring&) const { return kEmptyInt64; }


std::wstring CGraphBasicData::get_StockCode() const { return commodity_ ? plat::text::readField(commodity_->code) : L""; }

std::wstring CGraphBasicData::get_StockName() const { return commodity_ ? plat::text::readField(commodity_->name) : L""; }

int CGraphBasicData::get_PriceDigits() const { return commodity_ ? price_DigitsOf(commodity_->scale) : 2; }

int CGraphBasicData::get_VolumeUnit() const { return get_CommodityVolumeUnit(commodity_.get()); }

int CGraphBasicData::get_CommodityVolumeUnit(const stCommodity* commodity) {
    if (commodity == nullptr) return 100;
    switch (commodity->type) {
    case 10:
    case 14:
    case 22:
        return 1;
    case 8:
        return 10;
    default:
        return 100;
    }
}

boost::signals2::connection CGraphBasicData::connect_DataSignal(const std::function<void(int)>& slot) {
    return data_signal_.connect(slot);
}

boost::signals2::connection CGraphBasicData::connect_TypeSignal(const std::function<void(int)>& slot) {
    return type_signal_.connect(slot);
}
