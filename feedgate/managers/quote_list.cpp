/*
 * Builds quote-list cells for given commodities, and sorted pages of a block. A sort fetch looks
 * up the column's title record, chooses the database and join from the block kind and title kind,
 * and reads one page of ids with SQL. It then turns the ids into rows of cells through the quote
 * manager's services, or into raw quote records. Market blocks sorted by a live column skip the
 * SQL and get their page from the quote manager. Missing services, unknown columns and failed
 * statements lead to an empty or shorter result, not an exception or a null list.
 */
#include "feedgate/managers/quote_list.h"

#include <cstring>
#include <deque>
#include <mutex>
#include <set>

#include "feedgate/common/service_slot.h"
#include "feedgate/managers/quote_data_mgr.h"
#include "feedgate/store/db_mgr.h"
#include "feedgate/store/record_text.h"
#include "feedgate/store/static_data_mgr.h"
#include "qvutility.h"

namespace quotelist {
namespace {

QuoteListServices& services() {
    return feedgate::ServiceSlot<QuoteListServices>::Get();
}

// A text shorter than two characters counts as not filled in. strnlen stops at the array's size,
// so a field that fills its array without a terminator is not read past its end.
bool usable(const char* text, std::size_t size) { return strnlen(text, size) >= 2; }
std::string field(const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); }

// Statement text is narrow text in the system code page.
std::string toUtf8(const std::string& narrow) { return wstring2utf8string(string2wstring(narrow)); }

// The result is never null: without titles or an assembly service the caller gets a list with no
// rows, so callers use it unchecked.
std::shared_ptr<stQuoteListFetchData> assemble(const std::vector<stTitleDesc>& descs,
                                               const std::vector<std::uint32_t>& ids, const std::string& tag,
                                               bool passive) {
    const auto& qs = CQuoteDataMgr::Instance().Services();
    auto titles = qs.fetchTitles ? qs.fetchTitles(descs) : nullptr;
    std::shared_ptr<stQuoteListFetchData> list;
    if (titles && qs.buildQuoteListData) list = qs.buildQuoteListData(*titles, ids, tag, passive);
    return list ? list : std::make_shared<stQuoteListFetchData>();
}

// A column that no statement can sort by (its table or its order expression
// is missing) is refused: said once per column in the error log, the
// caption written in UTF-8 as the rest of the log is, rather than a failing
// statement on every request of a list sorted by it.
void refuseColumn(const stTitle& title) {
    static std::mutex lock;
    static std::set<std::int32_t> told;
    {
        // The lock covers just the set of column ids already reported. The insert both tests and
        // marks the column, so two threads refusing the same one write a single log entry, and the
        // log is written after the lock is released.
        std::lock_guard guard(lock);
        if (!told.insert(title.id).second) return;
    }
    g_write_log(true, ".di.err",
                "FetchTitleSortData, column " + std::to_string(title.id) + " (" +
                    wstring2utf8string(fgstore::wideOf(title.name)) +
                    ") names no table or order expression to sort by, refused\r\n");
}

// The params must stand in the order of the question marks in the SQL: the block's own values
// first, then limit and offset. A null db means the statement is not run and the page is empty.
struct Query {
    std::string sql;
    fgstore::DbParams params;
    fgstore::DbPtr db;
};

}  // namespace

// The lambdas ask the managers again at each call, so a user name or database that changes later
// is picked up without installing the services again.
QuoteListServices defaultQuoteListServices() {
    QuoteListServices s;
    s.fetchTitle = [](eTitleID_T id) { return CStaticDataMgr::Instance().FetchTitle(id); };
    s.userName = [] { return CStaticDataMgr::Instance().UserName(); };
    // A null member list becomes an empty vector, so callers need only test for emptiness.
    s.blockMembers = [](std::uint32_t block) {
        auto members = CStaticDataMgr::Instance().FetchBlockCommodity({block});
        return members ? *members : std::vector<std::uint32_t>{};
    };
    s.cloudBlockName = [](std::uint32_t pool) {
        return CStaticDataMgr::Instance().GetCloudBlockName(static_cast<int>(pool));
    };
    s.dynamicDb = [] { return g_dbmgr.GetDynamicDB(); };
    s.memoryDb = [] { return g_dbmgr.GetMemoryDB(); };
    s.debugLog = [] { return CStaticDataMgr::Instance().GetWriteLogLevel() != 0; };
    return s;
}

