/*
 * Holds the latest quote of each commodity in memory and mirrors the quotes of block members into
 * the t_quote table of the memory database. Answers enter through OnQuoteAnswer and SaveQuotes,
 * pushes through SavePushedQuotes; both merge records into _quotes under _mutex. FillQuoteTitles
 * turns those entries into display cells, then asks the network for newer quotes and notes in
 * _pushed_groups which group wanted which commodity, which SavePushedQuotes later reads. Outside
 * calls go through the replaceable _services. SQL and network requests run only after _mutex is
 * released, while commodity and exchange lookups and cell formatting run under it.
 */
#include "feedgate/managers/quote_data_mgr.h"

#include <charconv>
#include <set>
#include <sstream>
#include <type_traits>

#include "datahelpers/qvtime.h"
#include "datahelpers/titlevalue.h"
#include "feedgate/common/service_slot.h"
#include "feedgate/managers/column_values.h"
#include "feedgate/managers/commodity_data_mgr.h"
#include "feedgate/managers/display_format.h"
#include "feedgate/store/db_mgr.h"
#include "feedgate/store/static_data_mgr.h"
#include "feedgate/wire/channels/network_io.h"
#include "feedgate/wire/channels/quote_merge.h"
#include "qvutility.h"

namespace {

constexpr const char* kNestedTransaction = "cannot start a transaction within a transaction";

// A failed batch must not leave its transaction open: every later batch on
// the shared memory database would fail with kNestedTransaction.
void runQuoteBatch(const std::string& text, const char* operation) {
    // Declared outside the try so that the handler can still reach the connection and roll back. A
    // null operation suppresses the log line but not the rollback.
    fgstore::DbPtr db;
    try {
        db = CQuoteDataMgr::Instance().Services().memoryDb();
        if (!db) return;
        db->execScript(text);
    } catch (const std::exception& e) {
        if (operation) g_write_log(true, ".di.err", std::string(operation) + ", " + e.what() + ", " + text + "\r\n");
        if (db && db->inTransaction()) db->rollbackQuietly();
    }
}

// Reads the leading decimal number of a tag. Text after the digits is ignored, so "12abc" gives
// 12, while an empty, non-numeric or overflowing tag gives 0.
std::int64_t readTag(const std::string& tag) {
    std::int64_t value = 0;
    const auto [p, ec] = std::from_chars(tag.data(), tag.data() + tag.size(), value);
    return ec == std::errc() ? value : 0;
}

// A block tag naming a group whose members' quotes are kept in t_quote: a
// user block, or a cloud stock pool.
bool namesAGroup(const std::string& block_tag) {
    const int kind = GetIdKind(static_cast<std::uint32_t>(readTag(block_tag)));
    // An empty tag reads as id 0, and the emptiness test keeps it from passing as a kind 2 block
    // whatever kind GetIdKind gives to 0.
    return (!block_tag.empty() && kind == 2) || kind == 4 || kind == 5;
}

}  // namespace

