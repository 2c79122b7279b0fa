/*
 * Keeps the one table of data calls that the managers reach through dataApi(). Two builders fill
 * such a table: one forwards each entry to the function of the data API, the other answers with
 * empty results. The forwarding table is built on first use and stays until setDataApi replaces it
 * as a whole.
 */
#include "quantcore/data/data_api.h"

#include "feedgate/api/feedgate_api.h"

namespace quantcore::data {
namespace {
// A function-local static is built on the first call, so managers that are themselves static can
// use the table while they are being constructed. The reference is not const because setDataApi
// assigns through it.
DataApi& current() {
    static DataApi api = feedportDataApi();
    return api;
}
}  // namespace

// The reference names the table object itself, so one kept across setDataApi sees the new entries.
const DataApi& dataApi() { return current(); }

// The whole table is replaced, not merged. An entry left unset is an empty std::function and
// throws std::bad_function_call when called, so a double that overrides a few calls can start from
// offlineDataApi().
void setDataApi(DataApi api) { current() = std::move(api); }

DataApi feedportDataApi() {
    DataApi a;
    a.fetchKchartData = [](uint32_t id, eTimePeriod_T p, stDividedInfo_T d, int64_t t, int n, bool b1, bool b2) {
        return FetchKchartData(id, p, d, t, n, b1, b2);
    };
    // Takes a start and an end time where the entry above takes one time and a count; the two
    // int64_t values must stay in that order.
    a.fetchKchartDataFromDB = [](uint32_t id, eTimePeriod_T p, stDividedInfo_T d, int64_t f, int64_t t, bool b1,
                                 bool b2) { return FetchKchartDataFromDB(id, p, d, f, t, b1, b2); };
    a.fetchQuoteData = [](uint32_t id) { return FetchQuoteData(id); };
    a.fetchFinancialData = [](std::vector<eTitleID_T> titles, uint32_t id) {
        return FetchFinancialData(std::move(titles), id);
    };
    a.fetchAllocateData = [](uint32_t id) { return FetchAllocateData(id); };
    a.fetchCommodityDataByMarketID = [](unsigned market) { return FetchCommodityDataByMarketID(market); };
    a.fetchExchangeInfo = [](uint16_t id) { return FetchExchangeInfo(id); };
    a.fetchMarketStatus = [](uint16_t market) { return FetchMarketStatus(market); };
    a.updateStaticData = [](std::string path, bool reload) { return UpdateStaticData(std::move(path), reload); };
    a.attendDataAddRef = [](uint32_t id, eDataType_T k, eTimePeriod_T p) { AttendDataAddRef(id, k, p); };
    a.attendDataRelease = [](uint32_t id, eDataType_T k, eTimePeriod_T p) { AttendDataRelease(id, k, p); };
    a.attendDataCheckRef = [](uint32_t id, eDataType_T k, eTimePeriod_T p) { return AttendDataCheckRef(id, k, p); };
    // The connection goes back to the caller, who has to disconnect it: destroying a boost
    // connection object does not end the subscription.
    a.attendDataPullRegister = [](eDataType_T k, const DataArrivalSlot& slot) {
        return AttendDataPullRegister(k, slot);
    };
    a.fetchSubBlock = [](const wchar_t* no) { return FetchSubBlock(no); };
    a.fetchBlockCommodity = [](std::vector<uint32_t> blocks) { return FetchBlockCommodity(std::move(blocks)); };
    a.modifyBlock = [](uint32_t block, std::wstring name, eModifyBlockType type, unsigned position) {
        return ModifyBlock(block, std::move(name), type, position);
    };
    a.getUserIndexFile = [](int kind) { return GetUserIndexFile(kind); };
    a.updateUserIndexNoticeRegister = [](const UserIndexNoticeSlot& slot) {
        return UpdateUserIndexNoticeRegister(slot);
    };
    return a;
}

// The fetch entries return new empty objects instead of null, so callers can dereference them.
// Each call makes its own object, and a caller that changes one does not affect the next answer.
DataApi offlineDataApi() {
    DataApi a;
    a.fetchKchartData = [](uint32_t, eTimePeriod_T, stDividedInfo_T, int64_t, int, bool, bool) {
        return std::make_shared<stKchartFetchData>();
    };
    a.fetchKchartDataFromDB = [](uint32_t, eTimePeriod_T, stDividedInfo_T, int64_t, int64_t, bool, bool) {
        return std::make_shared<stKchartFetchData>();
    };
    a.fetchQuoteData = [](uint32_t) { return std::make_shared<stQuoteExt>(); };
    a.fetchFinancialData = [](std::vector<eTitleID_T>, uint32_t) { return std::make_shared<std::vector<double>>(); };
    a.fetchAllocateData = [](uint32_t) { return std::make_shared<std::vector<stAllocate_T>>(); };
    a.fetchCommodityDataByMarketID = [](unsigned) { return std::make_shared<stCommodityFetchData>(); };
    a.fetchExchangeInfo = [](uint16_t) { return std::make_shared<stExchangeInfo>(); };
    a.fetchMarketStatus = [](uint16_t) { return std::make_shared<stMarketStatus_T>(); };
    a.updateStaticData = [](std::string, bool) { return 0; };
    a.attendDataAddRef = [](uint32_t, eDataType_T, eTimePeriod_T) {};
    a.attendDataRelease = [](uint32_t, eDataType_T, eTimePeriod_T) {};
    // Answering false sends update_data on to attendDataAddRef, which does nothing in this table.
    a.attendDataCheckRef = [](uint32_t, eDataType_T, eTimePeriod_T) { return false; };
    // A default-constructed connection belongs to no signal, so disconnecting it has no effect.
    a.attendDataPullRegister = [](eDataType_T, const DataArrivalSlot&) { return boost::signals2::connection(); };
    a.fetchSubBlock = [](const wchar_t*) { return std::make_shared<std::vector<stBlock>>(); };
    a.fetchBlockCommodity = [](std::vector<uint32_t>) { return std::make_shared<std::vector<uint32_t>>(); };
    // Reports failure, so that a block edit is not taken as done.
    a.modifyBlock = [](uint32_t, std::wstring, eModifyBlockType, unsigned) { return MODIFY_RESULT_FAILED; };
    a.getUserIndexFile = [](int) { return std::make_shared<stUserIndexFile>(); };
    a.updateUserIndexNoticeRegister = [](const UserIndexNoticeSlot&) { return boost::signals2::connection(); };
    return a;
}

}  // namespace quantcore::data
