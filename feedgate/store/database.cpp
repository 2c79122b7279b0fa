/*
 * Wraps the SQLite C calls so that destructors free the handles and error codes become DbError
 * exceptions. A connection compiles SQL into a statement with its values bound; the caller steps
 * it and reads columns, or runs it to the end for a change count. Scripts without values go
 * through sqlite3_exec, and the transaction and savepoint guards start and finish on that path,
 * undoing their work if destroyed before completion. Change counts and transaction state belong to
 * the connection, so its statements share them.
 */
#include "feedgate/store/database.h"

#include <utility>

#include <sqlite3.h>

namespace fgstore {

namespace {

// The message is copied into the exception at once, because SQLite may overwrite its buffer on the
// next call on this connection.
[[noreturn]] void fail(sqlite3* db, const char* fallback) {
    throw DbError(db ? sqlite3_errmsg(db) : fallback);
}

}  // namespace

Statement::~Statement() {
    if (stmt_) sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) {
    other.stmt_ = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        if (stmt_) sqlite3_finalize(stmt_);
        db_ = other.db_;
        stmt_ = other.stmt_;
        other.stmt_ = nullptr;
    }
    return *this;
}

Statement& Statement::bind(const DbParams& params) {
    int index = 1;
    for (const DbValue& v : params) {
        int rc = SQLITE_OK;
        if (std::holds_alternative<std::nullptr_t>(v)) rc = sqlite3_bind_null(stmt_, index);
        else if (auto i = std::get_if<std::int64_t>(&v)) rc = sqlite3_bind_int64(stmt_, index, *i);
        else if (auto d = std::get_if<double>(&v)) rc = sqlite3_bind_double(stmt_, index, *d);
        else {
            const std::string& s = std::get<std::string>(v);
            // SQLITE_TRANSIENT makes SQLite copy the text, since the parameter list may be gone
            // before the statement is stepped. The explicit size keeps embedded zero bytes.
            rc = sqlite3_bind_text(stmt_, index, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK) fail(db_, "bind failed");
        ++index;
    }
    return *this;
}

Statement& Statement::reset() {
    if (!stmt_) throw DbError("statement not prepared");
    // The result code repeats the last step's, which has been reported.
    sqlite3_reset(stmt_);
    // A reset alone keeps the old values; clearing makes every parameter NULL until bind runs
    // again.
    sqlite3_clear_bindings(stmt_);
    return *this;
}

bool Statement::step() {
    if (!stmt_) throw DbError("statement not prepared");
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(db_, "step failed");
}

int Statement::columnCount() const { return stmt_ ? sqlite3_column_count(stmt_) : 0; }

void Statement::checkColumn(int column) const {
    if (column < 0 || column >= columnCount()) throw std::out_of_range("column index out of range");
}

bool Statement::isNull(int column) const { return columnType(column) == SQLITE_NULL; }

int Statement::columnType(int column) const {
    checkColumn(column);
    return sqlite3_column_type(stmt_, column);
}

std::int32_t Statement::getInt(int column) const {
    checkColumn(column);
    return sqlite3_column_int(stmt_, column);
}

std::int64_t Statement::getInt64(int column) const {
    checkColumn(column);
    return sqlite3_column_int64(stmt_, column);
}

double Statement::getDouble(int column) const {
    checkColumn(column);
    return sqlite3_column_double(stmt_, column);
}

std::string Statement::getText(int column) const {
    checkColumn(column);
    const unsigned char* text = sqlite3_column_text(stmt_, column);
    if (!text) return {};
    // The byte count is asked after the text, because fetching the text may convert the value and
    // change its length.
    return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

int Statement::execute() {
    while (step()) {
    }
    // SQLite counts only inserts, updates and deletes here: after an update of 3 rows, running a
    // create table still returns 3.
    return sqlite3_changes(db_);
}

Database::Database() = default;

Database::~Database() {
    if (db_) sqlite3_close_v2(db_);
}

void Database::open(const std::string& utf8Path) {
    if (db_) close();
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(utf8Path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        if (db) sqlite3_close_v2(db);
        throw DbError("unable to open database");
    }
    db_ = db;
}

void Database::close() {
    if (!db_) return;
    // Unlike sqlite3_close_v2 in the destructor, this call refuses while statements are
    // unfinalized; db_ is then kept, so the connection still works and close can be tried again.
    if (sqlite3_close(db_) != SQLITE_OK) fail(db_, "close failed");
    db_ = nullptr;
}

Statement Database::prepare(const std::string& sql, const DbParams& params) {
    if (!db_) throw DbError("database not open");
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) fail(db_, "prepare failed");
    // Blank or comment-only text compiles without error to a null statement.
    if (!stmt) throw DbError("empty statement");
    // Owned before binding, so a bind that throws still finalizes it.
    Statement s(db_, stmt);
    s.bind(params);
    return s;
}

int Database::run(const std::string& sql, const DbParams& params) { return prepare(sql, params).execute(); }

int Database::execScript(const std::string& sql) {
    if (!db_) throw DbError("database not open");
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : sqlite3_errmsg(db_);
        sqlite3_free(message);
        throw DbError(text);
    }
    return sqlite3_changes(db_);
}

