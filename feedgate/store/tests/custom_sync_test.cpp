#include <filesystem>
#include <set>

#include "feedgate/store/static_services.h"
#include "http_server.h"
#include "qvutility.h"
#include "store_fixture.h"
#include "testkit/seed/routes.h"
#include "testkit/seed/seed.h"

namespace {

using Group = testkit::seed::CustomStockService::Group;

// The cookie line the terminal hands the data service after its sign-in.
constexpr const char* kCookieLine = "LoginStateCookie=secret-token;SnapCookie=secret-tokenS;";

struct CustomSync : StoreTest {
    void SetUp() override {
        StoreTest::SetUp();
        service.install(server);
        ASSERT_TRUE(server.start());
        // The string table points at this server.
        testkit::seed::SeedOptions options;
        options.serviceBaseUrl = server.baseUrl();
        g_dbmgr.CloseAllDB();
        ASSERT_TRUE(testkit::seed::writeConfigDb(path("/Data/talvor_config.dat"), options));
        mgr().SetClock([this] { return clock; });
        // Signed in as the terminal is: the cookie line of its sign-in.
        service.signIn("secret-token", "alice");
        setUser("alice", kCookieLine);
    }
    void TearDown() override {
        server.stop();
        StoreTest::TearDown();
    }
    std::vector<std::string> members(std::uint32_t block) {
        std::vector<std::string> out;
        const auto ids = mgr().FetchBlockCommodity({block});
        for (std::uint32_t id : *ids) out.push_back(std::to_string(id));
        return out;
    }
    testkit::HttpServer server;
    testkit::seed::CustomStockService service;
    std::int64_t clock = 1800000000;
    int notices = 0;
};

TEST_F(CustomSync, UploadsTheDifferenceAgainstTheBaseline) {
    ASSERT_EQ(mgr().ModifyBlockCommodity(kDefaultUserBlock, {1600000, 2000001}, MODIFY_ADD_COMMODITY, 0), MODIFY_RESULT_OK);
    ASSERT_EQ(mgr().ModifyBlock(kUserBlockBase + 2, L"科技", MODIFY_CREATE_BLOCK, 0), MODIFY_RESULT_OK);
    ASSERT_TRUE(mgr().CheckCustomCommodityUpdate(false));
    const auto uploads = service.uploads("alice");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0], "[{gid:0,gname:'" + wstring2string(L"自选股") + "',gsort:0,groupid:0,addcode:'1600000,2000001'},{gid:1,gname:'" +
                              wstring2string(L"科技") + "',gsort:1,groupid:0,addcode:''}]");
    // The server is newer than the version read at the start: its state comes back.
    EXPECT_EQ(mgr().ReadStringTable("CustomCommodityConfigVersion", true), (std::vector<std::string>{"100001", "0"}));
    EXPECT_EQ(service.groups("alice").size(), 2u);
    EXPECT_EQ(members(kDefaultUserBlock), (std::vector<std::string>{"1600000", "2000001"}));
    // The cookie went to the server and never into a log.
    EXPECT_EQ(server.requests().front().headers.at("cookie"), kCookieLine);
    EXPECT_EQ(errorLog().find("secret-token"), std::string::npos);
}

TEST_F(CustomSync, NewerServerStateReplacesTheLocalGroups) {
    service.setState("alice", 100005,
                     {Group{0, 11, 0, "", {1600000}}, Group{2, 12, 1, wstring2string(L"银行"), {2000001, 0, 1000001}}});
    boost::signals2::scoped_connection c = mgr().ConnectEventNotice(
        [&](eEventNoticeType_T kind, int value, const wchar_t*, const std::string&, unsigned) { notices += kind == 101 && value == 0; });
    ASSERT_TRUE(mgr().CheckCustomCommodityUpdate(false));
    EXPECT_EQ(notices, 1);
    const auto groups = mgr().FetchSubBlock(L"00");
    ASSERT_EQ(groups->size(), 2u);
    EXPECT_EQ(std::u16string((*groups)[0].name), u"自选股");  // the default group keeps its name
    EXPECT_EQ(std::u16string((*groups)[1].name), u"银行");
    EXPECT_EQ(members(kDefaultUserBlock), (std::vector<std::string>{"1600000"}));
    EXPECT_EQ(members(kUserBlockBase + 3), (std::vector<std::string>{"2000001", "1000001"}));
    EXPECT_TRUE(mgr().IsCustomCommodity(1000001));
    EXPECT_EQ(mgr().ReadStringTable("CustomCommodityConfigVersion", true), (std::vector<std::string>{"100006", "0"}));
    // In step: nothing to do, but a difference text of "[]" is still computed and uploaded.
    EXPECT_TRUE(mgr().CheckCustomCommodityUpdate(false));
    EXPECT_EQ(mgr().DifferenceText(), L"[]");
    // A local rename then shows as the group's members under its server id.
    ASSERT_EQ(mgr().ModifyBlock(kUserBlockBase + 3, L"大银行", MODIFY_RENAME_BLOCK, 0), MODIFY_RESULT_OK);
    ASSERT_TRUE(mgr().FindDifference());
    EXPECT_EQ(wstring2string(mgr().DifferenceText()),
              "[{gid:2,gname:'" + wstring2string(L"大银行") + "',gsort:1,groupid:12,addcode:'2000001,1000001'}]");
}

