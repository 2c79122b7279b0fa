// A new trading day, in two steps. First the demo market rolls past the
// world's last day with a new Shanghai listing: its server restarts before
// the open, the data host signs in again and hears the new day's market
// before its open at once, and the market then opens. The data host hears
// the open at its market-status subscription's next turn, up to half a
// minute later, while the steps that need neither the market nor the world
// run. Then the open: the terminal fetches the new static data from the HTTP
// host by itself, and the listing shows on the board without a restart: the
// keyboard spirit finds its code and the board's quote list brings its row,
// quoted by the market server.

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "../tour_context.h"
#include "../tour_steps.h"
#include "../tour_world.h"
#include "feedgate/api/feedgate_api.h"
#include "grid_ctrl_ex.h"
#include "input_spirit.h"
#include "k_content.h"
#include "market_monitor.h"
#include "market_monitor_data.h"
#include "quotation.h"
#include "quotation_board.h"
#include "quotation_ids.h"
#include "select_goods_dlg.h"
#include "status_bar.h"
#include "terminal/mainpanels/monitor/market_monitor_simple.h"
#include "terminal/mainpanels/quotestrip/quote_status.h"
#include "terminal/mainpanels/quotestrip/quote_status_item.h"
#include "terminal/mainpanels/spirit/keyboard_spirit.h"
#include "terminal/shell/main_frame.h"
#include "terminal/shell/talvor_view.h"
#include "testkit/demo/demo_world.h"
#include "testkit/marketsim/market_sim.h"
#include "testkit/support/ui_home.h"
#include "testkit/world/world.h"
#include "text/text.h"
#include "ui/message.h"
#include "ui/message_ids.h"

