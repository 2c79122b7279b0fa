// Custom-stock cloud synchronisation: the local change counter, the
// difference against the baseline tables, upload, download and replace.

#include <cstdlib>
#include <map>
#include <optional>
#include <set>

#include "datahelpers/json.h"
#include "feedgate/api/fault_report.h"
#include "feedgate/store/db_mgr.h"
#include "feedgate/store/static_data_mgr.h"
#include "feedgate/store/static_services.h"
#include "feedgate/store/store_log.h"
#include "qvutility.h"

using fgstore::BoundSql;
using fgstore::DbError;

namespace {

// The lowest version readVersions reports. A missing, unreadable or smaller stored number is
// raised to it.
constexpr std::uint64_t kFirstVersion = 100000;

// The local side of the version comparison: the server version last recorded here, and the number
// of local edits counted since. A counter above 0 means edits are pending.
struct Versions {
    std::uint64_t version = kFirstVersion;
    std::uint64_t counter = 0;
};

Versions readVersions(CStaticDataMgr& mgr) {
    Versions v;
    // The first value is the version, the second the counter. If only one value comes back, the
    // counter stays 0, which is how UploadCustomCommodity marks the edits as sent.
    const auto values = mgr.ReadStringTable("CustomCommodityConfigVersion", true);
    if (!values.empty()) {
        const std::uint64_t n = std::strtoull(values[0].c_str(), nullptr, 10);
        v.version = n < kFirstVersion ? kFirstVersion : n;
    }
    if (values.size() > 1) v.counter = std::strtoull(values[1].c_str(), nullptr, 10);
    return v;
}

// Owns a parsed JSON document.
struct Json {
    // Null when the text can't be parsed; users of the document have to check for that before
    // trusting its content.
    JsonNode* root;
    explicit Json(const std::string& text) : root(JsonParse(text.c_str())) {}
    ~Json() { JsonRelease(root); }
    // A copy would release the same root twice.
    Json(const Json&) = delete;
    Json& operator=(const Json&) = delete;
};

// JsonAsString hands over a buffer that has to be freed here. A null result becomes an empty
// string, so callers need no check for a missing node.
std::string jsonText(JsonNode* node) {
    char* text = JsonAsString(node);
    std::string out = text ? text : "";
    std::free(text);
    return out;
}

struct Group {
    std::int32_t id = 0;
    std::wstring name;
    std::int32_t sort = 0;
    // The id the server gave the group, 0 as long as it has none. Together with the block number
    // it forms the GroupKey.
    std::int32_t group = 0;
};
using GroupKey = std::pair<std::int32_t, std::int32_t>;

// Leaves the brace open, since the caller appends the action and closes the entry. The server
// counts groups from 0 and the tables from 1, so block 2 is sent as gid 1; the download adds the 1
// back.
std::string entryHead(const Group& g) {
    return "{gid:" + std::to_string(g.id - 1) + ",gname:'" + wstring2string(g.name) + "',gsort:" + std::to_string(g.sort) +
           ",groupid:" + std::to_string(g.group);
}

std::string joinCodes(const std::vector<std::uint32_t>& codes) {
    std::string out;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (i) out += ',';
        out += std::to_string(codes[i]);
    }
    return out;
}

// Texts of the synchronisation (the difference, the server's replies) are
// narrow text in the system code page; the logs are UTF-8.
std::string forLog(const std::string& narrow) { return fgstore::narrowToUtf8(narrow); }

