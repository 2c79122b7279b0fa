// The main view's pages, as a user reaches them: a headline of the status
// bar's news line clicked opens its page in the view's web-page dialog; the
// page menu switches to the operating mode, and a page cut in two is saved,
// replaced by a new page and opened again. The page the user had before
// comes back at the end.

#include <filesystem>
#include <optional>
#include <string>

#include "../tour_context.h"
#include "../tour_steps.h"
#include "../tour_world.h"
#include "html_dialog.h"
#include "page_commands.h"
#include "popup_paint.h"
#include "quotation.h"
#include "status_bar.h"
#include "terminal/mainpanels/news/status_news.h"
#include "terminal/shell/shell_ids.h"
#include "terminal/shell/web_dialogs.h"
#include "testkit/support/ui_home.h"
#include "ui/web/web_view.h"

namespace testkit::tour {

namespace fs = std::filesystem;

shell::ViewWebDialogs& tourWebDialogs() {
    // Never destroyed: the dialogs go with the view, before the window system.
    static auto* dialogs = new shell::ViewWebDialogs;
    return *dialogs;
}

fs::path stepHeadlineOpensItsPage(TourContext& tour) {
    expectTrue(tour.frame != nullptr, "the terminal is not open");
    shell::QvRibbonStatusBar* bar = tour.frame->GetStatusBar();
    QvStatusNews* news = bar ? findContent<QvStatusNews>(bar->GetPage()) : nullptr;
    expectTrue(news != nullptr, "the status bar has no news line");
    expectTrue(pumpUntil([&] { return news->ShownTitles().has_value(); }, kDataLimit),
               "the news line shows no headlines");
    const plat::Rect box = news->LeftBox();
    click(bar, plat::Point{box.left + 6, (box.top + box.bottom) / 2});
    // A headline's page opens in the dialog of every other page.
    QvHtmlDialog* dialog = nullptr;
    expectTrue(pumpUntil(
                   [&] {
                       dialog = tourWebDialogs().Dialog(shell::ViewWebDialogs::kOther);
                       return dialog && dialog->isVisible();
                   },
                   kUiLimit),
               "the clicked headline opened no page");
    expectTrue(dialog->caption() == L"财经", "the headline's page has the caption " + narrow(dialog->caption()));
    expectTrue(pumpUntil([&] { return !dialog->view()->isLoading() && !dialog->view()->title().empty(); }, kDataLimit),
               "the headline's page did not load");
    waitForWebPageDrawn(*dialog->view());
    const fs::path picture = tour.pictureOf(dialog, "headline-page");
    // Closed by the close box of its caption band.
    click(dialog, qvpopup::closeBoxRect(dialog->clientRect()).center());
    expectTrue(pumpUntil([&] { return !dialog->isVisible(); }, kUiLimit),
               "the headline page's close box did not close it");
    return picture;
}

fs::path stepPageMenuSavesAndReopensAPage(TourContext& tour) {
    expectTrue(tour.frame != nullptr, "the terminal is not open");
    const bool wasViewing = QvNodePanel::GetAppMode() != APPMODE_OPERATE;
    if (wasViewing) choosePageMenuEntry(tour, {L"切换为操作模式"}, true);
    expectTrue(QvNodePanel::GetAppMode() == APPMODE_OPERATE, "the page menu did not switch to the operating mode");
    const fs::path before = tour.world.folder() / "QvTemp" / "tour-before-page-menu.pag";
    expectTrue(keepShownPage(tour, before), "the page shown could not be saved");

    choosePageMenuEntry(tour, {L"新建页面"});
    expectTrue(tour.page()->GetLeafNodes().size() == 1, "the new page is not one empty pane");
    // Two columns: a K-line on the left, a quote list on the right.
    const plat::Rect c = tour.view()->clientRect();
    const plat::Point left{c.width() / 4, c.height() / 2}, right{c.width() * 3 / 4, c.height() / 2};
    choosePageMenuEntry(tour, {L"纵切2"});
    expectTrue(tour.page()->GetLeafNodes().size() == 2, "the cut did not make two panes");
    choosePageMenuEntry(tour, {L"K图"}, false, left);
    choosePageMenuEntry(tour, {L"报价"}, false, right);
    expectTrue(findContent<CQuotation>(tour.page()) != nullptr, "the quote-list entry put no quote list in");
    const fs::path saved = tour.world.folder() / "QvTemp" / "tour-two-panes.pag";
    std::error_code ec;
    fs::remove(saved, ec);
    chooseFileByPageMenu(tour, L"保存页面", saved);
    expectTrue(fs::exists(saved, ec), "the page was not saved");
    choosePageMenuEntry(tour, {L"新建页面"});
    expectTrue(tour.page()->GetLeafNodes().size() == 1, "the new page is not one empty pane");
    chooseFileByPageMenu(tour, L"打开页面", saved);
    expectTrue(tour.page()->GetLeafNodes().size() == 2 && findContent<CQuotation>(tour.page()) != nullptr,
               "the saved page did not come back with its two panes");
    CQuotation* list = findContent<CQuotation>(tour.page());
    expectTrue(pumpUntil([&] { return !shownGoods(list).empty(); }, kDataLimit), "the reopened quote list stays empty");
    const fs::path picture = tour.picture("page-reopened");

    openPageFile(tour, before);
    if (wasViewing) choosePageMenuEntry(tour, {L"切换为观看模式"});
    return picture;
}

}  // namespace testkit::tour
