// System blocks, user-block listings, cloud pools and block members.

#include <algorithm>
#include <string>

#include "feedgate/store/db_mgr.h"
#include "feedgate/store/record_text.h"
#include "feedgate/store/static_data_mgr.h"
#include "feedgate/store/static_services.h"
#include "feedgate/store/store_log.h"
#include "qvutility.h"

using fgstore::DbError;
using fgstore::DbParams;

namespace {

// A system-block record from "market, block_info.*": columns 1 to 6, and the
// member count of column 7 when asked.
stBlock systemBlock(const fgstore::Statement& q, bool withCount) {
    // The column numbers rest on the table's own column order behind the star: the market selected
    // first pushes every block_info column up by one. A query passed here must keep that shape, or
    // values land in the wrong fields.
    stBlock b;
    b.market = static_cast<std::uint16_t>(q.getInt(0));
    // The store holds bare block numbers and the program uses offset ids, so number 5 becomes
    // kSystemBlockBase + 5. The fetch methods subtract the same base again before they bind an id.
    b.id = kSystemBlockBase + static_cast<std::uint32_t>(q.getInt(1));
    b.kind = 1;
    fgstore::copyWide(b.blockno, utf8string2wstring(q.getText(2)));
    fgstore::copyWide(b.name, utf8string2wstring(q.getText(3)));
    b.index_id = static_cast<std::uint32_t>(q.getInt(4));
    b.attr = static_cast<std::uint32_t>(q.getInt(5));
    b.extra = static_cast<std::uint32_t>(q.getInt(6));
    // Callers that pass false leave count as stBlock initialises it, so a record from
    // FetchCommodityBlock, FetchIndexBlock or FetchParentBlock says nothing about the block's
    // size.
    if (withCount) b.count = static_cast<std::uint32_t>(q.getInt(7));
    return b;
}

// Ids are read back with getInt and cast to unsigned, so they must be bound as the same signed
// 32-bit value to match. An id of 0xFFFFFFFF is bound as -1, not as 4294967295.
std::int64_t num(std::uint32_t v) { return static_cast<std::int64_t>(static_cast<std::int32_t>(v)); }

// A key of the memberships that LoadSystemBlockBuffer reads: a system block's.
bool isReadSystemBlock(std::uint32_t key) { return key > kSystemBlockBase && key < 0xFFFCFFFFu; }

// Callers declare their sql text outside the try block so that the handler can still pass on the
// statement that failed.
void logBlockError(const char* method, const std::exception& e, const std::string& sql) {
    fgstore::logError(std::string("CStaticDataMgr::") + method + ", " + e.what() + ", " + sql + "\r\n");
}

}  // namespace

// Rebuilds the system-block part of m_blockMembers under m_blockLock. rereadSystemBlocks calls
// this with the lock already held, so it depends on qvmutex letting one thread lock twice.
bool CStaticDataMgr::LoadSystemBlockBuffer() {
    GuardedLock<qvmutex> g(m_blockLock);
    const std::string sql = "select fld_Blockid, fld_ID from block_code_info order by fld_Blockid;";
    try {
        auto db = g_dbmgr.GetStaticDB();
        if (!db) return false;
        // Preparing comes before the clearing: if the statement can't be prepared, the exception
        // leaves the memberships of the last read in place.
        auto q = db->prepare(sql);
        // Only the sets are emptied; their keys stay, so rereadSystemBlocks still sees that a read
        // took place. Keys outside the system range belong to other kinds of block and keep their
        // members.
        for (auto& [key, members] : m_blockMembers)
            if (isReadSystemBlock(key)) members.clear();
        while (q.step())
            m_blockMembers[kSystemBlockBase + static_cast<std::uint32_t>(q.getInt(0))].insert(static_cast<std::uint32_t>(q.getInt(1)));
        return true;
    } catch (const std::exception& e) {
        logBlockError("LoadSystemBlockBuffer", e, sql);
        return false;
    }
}