// Builds the service set that connects the manager to the real managers, database and network.
// With a null network the request entries stay empty, which is why callers test them before use.
// The request lambdas keep the bare pointer, so the network must outlive the set.
QuoteMgrServices defaultQuoteMgrServices(NetworkIO* network) {
    QuoteMgrServices s;
    s.fetchCommodity = [](std::uint32_t id) { return CCommodityDataMgr::Instance().FetchCommodityData(id); };
    s.fetchExchange = [](std::uint32_t ex) { return CStaticDataMgr::Instance().FetchExchangeInfo(ex); };
    s.marketOf = GetMarketID;
    s.memoryDb = [] { return g_dbmgr.GetMemoryDB(); };
    // SEAM: the API frame's set_request_networkio_option is not readable
    // here yet; the option is on by default.
    s.requestOption = [] { return true; };
    s.quoteTitleValue = [](const stQuoteExt& q, int column) { return GetQuoteTitleValue(q, column); };
    s.formatString = FormatString;
    s.fetchTitles = [](const std::vector<stTitleDesc>& descs) { return CStaticDataMgr::Instance().FetchTitles(descs); };
    s.memberFlags = [](const std::vector<std::uint32_t>& ids) {
        return CStaticDataMgr::Instance().GetBlockMemberList(ids);
    };
    s.fillCommodityCells = [](const std::vector<stTitle>& titles, const stCommodity& commodity,
                              std::vector<stTitleFetchData>& cells) {
        // FetchCommodityTitleData works on shared vectors, so the cells are copied in and the
        // filled copy is assigned back. The caller's vector changes only if the call returns
        // normally.
        auto out = std::make_shared<std::vector<stTitleFetchData>>(cells);
        FetchCommodityTitleData(std::make_shared<std::vector<stTitle>>(titles), commodity, out);
        cells = *out;
    };
    s.modifyBlock = [](std::uint32_t block, const std::vector<std::uint32_t>& ids, int operation) {
        CStaticDataMgr::Instance().ModifyBlockCommodity(block, std::vector<unsigned>(ids.begin(), ids.end()),
                                                        static_cast<eModifyBlockType>(operation), 0xFFFFFFFFu);
    };
    s.now = [] { return time_t_to_qvtime(std::time(nullptr)); };
    s.buildQuoteListData = [](const std::vector<stTitle>& titles, const std::vector<std::uint32_t>& ids,
                              const std::string& tag, bool passive) { return BuildQuoteListData(titles, ids, tag, passive); };
    if (network) {
        // A group's tag goes with the request as its text too: the answer
        // carries only the text back, and from it the quotes are stored for
        // the group, its list is told, and the repeat is filed against the
        // group's subscription.
        // The same holds for the pushed form: without the tag, the pushed
        // quotes of a group's Shenzhen members never told the group.
        s.requestQuote = [network](int n, const std::uint32_t* ids, const std::int64_t* times, const std::string& tag,
                                   bool repeat) { return network->RequestQuoteData(n, ids, times, tag, tag, repeat); };
        s.requestQuotePush = [network](int n, const std::uint32_t* ids, const std::int64_t* times,
                                       const std::string& tag) {
            return network->RequestQuotePushData(n, ids, times, tag, tag);
        };
        s.requestQuoteSort = [network](std::uint16_t market, const SortPageKey& k, std::int64_t time,
                                       bool subscribe) {
            return network->RequestQuoteSortData(market, k.block_id, k.title_id, k.direction, k.start_pos, k.rows,
                                                 k.cid, time, "", subscribe);
        };
        s.requestShortQuoteSort = [network](std::uint16_t market, const SortPageKey& k, std::int64_t time,
                                            bool subscribe) {
            return network->RequestQuoteSortExData(market, k.block_id, k.title_id, k.direction, k.start_pos, k.rows,
                                                   k.cid, time, "", subscribe);
        };
        s.requestFullSort = [network](std::uint16_t market, std::uint32_t block, std::int32_t rows, std::int64_t time,
                                      bool subscribe) {
            // The request takes six row counts, and all six get the same number here.
            const std::int32_t per[6] = {rows, rows, rows, rows, rows, rows};
            return network->RequestFullSortData(market, block, per, time, "", subscribe);
        };
    }
    return s;
}

