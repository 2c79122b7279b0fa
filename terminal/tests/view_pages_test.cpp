// The view's web-page dialogs and its page menu, driven as a user drives
// them: a page asked for by a browser pane or by the tool box's buttons
// shows in the dialog its title selects; a right click on the page brings
// the page menu, whose entries switch the mode, cut the pane, and save and
// reopen the page.

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "html_dialog.h"
#include "http_server.h"
#include "qvnodepanel.h"
#include "standin/main_tab_standin.h"
#include "system/system.h"
#include "terminal/shell/main_frame.h"
#include "terminal/shell/owned_text.h"
#include "terminal/shell/page_menu.h"
#include "terminal/shell/shell_ids.h"
#include "terminal/shell/web_dialogs.h"
#include "testkit/support/feedhost_session.h"
#include "testkit/support/processes.h"
#include "testkit/support/ui_home.h"
#include "text/text.h"
#include "ui/dialogs.h"
#include "ui/menu.h"
#include "ui/message_ids.h"
#include "ui/web/web_view.h"

namespace {

namespace fs = std::filesystem;
using namespace shell;

class ViewPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::uiApp(true);
        home_ = std::make_unique<testkit::UiHome>();
        QvNodePanel::SetAppMode(APPMODE_VIEW);
    }
    void TearDown() override {
        plat::setMenuAnswerer({});
        plat::setFileChooserAnswerer({});
        frame_.reset();
        // A K-line made here (once the chart library is loaded) starts the
        // data host for its data: it ends with the test, not in the next one.
        testkit::endFeedhostService();
        QvNodePanel::SetAppMode(APPMODE_VIEW);
        home_.reset();
    }
    // The frame as the program makes it: the page requests reach the web
    // dialogs through the composition root's own hook.
    void open() {
        CMainFrame::Hooks hooks;
        hooks.view.openWebDialog = WebDialogHook(dialogs_);
        frame_ = std::make_unique<CMainFrame>();
        ASSERT_TRUE(frame_->Create(plat::Rect{0, 0, 1280, 800}, std::make_unique<standin::MainTabStandin>(),
                                   std::move(hooks)));
        frame_->show();
    }
    CTalvorView* view() const { return frame_->GetView(); }
    QvNodePanel* page() const { return view()->GetPage(); }
    // A right click on the view, the menu answered with the entry of that
    // text; the chosen command is posted back to the view.
    void rightClickAndChoose(const std::wstring& entry, plat::WParam keys = 0) {
        plat::setMenuAnswerer([&, entry](const plat::Menu& menu, plat::Point) {
            menus_.push_back(menu);
            return entryId(menu, entry);
        });
        const plat::LParam at = plat::pointToLParam({40, 40});
        view()->dispatch(plat::WM_RBUTTONDOWN, plat::MK_RBUTTON | keys, at);
        view()->dispatch(plat::WM_RBUTTONUP, keys, at);
        testkit::pumpUntil([] { return false; }, std::chrono::milliseconds(50));
        plat::Application::processEvents();
    }

    // The entry of that text, in a submenu too; 0 for none or a greyed one.
    static int entryId(const plat::Menu& menu, const std::wstring& entry) {
        for (const plat::Menu::Item& item : menu.items()) {
            if (item.text == entry && !(item.flags & plat::MF_GRAYED)) return item.id;
            if (item.submenu)
                if (const int id = entryId(*item.submenu, entry)) return id;
        }
        return 0;
    }

    std::unique_ptr<testkit::UiHome> home_;
    ViewWebDialogs dialogs_;
    std::unique_ptr<CMainFrame> frame_;
    std::vector<plat::Menu> menus_;
};

TEST(ViewWebDialogKinds, TheTitleChoosesTheDialogAndItsSize) {
    const struct {
        const wchar_t* title;
        int kind;
        plat::Size size;
    } cases[] = {{L"新闻", 1, {800, 600}},     {L"微博分享", 2, {400, 260}}, {L"Qirvo视频", 3, {622, 503}},
                 {L"财经", 4, {740, 600}},     {L"", 4, {740, 600}},          {L"新闻 ", 4, {740, 600}}};
    for (const auto& c : cases) {
        EXPECT_EQ(ViewWebDialogs::KindOfTitle(c.title), c.kind) << plat::text::toUtf8(c.title);
        EXPECT_EQ(ViewWebDialogs::SizeOfKind(c.kind), c.size);
    }
}