// Memberships once read are kept while more than a hundred blocks are known,
// so an update of the store reads them again; none read yet stay unread.
void CStaticDataMgr::rereadSystemBlocks() {
    GuardedLock<qvmutex> g(m_blockLock);
    // A key in the system range is the only sign of an earlier read, and it counts even if its set
    // is empty.
    const bool read = std::any_of(m_blockMembers.begin(), m_blockMembers.end(),
                                  [](const auto& entry) { return isReadSystemBlock(entry.first); });
    if (read) LoadSystemBlockBuffer();
}

// The result is never null. An unknown kind, an unavailable database, a missing system block or an
// exception gives a default record, so callers have to look at its fields to tell whether the
// block was found.
std::shared_ptr<stBlock> CStaticDataMgr::FetchBlockData(unsigned id) {
    auto result = std::make_shared<stBlock>();
    std::string sql;
    try {
        switch (GetIdKind(id)) {
            case 1: {
                // The market comes from the code_info row of the block's own fld_ID. This is an
                // inner join, so a block whose fld_ID has no code_info row is not found at all.
                sql = "select b.fld_Market,a.* from block_info a, code_info b where a.fld_ID = b.fld_ID and "
                      "a.fld_blockid = ? limit 1;";
                auto db = g_dbmgr.GetStaticDB();
                if (!db) break;
                auto q = db->prepare(sql, {num(id - kSystemBlockBase)});
                if (q.step()) *result = systemBlock(q, true);
                break;
            }
            case 2: {
                // The left join keeps a group without stocks, and count(b.fld_ID) skips the null
                // row it produces, giving 0. With no group by, the aggregate returns one row even
                // for an unknown block number, with a null name and a count of 0.
                sql = "select a.fld_Block_Name,count(b.fld_ID) as fld_Count from block_info a left join block_code_info b "
                      "on a.fld_Blockid=b.fld_Blockid and a.fld_User=b.fld_User where a.fld_Blockid =? and a.fld_User=? "
                      "limit 1;";
                auto db = g_dbmgr.GetClientDB();
                if (!db) break;
                auto q = db->prepare(sql, {num(id - kUserBlockBase), fgstore::narrowToUtf8(UserName())});
                // Set before the row is read, so a user block carries its id and kind whatever the
                // query returns.
                result->id = id;
                result->kind = 2;
                if (q.step()) {
                    fgstore::copyWide(result->name, utf8string2wstring(q.getText(0)));
                    result->count = static_cast<std::uint32_t>(q.getInt(1));
                }
                break;
            }
            case 4:
            case 5: {
                // The search needs the pool list that FetchSubBlock stores for the keys YXG and
                // YJY. While that list is null, or the id isn't in it, the record stays at its
                // defaults.
                GuardedLock<qvmutex> g(m_poolLock);
                auto list = GetIdKind(id) == 4 ? m_yxgPools : m_yjyPools;
                if (list)
                    for (const stBlock& b : *list)
                        if (b.id == id) {
                            *result = b;
                            break;
                        }
                break;
            }
            default: break;
        }
    } catch (const std::exception& e) {
        logBlockError("FetchBlockData", e, sql);
    }
    return result;
}

