// The browser pane on a local page: a new page of the terminal gets the web
// pane through the view's command, the pane shows the market-news page the
// demo world's HTTP host serves, and its title and text reach the pane. The
// page the user had before comes back at the end.

#include <cstdio>
#include <filesystem>
#include <string>

#include "../tour_context.h"
#include "../tour_steps.h"
#include "../tour_world.h"
#include "cef_content.h"
#include "page_commands.h"
#include "testkit/demo/demo_world.h"
#include "testkit/httpd/browser_routes.h"
#include "testkit/support/ui_home.h"
#include "testkit/world/world.h"
#include "text/text.h"
#include "ui/canvas.h"
#include "ui/image.h"
#include "ui/web/web_view.h"

namespace testkit::tour {

namespace fs = std::filesystem;

namespace {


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

}  // namespace

fs::path stepBrowserPane(TourContext& tour) {
    expectTrue(tour.frame != nullptr, "the terminal is not open");
    expectTrue(tour.world.demo() != nullptr, "the demo world is not running");
    const std::wstring address = plat::text::fromUtf8(tour.world.demo()->httpBase() + BrowserRoutes::kPage);

    OperatingModeSpan operating(tour);
    const fs::path before = tour.world.folder() / "QvTemp" / "tour-before-browser.pag";
    expectTrue(keepShownPage(tour, before), "the page shown could not be saved");

    // A new page, and the web pane in it.
    choosePageMenuEntry(tour, {L"新建页面"});
    choosePageMenuEntry(tour, {L"浏览器"});
    CefContent* pane = findContent<CefContent>(tour.page());
    expectTrue(pane != nullptr, "the web-pane command put no web pane into the page");
    expectTrue(pane->Address().empty(), "a new web pane does not start blank");
    // The pane has no address line of its own: the address goes to it as a
    // page's link would hand it over.
    expectTrue(pane->Navigate(address), "the web pane refused the local page's address");
    plat::WebView* web = pane->View();
    expectTrue(web != nullptr, "the web pane has no page view");
    const bool titled =
        pumpUntil([&] { return web->isVisible() && web->title() == L"行情资讯" && !web->isLoading(); }, kDataLimit);
    expectTrue(titled, "the local page's title did not reach the web pane (it shows \"" + narrow(web->title()) + "\")");

    // The page's own text, read from the page the pane shows.
    const world::Commodity* composite = tour.world.world().commodityByCode(1, "000001");
    expectTrue(composite != nullptr, "the world has no 上证指数");
    const auto indexText = [&] {
        char figure[32];
        std::snprintf(figure, sizeof figure, "%.2f", tour.world.quoteNow(composite->id).last / 100.0);
        return std::string(figure);
    };
    const std::string indexBefore = indexText();
    std::string text;
    bool answered = false;
    web->runScript(L"document.body.innerText", [&](const std::string& json) {
        text = json;
        answered = true;
    });
    expectTrue(pumpUntil([&] { return answered; }, kUiLimit), "the web pane's page did not answer");
    expectTrue(text.find("今日行情") != std::string::npos && text.find("上证指数") != std::string::npos,
               "the web pane does not show the local page's text");
    // The page's index table is the market's (the clock may have moved a
    // minute while the page loaded).
    const std::string indexAfter = indexText();
    expectTrue(text.find(indexBefore) != std::string::npos || text.find(indexAfter) != std::string::npos,
               "the page shows 上证指数 other than the market's " + indexAfter + ": " + text);
    const plat::Rect placed = web->geometryInParent();
    expectTrue(placed == pane->get_Rect() && placed.width() > kWidth / 2 && placed.height() > kHeight / 2,
               "the web pane's page does not stand over the pane");
    const fs::path picture = writeBrowserPicture(tour, *web, "browser");

    // The page the user had before.
    openPageFile(tour, before);
    expectTrue(pumpUntil([&] { return findContent<CefContent>(tour.page()) == nullptr; }, kUiLimit),
               "the page shown before did not come back");
    return picture;
}

}  // namespace testkit::tour