namespace testkit::tour {

namespace fs = std::filesystem;

namespace {

// The strip's last-price column.
constexpr int kStripLastTitle = 39;

// The market's status as the data host last heard it from the market
// server, and the day it heard it for.
bool terminalSeesMarket(std::uint16_t market, int date, int status) {
    const std::shared_ptr<stMarketStatus_T> seen = FetchMarketStatus(market);
    return seen && seen->market_status == status && static_cast<int>(seen->time / 1000000000LL) == date;
}

// The frame types the market server received, for a failure's message.
std::string receivedTypes(const marketsim::MarketSim& market) {
    std::set<std::uint16_t> kinds;
    for (const marketsim::ReceivedFrame& f : market.received()) kinds.insert(f.type);
    std::string types;
    for (std::uint16_t k : kinds) types += std::to_string(k) + " ";
    const std::shared_ptr<stMarketStatus_T> seen = FetchMarketStatus(1);
    if (seen) types += "; seen " + std::to_string(seen->market_status) + " at " + std::to_string(seen->time);
    return types;
}

// Characters typed on the main view go to the keyboard spirit.
void typeIntoSpirit(TourContext& tour, const std::wstring& text) {
    typeKeys(*tour.view(), text);
}

// Every row the board's quote list shows carries the last price the market
// server plays now (at the pre-open, the previous close); `why` names a row
// that does not.
bool boardShowsTheMarketNow(TourContext& tour, CQuotation* list, std::string& why) {
    const std::vector<std::uint32_t> rows = shownGoods(list);
    if (rows.empty()) return why = "no rows", false;
    CGridCtrlEx* grid = list->GetGridCtrl(0);
    const int lastCol = columnOfTitle(list, qvquote::kTitleLast);
    if (!grid || lastCol < 0) return why = "no last-price column", false;
    const int first = list->GetDataSource()->GetRange(grid).first;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const world::Commodity* goods = tour.world.world().commodity(rows[k]);
        if (!goods) continue;
        const double expected = static_cast<double>(tour.world.quoteNow(goods->id).last) / goods->scale;
        const std::wstring last = grid->GetItemText(first + static_cast<int>(k), lastCol);
        wchar_t* end = nullptr;
        const double price = std::wcstod(last.c_str(), &end);
        if (end == last.c_str() || std::abs(price - expected) > 0.5 / goods->scale)
            return why = goods->code + " shows " + narrow(last) + ", the market's last is " + std::to_string(expected),
                   false;
    }
    return true;
}

// Every cell of the status bar's quote strip shows the last price the
// market server plays now (before the open, the previous close); `why`
// names one that does not.
bool stripShowsTheMarketNow(TourContext& tour, std::string& why, int* traded = nullptr) {
    shell::QvRibbonStatusBar* bar = tour.frame->GetStatusBar();
    CQvQuote_Status* strip = bar ? findContent<CQvQuote_Status>(bar->GetPage()) : nullptr;
    if (!strip || strip->Items().empty()) return why = "no quote strip", false;
    for (const auto& item : strip->Items()) {
        const world::Commodity* goods = tour.world.world().commodity(item->commodity);
        const auto cell = item->cells.find(kStripLastTitle);
        if (!goods || cell == item->cells.end()) continue;
        const double expected = static_cast<double>(tour.world.quoteNow(goods->id).last) / goods->scale;
        const std::wstring& last = cell->second.text;
        wchar_t* end = nullptr;
        const double price = std::wcstod(last.c_str(), &end);
        if (end == last.c_str() || std::abs(price - expected) > 0.5 / goods->scale)
            return why = "the strip shows " + goods->code + " at " + narrow(last) + ", the market's last is " +
                         std::to_string(expected),
                   false;
        if (traded && tour.world.quoteNow(goods->id).last != tour.world.quoteNow(goods->id).lastClose) ++*traded;
    }
    return true;
}

// Until the prices that just changed have stopped flashing, for a picture.
void settleFlashing(CGridCtrlEx* grid) {
    pumpUntil(
        [&] {
            const CCellRange shownCells = grid->GetVisibleNonFixedCellRange();
            for (int r = shownCells.GetMinRow(); r <= shownCells.GetMaxRow(); ++r)
                for (int c = shownCells.GetMinCol(); c <= shownCells.GetMaxCol(); ++c)
                    if (grid->IsFlashing(r, c)) return false;
            return true;
        },
        kUiLimit);
}

const SpiritEntry& firstChoice(const CSelectGoodsDlg& picker) {
    return picker.matches()[static_cast<std::size_t>(std::max(0, picker.selectedRow()))];
}

bool spiritFinds(const world::Commodity& goods) {
    for (const SpiritEntry& e : CInputSpirit::Match(plat::text::fromUtf8(goods.code), 10))
        if (e.id == goods.id) return true;
    return false;
}

// The board, as the keyboard reaches it: "60" (沪深A股涨幅排名) and Enter.
// The keyboard spirit's window, which typing on the board opens again.
CSelectGoodsDlg* showBoard(TourContext& tour) {
    typeIntoSpirit(tour, L"60");
    CSelectGoodsDlg* picker = QvKeyBordSpirit::Instance().Picker();
    expectTrue(picker && pumpUntil([&] { return picker->isVisible() && !picker->matches().empty(); }, kUiLimit),
               "the keyboard spirit did not open for \"60\"");
    expectTrue(firstChoice(*picker).id == 60 && firstChoice(*picker).kind == 1,
               "the spirit's first choice for \"60\" is not the ranking command");
    pressKeyIn(*picker, plat::VK_RETURN);
    expectTrue(pumpUntil([&] { return findContent<CQuotationBoard>(tour.page()) != nullptr; }, kUiLimit),
               "\"60\" did not bring the board");
    return picker;
}

// The chart the user had before the board: the chosen goods' code typed on
// the board, Enter, and F5 until its K-line shows (the pages the next steps
// open follow that goods).
void showChosenGoodsChart(TourContext& tour) {
    const world::Commodity* goods = tour.world.world().commodity(tour.chosenGoods);
    expectTrue(goods != nullptr, "the chart steps chose no goods");
    typeIntoSpirit(tour, plat::text::fromUtf8(goods->code));
    CSelectGoodsDlg* picker = QvKeyBordSpirit::Instance().Picker();
    expectTrue(picker && pumpUntil(
                             [&] {
                                 return picker->isVisible() && !picker->matches().empty() &&
                                        firstChoice(*picker).id == goods->id;
                             },
                             kUiLimit),
               "the keyboard spirit did not list the chosen goods first");
    pressKeyIn(*picker, plat::VK_RETURN);
    pumpUntil([&] { return !picker->isVisible(); }, kUiLimit);
    auto kline = [&] {
        CK_Content* k = findContent<CK_Content>(tour.page());
        const auto c = k ? k->get_currentCommodity() : nullptr;
        return c && c->id == goods->id;
    };
    // F5 takes turns between time-share and K-line.
    tour.pressF5();
    expectTrue(pumpUntil([&] { return findContent<CQuotationBoard>(tour.page()) == nullptr; }, kUiLimit),
               "F5 did not open the chosen goods' chart");
    if (!kline()) tour.pressF5();
    expectTrue(pumpUntil(kline, kUiLimit), "no K-line of the chosen goods");
}

}  // namespace

