// The signed-in user, the user's custom-stock groups and their members, the
// temporary blocks of the memory database, and the block membership tests.

#include <cstring>

#include "feedgate/api/fault_report.h"
#include "feedgate/store/db_mgr.h"
#include "feedgate/store/static_data_mgr.h"
#include "feedgate/store/static_services.h"
#include "feedgate/store/store_log.h"
#include "qvutility.h"

using fgstore::BoundSql;
using fgstore::DbError;

namespace {

// Ids are written as signed 32-bit numbers, so 0xFFFFFFFF is stored as -1. The readers use getInt
// and cast back to unsigned, which restores the same id.
std::int64_t num(std::uint32_t v) { return static_cast<std::int64_t>(static_cast<std::int32_t>(v)); }

// Runs statements one by one (no transaction), as the single edits do.
void runEach(fgstore::Database& db, const std::vector<BoundSql>& statements) {
    for (const BoundSql& s : statements) db.run(s.sql, s.params);
}

// Gives the log the text of the last statement in the list, which need not be the one that failed;
// the bound values are not included.
std::string describe(const std::vector<BoundSql>& statements) {
    return statements.empty() ? std::string() : statements.back().sql;
}

}  // namespace

void CStaticDataMgr::setCustomFlags(bool flag, const std::set<std::uint32_t>& ids) {
    // Without the hook this does nothing, so callers need no test of their own.
    if (auto& set = fgstore::storeServices().setCustomFlag) set(flag, ids);
}

// Collects the ids over the user's groups; "distinct" is needed because one commodity can sit in
// several groups. After an error it returns what was read so far, possibly nothing.
std::vector<std::uint32_t> CStaticDataMgr::ReadCustomCommodity() {
    std::vector<std::uint32_t> ids;
    const std::string sql =
        "select distinct fld_ID from block_code_info where fld_Blockid >= 1 and fld_Blockid <= 256 and fld_User = ?;";
    try {
        auto db = g_dbmgr.GetClientDB();
        if (!db) return ids;
        auto q = db->prepare(sql, {fgstore::narrowToUtf8(UserName())});
        while (q.step()) ids.push_back(static_cast<std::uint32_t>(q.getInt(0)));
    } catch (const DbError& e) {
        fgstore::logError(std::string("CStaticDataMgr::ReadCustomCommodity, ") + e.what() + ", " + sql + "\r\n");
    }
    return ids;
}

// Rebuilds two kinds of entry in m_blockMembers: kUserBlockBase holds the union over the user's
// groups, and kUserBlockBase + n holds group n. The membership tests call it with m_blockLock
// already held, so that mutex must let the same thread enter again.
void CStaticDataMgr::UpdateCustomCommodityBuffer() {
    const std::vector<std::uint32_t> ids = ReadCustomCommodity();
    GuardedLock<qvmutex> g(m_blockLock);
    // The join with block_info leaves out members whose group has no row for this user.
    const std::string sql =
        "select a.fld_Blockid, a.fld_ID from block_code_info a, block_info b where a.fld_Blockid >= 1 and a.fld_Blockid "
        "<= 256 and a.fld_User = ? and a.fld_Blockid = b.fld_Blockid and b.fld_User = ? order by a.fld_Blockid;";
    try {
        // An empty list is also what a failed read gives, so it leaves the union and its flags as
        // they are.
        if (!ids.empty()) {
            std::set<std::uint32_t>& custom = m_blockMembers[kUserBlockBase];
            // The old flags are cleared before the new ones are set. In the other order, a
            // commodity that is in both sets would end up without its flag.
            if (!custom.empty()) setCustomFlags(false, custom);
            custom = std::set<std::uint32_t>(ids.begin(), ids.end());
            setCustomFlags(true, custom);
        }
        auto db = g_dbmgr.GetClientDB();
        if (db) {
            const std::string user = fgstore::narrowToUtf8(UserName());
            auto q = db->prepare(sql, {user, user});
            // The clearing waits until the statement is prepared, so a failed prepare keeps the
            // old groups. The lower bound is strict because the union at kUserBlockBase was set
            // just above.
            for (auto& [key, members] : m_blockMembers)
                if (key > kUserBlockBase && key < 0xFFFD7FFFu) members.clear();
            while (q.step())
                m_blockMembers[kUserBlockBase + static_cast<std::uint32_t>(q.getInt(0))].insert(static_cast<std::uint32_t>(q.getInt(1)));
        }
    } catch (const DbError& e) {
        fgstore::logError(std::string("CStaticDataMgr::UpdateCustomCommodityBuffer, ") + e.what() + ", " + sql + "\r\n");
    } catch (...) {
        // Other exceptions end here too, so the entry below is made in each case.
        fgapi::reportDropped("CStaticDataMgr::UpdateCustomCommodityBuffer");
    }
    // Creates the union entry if it is not there yet. The membership tests take its presence as
    // "loaded"; without it they would go back to the database on each call.
    m_blockMembers[kUserBlockBase];
}

