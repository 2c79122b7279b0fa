// A browser pane's page asks the terminal for things: the user clicks the
// names, links and buttons of the pane's "今日行情" page (mouse events into
// the real engine, through its debugging port) and the main view opens the
// goods, selects the category, runs the indicator group, adds to the first
// user block or hands the text to the IM client.

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "content_factory.h"
#include "process_msg.h"
#include "qvnodepanel.h"
#include "standin/main_tab_standin.h"
#include "system/system.h"
#include "terminal/shell/main_frame.h"
#include "terminal/shell/shell_ids.h"
#include "testkit/httpd/browser_routes.h"
#include "testkit/httpd/http_server.h"
#include "testkit/support/debugged_page.h"
#include "testkit/support/processes.h"
#include "testkit/support/ui_home.h"
#include "text/text.h"
#include "ui/application.h"

namespace {

namespace fs = std::filesystem;

// The engine's debugging port, fixed before the engine of this test program
// first loads (whichever test loads it, maybe long after): a free port
// below the ephemeral range, which no test's outgoing connection takes
// meanwhile.
const int g_debugPort = [] {
    const int port = testkit::freeLoopbackPort();
    if (port) ::setenv("QTWEBENGINE_REMOTE_DEBUGGING", ("127.0.0.1:" + std::to_string(port)).c_str(), 0);
    return port;
}();

// The browser library as the program loads it and registers its pages,
// for the whole test program.
bool browserLibraryLoaded() {
    // Never unloaded: its classes stay registered until the program ends.
    static auto* library = [] {
        auto* loaded = new plat::sys::Library(testkit::testBinFolder() / "libQvBrowser.so");
        if (auto registerPages = loaded->function<void (*)()>("QvBrowserRegisterPages")) registerPages();
        return loaded;
    }();
    return library->loaded();
}

class ImClientWindow : public plat::Window {
public:
    ~ImClientWindow() override { destroy(); }
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == plat::WM_COPYDATA) {
            CRecvProcessMsg record(reinterpret_cast<const plat::CopyDataStruct*>(m.lparam));
            if (record.justdoit()) texts.push_back(record.getcontext());
            return 1;
        }
        return Window::handleMessage(m);
    }
    std::vector<std::wstring> texts;
};

class BrowserPaneRequestsTest : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::uiApp(true);
        home_ = std::make_unique<testkit::UiHome>();
        ASSERT_NE(g_debugPort, 0);
        ASSERT_TRUE(browserLibraryLoaded());
        routes_.addRoutes(server_);
        ASSERT_TRUE(server_.start());
    }
    void TearDown() override {
        frame_.reset();
        home_.reset();
    }

    void open() {
        CMainFrame::Hooks hooks;
        hooks.view.findCommodity = [](std::uint32_t market, const std::wstring& code) -> std::uint32_t {
            const std::map<std::pair<std::uint32_t, std::wstring>, std::uint32_t> goods = {
                {{1, L"000001"}, 1}, {{2, L"399001"}, 2}, {{2, L"399006"}, 3}};
            const auto found = goods.find({market, code});
            return found == goods.end() ? 0 : found->second;
        };
        hooks.view.openWebDialog = [this](const std::wstring& title, const std::wstring& address) {
            dialogs_.emplace_back(title, address);
        };
        hooks.view.invokeIndexGroup = [this](const std::string& group) { groups_.push_back(group); };
        hooks.view.blocks.blocksOf = [](std::uint32_t) { return std::vector<std::uint32_t>{}; };
        hooks.view.blocks.append = [this](std::uint32_t block, std::uint32_t goods) {
            appended_.emplace_back(block, goods);
            return 0;
        };
        hooks.view.blocks.blockName = [](std::uint32_t) { return std::wstring(L"自选股"); };
        auto tab = std::make_unique<standin::MainTabStandin>();
        tab_ = tab.get();
        frame_ = std::make_unique<CMainFrame>();
        ASSERT_TRUE(frame_->Create(plat::Rect{0, 0, 1280, 800}, std::move(tab), std::move(hooks)));
        frame_->show();
        ASSERT_TRUE(im_.create(nullptr, plat::Rect{0, 0, 10, 10}, plat::ws::Frameless));
        view()->dispatch(UM_IMREADY, static_cast<plat::WParam>(im_.handle()));
    }
    CTalvorView* view() const { return frame_->GetView(); }

    // The page "今日行情" in a browser pane of the view, as the command bar
    // opens an address.
    void showPage(const std::string& base) {
        QvContent* pane = qvpanel::createWebPage(plat::text::fromUtf8(base + testkit::BrowserRoutes::kPage));
        ASSERT_NE(pane, nullptr);
        pane->Create(view());
        view()->GetPage()->SetContent(pane);
        view()->GetPage()->SetRect(view()->clientRect());
        ASSERT_TRUE(page_.open(g_debugPort, testkit::BrowserRoutes::kPage));
        waitReady();
    }
    void waitReady() {
        ASSERT_TRUE(testkit::pumpUntil(
            [&] { return page_.evaluate("document.readyState + (window.qvbrowser ? ' bridged' : '')") == "complete bridged"; },
            std::chrono::seconds(60)));
    }

    testkit::HttpServer server_;
    testkit::BrowserRoutes routes_;
    std::unique_ptr<testkit::UiHome> home_;
    std::unique_ptr<CMainFrame> frame_;
    standin::MainTabStandin* tab_ = nullptr;
    ImClientWindow im_;
    std::vector<std::pair<std::wstring, std::wstring>> dialogs_;  // title, address
    std::vector<std::string> groups_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> appended_;
    testkit::DebuggedPage page_{[](const std::function<bool()>& done, std::chrono::milliseconds limit) {
        return testkit::pumpUntil(done, limit);
    }};
};

