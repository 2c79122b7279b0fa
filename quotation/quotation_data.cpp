/*
 * Fetches pages of quotes through the data API, splits them into one cached page per grid, and
 * repaints the grids. ChangeCondition stores a new request and fetches for it at once; a data
 * signal or a new-day notice leads to onSignal, which fetches again for the stored request. Both
 * paths end in ProcData, which replaces the whole cache, calls the owner, and is followed by
 * invalidateGrids. The stored title list must be the one the fetch used, because ProcData matches
 * values to titles by position. The cache getters lock and hand out shared pointers, so a value
 * outlives the page it came from.
 */
#include "quotation_data.h"

#include <algorithm>
#include <cstdio>

#include "data_api.h"
#include "first_rows_paint.h"
#include "grid_ctrl_ex.h"
#include "host_window.h"
#include "perf_trace.h"
#include "quotation_ids.h"
#include "ui/application.h"
#include "ui/message.h"

using namespace qvquote;

namespace {

// Holds the data API's callback lock for a scope.
class CallbackLock {
public:
    // Each of the two functions is tested on its own, so with a data API that supplies neither,
    // the scope simply runs without the lock.
    CallbackLock() {
        if (dataApi().enterCallbackLock) dataApi().enterCallbackLock();
    }
    ~CallbackLock() {
        if (dataApi().leaveCallbackLock) dataApi().leaveCallbackLock();
    }
};

// A missing page, an empty one, and one whose row vector differs in size from its announced count
// all fail the test, so ProcData leaves the cache alone for them.
bool complete(const std::shared_ptr<stQuoteListFetchData>& result) {
    return result && result->count != 0 && result->count == result->rows.size();
}

// The label is used as a printf format and must take exactly one unsigned value. Text beyond 95
// bytes is cut off.
std::string traceLabel(const char* label, std::uint32_t block) {
    char text[96];
    std::snprintf(text, sizeof text, label, block);
    return text;
}

// Puts the commodity id last in the request, so GetDataByID can find a row even when the view
// shows no id column. The stored title list is therefore one longer than the caller's. If the
// caller asked for the id too, both values land under the same key and the later one stays.
std::vector<stTitleDesc> withCommodityId(std::vector<stTitleDesc> titles) {
    titles.push_back(stTitleDesc{static_cast<std::uint32_t>(kTitleCommodityId), 0});
    return titles;
}

}  // namespace

// ---- CQuotationDataBase -------------------------------------------------------

template <class T>
CQuotationDataBase<T>::CQuotationDataBase(eDataType_T type, IDataCallback* callback)
    : m_pCallback(callback), m_eType(type) {
    subscribe();
}

// Written out because the mutex cannot be copied: the new object gets a lock of its own. The
// connections and the two flag holders are shared pointers, so both objects refer to the same
// ones, while the cache maps are copied and their values shared.
template <class T>
CQuotationDataBase<T>::CQuotationDataBase(const CQuotationDataBase& other)
    : m_mapCache(other.m_mapCache),
      m_mapBlocks(other.m_mapBlocks),
      m_pullConnection(other.m_pullConnection),
      m_pushConnection(other.m_pushConnection),
      m_noticeConnection(other.m_noticeConnection),
      m_pCallback(other.m_pCallback),
      m_vecGrids(other.m_vecGrids),
      m_condition(other.m_condition),
      m_eType(other.m_eType),
      m_hFallbackHost(other.m_hFallbackHost),
      m_posted(other.m_posted),
      m_newDay(other.m_newDay),
      m_nPagesTaken(other.m_nPagesTaken) {}