void CStaticDataMgr::SetUserInfo(const stUserInfo* user, bool sync) {
    if (!user) return;
    stUserInfo copy = *user;
    // The copy's strings are ended by force, so the strcmp below cannot run past the arrays even
    // if the caller filled them completely.
    copy.username[sizeof copy.username - 1] = 0;
    copy.cookie[sizeof copy.cookie - 1] = 0;
    bool changed = false;
    {
        GuardedLock<qvmutex> g(m_userLock);
        // Only a new user name calls for a refresh; a new cookie alone does not change the groups.
        changed = std::strcmp(m_user.username, copy.username) != 0;
        m_user = copy;
    }
    // Runs after the new user is stored, because the refresh queries by UserName(), and outside
    // m_userLock, so that lock is not held during the database work.
    if (changed) UpdateCustomCommodityBuffer();
    if (m_writeLog) {
        // The cookie is a secret and never reaches a log.
        fgstore::logInfo("SetUserInfo, " + UserName() + ", <cookie hidden>, " + (sync ? "1" : "0") + "\r\n");
    }
    // A default group without members may have no entry in the buffer, so this can also run for a
    // group that exists. ModifyBlock then finds it in its own list and inserts nothing.
    if (!HasBlock(kDefaultUserBlock)) ModifyBlock(kDefaultUserBlock, L"自选股", MODIFY_CREATE_BLOCK, 0xFFFFFFFFu);
    if (sync) CheckCustomCommodityUpdate(false);
    if (auto& ensure = fgstore::storeServices().ensureIndexManager) ensure();
}

