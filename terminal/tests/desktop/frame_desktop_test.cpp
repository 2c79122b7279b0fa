// The main frame on a desktop, its keys sent through the X server: Alt+Z
// puts the frame away and the next Alt+Z brings it back, also where the
// desktop has no tray to bring it back from.

#include <chrono>
#include <memory>

#include <QWidget>
#include <gtest/gtest.h>

#include "input_play/system_input.h"
#include "input_play/system_input_qt.h"
#include "standin/main_tab_standin.h"
#include "terminal/shell/main_frame.h"
#include "testkit/support/desktop_windows.h"
#include "testkit/support/ui_home.h"
#include "ui/application.h"

namespace {

using shell::CMainFrame;

class FrameDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::uiApp(true);
        ASSERT_TRUE(plat::systemInput::throughDesktop()) << "not on a desktop";
        home_ = std::make_unique<testkit::UiHome>();
    }
    void TearDown() override {
        frame_.reset();
        home_.reset();
    }
    // The frame shown and clicked on its status bar, as the user starts
    // working in it.
    void open(bool tray) {
        CMainFrame::Hooks hooks;
        hooks.trayAvailable = [tray] { return tray; };
        frame_ = std::make_unique<CMainFrame>();
        ASSERT_TRUE(frame_->Create(plat::Rect{100, 80, 100 + 1280, 80 + 800},
                                   std::make_unique<standin::MainTabStandin>(), std::move(hooks)));
        frame_->show();
        const plat::Rect c = frame_->clientRect();
        plat::systemInput::click(*frame_, plat::Point{c.right / 2, c.bottom - 20});
        ASSERT_TRUE(plat::systemInput::waitUntilActive(*frame_));
    }
    std::uint32_t xId() const { return static_cast<std::uint32_t>(frame_->nativeWidget()->winId()); }

    std::unique_ptr<testkit::UiHome> home_;
    std::unique_ptr<CMainFrame> frame_;
    testkit::DesktopWindows desk_;
};

TEST_F(FrameDesktopTest, AltZPutsTheFrameAwayAndTheNextAltZBringsItBack) {
    for (const bool tray : {false, true}) {
        SCOPED_TRACE(tray ? "with a tray" : "without a tray");
        ASSERT_NO_FATAL_FAILURE(open(tray));
        for (int round = 0; round < 2; ++round) {
            plat::systemInput::keyClick(Qt::Key_Z, Qt::AltModifier);
            ASSERT_TRUE(testkit::pumpUntil([&] { return !desk_.viewable(xId()); }, std::chrono::seconds(10)))
                << "Alt+Z left the frame on the screen";
            plat::systemInput::keyClick(Qt::Key_Z, Qt::AltModifier);
            ASSERT_TRUE(testkit::pumpUntil([&] { return desk_.viewable(xId()); }, std::chrono::seconds(10)))
                << "the second Alt+Z did not bring the frame back";
            EXPECT_TRUE(plat::systemInput::waitUntilActive(*frame_)) << "back, the frame has no keyboard";
            EXPECT_FALSE(frame_->isMinimized());
        }
        frame_.reset();
    }
}

}  // namespace
