// Pre-market static data update: SQL scripts from a zip archive, and gzip
// JSON documents of commodity and block rows.

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>

#include <sqlite3.h>
#include <zlib.h>

#include "datahelpers/json.h"
#include "feedgate/store/db_mgr.h"
#include "feedgate/store/record_text.h"
#include "feedgate/store/static_data_mgr.h"
#include "feedgate/store/static_services.h"
#include "feedgate/store/store_log.h"
#include "feedgate/store/zip_extract.h"
#include "qvutility.h"
#include "system/atomic_file.h"

namespace fs = std::filesystem;
using fgstore::BoundSql;

namespace {

// Scripts from an update archive may change the static tables only: no
// ATTACH, DETACH, PRAGMA, triggers, virtual or temporary objects, and
// nothing outside the main database, so a script cannot reach another file.
int updateAuthorizer(void*, int action, const char* arg1, const char* arg2, const char* database, const char*) {
    switch (action) {
        case SQLITE_CREATE_INDEX:
        case SQLITE_CREATE_TABLE:
        case SQLITE_CREATE_VIEW:
        case SQLITE_DROP_INDEX:
        case SQLITE_DROP_TABLE:
        case SQLITE_DROP_VIEW:
        case SQLITE_ALTER_TABLE:
        case SQLITE_DELETE:
        case SQLITE_INSERT:
        case SQLITE_UPDATE:
        case SQLITE_READ:
        case SQLITE_REINDEX:
        case SQLITE_ANALYZE:
            if (database && std::string(database) != "main") return SQLITE_DENY;
            // Data statements are exempt from the name test because SQLite reports its own writes
            // to the schema table as inserts, updates and deletes while it runs CREATE or DROP;
            // refusing those would make CREATE TABLE fail.
            if (action != SQLITE_READ && action != SQLITE_INSERT && action != SQLITE_UPDATE && action != SQLITE_DELETE &&
                arg1 && std::string(arg1).rfind("sqlite_", 0) == 0)
                return SQLITE_DENY;
            return SQLITE_OK;
        // BEGIN and COMMIT arrive as SQLITE_TRANSACTION; without this case the wrapping that
        // _runSqlScripts puts around its batches would be refused.
        case SQLITE_SELECT:
        case SQLITE_TRANSACTION:
        case SQLITE_SAVEPOINT:
        case SQLITE_RECURSIVE:
            return SQLITE_OK;
        case SQLITE_FUNCTION:  // the function's name comes second
            return arg2 && std::string(arg2) == "load_extension" ? SQLITE_DENY : SQLITE_OK;
        default:
            return SQLITE_DENY;
    }
}

std::string nowText() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char text[56];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

std::string lower(std::string s) {
    // The cast matters for bytes of 0x80 and above: std::tolower is undefined for a negative char.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string jsonName(JsonNode* node) {
    char* text = JsonName(node);
    std::string out = text ? text : "";
    std::free(text);
    return out;
}

std::string jsonText(JsonNode* node) {
    char* text = JsonAsString(node);
    std::string out = text ? text : "";
    std::free(text);
    return out;
}

// The root's member of that name, compared without case; the later wins.
JsonNode* member(JsonNode* root, const char* name) {
    JsonNode* found = nullptr;
    for (unsigned i = 0; i < JsonChildCount(root); ++i)
        if (lower(jsonName(JsonChildAt(root, i))) == name) found = JsonChildAt(root, i);
    return found;
}

// Name of the first member of an entry object, lower case.
std::string firstMemberName(JsonNode* entry) { return lower(jsonName(JsonChildAt(entry, 0u))); }

// Owns the parsed tree and releases it once, which is why copying is disabled. Nodes found through
// member and JsonChildAt get no release of their own, so they must not outlive the Doc.
struct Doc {
    JsonNode* root;
    explicit Doc(const std::string& text) : root(JsonParse(text.c_str())) {}
    ~Doc() { JsonRelease(root); }
    Doc(const Doc&) = delete;
    Doc& operator=(const Doc&) = delete;
};

struct ArrayView {
    JsonNode* node;
    explicit ArrayView(JsonNode* n) : node(JsonAsArray(n)) {}
    ~ArrayView() { JsonRelease(node); }
    ArrayView(const ArrayView&) = delete;
    ArrayView& operator=(const ArrayView&) = delete;
};

std::int64_t n64(std::int64_t v) { return v; }

}  // namespace

