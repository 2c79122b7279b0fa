// The demo user's custom groups across restarts of the demo world: the data
// service of the installation (the real host, through the data API as the
// terminal reaches it) signs in to each run's custom-stock service, and the
// user's groups, with a change made in every run, all stay.

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "feedgate/api/feedgate_api.h"
#include "feedport/feedport.h"
#include "testkit/demo/demo_install.h"
#include "testkit/demo/demo_world.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/wait_for.h"
#include "testkit/world/world.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace testkit::demo;

constexpr std::uint32_t kGroupBase = 0xFFFD0000u;

std::string readText(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// This process's children that run the data service's host.
std::vector<int> hostChildren() {
    std::vector<int> hosts;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = readText(entry.path() / "stat");
        const auto close = stat.rfind(')');
        char state = 0;
        int parent = 0;
        if (close == std::string::npos || std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) != 2)
            continue;
        if (parent != ::getpid() || state == 'Z') continue;
        if (fs::read_symlink(entry.path() / "exe", ec).filename() == "Feedhost") hosts.push_back(std::stoi(name));
    }
    return hosts;
}

// The user's groups as the data service lists them: name and members.
using Groups = std::map<std::u16string, std::set<std::uint32_t>>;
Groups groupsOfTheUser() {
    Groups groups;
    const auto blocks = FetchSubBlock(L"00");
    for (const stBlock& block : *blocks) {
        const auto members = FetchBlockCommodity({block.id});
        groups[std::u16string(block.name)] = std::set<std::uint32_t>(members->begin(), members->end());
    }
    return groups;
}

class DemoCustomStocksTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* old = std::getenv("TALVOR_HOME")) home_ = old;
        // The data service's host serves the demo's installation.
        ::setenv("TALVOR_HOME", folder_.c_str(), 1);
        options_.smallWorld = true;
        options_.withXmpp = false;
        options_.programs = testkit::testBinFolder();
    }
    void TearDown() override {
        endHost();
        if (home_) ::setenv("TALVOR_HOME", home_->c_str(), 1);
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    // The host reads the settings of a run once: it goes with the run, as
    // it goes with the world when the demo ends.
    static void endHost() {
        FeedportFini();
        for (const int pid : hostChildren()) ::kill(pid, SIGTERM);
        EXPECT_TRUE(testkit::waitFor([] { return hostChildren().empty(); }, 60s, 20ms)) << "the data host stayed";
    }
    static void signIn() {
        stUserInfo user;
        std::snprintf(user.username, sizeof user.username, "%s", kDemoUser.name);
        std::snprintf(user.cookie, sizeof user.cookie, "LoginStateCookie=%s;SnapCookie=%sS;", kDemoUser.token,
                      kDemoUser.token);
        SetUserInfo(&user, false);
    }

    fs::path folder_ = testkit::testFolders().temp / ("demo-custom-stocks-" + std::to_string(::getpid()));
    DemoOptions options_;
    std::optional<std::string> home_;
};

TEST_F(DemoCustomStocksTest, ThreeRestartsOfTheWorldKeepEveryGroup) {
    DemoWorld world(folder_, options_);
    ASSERT_TRUE(world.seed(true)) << world.lastError();
    std::vector<std::uint32_t> shares;
    for (const auto& c : world.world().commodities())
        if (c.kind == testkit::world::Kind::AShare) shares.push_back(c.id);
    ASSERT_GE(shares.size(), 20u);

    Groups expected;
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        ASSERT_TRUE(world.start()) << world.lastError();
        signIn();
        // The synchronisation a sign-in starts, made here at once and
        // waited for: the close's, which makes the same check.
        ASSERT_TRUE(UserLogout());
        const Groups found = groupsOfTheUser();
        if (run == 1) {
            ASSERT_EQ(found.size(), 2u) << "the seeded 自选股 and 演示自选";
            expected = found;
        }
        EXPECT_EQ(found, expected) << "the groups the last run left";

        // A share more in 自选股 and a group of this run's own.
        const std::uint32_t more = shares[6 + static_cast<std::size_t>(run)];
        ASSERT_EQ(ModifyBlockCommodity(kGroupBase + 1, {more}, MODIFY_ADD_COMMODITY, 0xFFFFFFFF), MODIFY_RESULT_OK);
        expected[u"自选股"].insert(more);
        const std::u16string name = u"第" + std::u16string(1, static_cast<char16_t>(u'0' + run)) + u"组";
        const std::uint32_t own = kGroupBase + 2 + static_cast<std::uint32_t>(run);
        ASSERT_EQ(ModifyBlock(own, std::wstring(name.begin(), name.end()), MODIFY_CREATE_BLOCK, 0xFFFFFFFF),
                  MODIFY_RESULT_OK);
        ASSERT_EQ(ModifyBlockCommodity(own, {shares[10 + static_cast<std::size_t>(run)]}, MODIFY_ADD_COMMODITY,
                                       0xFFFFFFFF),
                  MODIFY_RESULT_OK);
        expected[name] = {shares[10 + static_cast<std::size_t>(run)]};
        // The terminal's close.
        EXPECT_TRUE(UserLogout());
        EXPECT_EQ(groupsOfTheUser(), expected) << "after the close's synchronisation";

        endHost();
        world.stop();
    }
}

}  // namespace