template <class T>
CQuotationDataBase<T>& CQuotationDataBase<T>::operator=(const CQuotationDataBase& other) {
    if (this == &other) return *this;
    // Takes both locks together, so two threads assigning in opposite directions cannot block each
    // other.
    std::scoped_lock lock(m_lock, other.m_lock);
    m_mapCache = other.m_mapCache;
    m_mapBlocks = other.m_mapBlocks;
    m_pullConnection = other.m_pullConnection;
    m_pushConnection = other.m_pushConnection;
    m_noticeConnection = other.m_noticeConnection;
    m_pCallback = other.m_pCallback;
    m_vecGrids = other.m_vecGrids;
    m_condition = other.m_condition;
    m_eType = other.m_eType;
    m_hFallbackHost = other.m_hFallbackHost;
    m_posted = other.m_posted;
    m_newDay = other.m_newDay;
    m_nPagesTaken = other.m_nPagesTaken;
    return *this;
}

// Every register function of the data API is optional; where one is absent its connection stays
// null, which unsubscribe allows for. The slots only forward to the virtual pull_Data and
// push_Data, so the concrete source decides what a signal means.
template <class T>
void CQuotationDataBase<T>::subscribe() {
    const DataApi& api = dataApi();
    if (api.attendDataPullRegister)
        m_pullConnection = std::make_shared<boost::signals2::scoped_connection>(api.attendDataPullRegister(
            m_eType, [this](const std::vector<std::uint32_t>& ids, eDataType_T type, eTimePeriod_T period, int rows,
                            std::uint64_t first, std::uint64_t last, int count, unsigned tag) {
                pull_Data(ids, type, period, rows, first, last, count, tag);
            }));
    if (api.attendDataPushRegister)
        m_pushConnection = std::make_shared<boost::signals2::scoped_connection>(api.attendDataPushRegister(
            m_eType, [this](const std::vector<std::uint32_t>& ids, eDataType_T type, eTimePeriod_T period, int rows,
                            std::uint64_t first, std::uint64_t last, int count, unsigned tag) {
                push_Data(ids, type, period, rows, first, last, count, tag);
            }));
    // A market's new trading day: a pull that fetches anew (its ids name no
    // block; the flag lets it through).
    if (api.eventNoticeRegister)
        m_noticeConnection = std::make_shared<boost::signals2::scoped_connection>(api.eventNoticeRegister(
            [this](eEventNoticeType_T kind, int, const wchar_t*, const std::string&, unsigned) {
                if (kind != NOTICE_MARKET_NEWDAY) return;
                // Set before the post: if a pull message is already waiting, postToHost sends no
                // second one, and the fetch made for the waiting message still finds the flag.
                m_newDay->store(true);
                postToHost(false, {0});
            }));
}

template <class T>
void CQuotationDataBase<T>::unsubscribe() {
    // Under the callback thread's lock no slot runs into this source while
    // it goes; the source's own lock is not taken here.
    CallbackLock hold;
    if (m_pullConnection) m_pullConnection->disconnect();
    if (m_pushConnection) m_pushConnection->disconnect();
    if (m_noticeConnection) m_noticeConnection->disconnect();
}

template <class T>
CQuotationDataBase<T>::~CQuotationDataBase() {
    // The concrete sources have already done this in their own destructors; disconnecting a closed
    // connection a second time does nothing.
    unsubscribe();
    // Released after the lock: the release is a request over the pipe.
    if (dataApi().attendDataRelease) dataApi().attendDataRelease(m_condition.m_nBlockID, m_eType, PERIOD_NONE);
}

template <class T>
void CQuotationDataBase<T>::SetGrid(CGridCtrlEx* grid) {
    std::lock_guard lock(m_lock);
    m_vecGrids.clear();
    m_vecGrids.push_back(grid);
}

// The order of the vector matters: the grid at index 2 reads cache page 2, so a ranking board must
// pass its grids in the order of the lists in the fetched result.
template <class T>
void CQuotationDataBase<T>::SetGrid(const std::vector<CGridCtrlEx*>& grids) {
    std::lock_guard lock(m_lock);
    m_vecGrids = grids;
}