// The name (UTF-8) of the first of the user's groups that the server's
// state lacks, or holds without all of its stocks; none when it holds them
// all. A group the server knows is found by its server id, a new one by its
// place.
std::optional<std::string> lackedLocalGroup(fgstore::Database& db, const std::string& user, JsonNode* groups) {
    // The left join gives one row for each stock, and a single row with a null fld_ID for a group
    // without stocks. Every row is checked on its own against the server's groups.
    auto q = db.prepare(
        "select a.fld_Blockid, a.fld_Block_Name, a.fld_Groupid, b.fld_ID from block_info a left join block_code_info b "
        "on b.fld_Blockid = a.fld_Blockid and b.fld_User = a.fld_User where a.fld_Blockid < 4096 and a.fld_User = ?;",
        {user});
    while (q.step()) {
        const std::int64_t gid = q.getInt64(0) - 1, groupid = q.getInt64(2);
        JsonNode* match = nullptr;
        for (unsigned i = 0; i < JsonChildCount(groups) && !match; ++i) {
            JsonNode* g = JsonChildAt(groups, i);
            if (groupid != 0 ? JsonAsInt(JsonChildByName(g, "groupid")) == groupid
                             : JsonAsInt(JsonChildByName(g, "gid")) == gid)
                match = g;
        }
        bool held = match != nullptr;
        // For a group without stocks it is enough that the server knows the group. Otherwise the
        // match counts only once this row's stock is found among its codes.
        if (match && !q.isNull(3)) {
            held = false;
            JsonNode* codes = JsonChildByName(match, "code");
            for (unsigned j = 0; j < JsonChildCount(codes) && !held; ++j)
                held = JsonAsInt(JsonChildAt(codes, j)) == q.getInt64(3);
        }
        if (!held) return q.getText(1);
    }
    return std::nullopt;
}

// Empties the user's baseline: the next difference sends every group and
// stock of the user's as added.
bool forgetBaseline(fgstore::Database& db, const std::string& user) {
    try {
        fgstore::runBatch(db, {{"delete from block_code_info_bak where fld_User=? and fld_Blockid < 4096;", {user}},
                               {"delete from block_info_bak where fld_User=? and fld_Blockid < 4096;", {user}}});
        return true;
    } catch (const DbError& e) {
        fgstore::logError(std::string("CStaticDataMgr::CheckCustomCommodityUpdate, ") + e.what() + "\r\n");
        return false;
    }
}

}  // namespace

// Records one more local edit: version 100003 with counter 2 becomes 100003 with counter 3. The
// version itself moves only when the server assigns a new one. No exception leaves this method;
// failures return false.
bool CStaticDataMgr::IncrementCustomCommodityConfigVersion() {
    try {
        const Versions v = readVersions(*this);
        if (!WriteStringTable("CustomCommodityConfigVersion", {std::to_string(v.version), std::to_string(v.counter + 1)}))
            return false;
        // Set only after the counter is stored. The periodic check compares this time with
        // m_uploadTime, and each further edit restarts its waiting period.
        m_changeTime = now();
        return true;
    } catch (...) {
        fgapi::reportDropped("CStaticDataMgr::IncrementCustomCommodityConfigVersion");
        return false;
    }
}

