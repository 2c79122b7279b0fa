// Server-sorted pages (kind 3) and full sorts (kind 9) of CQuoteDataMgr.

#include "feedgate/managers/sort_pages.h"

#include "feedgate/managers/quote_data_mgr.h"
#include "feedgate/managers/quote_list.h"
#include "feedgate/wire/channels/quote_merge.h"

namespace fw = feedgate::wire;

bool SortPageKeyLess::operator()(const SortPageKey& a, const SortPageKey& b) const { return SortKeyLess(a, b); }

// The normalising steps decide which requests meet on one page: any nonzero direction becomes 1
// and the top bit of the start position is dropped. Direction 7 with start 0x80000005 gives the
// same key as direction 1 with start 5.
SortPageKey MakeSortPageKey(std::uint32_t block, std::int32_t column, std::uint32_t direction, std::uint32_t start,
                            std::int32_t rows, std::uint32_t commodity) {
    SortPageKey key;
    key.block_id = block;
    key.title_id = column;
    key.direction = direction != 0 ? 1 : 0;
    key.start_pos = start & 0x7FFFFFFFu;
    key.rows = rows;
    key.cid = static_cast<std::int32_t>(commodity);
    key.time = 0;
    return key;
}

// Feeds the quote table first and then replaces the page, each step under its own lock. An empty
// answer leaves the page stored before.
void CQuoteDataMgr::SaveSortPage(const SortPageKey& key, const fw::QsBody& answer) {
    if (answer.items.empty()) return;
    {
        // The inner scope releases _mutex before _page_mutex is taken, so this method never holds
        // both. Between the two scopes a reader can meet the new quotes together with the old
        // page.
        GuardedLock<qvmutex> lock(_mutex);
        // A record with time 0 is kept out of the quote table but still gets its entry in the page
        // below.
        for (const auto& record : answer.items)
            if (record.time != 0) mergeLocked(record);
    }
    GuardedLock<qvmutex> lock(_page_mutex);
    SortPage& page = _pages[key];
    page.entries.clear();
    // Both times start as the answer's head time; FetchSortPage later overwrites last_access from
    // the service clock and leaves answer_time alone.
    page.last_access = page.answer_time = static_cast<std::uint64_t>(answer.head.time);
    for (const auto& record : answer.items)
        page.entries.emplace_back(record.cid, static_cast<std::uint32_t>(record.rank));
}

// The same two steps for the short record form. It writes to the same _pages map, so a short and a
// full answer under equal keys replace each other.
void CQuoteDataMgr::SaveShortSortPage(const SortPageKey& key, const fw::ShortQsBody& answer) {
    if (answer.items.empty()) return;
    {
        GuardedLock<qvmutex> lock(_mutex);
        for (const auto& record : answer.items)
            if (record.time != 0) mergeShortLocked(record);
    }
    GuardedLock<qvmutex> lock(_page_mutex);
    SortPage& page = _pages[key];
    page.entries.clear();
    page.last_access = page.answer_time = static_cast<std::uint64_t>(answer.head.time);
    for (const auto& record : answer.items)
        page.entries.emplace_back(static_cast<std::uint32_t>(record.cid), static_cast<std::uint32_t>(record.rank));
}

// The follow-up request goes out after an empty answer too, but not after a pushed one. It ends
// with true where FetchSortPage passes false.
void CQuoteDataMgr::OnSortAnswer(const SortPageKey& key, const fw::QsBody& answer, bool pushed) {
    if (!answer.items.empty()) SaveSortPage(key, answer);
    if (requestOption() && !pushed && _services.requestQuoteSort)
        _services.requestQuoteSort(marketOf(key.block_id), key, key.time, true);
}

void CQuoteDataMgr::OnShortSortAnswer(const SortPageKey& key, const fw::ShortQsBody& answer, bool pushed) {
    if (!answer.items.empty()) SaveShortSortPage(key, answer);
    if (requestOption() && !pushed && _services.requestShortQuoteSort)
        _services.requestShortQuoteSort(marketOf(key.block_id), key, key.time, true);
}

