/*
 * Checks the global database registry g_dbmgr against the install folder that StoreTest seeds for
 * each test. A getter opens its database on first use, and repeated calls for the client or a
 * history database share that connection, so several tests close everything to choose which getter
 * runs first. The memory and dynamic connections also reach the static and client files under the
 * schema names static and client. The last tests swap the static file, which depends on who still
 * holds a pointer to the old connection.
 */
#include <filesystem>
#include <thread>

#include "feedgate/store/store_log.h"
#include "store_fixture.h"

namespace fs = std::filesystem;

namespace {

using DbMgr = StoreTest;

// Reads the first column of the first row as an int. No row gives -1, so an absent row cannot be
// mistaken for a count or value of 0.
int count(fgstore::Database& db, const std::string& sql) {
    auto q = db.prepare(sql);
    return q.step() ? q.getInt(0) : -1;
}

TEST_F(DbMgr, HistoryDatabasesAreNumberedByMarketAndPeriod) {
    // Zero for either the market or the period is refused with a null pointer, and no file is
    // created for it.
    EXPECT_EQ(g_dbmgr.GetHistoryDB(0, 1), nullptr);
    EXPECT_EQ(g_dbmgr.GetHistoryDB(1, 0), nullptr);
    EXPECT_FALSE(fs::exists(path("/Data/talvor_history_00000000.dat")));
    auto a = g_dbmgr.GetHistoryDB(1, 1);
    ASSERT_NE(a, nullptr);
    // Market 1 with period 1 gives 00001001 and market 2 with period 1 gives 00001002, so the last
    // digits carry the market and the thousands the period.
    EXPECT_TRUE(fs::exists(path("/Data/talvor_history_00001001.dat")));
    EXPECT_EQ(g_dbmgr.GetHistoryDB(1, 1), a);
    ASSERT_NE(g_dbmgr.GetHistoryDB(2, 1), nullptr);
    EXPECT_TRUE(fs::exists(path("/Data/talvor_history_00001002.dat")));
}

// Opened before anything else (a host that saves history first), history
// and dynamic databases still get their tables from the configuration.
TEST_F(DbMgr, DatabasesOpenedFirstStillGetTheirTables) {
    g_dbmgr.CloseAllDB();
    auto history = g_dbmgr.GetHistoryDB(1, 1);
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(count(*history, "select count(*) from t_history;"), 0);
    // Everything is closed again so that the dynamic database is in its turn the first one opened.
    g_dbmgr.CloseAllDB();
    auto dynamic = g_dbmgr.GetDynamicDB();
    ASSERT_NE(dynamic, nullptr);
    EXPECT_EQ(count(*dynamic, "select count(*) from sqlite_master where type='table';") > 0, true);
    // The memory database: its quotes and its temporary blocks' members.
    g_dbmgr.CloseAllDB();
    auto memory = g_dbmgr.GetMemoryDB();
    ASSERT_NE(memory, nullptr);
    // The main prefix pins the memory database's own table, as an attached file may hold a table
    // of the same name.
    EXPECT_EQ(count(*memory, "select count(*) from main.t_quote;"), 0);
    memory->run("insert into block_code_info values(?,?);", {std::int64_t{1}, std::int64_t{1600000}});
    EXPECT_EQ(count(*memory, "select count(*) from main.block_code_info;"), 1);
}

TEST_F(DbMgr, ConcurrentFirstCallsShareOneConnection) {
    std::vector<fgstore::DbPtr> got(8);
    std::vector<std::thread> threads;
    // The vector has its final size before the threads start and each thread writes its own slot,
    // so the results need no lock. The index is captured by value because the loop goes on
    // changing it.
    for (std::size_t i = 0; i < got.size(); ++i) threads.emplace_back([&, i] { got[i] = g_dbmgr.GetClientDB(); });
    for (auto& t : threads) t.join();
    for (const auto& db : got) EXPECT_EQ(db, got[0]);
    EXPECT_EQ(count(*got[0], "select count(*) from block_info_bak;"), 1);
}

TEST_F(DbMgr, ClientDatabaseGainsGroupColumnAndBackupsOnce) {
    auto client = g_dbmgr.GetClientDB();
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(g_dbmgr.GetClientDB(), client);
    // count answers -1 when there is no row, so 0 shows that block 1 exists as well as that the
    // column can be selected.
    EXPECT_EQ(count(*client, "select fld_Groupid from block_info where fld_Blockid = 1;"), 0);
    EXPECT_EQ(count(*client, "select count(*) from block_info_bak;"), 1);
    // A second row in block_info makes a repeated backup visible: copying the table again on
    // reopening would no longer leave a count of 1.
    client->run("insert into block_info values(2,'','x',NULL,1,'default',0);");
    // Both the registry's reference and the local one have to go, otherwise the next GetClientDB
    // would not be working on a newly opened connection.
    g_dbmgr.CloseFixedDB();
    client.reset();
    auto again = g_dbmgr.GetClientDB();
    EXPECT_EQ(count(*again, "select count(*) from block_info_bak;"), 1);  // the backup is made once
    // A missing table is an error (-1), while a column that is already there counts as success
    // (0), so the call can be repeated on every opening.
    EXPECT_EQ(g_dbmgr.AddColumn(again.get(), "missing_table", "fld_Groupid", "int", "default 0"), -1);
    EXPECT_EQ(g_dbmgr.AddColumn(again.get(), "block_info", "fld_Groupid", "int", "default 0"), 0);
}

TEST_F(DbMgr, MemoryAndDynamicDatabasesSeeTheAttachedFiles) {
    g_dbmgr.GetConfigDB();
    auto memory = g_dbmgr.GetMemoryDB();
    ASSERT_NE(memory, nullptr);
    // SQLite resolves a bare table name in main before the attached files, so this row lands in
    // the memory database although static has a block_code_info too.
    memory->run("insert into block_code_info values(1, ?);", {std::int64_t{1600000}});
    EXPECT_EQ(count(*memory, "select count(*) from block_code_info a, static.code_info b where a.fld_ID = b.fld_ID;"), 1);
    EXPECT_EQ(count(*memory, "select count(*) from client.block_info;"), 1);
    EXPECT_EQ(count(*memory, "select count(*) from t_quote;"), 0);
    auto dynamic = g_dbmgr.GetDynamicDB();
    ASSERT_NE(dynamic, nullptr);
    EXPECT_TRUE(fs::exists(path("/Data/talvor_dynamic_00001.dat")));
    EXPECT_GT(count(*dynamic, "select count(*) from static.code_info a, client.block_info b;"), 0);
}

TEST_F(DbMgr, MissingDataFolderGivesAFailingConnectionAndALogLine) {
    fs::remove_all(path("/Data"));
    auto client = g_dbmgr.GetClientDB();
    // The failed opening does not show as a null pointer. It surfaces as a DbError at the first
    // statement, so a null check alone does not detect it.
    ASSERT_NE(client, nullptr);
    EXPECT_THROW(client->prepare("select 1;"), fgstore::DbError);
    EXPECT_NE(errorLog().find("CDBMgr::OpenClientDB, unable to open database"), std::string::npos);
}

TEST_F(DbMgr, StoredDefinitionsRunInOrderAndAreVerified) {
    auto config = g_dbmgr.GetConfigDB();
    // Each row holds the statement, the table name to verify, the text matched against the request
    // and the running order. Row 2 matches "extra-one" inside a longer text in other case. Row 3
    // creates t3 but names t_wrong, so its verification fails and row 4 is not reached.
    config->execScript(
        "delete from sql_statement;"
        "insert into sql_statement values('create table if not exists t1(a);','t1','extra-one',1);"
        "insert into sql_statement values('create table if not exists t2(a);','t2','x EXTRA-ONE y',2);"
        "insert into sql_statement values('create table if not exists t3(a);','t_wrong','extra-one',3);"
        "insert into sql_statement values('create table if not exists t4(a);','t4','extra-one',4);");
    std::wstring alert;
    fgstore::setAlertSink([&](const std::wstring& text, const std::wstring&) { alert = text; });
    fgstore::Database target;
    target.open(":memory:");
    // No matching definition is not a failure.
    EXPECT_EQ(g_dbmgr.CreateDBTable(&target, "nothing-matches"), 0);
    EXPECT_EQ(g_dbmgr.CreateDBTable(&target, "extra-one"), -1);
    // t3 is counted as well: a failed verification ends the run but does not undo the tables made
    // before it.
    EXPECT_EQ(count(target, "select count(*) from sqlite_master where name in ('t1','t2','t3');"), 3);
    EXPECT_EQ(count(target, "select count(*) from sqlite_master where name = 't4';"), 0);
    EXPECT_EQ(alert, L"动态表创建失败，请重新启动软件再次尝试");
    EXPECT_NE(errorLog().find("CDBMgr::CreateDBTable, t_wrong create failed."), std::string::npos);
}

TEST_F(DbMgr, ReplacedStaticFileIsSeenThroughTheMemoryDatabase) {
    g_dbmgr.GetConfigDB();
    // This pointer is held across the replacement and does not block it, unlike the static
    // connection held in the next test.
    auto memory = g_dbmgr.GetMemoryDB();
    g_dbmgr.GetStaticDB();  // the registry's own connection
    const int before = count(*memory, "select count(*) from static.code_info;");
    fs::copy_file(path("/Data/talvor_static.dat"), path("/QvTemp/talvor_static.dat"));
    {
        // The scope ends the copy's connection before the file is moved into place.
        fgstore::Database copy;
        copy.open(path("/QvTemp/talvor_static.dat"));
        copy.run("delete from code_info where fld_ID = ?;", {std::int64_t{1600000}});
    }
    EXPECT_TRUE(g_dbmgr.RePlaceStaticDBFile());
    EXPECT_FALSE(fs::exists(path("/QvTemp/talvor_static.dat")));
    // The memory connection fetched before the swap reads the new file, so its holders need not
    // fetch it again.
    EXPECT_EQ(count(*memory, "select count(*) from static.code_info;"), before - 1);
    EXPECT_EQ(count(*g_dbmgr.GetStaticDB(), "select count(*) from code_info;"), before - 1);
    EXPECT_FALSE(g_dbmgr.RePlaceStaticDBFile());  // nothing downloaded this time
}

TEST_F(DbMgr, ReplacementWaitsForHoldersOfTheOldConnection) {
    auto held = g_dbmgr.GetStaticDB();
    fs::copy_file(path("/Data/talvor_static.dat"), path("/QvTemp/talvor_static.dat"));
    // The wait is cut from the fixture's 5000 to 50 because the next call is expected to run into
    // it.
    g_dbmgr.SetReleaseWait(50);
    EXPECT_FALSE(g_dbmgr.RePlaceStaticDBFile());
    // A refused replacement leaves the downloaded file where it is, which lets the later call
    // succeed without another copy.
    EXPECT_TRUE(fs::exists(path("/QvTemp/talvor_static.dat")));
    EXPECT_GT(count(*held, "select count(*) from code_info;"), 0);  // the holder still works
    held.reset();
    EXPECT_TRUE(g_dbmgr.RePlaceStaticDBFile());
}

}  // namespace