// Compares the user's groups with the baseline tables and writes the result to m_difference as
// text for the upload. True means that the comparison worked, not that something differs; on
// failure m_difference stays empty.
bool CStaticDataMgr::FindDifference() {
    m_difference.clear();
    const std::string u = fgstore::narrowToUtf8(UserName());
    std::string sql;
    auto db = g_dbmgr.GetClientDB();
    if (!db) return false;
    std::map<GroupKey, Group> current, baseline;
    try {
        // Both tables are read with the same column numbers, which works because
        // BackupClientTables creates the baseline as a plain copy. Only block numbers below 4096
        // take part in the synchronisation.
        for (auto [table, target] : {std::pair{"block_info", &current}, std::pair{"block_info_bak", &baseline}}) {
            sql = std::string("select * from ") + table + " where fld_Blockid < 4096 and fld_User=? order by fld_Blockid;";
            auto q = db->prepare(sql, {u});
            while (q.step()) {
                Group g;
                g.id = q.getInt(0);
                g.name = utf8string2wstring(q.getText(2));
                g.sort = q.getInt(4);
                g.group = q.getInt(6);
                // Block number and server id together identify a group. A number that is reused
                // with another server id therefore counts as one group deleted and another one
                // present.
                target->emplace(GroupKey{g.id, g.group}, g);
            }
        }
    } catch (const std::exception& e) {
        fgstore::logError(std::string("CDBMgr::FindDifference, block compare") + e.what() + ", " + sql + "\r\n");
        return false;
    }
    // Writes its statement into the outer sql variable so that the handler below logs the query
    // that failed.
    auto members = [&](const char* table, const Group& g) {
        sql = std::string("Select fld_ID From ") + table +
              " where fld_groupid = ? and fld_Blockid = ? and fld_User = ? order by fld_Usersort;";
        std::vector<std::uint32_t> ids;
        auto q = db->prepare(sql, {static_cast<std::int64_t>(g.group), static_cast<std::int64_t>(g.id), u});
        while (q.step()) ids.push_back(static_cast<std::uint32_t>(q.getInt(0)));
        return ids;
    };
    std::vector<Group> deleted, renamed;
    std::map<GroupKey, std::vector<std::uint32_t>> added, removed;
    try {
        for (const auto& [key, b] : baseline) {
            auto it = current.find(key);
            // Gone from the current tables means deleted. A changed name counts as a rename only
            // for a group with a server id; one without is sent whole anyway.
            if (it == current.end()) deleted.push_back(b);
            else if (it->second.name != b.name && b.group != 0) renamed.push_back(it->second);
        }
        // The new name travels in the head of an addcode entry, so a renamed group gets one with
        // its full stock list, even when no stock changed or the list is empty.
        for (const Group& r : renamed) added[{r.id, r.group}] = members("block_code_info", r);
        for (const auto& [key, a] : current) {
            // A group without a server id is sent complete each time, also when it is empty, so
            // the difference can't be [] while such a group exists.
            if (a.group == 0) {
                added[key] = members("block_code_info", a);
                continue;
            }
            bool isRenamed = false;
            for (const Group& r : renamed) isRenamed = isRenamed || (r.id == a.id && r.group == a.group);
            const auto c = members("block_code_info", a), p = members("block_code_info_bak", a);
            // With current stocks 1, 2, 3 and baseline 2, 3, 4, plus becomes 1 and minus becomes
            // 4. Sets ignore position, so a group whose stocks were only reordered yields no
            // entry.
            const std::set<std::uint32_t> cs(c.begin(), c.end()), ps(p.begin(), p.end());
            std::set<std::uint32_t> all(cs);
            all.insert(ps.begin(), ps.end());
            std::vector<std::uint32_t> plus, minus;
            for (std::uint32_t code : all) {
                // For a renamed group plus stays empty, which keeps the full list stored above
                // from being overwritten. Its removed stocks are still reported.
                if (cs.count(code) && !ps.count(code) && !isRenamed) plus.push_back(code);
                if (ps.count(code) && !cs.count(code)) minus.push_back(code);
            }
            if (!plus.empty()) added[key] = plus;
            if (!minus.empty()) removed[key] = minus;
        }
    } catch (const std::exception& e) {
        fgstore::logError(std::string("CDBMgr::FindDifference, stock compare") + e.what() + ", " + sql + "\r\n");
        return false;
    }
    std::vector<std::string> entries;
    // Deletions go first, then the current groups in key order. A group with both added and
    // removed stocks gets two entries, addcode before delcode.
    for (const Group& d : deleted) entries.push_back(entryHead(d) + ",delete:1}");
    for (const auto& [key, a] : current) {
        if (auto it = added.find(key); it != added.end()) entries.push_back(entryHead(a) + ",addcode:'" + joinCodes(it->second) + "'}");
        if (auto it = removed.find(key); it != removed.end())
            entries.push_back(entryHead(a) + ",delcode:'" + joinCodes(it->second) + "'}");
    }
    // Without differences the text is [], not empty. The two are told apart later: an empty text
    // is not sent at all, while [] still goes to the server.
    std::string text = "[";
    for (std::size_t i = 0; i < entries.size(); ++i) text += (i ? "," : "") + entries[i];
    text += "]";
    m_difference = string2wstring(text);
    return true;
}

