/*
 * Stands in for the data API so that a test can see what the code under test asked for and decide
 * what it gets back. Constructing a RecordingApi installs a table of lambdas. Each request lambda
 * answers from public members that the test fills in beforehand, and the calls for references,
 * sorting, modifying and monitoring are logged first. Registrations connect slots to signals,
 * which the test fires itself to imitate arriving data. The page builders at the end produce
 * predictable rows that can serve as answers from the page and fullSort hooks.
 */
#pragma once
// A recording data API for the quote views' tests of their own logic: it
// counts references, keeps the requests it was asked and answers pages built
// by the test. Installed for a test's scope; the Feedport table comes back
// after it. End-to-end tests use the real data API instead.

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "data_api.h"

namespace qvquote::test {

// The lambdas fill this by position in braces, so reordering the fields silently changes what is
// recorded.
struct SortRequest {
    std::vector<stTitleDesc> titles;
    std::uint32_t block = 0;
    int sortTitle = 0;
    unsigned direction = 0;
    unsigned start = 0;
    int rows = 0;
    bool passive = false;
    bool fullSort = false;  // a ranking board's full sort, not a list's page
};

// Recorded even when modifyResult refuses the change, so a test can check the attempt apart from
// its effect on members.
struct ModifyCall {
    std::uint32_t block;
    std::vector<std::uint32_t> ids;
    int type;
    unsigned position;
};

class RecordingApi {
public:
    // Each lambda captures this, so the object has to stay at its address while installed, which
    // is why copying is deleted.
    RecordingApi() {
        DataApi a;
        // Indexing the map creates the signal on the first registration for a type, so nothing
        // needs setting up per type.
        a.attendDataPullRegister = [this](eDataType_T t, const DataArrivalSlot& s) { return pull[t].connect(s); };
        a.attendDataPushRegister = [this](eDataType_T t, const DataArrivalSlot& s) { return push[t].connect(s); };
        a.attendDataAddRef = [this](std::uint32_t id, eDataType_T t, eTimePeriod_T) { refs.push_back({"add", id, t}); };
        a.attendDataRelease = [this](std::uint32_t id, eDataType_T t, eTimePeriod_T) { refs.push_back({"release", id, t}); };
        a.fetchTitleSortData = [this](std::vector<stTitleDesc> titles, std::uint32_t block, eTitleID_T sort, unsigned dir,
                                      unsigned, unsigned start, int rows, bool passive) {
            sorts.push_back({titles, block, static_cast<int>(sort), dir, start, rows, passive});
            // The hook gets a reference into sorts, good only until the next request is appended.
            // Without a hook the answer is an empty page, not null.
            return page ? page(sorts.back()) : std::make_shared<stQuoteListFetchData>();
        };
        a.fetchFullSortData = [this](std::vector<stTitleDesc> titles, std::uint32_t block, bool passive) {
            sorts.push_back({titles, block, 0, 0, 0, 0, passive, true});
            return fullSort ? fullSort(sorts.back()) : std::make_shared<stQuoteListFetchData>();
        };
        // An unknown id yields a default record rather than null, unlike fetchBlockData, which
        // returns a null pointer for an unknown block.
        a.fetchTitle = [this](eTitleID_T id) {
            auto t = std::make_shared<stTitle>();
            if (auto it = titles.find(id); it != titles.end()) *t = it->second;
            return t;
        };
        a.fetchBlockData = [this](std::uint32_t id) {
            auto it = blocks.find(id);
            return it == blocks.end() ? std::shared_ptr<stBlock>() : std::make_shared<stBlock>(it->second);
        };
        a.fetchSubBlock = [this](const wchar_t*) { return std::make_shared<std::vector<stBlock>>(groups); };
        a.fetchIndexBlock = [this](std::uint32_t id) {
            auto list = std::make_shared<std::vector<stBlock>>();
            // Walks the map, so matching blocks come out in ascending key order, not in the order
            // the test added them.
            for (const auto& [bid, b] : blocks)
                if (b.index_id == id) list->push_back(b);
            return list;
        };
        a.fetchBlockCommodity = [this](std::vector<std::uint32_t> ids) {
            auto list = std::make_shared<std::vector<std::uint32_t>>();
            // Lists are joined in the order asked without removing duplicates: groups holding {1,
            // 2} and {2, 3} give 1, 2, 2, 3.
            for (auto id : ids)
                for (auto m : members[id]) list->push_back(m);
            return list;
        };
        a.fetchCommodityData = [this](std::uint32_t id) {
            auto it = commodities.find(id);
            return std::make_shared<stCommodity>(it == commodities.end() ? stCommodity{} : it->second);
        };
        a.modifyBlockCommodity = [this](std::uint32_t block, std::vector<std::uint32_t> ids, eModifyBlockType type,
                                        unsigned position) {
            // The position is only recorded; the update below appends new ids at the end of the
            // group whatever it says.
            modifies.push_back({block, ids, static_cast<int>(type), position});
            // A group's members change as the data service changes them.
            std::vector<std::uint32_t>& group = members[block];
            for (std::uint32_t id : ids) {
                if (modifyResult != MODIFY_RESULT_OK) break;
                // Searched afresh for each id because the previous round may have grown or shrunk
                // the vector. Adding a present id or removing an absent one changes nothing.
                const auto at = std::find(group.begin(), group.end(), id);
                if (type == MODIFY_ADD_COMMODITY && at == group.end()) group.push_back(id);
                if (type == MODIFY_REMOVE_COMMODITY && at != group.end()) group.erase(at);
            }
            return modifyResult;
        };
        a.fetchMarketMonitor = [this](std::uint16_t, unsigned block, bool, std::vector<std::uint8_t>, std::uint64_t anchor,
                                      int count, bool local, unsigned) {
            monitorAsks.push_back({block, anchor, count, local});
            return monitor ? monitor(anchor, count) : std::make_shared<stMarketMonitorFetchData>();
        };
        a.eventNoticeRegister = [this](const EventNoticeSlot& s) { return notices.connect(s); };
        setDataApi(std::move(a));
    }
    // Runs before the members are destroyed, so the table is replaced while the signals and logs
    // its lambdas use still exist.
    ~RecordingApi() { setDataApi(feedportDataApi()); }
    RecordingApi(const RecordingApi&) = delete;
    RecordingApi& operator=(const RecordingApi&) = delete;

