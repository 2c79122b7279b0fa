// Exchanges with their open intervals, commodity lookups by code, the user
// blocks holding commodities, and dividend history.

#include <map>

#include "feedgate/store/db_mgr.h"
#include "feedgate/store/record_text.h"
#include "feedgate/store/static_data_mgr.h"
#include "feedgate/store/store_log.h"
#include "qvutility.h"

using fgstore::DbError;

// Rebuilds m_exchanges as a table indexed by exchange code, so a lookup is a plain index access.
// Returns 0 after a full read and -1 when the static database is not available or a statement
// fails. FetchExchangeInfo calls this with m_exchangeLock already held, so the mutex must allow
// the same thread to lock it twice.
std::int8_t CStaticDataMgr::LoadExchangeInfo() {
    GuardedLock<qvmutex> g(m_exchangeLock);
    const std::string sql =
        "select fld_Secu_Ex, fld_Name, fld_Desc, fld_open_inteval1, fld_open_inteval2, fld_open_inteval3, "
        "fld_open_inteval4, fld_trade_mins, fld_min_index_begin from secu_ex_info;";
    try {
        auto db = g_dbmgr.GetStaticDB();
        if (!db) return -1;
        auto q = db->prepare(sql);
        // Cleared only once the database is open and the query is prepared; a failure before this
        // point leaves the previous list in place.
        m_exchanges.clear();
        while (q.step()) {
            // Each load creates new records, so a caller holding a pointer from an earlier load
            // keeps its old record unchanged.
            auto info = std::make_shared<stExchangeInfo>();
            info->code = q.getInt(0);
            info->name = fgstore::utf8ToNarrow(q.getText(1));
            info->desc = fgstore::utf8ToNarrow(q.getText(2));
            // The intervals fill result columns 3 to 6, and column 7 is already trade_mins:
            // kMaxSessions and the column list of the select must change together.
            for (int i = 0; i < stExchangeInfo::kMaxSessions; ++i) info->open_interval[i] = fgstore::utf8ToNarrow(q.getText(3 + i));
            info->trade_mins = q.getInt(7);
            info->min_index_begin = q.getInt(8);
            ParseOpenIntervals(*info);
            // The cast turns a negative code into a large number, -1 into 4294967295, so the
            // single test below rejects both ends of the range.
            const auto index = static_cast<std::uint32_t>(info->code);
            if (index > 0xFFFF) continue;  // exchange numbers are 16-bit
            while (m_exchanges.size() < index + 1) m_exchanges.push_back(std::make_shared<stExchangeInfo>());
            // With an empty list, code 5 first adds slots 0 to 5 and then replaces slot 5. Gaps
            // hold default records instead of null pointers, and of two rows with the same code
            // the later one wins.
            m_exchanges[index] = info;
        }
        return 0;
    } catch (const DbError& e) {
        fgstore::logError(std::string("CStaticDataMgr::LoadExchangeInfo, ") + e.what() + ", " + sql + "\r\n");
        return -1;
    }
}

// Loads the list on first use and grows it up to the requested number, so the result is never
// null, even for an exchange the database does not know. The pointer refers to the record in the
// list, not to a copy.
std::shared_ptr<stExchangeInfo> CStaticDataMgr::FetchExchangeInfo(std::uint32_t exchange) {
    // Only the low 16 bits count: 0x10003 finds exchange 3. This also limits the list to 65536
    // entries.
    const std::uint32_t x = exchange & 0xFFFFu;
    GuardedLock<qvmutex> g(m_exchangeLock);
    if (m_exchanges.empty()) LoadExchangeInfo();
    while (m_exchanges.size() < x + 1) {
        auto info = std::make_shared<stExchangeInfo>();
        info->code = static_cast<std::int32_t>(x);
        m_exchanges.push_back(info);
    }
    return m_exchanges[x];
}

// Looks up one commodity by code, within one exchange or, with exchange -1, across all of them.
// The result is never null; a record still in its initial state means that nothing was found or
// the lookup failed. If several rows match, the first one returned is taken.
std::shared_ptr<stCommodity> CStaticDataMgr::FetchCommodity(int exchange, const std::wstring& code) {
    auto result = std::make_shared<stCommodity>();
    std::string sql;
    fgstore::DbParams params;
    if (exchange != -1) {
        sql = "SELECT * FROM code_info where fld_Secu_Ex = ? and fld_Code = ?;";
        params = {static_cast<std::int64_t>(exchange), wstring2utf8string(code)};
    } else {
        // Without an exchange the types 3, 4 and 5 are left out; a commodity of these types is
        // found only when its exchange is given.
        sql = "SELECT * FROM code_info where fld_Type not in (3,4,5) and fld_Code = ?;";
        params = {wstring2utf8string(code)};
    }
    try {
        auto db = g_dbmgr.GetStaticDB();
        if (!db) return result;
        std::uint32_t id = 0;
        {
            // The fields are read by position from "select *", so they depend on the column order
            // of code_info. The query object ends with this block, before IsCustomCommodity is
            // called.
            auto q = db->prepare(sql, params);
            if (!q.step()) return result;
            id = static_cast<std::uint32_t>(q.getInt(0));
            result->id = id;
            fgstore::copyWide(result->code, utf8string2wstring(q.getText(1)));
            fgstore::copyWide(result->name, utf8string2wstring(q.getText(2)));
            result->market = static_cast<std::uint16_t>(q.getInt(3));
            result->exchange = static_cast<std::uint16_t>(q.getInt(4));
            result->type = q.getInt(5);
            result->scale = static_cast<std::uint32_t>(q.getInt(6));
            result->status = q.getInt(7);
        }
        result->custom = IsCustomCommodity(id) ? 1 : 0;
    } catch (const std::exception& e) {
        fgstore::logError(std::string("CStaticDataMgr::FetchCommodity, ") + e.what() + ", " + sql + "\r\n");
    }
    return result;
}