// Gives the cache key of a grid. An unknown grid yields -1, a key ProcData never fills, so the
// getters find nothing for it and need no test of their own. Callers inside this class hold the
// lock.
template <class T>
int CQuotationDataBase<T>::gridIndex(const CGridCtrlEx* grid) const {
    const auto it = std::find(m_vecGrids.begin(), m_vecGrids.end(), grid);
    return it == m_vecGrids.end() ? -1 : static_cast<int>(it - m_vecGrids.begin());
}

// Looks up grid, row and title with find, so a miss returns null and never adds an empty entry.
// The row is the grid's own row number, fixed rows included.
template <class T>
std::shared_ptr<stTitleFetchData> CQuotationDataBase<T>::GetData(const CGridCtrlEx* grid, int row, int title) const {
    std::lock_guard lock(m_lock);
    const auto page = m_mapCache.find(gridIndex(grid));
    if (page == m_mapCache.end()) return nullptr;
    const auto r = page->second.find(row);
    if (r == page->second.end()) return nullptr;
    const auto v = r->second.find(title);
    return v == r->second.end() ? nullptr : v->second;
}

namespace {

// Each cached row keeps its grid row in the colour field of its pseudo title
// (kPseudoTitleRowKey); the fetched record has no field of its own for it.
int rowOfKey(const stTitleFetchData& key) { return key.colour; }
void setRowOfKey(stTitleFetchData& key, int row) { key.colour = row; }

}  // namespace

// Asks for the pseudo title instead of a real one, since that record carries the grid row.
template <class T>
int CQuotationDataBase<T>::GetRowOfGoods(const CGridCtrlEx* grid, std::uint32_t id) const {
    const auto key = GetDataByID(grid, id, kPseudoTitleRowKey);
    return key ? rowOfKey(*key) : -1;
}

template <class T>
std::shared_ptr<stTitleFetchData> CQuotationDataBase<T>::GetDataByID(const CGridCtrlEx* grid, std::uint32_t id,
                                                                     int title) const {
    std::lock_guard lock(m_lock);
    const auto page = m_mapCache.find(gridIndex(grid));
    if (page == m_mapCache.end()) return nullptr;
    // Ids are cached as text, so the wanted id is compared in decimal form: 1234 matches L"1234".
    // The scan runs in row order and the first match decides, even if that row lacks the wanted
    // title.
    const std::wstring wanted = std::to_wstring(id);
    for (const auto& [key, values] : page->second) {
        const auto idValue = values.find(kTitleCommodityId);
        if (idValue == values.end() || !idValue->second || idValue->second->text != wanted) continue;
        const auto v = values.find(title);
        return v == values.end() ? nullptr : v->second;
    }
    return nullptr;
}

template <class T>
CRange CQuotationDataBase<T>::GetRange(const CGridCtrlEx* grid) const {
    std::lock_guard lock(m_lock);
    const auto page = m_mapCache.find(gridIndex(grid));
    if (page == m_mapCache.end()) return {};
    // An empty page gives first above last, so a loop from first to last runs zero times. A grid
    // with no page at all gives 0 to 0 instead.
    if (page->second.empty()) return {1, 0};
    // The page is sorted by row, so its ends are the lowest and highest cached rows; rows skipped
    // by ProcData may leave gaps between them.
    return {page->second.begin()->first, page->second.rbegin()->first};
}

template <class T>
std::uint32_t CQuotationDataBase<T>::GetBlock(const CGridCtrlEx* grid) const {
    std::lock_guard lock(m_lock);
    const auto it = m_mapBlocks.find(gridIndex(grid));
    return it == m_mapBlocks.end() ? 0 : it->second;
}

