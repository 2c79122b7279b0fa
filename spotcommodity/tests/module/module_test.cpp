// The trading module as the terminal loads it (libQvSpotCommodity.so), with
// the platform library it shares with the rest of the process.

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "http_server.h"
#include "platform/system/ini_file.h"
#include "platform/system/system.h"
#include "settings/spot_settings.h"
#include "spot_exchange.h"

namespace {

namespace fs = std::filesystem;

fs::path testBin() {
    const char* bin = std::getenv("TALVOR_TEST_BIN");
    return bin ? fs::path(bin) : fs::path(".");
}

// One INI file written from two threads at once, one of them through the
// module's settings: each write reads the file, changes one key and
// replaces the file, so a second copy of the INI lock would let the two
// writers drop each other's keys.
TEST(SpotModule, TwoWritersOfOneIniFileKeepEveryKey) {
    const fs::path file = spot::settingsFile();
    fs::create_directories(file.parent_path());
    fs::remove(file);
    constexpr int kKeys = 300;
    std::thread module([&] {
        for (int i = 1; i <= kKeys; ++i) {
            spot::OrderSettings settings;
            settings.default_ordernum = i;
            spot::writeOrderSettings(settings, file);
        }
    });
    for (int i = 0; i < kKeys; ++i)
        plat::sys::writePrivateProfileString(L"own", L"key" + std::to_wstring(i), std::to_wstring(i), file);
    module.join();

    int lost = 0;
    for (int i = 0; i < kKeys; ++i)
        if (plat::sys::getPrivateProfileString(L"own", L"key" + std::to_wstring(i), L"", file) != std::to_wstring(i)) ++lost;
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(spot::readOrderSettings(file).default_ordernum, kKeys);
}

// Without its transport's library the module sends nothing and says so: the
// pane's prompt leads to a sentence instead of the login, and an order and
// a cancel are refused, each with a sentence. The module runs in a program
// of its own from a folder holding every library but the transport.
TEST(SpotModule, WithoutItsTransportTradingIsRefusedWithASentence) {
    testkit::HttpServer server;
    testkit::spotx::SpotExchange exchange;
    exchange.install(server);
    ASSERT_TRUE(server.start());

    const fs::path folder = fs::path(std::getenv("TALVOR_HOME")) / "no-transport";
    fs::remove_all(folder);  // a repeated run starts from an empty folder
    fs::create_directories(folder);
    for (const auto& entry : fs::directory_iterator(testBin())) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("lib") && name.ends_with(".so") && name != "libQvSpotTransport.so")
            fs::create_symlink(entry.path(), folder / name);
    }
    ASSERT_TRUE(fs::exists(testBin() / "libQvSpotTransport.so")) << "the transport is built beside the module";
    // A copy, not a link: the program finds its libraries beside itself.
    fs::copy_file(testBin() / "spot_no_transport_probe", folder / "spot_no_transport_probe");
    const fs::path output = folder / "output.txt";
    const auto result = plat::sys::runAndWait(
        {(folder / "spot_no_transport_probe").string(), std::to_string(server.port())}, std::chrono::minutes(2), {}, output);
    ASSERT_TRUE(result.finished);
    std::ifstream in(output);
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_EQ(result.exitCode, 0) << text.str();

    const std::string unavailable = "交易通道未能加载，现货交易不可用，请重新安装软件。";
    EXPECT_EQ(text.str(), "login dialog not shown\norder taken\ncancel taken\n"
                          "message " + unavailable + "\n"
                          "message " + unavailable + "委托未提交。\n"
                          "message " + unavailable + "撤单未提交。\n");
    EXPECT_TRUE(exchange.operations().empty());
}

}  // namespace
