// Column definitions (title_info) and the values of table-backed columns.

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <map>

#include "feedgate/store/db_mgr.h"
#include "feedgate/store/record_text.h"
#include "feedgate/store/static_data_mgr.h"
#include "feedgate/store/static_services.h"
#include "feedgate/store/store_log.h"
#include "qvutility.h"

using fgstore::DbError;

namespace {

// Values of stTitle::kind that groupColumns lets through: 3 selects col8 as a column, 7 selects it
// as an expression whose $n$ marks FetchTitleData fills in first.
constexpr int kSourceTable = 3;
constexpr int kSourceExpression = 7;
// A definition with this format is read as text and handed on without formatString.
constexpr int kFormatText = 4;

// The volume ratio (x100) rises from 1.00 on, as a price above its previous
// close does: state 2, which every view colours as a rise, board and quote
// panel alike; below (or no number), state 1. The ratio is judged as it is
// shown, to two decimals: a ratio printed "1.00" is never coloured a fall.
int valueState(std::int32_t titleId, double value) {
    // Titles other than 97 have no state of their own; FetchTitleData turns 0 into the equal
    // colour.
    if (titleId != 97) return 0;
    // On the x100 scale, rounding to a whole number is rounding the ratio to two decimals: 99.6
    // becomes 100 and gives 2, 99.4 becomes 99 and gives 1.
    return std::round(value) >= 100.0 ? 2 : 1;
}

// position is the definition's index in the list given to groupColumns. It carries a value back to
// its own result slot after the grouping by table has changed the order.
struct Column {
    std::size_t position;
    std::string select;
};

// Columns of the definitions that take part, grouped by table in byte order.
std::map<std::string, std::vector<Column>> groupColumns(const std::vector<stTitle>& titles, bool expressions) {
    std::map<std::string, std::vector<Column>> groups;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const stTitle& t = titles[i];
        const std::string table = fgstore::bytesOf(t.table), field = fgstore::bytesOf(t.col8);
        // A table or column text of fewer than two bytes counts as not set, and the definition
        // takes part in no query.
        if (table.size() < 2 || field.size() < 2) continue;
        if (t.kind != kSourceTable && !(expressions && t.kind == kSourceExpression)) continue;
        // The push order is also the order of the select list, so columns[j] describes result
        // column j of the query built by composeSelect.
        groups[table].push_back({i, field});
    }
    return groups;
}

// SQL cannot bind table or column names, so these are joined in as text and only the row id is a
// parameter. Table t with columns a and b gives "select a, b from t where fld_ID = ?".
std::string composeSelect(const std::string& table, const std::vector<Column>& columns) {
    std::string sql = "select";
    for (std::size_t j = 0; j < columns.size(); ++j) sql += (j == 0 ? " " : ", ") + columns[j].select;
    return sql + " from " + table + " where fld_ID = ?";
}

// Replaces each "$n$" by the quote's value of column n ("%.4f", "0" when absent).
std::string fillPlaceholders(const std::string& expression, const stQuoteExt& quote) {
    auto& services = fgstore::storeServices();
    std::string out = expression;
    std::size_t from = 0;
    for (;;) {
        const std::size_t open = out.find('$', from);
        if (open == std::string::npos) break;
        const std::size_t close = out.find('$', open + 1);
        // A "$" without a partner ends the search and stays in the text.
        if (close == std::string::npos) break;
        const int column = std::atoi(out.substr(open + 1, close - open - 1).c_str());
        // DBL_MAX is the mark for an absent value. A missing hook gives the same mark, so the
        // placeholder then becomes "0" and the expression still has an operand there.
        const double v = services.quoteTitleValue ? services.quoteTitleValue(quote, column) : DBL_MAX;
        char text[64] = "0";
        if (v != DBL_MAX) std::snprintf(text, sizeof text, "%.4f", v);
        out.replace(open, close - open + 1, text);
        // The search goes on behind the inserted text. In "$5$*2" with the value 12.5, the seven
        // characters "12.5000" replace the first three, and the next search starts at index 7, on
        // the "*".
        from = open + std::strlen(text);
    }
    return out;
}

}  // namespace