// Edits the row of one of the user's groups. MODIFY_RESULT_OK means that the statements ran
// without error, not that a row changed: renaming a group that has no row is still OK.
eModifyBlockTypeResult CStaticDataMgr::ModifyBlock(unsigned id, std::wstring name, eModifyBlockType type, unsigned position) {
    const int kind = GetIdKind(id);
    if (kind != 2) return kind == 1 ? MODIFY_RESULT_MARKET_BLOCK : MODIFY_RESULT_FAILED;
    fgstore::logError("CStaticDataMgr::ModifyBlock, begin\r\n");
    // The tables hold the group number without its base: kUserBlockBase + 3 is stored as 3.
    const std::int64_t k = num(id - kUserBlockBase);
    const std::string u = fgstore::narrowToUtf8(UserName());
    const std::string groupName = wstring2utf8string(name);
    std::vector<BoundSql> statements;
    bool transaction = false;
    bool refresh = false;
    // Stays as it is when a case adds no statements, for example on creating a group that exists
    // or moving one that has no row.
    eModifyBlockTypeResult result = MODIFY_RESULT_FAILED;
    std::string last;
    try {
        auto db = g_dbmgr.GetClientDB();
        // Thrown so that a missing database takes the same path as a failed statement: one log
        // line, then MODIFY_RESULT_FAILED.
        if (!db) throw DbError("client database not available");
        switch (type) {
            case MODIFY_CREATE_BLOCK: {
                const auto groups = FetchSubBlock(L"00");
                bool exists = false;
                for (const stBlock& b : *groups) exists = exists || b.id == id;
                // The new group goes to the end. Sort positions count from 0, so with three groups
                // present it gets 3; the position argument plays no part.
                if (!exists)
                    statements.push_back({"insert into block_info values(?,'',?,NULL,?,?,0);",
                                          {k, groupName, static_cast<std::int64_t>(groups->size()), u}});
                break;
            }
            case MODIFY_RENAME_BLOCK:
                statements.push_back({"update block_info set fld_Block_Name=? where fld_Blockid=? and fld_User=?;", {groupName, k, u}});
                break;
            case MODIFY_DELETE_BLOCK:
                // The default group cannot be deleted. The statement list stays empty, so this
                // result is kept and the config version does not change.
                if (id == kDefaultUserBlock) {
                    result = MODIFY_RESULT_DEFAULT_BLOCK;
                    break;
                }
                // The order matters: the update looks up the group's own sort position, so it must
                // run before the last statement removes that row. With positions 0, 1, 2, 3,
                // deleting the group at 1 turns 2 and 3 into 1 and 2.
                statements = {
                    {"delete from block_code_info where fld_Blockid = ? and fld_User = ?;", {k, u}},
                    {"update block_info set fld_Usersort = fld_Usersort - 1 where fld_blockid >=1 and fld_blockid <=255 and "
                     "fld_Usersort > (select fld_Usersort from block_info where fld_blockid = ? and fld_User = ?) and fld_User = ?;",
                     {k, u, u}},
                    {"delete from block_info where fld_Blockid = ? and fld_User = ?;", {k, u}}};
                refresh = true;
                break;
            case MODIFY_MOVE_BLOCK: {
                const auto groups = FetchSubBlock(L"00");
                last = "select fld_Usersort from block_info where fld_Blockid = ? and fld_User = ?;";
                std::int64_t current = 0;
                {
                    // The inner scope closes the query before the updates run on the same
                    // database.
                    auto q = db->prepare(last, {k, u});
                    if (!q.step()) break;
                    current = q.getInt(0);
                }
                std::uint32_t target = position;
                // A position past the end means the last place, so 0xFFFFFFFF moves a group to the
                // end. The test for an empty list keeps size() - 1 from wrapping around.
                if (!groups->empty() && target > groups->size() - 1) target = static_cast<std::uint32_t>(groups->size() - 1);
                const std::int64_t t = static_cast<std::int32_t>(target);
                // Parks the group at 10000, closes its gap, opens one at the target and puts it
                // there. With A0 B1 C2 D3 and A moving to 2, closing gives B0 C1 D2, opening gives
                // D3, and the result is B0 C1 A2 D3.
                statements = {
                    {"update block_info set fld_Usersort = ? where fld_Blockid = ? and fld_User = ?;", {std::int64_t{10000}, k, u}},
                    {"update block_info set fld_Usersort = fld_Usersort - 1 where fld_Blockid >=1 and fld_Blockid <=255 and "
                     "fld_Blockid != ? and fld_Usersort > ? and fld_User = ? and fld_Usersort != 10000;",
                     {k, current, u}},
                    {"update block_info set fld_Usersort = fld_Usersort + 1 where fld_Blockid >=1 and fld_Blockid <=255 and "
                     "fld_Blockid != ? and fld_Usersort >= ? and fld_User = ? and fld_Usersort != 10000;",
                     {k, t, u}},
                    {"update block_info set fld_Usersort = ? where fld_Blockid = ? and fld_User = ?;", {t, k, u}}};
                // The four steps belong together: stopping after the first would leave the group
                // at 10000.
                transaction = true;
                break;
            }
            default: break;
        }
        if (!statements.empty()) {
            last = describe(statements);
            if (transaction) fgstore::runBatch(*db, statements);
            else runEach(*db, statements);
            result = MODIFY_RESULT_OK;
            // Creating the default group does not raise the config version; the other edits that
            // ran do.
            if (!(type == MODIFY_CREATE_BLOCK && id == kDefaultUserBlock)) IncrementCustomCommodityConfigVersion();
        }
    } catch (const DbError& e) {
        fgstore::logError(std::string("CStaticDataMgr::ModifyBlock, ") + e.what() + ", " + last + "\r\n");
        return MODIFY_RESULT_FAILED;
    }
    // Only a deletion changes memberships, so the other edits leave the buffer alone.
    if (refresh && result == MODIFY_RESULT_OK) UpdateCustomCommodityBuffer();
    // Listeners are also told when the edit was refused or had nothing to do; only the database
    // error path has returned before this point.
    FireEventNotice(NOTICE_USER_BLOCK_CHANGED, static_cast<int>(id), nullptr, std::string(), 0);
    fgstore::logError("CStaticDataMgr::ModifyBlock, end\r\n");
    return result;
}