// The key picks the source: 00, ZJ and HY list the user's groups from the client database, YXG and
// YJY list cloud pools from the services, and the rest read the static database. A failure is
// logged and whatever was collected so far is returned, never null.
std::shared_ptr<std::vector<stBlock>> CStaticDataMgr::FetchSubBlock(const wchar_t* keyText) {
    auto result = std::make_shared<std::vector<stBlock>>();
    const std::wstring key = keyText ? keyText : L"";
    std::string sql;
    try {
        // The bands are ranges of bare block numbers, before kUserBlockBase is added: number 5000
        // is listed under ZJ, 9000 under HY. Only these fixed texts are joined into the SQL, never
        // the key itself, and a null band sends the key on to the other sources.
        const char* band = key == L"00"   ? "a.fld_Blockid>=1 and a.fld_Blockid<=255"
                           : key == L"ZJ" ? "a.fld_Blockid>4096 and a.fld_Blockid<=8192"
                           : key == L"HY" ? "a.fld_Blockid>8192 and a.fld_Blockid<=12288"
                                          : nullptr;
        if (band) {
            sql = std::string("select a.fld_Blockid,a.fld_Block_Name,count(b.fld_ID) as fld_Count from block_info a left join "
                              "block_code_info b on a.fld_Blockid=b.fld_Blockid and a.fld_User=b.fld_User where ") +
                  band + " and a.fld_User=? group by a.fld_Blockid,a.fld_Block_Name order by a.fld_Usersort;";
            auto db = g_dbmgr.GetClientDB();
            if (!db) return result;
            auto q = db->prepare(sql, {fgstore::narrowToUtf8(UserName())});
            while (q.step()) {
                stBlock b;
                b.id = kUserBlockBase + static_cast<std::uint32_t>(q.getInt(0));
                b.kind = 2;
                fgstore::copyWide(b.name, utf8string2wstring(q.getText(1)));
                b.count = static_cast<std::uint32_t>(q.getInt(2));
                result->push_back(b);
            }
            return result;
        }
        if (key == L"YXG" || key == L"YJY") {
            const bool yjy = key == L"YJY";
            auto& services = fgstore::storeServices();
            // The counter runs on across the three index lists so that pool ids don't collide:
            // with two pools taken from list 1 and one from list 2, they get base + 1, + 2 and +
            // 3. Skipped entries use up no number.
            std::uint32_t counter = 1;
            for (unsigned n = 1; n <= 3; ++n) {
                const auto list = services.getIndexList ? services.getIndexList(n) : std::vector<fgstore::IndexListEntry>{};
                for (const auto& entry : list) {
                    // One set of index lists feeds both keys. Class 1 goes to YJY and classes 2
                    // and 10 go to YXG, so no entry can appear under both.
                    const bool taken = yjy ? entry.indexClass == 1 : (entry.indexClass == 2 || entry.indexClass == 10);
                    if (!taken) continue;
                    stBlock b;
                    b.id = (yjy ? kYjyPoolBase : kYxgPoolBase) + counter;
                    b.kind = yjy ? 5 : 4;
                    fgstore::copyWide(b.name, entry.name);
                    b.count = services.getCloudPoolSize
                                  ? static_cast<std::uint32_t>(services.getCloudPoolSize(wstring2string(entry.name)))
                                  : 0;
                    // For a pool this is the number of the index list it came from, 1 to 3,
                    // whereas systemBlock fills the same field from a table column.
                    b.extra = n;
                    result->push_back(b);
                    ++counter;
                }
            }
            // The lock is taken only now, so no service call runs under it. A copy is stored, so a
            // caller may change the returned vector without touching the shared list. Readers
            // holding the former pointer keep the former list.
            GuardedLock<qvmutex> g(m_poolLock);
            (yjy ? m_yjyPools : m_yxgPools) = std::make_shared<std::vector<stBlock>>(*result);
            return result;
        }
        auto db = g_dbmgr.GetStaticDB();
        if (!db) return result;
        fgstore::Statement q;
        if (key == L"XX") {
            sql = "select b.fld_Market,a.* from block_info a, code_info b where a.fld_ID = b.fld_ID;";
            q = db->prepare(sql);
        } else {
            // Only four-character block numbers starting with the key match: key 13 takes 1301 and
            // 1302, but neither 13 itself nor 130101.
            sql = "select b.fld_Market,a.* from block_info a, code_info b where a.fld_ID = b.fld_ID and "
                  "length(a.fld_blockno) = 4 and substr(a.fld_blockno, 1, 2) = ?;";
            q = db->prepare(sql, {fgstore::narrowToUtf8(wstring2string(key))});
        }
        while (q.step()) result->push_back(systemBlock(q, true));
    } catch (const std::exception& e) {
        logBlockError("FetchSubBlock", e, sql);
    }
    return result;
}

