/*
 * Plays a user's hand on the terminal's charts and checks what appears against the simulated
 * market in tour.world. The first step types a code, opens that goods' K-line with its VOL and
 * MACD sub-charts and stores the id in tour.chosenGoods. The second refuses to run without that
 * id, steps the same K-line to hourly bars and back, then switches to the time-share and back with
 * F5. Nearly every action is followed by a pumpUntil poll, because the windows and their data
 * catch up only while messages are pumped. Each step returns the path of the picture it took.
 */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <sstream>

#include "../tour_context.h"
#include "../tour_steps.h"
#include "../tour_world.h"
#include "data_api.h"
#include "feedport.h"
#include "grid_ctrl_ex.h"
#include "host_window.h"
#include "input_spirit.h"
#include "k_content.h"
#include "k_data.h"
#include "page_commands.h"
#include "quantcore/data/commodity_mgr.h"
#include "quantcore/data/stock_block_mgr.h"
#include "quantcore/store/formula_tree.h"
#include "quotation.h"
#include "quotation_board.h"
#include "quotation_ids.h"
#include "quote_status_mgr.h"
#include "qvnodepanel.h"
#include "qvutility.h"
#include "select_goods_dlg.h"
#include "terminal/mainpanels/spirit/keyboard_spirit.h"
#include "terminal/mainpanels/spirit/spirit_hooks.h"
#include "terminal/shell/main_frame.h"
#include "terminal/shell/talvor_app.h"
#include "testkit/support/ui_home.h"
#include "testkit/world/world.h"
#include "text/text.h"
#include "theme.h"
#include "time_chart_content.h"
#include "time_sub_block.h"
#include "title_group_mgr.h"
#include "ui/application.h"
#include "ui/image.h"
#include "ui/message.h"
#include "ui/message_ids.h"

