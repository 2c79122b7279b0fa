#pragma once
// CQuoteDataMgr: the data service's keeper of real-time quotes. It holds the
// latest quote of every commodity asked for or answered, the server-sorted
// pages of blocks (kind 3) and the full sorts of market blocks (kind 9), and
// writes the quotes of user-block and cloud-pool members into the memory
// table t_quote so that those blocks can be sorted with SQL.
//
// Threads and locks: the answer operations run on the network IO's threads
// (inside g_criticalsection), the fetches on the host's calling threads. The
// base lock (_mutex) guards the quote cache; _page_mutex the page map and
// _fullsort_mutex the full-sort map. No operation holds the base lock
// together with either of the other two. Memory-database writes run outside
// every manager lock.
//
// Neighbours (commodity manager, formatting, column assembly, the network IO
// manager, the API's request option) are reached through QuoteMgrServices so
// that each can be installed when it exists; until then the defaults below
// stand in.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "feedgate/api/quote_records.h"
#include "feedgate/api/title_records.h"
#include "feedgate/managers/data_mgr_base.h"
#include "feedgate/managers/sort_pages.h"
#include "feedgate/store/database.h"
#include "platform/system/hook_table.h"

class NetworkIO;

struct QuoteMgrServices {
    // FetchCommodityData for one id; a record with id 0 means unknown.
    std::function<std::shared_ptr<stCommodity>(std::uint32_t)> fetchCommodity;
    // CStaticDataMgr::FetchExchangeInfo.
    std::function<std::shared_ptr<stExchangeInfo>(std::uint32_t)> fetchExchange;
    // GetMarketID: the market number of a commodity or block id.
    std::function<std::uint16_t(std::uint32_t)> marketOf;
    // The memory database holding t_quote (sees "client" and "cloud").
    std::function<fgstore::DbPtr()> memoryDb;
    // The process-wide request option of set_request_networkio_option.
    std::function<bool()> requestOption;
    // GetQuoteTitleValue and FormatString.
    std::function<double(const stQuoteExt&, int)> quoteTitleValue;
    std::function<std::wstring(double, std::int32_t, std::int32_t, std::uint32_t, std::int32_t)> formatString;
    // Request builders of the network IO's attend list. Absent: nothing is sent.
    std::function<int(int, const std::uint32_t*, const std::int64_t*, const std::string& tag, bool repeat)> requestQuote;
    std::function<int(int, const std::uint32_t*, const std::int64_t*, const std::string& tag)> requestQuotePush;
    // The sort requests: `subscribe` clear for a fetch's one-off request, set
    // for the follow-up of a pulled answer, which then goes out as the
    // block's subscription (sent only while the block is attended, at the
    // channel's interval) rather than as another one-off request: a one-off
    // answered by another one-off would ask the server again and again for
    // as long as the process runs, a board shown or not.
    std::function<int(std::uint16_t market, const SortPageKey& key, std::int64_t time, bool subscribe)>
        requestQuoteSort;
    std::function<int(std::uint16_t market, const SortPageKey& key, std::int64_t time, bool subscribe)>
        requestShortQuoteSort;
    std::function<int(std::uint16_t market, std::uint32_t block, std::int32_t rows, std::int64_t time, bool subscribe)>
        requestFullSort;
    // Server-sorted pages and full sort.
    std::function<std::shared_ptr<std::vector<stTitle>>(const std::vector<stTitleDesc>&)> fetchTitles;
    // The column value assembly (BuildQuoteListData): titles, ids, block tag, passive.
    std::function<std::shared_ptr<stQuoteListFetchData>(const std::vector<stTitle>&, const std::vector<std::uint32_t>&,
                                                        const std::string&, bool)>
        buildQuoteListData;
    // FetchCommodityTitleData: fills the commodity-attribute cells of a row.
    std::function<void(const std::vector<stTitle>&, const stCommodity&, std::vector<stTitleFetchData>&)>
        fillCommodityCells;
    // CStaticDataMgr::GetBlockMemberList: custom-block membership per id.
    std::function<std::vector<bool>(const std::vector<std::uint32_t>&)> memberFlags;
    // ModifyBlockCommodity on a ranking block (operation 2 empties, 0 appends).
    std::function<void(std::uint32_t block, const std::vector<std::uint32_t>& ids, int operation)> modifyBlock;
    // The current time as a decimal timestamp.
    std::function<std::uint64_t()> now;
    // Who fills each entry, for the data service's list of empty ones.
    template <class Visit>
    static constexpr void forEachMember(Visit&& visit) {
        using enum plat::hooks::Filler;
        visit("fetchCommodity", &QuoteMgrServices::fetchCommodity, root);
        visit("fetchExchange", &QuoteMgrServices::fetchExchange, root);
        visit("marketOf", &QuoteMgrServices::marketOf, root);
        visit("memoryDb", &QuoteMgrServices::memoryDb, root);
        visit("requestOption", &QuoteMgrServices::requestOption, root);
        visit("quoteTitleValue", &QuoteMgrServices::quoteTitleValue, root);
        visit("formatString", &QuoteMgrServices::formatString, root);
        visit("requestQuote", &QuoteMgrServices::requestQuote, root);
        visit("requestQuotePush", &QuoteMgrServices::requestQuotePush, root);
        visit("requestQuoteSort", &QuoteMgrServices::requestQuoteSort, root);
        visit("requestShortQuoteSort", &QuoteMgrServices::requestShortQuoteSort, root);
        visit("requestFullSort", &QuoteMgrServices::requestFullSort, root);
        visit("fetchTitles", &QuoteMgrServices::fetchTitles, root);
        visit("buildQuoteListData", &QuoteMgrServices::buildQuoteListData, root);
        visit("fillCommodityCells", &QuoteMgrServices::fillCommodityCells, root);
        visit("memberFlags", &QuoteMgrServices::memberFlags, root);
        visit("modifyBlock", &QuoteMgrServices::modifyBlock, root);
        visit("now", &QuoteMgrServices::now, root);
    }
};
static_assert(plat::hooks::namesEveryMember<QuoteMgrServices>());