TEST_F(CustomSync, MemberChangesOfASynchronisedGroup) {
    service.setState("alice", 100002, {Group{0, 11, 0, "", {3, 1}}});
    ASSERT_TRUE(mgr().CheckCustomCommodityUpdate(false));
    ASSERT_EQ(mgr().ModifyBlockCommodity(kDefaultUserBlock, {3}, MODIFY_REMOVE_COMMODITY, 0), MODIFY_RESULT_OK);
    ASSERT_EQ(mgr().ModifyBlockCommodity(kDefaultUserBlock, {2}, MODIFY_ADD_COMMODITY, 0), MODIFY_RESULT_OK);
    ASSERT_TRUE(mgr().FindDifference());
    const std::string head = "{gid:0,gname:'" + wstring2string(L"自选股") + "',gsort:0,groupid:11";
    EXPECT_EQ(wstring2string(mgr().DifferenceText()), "[" + head + ",addcode:'2'}," + head + ",delcode:'3'}]");
}

TEST_F(CustomSync, UnsyncedLocalEditsAreNeverDropped) {
    ASSERT_EQ(mgr().ModifyBlockCommodity(kDefaultUserBlock, {1600000}, MODIFY_ADD_COMMODITY, 0), MODIFY_RESULT_OK);
    service.setState("alice", 100009, {Group{0, 11, 0, "", {2000001}}});
    server.stop();  // the upload cannot reach the server
    EXPECT_FALSE(mgr().CheckCustomCommodityUpdate(false));
    EXPECT_EQ(members(kDefaultUserBlock), (std::vector<std::string>{"1600000"}));
}

// The server answers newer than the installation right after the check has
// sent its change, with a state that lost the user's groups (a service that
// forgot them): the installation deletes none of them, says so in UTF-8,
// and sends them whole once more, so that the service holds them again.
TEST_F(CustomSync, AStateLackingTheGroupsJustSentDeletesNoneAndGetsThemAgain) {
    service.setState("alice", 100004,
                     {Group{0, 11, 0, "", {1600000, 2000001}}, Group{1, 12, 1, wstring2string(L"银行"), {1000001}}});
    ASSERT_TRUE(mgr().CheckCustomCommodityUpdate(false));
    ASSERT_EQ(members(kUserBlockBase + 2), (std::vector<std::string>{"1000001"}));
    // The service still at the version agreed, its groups gone.
    const auto agreed = mgr().ReadStringTable("CustomCommodityConfigVersion", true);
    ASSERT_FALSE(agreed.empty());
    service.setState("alice", std::stoull(agreed[0]), {});
    ASSERT_EQ(mgr().ModifyBlockCommodity(kDefaultUserBlock, {1600001}, MODIFY_ADD_COMMODITY, 0), MODIFY_RESULT_OK);
    EXPECT_TRUE(mgr().CheckCustomCommodityUpdate(false));
    // Every stock stays (in the order the service now keeps them in).
    const auto own = members(kDefaultUserBlock);
    EXPECT_EQ(std::set<std::string>(own.begin(), own.end()), (std::set<std::string>{"1600000", "2000001", "1600001"}));
    EXPECT_EQ(members(kUserBlockBase + 2), (std::vector<std::string>{"1000001"}));
    EXPECT_NE(errorLog().find(wstring2utf8string(L"the server's state lacks the group \"自选股\" just sent")),
              std::string::npos)
        << errorLog();
    const auto groups = service.groups("alice");
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(std::set<std::uint32_t>(groups[0].codes.begin(), groups[0].codes.end()),
              (std::set<std::uint32_t>{1600000, 2000001, 1600001}));
    EXPECT_EQ(groups[1].gname, wstring2string(L"银行"));
    EXPECT_EQ(groups[1].codes, (std::vector<std::uint32_t>{1000001}));
}