// Answers at once from the stored page and then, unless passive, sends a request for the same key.
// The result is never null: without a page, titles or a list builder it is an empty list. Ids and
// places are copied out under the lock so that the title, row and request services run without it.
std::shared_ptr<stQuoteListFetchData> CQuoteDataMgr::FetchSortPage(const std::vector<stTitleDesc>& descs,
                                                                   std::uint32_t block, eTitleID_T column,
                                                                   std::uint32_t direction, std::uint32_t commodity,
                                                                   std::uint32_t start, std::int32_t rows,
                                                                   bool passive) {
    auto result = std::make_shared<stQuoteListFetchData>();
    const SortPageKey key = MakeSortPageKey(block, column, direction, start, rows, commodity);
    std::vector<std::uint32_t> ids;
    std::vector<std::uint32_t> places;
    // Stays 0 if no page is stored, and goes out as 0 with the request at the end.
    std::uint64_t answer_time = 0;
    {
        GuardedLock<qvmutex> lock(_page_mutex);
        auto it = _pages.find(key);
        if (it != _pages.end()) {
            // The key ignores the size of rows, so a page stored for 50 rows can also serve a
            // request for 20 and has to be cut here. Widening to 64 bits before negating keeps the
            // lowest 32-bit value from overflowing; -20 gives 20.
            const std::size_t wanted = rows < 0 ? -static_cast<std::int64_t>(rows) : rows;
            for (const auto& [id, place] : it->second.entries) {
                if (ids.size() >= wanted) break;
                // Entries with id 0 do not count towards the wanted rows. Both lists grow
                // together, so index j means the same entry in each.
                if (id == 0) continue;
                ids.push_back(id);
                places.push_back(place);
            }
            answer_time = it->second.answer_time;
            if (_services.now) it->second.last_access = _services.now();
        }
    }
    if (!ids.empty() && _services.fetchTitles) {
        auto titles = _services.fetchTitles(descs);
        if (titles && _services.buildQuoteListData) {
            if (auto built = _services.buildQuoteListData(*titles, ids, "", true)) result = built;
        }
        const auto flags = _services.memberFlags ? _services.memberFlags(ids) : std::vector<bool>(ids.size(), false);
        for (std::size_t j = 0; j < result->rows.size() && j < ids.size(); ++j) {
            auto& row = result->rows[j];
            // A row without cells stays empty: it gets neither a place text nor the trailing
            // value.
            if (!row || row->empty()) continue;
            // Column 119 shows the place counted from 1, so stored place 0 is formatted as 1.0.
            for (std::size_t c = 0; c < descs.size() && c < row->size(); ++c)
                if (descs[c].id == 119 && _services.formatString)
                    (*row)[c].text = _services.formatString(places[j] + 1.0, 0, 11, 1, 119);
            // The trailing value carries the row's place in the sorted list.
            stTitleFetchData extra;
            // Here changed is borrowed for the member flag and colour for the place; neither has
            // its usual cell meaning.
            extra.changed = j < flags.size() && flags[j];
            extra.colour = static_cast<std::int32_t>(places[j]);
            row->push_back(extra);
        }
    }
    if (requestOption() && !passive && _services.requestQuoteSort)
        _services.requestQuoteSort(marketOf(block), key, static_cast<std::int64_t>(answer_time), false);
    return result;
}