// Cuts one fetched result into a page per grid. With 6 grids of 8 rows, grid 2 takes result rows
// 16 to 23. An incomplete result changes nothing: the previous page stays and the owner is not
// called.
template <class T>
void CQuotationDataBase<T>::ProcData(bool push, unsigned gridCount, unsigned rowsPerGrid,
                                     std::shared_ptr<stQuoteListFetchData> result) {
    if (!complete(result)) return;
    {
        std::lock_guard lock(m_lock);
        ++m_nPagesTaken;
        m_mapCache.clear();
        m_mapBlocks.clear();
        const std::size_t titleCount = m_condition.m_vecTitles.size();
        // The first grid's header height is applied to every page, so the grids of one source need
        // the same number of fixed rows.
        const int fixedRows = m_vecGrids.empty() || !m_vecGrids.front() ? 0 : m_vecGrids.front()->GetFixedRowCount();
        // The value -1, cast to unsigned, means that one grid takes the whole result.
        const std::size_t rows = rowsPerGrid == static_cast<unsigned>(-1) ? result->count : rowsPerGrid;
        std::size_t first = 0;
        for (unsigned g = 0; g < gridCount; ++g) {
            Page page;
            // The inner min keeps the subtraction from wrapping below zero when the result ends
            // before this grid's share begins; such a grid gets an empty page.
            page.reserve(std::min(rows, result->rows.size() - std::min(first, result->rows.size())));
            for (std::size_t m = 0; m < rows && first + m < result->rows.size(); ++m) {
                const auto& row = result->rows[first + m];
                // A row holds one record per title plus a trailing one whose colour field is the
                // row's position in the list. Shorter rows cannot be matched to the titles and are
                // skipped, as are rows with a negative position.
                if (!row || row->size() < titleCount + 1) continue;
                const int position = (*row)[titleCount].colour;
                if (position < 0) continue;
                // The cells share the fetched row rather than copy it: a
                // fetched page is the list's alone and never changed, and a
                // push brings a whole page of new texts.
                TitleMap values;
                values.reserve(titleCount + 1);
                for (std::size_t j = 0; j < titleCount; ++j)
                    values[static_cast<int>(m_condition.m_vecTitles[j].id)] =
                        std::shared_ptr<stTitleFetchData>(row, &(*row)[j]);
                // Turns the list position into a grid row: position 0 under one fixed row becomes
                // row 1.
                const int key = position + fixedRows;
                // This record is copied, unlike the cells, because its colour is overwritten with
                // the grid row and the fetched row must stay unchanged.
                auto trailing = std::make_shared<stTitleFetchData>((*row)[titleCount]);
                setRowOfKey(*trailing, key);
                values[kPseudoTitleRowKey] = trailing;
                page[key] = std::move(values);
            }
            m_mapCache[static_cast<int>(g)] = std::move(page);
            m_mapBlocks[static_cast<int>(g)] = g < result->extra_ids.size() ? result->extra_ids[g] : 0;
            first += rows;
        }
    }
    // The owner reads the cache back through GetData, which locks again.
    if (m_pCallback) push ? m_pCallback->OnPushData() : m_pCallback->OnPullData();
}

template <class T>
void CQuotationDataBase<T>::postToHost(bool push, const std::vector<std::uint32_t>& ids) const {
    plat::Handle host = GetQuotationHostWnd();
    // The library's host window has priority; the fallback is used only when there is none. With
    // neither, or with no ids, the signal is dropped.
    if (host == 0) host = m_hFallbackHost;
    if (host == 0 || ids.empty()) return;
    std::atomic<bool>& waiting = (*m_posted)[push ? 1 : 0];
    // The exchange tests and sets in one step, so of several signals arriving together just one
    // posts. If the post fails the mark is taken back below; otherwise no later signal of this
    // kind could post.
    if (waiting.exchange(true)) return;
    if (!plat::post(host, push ? UM_QUOTATIONDATAPUSH : UM_QUOTATIONDATAPULL,
                    reinterpret_cast<plat::WParam>(m_pCallback), static_cast<plat::LParam>(ids.front())))
        waiting.store(false);
}