// The Fetch methods call this while they hold m_titleLock, so the mutex must let the same thread
// enter again.
std::int8_t CStaticDataMgr::LoadTitleTable() {
    GuardedLock<qvmutex> g(m_titleLock);
    const std::string sql = "select * from title_info;";
    try {
        auto db = g_dbmgr.GetConfigDB();
        if (!db) return -1;
        auto q = db->prepare(sql);
        // The old definitions are dropped only once the statement is prepared; an unavailable
        // database or a failed prepare leaves them in use.
        m_titles.clear();
        while (q.step()) {
            stTitle t;
            // The columns are read by position, so this sequence has to follow the column order of
            // title_info.
            t.id = q.getInt(0);
            t.col1 = q.getInt(1);
            t.col2 = q.getInt(2);
            t.kind = q.getInt(3);
            t.format = q.getInt(4);
            t.col5 = q.getInt(5);
            fgstore::copyWide(t.name, utf8string2wstring(q.getText(6)));
            fgstore::copyBytes(t.table, q.getText(7));
            fgstore::copyBytes(t.col8, q.getText(8));
            t.up_colour = q.getInt(9);
            t.down_colour = q.getInt(10);
            t.equal_colour = q.getInt(11);
            fgstore::copyBytes(t.col12, q.getText(12));
            t.attribute = q.getInt(13);
            fgstore::copyBytes(t.sort_expr, q.getText(14));
            // Of two rows with the same id, the later one wins.
            m_titles[t.id] = t;
        }
        return 0;
    } catch (const std::exception& e) {  // database errors and too few columns
        fgstore::logError(std::string("CStaticDataMgr::LoadTitleTable, ") + e.what() + ", " + sql + "\r\n");
        return -1;
    }
}

// Hands out a copy, so a caller may change it without touching the cached definition. An unknown
// id gives a default stTitle, not a null pointer.
std::shared_ptr<stTitle> CStaticDataMgr::FetchTitle(eTitleID_T id) {
    auto result = std::make_shared<stTitle>();
    GuardedLock<qvmutex> g(m_titleLock);
    // An empty map means "not loaded yet". The load result is not looked at: after a failure the
    // map is still empty and the next call tries again.
    if (m_titles.empty()) LoadTitleTable();
    auto it = m_titles.find(id);
    if (it != m_titles.end()) *result = it->second;
    return result;
}

std::shared_ptr<std::vector<stTitle>> CStaticDataMgr::FetchAllTitle() {
    auto result = std::make_shared<std::vector<stTitle>>();
    GuardedLock<qvmutex> g(m_titleLock);
    if (m_titles.empty()) LoadTitleTable();
    for (const auto& [id, t] : m_titles) result->push_back(t);
    return result;
}

// Slot i of the result belongs to descs[i]; an unknown id leaves a default stTitle there, so the
// two lists keep the same length.
std::shared_ptr<std::vector<stTitle>> CStaticDataMgr::FetchTitles(const std::vector<stTitleDesc>& descs) {
    auto result = std::make_shared<std::vector<stTitle>>(descs.size());
    GuardedLock<qvmutex> g(m_titleLock);
    if (m_titles.empty()) LoadTitleTable();
    for (std::size_t i = 0; i < descs.size(); ++i) {
        auto it = m_titles.find(static_cast<std::int32_t>(descs[i].id));
        if (it != m_titles.end()) (*result)[i] = it->second;
        // A format in the request replaces the table's format, in this copy only; 0 keeps the
        // stored one.
        if (descs[i].format != 0) (*result)[i].format = static_cast<std::int32_t>(descs[i].format);
    }
    return result;
}

// Keeps one slot for each id, in the same order. FetchFinancialData and FetchStaticData rely on
// this when they use Column::position for both the definitions and the results.
std::shared_ptr<std::vector<stTitle>> CStaticDataMgr::FetchTitles(const std::vector<eTitleID_T>& ids) {
    auto result = std::make_shared<std::vector<stTitle>>(ids.size());
    GuardedLock<qvmutex> g(m_titleLock);
    if (m_titles.empty()) LoadTitleTable();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        auto it = m_titles.find(ids[i]);
        if (it != m_titles.end()) (*result)[i] = it->second;
    }
    return result;
}