fs::path stepMarketRollsToANewDay(TourContext& tour) {
    expectTrue(tour.frame != nullptr, "the terminal is not open");
    demo::DemoWorld* demo = tour.world.demo();
    expectTrue(demo != nullptr && demo->marketSim() != nullptr, "the demo world is not running");
    marketsim::MarketSim& market = *demo->marketSim();
    showBoard(tour);

    const int signIns = market.signIns();
    const std::optional<world::Commodity> listing = demo->rollDay();
    expectTrue(listing.has_value(), "the demo market did not roll to a new day");
    expectTrue(!spiritFinds(*listing), "the terminal knew the new listing before the new day");
    // The market server restarted for the new day: the data host signs in
    // again and asks for the market's status at once.
    expectTrue(pumpUntil([&] { return terminalSeesMarket(1, listing->listDate, 0); }, kDataLimit),
               "the data host did not hear of the new day's market before the open (" +
                   std::to_string(market.signIns() - signIns) + " sign-ins since the roll); asked: " +
                   receivedTypes(market));
    CQuotation* list = findContent<CQuotation>(tour.page());
    expectTrue(list != nullptr, "the board's page has no quote list");
    // The board shows the new day before its open: every row at its
    // previous close, nothing traded, the old day's prices gone.
    std::string why = "no rows";
    expectTrue(pumpUntil([&] { return boardShowsTheMarketNow(tour, list, why) && stripShowsTheMarketNow(tour, why); },
                         kDataLimit),
               "the terminal does not show the new day before the open: " + why);
    // Nor does the market monitor keep the old day's events.
    shell::QvRibbonStatusBar* bar = tour.frame->GetStatusBar();
    QvMarketMonitorSimple* monitor = bar ? findContent<QvMarketMonitorSimple>(bar->GetPage()) : nullptr;
    expectTrue(monitor && monitor->Monitor(), "the status bar has no market monitor");
    const auto events = monitor->Monitor()->GetDataSource() ? monitor->Monitor()->GetDataSource()->Shown() : nullptr;
    expectTrue(!events || events->events.empty() ||
                   static_cast<int>(events->events.front().time / 1000000000ULL) == listing->listDate,
               "the market monitor still shows the old day's events");
    settleFlashing(list->GetGridCtrl(0));
    const fs::path picture = tour.picture("new-day-pre-open");

    // The open; the data host hears it at its subscription's next turn on
    // the new connection, which the next steps do not wait for.
    expectTrue(demo->openDay(), "the demo market did not open the new day");
    // The strip's quotes go out before the open too: the open shows at
    // their next turn, with the board, not when the data host hears it.
    expectTrue(pumpUntil(
                   [&] {
                       int traded = 0;
                       return stripShowsTheMarketNow(tour, why, &traded) && traded > 0;
                   },
                   kDataLimit),
               "the quote strip does not follow the open: " + why);
    tour.newListing = listing->id;
    showChosenGoodsChart(tour);
    return picture;
}

