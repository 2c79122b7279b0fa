/*
 * Keeps shared connections to the databases of the service, opened on first demand and closed on
 * request. A getter takes the registry lock, opens and prepares the database if its slot is empty,
 * and returns a shared pointer. Most databases need the configuration database open before their
 * tables are made, so getters call one another and the lock must be re-entrant. Closing empties
 * the slot; a connection that a caller still holds is remembered by weak pointer, and the wait
 * function polls these until the callers let go. Getters and openers log database errors instead
 * of throwing them.
 */
#include "feedgate/store/db_mgr.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "feedgate/api/fault_report.h"
#include "feedgate/store/store_log.h"

using fgstore::Database;
using fgstore::DbError;
using fgstore::DbPtr;

CDBMgr g_dbmgr;

namespace {

void logDbError(const char* operation, const std::exception& e) {
    fgstore::logError(std::string("CDBMgr::") + operation + ", " + e.what() + "\r\n");
}

}  // namespace

CDBMgr::CDBMgr() = default;

CDBMgr::~CDBMgr() {
    // An exception leaving a destructor would end the process, so anything thrown is reported and
    // dropped.
    try {
        CloseAllDB();
    } catch (...) {
        fgapi::reportDropped("CDBMgr");
    }
}

std::string CDBMgr::DataFile(const char* name) { return fgstore::rootPath(std::string("/Data/") + name); }

// With a count of 1 no caller holds the connection, and none can get it while the lock is held, so
// the handle can be closed at once. Otherwise only a weak pointer is kept, which does not prolong
// its life: the last caller to let go closes it. If close throws, the member still holds the
// connection.
void CDBMgr::release(DbPtr& member) {
    if (!member) return;
    if (member.use_count() == 1) {
        member->close();
    } else {
        retired_.push_back(member);
    }
    member.reset();
}

