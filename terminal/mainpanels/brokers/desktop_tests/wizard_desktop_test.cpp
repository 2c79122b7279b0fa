// The broker wizard on a desktop, clicked and typed into through its X
// server: the chooser page, the browser program's window, stays over the
// wizard as a part of it; past it, the page stays hidden, and the set-up
// page's refusal of an address that is not https comes in front of the
// wizard with the keyboard and takes its answer from it.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include "input_play/system_input.h"
#include "input_play/system_input_qt.h"
#include "terminal/mainpanels/brokers/trade_setup_step.h"
#include "terminal/mainpanels/brokers/trade_wizard.h"
#include "testkit/support/desktop_windows.h"
#include "testkit/support/processes.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/ui_home.h"
#include "ui/dialogs.h"

namespace {

namespace fs = std::filesystem;

class BrokersWizardDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::uiApp(true);
        ASSERT_TRUE(plat::systemInput::throughDesktop()) << "not on a desktop";
        home_ = std::make_unique<testkit::UiHome>();
        const fs::path root = home_->root();
        ASSERT_TRUE(testkit::copyFromTestBin("pixmaps", root));
        ASSERT_TRUE(testkit::copyFromTestBin("sys/adio.html", root));
        fs::create_symlink(testkit::testBinFolder() / "Qv3W", root / "Qv3W");
        // No debugging port: several programs may run at once.
        std::ofstream(root / "sys" / "talvor.ini") << "[Qv3W]\nDebugPort=0\n";
        env_ = std::make_unique<testkit::ScopedEnv>("TALVOR_HOME", root.string());
        // The chooser page's first broker has an installer to download.
        const fs::path page = root / "sys" / "adio.html";
        std::ifstream in(page, std::ios::binary);
        std::string html((std::istreambuf_iterator<char>(in)), {});
        const std::string first = "['A', '安泽证券', '']";
        const std::size_t at = html.find(first);
        ASSERT_NE(at, std::string::npos);
        html.replace(at, first.size(), "['A', '安泽证券', 'https://127.0.0.1:1/setup/anze|bin/trade']");
        std::ofstream(page, std::ios::binary | std::ios::trunc) << html;
    }
    void TearDown() override {
        env_.reset();
        home_.reset();
    }
    static std::uint32_t xId(plat::Window& w) { return static_cast<std::uint32_t>(w.nativeWidget()->window()->winId()); }
    static void clickControl(plat::Window& host, const plat::Rect& r) {
        plat::systemInput::click(host, plat::Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }

    std::unique_ptr<testkit::UiHome> home_;
    std::unique_ptr<testkit::ScopedEnv> env_;
    testkit::DesktopWindows desk_;
};

TEST_F(BrokersWizardDesktopTest, TheRefusalOfAnHttpAddressIsInFrontWithTheKeyboardAndTakesItsAnswer) {
    brokers::CTradeWizard wizard;
    ASSERT_TRUE(wizard.Create());
    const auto pid = static_cast<std::uint32_t>(wizard.SelectStep().BrowserPid());
    ASSERT_GT(pid, 0u);
    // The chooser page shows over the wizard, owned by it.
    std::uint32_t page = 0;
    ASSERT_TRUE(testkit::pumpUntil(
        [&] {
            const auto shown = desk_.shownWindowsOf(pid);
            page = shown.size() == 1 ? shown[0] : 0;
            return page != 0 && wizard.SelectStep().PageLoads() > 0;
        },
        std::chrono::seconds(90)))
        << "the browser program did not show the chooser page";
    EXPECT_EQ(desk_.owner(page), xId(wizard));
    EXPECT_TRUE(desk_.above(page, xId(wizard)));

    clickControl(wizard, wizard.NextButton()->rect);
    ASSERT_TRUE(testkit::pumpUntil([&] { return wizard.ActivePage() == 1; }, std::chrono::seconds(60)));
    ASSERT_TRUE(testkit::pumpUntil([&] { return desk_.shownWindowsOf(pid).empty(); }))
        << "the chooser page stays over the set-up page";

    // The user's own address, not https.
    brokers::CTradeSetupStep& setup = wizard.SetupStep();
    clickControl(wizard, setup.AddressSwitch()->rect);
    ASSERT_TRUE(testkit::pumpUntil([&] { return setup.AddressEdit()->IsEnabled(); }))
        << "the address switch did not enable the address field";
    plat::systemInput::click(*setup.AddressEdit(), plat::Point{20, 8});
    ASSERT_TRUE(plat::systemInput::waitUntilFocused(*setup.AddressEdit()));
    plat::systemInput::typeText(*setup.AddressEdit(), L"http://127.0.0.1:1/setup");

    // While the refusal is up: it is the active window, over the wizard and
    // owned by it, and the chooser page stays hidden; Enter answers it. The
    // looks run from the box's own loop, as the user acts while it waits.
    bool seen = false;
    QTimer look;
    look.setInterval(50);
    QObject::connect(&look, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box || box == wizard.nativeWidget() || desk_.active() != box->winId()) return;
        look.stop();
        const auto boxId = static_cast<std::uint32_t>(box->winId());
        EXPECT_EQ(desk_.owner(boxId), xId(wizard));
        EXPECT_TRUE(desk_.above(boxId, xId(wizard)));
        // Given time to come back over the box, the page stays away.
        testkit::pumpUntil([] { return false; }, std::chrono::milliseconds(500));
        EXPECT_TRUE(desk_.shownWindowsOf(pid).empty()) << "the chooser page came back over the refusal";
        EXPECT_EQ(desk_.active(), boxId) << "the refusal lost the keyboard";
        seen = true;
        plat::systemInput::keyClick(Qt::Key_Return);
    });
    // A box that never takes the keyboard is closed at last, the test failed.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [&] {
        if (QWidget* box = QApplication::activeModalWidget(); box && box != wizard.nativeWidget()) box->close();
    });
    look.start();
    giveUp.start(20000);
    clickControl(wizard, wizard.NextButton()->rect);
    ASSERT_TRUE(testkit::pumpUntil([&] { return seen && !QApplication::activeModalWidget(); }, std::chrono::seconds(30)))
        << "the refusal did not take the keyboard, or was not answered";
    look.stop();
    giveUp.stop();
    EXPECT_EQ(wizard.ActivePage(), 1) << "refused, the wizard stays on the set-up page";
    EXPECT_TRUE(plat::systemInput::waitUntilActive(wizard));

    // Back on the chooser, its page shows again over the wizard.
    clickControl(wizard, wizard.BackButton()->rect);
    ASSERT_TRUE(testkit::pumpUntil([&] { return desk_.shownWindowsOf(pid).size() == 1; }));
    wizard.PressCancel();
}

}  // namespace
