// The data mode with the real data side: the launcher's flow fetches the
// pre-market archive from the test host and has the data-point client
// (which starts the data host over a seeded install) apply it; a damaged
// archive is refused and the local data version stays.
#include <deque>
#include <fstream>
#include <mutex>
#include <optional>
#include <signal.h>

#include <sqlite3.h>

#include "data_update.h"
#include "feedgate/api/feedgate_api.h"
#include "feedport.h"
#include "temp_folder.h"
#include "testkit/httpd/login_routes.h"
#include "testkit/seed/seed.h"
#include "testkit/seed/update_archive.h"
#include "testkit/support/processes.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/wait_for.h"
#include "testkit/world/world.h"

namespace {

// Rows of the listed share in the static store; -1 when it cannot be read.
int listedShareRows(const std::filesystem::path& store) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, so it has to be closed on
        // this path too. Closing a null handle does nothing.
        sqlite3_close(db);
        return -1;
    }
    sqlite3_stmt* statement = nullptr;
    // The value stays -1 if preparing or stepping fails, so 0 can only mean a readable store
    // without the share.
    int rows = -1;
    if (sqlite3_prepare_v2(db, "select count(*) from code_info where fld_ID = ?", -1, &statement, nullptr) ==
        SQLITE_OK) {
        sqlite3_bind_int(statement, 1, 1605999);
        if (sqlite3_step(statement) == SQLITE_ROW) rows = sqlite3_column_int(statement, 0);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

// The tests share one generated world, but each seeds its own install and runs its own server.
// run() drives the launcher's flow against that install, with the real CheckDB and
// ApplyDataArchive behind the service. The data host is a separate process that can outlive a test
// body, so TearDown has to end it before the folder goes.
class DataServiceTest : public login::test::TempFolderTest {
protected:
    static void SetUpTestSuite() { world_ = new testkit::world::World(testkit::world::WorldConfig::small()); }
    static void TearDownTestSuite() {
        delete world_;
        world_ = nullptr;
    }

    void SetUp() override {
        TempFolderTest::SetUp();
        home_ = dir_ / "home";
        // The variable is set before the install is written and before a data host can start,
        // because a child process inherits the environment as it is at its start.
        home_env_.emplace("TALVOR_HOME", home_.string());
        ASSERT_TRUE(testkit::seed::writeInstall(*world_, home_.string(), {}));
        std::filesystem::create_directories(home_ / "login");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before Open reads it.
        std::ofstream(home_ / "login/login.xml")
            << "<logininfolist><logininfo/><currentuser/><currentconfigver>0</currentconfigver>"
               "<autologin>0</autologin></logininfolist>";
        list_.Open(home_ / "login/login.xml");
    }
    void TearDown() override {
        FeedportFini();
        // Each host gets up to 20 seconds to end by itself after SIGTERM. Those still living then
        // get SIGKILL, so that none carries over into the next test.
        for (int pid : testkit::livingChildren("Feedhost")) ::kill(pid, SIGTERM);
        testkit::waitFor([] { return testkit::livingChildren("Feedhost").empty(); }, std::chrono::seconds(20));
        for (int pid : testkit::livingChildren("Feedhost")) ::kill(pid, SIGKILL);
        HttpGlobalCleanup();
        server_.stop();
        home_env_.reset();
        TempFolderTest::TearDown();
    }

    // The data mode with the local data version `local` against a server
    // at version 2 that serves `archiveBytes` as both archives.
    std::vector<unsigned> run(const std::string& archiveBytes, int local = 0) {
        // The version is saved as well as set, so the file on disk and the list given to the flow
        // start out equal.
        list_.SetCurrentConfigVer(local);
        list_.Save();
        testkit::LoginRoutes routes;
        routes.setDataVersion(2);
        routes.addFile("data.zip", {archiveBytes, 1700000000});
        routes.addFile("incdata.zip", {archiveBytes, 1700000000});
        routes.addRoutes(server_);
        // ASSERT_TRUE cannot be used here, because gtest's fatal assertions need a function that
        // returns void.
        EXPECT_TRUE(server_.start());
        login::DataUpdateSettings settings;
        settings.installFolder = home_;
        settings.dataVersionUrl = server_.baseUrl() + testkit::LoginRoutes::kDataVersion;
        settings.dataUrl = server_.baseUrl() + "/files/data.zip";
        settings.incDataUrl = server_.baseUrl() + "/files/incdata.zip";
        settings.loginList = &list_;
        login::DataService service;
        service.checkDb = [this] {
            ++checks_;
            return CheckDB();
        };
        service.apply = [](const std::string& archive) {
            return login::ApplyDataArchive(testkit::testBinFolder() / login::kFeedportFile, archive);
        };
        service.setUserInfo = [](const stUserInfo& info) { SetUserInfo(&info, true); };
        std::mutex lock;
        std::deque<unsigned> posted;
        bool started = false;
        login::DataUpdateFlow::Hooks hooks;
        // The hook may run on another thread, so it only queues the code under the lock. The loop
        // below takes it out and runs the step on the test's thread.
        hooks.post = [&](unsigned code) {
            const std::lock_guard hold(lock);
            posted.push_back(code);
        };
        hooks.startMainProgram = [&] { started = true; };
        // The leading 0 is the code given to the first step, which is passed in directly and never
        // posted.
        std::vector<unsigned> seen{0};
        // The flow is declared after the queue, the lock and the hooks, so it is destroyed before
        // the locals that its hooks refer to.
        login::DataUpdateFlow flow(settings, service, hooks);
        flow.RunDataStep(0);
        while (!started) {
            std::optional<unsigned> code;
            const bool got = testkit::waitFor(
                [&] {
                    // The test for an empty queue and the removal happen under one lock. It is
                    // released between polls, so a posting thread can get in.
                    const std::lock_guard hold(lock);
                    if (posted.empty()) return false;
                    code = posted.front();
                    posted.pop_front();
                    return true;
                },
                std::chrono::seconds(120));
            if (!got) {
                // After 120 seconds without a code the loop gives up and returns the codes seen so
                // far, so a stalled flow ends as a failed test and not as a hang.
                ADD_FAILURE() << "stopped after " << seen.back();
                break;
            }
            seen.push_back(*code);
            flow.RunDataStep(*code);
        }
        return seen;
    }

    static inline testkit::world::World* world_ = nullptr;
    std::filesystem::path home_;
    std::optional<testkit::ScopedEnv> home_env_;
    testkit::HttpServer server_;
    CLoginList list_;
    int checks_ = 0;
};

TEST_F(DataServiceTest, TheDataHostAppliesTheArchiveAndTheVersionMovesOn) {
    const auto codes = run(testkit::seed::makeZip(testkit::seed::demoUpdateScripts(*world_)));
    // Code 1 follows the fetched archive, 11 follows the accepted one, and 12 is the step that
    // starts the main program.
    EXPECT_EQ(codes, (std::vector<unsigned>{0, 1, 11, 12}));
    CLoginList saved;
    ASSERT_TRUE(saved.Open(home_ / "login/login.xml"));
    EXPECT_EQ(saved.GetCurrentConfigVer(), 2);
    CloseDB();
    // A count of 1 shows that the archive's content reached the static store, which the codes
    // alone would not prove.
    EXPECT_EQ(listedShareRows(home_ / "Data/talvor_static.dat"), 1);
}

TEST_F(DataServiceTest, OneVersionBehindSoundStoresTakeTheIncrementalArchive) {
    // Local version 1 against server version 2 is a gap of one, the case in which the incremental
    // archive is possible and the stores are checked first.
    const auto codes = run(testkit::seed::makeZip(testkit::seed::demoUpdateScripts(*world_)), 1);
    EXPECT_EQ(codes, (std::vector<unsigned>{0, 1, 11, 12}));
    EXPECT_EQ(checks_, 1);  // the seeded stores pass the data host's check
    const auto requests = server_.requests();
    ASSERT_FALSE(requests.empty());
    // Both archive names serve the same bytes, so only the path of the last request tells which
    // one was chosen.
    EXPECT_EQ(requests.back().path, "/files/incdata.zip");
    CLoginList saved;
    ASSERT_TRUE(saved.Open(home_ / "login/login.xml"));
    EXPECT_EQ(saved.GetCurrentConfigVer(), 2);
}

TEST_F(DataServiceTest, ADamagedArchiveIsRefusedAndTheVersionStays) {
    const auto codes = run("PK this is no archive");
    // The download itself succeeds and gives code 1. The refusal comes when the archive is
    // applied, with 4 in place of 11, and the main program still starts with 12.
    EXPECT_EQ(codes, (std::vector<unsigned>{0, 1, 4, 12}));
    CLoginList saved;
    ASSERT_TRUE(saved.Open(home_ / "login/login.xml"));
    EXPECT_EQ(saved.GetCurrentConfigVer(), 0);
}

}  // namespace
