/*
 * Drives the static-data updates of CStaticDataMgr from end to end. An archive of SQL scripts goes
 * to UpdateStaticData and a zipped JSON document to UpdateStaticDataEx, either served by the test
 * HTTP server or written to /QvTemp. Afterwards the tests read the result back through the
 * manager's lookups, the notices or the bytes of the database file. A failing update must leave
 * that file exactly as it was, while a successful one must also reach data that the manager read
 * earlier.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "feedgate/common/http_fetch.h"
#include "feedgate/store/store_log.h"
#include "http_server.h"
#include "qvutility.h"
#include "store_fixture.h"
#include "testkit/seed/routes.h"
#include "testkit/seed/update_archive.h"

namespace fs = std::filesystem;
using testkit::seed::ArchiveFiles;

namespace {

// Adds a listener for static-update notices to the seeded folder. The base SetUp runs first
// because it resets the manager, and the scoped connection detaches the listener, which refers to
// this object, when the fixture is destroyed.
struct Update : StoreTest {
    void SetUp() override {
        StoreTest::SetUp();
        connection = mgr().ConnectEventNotice([this](eEventNoticeType_T kind, int, const wchar_t* wide, const std::string&, unsigned) {
            if (kind == NOTICE_STATIC_UPDATED) notices.push_back(wide ? std::wstring(wide) : std::wstring(L"<none>"));
        });
    }
    std::string writeFile(const std::string& name, const std::string& bytes) {
        const std::string file = path("/QvTemp/" + name);
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }
    // Closes every database first so that the file is read with no registry connection open on it.
    // Later getters therefore open their connections again.
    std::string liveBytes() {
        g_dbmgr.CloseAllDB();
        return readFile(path("/Data/talvor_static.dat"));
    }
    // Copies the UTF-16 name unit by unit up to its terminator, which suffices for the names used
    // here.
    std::wstring commodityName(int exchange, const wchar_t* code) {
        auto c = mgr().FetchCommodity(exchange, code);
        std::wstring name;
        for (const char16_t* p = c->name; *p; ++p) name.push_back(static_cast<wchar_t>(*p));
        return name;
    }
    boost::signals2::scoped_connection connection;
    std::vector<std::wstring> notices;
};

TEST_F(Update, ArchiveFromTheTestkitServerApplies) {
    testkit::HttpServer server;
    testkit::seed::installUpdateRoutes(server, world());
    ASSERT_TRUE(server.start());
    const std::string archive = path("/QvTemp/static.zip");
    ASSERT_EQ(GetURLFile(server.baseUrl() + "/update/static.zip", archive, 5000), 0);
    EXPECT_GE(mgr().UpdateStaticData(archive, true), 0);
    EXPECT_EQ(commodityName(1, L"605999"), L"新上市股份");
    EXPECT_EQ(commodityName(1, L"600000"), L"更名科技");
    // Ids join the exchange and the code: exchange 1 with 605999 gives 1605999.
    const std::uint32_t newId = 1605999;
    bool member = false;
    const auto blocks = mgr().FetchCommodityBlock(newId, false);
    for (const auto& b : *blocks) member = member || b.kind == 1;
    EXPECT_TRUE(member);
    // Exactly one notice, without text, marks the success.
    EXPECT_EQ(notices, (std::vector<std::wstring>{L"<none>"}));
    EXPECT_FALSE(fs::exists(archive));
    // The copy kept for going back is removed as well once the update has succeeded.
    EXPECT_FALSE(fs::exists(path("/sys/backup/talvor_static.old")));
    auto db = g_dbmgr.GetStaticDB();
    auto q = db->prepare("select count(*) from sqlite_master where name = 'notice_info';");
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.getInt(0), 1);
}

TEST_F(Update, ServedDocumentsReplaceExchangeAndBlocks) {
    testkit::HttpServer server;
    testkit::seed::installUpdateRoutes(server, world());
    ASSERT_TRUE(server.start());
    const std::string codes = path("/QvTemp/codes.gz"), blocks = path("/QvTemp/blocks.gz");
    ASSERT_EQ(GetURLFile(server.baseUrl() + "/update/codes.json.gz", codes, 5000), 0);
    ASSERT_EQ(GetURLFile(server.baseUrl() + "/update/blocks.json.gz", blocks, 5000), 0);
    {
        // The rows are spoiled on purpose, so the checks below pass only if the served documents
        // put them back. The scope lets go of the connection before the updates start.
        auto db = g_dbmgr.GetStaticDB();
        db->run("update code_info set fld_Name = 'stale' where fld_Secu_Ex = 1;");
        db->run("delete from block_code_info where fld_Blockid = 100;");
    }
    EXPECT_EQ(mgr().UpdateStaticDataEx(codes, true, 1), 1);
    EXPECT_EQ(commodityName(1, L"600000"), string2wstring(wstring2string(utf8string2wstring(world().commodityByCode(1, "600000")->name))));
    EXPECT_GE(mgr().UpdateStaticDataEx(blocks, true, 3), 0);
    // Blocks are addressed by kSystemBlockBase plus their row in the database, here row 100.
    EXPECT_EQ(mgr().FetchBlockCommodity({kSystemBlockBase + 100})->size(), world().block(100)->members.size());
}

// Block memberships read before a static-data update (the data host reads
// them at its start-up, before the launcher applies the day's archive) are
// read again after it, by either kind of update, and follow the store.
TEST_F(Update, BlockMembershipsReadBeforeAnUpdateFollowIt) {
    const testkit::world::Block* block = nullptr;
    // The block needs at least one member and must also leave out at least one commodity, or there
    // would be no outsider to add.
    for (const auto& b : world().blocks())
        if (!b.members.empty() && b.members.size() < world().commodities().size()) {
            block = &b;
            break;
        }
    ASSERT_NE(block, nullptr);
    std::uint32_t outsider = 0;
    for (const auto& c : world().commodities())
        if (std::find(block->members.begin(), block->members.end(), c.id) == block->members.end()) {
            outsider = c.id;
            break;
        }
    ASSERT_NE(outsider, 0u);
    // An installation's hundreds of blocks, so that the memberships, once
    // read, are kept rather than read at every test.
    {
        auto db = g_dbmgr.GetStaticDB();
        for (int extra = 0; extra < 120; ++extra)
            db->run("insert into block_code_info values(" + std::to_string(50000 + extra) + "," +
                    std::to_string(block->members.front()) + ",0,'');");
    }
    const std::uint32_t id = kSystemBlockBase + block->row;
    // This lookup matters beyond its result: it makes the manager read the memberships before the
    // update, so outdated ones would show up below.
    EXPECT_FALSE(mgr().IsBlockMember(id, outsider));
    const std::string archive = writeFile(
        "members.zip", testkit::seed::makeZip({{"a.sql", "insert into block_code_info values(" + std::to_string(block->row) +
                                                             "," + std::to_string(outsider) + ",0,'');\n"}}));
    EXPECT_GE(mgr().UpdateStaticData(archive, false), 0);
    EXPECT_TRUE(mgr().IsBlockMember(id, outsider));

    // A block document of the block's own members takes the outsider out again.
    const std::string blocks = writeFile("blocks.gz", testkit::seed::makeGzip(testkit::seed::blockDocument({*block})));
    EXPECT_GE(mgr().UpdateStaticDataEx(blocks, false, 3), 0);
    EXPECT_FALSE(mgr().IsBlockMember(id, outsider));
    EXPECT_TRUE(mgr().IsBlockMember(id, block->members.front()));
}

TEST_F(Update, FailingScriptRestoresTheDatabaseByteForByte) {
    const ArchiveFiles cases[] = {
        {{"a.sql", "insert into code_info values(1605998,'605998','x',1,1,1,100,1,'',0);\n"}, {"b.sql", "insert into nowhere;\n"}},
        {{"a.sql", "attach database '" + path("/stolen.dat") + "' as other;\n"}},
        {{"a.sql", "pragma writable_schema = 1;\n"}},
        {{"a.sql", "create trigger t after insert on code_info begin delete from code_info; end;\n"}},
    };
    for (const ArchiveFiles& files : cases) {
        g_dbmgr.GetStaticDB();  // open, as in a running service
        // Taken anew in each round, so every case is compared with the state directly before it.
        const std::string before = liveBytes();
        notices.clear();
        EXPECT_EQ(mgr().UpdateStaticData(writeFile("bad.zip", testkit::seed::makeZip(files)), false), -1) << files[0].second;
        EXPECT_EQ(liveBytes(), before) << files[0].second;
        EXPECT_EQ(notices, (std::vector<std::wstring>{L"盘前数据更新失败"}));
        EXPECT_FALSE(fs::exists(path("/stolen.dat")));
    }
    EXPECT_NE(errorLog().find("CStaticDataMgr::UpdateStaticData 盘前数据更新失败"), std::string::npos);
}

TEST_F(Update, ArchiveEntriesStayInTheScratchFolder) {
    // The process id keeps runs at the same time, or a file left by another run, from disturbing
    // the checks outside the folder.
    const std::string marker = "escape_" + std::to_string(::getpid()) + ".sql";
    // The path in the entry name is not followed, yet the script itself still runs, as the changed
    // name shows. The unusable text in create_x.sql does not make the update fail.
    const ArchiveFiles files = {{"../../" + marker, "update code_info set fld_Name='moved' where fld_ID=1600000;\n"},
                                {"create_x.sql", "this is no sql;\n"}};
    EXPECT_EQ(mgr().UpdateStaticData(writeFile("up.zip", testkit::seed::makeZip(files)), false), 1);
    EXPECT_EQ(commodityName(1, L"600000"), L"moved");
    EXPECT_FALSE(fs::exists(fs::temp_directory_path() / marker));
    EXPECT_FALSE(fs::exists(fs::temp_directory_path().parent_path() / marker));
    EXPECT_EQ(mgr().UpdateStaticData(writeFile("none.zip", "not a zip"), false), -1);
    EXPECT_TRUE(notices.size() == 1);  // a broken archive changes nothing and raises nothing
}

TEST_F(Update, CommodityAndBlockDocuments) {
    // Copying a seeded commodity leaves all fields valid but the three replaced here. The quote in
    // the name has to pass through the SQL unchanged.
    testkit::world::Commodity added = *world().commodityByCode(1, "600000");
    added.id = 1605997;
    added.code = "605997";
    added.name = "引号'股份";
    ASSERT_EQ(mgr().UpdateStaticDataEx(writeFile("codes.gz", testkit::seed::makeGzip(testkit::seed::commodityDocument({added}))), true, 2), 1);
    EXPECT_EQ(commodityName(1, L"605997"), L"引号'股份");
    testkit::world::Block block = world().blocks().back();
    // The single new member must be the whole result, so the block's former members have to
    // disappear.
    block.members = {1605997};
    ASSERT_GE(mgr().UpdateStaticDataEx(writeFile("blocks.gz", testkit::seed::makeGzip(testkit::seed::blockDocument({block}))), true, 3), 0);
    EXPECT_EQ(*mgr().FetchBlockCommodity({kSystemBlockBase + block.row}), (std::vector<std::uint32_t>{1605997}));
    // A document kind of 7 returns 0, unlike the -1 of a failed update.
    EXPECT_EQ(mgr().UpdateStaticDataEx(writeFile("other.gz", testkit::seed::makeGzip("{}")), false, 7), 0);
    std::wstring alert;
    fgstore::setAlertSink([&](const std::wstring& text, const std::wstring&) { alert = text; });
    const std::string before = liveBytes();
    // A document without columns is a failure, not an empty update, and leaves the file untouched.
    EXPECT_EQ(mgr().UpdateStaticDataEx(writeFile("bad.gz", testkit::seed::makeGzip(R"({"title":[],"data":[]})")), false, 1), -1);
    EXPECT_EQ(liveBytes(), before);
    // rfind at position 0 tests for a prefix, as more text may follow the message.
    EXPECT_EQ(alert.rfind(L"盘前数据更新失败!!", 0), 0u);
    EXPECT_EQ(mgr().UpdateStaticDataEx(path("/QvTemp/missing.gz"), false, 1), -1);
}

TEST_F(Update, CommodityDocumentRowsAndColumns) {
    std::vector<stCommodity> rows;
    // Columns are found by their title, whatever its case, and name_py gives the layout of the
    // nested list: "x" is the py and "Name" the name. The second row has an empty name list and is
    // dropped, leaving one of two.
    const std::string doc =
        R"({"title":[{"CODE":1},{"id":1},{"arr_name_py":1},{"secuexid":1}],"name_py":[{"py":1},{"name":1}],)"
        R"("data":[["600000",1,[["x","Name"]],1],["600001",2,[],1]]})";
    ASSERT_EQ(mgr()._parseCodeInfo(doc, rows), 1);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(std::u16string(rows[0].code), u"600000");
    EXPECT_EQ(std::u16string(rows[0].name), u"Name");
    EXPECT_EQ(rows[0].id, 1u);
    EXPECT_EQ(rows[0].exchange, 1);
    // The document has no scale column, so 100 is the default.
    EXPECT_EQ(rows[0].scale, 100u);
    rows.resize(3);
    // The exchanges 2, 1, 2 give two leading statements, for 1 and then 2, followed by one for
    // each of the three rows: 2 + 3 = 5.
    rows[0].exchange = 2, rows[1].exchange = 1, rows[2].exchange = 2;
    const auto batch = mgr()._buildCodeInfoSql(1, rows);
    ASSERT_GE(batch.size(), 2u);
    EXPECT_EQ(std::get<std::int64_t>(batch[0].params[0]), 1);
    EXPECT_EQ(std::get<std::int64_t>(batch[1].params[0]), 2);
    EXPECT_EQ(batch.size(), 5u);
    EXPECT_EQ(mgr()._parseCodeInfo(R"({"title":[],"data":[]})", rows), -1);
}

}  // namespace
