// The status bar's tool box in the main frame, wired as the program wires
// it: its buttons post their commands and the view and the frame act on
// them; the "我的应用" button opens the pane with the real browser program
// on the local report server's application list at the main window's right
// edge, and closes it again; the pane hands web applications to the main
// tab under "我的应用中心→".

#include "toolbox/tool_box.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <signal.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "main_tab_controller.h"
#include "news/tests/newsbox_fixture.h"
#include "process_msg.h"
#include "service_fillers.h"
#include "system/ini_file.h"
#include "system/system.h"
#include "talvor_app.h"
#include "text/text.h"
#include "toolbox/toolbox_button.h"
#include "toolbox/work_box.h"
#include "ui/image.h"
#include "ui/ipc.h"
#include "ui/message_ids.h"
#include "ui/program_messages.h"
#include "ui/tests/app_state.h"
#include "ui/web/web_view.h"

namespace {

// The main tab as far as the tool box reaches it.
class ToolboxTabRecorder : public shell::MainTabController {
public:
    struct Item {
        std::string label, caption, address;
    };
    explicit ToolboxTabRecorder(std::vector<Item>& items) : items_(items) {}
    bool Create(plat::Window*, const shell::MainTabHost&) override { return true; }
    void MoveBand(const plat::Rect&) override {}
    void SetActive(bool) override {}
    void OnFunctionKey(int, int) override {}
    void OnF12() override {}
    void LoadFirstPage() override {}
    void StepBack() override {}
    void ResetMainTab() override {}
    void ChangeStock(int, int, int, int) override {}
    bool ChangeStockID(int, int, int) override { return true; }
    void SelectCategory(int, int) override {}
    void SelfBlocksChanged() override {}
    int OpenToolBoxItem(const std::string& label, const std::string& caption, const std::string& address) override {
        items_.push_back({label, caption, address});
        return 0;
    }

private:
    std::vector<Item>& items_;
};

class ToolBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.started());
        // The browser program reads the binary's installation: no debugging
        // port while several programs may run.
        // The pane starts it from the program folder.
        if (const char* home = std::getenv("TALVOR_HOME")) {
            const std::filesystem::path folder(home);
            plat::sys::writePrivateProfileString(L"Qv3W", L"DebugPort", L"0", folder / "sys" / "talvor.ini");
            std::error_code ec;
            if (!std::filesystem::is_symlink(folder / "Qv3W", ec))
                std::filesystem::create_symlink(std::filesystem::path(std::getenv("TALVOR_TEST_BIN")) / "Qv3W",
                                                folder / "Qv3W", ec);
        }
    }
    void TearDown() override { frame_ = nullptr; }

    // The frame with the hooks the program's main panels fill, and
    // recordings of what the view and the frame were asked to do.
    void open() {
        shell::CTalvorApp::Services services;
        mainpanels::fillServices(services);
        shell::CMainFrame::Hooks hooks = services.frame;
        hooks.view.startProcess = [this](const std::vector<std::string>& argv) {
            started.push_back(argv);
            return true;
        };
        hooks.view.imClientCount = [] { return 0; };
        hooks.indexManagerDialog = [this] { ++indexManagers; };
        hooks.explorationDialog = [this]() -> std::optional<std::pair<bool, std::wstring>> {
            ++explorations;
            return std::nullopt;
        };
        frame_ = &home_.openFrame(std::move(hooks));
        box_ = home_.statusContent<QvTBox>();
    }
    // The frame made with a recording main tab.
    void openWithTab() {
        shell::CTalvorApp::Services services;
        mainpanels::fillServices(services);
        frame_ = nullptr;
        auto frame = std::make_unique<shell::CMainFrame>();
        services.frame.view.openWebDialog = [this](const std::wstring& w, const std::wstring& u) {
            home_.webDialogs.emplace_back(w, u);
        };
        ASSERT_TRUE(frame->Create(plat::Rect{0, 0, 1280, 800}, std::make_unique<ToolboxTabRecorder>(tabItems),
                                  services.frame));
        frame->show();
        owned_ = std::move(frame);
        frame_ = owned_.get();
        box_ = nullptr;
        for (QvNode* leaf : frame_->GetStatusBar()->GetPage()->GetLeafNodes())
            if (auto* b = dynamic_cast<QvTBox*>(leaf->GetContent())) box_ = b;
    }
    // The pane as the user sees it: the browser program's window lies over
    // it, and a window of another program cannot be grabbed, so the same
    // page is drawn by the same engine in this process at that place.
    void shootPane(QvWorkBox& pane, const plat::Rect& target) {
        plat::WebView page;
        ASSERT_TRUE(page.create(pane, 1, pane.clientRect()));
        page.navigate(plat::text::fromUtf8(home_.server().baseUrl() + testkit::StatusNewsRoutes::kApps));
        plat::Image drawn;
        ASSERT_TRUE(testkit::pumpUntil(
            [&] {
                if (page.isLoading() || page.title() != L"我的应用") return false;
                drawn = page.grabPage();
                // Drawn once the list's title band shows.
                return !drawn.isNull() && drawn.pixelColor(2, 5) == plat::rgb(31, 38, 50);
            },
            std::chrono::seconds(60)));
        const plat::Rect main = frame_->windowRect();
        plat::Image shot = frame_->grab();
        {
            plat::Canvas dc(shot);
            dc.drawImage(pane.grab(), target.left - main.left, target.top - main.top);
            dc.drawImage(drawn, target.left - main.left, target.top - main.top);
        }
        const plat::Rect bar = frame_->GetStatusBar()->geometryInParent();
        shot.copy(plat::Rect{target.left - main.left, target.top - main.top, main.width(), bar.bottom})
            .save(MAINPANELS_SHOT_DIR "toolbox_pane.png");
    }
    static plat::Rect paneTarget(const plat::Rect& main) {
        return plat::Rect{main.right - QvWorkBox::kWidth, main.top + 79, main.right, main.bottom - 57};
    }

    newsbox_test::NewsboxHome home_;
    shell::CMainFrame* frame_ = nullptr;
    std::unique_ptr<shell::CMainFrame> owned_;
    QvTBox* box_ = nullptr;
    std::vector<std::vector<std::string>> started;
    std::vector<ToolboxTabRecorder::Item> tabItems;
    int indexManagers = 0;
    int explorations = 0;
};