// Install before lists are fetched: the fetches hold a reference to this shared slot while they
// run and take no lock on it here.
void SetQuoteListServices(QuoteListServices s) { services() = std::move(s); }

// Runs the list assembly for a single id and hands out its first row. A missing or null row
// becomes an empty vector, so the result is never null.
std::shared_ptr<std::vector<stTitleFetchData>> FetchTitleData(const std::vector<stTitleDesc>& descs,
                                                              std::uint32_t id, bool passive) {
    auto list = assemble(descs, {id}, "", passive);
    if (list->rows.empty() || !list->rows.front()) return std::make_shared<std::vector<stTitleFetchData>>();
    return list->rows.front();
}

std::shared_ptr<stQuoteListFetchData> FetchTitleListData(const std::vector<stTitleDesc>& descs,
                                                         const std::vector<std::uint32_t>& ids, bool passive) {
    return assemble(descs, ids, "", passive);
}

std::shared_ptr<stQuoteListFetchData> FetchTitleSortData(const std::vector<stTitleDesc>& descs, std::uint32_t block,
                                                         eTitleID_T column, std::uint32_t direction,
                                                         std::uint32_t commodity, std::uint32_t start,
                                                         std::int32_t rows, bool passive) {
    const QuoteListServices& s = services();
    if (s.debugLog && s.debugLog())
        g_write_log(false, ".di.log",
                    "FetchTitleSortData, vTitleDesc.size:" + std::to_string(descs.size()) +
                        ", block_id:" + std::to_string(static_cast<std::uint32_t>(block + 0x40000u)) +
                        ", title_id:" + std::to_string(static_cast<std::int32_t>(column)) +
                        ", direction:" + std::to_string(direction) + ", commodity_id:" + std::to_string(commodity) +
                        ", start_pos:" + std::to_string(start) + ", rows:" + std::to_string(rows) +
                        ", passive:" + (passive ? "1" : "0") + "\r\n");
    auto empty = std::make_shared<stQuoteListFetchData>();
    auto title = s.fetchTitle ? s.fetchTitle(column) : nullptr;
    // A title with id 0 stands for an unknown column and is treated like a missing one.
    if (!title || title->id == 0) return empty;

    const int kind = GetIdKind(block);
    // Static columns sort in the dynamic database and join on fld_ID; the others use the memory
    // database. This choice is separate from the block kind tested below, although both are small
    // numbers.
    const bool static_kind = title->kind == 1 || title->kind == 3;
    const bool has_order = usable(title->table, sizeof title->table) && usable(title->sort_expr, sizeof title->sort_expr);
    const std::string table = field(title->table, sizeof title->table);
    const std::string order = field(title->sort_expr, sizeof title->sort_expr);
    Query q;
    bool local = true;  // user block or cloud pool

    if (kind == 2 || kind == 4 || kind == 5) {
        // The whole block is assembled under its own tag and the result dropped, since the call is
        // made for its effect on all members and not just the page shown. It comes before the sort
        // statement, and runs even if the column is then refused. The page itself is later
        // assembled passively for these blocks.
        if (!passive && s.blockMembers) {
            const auto members = s.blockMembers(block);
            if (!members.empty()) assemble(descs, members, std::to_string(block), false);
        }
    }
    if (kind == 2) {
        // The table holds the block number without the id's high offset. The addition wraps at 32
        // bits: 0xFFFD0001 + 0x30000 gives 1. Widening to 64 bits before adding would lose the
        // wrap and match no row.
        const std::int64_t number = static_cast<std::uint32_t>(block + 0x30000u);
        const std::string user = s.userName ? s.userName() : std::string();
        q.params = {number, toUtf8(user)};
        // This test also covers column 4096, whose statement uses neither text: its title still
        // needs a table and an order expression or it is refused.
        if (!has_order) {
            refuseColumn(*title);
            return empty;
        }
        if (static_kind) {
            q.db = s.dynamicDb ? s.dynamicDb() : nullptr;
            // Column 4096 is the user's own arrangement, read straight from the membership table
            // without a join.
            q.sql = column == 4096
                        ? "select fld_ID from client.block_code_info where fld_blockid = ? and fld_User = ? order by "
                          "fld_Usersort"
                        : "select a.fld_ID from client.block_code_info a, " + table +
                              " b where a.fld_ID = b.fld_ID and a.fld_blockid = ? and a.fld_User = ? order by b." +
                              order;
        } else {
            q.db = s.memoryDb ? s.memoryDb() : nullptr;
            // Kind 7 joins two sources: its own table on fld_ID and v_quote on commodity_id. The
            // order text is not prefixed with an alias here, because it may name columns of either
            // one.
            q.sql = title->kind == 7
                        ? "select a.fld_ID from client.block_code_info a, " + table +
                              " b, v_quote c where a.fld_ID = c.commodity_id and a.fld_ID = b.fld_ID and "
                              "a.fld_blockid = ? and a.fld_User = ? order by " + order
                        : "select a.fld_ID from client.block_code_info a, " + table +
                              " b where a.fld_ID = b.commodity_id and a.fld_blockid = ? and a.fld_User = ? order by " +
                              order;
        }
    } else if (kind == 4 || kind == 5) {
        const std::string name = s.cloudBlockName ? s.cloudBlockName(block) : std::string();
        if (name.empty()) return empty;
        // The suffix is part of the stored pool name, so the comparison fails without it. It is
        // added after the conversion, which therefore sees just the name.
        q.params = {toUtf8(name) + "(云)"};
        if (!has_order) {
            refuseColumn(*title);
            return empty;
        }
        if (static_kind) {
            q.db = s.dynamicDb ? s.dynamicDb() : nullptr;
            q.sql = "select a.ss_stockid from cloud.stockid_tab a, " + table +
                    " b where a.ss_stockid = b.fld_ID and a.ss_stockname = ? order by b." + order;
        } else {
            q.db = s.memoryDb ? s.memoryDb() : nullptr;
            // The table of a kind-7 column is a static one, keyed on fld_ID
            // like every static table (volume_info has no commodity_id); the
            // quote view supplies the live half of the expression.
            q.sql = title->kind == 7
                        ? "select a.ss_stockid from cloud.stockid_tab a, " + table +
                              " b, v_quote c where a.ss_stockid = c.commodity_id and a.ss_stockid = b.fld_ID "
                              "and a.ss_stockname = ? order by " + order
                        : "select a.ss_stockid from cloud.stockid_tab a, " + table +
                              " b where a.ss_stockid = b.commodity_id and a.ss_stockname = ? order by " + order;
        }
    } else {
        // The server does the sorting here, so no table or order expression is needed. The page is
        // returned as it comes, without the row numbers and trailing cell added at the end of this
        // function.
        if (!static_kind)
            return CQuoteDataMgr::Instance().FetchSortPage(descs, block, column, direction, commodity, start, rows,
                                                           passive);
        if (!has_order) {
            refuseColumn(*title);
            return empty;
        }
        local = false;
        q.db = s.dynamicDb ? s.dynamicDb() : nullptr;
        // Same 32-bit wrap as for user blocks but with another offset: 0xFFFC0001 + 0x40000 gives
        // 1.
        q.params = {static_cast<std::int64_t>(static_cast<std::uint32_t>(block + 0x40000u))};
        q.sql = "select a.fld_ID from static.block_code_info a, " + table +
                " b where a.fld_ID = b.fld_ID and a.fld_blockid = ? order by b." + order;
    }

    // This must follow the order text directly, before any limit clause is appended.
    if (direction == 0) q.sql += " desc";
    // Widened before negating, because the smallest 32-bit value has no positive counterpart in 32
    // bits.
    const std::int64_t magnitude = rows < 0 ? -static_cast<std::int64_t>(rows) : rows;
    std::int64_t first_place = 0;
    // Only a page given by position can be cut out by the statement. With a commodity its place is
    // not known yet, so the statement stays unlimited and the read loop finds the page; start and
    // the sign of rows then play no part.
    if (commodity == 0) {
        std::int64_t limit = magnitude;
        // A backward page ends at start and includes it: start 10, rows -5 gives offset 6 and
        // places 6 to 10. With start 2, rows -5 the offset is -2, so the limit drops to 3 and
        // places 0 to 2 are read. The limit cannot fall below 1 this way, as limit plus offset
        // equals start + 1.
        std::int64_t offset = rows > 0 ? start : static_cast<std::int64_t>(start) + rows + 1;
        // A backward page that would start before the list starts at place 0
        // and is cut short, so its row numbers stay true.
        if (offset < 0) {
            limit += offset;
            offset = 0;
        }
        q.sql += " limit ? offset ?;";
        q.params.push_back(limit);
        q.params.push_back(offset);
        first_place = offset;
    }

    std::vector<std::uint32_t> ids;
    if (q.db && magnitude > 0) {
        try {
            auto st = q.db->prepare(toUtf8(q.sql), q.params);
            if (commodity == 0) {
                while (st.step()) ids.push_back(static_cast<std::uint32_t>(st.getInt64(0)));
            } else {
                // Reads the sorted ids in fixed pages and keeps the one holding the commodity.
                // With 3 rows and the commodity at place 4, places 0 to 2 are collected and
                // dropped, the next page starts at 3, and reading stops once places 3 to 5 are in;
                // first_place is then 3.
                std::int64_t place = 0, window_start = 0;
                bool found = false;
                while (st.step()) {
                    const auto id = static_cast<std::uint32_t>(st.getInt64(0));
                    if (static_cast<std::int64_t>(ids.size()) == magnitude) {
                        if (found) break;
                        ids.clear();
                    }
                    if (ids.empty()) window_start = place;
                    ids.push_back(id);
                    if (id == commodity) {
                        found = true;
                        first_place = window_start;
                    }
                    ++place;
                    if (found && place >= first_place + magnitude) break;
                }
                // A commodity that is not in the block gives an empty page, not the last one read.
                if (!found) ids.clear();
            }
        } catch (const std::exception& e) {
            g_write_log(true, ".di.err", std::string("FetchTitleSortData, ") + e.what() + ", " + q.sql + "\r\n");
        }
    }
    if (ids.empty()) return empty;

    // User blocks and cloud pools were already assembled in full above unless the caller was
    // passive, so their page is built passively and without a tag. Market blocks pass on the
    // caller's flag and their own tag.
    auto list = assemble(descs, ids, local ? std::string() : std::to_string(block), local ? true : passive);
    const auto& qs = CQuoteDataMgr::Instance().Services();
    const auto flags = qs.memberFlags ? qs.memberFlags(ids) : std::vector<bool>(ids.size(), false);
    // Row j is taken to belong to ids[j]: places and member flags are matched by index. A null or
    // empty row is skipped but still uses up its place.
    for (std::size_t j = 0; j < list->rows.size(); ++j) {
        auto& row = list->rows[j];
        if (!row || row->empty()) continue;
        for (std::size_t c = 0; c < descs.size() && c < row->size(); ++c)
            if (descs[c].id == 119 && qs.formatString)
                (*row)[c].text = qs.formatString(static_cast<double>(first_place + j + 1), 0, 11, 1, 119);
        // The trailing value carries the row's place in the sorted list.
        stTitleFetchData extra;
        extra.changed = j < flags.size() && flags[j];
        extra.colour = static_cast<std::int32_t>(first_place + static_cast<std::int64_t>(j));
        // Each filled row thus ends with one cell more than the assembly gave it, with the
        // custom-block membership flag in changed and the place in colour.
        row->push_back(extra);
    }
    return list;
}