// Renders one quote as a complete statement ending in a semicolon, so that callers can join
// several into one script. The values carry no column names: their order must match the columns of
// t_quote exactly, and a change to the table has to be made here too.
std::string MakeQuoteInsertSql(const stQuoteExt& e) {
    const stQuote_T& q = e.quote;
    std::ostringstream s;
    // "or replace": t_quote keys on commodity_id, and a later answer must
    // refresh the row rather than fail the whole batch.
    s << "insert or replace into t_quote values(" << q.cid << ',' << q.time << ',' << q.last << ',' << q.volume << ','
      << q.amount << ',' << q.open_interest << ',' << q.last_close << ',' << q.open << ',' << q.high << ',' << q.low;
    // By index, not by range or std::size: the packed record's arrays may be
    // misaligned for the references and pointers those take.
    constexpr std::size_t kLevels = std::extent_v<decltype(stQuote_T::buy_price)>;
    for (std::size_t level = 0; level < kLevels; ++level) s << ',' << q.buy_price[level];
    for (std::size_t level = 0; level < kLevels; ++level) s << ',' << q.sell_price[level];
    for (std::size_t level = 0; level < kLevels; ++level) s << ',' << q.buy_volume[level];
    for (std::size_t level = 0; level < kLevels; ++level) s << ',' << q.sell_volume[level];
    s << ',' << q.in_volume << ',' << q.out_volume << ',' << static_cast<std::uint64_t>(q.last_volume) << ','
      << q.settle << ',' << q.open_volume << ',' << q.last << ',' << q.deal_count << ',' << q.income_rate << ','
      << e.entrust_ratio << ',' << e.entrust_difference << ',' << q.increase_speed << ',' << e.projected_volume
      << ");";
    return s.str();
}

// Gives each listed commodity without a row in t_quote a blank one, so that joins on the table
// find it. Ids are de-duplicated first: for 5, 5, 7 where 5 already has a row, only 7 is inserted.
void InitMemoryDBQuote(const std::vector<std::uint32_t>& ids) {
    std::set<std::uint32_t> missing(ids.begin(), ids.end());
    if (missing.empty()) return;
    std::string query = "select commodity_id from t_quote where commodity_id in(";
    bool first = true;
    for (auto id : missing) {
        // Appended piece by piece: g++ 12 misreads a joined temporary as an
        // overlapping copy.
        if (!first) query += ',';
        query += std::to_string(id);
        first = false;
    }
    query += ");";
    try {
        auto db = CQuoteDataMgr::Instance().Services().memoryDb();
        if (!db) return;
        // Ids that already have a row are struck off. This matters because the insert replaces
        // existing rows, and a blank one would wipe out a stored quote.
        auto st = db->prepare(query);
        while (st.step()) missing.erase(static_cast<std::uint32_t>(st.getInt64(0)));
    } catch (const std::exception& e) {
        g_write_log(true, ".di.err", std::string("InitMemoryDBQuote, ") + e.what() + ", " + query + "\r\n");
        // When the query fails it is unknown which rows exist, so nothing is inserted rather than
        // risk blanking real quotes.
        return;
    }
    if (missing.empty()) return;
    std::string batch = "begin;";
    for (auto id : missing) {
        stQuoteExt row;
        row.quote.cid = id;
        batch += MakeQuoteInsertSql(row);
    }
    batch += "commit;";
    runQuoteBatch(batch, "InitMemoryDBQuote");
}

CQuoteDataMgr& CQuoteDataMgr::Instance() { return feedgate::ServiceSlot<CQuoteDataMgr>::Get(); }

CQuoteDataMgr::CQuoteDataMgr() : _services(defaultQuoteMgrServices()) { _data_type = 2; }

// Empties the caches one after another, releasing each lock before taking the next, so no two are
// held together. Dropping _pushed_groups also means that later pushes are merged in memory only,
// until FillQuoteTitles registers their groups again.
void CQuoteDataMgr::Reset() {
    {
        GuardedLock<qvmutex> lock(_mutex);
        _quotes.clear();
        _pushed_groups.clear();
    }
    {
        GuardedLock<qvmutex> lock(_page_mutex);
        _pages.clear();
    }
    GuardedLock<qvmutex> lock(_fullsort_mutex);
    _full_sorts.clear();
}

// Returns the entry, creating a default one for an unknown id. The caller holds _mutex and must
// not keep the reference after releasing it.
stQuoteExt& CQuoteDataMgr::entryLocked(std::uint32_t id) { return _quotes[id]; }

