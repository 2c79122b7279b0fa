// A private installation folder for window tests: a temporary TALVOR_HOME
// with the theme (sys/theme.ini) and the skin's scroll pictures
// (pixmaps/scroll) copied from the build, the path manager pointed at it,
// and the Qt application that window tests need. The folder goes with the
// object. Header-only; the test links plat_ui and Qvutility.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdlib.h>
#include <string>
#include <thread>

#include "posted_work.h"
#include "pump_events.h"
#include "qvutility.h"
#include "ui/application.h"

namespace testkit {

// The test binary's private runtime folder (sockets, locks), so that its
// windows and pipes meet no other binary's; children inherit it.
inline void usePrivateRuntimeFolder() {
    static const bool set = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "talvor-uirun-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) return false;
        static struct Remover {
            std::filesystem::path folder;
            ~Remover() {
                std::error_code ec;
                std::filesystem::remove_all(folder, ec);
            }
        } remover{pattern};
        return ::setenv("XDG_RUNTIME_DIR", pattern.c_str(), 1) == 0;
    }();
    (void)set;
}

// The application of the test binary. The first call decides whether it
// serves the program socket (needed when other processes send to its
// windows); it then runs in a private runtime folder.
inline plat::Application& uiApp(bool serveIpc = false) {
    static int argc = 1;
    static char name[] = "ui_tests";
    static char* argv[] = {name, nullptr};
    if (serveIpc) usePrivateRuntimeFolder();
    // Never destroyed: the window system must outlive every static object.
    static plat::Application* app = new plat::Application(argc, argv, plat::Application::Options{serveIpc});
    return *app;
}

// The wall time spent in pumpUntil so far in this process (a wait inside
// another counted once), so that a run can say how much of its time went to
// waiting for the states it checks.
inline std::chrono::steady_clock::duration& pumpedTime() {
    static std::chrono::steady_clock::duration total{};
    return total;
}

// Handles events until `done` holds or the deadline passes.
inline bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + timeout;
    static thread_local int depth = 0;
    struct Count {
        std::chrono::steady_clock::time_point start;
        bool outermost;
        ~Count() {
            --depth;
            if (outermost) pumpedTime() += std::chrono::steady_clock::now() - start;
        }
    } count{start, depth++ == 0};
    if (done()) return true;
    return pumpEventsUntil(done, std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
}

// Handles every event posted up to now and what their handling posts in
// turn: posts a marker behind them and handles events until the marker has
// run, round after round until a round in which the UI thread handled
// nothing but the marker. A test that shows that posted work did not do
// something waits for this, which that work comes before, instead of for a
// while. The binary links testkit_posted_work.
inline bool pumpPosted(std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const std::uint64_t handled = postedWorkHandled();
        auto ran = std::make_shared<bool>(false);
        plat::Application::postTask([ran] { *ran = true; });
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds::zero() || !pumpUntil([ran] { return *ran; }, left)) return false;
        if (postedWorkHandled() - handled <= 1) return true;
    }
}

class UiHome {
public:
    // `skinSource`: the source tree's resources/skin/ (scroll pictures).
    explicit UiHome(const std::filesystem::path& skinSource = {}) {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / "talvor-uihome-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) return;
        root_ = pattern;
        const char* bin = std::getenv("TALVOR_TEST_BIN");
        const fs::path binFolder = bin ? bin : ".";
        std::error_code ec;
        fs::create_directories(root_ / "sys", ec);
        fs::copy_file(binFolder / "sys" / "theme.ini", root_ / "sys" / "theme.ini", ec);
        if (!skinSource.empty()) {
            fs::create_directories(root_ / "pixmaps", ec);
            fs::copy(skinSource / "scroll", root_ / "pixmaps" / "scroll", fs::copy_options::recursive, ec);
        }
        savedRoot_ = CQvPathMgr::Instance().GetRootPath();
        CQvPathMgr::Instance().SetRootPath(root_.string());
        g_set_log_path((root_ / "Log").string() + "/");
    }
    ~UiHome() {
        if (root_.empty()) return;
        g_set_log_path("");
        CQvPathMgr::Instance().SetRootPath(savedRoot_);
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    UiHome(const UiHome&) = delete;
    UiHome& operator=(const UiHome&) = delete;

    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
    std::string savedRoot_;
};

}  // namespace testkit