// Fills results by the position of each title. A slot that no query reaches keeps what the caller
// put there, and a missing row is no error: the return value is still 0.
std::int8_t CStaticDataMgr::FetchTitleData(std::shared_ptr<std::vector<stTitle>> titles, const stCommodity& commodity,
                                           std::shared_ptr<std::vector<stTitleFetchData>> results) {
    if (!titles || !results) return 0;
    auto& services = fgstore::storeServices();
    // The expressions are rewritten below, so the work is done on a copy and the caller's
    // definitions keep their $n$ marks.
    std::vector<stTitle> defs = *titles;
    std::shared_ptr<stQuoteExt> quote;
    for (stTitle& d : defs) {
        if (d.kind != kSourceExpression || commodity.id == 0) continue;
        // The quote is fetched at the first expression and shared by the later ones. If there is
        // none, a default stQuoteExt with the commodity's id stands in.
        if (!quote) {
            quote = services.fetchQuoteData ? services.fetchQuoteData(commodity.id) : nullptr;
            if (!quote) quote = std::make_shared<stQuoteExt>();
            quote->quote.cid = commodity.id;
        }
        fgstore::copyBytes(d.col8, fillPlaceholders(fgstore::bytesOf(d.col8), *quote));
    }
    std::string sql;
    try {
        auto db = g_dbmgr.GetDynamicDB();
        if (!db) return -1;
        for (const auto& [table, columns] : groupColumns(defs, true)) {
            sql = composeSelect(table, columns);
            auto q = db->prepare(sql, {static_cast<std::int64_t>(commodity.id)});
            // No row for this commodity: the table's slots are left alone and the next table is
            // still read.
            if (!q.step()) continue;
            for (std::size_t j = 0; j < columns.size(); ++j) {
                const std::size_t pos = columns[j].position;
                // results may be shorter than titles; values beyond its end are dropped.
                if (pos >= results->size()) continue;
                const stTitle& d = defs[pos];
                stTitleFetchData& r = (*results)[pos];
                double v = 0;
                if (d.format != kFormatText) {
                    v = q.getDouble(static_cast<int>(j));
                    r.text = services.formatString(v, commodity.type, d.format, commodity.scale, d.id);
                } else {
                    r.text = utf8string2wstring(q.getText(static_cast<int>(j)));
                }
                r.direction = valueState(d.id, v);
                r.colour = r.direction == 2 ? d.up_colour : r.direction == 1 ? d.down_colour : d.equal_colour;
            }
        }
        return 0;
    } catch (const DbError& e) {
        fgstore::logError(std::string("CStaticDataMgr::FetchTitleData, ") + e.what() + ", " + sql + "\r\n");
        return -1;
    }
}

