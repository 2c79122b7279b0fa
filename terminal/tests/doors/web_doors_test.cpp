// The terminal's web doors as the program puts it together (the frame, the
// main tab's script, the tool box, the browser panes' library from the
// composition root) on a seeded installation whose web hosts are a local
// HTTP host: each door opened by the user's click, or by the message
// another program or a chart panel sends, shows its page in a web pane of
// the page shown (the page's title and address, loaded from the host).

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cef_content.h"
#include "chart/contents/indicator_menu/menu_component.h"
#include "data_api.h"
#include "explain_dialog.h"
#include "graph_setting.h"
#include "host_window.h"
#include "info_dialog.h"
#include "input_play/system_input.h"
#include "k_content.h"
#include "owned_messages.h"
#include "process_msg.h"
#include "quantcore/data/formula_settings.h"
#include "quote_status_mgr.h"
#include "qvnodepanel.h"
#include "qvutility.h"
#include "single_stock_content.h"
#include "single_stock_view.h"
#include "system/ini_file.h"
#include "terminal/app/composition_root.h"
#include "terminal/lua/lua_scripts.h"
#include "terminal/mainpanels/maintab/main_tab_shell_controller.h"
#include "terminal/mainpanels/maintab/main_tab_strip.h"
#include "terminal/mainpanels/tabstrip/main_tab_ctrl.h"
#include "terminal/mainpanels/toolbox/tool_box.h"
#include "terminal/mainpanels/toolbox/toolbox_button.h"
#include "terminal/mainpanels/toolbox/work_box.h"
#include "terminal/shell/main_frame.h"
#include "terminal/shell/shell_ids.h"
#include "terminal/shell/talvor_app.h"
#include "terminal/shell/web_dialogs.h"
#include "terminal/tests/composed_terminal_home.h"
#include "testkit/httpd/browser_routes.h"
#include "testkit/httpd/http_server.h"
#include "testkit/httpd/index_group_routes.h"
#include "testkit/httpd/panel_info_routes.h"
#include "testkit/httpd/status_news_routes.h"
#include "testkit/httpd/web_door_routes.h"
#include "testkit/support/feedhost_session.h"
#include "testkit/support/processes.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/ui_home.h"
#include "testkit/support/wait_for.h"
#include "testkit/support/web_pane.h"
#include "text/text.h"
#include "theme.h"
#include "time_chart_content.h"
#include "title_group_mgr.h"
#include "ui/desktop.h"
#include "ui/image.h"
#include "ui/message.h"
#include "ui/web/web_view.h"
#include "ui/window.h"
#include "view_messages.h"
#include "xe_scroll_bar.h"

