// A spot order placed and cancelled: the terminal opens the installation's
// spot-trading page (the page-open command), the pane's prompt opens the
// trading login, the seeded spot account signs in to the exchange double, a
// buy at the lower limit rests on the exchange and in the window's order
// list, and the order list's cancel takes it off both. The page the user had
// before comes back at the end.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <QAbstractItemView>
#include <QWidget>

#include "../modal_hand.h"
#include "../tour_context.h"
#include "../tour_steps.h"
#include "../tour_world.h"
#include "conditions/condition_rules.h"
#include "content/trade_content.h"
#include "datahelpers/qvtime.h"
#include "facade/spot_trade_mgr.h"
#include "input_play/system_input.h"
#include "page_commands.h"
#include "panel/order_entry_rules.h"
#include "terminal/shell/main_frame.h"
#include "terminal/shell/shell_ids.h"
#include "testkit/demo/demo_world.h"
#include "testkit/marketsim/market_sim.h"
#include "testkit/spotx/spot_exchange.h"
#include "testkit/support/ui_home.h"
#include "text/text.h"
#include "ui/dialogs.h"
#include "ui/message.h"
#include "ui/message_ids.h"
#include "ui/mouse_filter.h"
#include "ui/order_pages.h"
#include "ui/query_block.h"
#include "ui/spot_login_dialog.h"
#include "ui/spot_windows.h"
#include "ui/trade_block.h"
#include "ui/web/web_view.h"
#include "ui/web_dialog.h"

namespace testkit::tour {

namespace fs = std::filesystem;

namespace {

// Typed as the user does, over whatever the field held.
void typeOver(plat::Window& field, const std::wstring& text) {
    // A list that has just closed over the field may still be on the screen
    // there; a click on it would leave the keys in the field before.
    expectTrue(plat::systemInput::waitUntilShownAt(field, field.clientRect().center()),
               "another window stays over the field to type in");
    click(&field, field.clientRect().center());
    pressKeyIn(field, 'A', true);
    typeKeys(field, text);
}

// A price typed over the price box, whose click opened its list of price
// kinds below it: the user then moves the pointer off the box away from
// the list, which closes it, so the fields under the list can be reached.
void typePrice(CInputSpirit& picker, const std::wstring& text) {
    plat::Window& box = picker.edit();
    typeOver(box, text);
    plat::systemInput::mouseMove(box, {-box.clientRect().width() / 2, box.clientRect().height() / 2});
    expectTrue(pumpUntil([&] { return !picker.dropped(); }, kUiLimit),
               "the price kinds stayed open after the pointer left the price box");
}

// A press and release of the mouse in the middle of a button.
void clickButton(plat::Window& button) {
    click(&button, button.clientRect().center());
}

// A click on a page tab of a tab strip.
void clickTab(plat::TabStrip& tabs, int index) {
    click(&tabs, tabs.itemRect(index).center());
}

// The order list's row of the order `number`, or -1.
int spotRowOfOrder(const CQuery_Entrust& orders, std::int64_t number) {
    const auto& rows = orders.rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].OR_N == number) return static_cast<int>(i);
    return -1;
}

// A price as the user types it: no trailing zeros.
std::wstring spotPriceText(double price) {
    std::wstring text = std::to_wstring(price);
    if (text.find(L'.') != std::wstring::npos) {
        text.erase(text.find_last_not_of(L'0') + 1);
        if (text.back() == L'.') text.pop_back();
    }
    return text;
}

// The order list's rows, for a failure's text.
std::string spotRowsText(const CQuery_Entrust& orders) {
    std::string text;
    for (const orderREC& o : orders.rows())
        text += " [" + std::to_string(o.OR_N) + " " + narrow(o.CO_I) + " " + std::to_string(o.PRI) + " x" +
                std::to_string(o.QTY) + " state " + std::to_string(o.STA) + "]";
    return text;
}

}  // namespace