template <class T>
void CQuotationDataBase<T>::invalidateGrids(bool now) const {
    // Only the cells whose contents changed are repainted: after a push most
    // of a page is as it was.
    for (CGridCtrlEx* grid : m_vecGrids) {
        if (!grid || !grid->exists() || !grid->IsRedrawAllowed()) continue;
        grid->InvalidateChangedCells();
        if (now) grid->update();
    }
}

// The template bodies live in this file, so other files can link only against the instantiations
// named here. A source with a new condition type needs its own line.
template class CQuotationDataBase<CQuotationCondition>;
template class CQuotationDataBase<CBoardCondition>;

// ---- CQuotationData -----------------------------------------------------------

CQuotationData::CQuotationData(IDataCallback* callback) : CQuotationDataBase(DATATYPE_SORT, callback) {}

CQuotationData::~CQuotationData() {
    // The mark is kept under this object's address, so it is cleared before the object goes.
    NotePageAwaited(this, false);
    unsubscribe();
    ForceDeallocPerformace(m_nTrace);
}

void CQuotationData::ChangeCondition(CQuotationCondition& condition) {
    // Block 0 stands for no request: the old condition, its page and its subscription all stay.
    if (condition.m_nBlockID == 0) return;
    const DataApi& api = dataApi();
    const std::uint32_t current = m_condition.m_nBlockID;
    // The range excludes its end: 0xFFFD00FF is a group, 0xFFFD0100 is not. Selecting a group that
    // is already current still goes through the release below.
    const bool group = condition.m_nBlockID >= kGroupRangeFirst && condition.m_nBlockID < kGroupRangeEnd;
    if (condition.m_nBlockID != current || group) {
        // Released and taken again for a group, so the service reads it anew.
        if (api.attendDataRelease) api.attendDataRelease(current, DATATYPE_SORT, PERIOD_NONE);
        if (api.attendDataAddRef) api.attendDataAddRef(condition.m_nBlockID, DATATYPE_SORT, PERIOD_NONE);
    }
    {
        std::lock_guard lock(m_lock);
        // Stored before the fetch, because ProcData reads the titles back from m_condition to name
        // the values.
        m_condition = condition;
        m_condition.m_vecTitles = withCommodityId(condition.m_vecTitles);
    }
    // Set before the fetch, so a signal for the new block that arrives while the fetch runs
    // already passes the test in onSignal.
    m_watchedBlock.store(condition.m_nBlockID);
    ForceDeallocPerformace(m_nTrace);
    m_nTrace = AllocPerformance(traceLabel("报价: Fetch With Block %x", m_condition.m_nBlockID));
    const CQuotationCondition c = m_condition;
    auto result = api.fetchTitleSortData
                      ? api.fetchTitleSortData(c.m_vecTitles, c.m_nBlockID, c.m_nSortTitle, c.m_nDirection,
                                               c.m_nCommodityID, c.m_nStartPos, c.m_nRowCount, false)
                      : nullptr;
    // The int arguments choose the forwarding ProcData, which casts -1 to the unsigned value that
    // means all rows.
    ProcData(false, 1, -1, result);
    invalidateGrids(false);
    if (complete(result)) DeallocPerformance(m_nTrace);
    // At the start a page that did not come whole is on its way: the data
    // service asked the market and announces it.
    NotePageAwaited(this, FirstBoardAwaited() && !complete(result));
}

