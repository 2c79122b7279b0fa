/*
 * Keeps a map of commodity records read by one joined query and answers lookups by id, id list or
 * market with fresh copies. The fetches pass through ensureLoaded, so the first lookup on an empty
 * map triggers the database read; SetCustomCommodity and Size do not. After a complete load the
 * static data manager refreshes its custom ids and, in doing so, writes the custom flags back into
 * the new records. The free functions at the end turn one record into display cells and resolve an
 * id to its market.
 */
#include "feedgate/managers/commodity_data_mgr.h"

#include <algorithm>
#include <exception>

#include "datahelpers/qvlog.h"
#include "feedgate/api/fault_report.h"
#include "feedgate/common/service_slot.h"
#include "feedgate/store/db_mgr.h"
#include "feedgate/store/static_data_mgr.h"
#include "feedgate/store/static_services.h"
#include "qvutility.h"

namespace {

constexpr int32_t kCommodityDataType = 256;

// The columns are read by position: code_info's ten columns, then the
// currency sign of code_future_info.
constexpr const char* kLoadSql =
    "select code_info.*,code_future_info.[fld_moneysign] \t\t\tfrom code_info \t\t\tLEFT  OUTER JOIN "
    "code_future_info \t\t\ton code_info.fld_id=code_future_info.fld_id;";

stCommodity defaultCommodity() { return stCommodity{}; }  // all zero, scale 100

// Copies at most 31 characters and a terminating zero; the rest stays zero.
template <size_t N>
void copyText(char16_t (&field)[N], const std::wstring& text) {
    std::fill(std::begin(field), std::end(field), u'\0');
    const size_t n = std::min(text.size(), N - 1);
    for (size_t i = 0; i < n; ++i) field[i] = static_cast<char16_t>(text[i]);
}

// Stops at the first zero or at the end of the array, so a field without a terminator is not read
// past its size.
std::wstring fieldText(const char16_t* field, size_t size) {
    std::wstring text;
    for (size_t i = 0; i < size && field[i] != 0; ++i) text.push_back(static_cast<wchar_t>(field[i]));
    return text;
}

}  // namespace

CCommodityDataMgr& CCommodityDataMgr::Instance() { return feedgate::ServiceSlot<CCommodityDataMgr>::Get(); }

CCommodityDataMgr::CCommodityDataMgr() { _data_type = kCommodityDataType; }

CCommodityDataMgr::~CCommodityDataMgr() { WriteLog("%s", wstring2string(L"[>>] CCommodityDataMgr 析构").c_str()); }

// Holds the lock from opening the database to the last row, so no lookup on another thread sees a
// table that is still being filled.
void CCommodityDataMgr::LoadCommodityData() {
    bool loaded = false;
    {
        GuardedLock<qvmutex> lock(_mutex);
        try {
            auto db = g_dbmgr.GetStaticDB();
            if (!db) return;
            auto rows = db->prepare(kLoadSql);
            // Must stay after the prepare: an exception or a missing database up to this point
            // leaves the old records in place.
            _commodities.clear();
            while (rows.step()) {
                stCommodity c{};
                c.id = static_cast<uint32_t>(rows.getInt(0));
                copyText(c.code, utf8string2wstring(rows.getText(1)));
                copyText(c.name, utf8string2wstring(rows.getText(2)));
                c.market = static_cast<uint16_t>(rows.getInt(3));
                c.exchange = static_cast<uint16_t>(rows.getInt(4));
                c.type = rows.getInt(5);
                c.scale = static_cast<uint32_t>(rows.getInt(6));
                c.status = rows.getInt(7);
                // Not read from the query: it starts at 0 and gets its value from the refresh
                // after the load.
                c.custom = 0;
                // Columns 0 to 9 belong to code_info, so the joined sign is column 10. The outer
                // join keeps a commodity that has no code_future_info row; this column is then
                // NULL.
                c.moneysign = rows.getInt(10);
                // Takes _mutex again while this thread already holds it, so the mutex has to be
                // recursive. If two rows carry the same id, the later one replaces the earlier.
                UpdateCommodity(c);
            }
            loaded = true;
        } catch (...) {
            fgapi::reportDropped("CCommodityDataMgr::LoadCommodityData");
            // A failed load ends quietly with what it has read.
        }
    }
    // Outside the commodity lock: the refresh takes the static data
    // manager's lock and calls back into SetCustomCommodity.
    if (loaded) CStaticDataMgr::Instance().UpdateCustomCommodityBuffer();
}

void CCommodityDataMgr::UpdateCommodity(const stCommodity& commodity) {
    GuardedLock<qvmutex> lock(_mutex);
    _commodities[commodity.id] = commodity;
}

// Takes the lock only for the emptiness test and gives it back before loading, because the refresh
// at the end of LoadCommodityData must run with the lock free. Two threads may both find the table
// empty and load in turn; the second load replaces the first. As long as the query yields no rows,
// each fetch tries again.
void CCommodityDataMgr::ensureLoaded() {
    bool empty;
    {
        GuardedLock<qvmutex> lock(_mutex);
        empty = _commodities.empty();
    }
    if (empty) LoadCommodityData();
}

