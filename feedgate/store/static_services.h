#pragma once
// What the local databases and static data need of their neighbours in the
// data service (the data managers, the HTTP helpers). The data service
// (DataService) owns the one set: it starts with a small stand-in of our
// own in each entry, noted below, so the store works on its own (tests, the
// seed tool), and WireDataService replaces every stand-in when the service
// starts, before any of its threads runs; entries are read without a lock.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "feedgate/api/commodity_records.h"
#include "feedgate/api/quote_records.h"
#include "platform/system/hook_table.h"

namespace fgstore {

struct IndexListEntry {
    std::wstring name;
    int indexClass = 0;
};

struct StoreServices {
    // The data API's LoadStaticData. Stand-in: reload the title and
    // exchange tables of CStaticDataMgr.
    std::function<void()> loadStaticData;
    // CCommodityDataMgr::SetCustomFlag. Stand-in: nothing.
    std::function<void(bool, std::set<std::uint32_t>)> setCustomFlag;
    // FetchCommodityData (single id). Stand-in: the code_info row of the id.
    std::function<std::shared_ptr<stCommodity>(std::uint32_t)> fetchCommodityData;
    // FetchQuoteData. Stand-in: a new quote record with no values.
    std::function<std::shared_ptr<stQuoteExt>(std::uint32_t)> fetchQuoteData;
    // GetQuoteTitleValue: the value of quote column n, DBL_MAX when absent.
    // Stand-in: DBL_MAX for every column.
    std::function<double(const stQuoteExt&, int)> quoteTitleValue;
    // FormatString. Stand-in: the value with the decimals of the divisor.
    std::function<std::wstring(double, std::int32_t type, std::int32_t format, std::uint32_t divisor, std::int32_t title)>
        formatString;
    // CIndexDataMgr::GetIndexList, GetCloudPoolSize, GetCloudPoolStocks and
    // Instance. Stand-ins: empty lists, 0, nothing.
    std::function<std::vector<IndexListEntry>(unsigned)> getIndexList;
    std::function<int(const std::string&)> getCloudPoolSize;
    std::function<std::vector<std::uint32_t>(const std::string&)> getCloudPoolStocks;
    std::function<void()> ensureIndexManager;
    // GetURLData and PostURLData: the data service's HTTP helpers by
    // default; tests may install their own.
    std::function<bool(const std::string& cookie, std::string& answer, const std::string& url, int timeoutMs)> getURLData;
    std::function<bool(const std::string& url, const std::vector<std::string>& names,
                       const std::vector<std::string>& values, const std::string& cookie, std::string& answer)>
        postURLData;
    // Who fills each entry, for the data service's list of empty ones.
    template <class Visit>
    static constexpr void forEachMember(Visit&& visit) {
        using enum plat::hooks::Filler;
        visit("loadStaticData", &StoreServices::loadStaticData, root);
        visit("setCustomFlag", &StoreServices::setCustomFlag, root);
        visit("fetchCommodityData", &StoreServices::fetchCommodityData, root);
        visit("fetchQuoteData", &StoreServices::fetchQuoteData, root);
        visit("quoteTitleValue", &StoreServices::quoteTitleValue, root);
        visit("formatString", &StoreServices::formatString, root);
        visit("getIndexList", &StoreServices::getIndexList, root);
        visit("getCloudPoolSize", &StoreServices::getCloudPoolSize, root);
        visit("getCloudPoolStocks", &StoreServices::getCloudPoolStocks, root);
        visit("ensureIndexManager", &StoreServices::ensureIndexManager, root);
        visit("getURLData", &StoreServices::getURLData, root);
        visit("postURLData", &StoreServices::postURLData, root);
    }
};
static_assert(plat::hooks::namesEveryMember<StoreServices>());

// The running data service's set.
StoreServices& storeServices();
// Puts the stand-ins back.
void resetStoreServices();

}  // namespace fgstore
