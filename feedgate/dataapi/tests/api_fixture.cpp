#include "api_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <thread>

#include "feedgate/api/feedgate_api.h"
#include "feedgate/managers/quote_data_mgr.h"
#include "feedgate/store/database.h"
#include "feedgate/store/db_mgr.h"
#include "feedgate/store/static_data_mgr.h"
#include "qvutility.h"
#include "testkit/seed/seed.h"
#include "testkit/support/wait_for.h"
#include "wirelink.h"

namespace dataapitest {

namespace {

testkit::marketsim::MarketSim* g_sim = nullptr;
// The install folder between tests, so that the data service's own
// threads never write into the build tree or into a removed folder.
std::string g_base_home;

std::string seededHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "talvor-dataapi-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return std::string();
    const std::string root = pattern;
    if (!testkit::seed::writeInstall(world(), root, testkit::seed::SeedOptions{})) return std::string();
    std::filesystem::create_directories(root + "/QvTemp");
    return root;
}

class SimEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        g_base_home = seededHome();
        ASSERT_FALSE(g_base_home.empty());
        CQvPathMgr::Instance().SetRootPath(g_base_home);
        testkit::marketsim::SimConfig config;
        config.push_interval_ms = 100;
        g_sim = new testkit::marketsim::MarketSim(world(), config);
        ASSERT_TRUE(g_sim->start(0));
        wirelink::Settings settings;
        settings.servers = {{"127.0.0.1", g_sim->port()}};
        settings.user = config.user;
        settings.password = config.password;
        settings.backoff_min_ms = 20;
        settings.backoff_max_ms = 200;
        settings.sign_in_timeout_ms = 1000;
        wirelink::configure(settings);
    }
    // The server outlives the data service's threads, which the process
    // ends at exit; it is left running rather than stopped under them.
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(g_base_home, ec);
    }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new SimEnvironment);

}  // namespace

const testkit::world::World& world() {
    static const testkit::world::World w(testkit::world::WorldConfig::small());
    return w;
}

testkit::marketsim::MarketSim& sim() { return *g_sim; }

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    return testkit::waitFor(condition, limit, std::chrono::milliseconds(5));
}

void ApiTest::SetUp() {
    root_ = seededHome();
    ASSERT_FALSE(root_.empty());
    g_dbmgr.CloseAllDB();
    CQvPathMgr::Instance().SetRootPath(root_);
    g_set_log_path("");
    LoadStaticData();
}

void ApiTest::TearDown() {
    g_dbmgr.CloseAllDB();
    CQvPathMgr::Instance().SetRootPath(g_base_home);
    CStaticDataMgr::Instance().ResetState();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

std::string ApiTest::readFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string ApiTest::allLogs() const {
    std::string text;
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".di.") != std::string::npos || entry.path().extension() == ".log")
            text += readFile(entry.path().string());
    }
    return text;
}

void ApiTest::execOn(const std::string& relative, const std::string& sql) {
    fgstore::Database db;
    db.open(root_ + relative);
    db.execScript(sql);
}

}  // namespace dataapitest

// The data service's network and worker threads run until the process
// ends, and the singletons they use are destroyed at exit in an order that
// the threads do not wait for (the managers' destructors also log through
// text converters that belong to the main thread and are already gone by
// then). The test program therefore ends without running the static
// destructors, as a host that unloads the service at exit would have to.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::fflush(nullptr);
    std::_Exit(result);
}