namespace {

namespace fs = std::filesystem;
using testkit::WebDoorRoutes;

// The goods the 个股 tab's pages open on.
constexpr std::uint32_t kShanghaiIndex = 1000001;

// The program's libraries, loaded once for the binary and kept to its end;
// the browser panes' library first, before the application object.
talvor::ProgramLibraries& doorLibraries() {
    static talvor::ProgramLibraries& libraries = []() -> talvor::ProgramLibraries& {
        auto* loaded = new talvor::ProgramLibraries;
        talvor::LoadBrowserLibrary(*loaded, testkit::testBinFolder());
        talvor::LoadContentLibraries(*loaded, testkit::testBinFolder());
        return *loaded;
    }();
    return libraries;
}

std::string doorRead(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The information pages of the quote panel's title links, one host for the
// binary.
struct DoorInfoHost {
    testkit::HttpServer server;
    testkit::PanelInfoRoutes routes;
    DoorInfoHost() {
        routes.addRoutes(server);
        server.start();
    }
};
DoorInfoHost& doorInfoHost() {
    static DoorInfoHost host;
    return host;
}

// The charts' settings and title links are the process's, read from the
// installation the first chart finds: one installation for the binary,
// whose links name the binary's information host, as the installed ones
// name the information service.
void bindDoorChartSettings(const fs::path& home) {
    static const bool bound = [] {
        const fs::path folder = testkit::testFolders().root / "door-chart-settings";
        if (!testkit::copyFromTestBin("sys/title_url.xml", folder)) return false;
        std::string links = doorRead(folder / "sys" / "title_url.xml");
        const std::string shipped = "http://f10.talvor.cn", base = doorInfoHost().server.baseUrl();
        for (auto at = links.find(shipped); at != std::string::npos;
             at = links.find(shipped, at + base.size()))
            links.replace(at, shipped.size(), base);
        std::ofstream(folder / "sys" / "title_url.xml", std::ios::binary | std::ios::trunc) << links;
        CQvPathMgr::Instance().SetRootPath(folder.string());
        CGraphSetting::instance();
        return true;
    }();
    ASSERT_TRUE(bound);
    CQvPathMgr::Instance().SetRootPath(home.string());
}

// Another program's window (the IM client's main window).
class PeerWindow : public plat::Window {
public:
    ~PeerWindow() override { destroy(); }
};

class WebDoorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        doorLibraries();
        ASSERT_NO_FATAL_FAILURE(terminal_.open("talvor-doors"));
        home_ = terminal_.home();

        // The web hosts of the installation: the local host.
        browser_.addRoutes(http_);
        news_.addRoutes(http_);
        WebDoorRoutes::addRoutes(http_);
        indexGroups_.addRoutes(http_);
        ASSERT_TRUE(http_.start());
        base_ = http_.baseUrl();
        const fs::path ini = home_ / "sys" / "talvor.ini";
        for (const auto& [key, value] : std::vector<std::pair<std::wstring, std::string>>{
                 {L"news_host", base_}, {L"web_host", base_}, {L"blog_host", base_ + WebDoorRoutes::kBlog}})
            ASSERT_TRUE(plat::sys::writePrivateProfileString(L"Terminal", key, plat::text::fromUtf8(value), ini));
        ASSERT_TRUE(plat::sys::writePrivateProfileString(L"FinanceServices", L"report_url",
                                                         plat::text::fromUtf8(base_), ini));
        // The K-line's indicator menu asks the index service for its groups.
        savedFormulaSettings_ = quantcore::data::formulaSettings();
        quantcore::data::FormulaSettings settings = savedFormulaSettings_;
        settings.index_service_address = base_;
        quantcore::data::setFormulaSettings(settings);
        // The 资讯 tab's pages name the news host, 我的应用's the report host,
        // as the installation does.
        for (const auto& [name, shipped] : std::vector<std::pair<std::string, std::string>>{
                 {"news.pag", "http://news.talvor.cn"},
                 {"notice.pag", "http://news.talvor.cn"},
                 {"apps.pag", "http://report.talvor.cn"}}) {
            const fs::path page = home_ / "QvPage" / "1280" / name;
            std::string text = doorRead(page);
            const auto at = text.find(shipped);
            ASSERT_NE(at, std::string::npos) << name << " names no page of " << shipped;
            text.replace(at, shipped.size(), base_);
            std::ofstream(page, std::ios::binary | std::ios::trunc) << text;
        }

        // The K-line's menu rows and the quote panel's form, as installed.
        for (const char* f : {"sys/kmenu_component.xml", "sys/PinZhongXinXi.dat"})
            ASSERT_TRUE(testkit::copyFromTestBin(f, home_)) << f;
        ASSERT_NO_FATAL_FAILURE(bindDoorChartSettings(home_));

        talvor::FillServices(services_, doorLibraries(), webDialogs_, home_);

        ASSERT_NO_FATAL_FAILURE(terminal_.openFrame(services_, frame_));
        frame_->GetView()->OnInitialUpdate();
        ASSERT_TRUE(testkit::pumpUntil([&] { return page() != nullptr && QvTBox::Current() != nullptr; },
                                       std::chrono::seconds(30)));
    }
    void TearDown() override {
        frame_.reset();
        quantcore::data::setFormulaSettings(savedFormulaSettings_);
        http_.stop();
        terminal_.close();
    }

