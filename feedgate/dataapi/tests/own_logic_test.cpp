// The exports with logic of their own, and the safe forms the exports
// apply before they hand a call on.

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

#include <gtest/gtest.h>

#include "api_fixture.h"
#include "feedgate/api/feedgate_api.h"
#include "feedgate/netio/network_io_mgr.h"
#include "feedgate/store/static_data_mgr.h"
#include "http_server.h"
#include "qvutility.h"
#include "testkit/seed/update_archive.h"

namespace fs = std::filesystem;

namespace {

using OwnLogic = dataapitest::ApiTest;
using dataapitest::waitFor;
using dataapitest::world;

// Returns the first match, so repeated calls within a test name the same commodity. Both codes
// must be non-zero: exchange 0 is also what an unknown id yields, and downloads refuse market 0.
const testkit::world::Commodity& someShare() {
    for (const auto& c : world().commodities())
        if (c.exchange != 0 && c.market != 0) return c;
    throw std::runtime_error("no commodity");
}

// Event notices of one kind, recorded from any thread.
class NoticeLog {
public:
    // The slot captures this, so a log must stay at one address and outlive its connection.
    // Register it before the call under test, or an early notice is missed.
    explicit NoticeLog(eEventNoticeType_T kind)
        : connection_(EventNoticeRegister([this, kind](eEventNoticeType_T k, int value, const wchar_t* wide,
                                                       const std::string& narrow, unsigned) {
              if (k != kind) return;
              std::lock_guard lock(mutex_);
              // The wide text may be null and belongs to the sender, so it is copied here; the
              // marker keeps a null apart from an empty text.
              entries_.push_back({value, wide ? std::wstring(wide) : std::wstring(L"<none>"), narrow});
          })) {}
    struct Entry {
        int value;
        std::wstring wide;
        std::string narrow;
    };
    // Returns a copy made under the lock, so a test can walk the entries while further notices
    // arrive.
    std::vector<Entry> entries() {
        std::lock_guard lock(mutex_);
        return entries_;
    }
    std::size_t size() { return entries().size(); }

private:
    std::mutex mutex_;
    std::vector<Entry> entries_;
    // Declared last on purpose: the mutex and the list exist before the slot can be called, and on
    // destruction the connection is cut before they go.
    boost::signals2::scoped_connection connection_;
};

// The two overloads differ only in the argument's integer type, so the casts choose between them:
// unsigned int is a commodity id, uint16_t an exchange code.
TEST_F(OwnLogic, ExchangeOfACommodityIsThatOfItsExchangeCode) {
    const auto& share = someShare();
    auto byId = FetchExchangeInfo(static_cast<unsigned int>(share.id));
    auto byCode = FetchExchangeInfo(static_cast<uint16_t>(share.exchange));
    EXPECT_EQ(byId->code, share.exchange);
    EXPECT_EQ(byId->name, byCode->name);
    EXPECT_EQ(byId->trade_mins, byCode->trade_mins);
    // An id the table does not know has the exchange code 0.
    auto unknown = FetchExchangeInfo(static_cast<unsigned int>(999999999u));
    auto zero = FetchExchangeInfo(static_cast<uint16_t>(0));
    EXPECT_EQ(unknown->code, zero->code);
    EXPECT_EQ(unknown->name, zero->name);
}

TEST_F(OwnLogic, WholeMarketDownloadStartsFromTheStoredLastDate) {
    const uint16_t market = someShare().market;
    std::vector<int> tasks;
    // Nothing stored yet: the download starts from the first archived
    // month, whatever start was passed.
    const int fromFirst = DownloadHisData(market, {}, 20240101, 20240301, PERIOD_DAY);
    EXPECT_GT(fromFirst, 0);
    tasks.push_back(fromFirst);
    // With ids the start passed is used.
    const int withIds = DownloadHisData(market, {someShare().id}, 20240101, 20240301, PERIOD_DAY);
    EXPECT_GT(withIds, fromFirst);
    tasks.push_back(withIds);
    SetHisDataLastDate(market, 20240201);
    EXPECT_EQ(GetHisDataLastDate(market), 20240201);
    // Start 0 is accepted here because no ids are passed and the stored date supplies the start.
    // With ids the same 0 is refused, as the next test shows.
    const int whole = DownloadHisData(market, {}, 0, 20240301, PERIOD_DAY);
    EXPECT_GT(whole, withIds);
    tasks.push_back(whole);
    // Only the task numbers matter here, so the downloads are cancelled rather than left to run on
    // into later tests.
    for (int task : tasks) CancelBackgroundTask(task);
}

// Each row spoils one argument of a call that is otherwise acceptable, so a -1 points to that
// argument. 65536 ids is one more than a 16-bit count can hold. The long address is its
// 17-character prefix plus 1007 letters, 1024 in all, one above the accepted 1023.
TEST_F(OwnLogic, BackgroundTasksRefuseWhatTheirRecordsCannotHold) {
    struct Case {
        const char* name;
        std::function<int()> call;
    } cases[] = {
        {"market 0", [] { return DownloadHisData(0, {1}, 20240101, 20240301, PERIOD_DAY); }},
        {"start 0", [] { return DownloadHisData(1, {1}, 0, 20240301, PERIOD_DAY); }},
        {"end 0", [] { return DownloadHisData(1, {1}, 20240101, 0, PERIOD_DAY); }},
        {"period 0", [] { return DownloadHisData(1, {1}, 20240101, 20240301, PERIOD_NONE); }},
        {"65536 ids", [] { return DownloadHisData(1, std::vector<uint32_t>(65536, 1), 20240101, 20240301, PERIOD_DAY); }},
        {"empty url", [] { return FetchURLData(7, "", 1); }},
        {"mode 0", [] { return FetchURLData(7, "http://127.0.0.1:1/", 0); }},
        {"url of 1024 characters", [] { return FetchURLData(7, "http://127.0.0.1/" + std::string(1024 - 17, 'a'), 1); }},
    };
    for (const auto& c : cases) EXPECT_EQ(c.call(), -1) << c.name;
}

TEST_F(OwnLogic, UrlFetchRunsInTheBackgroundAndReportsWithNotice100) {
    testkit::HttpServer server;
    server.route("GET", "/page", [](const testkit::HttpRequest&) {
        testkit::HttpResponse r;
        r.body = "page body";
        return r;
    });
    ASSERT_TRUE(server.start());
    NoticeLog fetched(NOTICE_URL_FETCHED);
    const std::string url = server.baseUrl() + "/page";
    ASSERT_EQ(url.size() <= 1023, true);
    const int task = FetchURLData(42, url, 1);
    ASSERT_GT(task, 0);
    ASSERT_TRUE(waitFor([&] { return fetched.size() > 0; }));
    const auto entry = fetched.entries().front();
    // The notice carries the task number that FetchURLData returned, not the 42 passed in.
    EXPECT_EQ(entry.value, task);
    EXPECT_EQ(entry.wide, L"true");
    EXPECT_EQ(entry.narrow, "page body");
}

TEST_F(OwnLogic, CancelledTaskNumbersGoToThePullChannel) {
    const int task = DownloadHisData(someShare().market, {someShare().id}, 20240101, 20240301, PERIOD_DAY);
    ASSERT_GT(task, 0);
    CancelBackgroundTask(task);
    EXPECT_TRUE(NetworkIOMgr::Instance()._network_io.IsTaskCancelled(static_cast<uint32_t>(task)));
}

TEST_F(OwnLogic, FixedResultsAndReopenedDatabases) {
    EXPECT_TRUE(CheckDB());
    EXPECT_EQ(CloseDB(), 0);
    // The next call that needs a database opens it again.
    EXPECT_TRUE(CheckDB());
    EXPECT_EQ(FetchCommodityData(someShare().id)->id, someShare().id);
    EXPECT_EQ(UpdateIndexRankingData(), 0);
    EXPECT_TRUE(UserLogout());
}

TEST_F(OwnLogic, LoadStaticDataReloadsTheCommodityTable) {
    const auto& share = someShare();
    // The fixture has already loaded the old name, so the row is changed through a separate
    // connection. Closing the registry's databases and loading again must then replace the name
    // held in memory.
    execOn("/Data/talvor_static.dat",
           "update code_info set fld_Name = '换名' where fld_ID = " + std::to_string(share.id) + ";");
    CloseDB();
    LoadStaticData();
    const auto c = FetchCommodityData(share.id);
    std::u16string name(c->name);
    EXPECT_EQ(name, u"换名");
}

TEST_F(OwnLogic, StaticUpdateReadsOnlyFromTheDownloadFolder) {
    NoticeLog updated(NOTICE_STATIC_UPDATED);
    const std::string zip = testkit::seed::makeZip(testkit::seed::demoUpdateScripts(world()));
    ASSERT_FALSE(zip.empty());
    // Outside the download folder: refused before anything is touched.
    const std::string outside = path("/Data/update.zip");
    std::ofstream(outside, std::ios::binary) << zip;
    const std::string staticBefore = readFile(path("/Data/talvor_static.dat"));
    struct Case {
        const char* name;
        // The second path begins with the download folder and leaves it through "..", so comparing
        // prefixes alone would let it pass.
        std::string path;
    } refused[] = {
        {"absolute outside", outside},
        {"climbing out", path("/QvTemp/../Data/update.zip")},
        {"relative climbing out", "../Data/update.zip"},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(UpdateStaticData(c.path, true), -1) << c.name;
        EXPECT_EQ(UpdateStaticDataEx(c.path, true, 1), -1) << c.name;
    }
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_EQ(updated.size(), 0u);
    // The registry's databases are closed first, so the bytes are compared with none of its
    // connections open on the file.
    CloseDB();
    EXPECT_EQ(readFile(path("/Data/talvor_static.dat")), staticBefore);
    EXPECT_NE(allLogs().find("UpdateStaticData, archive outside the download folder refused"), std::string::npos);

    // Inside: applied, and the notice follows also without a reload.
    std::ofstream(path("/QvTemp/update.zip"), std::ios::binary) << zip;
    // A bare name is looked up in the download folder. Anything from 0 up counts as applied, since
    // -1 marks a refusal.
    EXPECT_GE(UpdateStaticData("update.zip", false), 0);
    EXPECT_EQ(updated.size(), 1u);
    // The lookup by code already finds the new commodity, while the lookup by id still answers
    // from the table loaded earlier and gives id 0.
    const auto listed = FetchCommodity(1, L"605999");
    ASSERT_NE(listed->id, 0u);
    EXPECT_EQ(FetchCommodityData(listed->id)->id, 0u);  // the table was not reloaded
    // With a reload the commodity table follows the new static data.
    std::ofstream(path("/QvTemp/update.zip"), std::ios::binary) << zip;
    UpdateStaticData(path("/QvTemp/update.zip"), true);
    EXPECT_EQ(updated.size(), 2u);
    EXPECT_EQ(FetchCommodityData(listed->id)->id, listed->id);
}

TEST_F(OwnLogic, SignInKeepsTheCookieOutOfTheLogs) {
    std::ofstream(path("/debugsetting.dat")) << "writelog=1\n";
    CStaticDataMgr::Instance().ResetState();
    stUserInfo user;
    std::strncpy(user.username, "tester", sizeof user.username - 1);
    std::strncpy(user.cookie, "token=cookie-secret-77;", sizeof user.cookie - 1);
    SetUserInfo(&user, false);
    const std::string logs = allLogs();
    // This check gives the next one its meaning: without a logged sign-in, a missing cookie would
    // prove nothing.
    EXPECT_NE(logs.find("SetUserInfo, tester"), std::string::npos);
    EXPECT_EQ(logs.find("cookie-secret-77"), std::string::npos);
    // The default user block exists afterwards.
    EXPECT_EQ(FetchBlockData(0xFFFD0001u)->id, 0xFFFD0001u);
    // A missing record changes nothing.
    SetUserInfo(nullptr, true);
    EXPECT_EQ(CStaticDataMgr::Instance().UserName(), "tester");
}

// The list is read straight after the call with no waiting, so a notice delivered later from
// another thread would fail the test.
TEST_F(OwnLogic, BlockChangeNoticeArrivesBeforeTheCallReturns) {
    stUserInfo user;
    std::strncpy(user.username, "tester", sizeof user.username - 1);
    SetUserInfo(&user, false);
    NoticeLog changed(NOTICE_USER_BLOCK_CHANGED);
    const uint32_t block = 0xFFFD000Cu;
    ASSERT_EQ(ModifyBlock(block, L"第十二组", MODIFY_CREATE_BLOCK, 0xFFFFFFFFu), MODIFY_RESULT_OK);
    ASSERT_FALSE(changed.entries().empty());
    // Notice values are signed: block 0xFFFD000C arrives as -196596, and the cast restores the id.
    EXPECT_EQ(static_cast<uint32_t>(changed.entries().back().value), block);
}

// A null text still yields an object, empty or with id 0, so callers can read the result without
// testing the pointer.
TEST_F(OwnLogic, MissingTextsGiveEmptyResults) {
    auto sub = FetchSubBlock(nullptr);
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->empty());
    auto commodity = FetchCommodity(1, nullptr);
    ASSERT_NE(commodity, nullptr);
    EXPECT_EQ(commodity->id, 0u);
}

TEST_F(OwnLogic, MarketStatusIsTheCallersOwnCopy) {
    auto first = FetchMarketStatus(1);
    // Writing 77 into one result must not show in the next fetch, which fails if both calls share
    // one record.
    first->market_status = 77;
    EXPECT_NE(FetchMarketStatus(1)->market_status, 77);
}

}  // namespace