void CQuoteDataMgr::mergeLocked(const stQuote_T& record) {
    stQuoteExt& entry = entryLocked(record.cid);
    // The commodity and its exchange are looked up before the merge, so MergeQuote receives an
    // entry that already has them. An unknown commodity, null or with id 0, is not stored, so the
    // next record for the same id tries again. Once found, it is not looked up again here.
    if (!entry.commodity) {
        auto commodity = _services.fetchCommodity ? _services.fetchCommodity(record.cid) : nullptr;
        if (commodity && commodity->id != 0) {
            entry.commodity = commodity;
            auto exchange = _services.fetchExchange ? _services.fetchExchange(commodity->exchange) : nullptr;
            if (exchange) entry.exchange = exchange;
        }
    }
    MergeQuote(record, entry);
}

// Does the same as mergeLocked for the short record form: the caller holds _mutex, and the
// commodity is resolved before the merge.
void CQuoteDataMgr::mergeShortLocked(const feedgate::wire::ShortQt& record) {
    stQuoteExt& entry = entryLocked(static_cast<std::uint32_t>(record.cid));
    if (!entry.commodity) {
        auto commodity = _services.fetchCommodity ? _services.fetchCommodity(record.cid) : nullptr;
        if (commodity && commodity->id != 0) {
            entry.commodity = commodity;
            auto exchange = _services.fetchExchange ? _services.fetchExchange(commodity->exchange) : nullptr;
            if (exchange) entry.exchange = exchange;
        }
    }
    MergeShortQuote(record, entry);
}

void CQuoteDataMgr::SaveQuotes(const stQuote_T* records, int count, const std::string& block_tag) {
    // Bad input becomes an empty answer instead of an early return, because a group's missing rows
    // must still be filled in below even when no quotes came.
    if (!records || count < 0) count = 0;
    std::string batch;
    {
        GuardedLock<qvmutex> lock(_mutex);
        for (int i = 0; i < count; ++i) mergeLocked(records[i]);
        // For any other tag the quotes live in memory only, and the database is left alone.
        if (!namesAGroup(block_tag)) return;
        if (count > 0) {
            batch = "begin;";
            // The rows are built from the merged entries, not from the raw records, so they also
            // carry the values that the merge derives. The text is made under the lock and run
            // after it, which keeps database work from blocking other users of _quotes.
            for (int i = 0; i < count; ++i) batch += MakeQuoteInsertSql(_quotes[records[i].cid]);
            batch += "commit;";
        }
    }
    if (!batch.empty()) runQuoteBatch(batch, nullptr);

    const auto tag = static_cast<std::uint32_t>(readTag(block_tag));
    // Block members are stored under the tag value plus 0x30000, so a tag value of 5 would be
    // looked up as 196613.
    const std::uint32_t number = tag + 0x30000u;
    std::vector<std::uint32_t> lacking;
    try {
        auto db = _services.memoryDb ? _services.memoryDb() : nullptr;
        if (!db) return;
        // The left join keeps members that have no partner in t_quote, and the null test selects
        // just those. It runs after the batch above, so members whose quotes were just written are
        // not listed.
        auto st = db->prepare(
            "select a.fld_ID,b.commodity_id from client.block_code_info a left join t_quote b on a.fld_ID = "
            "b.commodity_id where a.fld_Blockid = ? and b.commodity_id is null;",
            {static_cast<std::int64_t>(number)});
        while (st.step())
            if (st.getInt64(1) == 0) lacking.push_back(static_cast<std::uint32_t>(st.getInt64(0)));
    } catch (const std::exception& e) {
        g_write_log(true, ".di.err", std::string("CQuoteDataMgr::SaveQuotes, ") + e.what() + "\r\n");
    }
    // Ids collected before a failure are still handed on. That does no harm, since
    // InitMemoryDBQuote checks again which rows exist.
    if (!lacking.empty()) InitMemoryDBQuote(lacking);
}