TEST_F(ViewPagesTest, PagesAskedForShowInTheDialogOfTheirTitle) {
    testkit::HttpServer http;
    http.route("GET", "/news/1", [](const testkit::HttpRequest&) {
        testkit::HttpResponse r;
        r.headers["Content-Type"] = "text/html; charset=utf-8";
        r.body = "<html><head><title>headline</title></head><body>要闻</body></html>";
        return r;
    });
    ASSERT_TRUE(http.start());
    const std::wstring base = plat::text::fromUtf8(http.baseUrl());
    open();
    EXPECT_EQ(dialogs_.Dialog(ViewWebDialogs::kNews), nullptr) << "made at the first page";

    // A browser pane's request of kind 3: the news dialog.
    PostOwnedText(view()->handle(), UM_QV3WMSGCOMING, base + L"/news/1", 3);
    ASSERT_TRUE(testkit::pumpUntil([&] { return dialogs_.Dialog(ViewWebDialogs::kNews) != nullptr; }));
    QvHtmlDialog* news = dialogs_.Dialog(ViewWebDialogs::kNews);
    EXPECT_TRUE(news->isVisible());
    EXPECT_EQ(news->caption(), L"新闻");
    EXPECT_EQ(news->windowRect().width(), 800);
    if (testkit::pumpUntil([&] { return news->view()->title() == L"headline"; }, std::chrono::seconds(20))) {
        EXPECT_TRUE(news->grab().save(TERMINAL_SHOT_DIR "terminal_news_dialog.png"));
    }

    // The pages of the other titles, as the tool box's video button and a
    // sharing page ask for them; an address that is not a web page is not
    // opened.
    PostOwnedText(view()->handle(), UM_OPENPAGE, base + L"/web/tv.html#Qirvo视频");
    PostOwnedText(view()->handle(), UM_OPENPAGE, base + L"/share#微博分享");
    PostOwnedText(view()->handle(), UM_OPENPAGE, L"file:///etc/passwd#其他");
    ASSERT_TRUE(testkit::pumpUntil([&] { return dialogs_.Dialog(ViewWebDialogs::kOther) != nullptr; }));
    EXPECT_EQ(dialogs_.Dialog(ViewWebDialogs::kVideo)->windowRect().width(), 622);
    EXPECT_EQ(dialogs_.Dialog(ViewWebDialogs::kBlogShare)->windowRect().height(), 260);
    EXPECT_EQ(dialogs_.Dialog(ViewWebDialogs::kOther)->caption(), L"其他");
    EXPECT_EQ(dialogs_.Dialog(ViewWebDialogs::kNews), news) << "each dialog is made once";

    // The dialogs go with their view; a later view gets its own.
    frame_.reset();
    EXPECT_EQ(dialogs_.Dialog(ViewWebDialogs::kNews), nullptr);
    open();
    PostOwnedText(view()->handle(), UM_OPENPAGE, base + L"/news/1#新闻");
    ASSERT_TRUE(testkit::pumpUntil([&] { return dialogs_.Dialog(ViewWebDialogs::kNews) != nullptr; }));
    EXPECT_TRUE(dialogs_.Dialog(ViewWebDialogs::kNews)->isVisible());
}

TEST_F(ViewPagesTest, ThePageMenuSwitchesTheModeCutsAndSavesAndReopensThePage) {
    open();
    // Viewing: a plain right click belongs to the panes; with Ctrl it brings
    // the page menu, whose editing entries are greyed.
    rightClickAndChoose(L"切换为操作模式");
    EXPECT_TRUE(menus_.empty());
    rightClickAndChoose(L"纵切2", plat::MK_CONTROL);
    ASSERT_EQ(menus_.size(), 1u);
    EXPECT_EQ(page()->GetLeafNodes().size(), 1u) << "no cut while viewing";
    EXPECT_TRUE(menus_[0].find(ID_CUT2COLS)->flags & plat::MF_GRAYED);
    rightClickAndChoose(L"切换为操作模式", plat::MK_CONTROL);
    ASSERT_EQ(QvNodePanel::GetAppMode(), APPMODE_OPERATE);

    // Operating: a plain right click brings the menu, now offering the way back.
    rightClickAndChoose(L"纵切2");
    EXPECT_EQ(page()->GetLeafNodes().size(), 2u);
    EXPECT_EQ(menus_.back().find(ID_SWITCHMODE)->text, L"切换为观看模式");
    rightClickAndChoose(L"空");

    const fs::path saved = home_->root() / "two.pag";
    plat::setFileChooserAnswerer([&](const plat::FileChooserInfo&) { return std::vector<fs::path>{saved}; });
    rightClickAndChoose(L"保存页面");
    ASSERT_TRUE(fs::exists(saved));
    rightClickAndChoose(L"新建页面");
    EXPECT_EQ(page()->GetLeafNodes().size(), 1u);
    rightClickAndChoose(L"打开页面");
    EXPECT_EQ(page()->GetLeafNodes().size(), 2u) << "the saved page comes back";

    rightClickAndChoose(L"切换为观看模式");
    EXPECT_EQ(QvNodePanel::GetAppMode(), APPMODE_VIEW);
}