TEST_F(BrowserPaneRequestsTest, ClicksInThePanesPageReachTheTerminal) {
    open();
    showPage(server_.baseUrl());
    const struct Click {
        const char* selector;
        std::function<bool()> done;
    } clicks[] = {
        // A name opens its goods on the K-line page (page digit 1).
        {"#link", [&] { return tab_->record.changedStocks == std::vector<int>{1} && tab_->record.pageHints.back() == 1; }},
        {"#open-399006", [&] { return tab_->record.changedStocks == std::vector<int>{1, 3}; }},
        // A headline opens its page in the news dialog.
        {"#news",
         [&] {
             return dialogs_ == std::vector<std::pair<std::wstring, std::wstring>>{
                                    {L"新闻", plat::text::fromUtf8(server_.baseUrl()) + L"/news/1"}};
         }},
        {"#category", [&] { return tab_->record.categories == std::vector<std::pair<int, int>>{{1, 1}}; }},
        {"#category-text",
         [&] { return tab_->record.categories.size() == 2 && QvContent::GetShare().text1 == L"资金流向"; }},
        // The group as its JSON text, which the real group manager takes:
        // the first row's goods' 趋势组合.
        {"#index-group",
         [&] { return groups_.size() == 1 && groups_[0].find(plat::text::toGbk(L"\"趋势组合1\"")) != std::string::npos; }},
        {"#add-399001", [&] { return appended_.size() == 1 && appended_[0].second == 2 && view()->LastTip(); }},
        // A private-chat request for the IM client (its record names the
        // type "chat").
        {"#share", [&] { return im_.texts == std::vector<std::wstring>{L"{name:,username:expert,type:100}"}; }},
    };
    for (const Click& c : clicks) {
        SCOPED_TRACE(c.selector);
        ASSERT_TRUE(page_.click(c.selector));
        EXPECT_TRUE(testkit::pumpUntil(c.done, std::chrono::seconds(20)));
    }

    EXPECT_EQ(tab_->record.categories.back(), (std::pair{1, 2}));
    QvContent::SetShare(QvShare{});
}

TEST_F(BrowserPaneRequestsTest, APageOfAnotherOriginInThePaneIsNotHeard) {
    open();
    const std::string own = server_.baseUrl();
    showPage(own);
    // The same page under another host name is another origin.
    std::string elsewhere = own;
    elsewhere.replace(elsewhere.find("127.0.0.1"), 9, "localhost");
    page_.evaluate("location.href = '" + elsewhere + testkit::BrowserRoutes::kPage + "'; ''");
    ASSERT_TRUE(testkit::pumpUntil([&] { return page_.evaluate("location.host").rfind("localhost", 0) == 0; },
                                   std::chrono::seconds(30)));
    waitReady();
    ASSERT_TRUE(page_.click("#link"));
    ASSERT_TRUE(page_.click("#share"));
    // Back on the pane's own page a click is heard: calls are handled in
    // order, so the refused ones would have come first.
    page_.evaluate("location.href = '" + own + testkit::BrowserRoutes::kPage + "'; ''");
    ASSERT_TRUE(testkit::pumpUntil([&] { return page_.evaluate("location.host").rfind("127.0.0.1", 0) == 0; },
                                   std::chrono::seconds(30)));
    waitReady();
    // The pane learns of the page's address from the engine's own messages,
    // which may come after the page's script already runs; a click that
    // came too soon is refused, so the test clicks again until one is heard.
    const auto clickedUntil = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    do {
        ASSERT_TRUE(page_.click("#open-399001"));
    } while (!testkit::pumpUntil([&] { return !tab_->record.changedStocks.empty(); }, std::chrono::seconds(2)) &&
             std::chrono::steady_clock::now() < clickedUntil);
    ASSERT_FALSE(tab_->record.changedStocks.empty());
    // Only the own page's goods: the other origin's "#link" (goods 1) was not heard.
    for (const int goods : tab_->record.changedStocks) EXPECT_EQ(goods, 2);
    EXPECT_TRUE(im_.texts.empty());
}

}  // namespace