// Returns raw quotes ranked by their place in the sorted block. Unlike FetchTitleSortData it
// accepts only title kinds 2 and 4, orders by col8, binds the block number without an offset, and
// leaves start itself out of a backward page.
std::shared_ptr<std::vector<stQuote_T>> FetchSortData(std::uint32_t block, eTitleID_T column, std::uint32_t direction,
                                                      std::uint32_t commodity, std::uint32_t start,
                                                      std::int32_t rows) {
    const QuoteListServices& s = services();
    auto title = s.fetchTitle ? s.fetchTitle(column) : nullptr;
    if (!title || title->id == 0 || (title->kind != 2 && title->kind != 4) ||
        !usable(title->table, sizeof title->table) || !usable(title->col8, sizeof title->col8))
        return std::make_shared<std::vector<stQuote_T>>();
    std::string sql = "select a.fld_ID from static.block_code_info a, " + field(title->table, sizeof title->table) +
                      " b where a.fld_ID = b.commodity_id and a.fld_blockid = ? order by " +
                      field(title->col8, sizeof title->col8);
    fgstore::DbParams params = {static_cast<std::int64_t>(block)};
    if (direction == 0) sql += " desc";
    const std::int64_t magnitude = rows < 0 ? -static_cast<std::int64_t>(rows) : rows;
    std::int64_t window_start = 0;
    if (commodity == 0) {
        // The statement reads from the top and the loop keeps the tail. Start 10, rows 5 reads 15
        // and keeps places 10 to 14; rows -5 reads 10 and keeps 5 to 9. With start 2, rows -5 the
        // window starts at -3, so just places 0 and 1 are kept.
        const std::int64_t limit = rows > 0 ? static_cast<std::int64_t>(start) + rows : start;
        window_start = rows > 0 ? start : static_cast<std::int64_t>(start) - magnitude;
        sql += " limit ?;";
        params.push_back(limit);
    }
    std::deque<std::uint32_t> window;
    std::int64_t read = 0;
    bool found = false;
    try {
        auto db = s.dynamicDb ? s.dynamicDb() : nullptr;
        if (db && magnitude > 0) {
            auto st = db->prepare(toUtf8(sql), params);
            while (st.step()) {
                const auto id = static_cast<std::uint32_t>(st.getInt64(0));
                if (commodity == 0) {
                    if (read >= window_start && read < window_start + magnitude) window.push_back(id);
                    ++read;
                    continue;
                }
                // The window slides one id at a time, so the page ends one row after the commodity
                // where it can. With 3 rows and the commodity at place 5, the window is 3 to 5
                // when it is found, then 4 to 6, and reading stops.
                if (static_cast<std::int64_t>(window.size()) == magnitude) {
                    // Matters for a page of one row: the commodity is then the whole window, and
                    // sliding on would push it out.
                    if (window.front() == commodity) break;
                    window.pop_front();
                }
                window.push_back(id);
                ++read;
                if (id == commodity) {
                    found = true;
                    continue;
                }
                if (found && static_cast<std::int64_t>(window.size()) == magnitude) break;
            }
        }
    } catch (const std::exception& e) {
        g_write_log(true, ".di.err", std::string("FetchSortData, ") + e.what() + ", " + sql + "\r\n");
    }
    if (commodity != 0 && !found) window.clear();
    // Both modes stop reading at the window's last id, so its first place is the count read less
    // its size: 7 read and 3 kept gives 4.
    const std::int64_t first = read - static_cast<std::int64_t>(window.size());
    auto quotes = CQuoteDataMgr::Instance().FetchQuotes({window.begin(), window.end()});
    // The ranks are right only if FetchQuotes returns one record per id in the order asked, as
    // they are set by index.
    for (std::size_t i = 0; i < quotes->size(); ++i) (*quotes)[i].rank = static_cast<std::int32_t>(first + i);
    return quotes;
}

}  // namespace quotelist