// The service's replies and the difference hold names in the system code
// page; the error log holds them in UTF-8 as the rest of it.
TEST_F(CustomSync, TheLogWritesGroupNamesInUtf8) {
    service.setState("alice", 100005, {Group{0, 11, 0, "", {}}, Group{2, 12, 1, wstring2string(L"银行"), {1000001}}});
    ASSERT_TRUE(mgr().CheckCustomCommodityUpdate(false));
    const std::string log = errorLog();
    EXPECT_NE(log.find(wstring2utf8string(L"银行")), std::string::npos) << log;
    EXPECT_EQ(log.find(wstring2string(L"银行")), std::string::npos) << "a name in the system code page";
}

// The service restarted three times, each time after a change of the user's:
// every group and stock stays, on the installation and on the service.
TEST_F(CustomSync, EveryGroupOutlivesRestartsOfTheService) {
    const std::filesystem::path kept = path("/custom-stocks");
    ASSERT_TRUE(service.keepIn(kept));
    ASSERT_EQ(mgr().ModifyBlockCommodity(kDefaultUserBlock, {1600000}, MODIFY_ADD_COMMODITY, 0), MODIFY_RESULT_OK);
    ASSERT_EQ(mgr().ModifyBlock(kUserBlockBase + 2, L"科技", MODIFY_CREATE_BLOCK, 0), MODIFY_RESULT_OK);
    ASSERT_EQ(mgr().ModifyBlockCommodity(kUserBlockBase + 2, {2000001}, MODIFY_ADD_COMMODITY, 0), MODIFY_RESULT_OK);
    ASSERT_TRUE(mgr().CheckCustomCommodityUpdate(false));
    std::vector<std::string> own = {"1600000"}, tech = {"2000001"};
    for (int restart = 1; restart <= 3; ++restart) {
        SCOPED_TRACE("restart " + std::to_string(restart));
        // A new service on the same address (its routes replace the
        // earlier one's) that has only what it kept.
        testkit::seed::CustomStockService restarted;
        ASSERT_TRUE(restarted.keepIn(kept));
        restarted.install(server);
        restarted.signIn("secret-token", "alice");
        // A stock more in each group, then the check of a sign-in.
        const std::uint32_t more = 1600000u + static_cast<std::uint32_t>(restart);
        ASSERT_EQ(mgr().ModifyBlockCommodity(kDefaultUserBlock, {more}, MODIFY_ADD_COMMODITY, 0), MODIFY_RESULT_OK);
        ASSERT_EQ(mgr().ModifyBlockCommodity(kUserBlockBase + 2, {more + 500000}, MODIFY_ADD_COMMODITY, 0),
                  MODIFY_RESULT_OK);
        own.push_back(std::to_string(more));
        tech.push_back(std::to_string(more + 500000));
        EXPECT_TRUE(mgr().CheckCustomCommodityUpdate(false));
        EXPECT_TRUE(mgr().CheckCustomCommodityUpdate(false));
        EXPECT_EQ(members(kDefaultUserBlock), own);
        EXPECT_EQ(members(kUserBlockBase + 2), tech);
        const auto groups = restarted.groups("alice");
        ASSERT_EQ(groups.size(), 2u);
        EXPECT_EQ(groups[0].codes.size(), own.size());
        EXPECT_EQ(groups[1].codes.size(), tech.size());
    }
}

TEST_F(CustomSync, PeriodicChecksAreGated) {
    EXPECT_FALSE(mgr().CheckCustomCommodityUpdate(true));  // no local change
    clock += 1;
    ASSERT_TRUE(mgr().IncrementCustomCommodityConfigVersion());
    clock += 90;
    EXPECT_FALSE(mgr().CheckCustomCommodityUpdate(true));  // under two minutes
    clock += 600;
    EXPECT_TRUE(mgr().CheckCustomCommodityUpdate(true));
    EXPECT_EQ(server.requests().size(), 2u);  // upload and state query
}

TEST_F(CustomSync, DefaultGroupListAddsTheServersCodes) {
    service.setDefaultList("alice", {1600000, 2000001});
    EXPECT_TRUE(mgr().GetDefaultGrouplist("alice", kUserBlockBase + 12289));
    EXPECT_EQ(members(kUserBlockBase + 12289), (std::vector<std::string>{"1600000", "2000001"}));
    EXPECT_FALSE(mgr().GetDefaultGrouplist("", kUserBlockBase + 1));
}

}  // namespace