// Posts m_difference, so FindDifference has to run first. On success it stores the version the
// server answers with and returns true; an empty difference returns true without any request.
bool CStaticDataMgr::UploadCustomCommodity() {
    if (m_difference.empty()) return true;
    const auto urls = ReadStringTable("CustomCommodityInterfaceURL", false);
    if (urls.size() < 2) return false;
    const std::string text = wstring2string(m_difference);
    if (m_writeLog) fgstore::logInfo("UploadCustomCommodity, req, " + forLog(text) + "\r\n");
    std::string cookie;
    {
        // The cookie is copied under the lock so that the network request runs without it.
        GuardedLock<qvmutex> g(m_userLock);
        cookie = m_user.cookie;
    }
    std::string reply;
    auto& post = fgstore::storeServices().postURLData;
    if (!post || !post(urls[1], {"stockdata"}, {text}, cookie, reply)) {
        fgstore::logError("CStaticDataMgr::UploadCustomCommodity, PostURLData failed, " + urls[1] + "\r\n");
        return false;
    }
    if (m_writeLog) fgstore::logInfo("UploadCustomCommodity, resp, " + forLog(reply) + "\r\n");
    if (reply.empty()) return false;
    Json doc(reply);
    if (!doc.root) return false;
    const int success = JsonAsInt(JsonChildByName(doc.root, "success"));
    const std::string version = jsonText(JsonChildByName(doc.root, "stockno"));
    if (success == 1) {
        // Only the version is written. readVersions takes the absent second value as a counter of
        // 0, so the edits no longer count as pending.
        WriteStringTable("CustomCommodityConfigVersion", {version});
        // Now at least as late as the last edit, so the periodic check stops until another edit
        // moves m_changeTime past it.
        m_uploadTime = now();
        return true;
    }
    if (success == 0)
        fgstore::logError("CStaticDataMgr::UploadCustomCommodity, Message = 0, " + forLog(text) + "\r\n");
    return false;
}

// Makes the present groups and stocks, those of all users, the baseline for the next
// FindDifference. It must run when the local tables match the server; run earlier, it would hide
// edits that were never sent.
bool CStaticDataMgr::BackupClientTables() {
    // Each drop has to come before its create, which fails on an existing table. The if exists
    // lets the first run pass, when there is no baseline yet.
    const std::vector<BoundSql> batch = {
        {"drop table if exists block_info_bak;", {}},
        {"create table block_info_bak as select * from block_info;", {}},
        {"drop table if exists block_code_info_bak;", {}},
        {"create table block_code_info_bak as select * from block_code_info;", {}}};
    if (m_writeLog) fgstore::logInfo("CStaticDataMgr::BackupClientTables, copy block_info and block_code_info\r\n");
    try {
        auto db = g_dbmgr.GetClientDB();
        if (!db) return false;
        fgstore::runBatch(*db, batch);
        return true;
    } catch (const DbError& e) {
        fgstore::logError(std::string("CStaticDataMgr::BackupClientTables, ") + e.what() + "\r\n");
        return false;
    }
}

