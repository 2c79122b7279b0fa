/*
 * Exercises the service list from XML text to the choice of a server, and its download over HTTP.
 * The tests share the one ZerlServerManager instance: they load a list through parse or Refresh,
 * feed it link times and access replies by hand, then ask which server a service would use. The
 * download tests add a local HTTP server whose status and body they set before each request, and
 * compare the stored file afterwards.
 */
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../../tests/test_home.h"
#include "http_server.h"
#include "zerl_server_manager.h"
#include "zerl_settings.h"

using namespace zerl;

namespace {

// The manager and the settings are process-wide instances, so TearDown empties both; otherwise
// servers, access replies or a list URL would leak into the next test.
class ServiceList : public ::testing::Test {
protected:
    void TearDown() override {
        manager.Clear();
        ZerlSettingsManager::Instance().Reset();
    }
    // Goes through a real file, since Parse takes a path. A second call in the same test
    // overwrites that file and loads the new list into the same manager.
    bool parse(const std::string& xml) {
        home.write("service.xml", xml);
        return manager.Parse(home.file("service.xml"));
    }
    zerltest::TestHome home;
    ZerlServerManager& manager = ZerlServerManager::Instance();
};

// Ids 3, 5 and 9 are the ones the tests refer to in S2 elements; any other id there names an
// unknown server.
const char* kServers =
    "<S ID=\"3\" N=\"a\" A=\"127.0.0.1\" P=\"1\" T=\"1\"/>"
    "<S ID=\"5\" N=\"b\" A=\"127.0.0.1\" P=\"2\" T=\"1\"/>"
    "<S ID=\"9\" N=\"c\" A=\"127.0.0.1\" P=\"3\" T=\"1\"/>";

}  // namespace

// Both groups define SQ. The first one wins entirely: its id 11 and its server 3 stay, and the
// second group's server 5 is not merged in.
TEST_F(ServiceList, FirstGroupKeepsARepeatedServiceName) {
    ASSERT_TRUE(parse(std::string("<Zerl V=\"1\">") + kServers +
                      "<T ID=\"1\" N=\"g1\"><S1 ID=\"11\" L=\"SQ\" N=\"first\"/><S2 ID=\"3\"/></T>"
                      "<T ID=\"2\" N=\"g2\"><S1 ID=\"99\" L=\"SQ\" N=\"second\"/><S2 ID=\"5\"/></T></Zerl>"));
    EXPECT_EQ(manager.GetServiceID("SQ"), 11);
    ZerlService* sq = manager.FindService("SQ");
    ASSERT_NE(sq, nullptr);
    EXPECT_EQ(sq->Servers().size(), 1u);
    EXPECT_NE(sq->FindServer(3), nullptr);
    EXPECT_EQ(sq->FindServer(5), nullptr);
    // Found by the L name only, never by the display name.
    EXPECT_EQ(manager.GetServiceID("first"), -1);
}

// Server 77 is not in the list, so the reference is dropped while the service itself stays and can
// still be found by name. Having no candidates, it has no best server.
TEST_F(ServiceList, UnknownServersLeaveAServiceWithoutServers) {
    ASSERT_TRUE(parse(std::string("<Zerl V=\"1\">") + kServers +
                      "<T ID=\"1\" N=\"g\"><S1 ID=\"4\" L=\"ZZ\" N=\"z\"/><S2 ID=\"77\"/></T></Zerl>"));
    EXPECT_EQ(manager.GetServiceID("ZZ"), 4);
    EXPECT_TRUE(manager.FindService("ZZ")->Servers().empty());
    EXPECT_EQ(manager.BestServerOf("ZZ"), nullptr);
}

// An access reply carries the service id, not the name, so one reply for id 6 must reach both AA
// and BB. Server 3 then counts two services.
TEST_F(ServiceList, ServicesSharingAnIdShareRightsReplies) {
    ASSERT_TRUE(parse(std::string("<Zerl V=\"1\">") + kServers +
                      "<T ID=\"1\" N=\"g\"><S1 ID=\"6\" L=\"AA\" N=\"a\"/><S1 ID=\"6\" L=\"BB\" N=\"b\"/>"
                      "<S2 ID=\"3\"/></T></Zerl>"));
    manager.SetAccess(6, 3, true);
    EXPECT_EQ(manager.FindService("AA")->BestServer(), 3);
    EXPECT_EQ(manager.FindService("BB")->BestServer(), 3);
    std::vector<int> ids;
    EXPECT_EQ(manager.ServicesOfServer(3, ids), 2);
}

