#pragma once
// The SQLite wrapper of the data service: a connection, a prepared statement
// and the database error. sqlite3.h stays inside database.cpp.
//
// Every value that reaches SQL goes in as a bound parameter ("?"); the
// texts of statements come only from the program's own tables and code.
//
// Thread safety: a Database may be used from several threads (SQLite runs in
// serialized mode); a Statement belongs to one thread at a time.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace fgstore {

// Thrown for every failure SQLite reports; what() is SQLite's message.
class DbError : public std::runtime_error {
public:
    explicit DbError(const std::string& message) : std::runtime_error(message) {}
};

using DbValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;
using DbParams = std::vector<DbValue>;

class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds the values to the parameters 1..n.
    Statement& bind(const DbParams& params);
    // Makes the statement ready to run again, its parameters unbound.
    Statement& reset();
    // True while a row is available. Throws DbError on failure.
    bool step();
    int columnCount() const;
    bool isNull(int column) const;
    // SQLite's type code of the column (1 integer, 2 float, 3 text, 4 blob, 5 null).
    int columnType(int column) const;
    // NULL reads 0 or empty. A column past the end throws std::out_of_range.
    std::int32_t getInt(int column) const;
    std::int64_t getInt64(int column) const;
    double getDouble(int column) const;
    std::string getText(int column) const;
    // Runs to the end and returns the rows changed.
    int execute();

private:
    void checkColumn(int column) const;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

class Database {
public:
    Database();
    ~Database();  // closes the handle, finalising nothing: statements must be gone
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens (creating) the file, or ":memory:". Throws DbError
    // ("unable to open database").
    void open(const std::string& utf8Path);
    // Throws DbError when SQLite refuses (unfinished statements).
    void close();
    bool isOpen() const { return db_ != nullptr; }

    Statement prepare(const std::string& sql, const DbParams& params = {});
    // One statement with parameters; returns the rows changed.
    int run(const std::string& sql, const DbParams& params = {});
    // A list of statements without parameters (sqlite3_exec); returns the
    // change count of the connection afterwards.
    int execScript(const std::string& sql);
    // The same for a script from outside: every action of it is first put to
    // `authorizer` (an sqlite3_set_authorizer callback), which refuses what
    // the script may not do. A failed script is rolled back before the
    // DbError is thrown, so it never leaves a transaction open.
    using Authorizer = int (*)(void*, int, const char*, const char*, const char*, const char*);
    int execScriptAuthorized(const std::string& sql, Authorizer authorizer);
    int changes() const;
    bool inTransaction() const;
    // Rolls back an open transaction; failures are ignored.
    void rollbackQuietly();
    std::string lastError() const;
    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

using DbPtr = std::shared_ptr<Database>;

// A transaction that rolls back unless committed, so a batch that fails
// after its "begin" never leaves the connection inside the transaction.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    void commit();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    Database& db_;
    bool done_ = false;
};

// A savepoint inside an open transaction: unless released, it is rolled
// back to (and ended) when it goes, so a failed part of a transaction
// leaves the parts before it. The name comes from our own code.
class Savepoint {
public:
    Savepoint(Database& db, std::string name);
    ~Savepoint();
    void release();
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;

private:
    Database& db_;
    std::string name_;
    bool done_ = false;
};

// One statement of a batch with its values.
struct BoundSql {
    std::string sql;
    DbParams params;
};

// Runs the statements in one transaction; returns the rows changed by the
// last statement. On failure everything is rolled back and DbError thrown.
int runBatch(Database& db, const std::vector<BoundSql>& batch);

}  // namespace fgstore
