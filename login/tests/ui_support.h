#pragma once
// What the window tests of the launcher share: the process's application
// object, a driver that runs test steps inside a modal dialog's loop, an
// install folder with the launcher's pictures, and the screenshot folder.

#include <filesystem>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "testkit/support/pump_events.h"
#include "testkit/support/test_environment.h"
#include "ui/application.h"
#include "ui/message_ids.h"
#include "ui/window.h"

namespace login::test {

inline plat::Application& App() {
    static int argc = 1;
    static char name[] = "login_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: the window system must outlive every static object.
    static plat::Application* app = new plat::Application(argc, argv);
    return *app;
}

inline bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    return testkit::pumpEventsUntil(done, limit);
}

// Steps run one after the other from a hidden window's timer, so they run
// inside whatever modal loop is active. A step returns true when done; a
// step returning false is asked again on the next tick.
class Driver : public plat::Window {
public:
    explicit Driver(std::vector<std::function<bool()>> steps) : steps_(std::move(steps)) {
        create(nullptr, plat::Rect{0, 0, 1, 1}, plat::ws::Tool);
        setTimer(1, 20);
    }
    ~Driver() override { destroy(); }
    bool finished() const { return next_ >= steps_.size(); }
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == plat::WM_TIMER && !busy_ && next_ < steps_.size()) {
            busy_ = true;  // a step may run a nested modal loop
            if (steps_[next_]()) ++next_;
            busy_ = false;
            return 0;
        }
        return Window::handleMessage(m);
    }

private:
    std::vector<std::function<bool()>> steps_;
    std::size_t next_ = 0;
    bool busy_ = false;
};

inline std::filesystem::path ShotPath(const char* name) { return std::filesystem::path(LOGIN_SHOT_DIR) / name; }

// The launcher's pictures copied from the build into `install`.
inline void CopyLauncherPictures(const std::filesystem::path& install) {
    ASSERT_TRUE(testkit::copyFromTestBin("sys/pic", install));
    ASSERT_TRUE(testkit::copyFromTestBin("bg-login.png", install));
    ASSERT_TRUE(testkit::copyFromTestBin("bg-update.png", install));
}

}  // namespace login::test