    struct Ref {
        std::string what;
        std::uint32_t id;
        int type;
        // Lets a test compare the whole refs list with an expected sequence of add and release
        // entries.
        friend bool operator==(const Ref&, const Ref&) = default;
    };
    struct MonitorAsk {
        unsigned block;
        std::uint64_t anchor;
        int count;
        bool local;
    };

    std::map<int, boost::signals2::signal<DataArrivalSignature>> pull, push;
    boost::signals2::signal<EventNoticeSignature> notices;
    std::vector<Ref> refs;
    std::vector<SortRequest> sorts;
    std::vector<ModifyCall> modifies;
    std::vector<MonitorAsk> monitorAsks;
    // This hook and the two after it are optional and are looked up at call time, so a test may
    // set or swap them after construction.
    std::function<std::shared_ptr<stQuoteListFetchData>(const SortRequest&)> page;
    std::function<std::shared_ptr<stQuoteListFetchData>(const SortRequest&)> fullSort;
    std::function<std::shared_ptr<stMarketMonitorFetchData>(std::uint64_t, int)> monitor;
    std::map<int, stTitle> titles;
    std::map<std::uint32_t, stBlock> blocks;
    std::vector<stBlock> groups;
    std::map<std::uint32_t, std::vector<std::uint32_t>> members;
    std::map<std::uint32_t, stCommodity> commodities;
    eModifyBlockTypeResult modifyResult = MODIFY_RESULT_OK;
};

// A page of the goods `ids`, in that order, for the titles asked: each
// value's text is "<title>:<commodity>", positions from `start`; title 6
// carries the id, title 119 the row number.
inline std::shared_ptr<stQuoteListFetchData> makePageOf(const std::vector<stTitleDesc>& titles,
                                                        const std::vector<std::uint32_t>& ids, unsigned start) {
    // For titles 6, 119 and 5, ids 1001 and 1002 and start 20, the second row reads "1002", "22",
    // "5:1002".
    auto page = std::make_shared<stQuoteListFetchData>();
    int r = 0;
    for (const std::uint32_t id : ids) {
        auto row = std::make_shared<std::vector<stTitleFetchData>>();
        for (const auto& t : titles) {
            stTitleFetchData v;
            v.colour = 3;
            if (t.id == 6) v.text = std::to_wstring(id);
            else if (t.id == 119) v.text = std::to_wstring(start + r + 1);
            else v.text = std::to_wstring(t.id) + L":" + std::to_wstring(id);
            row->push_back(v);
        }
        // Every row has one cell more than the titles asked. Its colour holds the zero-based
        // position, 21 for the second row when start is 20, while title 119 shows 22.
        stTitleFetchData trailing;
        trailing.colour = static_cast<int>(start) + r;
        row->push_back(trailing);
        page->rows.push_back(row);
        page->ids.push_back(id);
        ++r;
    }
    // Counts the rows of this page only, not those of a longer list it might belong to.
    page->count = static_cast<std::uint32_t>(page->rows.size());
    return page;
}

// A page of `rows` rows, commodity ids from `firstId` + `start` in order.
inline std::shared_ptr<stQuoteListFetchData> makePage(const std::vector<stTitleDesc>& titles, int rows, unsigned start,
                                                      std::uint32_t firstId = 1000) {
    // With start 20 and 3 rows the default ids are 1020, 1021 and 1022, numbered 21 to 23. Zero or
    // negative rows give an empty page.
    std::vector<std::uint32_t> ids;
    for (int r = 0; r < rows; ++r) ids.push_back(firstId + start + static_cast<std::uint32_t>(r));
    return makePageOf(titles, ids, start);
}

}  // namespace qvquote::test