eModifyBlockTypeResult CStaticDataMgr::ModifyBlockCommodity(unsigned id, std::vector<unsigned> commodities,
                                                            eModifyBlockType type, unsigned position) {
    const int kind = GetIdKind(id);
    if (kind == 1) return MODIFY_RESULT_MARKET_BLOCK;
    // Temporary blocks live in the memory database as plain pairs of block and commodity, with no
    // user and no order. Their edits therefore need no position, no config version and no buffer
    // refresh, and send no notice.
    if (kind == 3) {
        const std::int64_t r = num(id - kTempBlockBase);
        std::vector<BoundSql> statements;
        if (type == MODIFY_ADD_COMMODITY) {
            for (unsigned c : commodities) statements.push_back({"insert into block_code_info values(?,?);", {r, num(c)}});
        } else if (type == MODIFY_REMOVE_COMMODITY) {
            for (unsigned c : commodities)
                statements.push_back({"delete from block_code_info where fld_Blockid = ? and fld_ID = ?;", {r, num(c)}});
        } else {
            // Types other than add and remove empty the block and ignore the list.
            statements.push_back({"delete from block_code_info where fld_Blockid = ?;", {r}});
        }
        // Reached only when an add or a remove came with an empty list.
        if (statements.empty()) return MODIFY_RESULT_FAILED;
        try {
            auto db = g_dbmgr.GetMemoryDB();
            if (!db) return MODIFY_RESULT_FAILED;
            if (type == MODIFY_ADD_COMMODITY) fgstore::runBatch(*db, statements);
            else runEach(*db, statements);
            return MODIFY_RESULT_OK;
        } catch (const DbError& e) {
            fgstore::logError(std::string("CStaticDataMgr::ModifyBlockCommodity, ") + e.what() + ", " + describe(statements) + "\r\n");
            return MODIFY_RESULT_FAILED;
        }
    }
    if (kind != 2) return MODIFY_RESULT_FAILED;
    // Members show up in the buffer only through a block_info row, so the default group is created
    // before it is filled.
    if (id == kDefaultUserBlock && !HasBlock(kDefaultUserBlock))
        ModifyBlock(kDefaultUserBlock, L"自选股", MODIFY_CREATE_BLOCK, 0xFFFFFFFFu);
    const std::int64_t k = num(id - kUserBlockBase);
    const std::string u = fgstore::narrowToUtf8(UserName());
    std::vector<BoundSql> statements;
    bool transaction = false, refresh = false;
    eModifyBlockTypeResult result = MODIFY_RESULT_FAILED;
    std::string last;
    try {
        auto db = g_dbmgr.GetClientDB();
        if (!db) throw DbError("client database not available");
        switch (type) {
            case MODIFY_ADD_COMMODITY: {
                const auto members = FetchBlockCommodity({id});
                // Commodities already in the group are skipped and keep their place. If none is
                // left to add, no statement runs and the result is MODIFY_RESULT_FAILED.
                const std::set<std::uint32_t> present(members->begin(), members->end());
                std::vector<unsigned> added;
                for (unsigned c : commodities)
                    if (!present.count(c)) added.push_back(c);
                if (added.empty()) break;
                // Group id 0 is used when the group has no block_info row.
                std::int64_t group = 0;
                last = "select fld_Groupid from block_info where fld_Blockid=? and fld_User=?;";
                {
                    auto q = db->prepare(last, {k, u});
                    while (q.step()) group = q.getInt(0);
                }
                for (unsigned c : added)
                    statements.push_back({"insert into block_code_info values(?,?,?,?, ?);",
                                          {k, num(c), static_cast<std::int64_t>(members->size()), u, group}});
                transaction = refresh = true;
                break;
            }
            case MODIFY_REMOVE_COMMODITY:
                // Each commodity gets a pair of statements: close the gap, then delete the row
                // whose position the first one looked up. The pairs run in turn, so later ones see
                // shifted positions: from a0 b1 c2 d3, removing b gives a0 c1 d2, and removing c
                // then gives a0 d1. For a commodity that is not in the group the lookup is NULL
                // and nothing shifts.
                for (unsigned c : commodities) {
                    statements.push_back(
                        {"update block_code_info set fld_Usersort = fld_Usersort - 1 where fld_blockid = ? and fld_Usersort > "
                         "(select fld_Usersort from block_code_info where fld_blockid = ? and fld_ID = ? and fld_User = ?) and "
                         "fld_User = ?;",
                         {k, k, num(c), u, u}});
                    statements.push_back(
                        {"delete from block_code_info where fld_Blockid = ? and fld_ID = ? and fld_User = ?;", {k, num(c), u}});
                }
                refresh = !statements.empty();
                break;
            case MODIFY_MOVE_COMMODITY: {
                if (commodities.empty()) break;
                // Only the first commodity of the list is moved.
                const std::int64_t c = num(commodities.front());
                const auto members = FetchBlockCommodity({id});
                last = "select fld_Usersort from block_code_info where fld_Blockid = ? and fld_ID = ? and fld_User = ?;";
                std::int64_t current = 0;
                {
                    auto q = db->prepare(last, {k, c, u});
                    if (!q.step()) break;
                    current = q.getInt(0);
                }
                std::uint32_t target = position;
                if (!members->empty() && target > members->size() - 1) target = static_cast<std::uint32_t>(members->size() - 1);
                const std::int64_t t = static_cast<std::int32_t>(target);
                // Same scheme as for groups in ModifyBlock, here towards the front: with a0 b1 c2
                // d3 and d moving to 1, d is parked, nothing lies behind it to close up, b and c
                // become 2 and 3, and the result is a0 d1 b2 c3.
                statements = {
                    {"update block_code_info set fld_Usersort = ? where fld_Blockid = ? and fld_ID = ? and fld_User = ?;",
                     {std::int64_t{10000}, k, c, u}},
                    {"update block_code_info set fld_Usersort = fld_Usersort - 1 where fld_Blockid = ? and fld_ID != ? and "
                     "fld_Usersort > ? and fld_User = ? and fld_Usersort != 10000;",
                     {k, c, current, u}},
                    {"update block_code_info set fld_Usersort = fld_Usersort + 1 where fld_Blockid = ? and fld_ID != ? and "
                     "fld_Usersort >= ? and fld_User = ? and fld_Usersort != 10000;",
                     {k, c, t, u}},
                    {"update block_code_info set fld_Usersort = ? where fld_Blockid = ? and fld_ID = ? and fld_User = ?;",
                     {t, k, c, u}}};
                // No refresh is asked for: the buffer holds sets, which do not record the sort
                // position.
                transaction = true;
                break;
            }
            default:
                // The remaining types empty the group for this user; its block_info row stays.
                statements.push_back({"delete from block_code_info where fld_Blockid = ? and fld_User = ?;", {k, u}});
                refresh = true;
                break;
        }
        if (!statements.empty()) {
            last = describe(statements);
            if (transaction) fgstore::runBatch(*db, statements);
            else runEach(*db, statements);
            result = MODIFY_RESULT_OK;
            IncrementCustomCommodityConfigVersion();
        }
    } catch (const DbError& e) {
        fgstore::logError(std::string("CStaticDataMgr::ModifyBlockCommodity, ") + e.what() + ", " + last + "\r\n");
        return MODIFY_RESULT_FAILED;
    }
    if (refresh && result == MODIFY_RESULT_OK) UpdateCustomCommodityBuffer();
    FireEventNotice(NOTICE_USER_BLOCK_CHANGED, static_cast<int>(id), nullptr, std::string(), 0);
    return result;
}

