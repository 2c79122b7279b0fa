// The data mode of the update dialog against the test web host: the data
// version, the full or incremental archive (or none), the data service's
// answer, the login list's data version afterwards, the user handed over
// and the main program started on every path.
#include "data_update.h"

#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "http_client.h"
#include "temp_folder.h"
#include "testkit/httpd/login_routes.h"
#include "testkit/support/wait_for.h"

namespace {

// The server gives this time for both archives, and one test sets it on a local file to make the
// two count as equal.
constexpr std::time_t kServedTime = 1700000000;

// Codes posted from other threads, taken on the test's thread as the
// dialog's UI thread takes them.
class Mailbox {
public:
    void push(unsigned code) {
        const std::lock_guard hold(lock_);
        codes_.push_back(code);
    }
    std::optional<unsigned> pop() {
        const std::lock_guard hold(lock_);
        // An empty box gives nullopt at once and does not block, so the waiting and its time limit
        // stay with the caller's waitFor.
        if (codes_.empty()) return std::nullopt;
        const unsigned code = codes_.front();
        codes_.pop_front();
        return code;
    }

private:
    std::mutex lock_;
    std::deque<unsigned> codes_;
};

// The service callbacks fill this under the lock, and the tests read it once run() has returned.
// The mutex makes the struct impossible to assign, so SetUp gets a clean record by allocating a
// new one.
struct ServiceRecord {
    std::mutex lock;
    int checks = 0;
    std::vector<std::string> applied;  // the archive's bytes when applied
    std::vector<stUserInfo> users;
};

// A test writes a login list, chooses the server's data version, starts the server and calls
// run(), in that order. The data service is replaced by callbacks that give fixed answers and note
// what they were called with, so no data host is needed. The outcome is read from the returned
// codes, the record and the login list on disk.
class DataUpdateTest : public login::test::TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        install_ = dir_ / "install";
        server_ = std::make_unique<testkit::HttpServer>();
        routes_ = testkit::LoginRoutes();
        record_ = std::make_unique<ServiceRecord>();
        mailbox_ = std::make_unique<Mailbox>();
        // The flow builds the user it hands over from this file. The user name is UTF-8 here,
        // while the tests expect it in GBK.
        put("install/token.dat",
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><wapuser><error>1</error>"
            "<username>\xE5\xBC\xA0\xE4\xB8\x89</username><snapcookie>SN9</snapcookie>"
            "<autologincookie>LS9</autologincookie></wapuser>");
        routes_.addFile("data.zip", {"FULL", kServedTime});
        routes_.addFile("incdata.zip", {"INC", kServedTime});
    }
    void TearDown() override {
        HttpGlobalCleanup();
        server_->stop();
        TempFolderTest::TearDown();
    }

    // The list object is reset and then opened from the new file, so nothing of an earlier case
    // stays in it. Its address does not change, which matters because the settings hold a pointer
    // to it.
    void writeLoginList(int dataVersion) {
        put("install/login/login.xml",
            "<logininfolist><logininfo/><currentuser/><currentconfigver>" + std::to_string(dataVersion) +
                "</currentconfigver><autologin>0</autologin></logininfolist>");
        list_ = CLoginList();
        ASSERT_TRUE(list_.Open(install_ / "login/login.xml"));
    }

    // The server must be running before run() is called, since run() builds its addresses from the
    // server's base URL.
    void startServer() {
        routes_.addRoutes(*server_);
        ASSERT_TRUE(server_->start());
    }

    // Runs the data mode to the start of the main program; the codes the
    // flow saw, in order.
    std::vector<unsigned> run(bool storesSound, bool applyAccepted) {
        login::DataUpdateSettings settings;
        settings.installFolder = install_;
        settings.dataVersionUrl = server_->baseUrl() + testkit::LoginRoutes::kDataVersion;
        settings.dataUrl = server_->baseUrl() + "/files/data.zip";
        settings.incDataUrl = server_->baseUrl() + "/files/incdata.zip";
        settings.loginList = &list_;
        login::DataService service;
        service.checkDb = [this, storesSound] {
            const std::lock_guard hold(record_->lock);
            ++record_->checks;
            return storesSound;
        };
        service.apply = [this, applyAccepted](const std::string& archive) {
            const std::lock_guard hold(record_->lock);
            // The callback gets a path, so the file is read at once. The record then holds the
            // bytes as they were when the archive was applied, whatever happens to the file later.
            record_->applied.push_back(read(archive));
            return applyAccepted;
        };
        service.setUserInfo = [this](const stUserInfo& info) {
            const std::lock_guard hold(record_->lock);
            record_->users.push_back(info);
        };
        bool mainStarted = false;
        login::DataUpdateFlow::Hooks hooks;
        hooks.post = [this](unsigned code) { mailbox_->push(code); };
        hooks.startMainProgram = [&] { mainStarted = true; };
        std::vector<unsigned> seen{0};
        {
            // The inner block destroys the flow before the function returns, while the flag and
            // the codes are still alive.
            login::DataUpdateFlow flow(settings, service, hooks);
            flow.RunDataStep(0);
            while (!mainStarted) {
                std::optional<unsigned> code;
                // The condition stores the code and tests it in one go, so a code taken from the
                // mailbox is not lost between polling and use.
                if (!testkit::waitFor([&] { return (code = mailbox_->pop()).has_value(); },
                                      std::chrono::seconds(60))) {
                    ADD_FAILURE() << "the data mode stopped after code " << seen.back();
                    break;
                }
                seen.push_back(*code);
                flow.RunDataStep(*code);
            }
        }
        return seen;
    }

    std::filesystem::path install_;
    testkit::LoginRoutes routes_;
    std::unique_ptr<testkit::HttpServer> server_;
    CLoginList list_;
    std::unique_ptr<Mailbox> mailbox_;
    std::unique_ptr<ServiceRecord> record_;
};