// Returns one state per requested id, at the same position as in ids. An id that is in no block of
// the current user keeps its initial state, including its id field.
std::shared_ptr<std::vector<stCommodityState>> CStaticDataMgr::FetchCommodityState(const std::vector<std::uint32_t>& ids) {
    auto result = std::make_shared<std::vector<stCommodityState>>(ids.size());
    if (ids.empty()) return result;
    std::map<std::uint32_t, std::size_t> lastPosition;
    std::string list;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // A repeated id keeps its last position: for {7, 9, 7} the blocks of 7 go to entry 2, and
        // entry 0 stays in its initial state.
        lastPosition[ids[i]] = i;
        if (i) list += ',';
        list += std::to_string(ids[i]);  // numbers only
    }
    const std::string sql =
        "select a.fld_ID,a.fld_Blockid,b.fld_Block_Name from block_code_info a, block_info b where a.fld_User = ? "
        "and a.fld_User = b.fld_User and a.fld_Blockid = b.fld_Blockid and a.fld_ID in (" + list +
        ") order by a.fld_Blockid;";
    try {
        auto db = g_dbmgr.GetClientDB();
        if (!db) return result;
        auto q = db->prepare(sql, {fgstore::narrowToUtf8(UserName())});
        while (q.step()) {
            const auto id = static_cast<std::uint32_t>(q.getInt(0));
            auto it = lastPosition.find(id);
            if (it == lastPosition.end()) continue;
            stCommodityState& state = (*result)[it->second];
            state.id = id;
            stBlock block;
            // The table holds the plain block number; the base moves it into the id range of user
            // blocks. GetIdNumber takes the same base off again.
            block.id = kUserBlockBase + static_cast<std::uint32_t>(q.getInt(1));
            fgstore::copyWide(block.name, utf8string2wstring(q.getText(2)));
            // Rows come ordered by block id, so repeats of a block are adjacent within one
            // commodity and comparing with the last entry is enough.
            if (state.blocks.empty() || state.blocks.back().id != block.id) state.blocks.push_back(block);
        }
    } catch (const DbError& e) {
        fgstore::logError(std::string("CStaticDataMgr::FetchCommodityState, ") + e.what() + ", " + sql + ", \r\n");
    }
    return result;
}

// Lists the dividend records of one commodity, oldest first. The date becomes a 17-digit number,
// 2020-06-15 giving 20200615000000000, hence the 64-bit read. Interest and match price are both
// multiplied by fld_Scale_Len, so they can be subtracted from each other below.
std::shared_ptr<std::vector<stAllocate_T>> CStaticDataMgr::FetchAllocateData(std::uint32_t id) {
    auto result = std::make_shared<std::vector<stAllocate_T>>();
    const std::string sql =
        "select 0, cast(strftime('%Y%m%d%H%M%S000', a.fld_Dividend_Date) as INT64), a.fld_Alloc_Interest * "
        "b.fld_Scale_Len, a.fld_Give, a.fld_Extend, a.fld_Match, a.fld_Exact_Match_Price * b.fld_Scale_Len from "
        "allocate_info a, code_info b where a.fld_ID = b.fld_ID and a.fld_Dividend_Date is not null and a.fld_ID = ? "
        "order by a.fld_Dividend_Date;";
    try {
        auto db = g_dbmgr.GetStaticDB();
        if (!db) return result;
        // Bound as a signed 32-bit value: an id above 0x7FFFFFFF is searched as a negative number,
        // 0xFFFFFFFF as -1.
        auto q = db->prepare(sql, {static_cast<std::int64_t>(static_cast<std::int32_t>(id))});
        while (q.step()) {
            stAllocate_T a;
            a.type = q.getInt(0);
            a.dividend_date = q.getInt64(1);
            a.alloc_interest = q.getDouble(2);
            a.give = q.getDouble(3);
            a.extend = q.getDouble(4);
            a.match = q.getDouble(5);
            a.exact_match_price = q.getDouble(6);
            a.factor = 1.0;
            // With interest 0.5, give 0.2, extend 0.3, match 0.1 and match price 8, cash_adjust is
            // 8 * 0.1 - 0.5 = 0.3 and share_ratio is 0.2 + 1 + 0.3 + 0.1 = 1.6.
            a.cash_adjust = a.exact_match_price * a.match - a.alloc_interest;
            a.share_ratio = a.give + 1.0 + a.extend + a.match;
            result->push_back(a);
        }
    } catch (const DbError& e) {
        fgstore::logError(std::string("CStaticDataMgr::FetchAllocateData, ") + e.what() + ", " + sql + "\r\n");
    }
    return result;
}