// Finds the blocks for one commodity with a query chosen by its type and by primary. At most one
// block is returned, except for a type that isn't index-like with primary false, where every match
// is.
std::shared_ptr<std::vector<stBlock>> CStaticDataMgr::FetchCommodityBlock(unsigned commodity, bool primary) {
    auto result = std::make_shared<std::vector<stBlock>>();
    auto& services = fgstore::storeServices();
    // The type decides which query runs, so without a record, or with one for another id, the
    // result is empty and no database is touched.
    const auto record = services.fetchCommodityData ? services.fetchCommodityData(commodity) : nullptr;
    if (!record || record->id != commodity) return result;
    const std::int32_t t = record->type;
    const bool indexLike = t == 3 || t == 4 || t == 5 || t == 11;
    std::string sql;
    DbParams params{num(commodity)};
    bool firstOnly = primary;
    if (primary) {
        // An index-like commodity is looked up through its membership, the others through a block
        // whose fld_Type equals their own. Both forms join code_info on the commodity, so the
        // market in the record is the commodity's.
        sql = indexLike ? "select c.fld_Market,b.* from block_code_info a, block_info b, code_info c where a.fld_Blockid = "
                          "b.fld_Blockid and a.fld_id = c.fld_id and a.fld_id = ? limit 1;"
                        : "select b.fld_Market,a.* from block_info a, code_info b where a.fld_Type = b.fld_Type and "
                          "b.fld_ID = ? limit 1;";
    } else if (!indexLike) {
        // Keeps memberships in four-character blocks whose number starts with 13, 14 or 15: 1402
        // passes, 1602 and the two-character 14 don't.
        sql = "select c.fld_Market,b.* from block_code_info a, block_info b, code_info c where a.fld_blockid = "
              "b.fld_blockid and a.fld_ID = c.fld_ID and length(b.fld_blockno) = 4 and substr(b.fld_blockno, 1, 2) in "
              "('13','14','15') and a.fld_ID = ?;";
    } else {
        // The first half finds blocks that contain the commodity. The second starts from blocks
        // whose own fld_ID is the commodity, cuts their number to two characters and takes the
        // block of that number, so 1301 leads to 13. Among both halves the highest fld_Blockid
        // wins. The id is needed in both, hence two parameters.
        sql = "select c.fld_Market,b.* from block_code_info a, block_info b, code_info c where a.fld_Blockid = "
              "b.fld_Blockid and a.fld_id = c.fld_id and a.fld_id = ? union select b.fld_Market, a.* from block_info a, "
              "code_info b where a.fld_id = b.fld_id and a.fld_blockno in (select substr(fld_blockno, 1, 2) from "
              "block_info where fld_ID = ?) order by a.fld_Blockid desc limit 1;";
        // Made in place: g++ 12 takes a moved-from temporary parameter for a
        // string read uninitialised.
        params.emplace_back(num(commodity));
        firstOnly = true;
    }
    try {
        auto db = g_dbmgr.GetStaticDB();
        if (!db) return result;
        auto q = db->prepare(sql, params);
        while (q.step()) {
            result->push_back(systemBlock(q, false));
            if (firstOnly) break;
        }
    } catch (const std::exception& e) {
        logBlockError("FetchCommodityBlock", e, sql);
    }
    return result;
}