    QvNodePanel* page() { return frame_->GetView()->GetPage(); }
    template <class T>
    T* doorContent() {
        return testkit::findContent<T>(page());
    }
    ui::CTalvorMainTabCtrl& strip() {
        auto* tab = dynamic_cast<maintab::MainTabShellController*>(frame_->GetTab());
        EXPECT_NE(tab, nullptr);
        return tab->Strip().Window();
    }

    // Waits for a web pane of the page shown to have loaded the host's
    // page at `path` with `title`; what it shows otherwise.
    ::testing::AssertionResult showsPage(const std::string& path, const std::string& title) {
        const std::string address = base_ + path;
        const testkit::WebPaneSeen seen = testkit::waitForWebPage(
            [this] { return page(); }, address, plat::text::fromUtf8(title), std::chrono::seconds(60));
        if (seen.shown) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "no web pane shows " << address << " (" << title << "); it shows " << seen.what();
    }

    std::wstring shownLabel() {
        const ui::CTabItem* item = strip().GetUncategorisedItem();
        return item ? item->text : std::wstring();
    }

    // 个股 → K线图, which opens on the Shanghai index.
    CK_Content* openKLine() {
        const ui::CTabCategory* shares = strip().FindCategory(2);
        EXPECT_NE(shares, nullptr);
        if (!shares) return nullptr;
        plat::systemInput::click(strip(), shares->rect.center());
        const ui::CTabItem* kline = strip().FindItem(2, 1);
        EXPECT_NE(kline, nullptr);
        if (!kline) return nullptr;
        plat::systemInput::click(strip(), kline->rect.center());
        const bool shown = testkit::pumpUntil(
            [&] {
                CK_Content* k = doorContent<CK_Content>();
                return k && k->get_currentCommodity() && k->get_currentCommodity()->id == kShanghaiIndex;
            },
            std::chrono::seconds(30));
        EXPECT_TRUE(shown) << "the K-line does not show the Shanghai index";
        return shown ? doorContent<CK_Content>() : nullptr;
    }

    void clickToolBoxButton(const std::wstring& caption) {
        QvTBox* box = QvTBox::Current();
        ASSERT_NE(box, nullptr);
        for (std::size_t i = 0; i < toolbox::kToolboxButtons.size(); ++i)
            if (toolbox::ToolboxButton* button = box->Button(i); button && button->Caption() == caption) {
                plat::systemInput::click(*button, button->clientRect().center());
                return;
            }
        FAIL() << "the tool box has no button " << plat::text::toUtf8(caption);
    }

    ComposedTerminalHome terminal_;
    fs::path home_;
    testkit::HttpServer http_;
    testkit::BrowserRoutes browser_;
    testkit::StatusNewsRoutes news_;
    // The index service's groups of the share tabs' goods, the Shanghai
    // index, as the demo serves every goods'.
    testkit::IndexGroupRoutes indexGroups_{{{kShanghaiIndex, testkit::IndexGroupRoutes::fromIndicators(
                                                                 kShanghaiIndex, testkit::IndexGroupRoutes::servedIndicators())}}};
    quantcore::data::FormulaSettings savedFormulaSettings_;
    std::string base_;
    shell::CTalvorApp::Services services_;
    shell::ViewWebDialogs webDialogs_;
    std::unique_ptr<shell::CMainFrame> frame_;
};