// Sends the local difference, fetches the server's state and, if its version is higher, replaces
// the local groups with it. With periodic true it first applies the waiting rules; otherwise it
// starts at once.
bool CStaticDataMgr::CheckCustomCommodityUpdate(bool periodic) {
    try {
        // Read before the upload and not refreshed by it. After a successful upload the server's
        // new version is thus higher than this copy, say 100004 against 100003, and the state is
        // downloaded, which brings new groups their server ids.
        Versions local = readVersions(*this);
        if (periodic) {
            const std::int64_t t = now();
            if (local.counter == 0) return false;
            // The division drops the remainder: a difference of 119 gives 1 and returns, 120 gives
            // 2 and goes on. A clock set back also returns.
            if (t - m_checkTime < 0 || (t - m_checkTime) / 60 < 2) return false;
            // Set before the remaining conditions, so an attempt that ends at one of them also has
            // to wait for the next turn.
            m_checkTime = t;
            if (!(m_changeTime > m_uploadTime)) return false;
            // The last edit must be at least ten full units of 60 old, so a series of edits is
            // sent together once it has paused.
            if ((t - m_changeTime) / 60 < 10) return false;
            GetDefaultGrouplistStock();
        }
        const auto urls = ReadStringTable("CustomCommodityInterfaceURL", false);
        if (urls.size() < 5) return false;
        // Runs twice at most. The second pass happens only after the baseline was emptied to send
        // the groups again, and if the server still lacks one then, the check gives up.
        for (bool resent = false;; resent = true) {
            bool uploaded = false;
            // If the comparison fails, the check goes on without an upload. The server's state is
            // still fetched, but pending edits then block the replacement below.
            if (FindDifference()) {
                fgstore::logError("CStaticDataMgr::CheckCustomCommodityUpdate, begin\r\n");
                if (!UploadCustomCommodity()) return false;
                uploaded = true;
            }
            std::string cookie;
            {
                GuardedLock<qvmutex> g(m_userLock);
                cookie = m_user.cookie;
            }
            std::string reply;
            auto& get = fgstore::storeServices().getURLData;
            if (!get || !get(cookie, reply, urls[0], 10000)) {
                fgstore::logError("CStaticDataMgr::CheckCustomCommodityUpdate, GetURLData failed, " + urls[0] + "\r\n");
                return false;
            }
            if (m_writeLog) fgstore::logInfo("CheckCustomCommodityUpdate," + forLog(reply) + "\r\n");
            Json doc(reply);
            // Stops here if the reply isn't a JSON array or object, such as an error page, before
            // any field is read.
            const int kind = JsonKindOf(doc.root);
            if (kind != kJsonArray && kind != kJsonObject) return false;
            // The text is kept as well as the number, because the replacement stores the server's
            // version exactly as received. A missing field converts to 0 and so never counts as
            // newer.
            const std::string serverText = jsonText(JsonChildByName(doc.root, "stockno"));
            const std::uint64_t server = std::strtoull(serverText.c_str(), nullptr, 10);
            if (server > local.version) {
                fgstore::logError("CStaticDataMgr::CheckCustomCommodityUpdate(sver > lver), " + forLog(reply) + ", \r\n");
                // Local edits that did not reach the server are never dropped.
                if (local.counter > 0 && !uploaded) {
                    fgstore::logError("CStaticDataMgr::CheckCustomCommodityUpdate, local changes not uploaded\r\n");
                    return false;
                }
                JsonNode* groups = JsonChildByName(doc.root, "stockdata");
                // Without groups the batch would hold nothing but the two deletes and empty the
                // user's lists.
                if (JsonChildCount(groups) == 0) return false;
                // Right after this check has sent its changes, a state without
                // a group or a stock the user holds is not the user's groups with
                // those changes (a server that lost what it had agreed to): the
                // replacement would delete what was just sent on top of it. The
                // local groups are kept, and sent whole once more (against an
                // empty baseline), so that the server holds them again.
                if (uploaded && m_difference != L"[]") {
                    auto db = g_dbmgr.GetClientDB();
                    const auto lacked = db ? lackedLocalGroup(*db, fgstore::narrowToUtf8(UserName()), groups)
                                           : std::nullopt;
                    if (lacked) {
                        fgstore::logError("CStaticDataMgr::CheckCustomCommodityUpdate, the server's state lacks the "
                                          "group \"" + *lacked + "\" just sent, the local groups kept\r\n");
                        if (resent || !forgetBaseline(*db, fgstore::narrowToUtf8(UserName()))) return false;
                        // The upload has stored a new version and cleared the counter. The next
                        // pass has to compare with these, not with the values read at the start.
                        local = readVersions(*this);
                        continue;
                    }
                }
                const std::string u = fgstore::narrowToUtf8(UserName());
                // The deletes come first so that the inserts meet no old rows. Block 1 loses its
                // stocks but keeps its row, so below it gets only an update of its server id, and
                // its local name and sort order remain.
                std::vector<BoundSql> batch = {
                    {"delete from block_code_info where fld_User=? and fld_Blockid < 4096;", {u}},
                    {"delete from block_info where fld_Blockid != 1 and fld_User=? and fld_Blockid < 4096;", {u}}};
                for (unsigned i = 0; i < JsonChildCount(groups); ++i) {
                    JsonNode* g = JsonChildAt(groups, i);
                    // The reverse of entryHead: gid 0 is block 1.
                    const std::int64_t k = JsonAsInt(JsonChildByName(g, "gid")) + 1;
                    const std::int64_t sort = JsonAsInt(JsonChildByName(g, "gsort"));
                    const std::int64_t group = JsonAsInt(JsonChildByName(g, "groupid"));
                    const std::string name = fgstore::narrowToUtf8(jsonText(JsonChildByName(g, "gname")));
                    if (k == 1)
                        batch.push_back({"update block_info set fld_Groupid = ? where fld_Blockid = 1 and fld_User = ?;", {group, u}});
                    else
                        batch.push_back({"insert into block_info values(?,'',?,NULL,?,?,?);", {k, name, sort, u, group}});
                    JsonNode* codes = JsonChildByName(g, "code");
                    // The index in the server's list becomes the sort position. Zero codes are
                    // skipped but still use up an index, so 5, 0, 9 are stored at positions 0 and
                    // 2; the order holds despite the gap.
                    for (unsigned j = 0; j < JsonChildCount(codes); ++j) {
                        const std::int64_t c = JsonAsInt(JsonChildAt(codes, j));
                        if (c != 0)
                            batch.push_back({"insert into block_code_info values(?,?,?,?,?);",
                                             {k, c, static_cast<std::int64_t>(j), u, group}});
                    }
                }
                int changed = 0;
                try {
                    auto db = g_dbmgr.GetClientDB();
                    if (!db) return false;
                    changed = fgstore::runBatch(*db, batch);
                } catch (const DbError& e) {
                    fgstore::logError(std::string("CStaticDataMgr::CheckCustomCommodityUpdate, ") + e.what() + "\r\n");
                    return false;
                }
                // If no row changed, the replacement is treated as failed, and neither the
                // baseline nor the stored version moves on.
                if (changed <= 0) {
                    fgstore::logError("CStaticDataMgr::CheckCustomCommodityUpdate, execDML error\r\n");
                    return false;
                }
                // The order matters: the baseline is copied once the tables hold the server's
                // state, then the version is stored with a counter of 0. The buffer is refreshed
                // before the notice, so that listeners who react to it find the new groups.
                BackupClientTables();
                WriteStringTable("CustomCommodityConfigVersion", {serverText, "0"});
                m_uploadTime = now();
                UpdateCustomCommodityBuffer();
                FireEventNotice(NOTICE_USER_BLOCK_CHANGED, 0, nullptr, std::string(), 0);
                fgstore::logError("CStaticDataMgr::CheckCustomCommodityUpdate, s > l\r\n");
                return true;
            }
            // The server has nothing newer. If it is behind, or edits were pending at the start,
            // the difference is sent; equal versions with nothing pending need no action.
            if (server < local.version || local.counter > 0) return UploadCustomCommodity();
            return true;
        }
    } catch (const std::exception& e) {
        fgstore::logError(std::string("CStaticDataMgr::CheckCustomCommodityUpdate, ") + e.what() + "\r\n");
        return false;
    }
}