// Returns 0 when no static database is open and -1 on a database error; callers treat only
// negative results as failure. The text must bring its own BEGIN and COMMIT, as _runSqlScripts
// does, to apply as a whole.
int CStaticDataMgr::_execSql(std::string sql) {
    auto db = g_dbmgr.GetStaticDB();
    if (!db || !db->isOpen()) return 0;
    try {
        // A failed batch is rolled back at once: it never stays open.
        return db->execScriptAuthorized(fgstore::narrowToUtf8(sql), updateAuthorizer);
    } catch (const fgstore::DbError& e) {
        fgstore::logError(std::string("CStaticDataMgr::_execSql, ") + e.what() + ", " + sql + "\r\n");
        return -1;
    }
}

// Follows the return convention of _execSql but without updateAuthorizer: the SQL text comes from
// the two builders, and document values enter only as bound parameters.
int CStaticDataMgr::_execBatch(const std::vector<BoundSql>& batch) {
    auto db = g_dbmgr.GetStaticDB();
    if (!db || !db->isOpen()) return 0;
    try {
        return fgstore::runBatch(*db, batch);
    } catch (const fgstore::DbError& e) {
        fgstore::logError(std::string("CStaticDataMgr::_execSql, ") + e.what() + ", " +
                          (batch.empty() ? std::string() : batch.back().sql) + "\r\n");
        return -1;
    }
}

// Runs createtable.sql first in a transaction of its own, then joins the other scripts into a
// second one. The result is that of the second batch, or 0 when the folder holds no .sql file;
// subfolders are not searched.
int CStaticDataMgr::_runSqlScripts(const std::string& folder) {
    auto readLines = [](const fs::path& path, std::string& text) {
        std::ifstream file(path);
        if (!file) return false;
        std::string line;
        while (std::getline(file, line)) text += line + "\n";
        return true;
    };
    const fs::path schema = fs::path(folder) / "createtable.sql";
    std::error_code ec;
    if (fs::exists(schema, ec)) {
        std::string text = "BEGIN;\n";
        if (readLines(schema, text)) _execSql(text + "COMMIT;\n");
    }
    std::vector<fs::path> scripts;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.path().extension() == ".sql") scripts.push_back(entry.path());
    if (scripts.empty()) return 0;
    // Paths compare as text, so 10.sql runs before 2.sql; numbered scripts need equal widths, such
    // as 02 and 10.
    std::sort(scripts.begin(), scripts.end());  // a fixed order, whatever the file system lists first
    std::string batch = "BEGIN;\n";
    for (const fs::path& path : scripts) {
        // createtable.sql has already run, so it is passed over here, along with any other name
        // starting with lower-case "create", createindex.sql for example.
        if (fs::is_directory(path, ec) || path.filename().string().compare(0, 6, "create") == 0) continue;
        readLines(path, batch);
        fs::remove(path, ec);
        std::printf("%s\n", path.string().c_str());
    }
    // One transaction holds these scripts, so an error in the third undoes the first two as well.
    // A script must not carry its own BEGIN, since SQLite refuses a transaction inside a
    // transaction.
    return _execSql(batch + "COMMIT;\n");
}

// Callers get here after _execSql or _execBatch has returned and dropped its own handle. The
// manager's lock is held from closing to copying, so these steps are one unit to others that take
// it. Failure is only logged: if a connection is not released in time, the live file stays as it
// is.
void CStaticDataMgr::restoreStaticBackup(const std::string& backup) {
    const std::string live = CDBMgr::DataFile("talvor_static.dat");
    GuardedLock<qvmutex> guard(g_dbmgr.Lock());
    g_dbmgr.CloseAllDB();
    // The file is replaced only when no connection to it is left.
    if (!g_dbmgr.WaitForReleasedConnections(g_dbmgr.ReleaseWait())) {
        fgstore::logError("CStaticDataMgr::UpdateStaticData, static database still in use, not restored\r\n");
        return;
    }
    if (!plat::sys::copyFileAtomically(backup, live))
        fgstore::logError("CStaticDataMgr::UpdateStaticData, restore failed, " + plat::sys::failureReason(errno) +
                          "\r\n");
}