// Each door of the tool-box tab: what the user clicks or another program
// sends, and the page and the tab's label it shows.
TEST_F(WebDoorsTest, EachToolBoxDoorShowsItsPageInTheApplicationsTab) {
    PeerWindow im;
    ASSERT_TRUE(im.create(nullptr, plat::Rect::fromSize(0, 0, 10, 10), 0));
    const plat::Handle view = frame_->GetView()->handle();
    struct Door {
        const char* name;
        std::function<void()> open;
        std::string path;
        const char* title;
        std::wstring label;
    };
    const std::vector<Door> doors = {
        {"the tool box's 新闻", [&] { clickToolBoxButton(L"新闻"); }, WebDoorRoutes::kNews, WebDoorRoutes::kNewsTitle,
         L"我的应用中心→财经要闻"},
        {"the window button ?", [&] { plat::systemInput::click(strip(), strip().helpButton->rect.center()); },
         WebDoorRoutes::kHelp, WebDoorRoutes::kHelpTitle, L"我的应用中心→帮助"},
        {"the window button 建议", [&] { plat::systemInput::click(strip(), strip().suggestButton->rect.center()); },
         WebDoorRoutes::kFeedback, WebDoorRoutes::kFeedbackTitle, L"我的应用中心→意见反馈"},
        {"the IM client's 微博", [&] { plat::post(view, UM_IMOPENBLOG, 0, 0); },
         std::string(WebDoorRoutes::kBlog) + "/home.html", WebDoorRoutes::kBlogTitle, L"我的应用中心→微博"},
        {"the IM client's 新闻", [&] { plat::post(view, UM_IMOPENNEWS, 0, 0); }, WebDoorRoutes::kNews,
         WebDoorRoutes::kNewsTitle, L"我的应用中心→财经要闻"},
        {"the IM client's record 13 (a user's microblog)",
         [&] {
             // The client's announcement is handled before its record arrives.
             plat::post(view, UM_IMREADY, static_cast<plat::WParam>(im.handle()), 0);
             ASSERT_TRUE(testkit::pumpPosted());
             CSendProcessMsg(13, 0, L"demo#演示用户#1024", L"").sendmsg(view, im.handle());
         },
         std::string(WebDoorRoutes::kBlog) + "/1024", WebDoorRoutes::kBlogTitle, L"我的应用中心→微博"},
        {"a chart panel's page request (45614)",
         [&] {
             qvpanel::PostOwnedText(view, UM_SHOWHTMLDLG,
                                    L"个股资讯#" + plat::text::fromUtf8(base_ + WebDoorRoutes::kStockNews), 0);
         },
         WebDoorRoutes::kStockNews, WebDoorRoutes::kStockNewsTitle, L"我的应用中心→个股资讯"},
    };
    for (const Door& door : doors) {
        SCOPED_TRACE(door.name);
        door.open();
        EXPECT_TRUE(showsPage(door.path, door.title));
        EXPECT_EQ(plat::text::toUtf8(shownLabel()), plat::text::toUtf8(door.label));
    }
}

// The 资讯 tab's two items each show their page from the news host.
TEST_F(WebDoorsTest, TheNewsTabShowsItsTwoPages) {
    const ui::CTabCategory* news = strip().FindCategory(5);
    ASSERT_NE(news, nullptr);
    ASSERT_EQ(plat::text::toUtf8(news->text), "资讯");
    plat::systemInput::click(strip(), news->rect.center());
    EXPECT_TRUE(showsPage(WebDoorRoutes::kNews, WebDoorRoutes::kNewsTitle));
    const ui::CTabItem* notices = strip().FindItem(5, 2);
    ASSERT_NE(notices, nullptr);
    plat::systemInput::click(strip(), notices->rect.center());
    EXPECT_TRUE(showsPage(WebDoorRoutes::kNotices, WebDoorRoutes::kNoticesTitle));
}

// 我的应用 → 应用中心 shows the report host's application list (it was a
// blank pane that named no page).
TEST_F(WebDoorsTest, TheApplicationCentreShowsTheApplicationList) {
    const ui::CTabCategory* apps = strip().FindCategory(8);
    ASSERT_NE(apps, nullptr);
    ASSERT_EQ(plat::text::toUtf8(apps->text), "我的应用");
    plat::systemInput::click(strip(), apps->rect.center());
    EXPECT_TRUE(showsPage(testkit::StatusNewsRoutes::kApps, "我的应用"));
    EXPECT_TRUE(frame_->grab().save(TERMINAL_SHOT_DIR "terminal_doors_application_centre.png"));
}

