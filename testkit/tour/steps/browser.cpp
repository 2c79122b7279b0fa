// The terminal's web panes as a user opens them, each page served by the
// demo world's HTTP host: the tool box's 新闻 shows the news page in the
// 我的应用 tab; the 资讯 tab shows 财经要闻 and 公司公告; the command bar's
// 市场资讯 opens 今日行情, whose index table is the market's. The page the
// user had before the command bar comes back at the end.

#include <cstdio>
#include <filesystem>
#include <string>

#include "../tour_context.h"
#include "../tour_steps.h"
#include "../tour_world.h"
#include "button_unit.h"
#include "cef_content.h"
#include "cmd_content.h"
#include "page_commands.h"
#include "terminal/mainpanels/maintab/main_tab_shell_controller.h"
#include "terminal/mainpanels/maintab/main_tab_strip.h"
#include "terminal/mainpanels/tabstrip/main_tab_ctrl.h"
#include "testkit/demo/demo_world.h"
#include "testkit/httpd/browser_routes.h"
#include "testkit/httpd/status_news_routes.h"
#include "testkit/httpd/web_door_routes.h"
#include "testkit/support/ui_home.h"
#include "testkit/support/web_pane.h"
#include "testkit/world/world.h"
#include "text/text.h"
#include "ui/canvas.h"
#include "ui/image.h"
#include "ui/message_ids.h"
#include "ui/web/web_view.h"