bool CStaticDataMgr::IsCustomCommodity(std::uint32_t id) {
    GuardedLock<qvmutex> g(m_blockLock);
    if (!m_blockMembers.count(kUserBlockBase)) UpdateCustomCommodityBuffer();
    return m_blockMembers[kUserBlockBase].count(id) > 0;
}

// Answers for a whole list under one lock, so the answers come from the same state of the buffer;
// result[i] belongs to ids[i].
std::vector<bool> CStaticDataMgr::GetBlockMemberList(const std::vector<std::uint32_t>& ids) {
    GuardedLock<qvmutex> g(m_blockLock);
    if (!m_blockMembers.count(kUserBlockBase)) UpdateCustomCommodityBuffer();
    const auto& custom = m_blockMembers[kUserBlockBase];
    std::vector<bool> result;
    for (std::uint32_t id : ids) result.push_back(custom.count(id) > 0);
    return result;
}

// The system blocks' memberships are read (again, while few are known) for
// a system block only: they answer for no other id, and a user's group,
// asked after at every hand-over of the user, would read them all each time.
bool CStaticDataMgr::HasBlock(std::uint32_t block) {
    GuardedLock<qvmutex> g(m_blockLock);
    if (!m_blockMembers.count(kUserBlockBase)) UpdateCustomCommodityBuffer();
    // The size counts the user's groups and the union entry as well as the system blocks.
    if (GetIdKind(block) == 1 && m_blockMembers.size() <= 100) LoadSystemBlockBuffer();
    return m_blockMembers.count(block) > 0;
}

bool CStaticDataMgr::IsBlockMember(std::uint32_t block, std::uint32_t commodity) {
    GuardedLock<qvmutex> g(m_blockLock);
    if (!m_blockMembers.count(kUserBlockBase)) UpdateCustomCommodityBuffer();
    if (GetIdKind(block) == 1 && m_blockMembers.size() <= 100) LoadSystemBlockBuffer();
    // find is used because operator[] would create an entry for an unknown block, and HasBlock
    // would then report that block as present.
    auto it = m_blockMembers.find(block);
    return it != m_blockMembers.end() && it->second.count(commodity) > 0;
}