TEST_F(ServiceList, MalformedListsAreLoadFailuresAndLeaveNothing) {
    const std::string valid = std::string("<Zerl V=\"1\">") + kServers + "</Zerl>";
    struct Case {
        const char* what;
        std::string xml;
    } cases[] = {
        {"version not a number", "<Zerl V=\"x1\"/>"},
        {"port not a number", "<Zerl V=\"1\"><S ID=\"1\" N=\"a\" A=\"h\" P=\"80a\" T=\"1\"/></Zerl>"},
        {"port out of range", "<Zerl V=\"1\"><S ID=\"1\" N=\"a\" A=\"h\" P=\"70000\" T=\"1\"/></Zerl>"},
        {"id overflows", "<Zerl V=\"1\"><S ID=\"99999999999\" N=\"a\" A=\"h\" P=\"1\" T=\"1\"/></Zerl>"},
        {"missing attribute", "<Zerl V=\"1\"><S ID=\"1\" N=\"a\" P=\"1\" T=\"1\"/></Zerl>"},
        {"service id not a number",
         "<Zerl V=\"1\"><T ID=\"1\" N=\"g\"><S1 ID=\" 4\" L=\"Z\" N=\"z\"/></T></Zerl>"},
        {"wrong root", "<Other V=\"1\"/>"},
        {"not XML", "garbage"},
    };
    for (const auto& c : cases) {
        // A good list is loaded before each bad one, so the zero server count afterwards shows
        // that a failed parse also clears what was there before.
        ASSERT_TRUE(parse(valid));
        EXPECT_FALSE(parse(c.xml)) << c.what;
        EXPECT_EQ(manager.ServerCount(), 0u) << c.what;
    }
}

// Each row gives the link times of servers 3, 5 and 9 and the expected choice; -1 means not timed.
// In the first row server 5 is passed over and 25 beats 40, so 9 is chosen.
TEST_F(ServiceList, BestServerByTestLinkTime) {
    struct Case {
        int t3, t5, t9, best;
    } cases[] = {
        {40, -1, 25, 9},
        {0, -1, 25, 9},   // a 0 ms server yields to the next timed one
        {-1, -1, -1, 3},  // nobody timed: the first candidate
        {25, 25, 30, 3},  // equal times keep the lower id
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(parse(std::string("<Zerl V=\"1\">") + kServers +
                          "<T ID=\"1\" N=\"g\"><S1 ID=\"1\" L=\"SH\" N=\"s\"/><S2 ID=\"3\"/><S2 ID=\"5\"/>"
                          "<S2 ID=\"9\"/></T></Zerl>"));
        manager.FindServer(3)->SetTestLinkTime(c.t3);
        manager.FindServer(5)->SetTestLinkTime(c.t5);
        manager.FindServer(9)->SetTestLinkTime(c.t9);
        // Access is granted to all three, so only the link times decide.
        for (int id : {3, 5, 9}) manager.SetAccess(1, id, true);
        EXPECT_EQ(manager.FindService("SH")->BestServer(), c.best);
    }
}

// Server 9 is far quicker, 1 against 50, but refused. Until server 3 has its own grant there is no
// choice at all, which BestServer reports as -1.
TEST_F(ServiceList, RefusedServerIsNeverChosen) {
    ASSERT_TRUE(parse(std::string("<Zerl V=\"1\">") + kServers +
                      "<T ID=\"1\" N=\"g\"><S1 ID=\"1\" L=\"SH\" N=\"s\"/><S2 ID=\"3\"/><S2 ID=\"9\"/></T></Zerl>"));
    manager.FindServer(3)->SetTestLinkTime(50);
    manager.FindServer(9)->SetTestLinkTime(1);
    manager.SetAccess(1, 9, false);
    EXPECT_EQ(manager.FindService("SH")->BestServer(), -1);
    manager.SetAccess(1, 3, true);
    EXPECT_EQ(manager.FindService("SH")->BestServer(), 3);
    // The grant for server 3 leaves the refusal recorded for server 9 untouched.
    EXPECT_EQ(manager.FindService("SH")->Access().at(9).accessState, kAccessRefused);
}