// Looks for the block whose own fld_ID is the commodity, not for blocks that hold it as a member.
// The result has one entry or none.
std::shared_ptr<std::vector<stBlock>> CStaticDataMgr::FetchIndexBlock(unsigned commodity) {
    auto result = std::make_shared<std::vector<stBlock>>();
    const std::string sql = "select b.fld_Market,a.* from block_info a, code_info b where a.fld_ID = b.fld_ID and "
                            "a.fld_ID = ? limit 1;";
    try {
        auto db = g_dbmgr.GetStaticDB();
        if (!db) return result;
        auto q = db->prepare(sql, {num(commodity)});
        if (q.step()) result->push_back(systemBlock(q, false));
    } catch (const std::exception& e) {
        logBlockError("FetchIndexBlock", e, sql);
    }
    return result;
}

// Goes up in two steps: the block's own fld_ID is looked up as a member of another block, then
// that block is loaded. The argument must be a system-block id, because the base is subtracted
// without a check.
std::shared_ptr<std::vector<stBlock>> CStaticDataMgr::FetchParentBlock(unsigned block) {
    auto result = std::make_shared<std::vector<stBlock>>();
    std::string sql = "select a.fld_Blockid from block_code_info a, block_info b where a.fld_id = b.fld_id and "
                      "b.fld_blockid = ?;";
    try {
        auto db = g_dbmgr.GetStaticDB();
        if (!db) return result;
        // The inner scope ends the first statement before the second is prepared; only the
        // parent's number leaves it.
        std::int32_t parent = 0;
        {
            auto q = db->prepare(sql, {num(block - kSystemBlockBase)});
            if (!q.step()) return result;
            parent = q.getInt(0);
        }
        if (parent <= 0) return result;
        sql = "select c.fld_Market,b.* from block_info b,code_info c where b.fld_blockid = c.fld_attr and "
              "b.fld_blockid = ?;";
        auto q = db->prepare(sql, {static_cast<std::int64_t>(parent)});
        while (q.step()) result->push_back(systemBlock(q, false));
    } catch (const std::exception& e) {
        logBlockError("FetchParentBlock", e, sql);
    }
    return result;
}