namespace testkit::tour {

namespace fs = std::filesystem;

// ---- the keyboard spirit opens a K-line with MACD and VOL ---------------------
fs::path stepSpiritToKLine(TourContext& tour) {
    CQuotation* list = findContent<CQuotation>(tour.page());
    expectTrue(list != nullptr, "no quote list");
    const std::vector<std::uint32_t> rows = shownGoods(list);
    expectTrue(!rows.empty(), "no rows to choose from");
    // The id in the first shown row is looked up in the world, since the code to type and the id
    // to compare both come from that record.
    const world::Commodity* goods = tour.world.world().commodity(rows[0]);
    expectTrue(goods != nullptr, "the top row's goods is not in the world");
    // The spirit's goods arrive separately from the list's rows, so typing waits until there is
    // something for the code to match.
    expectTrue(pumpUntil([] { return CInputSpirit::CommodityCount() > 0; }, kDataLimit),
               "the keyboard spirit has no goods");
    // The user clicks the list's top row and types its code there.
    CGridCtrlEx* grid = list->GetGridCtrl(0);
    plat::Rect cell;
    // Grid rows count from 1 while the rows vector counts from 0, so grid row 1 holds rows[0].
    expectTrue(grid->GetCellRect(1, 1, cell), "the list's top row is not on screen");
    click(grid, cell.center());
    typeKeys(*tour.view(), plat::text::fromUtf8(goods->code));
    CSelectGoodsDlg* picker = QvKeyBordSpirit::Instance().Picker();
    // Waiting for a non-empty match list also protects the indexing in the next check.
    expectTrue(
        picker && pumpUntil([&] { return picker->isVisible() && !picker->matches().empty(); }, kUiLimit),
        "the keyboard spirit did not list the typed code");
    // A negative selectedRow counts as row 0: with -1, max(0, -1) picks the first match, which is
    // taken as the choice Return will make.
    expectTrue(
        picker->matches()[static_cast<std::size_t>(std::max(0, picker->selectedRow()))].id == goods->id,
        "the spirit's first choice is not the typed goods");
    pressKeyIn(*picker, plat::VK_RETURN);

    // The choice becomes the window's current goods; F5 opens its chart
    // (time-share and K-line take turns under F5).
    auto kline = [&]() -> CK_Content* {
        // The content is looked up anew on every call, because F5 replaces the chart on the page.
        // Null means either no K-line or a K-line of other goods.
        CK_Content* k = findContent<CK_Content>(tour.page());
        const auto c = k ? k->get_currentCommodity() : nullptr;
        return c && c->id == goods->id ? k : nullptr;
    };
    // On the board the choice stays on the board's page, its row chosen.
    pumpUntil([&] { return !picker->isVisible(); }, kUiLimit);
    tour.pressF5();
    // Only leaving the board is checked here, since the first F5 may land on either kind of chart.
    expectTrue(pumpUntil([&] { return findContent<CQuotationBoard>(tour.page()) == nullptr; }, kUiLimit),
               "F5 did not open the goods' chart");
    // The second F5 is pressed only when the first did not bring the K-line; pressed regardless,
    // it would turn an open K-line into the time-share.
    if (kline() == nullptr) tour.pressF5();
    expectTrue(pumpUntil([&] { return kline() != nullptr; }, kUiLimit), "no K-line of the chosen goods");
    // Set only once the K-line is confirmed, so a zero here tells later steps that no chart was
    // opened.
    tour.chosenGoods = goods->id;
    CK_Content* k = kline();
    // A click makes the chart the active pane; its right-button menu's
    // "图形组合" then asks for three graphs: the candles and two sub-charts
    // (VOL, then MACD).
    const plat::Rect kr = k->k_Part();
    const plat::Point inside{(kr.left + kr.right) / 2, (kr.top + kr.bottom) / 2};
    click(tour.view(), inside);
    expectTrue(pumpUntil([&] { return tour.page()->GetActiveContent() == k; }, kUiLimit),
               "a click on the K-line did not make it the active pane");
    chooseViewMenuEntry(tour, {L"图形组合", L"三图组合"}, false, inside, "the K-line's menu");
    std::string names;
    bool macd = false, vol = false;
    expectTrue(
        pumpUntil(
            [&] {
                // Names and flags start afresh on each poll, so they describe the panes of one
                // moment and not a mix of several.
                names.clear();
                macd = vol = false;
                for (const auto& pane : k->panes()) {
                    const std::string n = narrow(pane->get_BlockName());
                    names += n + " ";
                    // rfind with position 0 tests for a prefix, so a pane named "MACD(12,26,9)"
                    // counts and one with MACD further in does not.
                    macd = macd || n.rfind("MACD", 0) == 0;
                    vol = vol || n.rfind("VOL", 0) == 0;
                }
                return macd && vol && k->data_Shown();
            },
            kDataLimit),
        "the K-line lacks MACD or VOL (" + std::to_string(k->panes().size()) + " panes: " + names + ")");
    // The bars are the world's: the day's bar closes at the live price,
    // the one before at the world's close of the previous trading day.
    world::Quote q = tour.world.quoteNow(goods->id);
    const auto before =
        tour.world.world().dailyBar(goods->id, tour.world.world().previousTradingDay(q.tradingDay));
    // The poll below dereferences this bar, so it must exist before polling starts.
    expectTrue(before.has_value(), "the world has no bar before today");
    std::int64_t lastClose = 0, previousClose = 0;
    // The result is stored before expectTrue is called, because C++ does not fix the order in
    // which arguments are evaluated; the message must read the closes after the poll has filled
    // them.
    const bool sameBars = pumpUntil(
        [&] {
            const CK_Data* data = k->main_Data();
            // Two bars are the minimum, as the last two are read: with 250 bars, index 249 is
            // today and 248 the previous trading day.
            if (!data || data->get_Count() < 2) return false;
            q = tour.world.quoteNow(goods->id);  // the clock may run
            lastClose = data->get_Int64Value(data->get_Count() - 1, L"ShouPanJia");
            previousClose = data->get_Int64Value(data->get_Count() - 2, L"ShouPanJia");
            return lastClose == q.last && previousClose == before->close;
        },
        kDataLimit);
    expectTrue(sameBars, "the K-line's closes " + std::to_string(previousClose) + ", " +
                             std::to_string(lastClose) + " are not the world's " +
                             std::to_string(before->close) + ", " + std::to_string(q.last));
    return tour.picture("kline-macd-vol");
}

// ---- ] and [: hourly bars through the market's minutes --------------------------
// "]" steps the daily K-line back to hourly bars. However many minutes the
// market has traded and pushed, today holds one bar per hour of trading
// begun, each stamped with its hour's end (10:30, 11:30, 14:00, 15:00);
// "[" then steps it on to the day again.
namespace {

// Expects the daily K-line on the page and returns only when daily bars are back, so the caller's
// F5 starts from the same chart it had before.
void checkHourlyBars(TourContext& tour) {
    // A click makes the chart the pane the keys go to.
    CK_Content* k = findContent<CK_Content>(tour.page());
    expectTrue(k != nullptr, "no K-line to step");
    const plat::Rect kr = k->k_Part();
    click(tour.view(), plat::Point{(kr.left + kr.right) / 2, (kr.top + kr.bottom) / 2});
    expectTrue(pumpUntil([&] { return tour.page()->GetActiveContent() == k; }, kUiLimit),
               "a click on the K-line did not make it the active pane");
    // 0xDD is the virtual-key code of "]" on a US keyboard; 0xDB, sent further down, is "[".
    tour.pressKey(0xDD);
    expectTrue(pumpUntil(
                   [&] {
                       // The captured k is refreshed here, and the checks after this poll use the
                       // pointer found last.
                       k = findContent<CK_Content>(tour.page());
                       return k && k->get_timeUnit() == PERIOD_HOUR && k->data_Shown() && k->main_Data() &&
                              k->main_Data()->get_Count() > 0;
                   },
                   kDataLimit),
               "] did not turn the K-line to hourly bars");
    // The forming bar closes at the market's last price.
    world::Quote q = tour.world.quoteNow(tour.chosenGoods);
    // The quote is taken again on each poll, since a price fixed beforehand could be left behind
    // by a running clock. The trading day used below comes from the same last quote.
    const bool current = pumpUntil(
        [&] {
            q = tour.world.quoteNow(tour.chosenGoods);
            const CK_Data* data = k->main_Data();
            return data && data->get_Count() > 0 &&
                   data->get_Int64Value(data->get_Count() - 1, L"ShouPanJia") == q.last;
        },
        kDataLimit);
    // The message is built even when the check passes, and the data may be null or empty when it
    // fails, hence the fallbacks of -1 and 0 bars.
    const CK_Data* shown = k->main_Data();
    expectTrue(current, "the hourly K-line's last bar closes at " +
                            std::to_string(shown && shown->get_Count() > 0
                                               ? shown->get_Int64Value(shown->get_Count() - 1, L"ShouPanJia")
                                               : -1) +
                            ", not the market's last price " + std::to_string(q.last) + " (" +
                            std::to_string(shown ? shown->get_Count() : 0) + " bars)");
    const CK_Data* data = k->main_Data();
    std::vector<int> today;
    for (int i = 0; i < data->get_Count(); ++i) {
        // The bar's time is read as seconds since the epoch and broken down in the process's own
        // time zone, which therefore has to be the one the hour ends are given in.
        const std::time_t t = static_cast<std::time_t>(data->get_Int64Value(i, L"ShiJian"));
        std::tm local{};
        localtime_r(&t, &local);
        // tm_year counts from 1900 and tm_mon from 0, so 5 March 2024 gives 2024 * 10000 + 3 * 100
        // + 5 = 20240305, the form of tradingDay. Bars of other days are skipped.
        if ((local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday != q.tradingDay) continue;
        today.push_back(local.tm_hour * 100 + local.tm_min);
    }
    std::string times;
    for (int hhmm : today) times += std::to_string(hhmm) + " ";
    const int ends[] = {1030, 1130, 1400, 1500};
    // Equal neighbours mean two bars for one hour: 1030, 1130 passes, 1030, 1130, 1130 fails, and
    // so does 1030, 1145, whose last time is no hour's end. No bar at all fails too.
    const bool onePerHour =
        !today.empty() && std::adjacent_find(today.begin(), today.end()) == today.end() &&
        std::all_of(today.begin(), today.end(),
                    [&](int hhmm) { return std::find(std::begin(ends), std::end(ends), hhmm) != std::end(ends); });
    expectTrue(onePerHour, "today's hourly bars are not one per hour at its end (" + times + ")");
    // Back on the day, the bar before today's is the world's previous day.
    tour.pressKey(0xDB);
    const auto before =
        tour.world.world().dailyBar(tour.chosenGoods, tour.world.world().previousTradingDay(q.tradingDay));
    expectTrue(before.has_value(), "the world has no bar before today");
    expectTrue(pumpUntil(
                   [&] {
                       const CK_Data* d = k->main_Data();
                       // The bar before last is compared because its close is settled, while
                       // today's moves with the live price.
                       return k->get_timeUnit() == PERIOD_DAY && k->data_Shown() && d && d->get_Count() >= 2 &&
                              d->get_Int64Value(d->get_Count() - 2, L"ShouPanJia") == before->close;
                   },
                   kDataLimit),
               "[ did not turn the K-line back to daily bars");
}

}  // namespace

// ---- F5: time-share and back --------------------------------------------------
fs::path stepTimeShareAndBack(TourContext& tour) {
    expectTrue(tour.chosenGoods != 0, "no K-line was opened");
    // Has to come before F5, as it needs the K-line still on the page.
    checkHourlyBars(tour);
    tour.pressF5();
    expectTrue(pumpUntil(
                   [&] {
                       CTimeChartContent* t = findContent<CTimeChartContent>(tour.page());
                       return findContent<CK_Content>(tour.page()) == nullptr && t &&
                              t->current_Goods() == tour.chosenGoods && t->get_currentCommodity() != nullptr;
                   },
                   kUiLimit),
               "F5 did not turn the K-line into the goods' time-share");
    // A share's time-share shows its 机构筹码 pane: the picture waits for
    // the pane's figures, which reach the minute before the forming one.
    std::string flows = "none";
    const bool figured = pumpUntil(
        [&] {
            CTimeChartContent* t = findContent<CTimeChartContent>(tour.page());
            if (t == nullptr) return false;
            const CTimeSubBlock* pane = nullptr;
            for (const auto& sub : t->sub_Charts())
                if (sub->get_Name() == kFundFlowPaneName) pane = sub.get();
            // Goods without this pane have no figures to wait for, so the poll ends as fulfilled.
            if (pane == nullptr) return true;
            const auto& minutes = t->get_ptrTimeChartBlock()->main_Data()->chart_Records();
            const auto& flow = pane->data()->institution_Flow();
            // Guards both flow.back() and the second-to-last minute read below.
            if (minutes.size() < 2 || flow.empty()) return false;
            // Dividing by 100000 drops the last five digits and leaves hhmm: 143500000 becomes
            // 1435.
            const std::int64_t newest = flow.back().time / 100000;
            flows = std::to_string(newest) + " of " + std::to_string(minutes.back().hhmm);
            // The last minute is still forming, so with minutes ending 1434, 1435 a flow up to
            // 1434 is enough.
            return newest >= minutes[minutes.size() - 2].hhmm;
        },
        kDataLimit);
    expectTrue(figured,
               "the time-share's 机构筹码 pane has no figures up to its newest minutes (" + flows + ")");
    // Taken before the next F5, which removes the time-share from the page.
    const fs::path shot = tour.picture("time-share");
    tour.pressF5();
    expectTrue(pumpUntil(
                   [&] {
                       CK_Content* k = findContent<CK_Content>(tour.page());
                       const auto c = k ? k->get_currentCommodity() : nullptr;
                       return c && c->id == tour.chosenGoods;
                   },
                   kUiLimit),
               "F5 did not come back to the goods' K-line");
    // The K-line comes back as it was left: its two sub-charts, VOL and MACD.
    std::string names;
    const bool same = pumpUntil(
        [&] {
            CK_Content* k = findContent<CK_Content>(tour.page());
            if (k == nullptr) return false;
            names.clear();
            bool macd = false, vol = false;
            for (const auto& pane : k->panes()) {
                const std::string n = narrow(pane->get_BlockName());
                names += n + " ";
                macd = macd || n.rfind("MACD", 0) == 0;
                vol = vol || n.rfind("VOL", 0) == 0;
            }
            // Exactly two panes are required, and as no name can start with both prefixes, that
            // means one VOL and one MACD.
            return k->panes().size() == 2 && macd && vol;
        },
        kUiLimit);
    expectTrue(same, "the K-line came back without its two sub-charts (" + names + ")");
    return shot;
}
}  // namespace testkit::tour