void CQuotationData::onSignal(bool push, const std::vector<std::uint32_t>& ids) {
    const bool ui = plat::Application::isUiThread();
    // Done before the block test: a message for a block no longer shown returns early, and its
    // mark would otherwise stay set and hold back every later post.
    if (ui) takePosted(push);
    // Runs on the callback thread too, hence the atomic copy of the block instead of a locked read
    // of m_condition. A new-day message carries id 0, which matches no watched block, so the flag
    // has to let it pass.
    if (!newDayWaiting() && std::find(ids.begin(), ids.end(), m_watchedBlock.load()) == ids.end()) return;
    if (!ui) {
        postToHost(push, ids);
        return;
    }
    if (!push) DeallocPerformance(m_nTrace);
    // Reads and clears the flag before the fetch, so a notice that comes during it causes another.
    // The negated value is the last fetch argument: true reads what the service holds, false asks
    // anew, as ChangeCondition does.
    const bool anew = takeNewDay();
    const CQuotationCondition c = m_condition;
    const DataApi& api = dataApi();
    auto result = api.fetchTitleSortData
                      ? api.fetchTitleSortData(c.m_vecTitles, c.m_nBlockID, c.m_nSortTitle, c.m_nDirection,
                                               c.m_nCommodityID, c.m_nStartPos, c.m_nRowCount, !anew)
                      : nullptr;
    ProcData(push, 1, -1, result);
    invalidateGrids(false);
    NotePageAwaited(this, false);
}

void CQuotationData::push_Data(const std::vector<std::uint32_t>& ids, eDataType_T, eTimePeriod_T, int, std::uint64_t,
                               std::uint64_t, int, unsigned) {
    onSignal(true, ids);
}

void CQuotationData::pull_Data(const std::vector<std::uint32_t>& ids, eDataType_T, eTimePeriod_T, int, std::uint64_t,
                               std::uint64_t, int, unsigned) {
    onSignal(false, ids);
}

// Moves one row inside the cached page and shifts the rows between by one. Moving 3 to 5 puts row
// 4 at 3, row 5 at 4 and the old row 3 at 5. Nothing is fetched or repainted here, and
// GetPagesTaken keeps its number.
void CQuotationData::MoveRow(const CGridCtrlEx* grid, int from, int to) {
    std::lock_guard lock(m_lock);
    const int g = gridIndex(grid);
    if (from == to || g < 0) return;
    // Locks again on the same thread, which the recursive mutex allows. A grid with an empty page
    // or none cannot get past the next test, since no two different rows fit its range.
    const CRange range = GetRange(grid);
    if (from < range.first || from > range.last || to < range.first || to > range.last) return;
    Page& page = m_mapCache[g];
    const auto source = page.find(from);
    if (source == page.end()) return;
    // Values are replaced, not changed, so a value handed out stays as it was.
    auto renumber = [](TitleMap& values, int key) {
        auto keyValue = values.find(kPseudoTitleRowKey);
        if (keyValue == values.end() || !keyValue->second) return false;
        keyValue->second = std::make_shared<stTitleFetchData>(*keyValue->second);
        setRowOfKey(*keyValue->second, key);
        // The row number column is text and must follow the new grid row; it is present only when
        // the view asked for that title.
        if (auto number = values.find(kTitleRowNumber); number != values.end() && number->second) {
            number->second = std::make_shared<stTitleFetchData>(*number->second);
            number->second->text = std::to_wstring(key);
        }
        return true;
    };
    // Copied first, because the first step of the loop overwrites the slot the row came from.
    TitleMap moved = source->second;
    renumber(moved, to);
    // Walks from the old place towards the new one, so each row is copied into a slot whose
    // content has already been saved or moved on.
    const int step = from < to ? 1 : -1;
    for (int k = from + step; k != to + step; k += step) {
        const auto it = page.find(k);
        if (it == page.end()) break;
        TitleMap values = it->second;
        if (!renumber(values, k - step)) break;
        page[k - step] = std::move(values);
    }
    page[to] = std::move(moved);
}