// F11 opens the 我的应用 pane at the window's right edge, and the browser
// program's page of the application list shows in it: on the desktop, where
// a window of another program shows, the screen there is the list's, not
// the pane's own dark fill.
TEST_F(WebDoorsTest, F11OpensThePaneWithTheApplicationListShowingInIt) {
    if (!plat::systemInput::throughDesktop()) {
        GTEST_SKIP() << "another program's window shows only on a desktop";
    }
    // The pane starts the browser program from the program folder.
    std::error_code ec;
    fs::create_symlink(testkit::testBinFolder() / "Qv3W", home_ / "Qv3W", ec);
    ASSERT_TRUE(
        plat::sys::writePrivateProfileString(L"Qv3W", L"DebugPort", L"0", home_ / "sys" / "talvor.ini"));
    ASSERT_TRUE(plat::systemInput::waitUntilActive(*frame_));
    plat::systemInput::pressKey(*frame_, plat::VK_F1 + 10);
    const plat::Rect main = frame_->windowRect();
    const plat::Rect target{main.right - QvWorkBox::kWidth, main.top + 79, main.right, main.bottom - 57};
    ASSERT_TRUE(testkit::pumpUntil(
        [&] {
            if (!QvWorkBox::Exists()) return false;
            const QvWorkBox& pane = QvWorkBox::GetInstance();
            return pane.isVisible() && pane.windowRect() == target && pane.BrowserWindow() != 0 &&
                   pane.IsReady();
        },
        std::chrono::seconds(120)))
        << "the pane did not open at the right edge";
    // The list's title band, drawn by the browser program over the pane.
    const plat::Color band = plat::rgb(31, 38, 50);
    plat::Image shown;
    EXPECT_TRUE(testkit::pumpUntil(
        [&] {
            shown = plat::screen::grab(target);
            return !shown.isNull() && shown.pixelColor(2, 5) == band;
        },
        std::chrono::seconds(60)))
        << "the pane shows colour " << std::hex << (shown.isNull() ? 0u : shown.pixelColor(2, 5))
        << " where the list's title band is";
    EXPECT_TRUE(shown.save(TERMINAL_SHOT_DIR "terminal_doors_apps_pane.png"));
}

// The K-line's 解盘 opens the explanation pop-up with its top-right corner
// at the chart's, inside the price scale, and a second click closes it.
TEST_F(WebDoorsTest, TheKLinesExplanationButtonOpensAndClosesItsPopup) {
    CK_Content* chart = openKLine();
    ASSERT_NE(chart, nullptr);
    ASSERT_NE(chart->index_Menu(), nullptr);
    const CQvMenu_Node* button = nullptr;
    for (const auto& node : chart->index_Menu()->top_Row())
        if (node->get_Name() == L"解盘") button = node.get();
    ASSERT_TRUE(button && button->is_Visible()) << "the K-line shows no 解盘";
    CExplainDialog& explain = CExplainDialog::instance();
    plat::systemInput::click(*frame_->GetView(), button->node_Rect().center());
    ASSERT_TRUE(testkit::pumpUntil([&] { return explain.isVisible(); })) << "解盘 opened nothing";
    const plat::Rect block = chart->main_Block()->block_rect;
    const int scale = CGraphSetting::instance().get_AxisTextWidth(frame_->GetView(), 0);
    const plat::Point corner = frame_->GetView()->clientToScreen(plat::Point{block.right - scale, block.top});
    // The desktop places a window it maps a while after.
    EXPECT_TRUE(testkit::pumpUntil([&] {
        const plat::Rect at = explain.windowRect();
        return at.right == corner.x && at.top == corner.y;
    })) << "the pop-up's top-right corner is at " << explain.windowRect().right << "," << explain.windowRect().top
        << ", the chart's at " << corner.x << "," << corner.y;
    plat::systemInput::click(*frame_->GetView(), button->node_Rect().center());
    EXPECT_TRUE(testkit::pumpUntil([&] { return !explain.isVisible(); }))
        << "a second 解盘 left the pop-up open";
}