// Flattens the groups into one record list with a parallel list of places, then refills the
// ranking blocks. _fullsort_mutex stays held to the end, so modifyBlock runs with the lock taken.
void CQuoteDataMgr::SaveFullSort(const std::vector<fw::FsResp>& groups, std::uint32_t block, int group_count) {
    GuardedLock<qvmutex> lock(_fullsort_mutex);
    FullSortEntry& entry = _full_sorts[block];
    auto records = std::make_shared<std::vector<stFullSort_T>>();
    std::vector<std::pair<int, int>> places;
    // A negative count means no groups, and one above the vector's size is cut to it: 6 with four
    // groups gives 4.
    const std::size_t n = group_count < 0 ? 0 : std::min<std::size_t>(group_count, groups.size());
    for (std::size_t g = 0; g < n; ++g) {
        records->insert(records->end(), groups[g].items.begin(), groups[g].items.end());
        // With full groups of eight this is place / 8 over the whole answer.
        const int ranking = static_cast<int>(std::min<std::size_t>(g, 5));
        // With groups of 3 and 8 records, record 3 gets (1, 0), though 3 / 8 would put it in
        // ranking 0.
        for (std::size_t k = 0; k < groups[g].items.size(); ++k) places.emplace_back(ranking, static_cast<int>(k));
    }
    entry.records = records;
    entry.places = places;
    // The first group's time stands for the whole answer. With no groups the records are emptied
    // while the former time stays.
    if (n > 0) entry.answer_time = static_cast<std::uint64_t>(groups[0].time);
    if (!_services.modifyBlock) return;
    // All six blocks get an empty-list call before the first record is passed on, so rankings
    // without records are covered too. Block ids count rankings from 1, places from 0: ranking 0
    // of block 1 is 0x158007.
    for (int i = 1; i <= 6; ++i) _services.modifyBlock(RankingBlockId(block, i), {}, 2);
    for (std::size_t k = 0; k < records->size(); ++k)
        _services.modifyBlock(RankingBlockId(block, places[k].first + 1), {(*records)[k].cid}, 0);
}

// Unlike OnSortAnswer, this also saves an empty answer, which clears the block's stored records.
void CQuoteDataMgr::OnFullSortAnswer(std::uint32_t block, const std::vector<fw::FsResp>& groups, int group_count,
                                     bool pushed) {
    SaveFullSort(groups, block, group_count);
    if (requestOption() && !pushed && _services.requestFullSort)
        _services.requestFullSort(marketOf(block), block, kFullSortRows, 0, true);
}