fs::path stepNewDayOpenShowsTheListing(TourContext& tour) {
    expectTrue(tour.frame != nullptr, "the terminal is not open");
    demo::DemoWorld* demo = tour.world.demo();
    expectTrue(demo != nullptr && demo->marketSim() != nullptr, "the demo world is not running");
    marketsim::MarketSim& market = *demo->marketSim();
    const world::Commodity* listing = tour.newListing ? demo->world().commodity(tour.newListing) : nullptr;
    expectTrue(listing != nullptr, "the market did not roll to a new day");
    const int newDay = demo->world().tradingDays().back();

    // The open makes the terminal ask the HTTP host for new static data.
    expectTrue(pumpUntil([&] { return terminalSeesMarket(1, newDay, 2); }, kDataLimit),
               "the data host did not hear of the new day's open; asked: " + receivedTypes(market));
    CSelectGoodsDlg* picker = showBoard(tour);
    expectTrue(pumpUntil([&] { return spiritFinds(*listing); }, kDataLimit),
               "the keyboard spirit does not find the new listing " + listing->code);

    // Typed on the board, the spirit lists the new code first; Escape closes it.
    typeIntoSpirit(tour, plat::text::fromUtf8(listing->code));
    expectTrue(pumpUntil([&] { return picker->isVisible() && !picker->matches().empty(); }, kUiLimit),
               "the keyboard spirit did not list the new listing's code");
    expectTrue(firstChoice(*picker).id == listing->id, "the spirit's first choice is not the new listing");
    pressKeyIn(*picker, plat::VK_ESCAPE);
    expectTrue(pumpUntil([&] { return !picker->isVisible(); }, kUiLimit), "Escape did not close the spirit");

    // The board's list pages down to the listing's row: its name from the
    // new static data, its last price from the market server.
    CQuotation* list = findContent<CQuotation>(tour.page());
    expectTrue(list != nullptr, "the board's page has no quote list");
    CGridCtrlEx* grid = list->GetGridCtrl(0);
    const int lastCol = columnOfTitle(list, qvquote::kTitleLast);
    expectTrue(lastCol >= 0, "the quote list has no last-price column");
    expectTrue(pumpUntil([&] { return !shownGoods(list).empty(); }, kDataLimit), "the board's list shows no rows");
    // The user clicks into the list before paging it: the keys go to the
    // window that has the focus.
    const int firstRow = list->GetDataSource()->GetRange(grid).first;
    plat::Rect top;
    expectTrue(grid->GetCellRect(firstRow, 1, top), "the board's first row is not on screen");
    click(grid, plat::Point{(top.left + top.right) / 2, (top.top + top.bottom) / 2});
    expectTrue(pumpUntil([&] { return grid->GetFocusCell().row == firstRow; }, kUiLimit),
               "a click on the board's first row did not mark it");
    auto rowOfListing = [&] {
        const std::vector<std::uint32_t> rows = shownGoods(list);
        const auto at = std::find(rows.begin(), rows.end(), listing->id);
        return at == rows.end() ? -1 : list->GetDataSource()->GetRange(grid).first + static_cast<int>(at - rows.begin());
    };
    // Bounded by the goods of the world (every page shows a row at least);
    // a page that brings nothing new is the last.
    for (std::size_t page = 0; rowOfListing() < 0 && page <= demo->world().commodities().size(); ++page) {
        const std::vector<std::uint32_t> before = shownGoods(list);
        pressKeyIn(*grid, plat::VK_NEXT);
        if (!pumpUntil([&] { return rowOfListing() >= 0 || (!shownGoods(list).empty() && shownGoods(list) != before); },
                       kDataLimit))
            break;
    }
    std::string why = "no row of it in the list";
    const bool shown = pumpUntil(
        [&] {
            const int row = rowOfListing();
            if (row < 0) return false;
            const std::wstring name = list->GetCommodityNameByCell(grid, CCellID{row, 0});
            if (name.find(plat::text::fromUtf8(listing->name)) == std::wstring::npos)
                return why = "its row is named " + narrow(name), false;
            const double expected = static_cast<double>(tour.world.quoteNow(listing->id).last) / listing->scale;
            const std::wstring last = grid->GetItemText(row, lastCol);
            wchar_t* end = nullptr;
            const double price = std::wcstod(last.c_str(), &end);
            if (end == last.c_str() || std::abs(price - expected) > 0.5 / listing->scale)
                return why = "its row shows " + narrow(last) + ", the market's last is " + std::to_string(expected), false;
            return true;
        },
        kDataLimit);
    expectTrue(shown, "the board's quote list does not show the new listing " + listing->code + ": " + why);
    // A click marks its row.
    const int row = rowOfListing();
    plat::Rect cell;
    expectTrue(row >= 0 && grid->GetCellRect(row, 1, cell), "the new listing's row is not on screen");
    click(grid, plat::Point{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
    expectTrue(pumpUntil([&] { return grid->GetFocusCell().row == row; }, kUiLimit),
               "a click on the new listing's row did not mark it");
    settleFlashing(grid);
    return tour.picture("new-day-listing");
}

}  // namespace testkit::tour
