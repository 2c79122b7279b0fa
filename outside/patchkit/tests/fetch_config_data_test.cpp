// The running terminal's check for new static data against the test web
// host: nothing new, the incremental or the full archive applied and its
// version recorded, a refused archive, and an installation or a server that
// cannot answer.
#include "fetch_config_data.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "http_client.h"
#include "login_list.h"
#include "testkit/httpd/login_routes.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary installation folder. SetUp leaves it without a descriptor and
// without a running server; install() adds both.
class FetchConfigDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X in place, so it needs a writable string, which afterwards
        // holds the real path.
        std::string pattern = (fs::temp_directory_path() / "talvor-patchkit-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        install_ = pattern;
        fs::create_directories(install_ / "login");
        // The two bodies differ so that applied_ shows which archive was fetched.
        routes_.addFile("data.zip", {"FULL", 1700000000});
        routes_.addFile("incdata.zip", {"INC", 1700000000});
    }
    // May run more than once per test, since the table test calls it between cases. The error code
    // keeps remove_all from throwing.
    void TearDown() override {
        HttpGlobalCleanup();
        server_.stop();
        std::error_code ec;
        fs::remove_all(install_, ec);
    }
    // The server starts before its base address is read, because the descriptor must carry that
    // address. A failed ASSERT_TRUE returns from this helper only; the calling test goes on.
    void install(int localVersion, int serverVersion) {
        routes_.setDataVersion(serverVersion);
        routes_.addRoutes(server_);
        ASSERT_TRUE(server_.start());
        const std::string base = server_.baseUrl();
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the check reads it.
        std::ofstream(install_ / "talvor.xml")
            << "<?xml version=\"1.0\" encoding=\"utf-8\"?><TalvorUpdate><DataVersion>" << base
            << testkit::LoginRoutes::kDataVersion << "</DataVersion><Data>" << base
            << "/files/data.zip</Data><IncData>" << base
            << "/files/incdata.zip</IncData><Login>login/login.xml</Login></TalvorUpdate>";
        std::ofstream(install_ / "login" / "login.xml")
            << "<logininfolist><logininfo/><currentuser/><currentconfigver>" << localVersion
            << "</currentconfigver><autologin>0</autologin></logininfolist>";
    }
    // Gives -1 when the list cannot be opened, which matches no expected version.
    int recordedVersion() const {
        CLoginList list;
        return list.Open(install_ / "login" / "login.xml") ? list.GetCurrentConfigVer() : -1;
    }
    patchkit::StaticDataService service(bool sound, bool accepts) {
        patchkit::StaticDataService s;
        s.checkDb = [sound] { return sound; };
        // Records the contents before answering, so a refused archive is listed too. It reads the
        // file during the call, as the archive is expected to be gone afterwards.
        s.apply = [this, accepts](const std::string& archive) {
            std::ifstream in(archive);
            std::stringstream bytes;
            bytes << in.rdbuf();
            applied_.push_back(bytes.str());
            return accepts;
        };
        return s;
    }

    fs::path install_;
    testkit::HttpServer server_;
    testkit::LoginRoutes routes_;
    std::vector<std::string> applied_;
};

TEST_F(FetchConfigDataTest, TheServersVersionDecidesWhatIsFetchedAndRecorded) {
    // One version behind (4 to 5) takes the incremental archive; a wider gap (4 to 7) or unsound
    // stores take the full one. A refusal leaves 4 recorded.
    const struct {
        int local, server;
        bool sound, accepts;
        int result;
        std::vector<std::string> applied;
        int recorded;
    } cases[] = {
        {4, 4, true, true, patchkit::kNothingNew, {}, 4},
        {5, 4, true, true, patchkit::kNothingNew, {}, 5},
        {4, 5, true, true, patchkit::kNewData, {"INC"}, 5},
        {4, 5, false, true, patchkit::kNewData, {"FULL"}, 5},
        {4, 7, true, true, patchkit::kNewData, {"FULL"}, 7},
        {4, 5, true, false, patchkit::kRefused, {"INC"}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.local) + " -> " + std::to_string(c.server));
        // Removes the previous folder before SetUp overwrites install_. The routes are renewed
        // before SetUp, which adds the archives to them.
        TearDown();
        applied_.clear();
        routes_ = testkit::LoginRoutes();
        SetUp();
        install(c.local, c.server);
        EXPECT_EQ(patchkit::FetchConfigDataIn(install_, service(c.sound, c.accepts)), c.result);
        EXPECT_EQ(applied_, c.applied);
        EXPECT_EQ(recordedVersion(), c.recorded);
        EXPECT_FALSE(fs::exists(install_ / "QvTemp" / "config_data.zip")) << "the archive is not kept";
    }
}

TEST_F(FetchConfigDataTest, AnInstallationOrAServerThatCannotAnswerFails) {
    EXPECT_EQ(patchkit::FetchConfigDataIn(install_, service(true, true)), patchkit::kFailed) << "no descriptor";
    install(4, 5);
    // The descriptor now names an address where nothing listens.
    server_.stop();
    EXPECT_EQ(patchkit::FetchConfigDataIn(install_, service(true, true)), patchkit::kFailed) << "no server";
    EXPECT_TRUE(applied_.empty());
    EXPECT_EQ(recordedVersion(), 4);
}

}  // namespace