// Builds one row per stored record, in answer order. Column 118 is a placeholder that takes on the
// sort column of the record's ranking, so titles are fetched again for each record. The title,
// commodity and format services run under _fullsort_mutex here; the final request does not.
std::shared_ptr<stQuoteListFetchData> CQuoteDataMgr::FetchFullSortList(const std::vector<stTitleDesc>& descs,
                                                                       std::uint32_t block, bool passive) {
    auto result = std::make_shared<stQuoteListFetchData>();
    std::uint64_t answer_time = 0;
    {
        GuardedLock<qvmutex> lock(_fullsort_mutex);
        auto it = _full_sorts.find(block);
        if (it != _full_sorts.end()) {
            FullSortEntry& entry = it->second;
            std::vector<stTitleDesc> columns = descs;
            int rank_index = -1;
            for (std::size_t c = 0; c < columns.size(); ++c)
                if (columns[c].id == 118) rank_index = static_cast<int>(c);
            result->count = static_cast<std::uint32_t>(entry.records->size());
            answer_time = entry.answer_time;
            if (_services.now) entry.last_access = _services.now();
            // Same ids as RankingBlockId(block, i + 1); block 1 gives 0x158007 to 0x15800C.
            for (int i = 0; i < 6; ++i) result->extra_ids.push_back(0x158001u + 6u * block + static_cast<std::uint32_t>(i));
            // These carry the direction and colour of the price cell, column 39, over to a ranking
            // cell further right in the row.
            int remembered_direction = 0;
            int remembered_colour = 0;
            for (std::size_t j = 0; j < entry.records->size(); ++j) {
                const stFullSort_T& record = (*entry.records)[j];
                const auto place = j < entry.places.size()
                                       ? entry.places[j]
                                       : std::pair<int, int>(static_cast<int>(std::min<std::size_t>(j / kFullSortRows, 5)),
                                                             static_cast<int>(j % kFullSortRows));
                const auto ranking = kFullSortRankings[place.first];
                if (rank_index >= 0) columns[rank_index].id = static_cast<std::uint32_t>(ranking.first);
                auto titles = _services.fetchTitles ? _services.fetchTitles(columns) : nullptr;
                auto row = std::make_shared<std::vector<stTitleFetchData>>(columns.size());
                auto commodity = _services.fetchCommodity ? _services.fetchCommodity(record.cid) : nullptr;
                // The cells below read scale and type, so a missing commodity becomes a default
                // record and the row is kept.
                if (!commodity) commodity = std::make_shared<stCommodity>();
                if (commodity->id != 0 && titles && _services.fillCommodityCells)
                    _services.fillCommodityCells(*titles, *commodity, *row);
                for (std::size_t c = 0; titles && c < columns.size() && c < titles->size(); ++c) {
                    const stTitle& title = (*titles)[c];
                    stTitleFetchData& cell = (*row)[c];
                    if (columns[c].id == 6 && static_cast<int>(c) != rank_index) {
                        if (cell.text == L"--") cell.text = std::to_wstring(record.cid);
                    } else if (columns[c].id == 39 && static_cast<int>(c) != rank_index) {
                        // A last price of 1234 with scale 100 shows as 12.34; a zero scale gives
                        // 0.0 instead of a division by zero.
                        const double scale = commodity->scale;
                        if (_services.formatString)
                            cell.text = _services.formatString(scale != 0 ? record.last / scale : 0.0,
                                                               commodity->type, title.format, commodity->scale, 39);
                        cell.changed = false;
                        cell.direction = record.last_close < record.last ? 2 : record.last < record.last_close ? 1 : 0;
                        cell.colour = cell.direction == 0   ? title.equal_colour
                                      : cell.direction == 2 ? title.up_colour
                                                            : title.down_colour;
                        remembered_direction = cell.direction;
                        remembered_colour = cell.colour;
                    } else if (static_cast<int>(c) == rank_index) {
                        if (_services.formatString)
                            cell.text = _services.formatString(static_cast<double>(record.sort_data),
                                                               commodity->type, title.format, commodity->scale,
                                                               title.id);
                        cell.changed = false;
                        // Rankings 0 and 3 sort by column 91 and take over the price's direction
                        // and colour; those by 92, 93 and 97 stay neutral.
                        if (ranking.first == 90 || ranking.first == 91) {
                            cell.direction = remembered_direction;
                            cell.colour = remembered_colour;
                        } else {
                            cell.direction = 0;
                            cell.colour = title.equal_colour;
                        }
                    }
                }
                stTitleFetchData extra;
                // This place restarts at 0 in each ranking, while FetchSortPage stores the place
                // in the whole list.
                extra.colour = static_cast<std::int32_t>(place.second);
                row->push_back(extra);
                result->rows.push_back(row);
                result->ids.push_back(record.cid);
            }
        }
    }
    if (requestOption() && !passive && _services.requestFullSort)
        _services.requestFullSort(marketOf(block), block, kFullSortRows, static_cast<std::int64_t>(answer_time),
                                  false);
    return result;
}

// Works from local quotes and does not touch the stored full sort. At most 36 records come back,
// six rankings of six.
std::shared_ptr<std::vector<stFullSort_T>> CQuoteDataMgr::FetchFullSortRecords(std::uint32_t block) {
    // Each ranking sorted locally over the quote table, first six places;
    // a ranking with fewer places contributes only the entries it has.
    auto result = std::make_shared<std::vector<stFullSort_T>>();
    for (const auto& [column, direction] : kFullSortRankings) {
        auto quotes = quotelist::FetchSortData(block, static_cast<eTitleID_T>(column), direction, 0, 0, 6);
        for (std::size_t k = 0; k < quotes->size() && k < 6; ++k) {
            const stQuote_T& q = (*quotes)[k];
            stFullSort_T entry;
            entry.cid = q.cid;
            entry.last_close = q.last_close;
            entry.last = q.last;
            entry.sort_data = GetQuoteSortValue(*FetchQuote(q.cid), column);
            result->push_back(entry);
        }
    }
    return result;
}