// The services of a running data service. With a network IO the request
// builders go to it; without, no request is sent.
QuoteMgrServices defaultQuoteMgrServices(NetworkIO* network = nullptr);

// "insert into t_quote values(...);" of one cached quote (42 columns).
std::string MakeQuoteInsertSql(const stQuoteExt& quote);
// Default t_quote rows for the ids that have none yet.
void InitMemoryDBQuote(const std::vector<std::uint32_t>& ids);

class CQuoteDataMgr : public CDataMgrBase {
public:
    static CQuoteDataMgr& Instance();
    CQuoteDataMgr();
    ~CQuoteDataMgr() override = default;

    // Install before the first call; read without a lock.
    void SetServices(QuoteMgrServices services) { _services = std::move(services); }
    const QuoteMgrServices& Services() const { return _services; }

    // ---- Quotes --------------------------------------------------------
    void SaveQuotes(const stQuote_T* records, int count, const std::string& block_tag);
    void OnQuoteAnswer(const feedgate::wire::QlReq* items, int item_count, const stQuote_T* records, int count,
                       const std::string& block_tag, bool pushed);
    // Stores quotes the server pushed on its own: a push names only
    // commodities, so the rows of the groups (user blocks, cloud stock
    // pools) whose members' pushes were asked for are written here too.
    // Returns those groups, to be told.
    std::vector<std::uint32_t> SavePushedQuotes(const stQuote_T* records, int count);
    void FillQuoteTitles(const std::vector<stTitle>& titles, const std::vector<stCommodity>& commodities,
                         stQuoteListFetchData& list, const std::string& block_tag, bool passive);
    std::shared_ptr<stQuoteExt> FetchQuote(std::uint32_t id);
    std::shared_ptr<std::vector<stQuote_T>> FetchQuotes(const std::vector<std::uint32_t>& ids);
    void ClearMarket(std::uint16_t market);
    // Drops every buffer (tests, a host that restarts the service).
    void Reset();

    // ---- Server-sorted pages and full sort (sort_pages.cpp) -------------
    void SaveSortPage(const SortPageKey& key, const feedgate::wire::QsBody& answer);
    void SaveShortSortPage(const SortPageKey& key, const feedgate::wire::ShortQsBody& answer);
    void OnSortAnswer(const SortPageKey& key, const feedgate::wire::QsBody& answer, bool pushed);
    void OnShortSortAnswer(const SortPageKey& key, const feedgate::wire::ShortQsBody& answer, bool pushed);
    void SaveFullSort(const std::vector<feedgate::wire::FsResp>& groups, std::uint32_t block, int group_count);
    void OnFullSortAnswer(std::uint32_t block, const std::vector<feedgate::wire::FsResp>& groups, int group_count,
                          bool pushed);
    std::shared_ptr<stQuoteListFetchData> FetchSortPage(const std::vector<stTitleDesc>& descs, std::uint32_t block,
                                                        eTitleID_T column, std::uint32_t direction,
                                                        std::uint32_t commodity, std::uint32_t start,
                                                        std::int32_t rows, bool passive);
    std::shared_ptr<stQuoteListFetchData> FetchFullSortList(const std::vector<stTitleDesc>& descs,
                                                            std::uint32_t block, bool passive);
    std::shared_ptr<std::vector<stFullSort_T>> FetchFullSortRecords(std::uint32_t block);

    // Signal pairs of the quote sort (kind 3) and the full sort (kind 9).
    boost::signals2::connection SortPullRegister(const DataArrivalSlot& s) { return _sort_pull_signal.connect(s); }
    boost::signals2::connection SortPushRegister(const DataArrivalSlot& s) { return _sort_push_signal.connect(s); }
    boost::signals2::connection FullSortPullRegister(const DataArrivalSlot& s) { return _fullsort_pull_signal.connect(s); }
    boost::signals2::connection FullSortPushRegister(const DataArrivalSlot& s) { return _fullsort_push_signal.connect(s); }

    signal8 _sort_push_signal;
    signal8 _sort_pull_signal;
    signal8 _fullsort_push_signal;
    signal8 _fullsort_pull_signal;

private:
    // REQUIRES: _mutex held.
    stQuoteExt& entryLocked(std::uint32_t id);
    // Step 1 of SaveQuotes for one record. REQUIRES: _mutex held.
    void mergeLocked(const stQuote_T& record);
    void mergeShortLocked(const feedgate::wire::ShortQt& record);
    bool requestOption() const { return !_services.requestOption || _services.requestOption(); }
    std::uint16_t marketOf(std::uint32_t id) const { return _services.marketOf ? _services.marketOf(id) : 0; }

    std::map<std::uint32_t, stQuoteExt> _quotes;
    // Commodity id -> the groups that asked for its pushed quotes.
    std::map<std::uint32_t, std::set<std::uint32_t>> _pushed_groups;
    std::map<std::uint32_t, FullSortEntry> _full_sorts;
    std::map<SortPageKey, SortPage, SortPageKeyLess> _pages;
    qvmutex _fullsort_mutex;
    qvmutex _page_mutex;
    QuoteMgrServices _services;
};