// The pointer's date tag goes when the pointer leaves the K-line for the
// quote panel beside it, whose information links (概况, 财务分析, 股东) show
// their pages in the pop-up while the pointer rests on them.
TEST_F(WebDoorsTest, LeavingTheKLineForTheQuotePanelTakesTheTagAwayAndItsLinksShowTheirPages) {
    CK_Content* chart = openKLine();
    ASSERT_NE(chart, nullptr);
    CSingleStock_Content* panel = doorContent<CSingleStock_Content>();
    ASSERT_NE(panel, nullptr) << "the K-line page has no quote panel";
    CX_Coordinate<CK_Data>* axis = chart->date_Axis();
    ASSERT_NE(axis, nullptr);
    const plat::Rect area{axis->axis_rect.left, axis->axis_rect.top - axis->chart_height,
                          axis->axis_rect.right, axis->axis_rect.bottom};
    ASSERT_TRUE(testkit::pumpUntil([&] { return !area.isEmpty(); })) << "the K-line was not laid out";
    plat::Window& view = *frame_->GetView();
    // The tag shows once the chart has its bars and has painted its axis.
    ASSERT_TRUE(testkit::pumpUntil(
        [&] {
            const CK_Data* bars = chart->main_Data();
            return bars && bars->get_LastIndex() >= bars->get_FirstIndex();
        },
        std::chrono::seconds(30)))
        << "the K-line has no bars";
    view.invalidate(true);
    plat::systemInput::mouseMove(view, area.center());
    ASSERT_TRUE(testkit::pumpUntil([&] { return area.contains(axis->cursor_point); }))
        << "no date tag under the pointer";

    const struct Link {
        int column;
        const char* title;
    } links[] = {{1, "公司概况"}, {2, "财务分析"}, {3, "股东研究"}};
    QvInfoDialog* info = QvInfoDialog::Instance();
    for (const Link& link : links) {
        SCOPED_TRACE(link.title);
        plat::systemInput::mouseMove(view, panel->get_View()->paint_Rect(7, link.column).center());
        EXPECT_TRUE(testkit::pumpUntil([&] { return !area.contains(axis->cursor_point); }))
            << "the date tag stays at " << axis->cursor_point.x;
        EXPECT_TRUE(testkit::pumpUntil(
            [&] {
                return info->exists() && info->isVisible() && info->page() != nullptr &&
                       !info->page()->isLoading() &&
                       info->page()->title() == plat::text::fromUtf8(link.title);
            },
            std::chrono::seconds(60)))
            << "the pop-up (" << (info->exists() && info->isVisible() ? "shown" : "not shown") << ") shows "
            << (info->page() ? plat::text::toUtf8(info->page()->title()) + " at " +
                                   plat::text::toUtf8(info->page()->url())
                             : "no page")
            << "; the pointer's link " << plat::text::toUtf8(panel->pending_PopupUrl());
    }
    EXPECT_TRUE(frame_->grab().save(TERMINAL_SHOT_DIR "terminal_doors_quote_link.png"));
}

// 应用中心 comes back when its pane shows an application's page (the IM
// client's 新闻 here): a click on 我的应用 shows the application list again,
// and so does a live room's 分享到股吧 (the IM client's record 12 from the
// room's window), which also brings the terminal in front of the room.
TEST_F(WebDoorsTest, TheApplicationCentreComesBackAfterAnApplicationsPage) {
    PeerWindow im;
    ASSERT_TRUE(im.create(nullptr, plat::Rect::fromSize(0, 0, 10, 10), 0));
    PeerWindow room;
    ASSERT_TRUE(room.create(nullptr, plat::Rect::fromSize(200, 200, 400, 300), 0));
    const plat::Handle view = frame_->GetView()->handle();
    plat::post(view, UM_IMREADY, static_cast<plat::WParam>(im.handle()), 0);
    ASSERT_TRUE(testkit::pumpPosted());
    const ui::CTabCategory* apps = strip().FindCategory(8);
    ASSERT_NE(apps, nullptr);
    const struct Back {
        const char* name;
        std::function<void()> go;
    } backs[] = {
        {"a click on 我的应用", [&] { plat::systemInput::click(strip(), apps->rect.center()); }},
        {"the room's 分享到股吧",
         [&] {
             room.show();
             plat::systemInput::click(room, room.clientRect().center());
             CSendProcessMsg(12, 0, L"8#1#直播室 600036", L"").sendmsg(view, room.handle());
         }},
    };
    for (const Back& back : backs) {
        SCOPED_TRACE(back.name);
        plat::post(view, UM_IMOPENNEWS, 0, 0);
        ASSERT_TRUE(showsPage(WebDoorRoutes::kNews, WebDoorRoutes::kNewsTitle));
        back.go();
        EXPECT_TRUE(showsPage(testkit::StatusNewsRoutes::kApps, "我的应用"));
        EXPECT_EQ(shownLabel(), L"");
        EXPECT_EQ(strip().GetCurrentCategory(), apps);
    }
    EXPECT_TRUE(plat::systemInput::waitUntilActive(*frame_)) << "the terminal stays behind the room";
}