TEST(WorkboxSlide, UnrollsInFifthsOfItsHeightAndRollsUpTheSameWay) {
    // A main window at (0, 0)-(1280, 1000): the pane's target.
    const plat::Rect target{1008, 79, 1280, 943};
    std::vector<int> opening;
    plat::Rect window{1008, 79, 1280, 80};
    bool visible = false;
    for (int i = 0; i < 10; ++i) {
        const toolbox::WorkboxSlideStep step = toolbox::workboxSlideStep(target, window, visible, true);
        opening.push_back(step.bottom - target.top);
        window.bottom = step.bottom;
        visible = true;
        if (step.done) break;
    }
    EXPECT_EQ(opening, (std::vector<int>{172, 344, 516, 688, 860, 864}));
    std::vector<int> closing;
    for (int i = 0; i < 10; ++i) {
        const toolbox::WorkboxSlideStep step = toolbox::workboxSlideStep(target, window, true, false);
        if (step.done) break;
        closing.push_back(step.bottom - target.top);
        window.bottom = step.bottom;
    }
    EXPECT_EQ(closing, (std::vector<int>{692, 520, 348, 176, 4}));
    // A pane too low for fifths still ends its slide.
    const toolbox::WorkboxSlideStep low = toolbox::workboxSlideStep(plat::Rect{0, 10, 272, 13}, plat::Rect{0, 10, 272, 12}, true, true);
    EXPECT_EQ(low.bottom, 13);
    EXPECT_TRUE(low.done);
}