// One run of the data mode: the two versions and the service's answers go in, and the archive
// applied and the version saved come out. The server's version is a text, so that an empty body
// can be a case too.
struct DataCase {
    const char* name;
    int localVersion;
    const char* serverText;
    bool storesSound;
    bool applyAccepted;
    const char* appliedArchive;  // nullptr: nothing fetched or applied
    int versionAfter;
};

// A gap of one with sound stores takes the incremental archive, as in 4 to 5. A larger gap or
// damaged stores take the full one. An empty body counts as 0, which is behind the local 3, so
// nothing is fetched.
const DataCase kDataCases[] = {
    {"after an installation the full archive", 0, "2", true, true, "FULL", 2},
    {"one version ahead the incremental archive", 4, "5", true, true, "INC", 5},
    {"one version ahead over damaged stores the full archive", 4, "5", false, true, "FULL", 5},
    {"two versions ahead the full archive", 4, "6", true, true, "FULL", 6},
    {"equal versions fetch nothing", 5, "5", true, true, nullptr, 5},
    {"server behind fetches nothing", 7, "5", true, true, nullptr, 7},
    {"an empty version body reads as 0", 3, "", true, true, nullptr, 3},
    {"a refused archive keeps the local version", 0, "2", true, false, "FULL", 0},
};

TEST_F(DataUpdateTest, VersionsChooseTheArchiveAndEveryPathStartsTheMainProgram) {
    for (const DataCase& c : kDataCases) {
        SCOPED_TRACE(c.name);
        // Calling these by hand gives each case a fresh server, mailbox and record. The first
        // round tears down what gtest has set up, and the last round's fixture is left for gtest's
        // own TearDown.
        TearDown();
        SetUp();
        writeLoginList(c.localVersion);
        routes_.setDataVersionText(c.serverText);
        startServer();
        const auto codes = run(c.storesSound, c.applyAccepted);
        if (c.appliedArchive) {
            // The count is asserted before the element is read, and it also shows that the archive
            // was applied just once.
            ASSERT_EQ(record_->applied.size(), 1u);
            EXPECT_EQ(record_->applied[0], c.appliedArchive);
            EXPECT_EQ(codes[1], 1u);
            EXPECT_EQ(codes[2], c.applyAccepted ? 11u : 4u);
        } else {
            EXPECT_TRUE(record_->applied.empty());
            // With nothing to fetch the flow goes from the first step straight to the start of the
            // main program.
            EXPECT_EQ(codes, (std::vector<unsigned>{0, 12}));
        }
        // A second list is opened from the file, so the check covers what was saved and not just
        // what list_ holds in memory.
        CLoginList saved;
        ASSERT_TRUE(saved.Open(install_ / "login/login.xml"));
        EXPECT_EQ(saved.GetCurrentConfigVer(), c.versionAfter);
        ASSERT_EQ(record_->users.size(), 1u);
        EXPECT_STREQ(record_->users[0].username, "\xD5\xC5\xC8\xFD");  // 张三 in GBK
        // The cookie text is put together from two fields of token.dat: autologincookie gives the
        // LoginStateCookie part and snapcookie the SnapCookie part.
        EXPECT_STREQ(record_->users[0].cookie, "LoginStateCookie=LS9;SnapCookie=SN9;");
    }
}

TEST_F(DataUpdateTest, StoresAreCheckedOnlyWhenTheIncrementalArchiveCouldDo) {
    writeLoginList(0);
    routes_.setDataVersion(3);
    startServer();
    run(true, true);
    // From 0 to 3 the full archive is needed whatever state the stores are in, so checking them
    // would be wasted work.
    EXPECT_EQ(record_->checks, 0);
}

