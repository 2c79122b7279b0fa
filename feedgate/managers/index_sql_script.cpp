#include "feedgate/managers/index_sql_script.h"

#include <mutex>
#include <strings.h>

#include <sqlite3.h>

#include "feedgate/store/database.h"

namespace fgindex {

namespace {

bool isScriptTable(const char* name) {
    return name && (::strcasecmp(name, "tmp_stockindex_tab") == 0 || ::strcasecmp(name, "stockid_tab") == 0);
}

bool isSchemaTable(const char* name) {
    return name && (::strcasecmp(name, "sqlite_master") == 0 || ::strcasecmp(name, "sqlite_schema") == 0 ||
                    ::strcasecmp(name, "sqlite_sequence") == 0);
}

bool inMain(const char* database) {
    return database == nullptr || ::strcasecmp(database, "main") == 0;
}

// arg1/arg2 as SQLite passes them per action: the table for
// INSERT/UPDATE/DELETE/READ and CREATE/DROP TABLE, (index, table) for the
// index actions. Reads and writes of the schema tables are SQLite's own
// bookkeeping of an allowed CREATE or DROP: a script cannot write them
// itself while PRAGMA (writable_schema) is refused, and they hold only the
// schema of this database.
int scriptAuthorizer(void*, int action, const char* arg1, const char* arg2, const char* database,
                     const char*) {
    switch (action) {
        case SQLITE_CREATE_TABLE:  // sqlite_sequence: made by SQLite for an AUTOINCREMENT table
        case SQLITE_DROP_TABLE:
            return inMain(database) &&
                           (isScriptTable(arg1) || ::strcasecmp(arg1 ? arg1 : "", "sqlite_sequence") == 0)
                       ? SQLITE_OK
                       : SQLITE_DENY;
        case SQLITE_READ:
        case SQLITE_INSERT:
        case SQLITE_UPDATE:
        case SQLITE_DELETE:
            return inMain(database) && (isScriptTable(arg1) || isSchemaTable(arg1)) ? SQLITE_OK : SQLITE_DENY;
        case SQLITE_CREATE_INDEX:
        case SQLITE_DROP_INDEX:
            return inMain(database) && isScriptTable(arg2) ? SQLITE_OK : SQLITE_DENY;
        case SQLITE_REINDEX:  // part of CREATE INDEX
            return inMain(database) ? SQLITE_OK : SQLITE_DENY;
        case SQLITE_SELECT:
        case SQLITE_TRANSACTION:
        case SQLITE_SAVEPOINT:
            return SQLITE_OK;
        case SQLITE_FUNCTION:
            return arg2 && ::strcasecmp(arg2, "load_extension") == 0 ? SQLITE_DENY : SQLITE_OK;
        default:
            return SQLITE_DENY;
    }
}

std::mutex& scriptLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

void RunIndexScript(fgstore::Database& db, const std::string& utf8Script) {
    std::lock_guard<std::mutex> guard(scriptLock());
    if (!db.isOpen()) throw fgstore::DbError("database is not open");
    db.execScriptAuthorized(utf8Script, scriptAuthorizer);
}

}  // namespace fgindex