TEST_F(ToolBoxTest, SixPictureButtonsInARowPostTheirCommandsToTheMainWindow) {
    open();
    ASSERT_NE(box_, nullptr);
    EXPECT_EQ(QvTBox::Current(), box_);
    int x = box_->get_Rect().left;
    int widths = 0;
    for (std::size_t i = 0; i < toolbox::kToolboxButtons.size(); ++i) {
        toolbox::ToolboxButton* b = box_->Button(i);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->Width(), 26) << "button " << i << " has its picture";
        EXPECT_EQ(b->geometryInParent().left, x) << i;
        EXPECT_EQ(b->geometryInParent().top, box_->get_Rect().top - 1) << i;
        EXPECT_EQ(b->geometryInParent().bottom, box_->get_Rect().bottom) << i;
        x += b->Width() + toolbox::kToolboxGap;
        widths += b->Width();
    }
    EXPECT_EQ(box_->GetFixedWidth(), widths + 10);

    const std::string base = home_.server().baseUrl();
    struct Row {
        std::size_t button;
        std::function<bool()> acted;
    };
    const std::vector<Row> rows = {
        {0, [&] { return !started.empty() && started.back()[0].ends_with("QirvoIMClient"); }},
        {2,
         [&] {
             return !home_.webDialogs.empty() && home_.webDialogs.back().first == L"Qirvo视频" &&
                    plat::text::toUtf8(home_.webDialogs.back().second) == base + "/web/tv.html";
         }},
        {3, [&] { return indexManagers == 1; }},
        {4, [&] { return explorations == 1; }},
    };
    for (const Row& row : rows) {
        box_->Button(row.button)->Click();
        EXPECT_TRUE(testkit::pumpUntil(row.acted)) << "button " << row.button << " had no effect";
    }
}

TEST_F(ToolBoxTest, TheAppsButtonOpensThePaneAtTheRightEdgeWithTheBrowserProgramAndClosesIt) {
    openWithTab();
    ASSERT_NE(box_, nullptr);
    toolbox::ToolboxButton* apps = box_->Button(5);
    apps->Click();
    ASSERT_TRUE(testkit::pumpUntil([] { return QvWorkBox::Exists() && QvWorkBox::GetInstance().BrowserProcess() > 0; }))
        << "no browser program was started";
    QvWorkBox& pane = QvWorkBox::GetInstance();
    const plat::Rect target = paneTarget(frame_->windowRect());
    EXPECT_EQ(pane.TargetRect(), target);
    ASSERT_TRUE(testkit::pumpUntil([&] { return pane.isVisible() && pane.windowRect() == target; },
                                   std::chrono::seconds(120)))
        << "the pane did not open: browser window " << pane.BrowserWindow() << ", visible " << pane.isVisible() << " "
        << pane.windowRect().left << "," << pane.windowRect().top << "," << pane.windowRect().right << ","
        << pane.windowRect().bottom << " requests " << [&] {
               std::string paths;
               for (const testkit::HttpRequest& r : home_.server().requests()) paths += r.path + " ";
               return paths;
           }();
    EXPECT_NE(pane.BrowserWindow(), 0u);
    EXPECT_EQ(static_cast<int>(pane.BrowserWindow() >> 32), pane.BrowserProcess());
    EXPECT_TRUE(apps->IsChecked());
    bool listAsked = false;
    for (const testkit::HttpRequest& r : home_.server().requests()) listAsked |= r.path == testkit::StatusNewsRoutes::kApps;
    EXPECT_TRUE(listAsked) << "the browser program did not load the application list";

    shootPane(pane, target);

    // A request that does not come from the pane's own browser program is
    // not heard; the page's own request opens the application in the main
    // tab and closes the pane.
    CSendProcessMsg foreign(3, 0, L"行情#http://127.0.0.1/x", L"1");
    foreign.sendmsg(pane.handle(), frame_->handle());
    EXPECT_TRUE(tabItems.empty());
    ASSERT_TRUE(testkit::pumpUntil([&] { return pane.IsReady(); }));
    // Another page load reported while the pane is open leaves it ready, so
    // the close that page's request asks for is not lost.
    pane.dispatch(WM_3WLOADFANISH);
    EXPECT_TRUE(pane.IsReady()) << "a page load restarted the pane's guard";
    const std::string opening = home_.server().baseUrl() + testkit::StatusNewsRoutes::kAppsOpening;
    CSendProcessMsg load(0, 0, plat::text::fromUtf8(opening), L"");
    load.sendmsg(pane.BrowserWindow(), pane.handle());
    ASSERT_TRUE(testkit::pumpUntil([&] { return !tabItems.empty(); }, std::chrono::seconds(60)))
        << "the page's request did not reach the main tab";
    EXPECT_EQ(plat::text::fromGbk(tabItems[0].label), L"我的应用中心→龙虎榜");
    EXPECT_EQ(plat::text::fromGbk(tabItems[0].caption), L"龙虎榜");
    EXPECT_EQ(tabItems[0].address, home_.server().baseUrl() + "/client/app/toplist.html");
    ASSERT_TRUE(testkit::pumpUntil([&] { return !pane.isVisible(); }, std::chrono::seconds(90)));
    EXPECT_FALSE(apps->IsChecked());
    // A page load reported after the request closed the pane does not open it again.
    ASSERT_TRUE(testkit::pumpUntil([&] { return pane.IsReady(); }));
    pane.dispatch(WM_3WLOADFANISH);
    EXPECT_FALSE(pane.IsShowing()) << "a page load reopened the closed pane";

    // Open again; two clicks in a row: the second comes within the 200 ms
    // guard of the first slide and is ignored, and the pane closes.
    ASSERT_TRUE(testkit::pumpUntil([&] { return pane.IsReady(); }));
    apps->Click();
    ASSERT_TRUE(testkit::pumpUntil([&] { return pane.isVisible() && pane.windowRect() == target && pane.IsReady(); },
                                   std::chrono::seconds(120)));
    const auto appsCommand = [&] { frame_->dispatch(plat::WM_COMMAND, plat::makeWParam(32830, 0), 0); };
    appsCommand();
    EXPECT_FALSE(pane.IsReady());
    appsCommand();
    EXPECT_FALSE(pane.IsShowing()) << "the second click within the guard changed the slide";
    ASSERT_TRUE(testkit::pumpUntil([&] { return !pane.isVisible(); }, std::chrono::seconds(90)));
    EXPECT_FALSE(apps->IsChecked());

    // Hidden for 3 seconds, the pane closes its browser program.
    const plat::Handle browser = pane.BrowserWindow();
    ASSERT_NE(browser, 0u);
    ASSERT_TRUE(testkit::pumpUntil([&] { return pane.BrowserWindow() == 0 && !plat::isWindow(browser); },
                                   std::chrono::seconds(30)))
        << "the hidden pane's browser program was not closed";

    // A web application named by the program opens as a main-tab item.
    pane.OpenToolBoxPage(L"帮助", L"http://127.0.0.1/help/");
    ASSERT_EQ(tabItems.size(), 2u);
    EXPECT_EQ(plat::text::fromGbk(tabItems[1].label), L"我的应用中心→帮助");
    EXPECT_EQ(tabItems[1].address, "http://127.0.0.1/help/");
    EXPECT_FALSE(pane.isVisible());

    // The tool box goes with the frame, and the pane and its program with it.
    const int program = pane.BrowserProcess();
    owned_.reset();
    frame_ = nullptr;
    EXPECT_FALSE(QvWorkBox::Exists());
    EXPECT_EQ(QvTBox::Current(), nullptr);
    EXPECT_TRUE(testkit::waitFor([&] { return ::kill(program, 0) != 0; }, std::chrono::seconds(90)));
}