TEST_F(DataUpdateTest, AnArchiveNotModifiedSinceTheOneInPlaceIsAppliedInPlace) {
    writeLoginList(1);
    routes_.setDataVersion(3);
    startServer();
    const auto archive = put("install/QvTemp/temp.zip", "EARLIER");
    // The local file gets exactly the time the server gives for its archive, so the server's copy
    // does not count as newer.
    std::filesystem::last_write_time(
        archive, std::filesystem::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(kServedTime)));
    const auto codes = run(true, true);
    ASSERT_GE(codes.size(), 2u);
    // Code 3 takes the place of 1 when the archive in place is kept. Versions 1 and 3 call for the
    // full archive, so "FULL" in the record would mean that it had been downloaded after all.
    EXPECT_EQ(codes[1], 3u);
    ASSERT_EQ(record_->applied.size(), 1u);
    EXPECT_EQ(record_->applied[0], "EARLIER");
    CLoginList saved;
    ASSERT_TRUE(saved.Open(install_ / "login/login.xml"));
    EXPECT_EQ(saved.GetCurrentConfigVer(), 3);
}

TEST_F(DataUpdateTest, UnreachableServiceStillHandsTheUserOverAndStarts) {
    writeLoginList(2);
    startServer();
    // The address is taken while the server still runs, because it contains the port in use.
    const std::string base = server_->baseUrl();
    server_->stop();  // nothing listens on the address any more
    login::DataUpdateSettings settings;
    settings.installFolder = install_;
    settings.dataVersionUrl = base + testkit::LoginRoutes::kDataVersion;
    // The archive addresses and the check and apply callbacks stay unset, since without a server
    // version there is nothing to fetch, check or apply.
    settings.loginList = &list_;
    int handed = 0;
    bool started = false;
    login::DataService service;
    service.setUserInfo = [&](const stUserInfo&) { ++handed; };
    login::DataUpdateFlow::Hooks hooks;
    hooks.post = [this](unsigned code) { mailbox_->push(code); };
    hooks.startMainProgram = [&] { started = true; };
    login::DataUpdateFlow flow(settings, service, hooks);
    flow.RunDataStep(0);
    std::optional<unsigned> code;
    ASSERT_TRUE(testkit::waitFor([&] { return (code = mailbox_->pop()).has_value(); }, std::chrono::seconds(60)));
    // The first code posted is already 12, so a failed version request leads directly to the last
    // step, which hands the user over once and starts the main program.
    EXPECT_EQ(*code, 12u);
    flow.RunDataStep(*code);
    EXPECT_TRUE(started);
    EXPECT_EQ(handed, 1);
}

TEST(DataArchiveChoiceTest, ChoosesByTheVersionGap) {
    struct Row {
        int local, server;
        bool sound, download, incremental;
    };
    // From 0 to 1 even a new installation takes the incremental archive, while 0 to 2 needs the
    // full one. From 4 to 5 with unsound stores it is the full one again, and an equal or older
    // server version means no download.
    const Row rows[] = {
        {0, 1, true, true, true},   {0, 2, true, true, false}, {4, 5, false, true, false},
        {5, 5, true, false, false}, {6, 5, true, false, false},
    };
    for (const Row& r : rows) {
        const auto choice = login::ChooseDataArchive(r.local, r.server, r.sound, "full", "inc");
        EXPECT_EQ(choice.download, r.download) << r.local << " " << r.server;
        EXPECT_EQ(choice.incremental, r.incremental) << r.local << " " << r.server;
        // The address is compared only when there is something to download, so its value in the
        // other cases is left open.
        if (r.download) { EXPECT_EQ(choice.url, r.incremental ? "inc" : "full"); }
    }
}

TEST(ApplyDataArchiveTest, AMissingLibraryAppliesNothing) {
    // Neither path exists, and the call must report this as false, which the flow treats like a
    // refused archive.
    EXPECT_FALSE(login::ApplyDataArchive("/nonexistent/libFeedport.so", "/nonexistent/temp.zip"));
}

TEST_F(DataUpdateTest, LogoutRequestsAreRecordedByName) {
    startServer();
    std::string body;
    ASSERT_TRUE(HttpGetString(server_->baseUrl() + "/logout.php?username=u1", {}, body));
    ASSERT_TRUE(HttpGetString(server_->baseUrl() + "/logout.php?username=u2", {}, body));
    // The names are compared as a list, so the order of the requests counts as well. The routes
    // object still sees requests that arrive after it was added to the server.
    EXPECT_EQ(routes_.logouts(), (std::vector<std::string>{"u1", "u2"}));
}

}  // namespace