// Merges pushed quotes and returns the tags of the groups to be told, ascending and without
// repeats. If commodity 10 was asked for by group 7 and commodity 11 by groups 7 and 9, a push of
// both returns 7 and 9.
std::vector<std::uint32_t> CQuoteDataMgr::SavePushedQuotes(const stQuote_T* records, int count) {
    if (!records || count < 0) count = 0;
    std::set<std::uint32_t> groups;
    std::string batch;
    {
        GuardedLock<qvmutex> lock(_mutex);
        for (int i = 0; i < count; ++i) {
            mergeLocked(records[i]);
            const auto id = static_cast<std::uint32_t>(records[i].cid);
            const auto asked = _pushed_groups.find(id);
            // A commodity that no group asked for is merged in memory but gets no table row and
            // tells nobody.
            if (asked == _pushed_groups.end()) continue;
            groups.insert(asked->second.begin(), asked->second.end());
            batch += MakeQuoteInsertSql(_quotes[id]);
        }
    }
    // The transaction is wrapped around the rows only when there are some, so a push without group
    // members never touches the database.
    if (!batch.empty()) runQuoteBatch("begin;" + batch + "commit;", nullptr);
    return {groups.begin(), groups.end()};
}

// Stores an answer and then files the repeat request with the ids and times of the items. Pushed
// data files no repeat. The saving comes first, so a later answer always merges into entries that
// hold this one.
void CQuoteDataMgr::OnQuoteAnswer(const feedgate::wire::QlReq* items, int item_count, const stQuote_T* records,
                                  int count, const std::string& block_tag, bool pushed) {
    SaveQuotes(records, count, block_tag);
    if (!requestOption() || pushed || !items || item_count <= 0 || !_services.requestQuote) return;
    std::vector<std::uint32_t> ids;
    std::vector<std::int64_t> times;
    for (int i = 0; i < item_count; ++i) {
        ids.push_back(static_cast<std::uint32_t>(items[i].cid));
        times.push_back(static_cast<std::int64_t>(items[i].time));  // a copy: the packed field may be misaligned
    }
    // The pointers lead into local vectors and are valid only during the call.
    _services.requestQuote(item_count, ids.data(), times.data(), block_tag, true);
}

