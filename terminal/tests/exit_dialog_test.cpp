// The exit dialog: presets from the stored answers and the values it gives
// back after OK.

#include "terminal/shell/exit_dialog.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "terminal/shell/about_dialog.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/ui_home.h"
#include "ui/application.h"
#include "ui/message_ids.h"

namespace {

// Drives the exit and about dialogs without a user. The fixture sets up the shared application and
// a fresh home with the pictures before a test builds a dialog. The exit dialog tests call Create,
// read or change the controls, and then call the OK handler directly, after which the choice is
// read from m_nExit (1 quit, 0 hide) and m_nNotShow (1 ticked). The about dialog goes through its
// real modal loop instead.
class ExitDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::uiApp(true);
        home_ = std::make_unique<testkit::UiHome>();
        ASSERT_TRUE(testkit::copyFromTestBin("pixmaps", home_->root()));
    }
    // Held by pointer so that it is built in SetUp, after uiApp, and not together with the fixture
    // object.
    std::unique_ptr<testkit::UiHome> home_;
};

TEST_F(ExitDialogTest, PresetsFollowTheStoredAnswersAndOkGivesTheChoice) {
    struct Row {
        int exitValue, notShow;
        bool quitChecked, ticked;
    };
    // -1 in both, as when nothing is stored, presets hiding with the box clear. Otherwise 1
    // selects quitting or ticks the box, and 0 does the opposite.
    const Row rows[] = {{-1, -1, false, false}, {0, 1, false, true}, {1, 0, true, false}, {1, 1, true, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.exitValue) + "," + std::to_string(r.notShow));
        shell::QvExitDlg dlg(r.exitValue, r.notShow);
        ASSERT_TRUE(dlg.Create());
        EXPECT_EQ(dlg.caption(), L"新Zerl");
        EXPECT_EQ(dlg.quitRadio()->GetCheck() != 0, r.quitChecked);
        EXPECT_EQ(dlg.hideRadio()->GetCheck() != 0, !r.quitChecked);
        EXPECT_EQ(dlg.askBox()->GetCheck() != 0, r.ticked);

        // The other choice, and the box flipped.
        (r.quitChecked ? dlg.hideRadio() : dlg.quitRadio())->Check();
        dlg.askBox()->Toggle();
        EXPECT_EQ(dlg.quitRadio()->GetCheck() != 0, !r.quitChecked) << "radios exclude each other";
        EXPECT_EQ(dlg.hideRadio()->GetCheck() != 0, r.quitChecked);
        ui::CTalvorArgs args;
        dlg.OnOkClicked(nullptr, args);
        // Both values must be the reverse of the preset. For the row {1, 0}, hiding is picked and
        // the box gets ticked, so the results are 0 and 1.
        EXPECT_EQ(dlg.m_nExit, r.quitChecked ? 0 : 1);
        EXPECT_EQ(dlg.m_nNotShow, r.ticked ? 0 : 1);
    }
}

// Where the desktop has no tray, hiding is neither offered nor preset, even
// when it was the stored answer, and the rows below close up: no empty row
// where hiding would be.
TEST_F(ExitDialogTest, WithoutATrayOnlyQuittingIsOffered) {
    // Serves as the measure for the layout: the dialogs without a tray are compared with its
    // positions and height.
    shell::QvExitDlg withTray(-1, 0, nullptr, true);
    ASSERT_TRUE(withTray.Create());
    for (const int stored : {-1, 0, 1}) {
        SCOPED_TRACE(stored);
        shell::QvExitDlg dlg(stored, 0, nullptr, false);
        ASSERT_TRUE(dlg.Create());
        EXPECT_FALSE(dlg.hideRadio()->IsVisible());
        EXPECT_TRUE(dlg.quitRadio()->IsVisible());
        EXPECT_TRUE(dlg.quitRadio()->GetCheck());
        EXPECT_FALSE(dlg.hideRadio()->GetCheck());
        // A pixel either way from rounding dialog units.
        const int row = withTray.quitRadio()->rect.top - dlg.quitRadio()->rect.top;
        EXPECT_NEAR(withTray.askBox()->rect.top - dlg.askBox()->rect.top, row, 1);
        EXPECT_NEAR(withTray.okButton()->rect.top - dlg.okButton()->rect.top, row, 1);
        EXPECT_NEAR(withTray.clientRect().height() - dlg.clientRect().height(), row, 1)
            << "the dialog is a row shorter";
        // One picture is enough, as all three stored values are expected to give the same
        // controls.
        if (stored == -1) {
            dlg.invalidate(true);
            EXPECT_TRUE(dlg.grab().save(
                (std::filesystem::path(TERMINAL_SHOT_DIR) / "terminal_exit_dialog_no_tray.png").string()));
        }
        ui::CTalvorArgs args;
        dlg.OnOkClicked(nullptr, args);
        // Quitting is the answer even for a stored 0, which means hiding where a tray exists.
        EXPECT_EQ(dlg.m_nExit, 1);
    }
}

TEST_F(ExitDialogTest, LooksFinished) {
    shell::QvExitDlg dlg(-1, -1);
    ASSERT_TRUE(dlg.Create());
    dlg.invalidate(true);
    // The test itself only checks that the picture could be saved; judging the look is left to
    // whoever opens it.
    EXPECT_TRUE(dlg.grab().save((std::filesystem::path(TERMINAL_SHOT_DIR) / "terminal_exit_dialog.png").string()));
}

TEST_F(ExitDialogTest, AboutDialogRunsModallyUntilOkAndLooksFinished) {
    shell::CAboutDlg dlg;
    // Posted before DoModal, because that call doesn't return until the dialog closes. The task
    // runs inside the modal loop, and its call to the OK handler ends the loop with IDOK.
    plat::Application::postTask([&] {
        dlg.invalidate(true);
        EXPECT_TRUE(dlg.grab().save((std::filesystem::path(TERMINAL_SHOT_DIR) / "terminal_about_dialog.png").string()));
        EXPECT_EQ(dlg.caption(), L"关于新Zerl");
        ASSERT_TRUE(dlg.okButton());
        ui::CTalvorArgs args;
        dlg.OnOkClicked(nullptr, args);
    });
    EXPECT_EQ(dlg.DoModal(), plat::IDOK);
}

}  // namespace