// Adds a local HTTP server as the list source. The route handler reads status and body when a
// request comes in, so a test can change them between two calls of Refresh, and it keeps the query
// for inspection.
class ServiceListDownload : public ServiceList {
protected:
    void SetUp() override {
        http.route("GET", "/server_v4/serverlist_lumazerl.php", [this](const testkit::HttpRequest& r) {
            if (beforeAnswer) beforeAnswer();
            testkit::HttpResponse response;
            response.status = status;
            response.body = body;
            query = r.query;
            return response;
        });
        ASSERT_TRUE(http.start());
        home.writeSettings(http.baseUrl() + "/server_v4/serverlist_lumazerl.php");
        // Refresh takes its URL from the loaded settings, so they are read again once the file
        // names this server.
        ZerlSettingsManager::Instance().LoadSettings();
    }
    testkit::HttpServer http;
    int status = 200;
    std::string body;
    std::map<std::string, std::string> query;
    std::function<void()> beforeAnswer;  // on the server's thread
};

TEST_F(ServiceListDownload, GoodAnswerReplacesTheStoredList) {
    body = std::string("<Zerl V=\"2\">") + kServers + "</Zerl>";
    // Some content is in place first, so the test shows a replacement and not just a first save.
    home.write("service.xml", "old");
    EXPECT_TRUE(manager.Refresh(home.file("service.xml"), 0));
    EXPECT_EQ(home.read("service.xml"), body);
    EXPECT_EQ(query["productid"], "8");
    EXPECT_EQ(query["version"], "0");
    EXPECT_EQ(query["buildno"], "1");
    EXPECT_EQ(query["brokerid"], "QvZerldriver2");
}

// Covers a refusal by status although the body is a well-formed list, then three bodies refused by
// the parser although the status is 200: a version that is not a number, an element left open, and
// extreme nesting.
TEST_F(ServiceListDownload, FailedOrBrokenAnswerKeepsTheStoredList) {
    const std::string stored = std::string("<Zerl V=\"1\">") + kServers + "</Zerl>";
    struct Case {
        int status;
        std::string body;
    } cases[] = {
        {404, "<Zerl V=\"2\"/>"},
        {200, "<Zerl V=\"two\"/>"},
        {200, "<Zerl V=\"2\">"},
        // Nested 100,000 deep: more levels than a reader going one call
        // deeper a level has stack for.
        {200, "<Zerl V=\"2\">" + [] {
             std::string deep;
             for (int i = 0; i < 100000; ++i) deep += "<a>";
             return deep;
         }()},
    };
    for (const auto& c : cases) {
        home.write("service.xml", stored);
        status = c.status;
        body = c.body;
        EXPECT_FALSE(manager.Refresh(home.file("service.xml"), 0));
        EXPECT_EQ(home.read("service.xml"), stored);
    }
    // No temporary file is left behind.
    int files = 0;
    // Adds 1 for each regular file and 0 for other entries.
    for (auto& e : std::filesystem::directory_iterator(home.folder())) files += e.is_regular_file();
    EXPECT_EQ(files, 2);  // settings.xml and service.xml
}

// A host killed while the list comes, or while it is written, leaves no
// file the driver's start does not sweep: the answer is held in memory
// until it is whole, and the write's temporary is swept at the next start.
TEST_F(ServiceListDownload, ATransferCutShortLeavesNothingTheStartDoesNotSweep) {
    body = std::string("<Zerl V=\"2\">") + kServers + "</Zerl>";
    // The handler signals asked and then blocks on answer, so the folder can be listed at a known
    // moment: the request has arrived, but no byte of the answer has been sent.
    std::promise<void> asked, answer;
    std::shared_future<void> answered = answer.get_future().share();
    beforeAnswer = [&] {
        asked.set_value();
        answered.wait();
    };
    std::thread refresh([&] { manager.Refresh(home.file("service.xml"), 0); });
    asked.get_future().wait();
    std::vector<std::string> during;
    for (auto& e : std::filesystem::directory_iterator(home.folder())) during.push_back(e.path().filename().string());
    answer.set_value();
    refresh.join();
    // The hook refers to locals of this test, and a second set_value on the same promise would
    // throw, so it is removed before Load runs.
    beforeAnswer = nullptr;
    // Neither the list nor a temporary file exists yet, only the settings written by SetUp.
    EXPECT_EQ(during, std::vector<std::string>{"settings.xml"}) << "while the list comes";

    const auto stale = home.file(".service.xml.talvor-tmp-Ab12Cd");
    home.write(".service.xml.talvor-tmp-Ab12Cd", "<Zerl V=\"2\">");
    // The leftover is dated an hour back, so it does not look freshly written. Load must remove it
    // and leave the finished list as it was.
    std::filesystem::last_write_time(stale, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    manager.Load();
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_EQ(home.read("service.xml"), body);
}