void CQuoteDataMgr::FillQuoteTitles(const std::vector<stTitle>& titles, const std::vector<stCommodity>& commodities,
                                    stQuoteListFetchData& list, const std::string& block_tag, bool passive) {
    // One time per commodity, at the same index. Rows that are missing or empty add a 0, because
    // skipping them would pair later commodities with the wrong time in the requests below.
    std::vector<std::int64_t> times;
    {
        GuardedLock<qvmutex> lock(_mutex);
        for (std::size_t j = 0; j < commodities.size(); ++j) {
            const auto row = j < list.rows.size() ? list.rows[j] : nullptr;
            if (!row || row->empty()) {
                times.push_back(0);
                continue;
            }
            const stQuoteExt& quote = entryLocked(commodities[j].id);
            times.push_back(static_cast<std::int64_t>(quote.quote.time));
            for (std::size_t c = 0; c < titles.size() && c < row->size(); ++c) {
                const stTitle& title = titles[c];
                // Only columns of kind 2 and 4 come from the quote; cells of other kinds keep what
                // they already hold.
                if (title.kind != 2 && title.kind != 4) continue;
                stTitleFetchData& cell = (*row)[c];
                const double value = _services.quoteTitleValue ? _services.quoteTitleValue(quote, title.id) : 0;
                if (_services.formatString)
                    cell.text = _services.formatString(value, commodities[j].type, title.format,
                                                       commodities[j].scale, title.id);
                // Columns past the change-flag table have no flag: unchanged, equal.
                const std::uint8_t flag =
                    title.id >= 0 && title.id < kQuoteChangeFlagCount ? quote.change_flags[title.id] : 0;
                // One flag byte holds both facts: a bit for whether the value changed and a field
                // for its direction. Direction 0 takes the equal colour, 2 the up colour and
                // anything else the down colour.
                cell.changed = (flag & kChangeFlagChanged) != 0;
                cell.direction = (flag & kChangeFlagDirectionMask) >> kChangeFlagDirectionShift;
                cell.colour = cell.direction == 0   ? title.equal_colour
                              : cell.direction == 2 ? title.up_colour
                                                    : title.down_colour;
            }
        }
    }
    // Passive filling only shows what is cached. Beyond this point the work is about asking for
    // newer quotes, with the times read under the lock above.
    if (!requestOption() || passive) return;
    std::vector<std::uint32_t> pull_ids, push_ids;
    std::vector<std::int64_t> pull_times, push_times;
    for (std::size_t j = 0; j < commodities.size(); ++j) {
        const std::uint32_t id = commodities[j].id;
        // Placeholder ids are left out together with their times, so the id and time lists stay
        // parallel.
        if (id == 0 || id == 0xFFFFFFFFu) continue;
        // Commodities of market 2 are requested in the pushed form, the rest by ordinary pull, so
        // one list can lead to two requests.
        const bool push = marketOf(id) == 2;
        (push ? push_ids : pull_ids).push_back(id);
        (push ? push_times : pull_times).push_back(times[j]);
    }
    if (!pull_ids.empty() && _services.requestQuote)
        _services.requestQuote(static_cast<int>(pull_ids.size()), pull_ids.data(), pull_times.data(), block_tag,
                               false);
    if (!push_ids.empty() && _services.requestQuotePush) {
        // The server pushes these quotes on its own from now on, naming
        // only the commodities: remember which group asked for them.
        if (namesAGroup(block_tag)) {
            const auto tag = static_cast<std::uint32_t>(readTag(block_tag));
            // Registered before the request goes out, so that a push arriving at once already
            // finds its group. The lock ends with this block, and the request is made without it.
            GuardedLock<qvmutex> lock(_mutex);
            for (const std::uint32_t id : push_ids) _pushed_groups[id].insert(tag);
        }
        _services.requestQuotePush(static_cast<int>(push_ids.size()), push_ids.data(), push_times.data(), block_tag);
    }
}

// Returns a copy, so the caller can read it without the lock while merges go on. The result is
// never null: an unknown id yields a default entry, which also stays in _quotes.
std::shared_ptr<stQuoteExt> CQuoteDataMgr::FetchQuote(std::uint32_t id) {
    GuardedLock<qvmutex> lock(_mutex);
    return std::make_shared<stQuoteExt>(entryLocked(id));
}

// The result has one record per requested id, in the same order and with repeats kept, so callers
// can match the two by index.
std::shared_ptr<std::vector<stQuote_T>> CQuoteDataMgr::FetchQuotes(const std::vector<std::uint32_t>& ids) {
    auto result = std::make_shared<std::vector<stQuote_T>>();
    result->reserve(ids.size());
    GuardedLock<qvmutex> lock(_mutex);
    for (auto id : ids) {
        result->push_back(entryLocked(id).quote);
        // An entry that never received a quote has no id of its own. It is set in the returned
        // copy only, so the caller can still tell whose blank record it is.
        if (result->back().cid == 0) result->back().cid = id;
    }
    return result;
}

// Drops the cached quotes of one market, for instance before a new day's data. Table rows and
// _pushed_groups are left alone, so later pushes still reach their groups.
void CQuoteDataMgr::ClearMarket(std::uint16_t market) {
    GuardedLock<qvmutex> lock(_mutex);
    for (auto it = _quotes.begin(); it != _quotes.end();) {
        auto commodity = _services.fetchCommodity ? _services.fetchCommodity(it->first) : nullptr;
        // The id comparison rejects the id 0 record that stands for an unknown commodity. Quotes
        // whose commodity cannot be resolved therefore stay, whichever market is cleared.
        if (commodity && commodity->id == it->first && commodity->market == market)
            it = _quotes.erase(it);
        else
            ++it;
    }
}