// 期货 → 期货K线 and 期货分时 open on a future the market trades, as the
// share tabs open on the Shanghai index.
TEST_F(WebDoorsTest, TheFuturesChartsOpenOnAFutureTheMarketTrades) {
    const struct Item {
        int id;
        const char* text;
        std::function<std::shared_ptr<stCommodity>()> shown;
    } items[] = {
        {1, "期货K线",
         [&] { return doorContent<CK_Content>() ? doorContent<CK_Content>()->get_currentCommodity() : nullptr; }},
        {2, "期货分时",
         [&] {
             return doorContent<CTimeChartContent>() ? doorContent<CTimeChartContent>()->get_currentCommodity()
                                                      : nullptr;
         }},
    };
    const ui::CTabCategory* futures = strip().FindCategory(4);
    ASSERT_NE(futures, nullptr);
    ASSERT_EQ(plat::text::toUtf8(futures->text), "期货");
    plat::systemInput::click(strip(), futures->rect.center());
    for (const Item& item : items) {
        SCOPED_TRACE(item.text);
        const ui::CTabItem* tab = strip().FindItem(4, item.id);
        ASSERT_NE(tab, nullptr);
        ASSERT_EQ(plat::text::toUtf8(tab->text), item.text);
        plat::systemInput::click(strip(), tab->rect.center());
        ASSERT_TRUE(testkit::pumpUntil([&] { return item.shown() != nullptr; }, std::chrono::seconds(30)))
            << "the page shows no goods";
        const std::shared_ptr<stCommodity> shown = item.shown();
        EXPECT_TRUE(shown->type == 10 || shown->type == 14) << "goods " << shown->id << " of type " << shown->type;
        EXPECT_EQ(QvContent::GetShare().goods_id, shown->id);
        EXPECT_TRUE(frame_->grab().save(TERMINAL_SHOT_DIR "terminal_doors_futures_" + std::to_string(item.id) + ".png"));
    }
}

// The 今日行情 page's 趋势组合 link hands the terminal its goods' group as
// the index service lists it for that goods (kind 21): the K-line of the
// goods shows the group's members in its panes, not just its name, whether
// the link's message comes once the K-line's menu has the goods' groups or
// while they are still on their way.
class IndexGroupDoorTest : public WebDoorsTest {
protected:
    const std::wstring group_ = L"趋势组合" + std::to_wstring(kShanghaiIndex);

    bool menuHasTheGroup(CK_Content& chart) {
        const CQvMenu_Component* menu = chart.index_Menu();
        return menu && !menu->groups_Pending() && !menu->get_GroupItems(group_).empty();
    }
    static std::vector<std::wstring> paneNames(const CK_Content& chart) {
        std::vector<std::wstring> names;
        for (const auto& pane : chart.panes())
            if (!pane->get_BlockName().empty()) names.push_back(pane->get_BlockName());
        return names;
    }
    // A click on the chart makes it the content the page's link is for; the
    // link's message follows.
    void sendTheLinksGroup(CK_Content& chart) {
        const plat::Rect area = chart.get_Rect();
        plat::systemInput::click(*frame_->GetView(), plat::Point{(area.left + area.right) / 2,
                                                                 area.top + (area.bottom - area.top) / 3});
        ASSERT_TRUE(testkit::pumpUntil([&] { return page()->GetActiveContent() == &chart; }));
        ASSERT_TRUE(qvpanel::PostOwnedText(
            frame_->GetView()->handle(), UM_QV3WMSGCOMING,
            plat::text::fromUtf8(testkit::BrowserRoutes::indexGroupText(kShanghaiIndex)), 21));
    }
    // The group's members, in the menu's order, head the panes.
    void expectTheGroupsPanes(CK_Content& chart, const std::vector<std::wstring>& before,
                              const char* picture) {
        const std::vector<std::wstring> members = {L"KDJ(云)", L"MACD(云)"};
        EXPECT_TRUE(testkit::pumpUntil([&] {
            const auto names = paneNames(chart);
            return chart.get_groupName() == group_ && names.size() >= 2 &&
                   std::vector<std::wstring>(names.begin(), names.begin() + 2) == members;
        })) << "the chart's group is \""
            << plat::text::toUtf8(chart.get_groupName()) << "\", its panes " << [&] {
                   std::string list;
                   for (const auto& name : paneNames(chart)) list += plat::text::toUtf8(name) + " ";
                   return list;
               }();
        EXPECT_NE(paneNames(chart), before);
        EXPECT_TRUE(frame_->grab().save(std::string(TERMINAL_SHOT_DIR) + picture));
    }
};

