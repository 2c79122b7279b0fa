#pragma once
// Runs the cloud stock-pool script of the indicator web service in the
// indicator database. The script comes from outside, so it runs under an
// SQLite authorizer that allows only its two tables (tmp_stockindex_tab,
// stockid_tab) of the main database: creating, dropping, indexing, reading
// and writing them, and transactions. Anything else (other tables, ATTACH,
// PRAGMA, triggers, views, temporary objects, load_extension) is refused
// and fails the script.

#include <string>

namespace fgstore {
class Database;
}

namespace fgindex {

// Runs every statement of the UTF-8 script. Throws fgstore::DbError with
// SQLite's message on failure, after rolling back a transaction the script
// left open. Scripts run one at a time in the process.
void RunIndexScript(fgstore::Database& db, const std::string& utf8Script);

}  // namespace fgindex
