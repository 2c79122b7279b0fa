// Exports: commodities, exchanges, static tables and column definitions.

#include <any>

#include "feedgate/api/feedgate_api.h"
#include "feedgate/dataapi/never_null.h"
#include "feedgate/dataapi/service_start.h"
#include "feedgate/managers/commodity_data_mgr.h"
#include "feedgate/store/static_data_mgr.h"

using feedgate::dataapi::EnsureDataService;
using feedgate::dataapi::NeverNull;

namespace {

// Gives the any exactly the type that the kind names, because std::any_cast matches types exactly:
// a kInt8 value of 5 is read with any_cast<std::int8_t>, and any_cast<int> on it throws
// std::bad_any_cast. The kind also decides which member is read: integer for signed kinds,
// unsignedInteger for unsigned ones, real for the two floating kinds.
std::any toAny(const stStaticValue& v) {
    switch (v.kind) {
        case stStaticValue::kInt8: return static_cast<std::int8_t>(v.integer);
        case stStaticValue::kUInt8: return static_cast<std::uint8_t>(v.unsignedInteger);
        case stStaticValue::kInt16: return static_cast<std::int16_t>(v.integer);
        case stStaticValue::kUInt16: return static_cast<std::uint16_t>(v.unsignedInteger);
        case stStaticValue::kInt32: return static_cast<std::int32_t>(v.integer);
        case stStaticValue::kUInt32: return static_cast<std::uint32_t>(v.unsignedInteger);
        case stStaticValue::kInt64: return static_cast<std::int64_t>(v.integer);
        case stStaticValue::kUInt64: return static_cast<std::uint64_t>(v.unsignedInteger);
        case stStaticValue::kFloat: return static_cast<float>(v.real);
        case stStaticValue::kDouble: return v.real;
        case stStaticValue::kText: return v.text;
        case stStaticValue::kEmpty: break;
    }
    // kEmpty and a kind outside the list both end here as an any without a value, so callers
    // should test has_value() before a cast.
    return {};
}

}  // namespace

std::shared_ptr<stCommodity> FetchCommodityData(uint32_t id) {
    EnsureDataService();
    return NeverNull(CCommodityDataMgr::Instance().FetchCommodityData(id));
}

// Chosen over the single-id overload by the vector argument; the answer is one
// stCommodityFetchData for the whole list.
std::shared_ptr<stCommodityFetchData> FetchCommodityData(std::vector<uint32_t> ids) {
    EnsureDataService();
    return NeverNull(CCommodityDataMgr::Instance().FetchCommodityData(ids));
}

std::shared_ptr<stCommodityFetchData> FetchCommodityDataByMarketID(unsigned int market) {
    EnsureDataService();
    return NeverNull(CCommodityDataMgr::Instance().FetchCommodityDataByMarketID(market));
}

std::shared_ptr<stCommodity> FetchCommodity(int market, const wchar_t* code) {
    EnsureDataService();
    // A missing code finds nothing rather than reading through a null pointer.
    return NeverNull(CStaticDataMgr::Instance().FetchCommodity(market, code ? std::wstring(code) : std::wstring()));
}

std::shared_ptr<std::vector<stCommodityState>> FetchCommodityState(std::vector<uint32_t> ids) {
    EnsureDataService();
    return NeverNull(CStaticDataMgr::Instance().FetchCommodityState(ids));
}

// The argument's type picks the overload: std::uint16_t means an exchange code, unsigned int a
// commodity id. A plain int fits both equally well and doesn't compile.
std::shared_ptr<stExchangeInfo> FetchExchangeInfo(uint16_t exchange) {
    EnsureDataService();
    return NeverNull(CStaticDataMgr::Instance().FetchExchangeInfo(exchange));
}

// The exchange of a commodity: an unknown id has the zeroed record and so
// the exchange code 0.
std::shared_ptr<stExchangeInfo> FetchExchangeInfo(unsigned int id) {
    // The result can be read without a null test because FetchCommodityData ends in NeverNull. The
    // local must stay std::uint16_t: as an unsigned int it would make the next line call this same
    // overload without end.
    const std::uint16_t exchange = FetchCommodityData(static_cast<uint32_t>(id))->exchange;
    return FetchExchangeInfo(exchange);
}

// A copy owned by the caller: the static data manager's own record keeps
// being updated by the network threads.
std::shared_ptr<stMarketStatus_T> FetchMarketStatus(uint16_t market) {
    EnsureDataService();
    return std::make_shared<stMarketStatus_T>(CStaticDataMgr::Instance().ReadMarketStatus(market));
}

std::shared_ptr<std::vector<stAllocate_T>> FetchAllocateData(uint32_t id) {
    EnsureDataService();
    return NeverNull(CStaticDataMgr::Instance().FetchAllocateData(id));
}

std::shared_ptr<std::vector<double>> FetchFinancialData(std::vector<eTitleID_T> titles, uint32_t id) {
    EnsureDataService();
    return NeverNull(CStaticDataMgr::Instance().FetchFinancialData(titles, id));
}

// Rebuilds the manager's list as std::any values, one for one and in the same order, so an empty
// value still holds its place.
std::shared_ptr<std::vector<std::any>> FetchStaticData(std::vector<eTitleID_T> titles, uint32_t id) {
    EnsureDataService();
    auto values = CStaticDataMgr::Instance().FetchStaticData(titles, id);
    auto result = std::make_shared<std::vector<std::any>>();
    // Does the work of NeverNull, which can't be used because the element type changes: no list
    // from the manager becomes an empty vector.
    if (values) {
        result->reserve(values->size());
        for (const stStaticValue& v : *values) result->push_back(toAny(v));
    }
    return result;
}

std::shared_ptr<stTitle> FetchTitle(eTitleID_T title) {
    EnsureDataService();
    return NeverNull(CStaticDataMgr::Instance().FetchTitle(title));
}

std::shared_ptr<std::vector<stTitle>> FetchAllTitle() {
    EnsureDataService();
    return NeverNull(CStaticDataMgr::Instance().FetchAllTitle());
}

std::shared_ptr<std::vector<std::wstring>> FetchAllMarketMonitorEvent() {
    EnsureDataService();
    return NeverNull(CStaticDataMgr::Instance().FetchAllMarketMonitorEvent());
}