// A page handed to a user that no screen can show (splits nested by the
// thousand: read one call a level, they outrun the stack, and laid out,
// they hold the terminal) or that is no page, opened from the page menu:
// said in a message box, the page shown kept.
TEST_F(ViewPagesTest, APageThatCannotBeOpenedIsSaidAndThePageShownKept) {
    open();
    rightClickAndChoose(L"切换为操作模式", plat::MK_CONTROL);
    ASSERT_EQ(QvNodePanel::GetAppMode(), APPMODE_OPERATE);
    rightClickAndChoose(L"纵切2");
    ASSERT_EQ(page()->GetLeafNodes().size(), 2u);

    const auto nestedSplits = [](int splits) {
        const std::string cut = "<show>0</show><RectLeft>0</RectLeft><RectTop>0</RectTop><RectRight>800</RectRight>"
                                "<RectBottom>600</RectBottom><CutLineNumber>1</CutLineNumber><CutLine01x>0</CutLine01x>"
                                "<CutLine01y>300</CutLine01y><CutLine02x>800</CutLine02x><CutLine02y>300</CutLine02y>";
        const std::string leaf = "<show>0</show><CutLineNumber>0</CutLineNumber><ClassName>QvContent</ClassName>";
        std::string opening, closing;
        for (int i = 0; i < splits; ++i) {
            opening += "<QvNode0>" + cut;
            closing += "<QvNode1>" + leaf + "</QvNode1></QvNode0>";
        }
        return "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\n<QvNodePanel><selectNode>0</selectNode><link></link>" +
               opening + "<QvNode0>" + leaf + "</QvNode0>" + closing + "</QvNodePanel>";
    };
    const struct {
        const char* name;
        std::string bytes;
        const wchar_t* reason;
    } rows[] = {
        {"10,000 nested splits", nestedSplits(10000), L"nested deeper than 256 levels"},
        {"100 nested splits", nestedSplits(100), L"more than 64 splits one inside another"},
        {"no page", "<?xml version=\"1.0\" encoding=\"gb2312\" ?><other/>", L"no page"},
    };
    const fs::path handed = home_->root() / "handed.pag";
    plat::setFileChooserAnswerer([&](const plat::FileChooserInfo&) { return std::vector<fs::path>{handed}; });
    std::vector<plat::MessageBoxInfo> boxes;
    plat::setMessageBoxAnswerer([&](const plat::MessageBoxInfo& box) {
        boxes.push_back(box);
        return plat::IDOK;
    });
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        boxes.clear();
        std::ofstream(handed, std::ios::binary | std::ios::trunc) << row.bytes;
        QvNodePanel* shown = page();
        rightClickAndChoose(L"打开页面");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].owner, view()->handle());
        EXPECT_EQ(boxes[0].text.rfind(L"无法打开页面文件：" + handed.wstring(), 0), 0u)
            << plat::text::toUtf8(boxes[0].text);
        EXPECT_NE(boxes[0].text.find(row.reason), std::wstring::npos) << plat::text::toUtf8(boxes[0].text);
        EXPECT_EQ(page(), shown);
        EXPECT_EQ(page()->GetLeafNodes().size(), 2u) << "the page shown is kept";
    }
    plat::setMessageBoxAnswerer({});
}

TEST_F(ViewPagesTest, QuotePanelEntriesMakeTheirOwnKindOfPanel) {
    // The panels' classes come with the chart library, loaded by name as
    // the program loads it (never unloaded: its classes stay registered).
    static const auto* chart = new plat::sys::Library(testkit::testBinFolder() / "libQvChart.so");
    ASSERT_TRUE(chart->loaded()) << chart->error();
    open();
    rightClickAndChoose(L"切换为操作模式", plat::MK_CONTROL);
    ASSERT_EQ(QvNodePanel::GetAppMode(), APPMODE_OPERATE);
    const struct Case {
        const wchar_t* entry;
        int kind;
    } cases[] = {{L"五档", 2}, {L"单商品信息", 1}, {L"五档", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::text::toUtf8(c.entry));
        rightClickAndChoose(c.entry);
        const QvContent* panel = page()->GetActiveContent();
        ASSERT_NE(panel, nullptr);
        EXPECT_STREQ(panel->GetRuntimeClassName(), "CSingleStock_Content");
        EXPECT_EQ(panel->get_ContentType(), c.kind);
        EXPECT_EQ(page()->GetContentByType(c.kind).size(), 1u) << "the page finds it by its kind";
    }
}

TEST(PageMenuEntries, EveryCommandOfTheViewIsOnTheMenu) {
    const plat::Menu menu = PageMenu(true);
    for (int id : {ID_NEWKCHART, ID_NEWTIMECHART, ID_NEWTICKS, ID_NEWFIVELEVELS, ID_NEWSINGLEGOODS, ID_NEWQUOTELIST,
                   ID_NEWCOMMANDBAR, ID_NEWBROWSER, ID_NEWRANKING, ID_NEWEMPTY, ID_NEWBREAKEVEN, ID_NEWPAGE,
                   ID_OPENPAGE, ID_SAVEPAGE, ID_LINKAGE, ID_SWITCHMODE, ID_CUT2COLS, ID_CUT3COLS, ID_CUT2ROWS,
                   ID_CUT3ROWS, ID_RIGHTEXPAND, ID_TOPEXPAND})
        EXPECT_NE(menu.find(id), nullptr) << id;
}

}  // namespace