// Unpacks the archive into a private scratch folder, backs up the live file, runs the scripts and
// restores the backup if they fail. When the folder or the extraction fails it returns -1 early:
// the database is untouched, the archive stays and no notice is sent. Past that point the archive
// is removed after a failure too.
int CStaticDataMgr::UpdateStaticData(std::string archive, bool reload) {
    const std::string scratch = fgstore::makePrivateFolder("talvor-update-");
    std::error_code ec;
    if (scratch.empty()) return -1;
    if (!fgstore::extractZip(archive, scratch)) {
        fs::remove_all(scratch, ec);
        return -1;
    }
    const std::string live = CDBMgr::DataFile("talvor_static.dat");
    const std::string backup = fgstore::rootPath("/sys/backup/talvor_static.old");
    fs::create_directories(fs::path(backup).parent_path(), ec);
    // Always a fresh copy: an old file left by an interrupted run must not be
    // what a failure puts back.
    // Through a temporary renamed over the old backup and flushed: a power
    // cut never leaves half a backup for a failure to put back.
    const bool haveBackup = plat::sys::copyFileAtomically(live, backup);
    const int result = _runSqlScripts(scratch);
    if (result < 0) {
        // Without a backup, for instance when there was no live file to copy, nothing is put back
        // here and only the rollback in _execSql undoes the scripts.
        if (haveBackup) restoreStaticBackup(backup);
        fgstore::logError("CStaticDataMgr::UpdateStaticData 盘前数据更新失败\r\n");
    }
    fs::remove(backup, ec);
    // The order counts: tables (if asked for) and block memberships are read again from the new or
    // restored database before the notice goes out, so a listener that looks up data sees the
    // state after the update. A null text in the notice means success.
    if (reload)
        if (auto& load = fgstore::storeServices().loadStaticData) load();
    rereadSystemBlocks();
    FireEventNotice(NOTICE_STATIC_UPDATED, 0, result < 0 ? L"盘前数据更新失败" : nullptr, std::string(), 0);
    fs::remove_all(scratch, ec);
    fs::remove(archive, ec);
    return result;
}

// Applies one gzip JSON document chosen by kind: 1 replaces the commodities of whole exchanges, 2
// single commodities, 3 whole blocks, 4 block rows and single members. Another kind changes
// nothing and returns 0. The source file is not removed, unlike the archive in UpdateStaticData.
int CStaticDataMgr::UpdateStaticDataEx(std::string path, bool reload, int kind) {
    const std::string backup = fgstore::rootPath("/sys/backup/talvor_static.old");
    const std::string text = _readGzFile(path);
    // Starting at -1 makes an unreadable or empty file count as a failure, because no branch below
    // then sets it.
    int result = -1;
    bool haveBackup = false;
    std::error_code ec;
    if (!text.empty()) {
        fs::create_directories(fs::path(backup).parent_path(), ec);
        haveBackup = plat::sys::copyFileAtomically(CDBMgr::DataFile("talvor_static.dat"), backup);
        if (kind == 1 || kind == 2) {
            std::vector<stCommodity> rows;
            result = _parseCodeInfo(text, rows);
            if (result >= 0) result = _execBatch(_buildCodeInfoSql(kind, rows));
        } else if (kind == 3 || kind == 4) {
            std::vector<stBlockRow> blocks;
            std::vector<stBlockMember> members;
            result = _parseBlockInfo(text, blocks, members);
            if (result >= 0) result = _execBatch(_buildBlockInfoSql(kind, blocks, members));
        } else {
            result = 0;
        }
    }
    // Built before the outcome is checked because the notice further down borrows its c_str(), so
    // it must live until then.
    const std::wstring failure = L"盘前数据更新失败!! \r\n " + string2wstring(path);
    if (result < 0) {
        if (haveBackup) restoreStaticBackup(backup);
        else g_dbmgr.CloseAllDB();
        fgstore::raiseAlert(failure, L"错误");
    }
    fs::remove(backup, ec);
    if (reload)
        if (auto& load = fgstore::storeServices().loadStaticData) load();
    rereadSystemBlocks();
    FireEventNotice(NOTICE_STATIC_UPDATED, 0, result < 0 ? failure.c_str() : nullptr, std::string(), 0);
    return result;
}