int Database::changes() const { return db_ ? sqlite3_changes(db_) : 0; }

bool Database::inTransaction() const { return db_ && sqlite3_get_autocommit(db_) == 0; }

int Database::execScriptAuthorized(const std::string& sql, Authorizer authorizer) {
    if (!db_) throw DbError("database not open");
    struct Scope {
        sqlite3* db;
        // Runs on return and on throw alike, so the authorizer does not outlive the script.
        ~Scope() { sqlite3_set_authorizer(db, nullptr, nullptr); }
    } scope{db_};
    sqlite3_set_authorizer(db_, authorizer, nullptr);
    try {
        return execScript(sql);
    } catch (const DbError&) {
        rollbackQuietly();
        throw;
    }
}

void Database::rollbackQuietly() {
    if (inTransaction()) sqlite3_exec(db_, "rollback;", nullptr, nullptr, nullptr);
}

std::string Database::lastError() const { return db_ ? sqlite3_errmsg(db_) : "database not open"; }

// Inside an open transaction begin fails and the constructor throws; the destructor then does not
// run, so the outer transaction is left alone.
Transaction::Transaction(Database& db) : db_(db) { db_.execScript("begin;"); }

Transaction::~Transaction() {
    if (!done_) db_.rollbackQuietly();
}

void Transaction::commit() {
    db_.execScript("commit;");
    done_ = true;
}

Savepoint::Savepoint(Database& db, std::string name) : db_(db), name_(std::move(name)) {
    db_.execScript("savepoint " + name_ + ";");
}

Savepoint::~Savepoint() {
    // SQLite may have rolled back the whole transaction after an error
    // (a full disk, an I/O error): then the savepoint is gone with it.
    if (done_ || !db_.inTransaction()) return;
    // Rolling back to a savepoint leaves it on the stack, hence the release. The raw call ignores
    // errors, as a destructor must not throw.
    sqlite3_exec(db_.handle(), ("rollback to " + name_ + "; release " + name_ + ";").c_str(), nullptr, nullptr, nullptr);
}

void Savepoint::release() {
    db_.execScript("release " + name_ + ";");
    done_ = true;
}

int runBatch(Database& db, const std::vector<BoundSql>& batch) {
    Transaction tx(db);
    int changed = 0;
    // Each pass overwrites the count: statements changing 4, 2 and 1 rows give 1, and an empty
    // batch gives 0. A throw here destroys tx uncommitted, which rolls back the batch.
    for (const BoundSql& s : batch) changed = db.run(s.sql, s.params);
    tx.commit();
    return changed;
}

}  // namespace fgstore
