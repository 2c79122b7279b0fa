/*
 * Gives each test its own install folder under the system's temporary directory and points the
 * path manager at it. SetUp drops the process-wide stores before the test, and TearDown drops them
 * again before it deletes the folder. In between, execStatic fills the static database through a
 * short-lived connection of its own, and errorLog gathers what was logged under the same root.
 */
#include "mgra_static_fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdlib.h>
#include <string>

#include "feedgate/store/database.h"
#include "feedgate/store/db_mgr.h"
#include "feedgate/store/static_data_mgr.h"
#include "feedgate/store/static_services.h"
#include "qvutility.h"

void MgraStaticDbTest::SetUp() {
    std::string pattern = (std::filesystem::temp_directory_path() / "talvor-mgra-XXXXXX").string();
    // mkdtemp overwrites the XXXXXX in place, so it works on the string's own buffer and root_ is
    // copied only afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    std::filesystem::create_directories(root_ + "/Data");
    g_dbmgr.CloseAllDB();
    CQvPathMgr::Instance().SetRootPath(root_);
    g_set_log_path("");
    fgstore::resetStoreServices();
    CStaticDataMgr::Instance().ResetState();
}

void MgraStaticDbTest::TearDown() {
    g_dbmgr.CloseAllDB();
    CStaticDataMgr::Instance().ResetState();
    fgstore::resetStoreServices();
    std::error_code ec;
    // The error_code overload reports a failed delete through ec instead of throwing out of
    // TearDown.
    std::filesystem::remove_all(root_, ec);
}

void MgraStaticDbTest::execStatic(const std::string& sql) {
    fgstore::Database db;
    db.open(root_ + "/Data/talvor_static.dat");
    db.execScript(sql);
    db.close();
}

void MgraStaticDbTest::createCommodityTables() {
    execStatic(
        "create table code_info(fld_ID integer primary key, fld_Code text, fld_Name text, fld_Market integer,"
        " fld_Secu_Ex integer, fld_Type integer, fld_Scale_Len integer, fld_Status integer, fld_Updated_Date text,"
        " fld_attr integer);"
        "create table code_future_info(fld_ID integer primary key, fld_moneysign integer);");
}

std::string MgraStaticDbTest::errorLog() const {
    std::string text;
    std::error_code ec;
    // A root that cannot be opened gives an end iterator and so an empty text.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_, ec))
        if (entry.path().string().ends_with(".di.err")) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream s;
            s << in.rdbuf();
            text += s.str();
        }
    return text;
}
