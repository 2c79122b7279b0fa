#pragma once
// CDBMgr: the registry of every SQLite database of the data service. It
// opens each database on first demand, prepares it (attached databases, the
// custom function and collation, the tables of the configuration database,
// added columns, backup tables) and hands out the open connection.
//
// Connections are shared pointers: a caller that holds one keeps it usable
// even when the registry closes or replaces the database meanwhile; the
// handle is closed when the last holder lets go. A database file is never
// moved, replaced or deleted while a connection to it is still open: the
// registry waits for the holders to let go and refuses the replacement when
// they do not.
//
// Thread safety: the registry lock (re-entrant) guards the registry only;
// statements run on a connection outside the lock, from any thread.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "datahelpers/qvmutex.h"
#include "feedgate/store/database.h"

class CDBMgr {
public:
    CDBMgr();
    virtual ~CDBMgr();
    CDBMgr(const CDBMgr&) = delete;
    CDBMgr& operator=(const CDBMgr&) = delete;

    fgstore::DbPtr GetClientDB();
    fgstore::DbPtr GetConfigDB();
    fgstore::DbPtr GetStaticDB();
    fgstore::DbPtr GetMemoryDB();
    fgstore::DbPtr GetIndexDB();
    // Dynamic database number 1; null when it could not be opened.
    fgstore::DbPtr GetDynamicDB();
    // Null when market or period is 0, or the file could not be opened.
    fgstore::DbPtr GetHistoryDB(std::uint32_t period, std::uint16_t market);

    // Called by the getters under the lock; 0 done, -1 a database error was logged.
    int OpenClientDB();
    int OpenConfigDB();
    int OpenStaticDB();
    int OpenMemoryDB();
    int OpenIndexDB();

    std::int8_t AttachStaticDB(fgstore::Database* db);
    std::int8_t DetachStaticDB(fgstore::Database* db);
    int CloseFixedDB();
    int CloseDynamicDB();
    int CloseHistoryDB();
    int CloseAllDB();

    // Schema preparation (db_schema.cpp).
    int CreateDBTable(fgstore::Database* db, const char* category);
    static int CreateCustomDBFunction(fgstore::Database* db);
    int AddColumn(fgstore::Database* db, std::string table, std::string column, std::string type, std::string extra);
    bool CreateBackupTables(fgstore::Database* db, std::string table);

    // Moves root + "/QvTemp/talvor_static.dat" (or "/Qvtemp/...") over the live static file
    // and re-opens and re-attaches it (db_replace.cpp).
    bool RePlaceStaticDBFile();

    qvmutex& Lock() { return lock_; }

    // Waits until every connection that the registry closed while a caller
    // still held it is released; false when some are still held after the
    // time limit. Call with the lock held, before a file is replaced.
    bool WaitForReleasedConnections(int milliseconds = 5000);

    static std::string DataFile(const char* name);  // root + "/Data/" + name
    // The time limit of WaitForReleasedConnections used by the replacements.
    void SetReleaseWait(int milliseconds) { releaseWaitMs_ = milliseconds; }
    int ReleaseWait() const { return releaseWaitMs_; }

private:
    // Closes the handle when the registry is its only holder, otherwise
    // retires it; then empties the member. Throws DbError when SQLite refuses.
    void release(fgstore::DbPtr& member);
    fgstore::DbPtr fixedGetter(fgstore::DbPtr& member, int (CDBMgr::*opener)(), const char* name);

    std::vector<fgstore::DbPtr> dynamic_;
    std::map<std::uint32_t, fgstore::DbPtr> history_;
    fgstore::DbPtr client_;
    fgstore::DbPtr config_;
    fgstore::DbPtr static_;
    fgstore::DbPtr memory_;
    fgstore::DbPtr index_;
    qvmutex lock_;
    std::vector<std::weak_ptr<fgstore::Database>> retired_;
    int releaseWaitMs_ = 5000;
};

// The one registry of the process, built when the library loads.
extern CDBMgr g_dbmgr;