// Drops expired entries before checking the clock, so even a limit of 0 gets one look. With 12 ms
// the looks come at about 0, 5, 10 and 15 ms, and the last returns false if a connection is still
// held.
bool CDBMgr::WaitForReleasedConnections(int milliseconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        std::erase_if(retired_, [](const std::weak_ptr<Database>& w) { return w.expired(); });
        if (retired_.empty()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

DbPtr CDBMgr::fixedGetter(DbPtr& member, int (CDBMgr::*opener)(), const char* name) {
    GuardedLock<qvmutex> guard(lock_);
    try {
        // The opener fills the member itself, so later calls skip it until a close empties the
        // member. It may call GetConfigDB, which takes the same lock again.
        if (!member) (this->*opener)();
        return member;
    } catch (const DbError& e) {
        logDbError(name, e);
        return nullptr;
    }
}

DbPtr CDBMgr::GetClientDB() { return fixedGetter(client_, &CDBMgr::OpenClientDB, "GetClientDB"); }
DbPtr CDBMgr::GetConfigDB() { return fixedGetter(config_, &CDBMgr::OpenConfigDB, "GetConfigDB"); }
DbPtr CDBMgr::GetStaticDB() { return fixedGetter(static_, &CDBMgr::OpenStaticDB, "GetStaticDB"); }
DbPtr CDBMgr::GetMemoryDB() { return fixedGetter(memory_, &CDBMgr::OpenMemoryDB, "GetMemoryDB"); }
DbPtr CDBMgr::GetIndexDB() { return fixedGetter(index_, &CDBMgr::OpenIndexDB, "GetIndexDB"); }

int CDBMgr::OpenClientDB() {
    client_ = std::make_shared<Database>();
    try {
        client_->open(DataFile("talvor_client.dat"));
        CreateCustomDBFunction(client_.get());
        AddColumn(client_.get(), "block_info", "fld_Groupid", "int", "default 0");
        AddColumn(client_.get(), "block_code_info", "fld_Groupid", "int", "default 0");
        CreateBackupTables(client_.get(), "block_info");
        CreateBackupTables(client_.get(), "block_code_info");
        return 0;
    } catch (const DbError& e) {
        logDbError("OpenClientDB", e);
        return -1;
    }
}

int CDBMgr::OpenConfigDB() {
    config_ = std::make_shared<Database>();
    try {
        config_->open(DataFile("talvor_config.dat"));
        CreateCustomDBFunction(config_.get());
        return 0;
    } catch (const DbError& e) {
        logDbError("OpenConfigDB", e);
        return -1;
    }
}

int CDBMgr::OpenStaticDB() {
    static_ = std::make_shared<Database>();
    try {
        static_->open(DataFile("talvor_static.dat"));
        CreateCustomDBFunction(static_.get());
        GetConfigDB();
        CreateDBTable(static_.get(), "static-view");
        CreateDBTable(static_.get(), "static-table-dyncreate");
        return 0;
    } catch (const DbError& e) {
        logDbError("OpenStaticDB", e);
        return -1;
    }
}

int CDBMgr::OpenMemoryDB() {
    memory_ = std::make_shared<Database>();
    try {
        memory_->open(":memory:");
        // Attaching lets SQL on the in-memory connection reach the file databases by alias, such
        // as static or client.
        AttachStaticDB(memory_.get());
        CreateCustomDBFunction(memory_.get());
        // Its tables come from the configuration database: opened first
        // (the first quote answer of a user block), it would stay without
        // t_quote and its own block_code_info, and every write of quotes
        // and temporary blocks would fail.
        GetConfigDB();
        CreateDBTable(memory_.get(), "memory");
        return 0;
    } catch (const DbError& e) {
        logDbError("OpenMemoryDB", e);
        return -1;
    }
}

int CDBMgr::OpenIndexDB() {
    index_ = std::make_shared<Database>();
    try {
        index_->open(DataFile("talvor_index.dat"));
        GetConfigDB();
        CreateDBTable(index_.get(), "index");
        return 0;
    } catch (const DbError& e) {
        logDbError("OpenIndexDB", e);
        return -1;
    }
}

DbPtr CDBMgr::GetDynamicDB() {
    GuardedLock<qvmutex> guard(lock_);
    try {
        if (dynamic_.empty()) dynamic_.resize(1);
        if (!dynamic_[0]) {
            auto db = std::make_shared<Database>();
            char name[64];
            // The number 1 is padded to five digits: talvor_dynamic_00001.dat.
            std::snprintf(name, sizeof name, "talvor_dynamic_%05d.dat", 1);
            db->open(DataFile(name));
            // The slot is filled only after the open succeeded, so a failed open is tried again on
            // the next call.
            dynamic_[0] = db;
            AttachStaticDB(db.get());
            CreateCustomDBFunction(db.get());
            GetConfigDB();  // the source of its tables, as for history
            CreateDBTable(db.get(), "dynamic");
        }
        return dynamic_[0];
    } catch (const DbError& e) {
        logDbError("GetDynamicDB", e);
        return nullptr;
    }
}

DbPtr CDBMgr::GetHistoryDB(std::uint32_t period, std::uint16_t market) {
    if (market == 0 || period == 0) return nullptr;
    GuardedLock<qvmutex> guard(lock_);
    // Market 2 with period 5 gives 2005 and the file talvor_history_00002005.dat. Pairs stay
    // distinct for periods up to 1000; market 1 with period 1001 would share 2001 with market 2,
    // period 1.
    const std::uint32_t number = static_cast<std::uint32_t>(market) * 1000u + period;
    try {
        auto it = history_.find(number);
        if (it == history_.end() || !it->second) {
            auto db = std::make_shared<Database>();
            char name[64];
            std::snprintf(name, sizeof name, "talvor_history_%08u.dat", number);
            db->open(DataFile(name));
            history_[number] = db;
            // Its tables come from the configuration database; a history
            // database opened before it would stay without t_history and
            // every save into it would be lost.
            GetConfigDB();
            CreateDBTable(db.get(), "history");
            return db;
        }
        return it->second;
    } catch (const DbError& e) {
        logDbError("GetHistoryDB", e);
        return nullptr;
    }
}

std::int8_t CDBMgr::AttachStaticDB(Database* db) {
    if (!db) return -1;
    const std::pair<const char*, const char*> aliases[] = {
        {"talvor_static.dat", "static"}, {"talvor_client.dat", "client"}, {"talvor_index.dat", "cloud"}};
    try {
        // The path is bound as a value, while the alias is joined into the text from the fixed
        // list above. The first failure ends the loop and leaves earlier aliases attached.
        for (const auto& [file, alias] : aliases)
            db->run(std::string("attach database ? as ") + alias + ";", {DataFile(file)});
        return 0;
    } catch (const DbError& e) {
        logDbError("AttachStaticDB", e);
        return -1;
    }
}

std::int8_t CDBMgr::DetachStaticDB(Database* db) {
    if (!db) return -1;
    try {
        db->execScript("detach database static;");
        db->execScript("detach database client;");
        return 0;
    } catch (const DbError& e) {
        logDbError("DetachStaticDB", e);
        return -1;
    }
}

int CDBMgr::CloseFixedDB() {
    try {
        for (DbPtr* member : {&client_, &config_, &static_, &memory_, &index_}) {
            if (!*member) continue;
            // Detaching acts on the connection itself, so a caller that still holds it loses these
            // aliases too, and no longer keeps the static and client files open through it.
            if (member == &memory_) DetachStaticDB(memory_.get());
            release(*member);
        }
        return 0;
    } catch (const DbError& e) {
        logDbError("CloseFixedDB", e);
        return -1;
    }
}

int CDBMgr::CloseDynamicDB() {
    int result = 0;
    // A failed close leaves that connection retired rather than reachable.
    for (auto it = dynamic_.rbegin(); it != dynamic_.rend(); ++it) {
        if (!*it) continue;
        DetachStaticDB(it->get());
        // Caught for each connection, so one refused close does not stop the rest; the result
        // becomes -1.
        try {
            release(*it);
        } catch (const DbError& e) {
            logDbError("CloseDynamicDB", e);
            retired_.push_back(*it);
            it->reset();
            result = -1;
        }
    }
    dynamic_.clear();
    return result;
}

int CDBMgr::CloseHistoryDB() {
    int result = 0;
    for (auto& [number, db] : history_) {
        if (!db) continue;
        try {
            release(db);
        } catch (const DbError& e) {
            logDbError("CloseHistoryDB", e);
            retired_.push_back(db);
            db.reset();
            result = -1;
        }
    }
    history_.clear();
    return result;
}

// Takes the lock for the three closers, which do not take it themselves. They log their own
// database errors, so the result is 0 even when one of them reports -1.
int CDBMgr::CloseAllDB() {
    GuardedLock<qvmutex> guard(lock_);
    CloseFixedDB();
    CloseDynamicDB();
    CloseHistoryDB();
    return 0;
}
