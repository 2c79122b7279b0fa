// Integrity check of the static database, with the restore from its backup.

#include <cerrno>
#include <filesystem>

#include "feedgate/api/fault_report.h"
#include "feedgate/store/database.h"
#include "feedgate/store/db_mgr.h"
#include "feedgate/store/static_data_mgr.h"
#include "feedgate/store/store_log.h"
#include "qvutility.h"
#include "system/atomic_file.h"

// Returns true when all four tables can be read and have at least one row. False means that the
// file failed the check, even if the backup has since been put in its place; whether the restore
// worked shows only in the log.
bool CStaticDataMgr::CheckStaticDB() {
    struct TableCheck {
        const char* table;
        std::vector<int> integers;
        std::vector<int> texts;
    };
    // Column positions read as integers and as texts; they must follow the column order of the
    // tables, because the query is "select *".
    const TableCheck tables[] = {
        {"secu_ex_info", {0, 7, 8}, {1, 2, 3, 4, 5, 6}},
        {"code_info", {0, 3, 4, 5, 6, 7}, {1, 2}},
        {"block_info", {0, 3, 4, 5}, {1, 2}},
        {"block_code_info", {0, 1}, {}},
    };
    const std::string path = CDBMgr::DataFile("talvor_static.dat");
    bool sound = true;
    {
        // The connection lives only in this block, so it is gone before the file is replaced
        // below.
        fgstore::Database db;
        try {
            db.open(path);
        } catch (const fgstore::DbError& e) {
            fgstore::logError(std::string("CStaticDataMgr::CheckStaticDB, ") + e.what() + "\r\n");
            sound = false;
        }
        for (const TableCheck& t : tables) {
            if (!sound) break;
            const std::string sql = std::string("select * from ") + t.table + " limit 1000;";
            try {
                auto q = db.prepare(sql);
                int rows = 0;
                while (q.step()) {
                    // The values are dropped: reading and converting them is the test, and a
                    // failure arrives as an exception.
                    for (int c : t.integers) q.getInt(c);
                    for (int c : t.texts) utf8string2wstring(q.getText(c));
                    ++rows;
                }
                // An empty table counts as damage, just like an unreadable one.
                if (rows == 0) sound = false;
            } catch (const std::exception& e) {  // database errors and tables with too few columns
                fgstore::logError(std::string("CStaticDataMgr::CheckStaticDB, ") + t.table + ", " + e.what() + ", " + sql + "\r\n");
                sound = false;
            }
        }
        try {
            db.close();
        } catch (const fgstore::DbError&) {
            fgapi::reportDropped("CStaticDataMgr::CheckStaticDB");
        }
    }
    if (sound) return true;
    fgstore::logError("CDBMgr::OpenStaticDB, corrupted\r\n");
    // The check runs before the registry opens the static file (start-up);
    // a registry connection still open would be replaced under its feet.
    std::error_code ec;
    const std::string backup = fgstore::rootPath("/sys/backup/talvor_static.bak");
    // The copy is first made beside the target, so a copy that breaks off leaves the database file
    // untouched and the final rename stays within one folder.
    const std::string temporary = path + ".restore";
    std::filesystem::copy_file(backup, temporary, std::filesystem::copy_options::overwrite_existing, ec);
    if (!ec && !plat::sys::commitFile(temporary, path)) ec = std::error_code(errno, std::generic_category());
    if (ec) {
        std::filesystem::remove(temporary);
        fgstore::logError("CDBMgr::OpenStaticDB, copy fail, error code:" + std::to_string(ec.value()) + "\r\n");
    }
    return false;
}