// A stop that comes just after the button started the browser program, its
// window not yet announced, closes the program as a stop signal does: it
// ends by itself, and its socket goes with it.
TEST_F(ToolBoxTest, AStopJustAfterTheAppsButtonClosesTheBrowserProgramItHasNotHeardFrom) {
    openWithTab();
    ASSERT_NE(box_, nullptr);
    box_->Button(5)->Click();
    ASSERT_TRUE(testkit::pumpUntil([] { return QvWorkBox::Exists() && QvWorkBox::GetInstance().BrowserProcess() > 0; }))
        << "no browser program was started";
    QvWorkBox& pane = QvWorkBox::GetInstance();
    const int program = pane.BrowserProcess();
    const std::filesystem::path socket = plat::sys::runtimeFolder() / ("plat-" + std::to_string(program) + ".sock");
    // Up far enough to serve its socket; no events run here, so the pane has
    // not read the window it may announce meanwhile.
    ASSERT_TRUE(testkit::waitFor([&] { return std::filesystem::exists(socket); }, std::chrono::seconds(120)))
        << "the browser program did not come up";
    ASSERT_EQ(pane.BrowserWindow(), 0u);
    pane.EndBrowsers();
    EXPECT_EQ(pane.BrowserExitCode(), 0) << "the browser program was not closed but ended";
    EXPECT_FALSE(std::filesystem::exists(socket)) << socket << " was left behind";
    owned_.reset();
    frame_ = nullptr;
    EXPECT_FALSE(QvWorkBox::Exists());
}