// Inflates the whole file into memory and converts it from UTF-8 to the narrow encoding that
// string2wstring reads back later. zlib also passes through a file that is not compressed. A file
// that cannot be opened gives an empty text, and a read error ends the loop just as the end of the
// file does.
std::string CStaticDataMgr::_readGzFile(const std::string& path) {
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) return {};
    std::string text;
    std::vector<char> buffer(16384);
    int n = 0;
    while ((n = gzread(file, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) text.append(buffer.data(), static_cast<std::size_t>(n));
    gzclose(file);
    return wstring2string(utf8string2wstring(text));
}

// Reads a table that describes itself: the first member of each title entry names the column at
// that position, so columns may come in any order and unknown ones are ignored. Returns -1, with
// rows untouched, when name_py, title or data is missing, and 1 otherwise, even if no row was
// kept.
int CStaticDataMgr::_parseCodeInfo(const std::string& text, std::vector<stCommodity>& rows) {
    Doc doc(text);
    const int kind = JsonKindOf(doc.root);
    if ((kind != kJsonArray && kind != kJsonObject) || JsonChildCount(doc.root) == 0) return -1;
    JsonNode* names = member(doc.root, "name_py");
    JsonNode* title = member(doc.root, "title");
    JsonNode* data = member(doc.root, "data");
    if (!names || !title || !data) return -1;
    int namePosition = -1;
    for (unsigned i = 0; i < JsonChildCount(names) && namePosition < 0; ++i)
        if (firstMemberName(JsonChildAt(names, i)) == "name") namePosition = static_cast<int>(i);
    static const char* const kColumns[] = {"status", "secuex", "code", "id", "type", "market", "secuexid", "attr", "arr_name_py", "scale"};
    // Maps a cell's position to an index in kColumns. A title of id, code, arr_name_py gives 0 to
    // 3, 1 to 2 and 2 to 8. The case labels below are these indexes, so the array, the loop limit
    // of 10 and the switch must change together.
    std::map<unsigned, int> columns;
    for (unsigned i = 0; i < JsonChildCount(title); ++i) {
        const std::string name = firstMemberName(JsonChildAt(title, i));
        for (int k = 0; k < 10; ++k)
            if (name == kColumns[k]) columns[i] = k;
    }
    for (unsigned r = 0; r < JsonChildCount(data); ++r) {
        ArrayView row(JsonChildAt(data, r));
        stCommodity c{};  // zeroed, price divisor 100
        bool keep = true;
        for (const auto& [position, column] : columns) {
            JsonNode* cell = JsonChildAt(row.node, position);
            switch (column) {
                case 0: c.status = JsonAsInt(cell); break;
                case 2: fgstore::copyWide(c.code, string2wstring(jsonText(cell))); break;
                case 3: c.id = static_cast<std::uint32_t>(JsonAsInt(cell)); break;
                case 4: c.type = JsonAsInt(cell); break;
                case 5: c.market = static_cast<std::uint16_t>(JsonAsInt(cell)); break;
                case 6: c.exchange = static_cast<std::uint16_t>(JsonAsInt(cell)); break;
                case 9: c.scale = static_cast<std::uint32_t>(JsonAsInt(cell)); break;
                case 8: {
                    // The name cell is nested: its first element is a list, and name_py tells
                    // which item of that list to take. If "name" is the second entry of name_py,
                    // the position is 1 and the second item is used.
                    const int cellKind = JsonKindOf(cell);
                    JsonNode* first = (cellKind == kJsonArray || cellKind == kJsonObject) ? JsonChildAt(cell, 0u) : nullptr;
                    const int firstKind = JsonKindOf(first);
                    if (!first || (firstKind != kJsonArray && firstKind != kJsonObject) || namePosition < 0 ||
                        static_cast<unsigned>(namePosition) >= JsonChildCount(first)) {
                        // The break after this leaves only the switch, so the flag carries the
                        // decision to the loop over the cells. Just this row is dropped; reading
                        // goes on with the next.
                        keep = false;
                        break;
                    }
                    fgstore::copyWide(c.name, string2wstring(jsonText(JsonChildAt(first, static_cast<unsigned>(namePosition)))));
                    break;
                }
                default: break;
            }
            if (!keep) break;
        }
        if (keep) rows.push_back(c);
    }
    return 1;
}

// Deletes come first so that the inserts replace rows instead of adding to them. Kind 1 clears
// each exchange found in the rows: exchanges 1, 1 and 2 give two deletes, and commodities of those
// exchanges that the document does not list are gone afterwards. Kind 2 clears just the listed
// ids.
std::vector<BoundSql> CStaticDataMgr::_buildCodeInfoSql(int kind, const std::vector<stCommodity>& rows) {
    const std::string now = nowText();
    std::vector<BoundSql> batch;
    if (kind == 1) {
        std::set<std::uint16_t> exchanges;
        for (const stCommodity& c : rows) exchanges.insert(c.exchange);
        for (std::uint16_t e : exchanges) batch.push_back({"DELETE FROM CODE_INFO WHERE fld_Secu_Ex = ?;", {n64(e)}});
    } else if (kind == 2) {
        for (const stCommodity& c : rows)
            batch.push_back({"DELETE FROM CODE_INFO WHERE fld_ID = ?;", {n64(static_cast<std::int32_t>(c.id))}});
    }
    // Rows with status 0 are inserted as well, unlike blocks in _buildBlockInfoSql.
    for (const stCommodity& c : rows)
        batch.push_back({"INSERT INTO CODE_INFO (fld_ID, fld_Code, fld_Name, fld_Market, fld_Secu_Ex, fld_Type, fld_Scale_Len, "
                         "fld_Status, fld_Updated_Date) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?);",
                         {n64(static_cast<std::int32_t>(c.id)), wstring2utf8string(fgstore::wideOf(c.code)),
                          wstring2utf8string(fgstore::wideOf(c.name)), n64(c.market), n64(c.exchange), n64(c.type),
                          n64(static_cast<std::int32_t>(c.scale)), n64(c.status), now}});
    return batch;
}

// Works like _parseCodeInfo, but arr_security nests a list of members in each block row, and
// security names the fields of a member. With security listing secuid then status, the member
// [1234, 1] becomes id 1234 with status 1.
int CStaticDataMgr::_parseBlockInfo(const std::string& text, std::vector<stBlockRow>& blocks, std::vector<stBlockMember>& members) {
    Doc doc(text);
    JsonNode* security = member(doc.root, "security");
    JsonNode* title = member(doc.root, "title");
    JsonNode* data = member(doc.root, "data");
    if (!security || !title || !data) return -1;
    int idPosition = -1, statusPosition = -1;
    for (unsigned i = 0; i < JsonChildCount(security); ++i) {
        const std::string name = firstMemberName(JsonChildAt(security, i));
        if (name == "secuid") idPosition = static_cast<int>(i);
        if (name == "status") statusPosition = static_cast<int>(i);
    }
    static const char* const kColumns[] = {"status", "blockid", "blockname", "blockno", "index_id", "arr_security"};
    std::map<unsigned, int> columns;
    for (unsigned i = 0; i < JsonChildCount(title); ++i) {
        const std::string name = firstMemberName(JsonChildAt(title, i));
        for (int k = 0; k < 6; ++k)
            if (name == kColumns[k]) columns[i] = k;
    }
    for (unsigned r = 0; r < JsonChildCount(data); ++r) {
        ArrayView row(JsonChildAt(data, r));
        stBlockRow b;
        for (const auto& [position, column] : columns) {
            JsonNode* cell = JsonChildAt(row.node, position);
            switch (column) {
                case 0: b.status = JsonAsInt(cell); break;
                case 1: b.block.id = static_cast<std::uint32_t>(JsonAsInt(cell)); break;
                case 2: fgstore::copyWide(b.block.name, string2wstring(jsonText(cell))); break;
                case 3: fgstore::copyWide(b.block.blockno, string2wstring(jsonText(cell))); break;
                case 4: b.block.index_id = static_cast<std::uint32_t>(JsonAsInt(cell)); break;
                case 5: {
                    ArrayView list(cell);
                    for (unsigned j = 0; j < JsonChildCount(list.node); ++j) {
                        ArrayView item(JsonChildAt(list.node, j));
                        stBlockMember m;
                        // Cells are visited in rising position, so the id is known here only if
                        // blockid stands before arr_security in title; otherwise members take the
                        // id the record started with.
                        m.blockId = b.block.id;
                        m.commodityId = idPosition < 0 ? 0 : static_cast<std::uint32_t>(JsonAsInt(JsonChildAt(item.node, static_cast<unsigned>(idPosition))));
                        m.status = statusPosition < 0 ? 0 : JsonAsInt(JsonChildAt(item.node, static_cast<unsigned>(statusPosition)));
                        // Counts any non-zero status, while the stored fld_Count is computed in
                        // SQL from rows with status 1 and does not use this value.
                        if (m.status != 0) ++b.count;
                        members.push_back(m);
                    }
                    break;
                }
                default: break;
            }
        }
        blocks.push_back(b);
    }
    return 1;
}

// The order of the statements matters: old rows out, members in, then each block row and its
// count, because the count reads the member rows just inserted. Kind 3 replaces a block with its
// whole member list; kind 4 replaces only the members listed and leaves the block's others alone.
std::vector<BoundSql> CStaticDataMgr::_buildBlockInfoSql(int kind, const std::vector<stBlockRow>& blocks,
                                                         const std::vector<stBlockMember>& members) {
    const std::string now = nowText();
    std::vector<BoundSql> batch;
    auto id = [](std::uint32_t v) { return n64(static_cast<std::int32_t>(v)); };
    if (kind == 3) {
        for (const stBlockRow& b : blocks) {
            batch.push_back({"DELETE FROM BLOCK_INFO WHERE fld_Blockid = ?;", {id(b.block.id)}});
            batch.push_back({"DELETE FROM BLOCK_CODE_INFO WHERE fld_Blockid = ?;", {id(b.block.id)}});
        }
    } else if (kind == 4) {
        for (const stBlockRow& b : blocks) batch.push_back({"DELETE FROM BLOCK_INFO WHERE fld_Blockid = ?;", {id(b.block.id)}});
        for (const stBlockMember& m : members)
            batch.push_back({"DELETE FROM BLOCK_CODE_INFO WHERE fld_Blockid = ? AND fld_ID = ?;", {id(m.blockId), id(m.commodityId)}});
    }
    for (const stBlockMember& m : members)
        batch.push_back({"INSERT INTO BLOCK_CODE_INFO (fld_Blockid, fld_ID, fld_Status, fld_Updated_Date) VALUES (?, ?, ?, ?);",
                         {id(m.blockId), id(m.commodityId), n64(m.status), now}});
    for (const stBlockRow& b : blocks) {
        // A block with status 0 was deleted above and is not inserted again, which is how a
        // document removes a block.
        if (b.status == 0) continue;
        batch.push_back({"INSERT INTO BLOCK_INFO (fld_Blockid, fld_Blockno, fld_Block_Name, fld_ID, fld_Attr, fld_Updated_Date) "
                         "VALUES (?, ?, ?, ?, 0, ?);",
                         {id(b.block.id), wstring2utf8string(fgstore::wideOf(b.block.blockno)),
                          wstring2utf8string(fgstore::wideOf(b.block.name)), id(b.block.index_id), now}});
        // Counted in the table because a kind 4 document need not list the members that stay the
        // same. A block with 10 members of status 1 that gains 2 more and has 1 set to status 0
        // ends with 11.
        batch.push_back({"UPDATE BLOCK_INFO SET fld_Count = (SELECT COUNT(*) FROM BLOCK_CODE_INFO WHERE fld_Blockid = ? AND "
                         "fld_Status = 1) WHERE fld_Blockid = ?;",
                         {id(b.block.id), id(b.block.id)}});
    }
    return batch;
}