std::shared_ptr<stCommodity> CCommodityDataMgr::FetchCommodityData(uint32_t id) {
    auto result = std::make_shared<stCommodity>(defaultCommodity());
    ensureLoaded();
    GuardedLock<qvmutex> lock(_mutex);
    auto it = _commodities.find(id);
    if (it != _commodities.end()) *result = it->second;
    return result;
}

std::shared_ptr<stCommodityFetchData> CCommodityDataMgr::FetchCommodityData(const std::vector<uint32_t>& ids) {
    auto result = std::make_shared<stCommodityFetchData>();
    ensureLoaded();
    {
        GuardedLock<qvmutex> lock(_mutex);
        if (ids.empty()) {
            for (const auto& [id, c] : _commodities) result->items.push_back(c);
        } else {
            result->items.reserve(ids.size());
            // Keeps result position i matched to ids[i]: for ids 5, 9, 5 with 9 unknown, the
            // result is record 5, a default record, record 5.
            for (uint32_t id : ids) {
                auto it = _commodities.find(id);
                result->items.push_back(it != _commodities.end() ? it->second : defaultCommodity());
            }
        }
    }
    result->count = static_cast<int32_t>(result->items.size());
    return result;
}

std::shared_ptr<stCommodityFetchData> CCommodityDataMgr::FetchCommodityDataByMarketID(uint32_t market) {
    auto result = std::make_shared<stCommodityFetchData>();
    ensureLoaded();
    {
        GuardedLock<qvmutex> lock(_mutex);
        // The 16-bit market is widened for the comparison, so a request for 65537 does not match
        // market 1.
        for (const auto& [id, c] : _commodities)
            if (market == 0 || c.market == market) result->items.push_back(c);
    }
    result->count = static_cast<int32_t>(result->items.size());
    return result;
}

void CCommodityDataMgr::SetCustomCommodity(uint8_t flag, const std::set<uint32_t>& ids) {
    GuardedLock<qvmutex> lock(_mutex);
    if (_commodities.empty()) return;
    for (uint32_t id : ids) {
        // Uses find rather than operator[], which would add a blank record for an unknown id and
        // show it in whole-table fetches.
        auto it = _commodities.find(id);
        if (it != _commodities.end()) it->second.custom = flag;
    }
}

size_t CCommodityDataMgr::Size() {
    GuardedLock<qvmutex> lock(_mutex);
    return _commodities.size();
}

void FetchCommodityTitleData(std::shared_ptr<std::vector<stTitle>> titles, const stCommodity& commodity,
                             std::shared_ptr<std::vector<stTitleFetchData>> cells) {
    if (!titles || !cells) return;
    const size_t n = std::min(titles->size(), cells->size());
    for (size_t i = 0; i < n; ++i) {
        const stTitle& title = (*titles)[i];
        if (title.kind != 1) continue;
        stTitleFetchData& cell = (*cells)[i];
        cell.text = FormatCommodityTitle(commodity, title.id);
        // Direction 0 takes the equal colour, 2 the up colour and any other value the down colour.
        // The direction is read from the cell and not set here, so it must be in place before the
        // call.
        cell.colour = cell.direction == 0   ? title.equal_colour
                      : cell.direction == 2 ? title.up_colour
                                            : title.down_colour;
    }
}

std::wstring FormatCommodityTitle(const stCommodity& commodity, int32_t title) {
    switch (title) {
        case 1: return std::to_wstring(commodity.market);
        case 3: return std::to_wstring(commodity.exchange);
        case 6: return std::to_wstring(commodity.id);
        case 7: return fieldText(commodity.code, std::size(commodity.code));
        case 8: return FormatCommodityName(fieldText(commodity.name, std::size(commodity.name)));
        case 9: return std::to_wstring(commodity.type);
        case 10: return std::to_wstring(commodity.scale);
        case 11: return std::to_wstring(commodity.status);
        default: return {};
    }
}

std::wstring FormatCommodityName(const std::wstring& name) {
    std::wstring text;
    for (wchar_t c : name)
        if (c != L' ') text.push_back(c);
    // Counted after the spaces are gone, so a name stored with padding between two characters
    // still gets the two-character layout.
    const size_t n = text.size();
    if (n < 2 || n > 4) return text;
    // Adding 0xFEE0 moves ASCII to its full-width form: 'A' 0x41 becomes 0xFF21 and '7' 0x37
    // becomes 0xFF17. Lower-case letters keep their width.
    for (wchar_t& c : text)
        if ((c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9')) c = static_cast<wchar_t>(c + 0xFEE0);
    if (n == 2) return std::wstring(1, text[0]) + L"    " + text[1];
    if (n == 3) return std::wstring{text[0], L' ', text[1], L' ', text[2]};
    return text;
}

// The kind of the id picks the manager to ask. For a commodity the fetch returns a default record
// with market 0 when the id is unknown, so its result can be dereferenced directly; the call may
// also load the table.
uint16_t GetMarketID(uint32_t id) {
    switch (GetIdKind(id)) {
        case 0: return CCommodityDataMgr::Instance().FetchCommodityData(id)->market;
        case 1: return CStaticDataMgr::Instance().FetchBlockData(id)->market;
        default: return 0;
    }
}

