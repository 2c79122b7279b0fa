/*
 * Builds a data API table whose functions answer from the maps of one FakeDataService and record
 * what they were asked. api() starts from the offline table and replaces chosen entries with
 * lambdas that hold a pointer to the service, so the service must outlive the installed table. One
 * mutex guards maps and records, which lets code under test call from several threads. Ids that
 * are not in the maps get empty or default objects, never null pointers.
 */
#include "fake_data_api.h"

#include <algorithm>

#include "text/text.h"

namespace qdata_test {

// Gives 0 for a function that was not called. Looking up with find() keeps the question from
// adding an entry to calls.
int FakeDataService::count(const std::string& name) const {
    std::lock_guard l(lock);
    auto it = calls.find(name);
    return it == calls.end() ? 0 : it->second;
}

quantcore::data::DataApi FakeDataService::api() {
    quantcore::data::DataApi a = quantcore::data::offlineDataApi();
    // Takes the lock itself, so each lambda calls it before locking. The mutex is not recursive,
    // and calling note() with the lock held would block forever.
    auto note = [this](const char* name) {
        std::lock_guard l(lock);
        ++calls[name];
    };
    // Answers with the newest bars, at most |n| of them. With five bars stored, n = -3 gives the
    // last three and n = 10 gives all five. The time is recorded but does not limit the answer.
    a.fetchKchartData = [this, note](uint32_t id, eTimePeriod_T p, stDividedInfo_T d, int64_t t, int n, bool, bool) {
        note("FetchKchartData");
        auto out = std::make_shared<stKchartFetchData>();
        std::lock_guard l(lock);
        // Recorded before the lookup, so requests for stocks without bars are kept as well.
        k_requests.push_back({id, p, d.mode, t, n});
        auto it = bars.find(id);
        if (it != bars.end()) {
            const auto& all = it->second;
            const size_t take = std::min<size_t>(all.size(), static_cast<size_t>(std::abs(n)));
            out->items.assign(all.end() - static_cast<long>(take), all.end());
            out->count = static_cast<int32_t>(take);
        }
        return out;
    };
    a.fetchQuoteData = [this, note](uint32_t id) {
        note("FetchQuoteData");
        std::lock_guard l(lock);
        auto it = quotes.find(id);
        return std::make_shared<stQuoteExt>(it == quotes.end() ? stQuoteExt{} : it->second);
    };
    // The requested titles are ignored and the stored row is returned whole, so a test must store
    // its values in the order the caller asks for them.
    a.fetchFinancialData = [this, note](std::vector<eTitleID_T>, uint32_t id) {
        note("FetchFinancialData");
        std::lock_guard l(lock);
        auto it = finance.find(id);
        return std::make_shared<std::vector<double>>(it == finance.end() ? std::vector<double>{} : it->second);
    };
    a.fetchAllocateData = [this, note](uint32_t id) {
        note("FetchAllocateData");
        std::lock_guard l(lock);
        auto it = allocations.find(id);
        return std::make_shared<std::vector<stAllocate_T>>(it == allocations.end() ? std::vector<stAllocate_T>{}
                                                                                   : it->second);
    };
    // Every market gets the full commodity list; the market id is not looked at.
    a.fetchCommodityDataByMarketID = [this, note](unsigned) {
        note("FetchCommodityDataByMarketID");
        auto out = std::make_shared<stCommodityFetchData>();
        std::lock_guard l(lock);
        out->items = commodities;
        out->count = static_cast<int32_t>(commodities.size());
        return out;
    };
    a.fetchExchangeInfo = [this, note](uint16_t id) {
        note("FetchExchangeInfo");
        std::lock_guard l(lock);
        auto it = exchanges.find(id);
        return std::make_shared<stExchangeInfo>(it == exchanges.end() ? stExchangeInfo{} : it->second);
    };
    a.updateStaticData = [this, note](std::string path, bool) {
        note("UpdateStaticData");
        std::lock_guard l(lock);
        static_updates.push_back(path);
        return 0;
    };
    a.attendDataAddRef = [this, note](uint32_t id, eDataType_T, eTimePeriod_T p) {
        note("AttendDataAddRef");
        std::lock_guard l(lock);
        // Subscriptions are kept as a list with duplicates. Two adds and one release for the same
        // stock and period leave one entry, so the check still answers true.
        refs.emplace_back(id, p);
    };
    a.attendDataRelease = [this, note](uint32_t id, eDataType_T, eTimePeriod_T p) {
        note("AttendDataRelease");
        std::lock_guard l(lock);
        auto it = std::find(refs.begin(), refs.end(), std::make_pair(id, p));
        // A release without a matching entry is counted but changes nothing.
        if (it != refs.end()) refs.erase(it);
    };
    a.attendDataCheckRef = [this, note](uint32_t id, eDataType_T, eTimePeriod_T p) {
        note("AttendDataCheckRef");
        std::lock_guard l(lock);
        return std::find(refs.begin(), refs.end(), std::make_pair(id, p)) != refs.end();
    };
    a.attendDataPullRegister = [this](eDataType_T, const DataArrivalSlot& slot) {
        std::lock_guard l(lock);
        // Keeps only the latest slot, which the test calls itself to imitate arriving data. The
        // returned connection is an empty one, so disconnecting it does not clear the slot.
        pull = slot;
        return boost::signals2::connection();
    };
    a.fetchSubBlock = [this, note](const wchar_t* no) {
        note("FetchSubBlock");
        std::lock_guard l(lock);
        auto it = sub_blocks.find(no);
        return std::make_shared<std::vector<stBlock>>(it == sub_blocks.end() ? std::vector<stBlock>{} : it->second);
    };
    a.fetchBlockCommodity = [this, note](std::vector<uint32_t> ids) {
        note("FetchBlockCommodity");
        auto out = std::make_shared<std::vector<uint32_t>>();
        std::lock_guard l(lock);
        for (uint32_t id : ids) {
            auto it = members.find(id);
            // Members are joined in the order of the ids and repeats stay: blocks holding {10, 11}
            // and {11} give 10, 11, 11.
            if (it != members.end()) out->insert(out->end(), it->second.begin(), it->second.end());
        }
        return out;
    };
    a.getUserIndexFile = [this, note](int kind) {
        note("GetUserIndexFile");
        std::lock_guard l(lock);
        auto it = user_lists.find(kind);
        return std::make_shared<stUserIndexFile>(it == user_lists.end() ? stUserIndexFile{} : it->second);
    };
    a.updateUserIndexNoticeRegister = [this](const UserIndexNoticeSlot& slot) {
        std::lock_guard l(lock);
        notice = slot;
        return boost::signals2::connection();
    };
    return a;
}

// Fields without a parameter stay zero from the value initialisation.
stCommodity commodity(uint32_t id, const std::wstring& code, const std::wstring& name, uint16_t exchange, int type,
                      int status, uint32_t scale) {
    stCommodity c{};
    c.id = id;
    plat::text::writeField(c.code, code);
    plat::text::writeField(c.name, name);
    c.exchange = exchange;
    c.type = type;
    c.status = status;
    c.scale = scale;
    return c;
}

// The count is stored as given and is not compared with the service's member lists.
stBlock block(uint32_t id, const std::wstring& name, uint32_t count) {
    stBlock b{};
    b.id = id;
    plat::text::writeField(b.name, name);
    b.count = count;
    return b;
}

}  // namespace qdata_test