// Each slot starts as DBL_MAX, meaning no value, and keeps it for an unknown id or a missing row.
// After a DbError the values read so far are still returned.
std::shared_ptr<std::vector<double>> CStaticDataMgr::FetchFinancialData(const std::vector<eTitleID_T>& ids,
                                                                        std::uint32_t id) {
    auto result = std::make_shared<std::vector<double>>(ids.size(), DBL_MAX);
    auto defs = FetchTitles(ids);
    std::string sql;
    try {
        auto db = g_dbmgr.GetDynamicDB();
        if (!db) return result;
        // Expressions are left out because no quote is at hand here to fill their $n$ marks.
        for (const auto& [table, columns] : groupColumns(*defs, false)) {
            sql = composeSelect(table, columns);
            auto q = db->prepare(sql, {static_cast<std::int64_t>(id)});
            if (!q.step()) continue;
            for (std::size_t j = 0; j < columns.size(); ++j) {
                const int c = static_cast<int>(j);
                double& out = (*result)[columns[j].position];
                switch ((*defs)[columns[j].position].col1) {
                    // Type 11 has no number form here; FetchStaticData returns it as text.
                    case 11: out = DBL_MAX; break;
                    case 12: {
                        std::string digits;
                        for (char ch : q.getText(c))
                            if (ch != '-' && ch != ' ' && ch != ':' && ch != '.') digits.push_back(ch);
                        // Pads to 17 digits so that short and long forms compare on one scale:
                        // "1234-56-78" becomes 12345678 and then 12345678000000000. Text of
                        // another length is converted unpadded, and no digits at all give 0.
                        if (digits.size() == 8) digits += "000000000";
                        else if (digits.size() == 14) digits += "000";
                        out = static_cast<double>(std::strtoull(digits.c_str(), nullptr, 10));
                        break;
                    }
                    default: out = q.getDouble(c);
                }
            }
        }
    } catch (const DbError& e) {
        fgstore::logError(std::string("CStaticDataMgr::FetchFinancialData, ") + e.what() + ", " + sql + "\r\n");
    }
    return result;
}

std::shared_ptr<std::vector<stStaticValue>> CStaticDataMgr::FetchStaticData(const std::vector<eTitleID_T>& ids,
                                                                            std::uint32_t id) {
    auto result = std::make_shared<std::vector<stStaticValue>>(ids.size());
    auto defs = FetchTitles(ids);
    std::string sql;
    try {
        auto db = g_dbmgr.GetDynamicDB();
        if (!db) return result;
        for (const auto& [table, columns] : groupColumns(*defs, false)) {
            sql = composeSelect(table, columns) + ";";
            // The row key is GetIdNumber(id) here, while FetchFinancialData binds the id itself.
            auto q = db->prepare(sql, {static_cast<std::int64_t>(GetIdNumber(id))});
            if (!q.step()) continue;
            for (std::size_t j = 0; j < columns.size(); ++j) {
                const int c = static_cast<int>(j);
                stStaticValue& v = (*result)[columns[j].position];
                using K = stStaticValue;
                // col1 chooses both the kind and the member that holds the value, so a reader must
                // look at kind first. Other types leave the slot at its default.
                switch ((*defs)[columns[j].position].col1) {
                    case 1: v.kind = K::kInt8, v.integer = static_cast<std::int8_t>(q.getInt(c)); break;
                    // The narrow types keep only their low bits: 300 read as type 2 becomes 44.
                    case 2: v.kind = K::kUInt8, v.unsignedInteger = static_cast<std::uint8_t>(q.getInt(c)); break;
                    case 3: v.kind = K::kInt16, v.integer = static_cast<std::int16_t>(q.getInt(c)); break;
                    case 4: v.kind = K::kUInt16, v.unsignedInteger = static_cast<std::uint16_t>(q.getInt(c)); break;
                    case 5: v.kind = K::kInt32, v.integer = q.getInt(c); break;
                    case 6: v.kind = K::kUInt32, v.unsignedInteger = static_cast<std::uint32_t>(q.getInt(c)); break;
                    case 7: v.kind = K::kInt64, v.integer = q.getInt64(c); break;
                    case 8:
                    // The database integer is signed, so the upper half of the unsigned range
                    // arrives negative and is cast back: -1 becomes 18446744073709551615.
                    case 13: v.kind = K::kUInt64, v.unsignedInteger = static_cast<std::uint64_t>(q.getInt64(c)); break;
                    case 9: v.kind = K::kFloat, v.real = static_cast<float>(q.getDouble(c)); break;
                    case 10: v.kind = K::kDouble, v.real = q.getDouble(c); break;
                    case 11:
                    // Unlike in FetchFinancialData, type 12 stays text and keeps its separators.
                    case 12: v.kind = K::kText, v.text = utf8string2wstring(q.getText(c)); break;
                    default: break;
                }
            }
        }
    } catch (const DbError& e) {
        fgstore::logError(std::string("CStaticDataMgr::FetchStaticData, ") + e.what() + ", " + sql + "\r\n");
    }
    return result;
}