// Works on page 0, the one this source's own fetches fill, whichever grid is passed. With rows 1
// to 5, deleting 3 moves 4 to 3 and 5 to 4, then drops the spare row 5.
void CQuotationData::DeleteRow(const CGridCtrlEx*, int row) {
    std::lock_guard lock(m_lock);
    if (m_vecGrids.empty()) return;
    const auto found = m_mapCache.find(0);
    if (found == m_mapCache.end() || found->second.empty()) return;
    Page& page = found->second;
    const int first = page.begin()->first, last = page.rbegin()->first;
    // A row above the cached page still shifts everything, so the loop then starts at the first
    // cached row and the whole page moves up by one.
    for (int k = row >= first ? row + 1 : first; k <= last; ++k) {
        const auto it = page.find(k);
        if (it == page.end()) continue;
        auto keyValue = it->second.find(kPseudoTitleRowKey);
        if (keyValue == it->second.end() || !keyValue->second) continue;
        // The map and its row key record are copied before the change, so a record already handed
        // out keeps its old row.
        TitleMap values = it->second;
        values[kPseudoTitleRowKey] = std::make_shared<stTitleFetchData>(*keyValue->second);
        setRowOfKey(*values[kPseudoTitleRowKey], k - 1);
        page[k - 1] = std::move(values);
    }
    page.erase(last);
}

// ---- CBoardData ----------------------------------------------------------------

CBoardData::CBoardData(IDataCallback* callback) : CQuotationDataBase(DATATYPE_FULLSORT, callback) {
    // The block that stands for no choice yet; the first ChangeCondition to another block sees a
    // difference and takes a reference on it.
    m_condition.m_nBlockID = kBoardStartBlock;
}

CBoardData::~CBoardData() {
    unsubscribe();
    ForceDeallocPerformace(m_nTrace);
}

void CBoardData::ChangeCondition(CBoardCondition& condition) {
    const DataApi& api = dataApi();
    // Choosing the current block again keeps its reference but still fetches below, as the titles
    // may differ.
    if (condition.m_nBlockID != m_condition.m_nBlockID) {
        if (api.attendDataRelease) api.attendDataRelease(m_condition.m_nBlockID, DATATYPE_FULLSORT, PERIOD_NONE);
        if (api.attendDataAddRef) api.attendDataAddRef(condition.m_nBlockID, DATATYPE_FULLSORT, PERIOD_NONE);
    }
    {
        std::lock_guard lock(m_lock);
        m_condition.m_nBlockID = condition.m_nBlockID;
        m_condition.m_vecTitles = withCommodityId(condition.m_vecTitles);
    }
    ForceDeallocPerformace(m_nTrace);
    m_nTrace = AllocPerformance(traceLabel("综合排行: Fetch With Block %x", m_condition.m_nBlockID));
    auto result = api.fetchFullSortData ? api.fetchFullSortData(m_condition.m_vecTitles, m_condition.m_nBlockID, false)
                                        : nullptr;
    // Six lists of eight rows, 48 in all. If the result has fewer, the last grids get short or
    // empty pages.
    ProcData(false, 6, 8, result);
    invalidateGrids(true);
    if (complete(result)) DeallocPerformance(m_nTrace);
}

void CBoardData::onSignal(bool push, const std::vector<std::uint32_t>& ids) {
    // There is no block test here, unlike in the quote list: every signal with ids leads to a
    // post, and on the UI thread every call fetches the whole board again.
    if (!plat::Application::isUiThread()) {
        postToHost(push, ids);
        return;
    }
    takePosted(push);
    if (!push) DeallocPerformance(m_nTrace);
    const bool anew = takeNewDay();
    const DataApi& api = dataApi();
    auto result = api.fetchFullSortData ? api.fetchFullSortData(m_condition.m_vecTitles, m_condition.m_nBlockID, !anew)
                                        : nullptr;
    ProcData(push, 6, 8, result);
    invalidateGrids(true);
}

void CBoardData::push_Data(const std::vector<std::uint32_t>& ids, eDataType_T, eTimePeriod_T, int, std::uint64_t,
                           std::uint64_t, int, unsigned) {
    onSignal(true, ids);
}

void CBoardData::pull_Data(const std::vector<std::uint32_t>& ids, eDataType_T, eTimePeriod_T, int, std::uint64_t,
                           std::uint64_t, int, unsigned) {
    onSignal(false, ids);
}