fs::path stepSpotOrder(TourContext& tour) {
    expectTrue(tour.frame != nullptr, "the terminal is not open");
    const fs::path home = tour.world.folder();
    spotx::SpotExchange* exchange = tour.world.demo() ? tour.world.demo()->spotExchange() : nullptr;
    expectTrue(exchange != nullptr, "the demo world has no spot exchange");
    const fs::path tradePage = home / "trade" / "spot_trade.pag";
    expectTrue(fs::exists(tradePage), "the installation has no spot-trading page");

    // The boxes the orders raise are read and answered "是" or "确定".
    MessageBoxHand boxHand;
    const std::vector<std::wstring>& boxes = boxHand.boxes();

    // Pages are opened and saved in the operating mode; the user's page is
    // kept in a file of the installation and comes back at the end.
    OperatingModeSpan operating(tour);
    const fs::path before = home / "QvTemp" / "tour-before-spot.pag";
    expectTrue(keepShownPage(tour, before), "the page shown could not be saved");
    openPageFile(tour, tradePage);
    Trade_Content* pane = nullptr;
    expectTrue(pumpUntil([&] { return (pane = findContent<Trade_Content>(tour.page())) && pane->strip(); }, kUiLimit),
               "the spot-trading page has no trading pane");
    CSpotTrade_Mgr& facade = *pane->strip();
    // The module's own windows, made by the factory its entry installed
    // when the terminal's view was made.
    auto* shownWindows = dynamic_cast<spot::SpotWindows*>(facade.windows());
    expectTrue(shownWindows != nullptr, "the trading pane has no windows");
    spot::SpotWindows& windows = *shownWindows;
    tour.settle();

    // The pane's prompt opens the trading login.
    const plat::Rect prompt = facade.prompt_rect();
    expectTrue(prompt.width() > 0 && prompt.height() > 0, "the trading pane shows no login prompt");
    click(tour.view(), prompt.center());
    expectTrue(pumpUntil([&] { return windows.loginDialog() && windows.loginDialog()->isVisible(); }, kUiLimit),
               "a click on the prompt did not open the trading login");
    CQvSpotLogin& login = *windows.loginDialog();
    // Typed as the user does, over whatever the fields remembered, and the
    // button clicked.
    typeOver(login.accountEdit(), plat::text::fromUtf8(demo::kSpotUser));
    typeOver(login.passwordEdit(), plat::text::fromUtf8(demo::kSpotPassword));
    typeOver(login.codeEdit(), plat::text::fromGbk(login.expectedCode()));
    clickButton(login.loginButton());
    const bool signedIn = pumpUntil(
        [&] { return windows.panelVisible() && windows.panel() && windows.panel()->commodityBox().count() > 0; },
        kDataLimit);
    expectTrue(signedIn, "the spot account did not sign in to the exchange" +
                             (boxes.empty() ? std::string() : ": " + narrow(boxes.back())));
    // The exchange's announcement comes with the login; the user reads it
    // and closes it. (A web view destroyed before its first page loaded
    // takes the web engine down with the next view the process makes.)
    CShowWebDialog* notice = windows.announcement();
    expectTrue(notice != nullptr, "the exchange's announcement did not open with the login");
    const bool noticeLoaded = pumpUntil(
        [&] {
            plat::WebView& page = notice->browser();
            return exchange->noticeRequests() >= 1 && page.url().find(L"notice.jsp") != std::wstring::npos &&
                   !page.isLoading();
        },
        kDataLimit);
    expectTrue(noticeLoaded, "the exchange's announcement did not load (it shows \"" +
                                 narrow(notice->browser().url()) + "\")");
    if (notice->isVisible()) clickButton(notice->closeButton());
    expectTrue(pumpUntil([&] { return !notice->isVisible(); }, kUiLimit), "the announcement's close button did not close it");

    // A buy of one lot of the first goods at its lower limit: it rests.
    CTrade_Block& panel = *windows.panel();
    // The first goods, picked from the keyboard in the goods box: End then
    // Home, so that the box takes a choice even when it stood on the first.
    QWidget* goodsBox = panel.commodityBox().nativeWidget();
    expectTrue(goodsBox != nullptr, "the order panel has no goods box");
    pressQtKey(*goodsBox, Qt::Key_End);
    pressQtKey(*goodsBox, Qt::Key_Home);
    const std::wstring code = spot::codeOfLine(panel.commodityBox().windowText());
    expectTrue(!code.empty(), "the order panel lists no goods");
    const GoodsInfoRecord* goods = nullptr;
    expectTrue(pumpUntil([&] { return (goods = facade.get_CommodityInfo(code)) && goods->SP_D > 0; }, kDataLimit),
               "the exchange's limits of " + narrow(code) + " did not arrive");
    const double tick = goods->SPREAD > 0 ? goods->SPREAD : 1;
    const double low = std::ceil(goods->SP_D / tick - 1e-9) * tick;
    const std::size_t resting = exchange->restingOrders();
    const auto submits = [&] {
        const auto ops = exchange->operations();
        return std::count(ops.begin(), ops.end(), std::string("ordersubmit"));
    };
    const auto cancels = [&] {
        const auto ops = exchange->operations();
        return std::count(ops.begin(), ops.end(), std::string("ordercancel"));
    };
    const auto submitted = submits();
    typePrice(panel.pricePicker(), spotPriceText(low));
    typeOver(panel.volumeEdit(), L"1");
    const std::size_t boxesBefore = boxes.size();
    clickButton(panel.buyButton());
    expectTrue(boxes.size() > boxesBefore && boxes[boxesBefore].find(L"确定下委托单吗？") != std::wstring::npos,
               "the buy was not confirmed with the user");
    expectTrue(pumpUntil([&] { return submits() > submitted && exchange->restingOrders() == resting + 1; }, kDataLimit),
               "the order did not reach the exchange's book");

    // "查委托" lists it as placed.
    CQuery_Block& query = *windows.queryWindow();
    CQuery_Entrust& orders = query.orderPage();
    std::int64_t number = 0;
    int row = -1;
    const bool listed = pumpUntil(
        [&] {
            if (query.currentPage() != 1) clickTab(query.tabs(), 1);
            for (const orderREC& o : orders.rows())
                if (spot::displayCode(o.CO_I) == code && o.STA == 1 && std::abs(o.PRI - low) < tick / 2 && o.QTY == 1 &&
                    o.OR_N > number)
                    number = o.OR_N;
            row = spotRowOfOrder(orders, number);
            return number != 0 && row >= 0;
        },
        kDataLimit);
    expectTrue(listed, "the window's order list does not show the resting order " + narrow(code) + " at " +
                           std::to_string(low) + ":" + spotRowsText(orders));
    expectTrue(orders.list().itemText(row, 10) == L"已委托", "the order list does not show the order as placed");
    // Placed at the market's time: its day and its minute (give or take the
    // market's minute that passed meanwhile), not a fixed hour.
    std::wstring placedAt;
    for (const orderREC& o : orders.rows())
        if (o.OR_N == number) placedAt = o.TIME;
    const std::uint64_t marketNow = tour.world.demo()->marketSim()->now();
    const auto minuteText = [](std::uint64_t t) {
        char text[24];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", static_cast<int>(t / 10000000000000ULL),
                      static_cast<int>(t / 100000000000ULL % 100), static_cast<int>(t / 1000000000ULL % 100),
                      static_cast<int>(t / 10000000ULL % 100), static_cast<int>(t / 100000ULL % 100));
        return plat::text::fromUtf8(text);
    };
    const std::wstring placedMinute = placedAt.substr(0, 16);
    expectTrue(placedMinute == minuteText(marketNow) || placedMinute == minuteText(time_t_to_qvtime(qvtime_to_time_t(marketNow) - 60)),
               "the order was placed at " + narrow(placedAt) + ", not at the market's time " +
                   narrow(minuteText(marketNow)));

    // Ticked and cancelled from the list, after the user's yes.
    // The tick is the row's check box: the row clicked, then Home and Space.
    expectTrue(clickListRow(orders.list(), row), "the order's row is not shown in the order list");
    auto* orderList = qobject_cast<QAbstractItemView*>(orders.list().nativeWidget());
    expectTrue(orderList != nullptr, "the order list has no rows to tick");
    pressQtKey(*orderList, Qt::Key_Home);  // the check box stands in the row's first column
    pressQtKey(*orderList, Qt::Key_Space);
    expectTrue(pumpUntil([&] { return orders.list().check(row); }, kUiLimit), "Space did not tick the order's row");
    const std::size_t asked = boxes.size();
    const auto cancelled = cancels();
    clickButton(orders.cancelButton());
    expectTrue(boxes.size() > asked, "the cancel was not asked of the user");
    expectTrue(pumpUntil([&] { return cancels() > cancelled && exchange->restingOrders() == resting; }, kDataLimit),
               "the exchange still holds the order after the cancel");
    expectTrue(pumpUntil(
                   [&] {
                       if (query.currentPage() != 1) clickTab(query.tabs(), 1);
                       const int at = spotRowOfOrder(orders, number);
                       return at >= 0 && orders.rows()[static_cast<std::size_t>(at)].STA == 5 &&
                              orders.list().itemText(at, 10) == L"全部撤单";
                   },
                   kDataLimit),
               "the window's order list does not show the order as cancelled");
    // The picture shows the step's end: the order placed, then cancelled.
    const fs::path picture = tour.picture("spot-order");

    // "注销登录" on the query window's strip, then the user's page again.
    const plat::Rect icons = query.iconRect();
    click(&query, {icons.right - 5 - 80 + 45, icons.top + 5});
    expectTrue(pumpUntil([&] { return !windows.panelVisible(); }, kUiLimit), "the trading login did not end");
    openPageFile(tour, before);
    expectTrue(pumpUntil([&] { return findContent<Trade_Content>(tour.page()) == nullptr; }, kUiLimit),
               "the page shown before did not come back");
    return picture;
}

}  // namespace testkit::tour