// The focus moving to another application hides the open pane at once, as
// the window system tells the terminal; the pane's own browser program is
// another application to the window system, and its holding the focus keeps
// the pane open.
TEST_F(ToolBoxTest, ThePaneHidesAtOnceWhenAnotherApplicationTakesTheFocus) {
    openWithTab();
    ASSERT_NE(box_, nullptr);
    struct Refocus {
        ~Refocus() { plat::test::tellApplicationState(true); }
    } refocus;
    toolbox::ToolboxButton* apps = box_->Button(5);
    const plat::Rect target = paneTarget(frame_->windowRect());
    const auto openPane = [&](bool browserInFront) {
        apps->Click();
        ASSERT_TRUE(testkit::pumpUntil([] { return QvWorkBox::Exists(); }));
        QvWorkBox& pane = QvWorkBox::GetInstance();
        ASSERT_TRUE(testkit::pumpUntil([&] { return pane.isVisible() && pane.windowRect() == target && pane.IsReady(); },
                                       std::chrono::seconds(120)))
            << "the pane did not open";
        ASSERT_TRUE(apps->IsChecked());
        if (browserInFront) {
            ASSERT_TRUE(testkit::pumpUntil([&] { return pane.BrowserHasFocus(); }, std::chrono::seconds(30)))
                << "the browser program's window did not come to the front";
        }
    };
    // The pane has looked at the focus since `looks`: what it does about the
    // move it has done.
    const auto settle = [](int looks) {
        ASSERT_TRUE(testkit::pumpUntil([looks] { return QvWorkBox::GetInstance().FocusLooks() > looks; },
                                       std::chrono::seconds(30)))
            << "the pane did not look at the focus";
    };

    ASSERT_NO_FATAL_FAILURE(openPane(true));
    QvWorkBox& pane = QvWorkBox::GetInstance();
    // The terminal loses the focus to the pane's browser program: it stays.
    int looks = pane.FocusLooks();
    plat::test::tellApplicationState(false);
    ASSERT_NO_FATAL_FAILURE(settle(looks));
    EXPECT_TRUE(pane.isVisible());
    EXPECT_TRUE(apps->IsChecked());
    // The browser program's window loses it too: another application holds
    // it now. The pane hides at once, without a slide, and its button is
    // released; hidden for 3 seconds, it closes its browser program.
    const plat::Handle browser = pane.BrowserWindow();
    ASSERT_TRUE(plat::ipc::hideWindow(browser));
    ASSERT_TRUE(testkit::pumpUntil([&] { return !pane.isVisible(); }, std::chrono::seconds(30)));
    EXPECT_EQ(pane.windowRect(), target) << "the pane rolled up instead of hiding at once";
    EXPECT_FALSE(pane.IsShowing());
    EXPECT_FALSE(apps->IsChecked());
    ASSERT_TRUE(testkit::pumpUntil([&] { return pane.BrowserWindow() == 0 && !plat::isWindow(browser); },
                                   std::chrono::seconds(30)))
        << "the hidden pane's browser program was not closed";

    // The other order: with the terminal holding the focus the browser
    // program's window may go (the pane stays); then another application
    // takes the terminal's focus and the pane hides.
    plat::test::tellApplicationState(true);
    ASSERT_NO_FATAL_FAILURE(openPane(true));
    looks = pane.FocusLooks();
    ASSERT_TRUE(plat::ipc::hideWindow(pane.BrowserWindow()));
    ASSERT_TRUE(testkit::pumpUntil([&] { return !pane.BrowserHasFocus(); }, std::chrono::seconds(30)));
    ASSERT_NO_FATAL_FAILURE(settle(looks));
    EXPECT_TRUE(pane.isVisible());
    plat::test::tellApplicationState(false);
    ASSERT_TRUE(testkit::pumpUntil([&] { return !pane.isVisible(); }, std::chrono::seconds(30)));
    EXPECT_FALSE(apps->IsChecked());
    // A terminal that takes the focus back leaves the pane closed; the
    // button opens it again.
    plat::test::tellApplicationState(true);
    // The pane was told at once; what it made of it has run.
    ASSERT_TRUE(testkit::pumpPosted());
    EXPECT_FALSE(pane.isVisible());
    ASSERT_TRUE(pane.IsReady());
    ASSERT_NO_FATAL_FAILURE(openPane(false));
}

}  // namespace
