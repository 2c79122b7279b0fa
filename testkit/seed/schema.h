#pragma once
// The table definitions of the generated databases, in one place (see
// SCHEMA.md for the meaning of every column).

#include <string>
#include <vector>

namespace testkit::seed::schema {

extern const char* const kConfigTables;
extern const char* const kStaticTables;
extern const char* const kClientTables;

// A row of sql_statement: a definition that the data service runs on every
// open of the databases of its category. Each must succeed again on a
// database that already holds the object.
struct StoredStatement {
    std::string sql, name, category;
};
const std::vector<StoredStatement>& storedStatements();

// A row of title_info (the column definitions of the quote lists).
struct TitleRow {
    int id, valueType, source, format;
    std::string caption, table, field, sortExpr;
};
const std::vector<TitleRow>& titleRows();

}  // namespace testkit::seed::schema
