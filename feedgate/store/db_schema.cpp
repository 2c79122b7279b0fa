// Schema preparation of CDBMgr: the stored table definitions, the custom SQL
// function "alternative" and collation "pinyin", added columns and the
// one-time "_bak" copies.

#include <cctype>
#include <cstring>

#include <sqlite3.h>

#include "feedgate/store/db_mgr.h"
#include "feedgate/store/store_log.h"
#include "qvutility.h"

using fgstore::Database;
using fgstore::DbError;

namespace {

// alternative(selector, a, b): a when the selector is the integer 1 (low 32
// bits), b for any other integer, NULL when the selector is not an integer.
void alternative(sqlite3_context* context, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) != SQLITE_INTEGER) return;
    const auto selector = static_cast<std::int32_t>(static_cast<std::uint32_t>(sqlite3_value_int64(argv[0])));
    sqlite3_result_value(context, selector == 1 ? argv[1] : argv[2]);
}

// Orders by the GBK bytes of the texts, which puts the level-1 Chinese
// characters in pinyin order.
int pinyin(void*, int length1, const void* key1, int length2, const void* key2) {
    const std::string a = wstring2string(utf8string2wstring(std::string(static_cast<const char*>(key1), static_cast<std::size_t>(length1))));
    const std::string b = wstring2string(utf8string2wstring(std::string(static_cast<const char*>(key2), static_cast<std::size_t>(length2))));
    const int c = a.compare(b);  // std::string compares char_traits<char>: unsigned bytes
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

bool plainName(const std::string& name) {
    if (name.empty() || name.size() > 200) return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.')) return false;
    return true;
}

}  // namespace

int CDBMgr::CreateDBTable(Database* db, const char* category) {
    if (!db || !config_ || !config_->isOpen()) return 0;
    std::vector<std::pair<std::string, std::string>> rows;
    try {
        auto query = config_->prepare("select sql,name from sql_statement where category like ? order by [order];",
                                      {std::string("%") + category + "%"});
        while (query.step()) rows.emplace_back(query.getText(0), query.getText(1));
    } catch (const DbError& e) {
        fgstore::logError(std::string("CDBMgr::CreateDBTable, ") + category + ", " + e.what() + "\r\n");
        return -1;
    }
    for (const auto& [sql, name] : rows) {
        try {
            db->execScript(sql);
        } catch (const DbError& e) {
            fgstore::logError(std::string("CDBMgr::CreateDBTable, ") + category + ", " + e.what() + "\r\n");
            return -1;
        }
        try {
            // The stored names are names of tables and views; anything else
            // cannot be verified and counts as a failed creation.
            if (!plainName(name)) throw DbError("invalid object name");
            db->prepare("select * from " + name + " limit 1;");
        } catch (const DbError& e) {
            fgstore::logError("CDBMgr::CreateDBTable, " + name + " create failed." + e.what() + "\r\n");
            fgstore::raiseAlert(L"动态表创建失败，请重新启动软件再次尝试", L"错误");
            return -1;
        }
    }
    return 0;
}

int CDBMgr::CreateCustomDBFunction(Database* db) {
    if (!db || !db->handle()) return 0;
    sqlite3_create_function_v2(db->handle(), "alternative", 3, SQLITE_UTF8, nullptr, alternative, nullptr, nullptr, nullptr);
    sqlite3_create_collation_v2(db->handle(), "pinyin", SQLITE_UTF8, nullptr, pinyin, nullptr);
    return 0;
}

int CDBMgr::AddColumn(Database* db, std::string table, std::string column, std::string type, std::string extra) {
    if (!db) return 0;
    try {
        bool present = false;
        {
            auto check = db->prepare("select * from sqlite_master where tbl_name=? and type='table' and sql like ?",
                                     {table, "%" + column + "%"});
            present = check.step();
        }
        if (present) return 0;
        db->run("alter table " + table + " add " + column + " " + type + " " + extra);
        return 0;
    } catch (const DbError& e) {
        fgstore::logError(std::string("CDBMgr::AddColumn, ") + e.what() + "\r\n");
        return -1;
    }
}

bool CDBMgr::CreateBackupTables(Database* db, std::string table) {
    if (!db) return false;
    std::string statement = "select count(*) from sqlite_master where tbl_name=? and type='table';";
    try {
        int n = 0;
        {
            auto count = db->prepare(statement, {table + "_bak"});
            n = count.step() ? count.getInt(0) : 0;
        }
        if (n != 1) {
            statement = "create table " + table + "_bak as select * from " + table + ";";
            db->execScript(statement);
        }
        return true;
    } catch (const DbError& e) {
        fgstore::logError(std::string("CDBMgr::CreateBackupTables, ") + e.what() + ", " + statement + "\r\n");
        return false;
    }
}