// Asks the server for a default stock list and adds it to the given block. The user argument goes
// into the request, while the rows are stored under UserName().
bool CStaticDataMgr::GetDefaultGrouplist(std::string user, std::uint32_t block) {
    if (user.empty()) return false;
    const std::uint32_t n = GetIdNumber(block);
    const auto urls = ReadStringTable("CustomCommodityInterfaceURL", false);
    if (urls.size() < 3) return false;
    std::vector<std::string> names{"username"}, values{user};
    // Block numbers in this range, just above the last band that FetchSubBlock lists, also need
    // the name of the group in the request.
    if (n >= 12289 && n <= 16384) {
        names.push_back("groupname");
        values.push_back(wstring2string(L"精选股票池"));
    }
    std::string cookie;
    {
        GuardedLock<qvmutex> g(m_userLock);
        cookie = m_user.cookie;
    }
    std::string reply;
    auto& post = fgstore::storeServices().postURLData;
    if (!post || !post(urls[2], names, values, cookie, reply)) {
        fgstore::logError("CStaticDataMgr::GetDefaultGrouplist, PostURLData failed, " + urls[2] + "\r\n");
        return false;
    }
    if (m_writeLog) fgstore::logInfo("GetDefaultGrouplist," + forLog(reply) + "\r\n");
    while (!reply.empty() && reply.front() == '(') reply.erase(0, 1);
    while (!reply.empty() && reply.front() == '[') reply.erase(0, 1);
    while (!reply.empty() && reply.back() == ')') reply.pop_back();
    while (!reply.empty() && reply.back() == ']') reply.pop_back();
    // Cuts at any one of the separator characters and drops empty pieces, so neighbouring
    // separators such as }{ yield no blank part.
    auto split = [](const std::string& text, const std::string& separators) {
        std::vector<std::string> parts;
        std::string part;
        for (char c : text) {
            if (separators.find(c) != std::string::npos) {
                if (!part.empty()) parts.push_back(part);
                part.clear();
            } else {
                part.push_back(c);
            }
        }
        if (!part.empty()) parts.push_back(part);
        return parts;
    };
    const std::string u = fgstore::narrowToUtf8(UserName());
    // The reply is cut up as text, not parsed as JSON. A part like name:'x',code:'1,2' loses
    // everything up to its first comma, then the leading code:' and the closing quote, which
    // leaves 1,2. So exactly one field may stand before code.
    for (std::string part : split(reply, "{}")) {
        // Also skips the lone commas left between two objects.
        if (part.size() < 11) continue;
        if (auto comma = part.find(','); comma != std::string::npos) part.erase(0, comma + 1);
        if (part.compare(0, 6, "code:'") != 0) continue;
        std::string list = part.substr(6);
        while (!list.empty() && list.back() == '\'') list.pop_back();
        std::vector<BoundSql> batch;
        std::int64_t position = 0;
        for (const std::string& code : split(list, ",")) {
            // Codes are commodity ids; anything else from the server is dropped.
            char* end = nullptr;
            const unsigned long long id = std::strtoull(code.c_str(), &end, 10);
            // Rejects a piece without digits, with trailing characters such as 12a, or beyond 32
            // bits.
            if (end == code.c_str() || *end != '\0' || id > 0xFFFFFFFFull) continue;
            // The position advances only for accepted codes, so dropped ones leave no gap. The
            // last column, the server's group id, is 0.
            batch.push_back({"insert into block_code_info values(?, ?, ?, ?, 0);",
                             {static_cast<std::int64_t>(n), static_cast<std::int64_t>(id), position++, u}});
        }
        if (batch.empty()) continue;
        try {
            auto db = g_dbmgr.GetClientDB();
            // The first part that stores at least one row ends the work; later parts are not read.
            // After a failed batch the next part gets its turn.
            if (db && fgstore::runBatch(*db, batch) >= 1) return true;
        } catch (const DbError& e) {
            fgstore::logError(std::string("CStaticDataMgr::GetDefaultGrouplist, ") + e.what() + "\r\n");
        }
        fgstore::logError("CStaticDataMgr::GetDefaultGrouplist, execDML error\r\n");
    }
    // Reached when no part stored a row. True here means only that the server answered, so callers
    // can't conclude that the block now has stocks.
    return true;
}