// Collects the stocks of all the blocks in the order system, user, memory, then the two kinds of
// pool. A stock found through two kinds appears twice. The result is filled at the very end, so an
// exception in a query returns an empty list, not a partial one.
std::shared_ptr<std::vector<std::uint32_t>> CStaticDataMgr::FetchBlockCommodity(std::vector<unsigned> blocks) {
    auto result = std::make_shared<std::vector<std::uint32_t>>();
    if (blocks.empty()) return result;
    // Indexed directly by kind, 1 to 5, so slot 0 stays unused. Ids of other kinds are dropped
    // silently.
    std::vector<std::uint32_t> keys[6];
    for (unsigned id : blocks) {
        const int kind = GetIdKind(id);
        if (kind >= 1 && kind <= 5) keys[kind].push_back(GetIdNumber(id));
    }
    // The block numbers travel as one bound JSON array, so a list of any
    // length is one parameter (one parameter per block failed past SQLite's
    // parameter limit).
    auto clause = [](const std::vector<std::uint32_t>& list, DbParams& params) {
        // Blocks 5 and 9 become the text [5,9], which json_each turns back into rows. The numbers
        // pass through num() so that they compare equal to the signed values in the store.
        std::string array = "[";
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (i) array += ',';
            array += std::to_string(num(list[i]));
        }
        array += ']';
        params.emplace_back(std::move(array));
        return std::string("fld_Blockid in (select value from json_each(?))");
    };
    std::string sql;
    std::vector<std::uint32_t> found;
    try {
        if (!keys[1].empty()) {
            DbParams params;
            // The join with code_info supplies the sort columns and also drops members that have
            // no code_info row.
            sql = "Select a.fld_ID From block_code_info a, code_info b where a.fld_ID = b.fld_ID and (" + clause(keys[1], params) +
                  ") order by b.fld_type, b.fld_code;";
            auto db = g_dbmgr.GetStaticDB();
            if (db) {
                auto q = db->prepare(sql, params);
                while (q.step()) found.push_back(static_cast<std::uint32_t>(q.getInt(0)));
            }
        }
        if (!keys[2].empty()) {
            DbParams params;
            // Built before the user name is added, because parameters are bound by position and
            // the array's placeholder stands first in each of the statements below.
            const std::string c = clause(keys[2], params);
            // The first block of the request chooses the band for all: if it is number 5000, only
            // numbers 4097 to 8192 are read, and user blocks of another band in the same request
            // add nothing.
            const std::uint32_t k = blocks.front() - kUserBlockBase;
            if (k <= 256)
                sql = "Select fld_ID From block_code_info where (" + c + ") and fld_User = ? and fld_Blockid <= 4096 order by fld_Usersort;";
            else if (k > 4096 && k <= 8192)
                sql = "Select fld_ID From block_code_info where (" + c + ") and fld_User = ? and fld_Blockid > 4096 and fld_Blockid <= 8192 order by fld_Usersort;";
            else if (k > 8192 && k <= 12288)
                sql = "Select fld_ID From block_code_info where (" + c + ") and fld_User = ? and fld_Blockid > 8192 and fld_Blockid <= 12288 order by fld_Usersort;";
            else
                sql = "Select fld_ID From block_code_info where (" + c + ") order by fld_Usersort;";
            if (sql.find("fld_User = ?") != std::string::npos) params.emplace_back(fgstore::narrowToUtf8(UserName()));
            auto db = g_dbmgr.GetClientDB();
            if (db) {
                auto q = db->prepare(sql, params);
                while (q.step()) found.push_back(static_cast<std::uint32_t>(q.getInt(0)));
            }
        }
        if (!keys[3].empty()) {
            DbParams params;
            sql = "Select fld_ID From block_code_info where (" + clause(keys[3], params) + ");";
            auto db = g_dbmgr.GetMemoryDB();
            if (db) {
                auto q = db->prepare(sql, params);
                while (q.step()) found.push_back(static_cast<std::uint32_t>(q.getInt(0)));
            }
        }
    } catch (const std::exception& e) {
        logBlockError("FetchBlockCommodity", e, sql);
        return result;
    }
    auto& services = fgstore::storeServices();
    // Pools have no table here. Their stocks come from a service that is asked by pool name, and
    // the name comes from the list FetchSubBlock stored, so a pool has to be listed before its
    // stocks can be fetched.
    for (int kind : {4, 5}) {
        std::shared_ptr<std::vector<stBlock>> list;
        {
            // Held just long enough to copy the pointer. The copy keeps the list alive while the
            // service is called without the lock, even if FetchSubBlock replaces it meanwhile.
            GuardedLock<qvmutex> g(m_poolLock);
            list = kind == 4 ? m_yxgPools : m_yjyPools;
        }
        if (!list || list->empty()) continue;
        for (std::uint32_t number : keys[kind]) {
            const std::uint32_t id = (kind == 4 ? kYxgPoolBase : kYjyPoolBase) + number;
            for (const stBlock& b : *list) {
                if (b.id != id) continue;
                if (services.getCloudPoolStocks) {
                    const auto stocks = services.getCloudPoolStocks(wstring2string(fgstore::wideOf(b.name)));
                    found.insert(found.end(), stocks.begin(), stocks.end());
                }
                break;
            }
        }
    }
    *result = std::move(found);
    return result;
}

// Searches both pool lists under the lock and returns the name as narrow text, or an empty string
// when neither list has been stored or the id is in neither.
std::string CStaticDataMgr::GetPoolBlockName(int id) {
    GuardedLock<qvmutex> g(m_poolLock);
    for (const auto& list : {m_yxgPools, m_yjyPools}) {
        if (!list) continue;
        for (const stBlock& b : *list)
            if (b.id == static_cast<std::uint32_t>(id)) return wstring2string(fgstore::wideOf(b.name));
    }
    return {};
}
