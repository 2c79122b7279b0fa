// Shared by the window-service tests: the application (serving the program
// socket, for the tests with another process), a private installation with
// the theme, and where screenshots go.
#pragma once

#include <filesystem>
#include <memory>
#include <unistd.h>

#include <gtest/gtest.h>

#include "theme.h"
#include "ui_home.h"

namespace qvui::test {

inline plat::Application& app() {
    // Set once, before the application starts threads: the web engine
    // refuses its sandbox as root.
    static const bool flags = ::geteuid() != 0 || ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox", 0) == 0;
    (void)flags;
    return testkit::uiApp(true);
}

inline std::filesystem::path shotPath(const char* name) { return std::filesystem::path(QVUTILITY_SHOT_DIR) / name; }

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        home_ = std::make_unique<testkit::UiHome>();
        qvtheme::load(qvtheme::installedThemeFile());
    }
    void TearDown() override { home_.reset(); }
    std::unique_ptr<testkit::UiHome> home_;
};

}  // namespace qvui::test