namespace testkit::tour {

namespace fs = std::filesystem;

namespace {

// The 资讯 category of the shipped tab script and its two items.
constexpr int kNewsCategory = 5;
constexpr int kNoticesItem = 2;

// The main window with the pane's page painted where it stands (the web
// engine draws the page apart from the window's own painting).
fs::path writeBrowserPicture(TourContext& tour, plat::WebView& web, const std::string& name) {
    waitForWebPageDrawn(web);
    tour.settle();
    tour.frame->invalidate(true);
    plat::Image shot = tour.frame->grab();
    const plat::Image page = web.grabPage();
    expectTrue(!page.isNull(), "the web pane's page could not be pictured");
    const plat::Rect at = web.windowRect();
    {
        plat::Canvas canvas(shot);
        canvas.drawImage(page, at.left, at.top);
    }
    return tour.writePicture(std::move(shot), name);
}

// The web pane of the page shown once it has loaded the host's page at
// `path` with `title`, standing over its pane.
plat::WebView& webPaneShowing(TourContext& tour, const std::string& path, const std::wstring& title,
                              const std::string& door) {
    const std::string address = tour.world.demo()->httpBase() + path;
    const WebPaneSeen seen = waitForWebPage([&] { return tour.page(); }, address, title, kDataLimit);
    expectTrue(seen.shown,
               door + " did not show " + address + " (\"" + narrow(title) + "\") in a web pane; it shows " + seen.what());
    const plat::Rect placed = seen.web->geometryInParent();
    expectTrue(placed == seen.pane->get_Rect() && placed.width() > kWidth / 2 && placed.height() > kHeight / 3,
               door + ": the web pane's page does not stand over the pane");
    return *seen.web;
}

ui::CTalvorMainTabCtrl& mainTabStrip(TourContext& tour) {
    auto* tab = dynamic_cast<maintab::MainTabShellController*>(tour.frame->GetTab());
    expectTrue(tab != nullptr, "the main window has no main tab");
    return tab->Strip().Window();
}

// The text of the page a web view shows.
std::string pageText(plat::WebView& web) {
    std::string text;
    bool answered = false;
    web.runScript(L"document.body.innerText", [&](const std::string& json) {
        text = json;
        answered = true;
    });
    expectTrue(pumpUntil([&] { return answered; }, kUiLimit), "the web pane's page did not answer");
    return text;
}

}  // namespace

fs::path stepToolBoxNews(TourContext& tour) {
    expectTrue(tour.frame != nullptr, "the terminal is not open");
    expectTrue(tour.world.demo() != nullptr, "the demo world is not running");
    clickToolBoxButton(L"新闻");
    plat::WebView& web = webPaneShowing(tour, WebDoorRoutes::kNews, plat::text::fromUtf8(WebDoorRoutes::kNewsTitle),
                                        "the tool box's 新闻");
    // The 我的应用 tab names the page.
    ui::CTalvorMainTabCtrl& strip = mainTabStrip(tour);
    const ui::CTabItem* shown = strip.GetUncategorisedItem();
    expectTrue(shown != nullptr && shown->text == L"我的应用中心→财经要闻",
               "the main tab does not name the tool-box page (it shows \"" + (shown ? narrow(shown->text) : "") + "\")");
    const std::string text = pageText(web);
    expectTrue(text.find(StatusNewsRoutes::editionTitles(0).front()) != std::string::npos,
               "the news page does not list the day's headlines: " + text);
    return writeBrowserPicture(tour, web, "toolbox-news");
}

fs::path stepNewsTab(TourContext& tour) {
    expectTrue(tour.frame != nullptr, "the terminal is not open");
    ui::CTalvorMainTabCtrl& strip = mainTabStrip(tour);
    const ui::CTabCategory* category = strip.FindCategory(kNewsCategory);
    expectTrue(category != nullptr && category->text == L"资讯", "the main tab has no category \"资讯\"");
    clickControl(strip, *category);
    webPaneShowing(tour, WebDoorRoutes::kNews, plat::text::fromUtf8(WebDoorRoutes::kNewsTitle), "the 资讯 tab");
    const ui::CTabItem* notices = strip.FindItem(kNewsCategory, kNoticesItem);
    expectTrue(notices != nullptr && notices->text == L"公司公告", "the 资讯 tab has no item \"公司公告\"");
    clickControl(strip, *notices);
    plat::WebView& web =
        webPaneShowing(tour, WebDoorRoutes::kNotices, plat::text::fromUtf8(WebDoorRoutes::kNoticesTitle), "公司公告");
    return writeBrowserPicture(tour, web, "news-tab-notices");
}

fs::path stepBrowserPane(TourContext& tour) {
    expectTrue(tour.frame != nullptr, "the terminal is not open");
    expectTrue(tour.world.demo() != nullptr, "the demo world is not running");
    const world::Commodity* composite = tour.world.world().commodityByCode(1, "000001");
    expectTrue(composite != nullptr, "the world has no 上证指数");

    // F3: 上证指数, whose command bar offers the market's pages.
    tour.pressKey(plat::VK_F1 + 2);
    expectTrue(pumpUntil([&] { return QvContent::GetShare().goods_id == composite->id; }, kUiLimit),
               "F3 did not show 上证指数");
    tour.settle();

    OperatingModeSpan operating(tour);
    const fs::path before = tour.world.folder() / "QvTemp" / "tour-before-browser.pag";
    expectTrue(keepShownPage(tour, before), "the page shown could not be saved");

    // A new page cut in two rows; the lower one gets the command bar.
    choosePageMenuEntry(tour, {L"新建页面"});
    choosePageMenuEntry(tour, {L"横切2"});
    expectTrue(tour.page()->GetLeafNodes().size() == 2, "横切2 did not cut the page in two rows");
    const plat::Rect lower = tour.page()->GetLeafNodes().back()->GetRect();
    const plat::Point inLower{(lower.left + lower.right) / 2, (lower.top + lower.bottom) / 2};
    click(tour.view(), inLower);
    choosePageMenuEntry(tour, {L"命令条"}, false, inLower);
    CCmdContent* bar = nullptr;
    const CCmdContent::buttoninfo* market = nullptr;
    const bool offered = pumpUntil(
        [&] {
            bar = findContent<CCmdContent>(tour.page());
            market = nullptr;
            if (bar)
                for (const auto& b : bar->buttons())
                    if (b.text == L"市场资讯" && b.unit) market = &b;
            return market != nullptr && !market->unit->rect.isEmpty();
        },
        kUiLimit);
    expectTrue(offered, "the command bar of 上证指数 offers no \"市场资讯\"");
    click(tour.view(), market->unit->rect.center());

    plat::WebView& web = webPaneShowing(tour, BrowserRoutes::kMarketNews, L"行情资讯", "the command bar's 市场资讯");
    // The page's own text, its index table the market's (the clock may
    // have moved a minute while the page loaded).
    const auto indexText = [&] {
        char figure[32];
        std::snprintf(figure, sizeof figure, "%.2f", tour.world.quoteNow(composite->id).last / 100.0);
        return std::string(figure);
    };
    const std::string indexBefore = indexText();
    const std::string text = pageText(web);
    expectTrue(text.find("今日行情") != std::string::npos && text.find("上证指数") != std::string::npos,
               "the web pane does not show 今日行情's text");
    const std::string indexAfter = indexText();
    expectTrue(text.find(indexBefore) != std::string::npos || text.find(indexAfter) != std::string::npos,
               "the page shows 上证指数 other than the market's " + indexAfter + ": " + text);
    const fs::path picture = writeBrowserPicture(tour, web, "browser");

    // The page the user had before.
    openPageFile(tour, before);
    expectTrue(pumpUntil([&] { return findContent<CCmdContent>(tour.page()) == nullptr; }, kUiLimit),
               "the page shown before did not come back");
    return picture;
}

}  // namespace testkit::tour
