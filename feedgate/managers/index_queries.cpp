// The indicator database side of the indicator manager: the cloud
// stock-pool script, the ranking queries and the stock-pool lookups.
// Values always reach SQL as bound parameters; the log lines show the
// statement with its values written in, as it was asked for.

#include <cstdio>

#include "feedgate/api/fault_report.h"
#include "feedgate/managers/http_transfer.h"
#include "feedgate/managers/index_data_mgr.h"
#include "feedgate/managers/index_sql_script.h"
#include "feedgate/managers/index_web_service.h"
#include "feedgate/store/db_mgr.h"
#include "feedgate/store/store_log.h"
#include "qvutility.h"

namespace {

constexpr int32_t kDownloadTimeoutMs = 600000;

// readRanking reads these columns by position, 0 to 5, so a change of order here must be made
// there too. The text stops after "where " because each query adds its own condition.
constexpr const char* kRankingColumns =
    "SELECT fld_stockid, fld_stockcode, fld_stock_market, fld_indexid, fld_indexname, fld_ratetype FROM "
    "tmp_stockindex_tab where ";

// The pool's rows carry the indicator name (UTF-8) and "(云)".
std::string poolName(const std::string& name) {
    // The name is converted before the suffix is added, so the suffix itself does not go through
    // the conversion. Both pool lookups compare with "=", so the result has to match the stored
    // name exactly.
    return fgstore::narrowToUtf8(name) + "(云)";
}

// Common end of the ranking queries: `sql` and `params` are what runs, `shownSql` only goes to the
// log. After a database error the rows read so far are still returned, so a short or empty result
// does not tell a failure from a lack of data.
std::shared_ptr<stIndexRankingFetchData> readRanking(const std::string& sql, const fgstore::DbParams& params,
                                                     const std::string& shownSql, int maxRows) {
    auto result = std::make_shared<stIndexRankingFetchData>();
    try {
        auto db = g_dbmgr.GetIndexDB();
        // Thrown only to reach the catch below, so that a missing or closed database is logged
        // like a failed statement.
        if (!db || !db->isOpen()) throw fgstore::DbError("unable to open database");
        auto q = db->prepare(sql, params);
        // The count is tested before the step, so no further row is fetched once the limit is
        // reached.
        while (result->count < maxRows && q.step()) {
            stIndexRankingItem item;
            item.stockid = q.getInt(0);
            item.stockcode = utf8string2wstring(q.getText(1));
            item.market = q.getInt(2);
            item.indexid = q.getInt(3);
            item.indexname = utf8string2wstring(q.getText(4));
            item.ratetype = q.getInt(5);
            result->items.push_back(std::move(item));
            ++result->count;
        }
    } catch (const fgstore::DbError& e) {
        fgstore::logError(std::string("CIndexDataMgr::FetchIndexRankingData, ") + e.what() + ", " + shownSql +
                          "\r\n");
    }
    return result;
}

}  // namespace

// Name, download, script and notice follow one another on the caller's thread. The early returns
// give the same -1 as a full run, so only the notice tells that the script has run.
int CIndexDataMgr::_InsertSqlFiles() {
    const std::string user = fgindex::EncodedServiceUser();
    if (user.empty()) return -1;
    std::string body;
    const std::string url = fgindex::IndexServiceUrl() + "/kmrinner/KMRIF/GetSqlByUserName?username=" + user;
    if (!fgtransfer::GetURLData(url, "", body, kDownloadTimeoutMs)) return -1;
    try {
        auto db = g_dbmgr.GetIndexDB();
        // Only a null handle is caught here; for a closed database RunIndexScript throws the same
        // error type itself.
        if (!db) throw fgstore::DbError("unable to open database");
        fgindex::RunIndexScript(*db, fgstore::narrowToUtf8(body));
    } catch (const fgstore::DbError& e) {
        fgstore::logError(std::string("CIndexDataMgr::_InsertSqlFiles, ") + e.what() + ", " + body + "\r\n");
        return 0;
    }
    // Fired outside the try block, so a DbError thrown by a slot is not logged as a failed script.
    m_noticeSignal(0, 0);
    return -1;
}

std::shared_ptr<stIndexRankingFetchData> CIndexDataMgr::FetchIndexRankingData(std::string code, int market,
                                                                              int rateType, int maxRows) {
    char shown[256];
    // snprintf cuts the text at the buffer's end, so a very long code shortens the log line only.
    // The query is built separately below and binds the whole code.
    std::snprintf(shown, sizeof shown,
                  "%sfld_stockcode='%s' and fld_stock_market=%d and fld_ratetype = %d order by fld_id;",
                  kRankingColumns, code.c_str(), market, rateType);
    const std::string sql = std::string(kRankingColumns) +
                            "fld_stockcode=? and fld_stock_market=? and fld_ratetype = ? order by fld_id;";
    // The parameters bind in the order of the "?" marks: code, market, rate type. The code is
    // converted because the database holds UTF-8 text, as readRanking's conversions on the way
    // back show.
    return readRanking(
        sql,
        {fgstore::narrowToUtf8(code), static_cast<std::int64_t>(market), static_cast<std::int64_t>(rateType)},
        shown, maxRows);
}

std::shared_ptr<stIndexRankingFetchData> CIndexDataMgr::FetchIndexRankingData(int stockId, int rateType,
                                                                              int maxRows) {
    char shown[256];
    std::snprintf(shown, sizeof shown, "%sfld_stockid=%d and fld_ratetype = %d order by fld_id;",
                  kRankingColumns, stockId, rateType);
    // The stock id takes the place of both code and market, so this form has no market condition.
    const std::string sql =
        std::string(kRankingColumns) + "fld_stockid=? and fld_ratetype = ? order by fld_id;";
    return readRanking(sql, {static_cast<std::int64_t>(stockId), static_cast<std::int64_t>(rateType)}, shown,
                       maxRows);
}

std::shared_ptr<stIndexRankingFetchData> CIndexDataMgr::FetchIndexRankingData(int stockId, int /*unused*/,
                                                                              int rateType, int maxRows) {
    // Three int arguments select the overload above, so this call does not recurse.
    return FetchIndexRankingData(stockId, rateType, maxRows);
}

// A closed database, a failed query and a pool without rows all give 0; callers cannot tell them
// apart.
int CIndexDataMgr::GetCloudStockCount(const std::string& name) {
    try {
        auto db = g_dbmgr.GetIndexDB();
        if (!db || !db->isOpen()) return 0;
        auto q = db->prepare("select count(*) FROM stockid_tab where ss_stockname=?;", {poolName(name)});
        return q.step() ? q.getInt(0) : 0;
    } catch (const fgstore::DbError&) {
        return 0;
    }
}

// Never returns null. Ids read before an error stay in the list, and since the query has no "order
// by", callers must not rely on their order.
std::shared_ptr<std::vector<uint32_t>> CIndexDataMgr::GetCloudStockIds(const std::string& name) {
    auto ids = std::make_shared<std::vector<uint32_t>>();
    try {
        auto db = g_dbmgr.GetIndexDB();
        if (!db || !db->isOpen()) return ids;
        // The value is read as 64 bits because an id such as 3000000000 fits uint32_t but not a
        // signed 32-bit integer.
        auto q = db->prepare("select ss_stockid FROM stockid_tab where ss_stockname=?;", {poolName(name)});
        while (q.step()) ids->push_back(static_cast<uint32_t>(q.getInt64(0)));
    } catch (const fgstore::DbError&) {
        fgapi::reportDropped("CIndexDataMgr::GetCloudStockIds");
    }
    return ids;
}
