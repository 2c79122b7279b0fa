#pragma once
// A temporary install root for one test: TALVOR_HOME points at it while the
// object lives (and back at the test binary's own root after), and its
// Zerldriver folder holds the files the test writes.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

#include "testkit/support/test_environment.h"

namespace zerltest {

class TestHome {
public:
    TestHome() {
        static int counter = 0;
        root_ = std::filesystem::temp_directory_path() /
                ("zerldriver-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "Zerldriver");
        home_.emplace("TALVOR_HOME", root_.string());
    }
    ~TestHome() {
        home_.reset();
        std::error_code ec;
        if (!std::getenv("ZERLTEST_KEEP")) std::filesystem::remove_all(root_, ec);
    }
    std::filesystem::path folder() const { return root_ / "Zerldriver"; }
    std::filesystem::path file(const std::string& name) const { return folder() / name; }
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(file(name), std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // settings.xml whose service-list address is `url` (a closed port by
    // default, so a refresh fails at once and the stored list is used).
    void writeSettings(const std::string& url = "http://127.0.0.1:9/server_v4/serverlist_lumazerl.php") const {
        write("settings.xml", "<settings><trackspot market=\"SH\" symbol=\"600000\"/><servicelist url=\"" + url +
                                  "\"/></settings>");
    }

private:
    std::filesystem::path root_;
    std::optional<testkit::ScopedEnv> home_;
};

}  // namespace zerltest