TEST_F(IndexGroupDoorTest, APagesIndicatorGroupTakesOverTheKLinesPanes) {
    CK_Content* chart = openKLine();
    ASSERT_NE(chart, nullptr);
    ASSERT_TRUE(testkit::pumpUntil([&] { return menuHasTheGroup(*chart); }, std::chrono::seconds(30)))
        << "the K-line's menu did not get the goods' groups";
    const std::vector<std::wstring> before = paneNames(*chart);
    ASSERT_NO_FATAL_FAILURE(sendTheLinksGroup(*chart));
    expectTheGroupsPanes(*chart, before, "terminal_doors_index_group.png");
}

TEST_F(IndexGroupDoorTest, AGroupHandedOverBeforeTheGoodsGroupsArriveTakesThePanesOnceTheyDo) {
    indexGroups_.holdGroups(true);
    CK_Content* chart = openKLine();
    ASSERT_NE(chart, nullptr);
    ASSERT_TRUE(testkit::pumpUntil([&] { return indexGroups_.groupsAsked() > 0; }, std::chrono::seconds(30)))
        << "the K-line did not ask for its groups";
    const std::vector<std::wstring> before = paneNames(*chart);
    ASSERT_NO_FATAL_FAILURE(sendTheLinksGroup(*chart));
    // The message is handled while the goods' groups are still held.
    ASSERT_TRUE(testkit::pumpUntil([&] { return chart->get_groupName() == group_; }));
    EXPECT_FALSE(menuHasTheGroup(*chart));
    indexGroups_.holdGroups(false);
    expectTheGroupsPanes(*chart, before, "terminal_doors_index_group_first.png");
}

// An index service that answers 800 KB of "[" for the goods' groups: the
// K-line reads none of it and says why in the log, and the terminal runs
// on (the chart still takes a click).
TEST_F(IndexGroupDoorTest, GroupsNestedTooDeepAreRefusedAndTheTerminalRunsOn) {
    http_.route("GET", "/IC_ToKMRJson/*", [](const testkit::HttpRequest&) {
        return testkit::HttpResponse{200, {{"Content-Type", "application/json"}}, std::string(800 * 1024, '[')};
    });
    CK_Content* chart = openKLine();
    ASSERT_NE(chart, nullptr);
    const std::string refusal = "index groups: arrays and objects nested deeper than 256 levels; not read";
    const auto logged = [&] {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(home_ / "Log", ec))
            if (doorRead(entry.path()).find(refusal) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(testkit::pumpUntil(logged, std::chrono::seconds(60))) << "the log holds no refusal";
    EXPECT_FALSE(menuHasTheGroup(*chart));
    const plat::Rect area = chart->get_Rect();
    plat::systemInput::click(*frame_->GetView(),
                             plat::Point{(area.left + area.right) / 2, area.top + (area.bottom - area.top) / 3});
    EXPECT_TRUE(testkit::pumpUntil([&] { return page()->GetActiveContent() == chart; }));
}

}  // namespace
