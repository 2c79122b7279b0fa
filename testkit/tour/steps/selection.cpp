// The condition selection over the whole world and the back-test of a
// trading system on one stock, both through the formula dialogs as a user
// drives them, their results checked against the world's bars.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "../menu_hand.h"
#include "../modal_hand.h"
#include "../tour_context.h"
#include "../tour_steps.h"
#include "../tour_world.h"
#include "control_base.h"
#include "evaldesk/callback_mgr.h"
#include "evaldesk/formula_tree_wnd.h"
#include "evaldesk/index_manage_dlg.h"
#include "evaldesk/runs/block_choice_dlgs.h"
#include "evaldesk/runs/download_dlg.h"
#include "evaldesk/runs/eval_pages.h"
#include "evaldesk/runs/evaluate_result_dlg.h"
#include "evaldesk/runs/exploration_dlg.h"
#include "evaldesk/runs/selection_run.h"
#include "evaldesk/runs/trade_evaluate_dlg.h"
#include "evaldesk/runs/trade_summary.h"
#include "evaldesk/sel_formula_exp_dlg.h"
#include "evaldesk/stock_tree_wnd.h"
#include "feedgate/api/feedgate_api.h"
#include "feedgate/api/session_records.h"
#include "input_play/system_input.h"
#include "k_content.h"
#include "page_commands.h"
#include "quantcore/data/stock_block_mgr.h"
#include "quantcore/store/backtest/trade_records.h"
#include "quantcore/store/formula_tree.h"
#include "qvcontent.h"
#include "select_goods_dlg.h"
#include "terminal/mainpanels/spirit/keyboard_spirit.h"
#include "terminal/mainpanels/toolbox/tool_box.h"
#include "terminal/mainpanels/toolbox/toolbox_button.h"
#include "terminal/shell/main_frame.h"
#include "testkit/demo/demo_world.h"
#include "testkit/support/ui_home.h"
#include "testkit/world/world.h"
#include "text/text.h"
#include "time_chart_content.h"
#include "ui/controls/list_view.h"
#include "ui/controls/tree_view.h"
#include "ui/dialogs.h"
#include "ui/message.h"
#include "ui/mouse_filter.h"
#include "ui/window.h"

namespace testkit::tour {

namespace fs = std::filesystem;

namespace {

// The item of a block in a block tree, at any depth; 0 when the tree does
// not hold it.
plat::TreeItem blockItem(plat::TreeView& tree, std::uint32_t block, plat::TreeItem under = plat::kTreeRoot) {
    for (plat::TreeItem item = tree.childItem(under); item; item = tree.nextSibling(item)) {
        if (tree.itemData(item) == block) return item;
        if (const plat::TreeItem inner = blockItem(tree, block, item)) return inner;
    }
    return 0;
}

// A click on the block's line of a block tree; false when the tree lacks it.
bool chooseBlockItem(plat::TreeView& tree, std::uint32_t block) {
    const plat::TreeItem item = blockItem(tree, block);
    return item && clickTreeLine(tree, item);
}

// The library condition the selection runs and how the world's bars judge it:
// the close above the 5-day average, the 5-day above the 10-day, the 10-day
// above the 20-day, on the last bar.
constexpr const wchar_t* kSelectionCondition = L"均线多头排列";
constexpr int kLongestAverage = 20;

// The world's verdict on one stock: selected or not, or too close to a
// boundary for single-precision figures to decide alike.
enum class WorldVerdict { Selected, NotSelected, Undecided };

double risingAverageOf(const std::vector<double>& closes, int n) {
    double sum = 0;
    for (std::size_t i = closes.size() - static_cast<std::size_t>(n); i < closes.size(); ++i) sum += closes[i];
    return sum / n;
}

WorldVerdict judgeRisingAverages(TourWorld& world, std::uint32_t id) {
    const world::World& w = world.world();
    const world::Commodity* c = w.commodity(id);
    if (!c) return WorldVerdict::Undecided;
    const world::Quote q = world.quoteNow(id);
    const std::vector<int>& days = w.tradingDays();
    const auto today = std::find(days.begin(), days.end(), q.tradingDay);
    if (today == days.end() || today - days.begin() < kLongestAverage) return WorldVerdict::Undecided;
    std::vector<double> closes;
    for (const world::Bar& b : w.dailyBars(id, *(today - kLongestAverage), *(today - 1)))
        closes.push_back(static_cast<double>(b.close) / c->scale);
    if (q.last == 0) return WorldVerdict::Undecided;  // no trade yet today
    closes.push_back(static_cast<double>(q.last) / c->scale);
    if (static_cast<int>(closes.size()) < kLongestAverage) return WorldVerdict::Undecided;
    const double close = closes.back(), ma5 = risingAverageOf(closes, 5), ma10 = risingAverageOf(closes, 10),
                 ma20 = risingAverageOf(closes, 20);
    const double margin = 1e-4 * close;
    const double gaps[] = {close - ma5, ma5 - ma10, ma10 - ma20};
    for (double g : gaps)
        if (std::fabs(g) < margin) return WorldVerdict::Undecided;
    return gaps[0] > 0 && gaps[1] > 0 && gaps[2] > 0 ? WorldVerdict::Selected : WorldVerdict::NotSelected;
}

// The selection's windows live while the step runs and go with it, passed or
// failed, so none stands over the later steps' pictures.
struct SelectionWindowsCloser {
    SelectionWindowsCloser() = default;
    SelectionWindowsCloser(const SelectionWindowsCloser&) = delete;
    SelectionWindowsCloser& operator=(const SelectionWindowsCloser&) = delete;
    ~SelectionWindowsCloser() {
        CExplorationDlg::destroyDialog();
        CDownLoad_HisData::destroyDialog();
    }
};

// The chosen goods' K-line opened again as the user does: its code typed
// into the keyboard spirit, Enter, then F5 until the K-line shows (F5 takes
// turns between time-share and K-line).
void returnToChosenKLine(TourContext& tour) {
    const auto klineOfChosen = [&] {
        CK_Content* k = findContent<CK_Content>(tour.page());
        const auto c = k ? k->get_currentCommodity() : nullptr;
        return c && c->id == tour.chosenGoods;
    };
    if (klineOfChosen()) return;
    const world::Commodity* goods = tour.world.world().commodity(tour.chosenGoods);
    expectTrue(goods != nullptr, "no goods was chosen before the selection");
    typeKeys(*tour.view(), plat::text::fromUtf8(goods->code));
    CSelectGoodsDlg* picker = QvKeyBordSpirit::Instance().Picker();
    expectTrue(picker && pumpUntil([&] { return picker->isVisible() && !picker->matches().empty(); }, kUiLimit),
               "the keyboard spirit did not list " + goods->code);
    pressKeyIn(*picker, plat::VK_RETURN);
    expectTrue(pumpUntil([&] { return !picker->isVisible() && QvContent::GetShare().goods_id == tour.chosenGoods; },
                         kUiLimit),
               "Enter did not make " + goods->code + " the current goods");
    // What the Enter opens is handled before an F5 goes in after it; then F5
    // opens the chart where none shows, and turns a time-share into the
    // K-line.
    tour.settle();
    const auto timeShareOfChosen = [&] {
        CTimeChartContent* t = findContent<CTimeChartContent>(tour.page());
        return t && t->current_Goods() == tour.chosenGoods;
    };
    if (!klineOfChosen() && !timeShareOfChosen()) {
        tour.pressF5();
        expectTrue(pumpUntil([&] { return klineOfChosen() || timeShareOfChosen(); }, kUiLimit),
                   "F5 did not open the chart of " + goods->code);
    }
    if (!klineOfChosen()) tour.pressF5();
    expectTrue(pumpUntil(klineOfChosen, kUiLimit), "the keyboard spirit and F5 did not open the K-line of " + goods->code);
}

struct SelectionDelivery {
    std::mutex mutex;
    bool arrived = false;
    unsigned long block = 0;
    std::vector<std::uint32_t> ids;
};

}  // namespace

// ---- a condition selection over the whole world --------------------------------
fs::path stepSelection(TourContext& tour) {
    const world::World& w = tour.world.world();
    // Boxes the windows raise are answered "确定" and kept, so a refusal
    // shows in the step's failure.
    MessageBoxHand boxes;
    SelectionWindowsCloser closer;
    // The tool box's "选项" first asks whether to select by the cloud's
    // indicators or the local ones; the local ones show the history-download
    // window: the bars of the ticked blocks (the A-share blocks) are
    // downloaded, and the end opens the selection on them.
    const auto question = whenModal<CSelExplorationDlg>("question of what to select by", [](CSelExplorationDlg& q) {
        clickControlReading(q, L"本地指标选股");
        clickControlReading(q, L"确定");
    });
    clickToolBoxButton(L"选项");
    question->expectDone(kUiLimit);
    CDownLoad_HisData* download = nullptr;
    expectTrue(pumpUntil(
                   [&] {
                       download = CDownLoad_HisData::existing();
                       return download && download->isVisible();
                   },
                   kUiLimit),
               "answering \"本地指标选股\" did not show the history-download window" + boxes.said());
    expectTrue(!download->TickedBlocks().empty(), "the history-download window ticks no block");
    // The window is tied to the one it is opened from and shown after the
    // question closes: the click waits until the desktop shows its button.
    const ui::CTalvorControlBase* start = controlReading(*download, L"下载");
    expectTrue(start != nullptr, "the history-download window has no \"下载\"");
    expectTrue(plat::systemInput::waitUntilShownAt(*download, start->rect.center(), kUiLimit),
               "another window lies over the history-download window's \"下载\"");
    clickControl(*download, *start);
    CExplorationDlg* dlg = nullptr;
    const auto selectionShown = [&] {
        dlg = CExplorationDlg::instance();
        return dlg && dlg->isVisible() && !download->isVisible();
    };
    // Once started, the button reads "停止下载" until the download ends in the selection.
    expectTrue(pumpUntil([&] { return controlReading(*download, L"停止下载") != nullptr || selectionShown(); }, kUiLimit),
               "the click on \"下载\" did not start the download" + boxes.said());
    expectTrue(pumpUntil(selectionShown, kDataLimit),
               "the download did not end in the condition selection: " + narrow(download->ProgressText()) +
                   boxes.said());
    expectTrue(!dlg->Range().empty(), "the selection has no range of blocks");

    // The library condition chosen in the page's formula tree, added.
    CFormula* formula = CFormulaTree::instance()->GetFoumulaByName(kSelectionCondition);
    expectTrue(formula != nullptr, "the installation has no condition " + narrow(kSelectionCondition));
    CSelFormulaExpDlg* page = dlg->page();
    expectTrue(page != nullptr, "the selection window has no condition page");
    const CFmlTreeWnd::Item item = page->TreeWnd().FindFormulaItem(formula);
    expectTrue(item != 0, "the condition is not in the page's formula tree");
    expectTrue(clickTreeLine(*page->TreeWnd().Tree(), item), "the condition's line is not shown in the formula tree");
    expectTrue(pumpUntil([&] { return page->get_Formula() == formula; }, kUiLimit),
               "choosing the condition in the tree did not make it the page's formula");
    clickControlReading(*dlg, L"加入");
    expectTrue(dlg->EditedCondition().get_count() == 1, "the condition was not added to the list");

    // The output block: the demo's own group, picked in the block chooser.
    if (stock_block_mgr::instance().get_all_self_block().empty()) handDemoUserToDataService();
    std::uint32_t output = 0;
    std::string groups;
    for (const auto& [id, block] : stock_block_mgr::instance().get_all_self_block()) {
        groups += narrow(plat::text::readField(block.name)) + " ";
        if (plat::text::readField(block.name) == L"演示自选") output = id;
    }
    expectTrue(output != 0, "the installation has no group \"演示自选\" (groups: " + groups + ")");
    const auto chooser = whenModal<CSelectBlockDlg>("block chooser", [&](CSelectBlockDlg& d) {
        expectTrue(chooseBlockItem(*d.BlockTree().Tree(), output), "the block chooser does not list \"演示自选\"");
        expectTrue(pumpUntil([&] { return d.m_nBlockId == output; }, kUiLimit),
                   "choosing \"演示自选\" in the block chooser did not pick it");
        clickControlReading(d, L"确定");
    });
    clickControlReading(*dlg, L"选择板块");  // the output block's
    chooser->expectDone(kUiLimit);
    expectTrue(dlg->OutputBlock() == output, "the output block \"演示自选\" was not taken");

    // What the window hands to the main window's block at its end.
    auto delivery = std::make_shared<SelectionDelivery>();
    boost::signals2::scoped_connection listening = CCallBackMgr::instance()->attention_exploration(
        [delivery](unsigned long block, std::vector<unsigned int> ids, bool) {
            std::lock_guard lock(delivery->mutex);
            delivery->arrived = true;
            delivery->block = block;
            delivery->ids.assign(ids.begin(), ids.end());
        });
    clickControlReading(*dlg, L"执行选股");
    expectTrue(pumpUntil([&] { return dlg->ProgressText().rfind(L"选股完成", 0) == 0; }, kDataLimit),
               "the selection did not end: " + narrow(dlg->ProgressText()) + boxes.said());

    // The candidates are the range's A shares; the selected set is what the
    // world's bars choose, stock by stock.
    const std::vector<std::uint32_t> candidates = dlg->Candidates();
    const std::vector<std::uint32_t> selected = dlg->Selected();
    expectTrue(candidates.size() >= 10, "the selection ran over " + std::to_string(candidates.size()) + " goods only");
    const std::set<std::uint32_t> chosen(selected.begin(), selected.end());
    int worldSelected = 0, undecided = 0;
    for (std::uint32_t id : std::set<std::uint32_t>(candidates.begin(), candidates.end())) {
        const WorldVerdict v = judgeRisingAverages(tour.world, id);
        if (v == WorldVerdict::Undecided) {
            ++undecided;
            continue;
        }
        const bool expected = v == WorldVerdict::Selected;
        worldSelected += expected ? 1 : 0;
        const world::Commodity* c = w.commodity(id);
        expectTrue(chosen.count(id) == (expected ? 1u : 0u),
                   (c ? c->code : std::to_string(id)) + (expected ? " has rising averages in the world but was not selected"
                                                               : " was selected but its averages do not rise in the world"));
    }
    expectTrue(worldSelected > 0, "no goods of the world meets the condition: the picture would show an empty result");
    expectTrue(undecided * 10 < static_cast<int>(candidates.size()), "too many goods too close to decide");
    expectTrue(dlg->ProgressText() == evaldesk::SelectionRun::progressText(3, static_cast<int>(selected.size()),
                                                                           static_cast<int>(candidates.size())),
               "the window's result line does not give the selected count: " + narrow(dlg->ProgressText()));
    expectTrue(pumpUntil(
                   [&] {
                       std::lock_guard lock(delivery->mutex);
                       return delivery->arrived;
                   },
                   kUiLimit),
               "the selection handed no result to the main window");
    {
        std::lock_guard lock(delivery->mutex);
        expectTrue(delivery->block == output && delivery->ids == selected,
                   "the result handed over is not the selected set for \"演示自选\"");
    }
    const fs::path shot = tour.pictureOf(dlg, "selection");
    clickControlReading(*dlg, L"退出");
    expectTrue(pumpUntil([&] { return !dlg->isVisible(); }, kUiLimit), "the selection window did not close");

    // The main window shows the group the result went to; the user goes
    // back to the chosen goods' K-line through the keyboard spirit.
    returnToChosenKLine(tour);
    return shot;
}

// ---- a trading system back-tested on one stock --------------------------------
namespace {

// The trading system and how the world's closes give its entries: the
// 5-day average crossing above the 20-day one; the entry fills at the next
// bar's open.
constexpr const wchar_t* kBackTestSystem = L"MA交易系统";
constexpr int kBackTestShort = 5, kBackTestLong = 20;

// A stock whose prices the back-test's forward adjustment leaves as the
// world made them: the chosen goods when it has no ex-rights, else the
// first A share without any.
const world::Commodity* backTestGoods(TourContext& tour) {
    const world::World& w = tour.world.world();
    const world::Commodity* chosen = w.commodity(tour.chosenGoods);
    if (chosen && chosen->kind == world::Kind::AShare && w.exRights(chosen->id).empty()) return chosen;
    for (const world::Commodity& c : w.commodities())
        if (c.kind == world::Kind::AShare && w.exRights(c.id).empty()) return &c;
    return nullptr;
}

int backTestDate(std::int64_t t) {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

// The world's daily bars of a goods up to today, today's bar as the market
// server shows it now, and the two averages' crossing day by day.
struct BackTestWorldBars {
    std::vector<int> dates;
    std::vector<double> opens, closes;
    // +1 crossing above, 0 none, -1 too close to decide in single precision.
    std::vector<int> crossUp;

    int indexOf(int date) const {
        const auto it = std::find(dates.begin(), dates.end(), date);
        return it == dates.end() ? -1 : static_cast<int>(it - dates.begin());
    }
};

BackTestWorldBars backTestBars(TourContext& tour, const world::Commodity& c) {
    const world::World& w = tour.world.world();
    const world::Quote q = tour.world.quoteNow(c.id);
    BackTestWorldBars out;
    // One bar per trading day (the world has no holidays), oldest first.
    const std::vector<int>& days = w.tradingDays();
    const std::vector<world::Bar> daily = w.dailyBars(c.id, days.front(), q.tradingDay);
    expectTrue(!daily.empty() && daily.size() <= days.size(), "the world has no bars of " + c.code);
    out.dates.assign(days.begin(), days.begin() + static_cast<std::ptrdiff_t>(daily.size()));
    for (const world::Bar& b : daily) {
        out.opens.push_back(static_cast<double>(b.open) / c.scale);
        out.closes.push_back(static_cast<double>(b.close) / c.scale);
    }
    if (!out.dates.empty() && out.dates.back() == q.tradingDay && q.last != 0)
        out.closes.back() = static_cast<double>(q.last) / c.scale;
    const std::size_t n = out.closes.size();
    std::vector<double> gap(n, 0.0);
    std::vector<bool> defined(n, false);
    for (std::size_t i = kBackTestLong - 1; i < n; ++i) {
        double shortSum = 0, longSum = 0;
        for (std::size_t j = i + 1 - kBackTestLong; j <= i; ++j) longSum += out.closes[j];
        for (std::size_t j = i + 1 - kBackTestShort; j <= i; ++j) shortSum += out.closes[j];
        gap[i] = shortSum / kBackTestShort - longSum / kBackTestLong;
        defined[i] = true;
    }
    out.crossUp.assign(n, 0);
    for (std::size_t i = 1; i < n; ++i) {
        if (!defined[i] || !defined[i - 1]) continue;
        const double margin = 1e-4 * out.closes[i];
        if (std::fabs(gap[i]) < margin || std::fabs(gap[i - 1]) < margin) out.crossUp[i] = -1;
        else out.crossUp[i] = gap[i] > 0 && gap[i - 1] < 0 ? 1 : 0;
    }
    return out;
}

// What the result window showed, taken while it stood.
struct BackTestShown {
    bool opened = false;
    std::vector<stTradeTestSummary> summaries;
    std::vector<stTradeTestResultDetail> trades;
    std::filesystem::path picture;
};

}  // namespace

fs::path stepBackTest(TourContext& tour) {
    const world::Commodity* goods = backTestGoods(tour);
    expectTrue(goods != nullptr, "the world has no A share without ex-rights to back-test");
    CFormula* system = CFormulaTree::instance()->GetFoumulaByName(kBackTestSystem);
    expectTrue(system != nullptr, "the installation has no trading system " + narrow(kBackTestSystem));
    std::uint32_t blockOfGoods = 0;
    for (const auto& [id, block] : stock_block_mgr::instance().get_all_system_blocks()) {
        std::list<unsigned> members;
        stock_block_mgr::instance().get_block_commodity(id, members);
        if (!blockOfGoods && std::find(members.begin(), members.end(), goods->id) != members.end()) blockOfGoods = id;
    }
    expectTrue(blockOfGoods != 0, goods->code + " lies in no block the chooser lists");
    MessageBoxHand boxes;

    // The market page's "加入": the goods picked from its block in the
    // chooser, its row clicked.
    const auto pickGoods = [&](CEval_SelStockDlg& chooser) {
        expectTrue(chooseBlockItem(*chooser.BlockTree().Tree(), blockOfGoods),
                   "the goods chooser does not list the block of " + goods->code);
        expectTrue(pumpUntil([&] { return chooser.BlockTree().m_nSelBlockId == blockOfGoods; }, kUiLimit),
                   "choosing the block of " + goods->code + " in the goods chooser did not pick it");
        std::list<unsigned> members;
        stock_block_mgr::instance().get_block_commodity(blockOfGoods, members);
        auto* list = chooser.Item<plat::ListView>(481);
        const auto at = std::find(members.begin(), members.end(), goods->id);
        expectTrue(list != nullptr && at != members.end(), "the goods chooser has no list of the block's goods");
        const int row = static_cast<int>(std::distance(members.begin(), at));
        expectTrue(pumpUntil([&] { return list->itemCount() == static_cast<int>(members.size()); }, kUiLimit),
                   "the goods chooser does not list the block's goods");
        expectTrue(clickListRow(*list, row), "the row of " + goods->code + " is not shown in the goods chooser");
        expectTrue(pumpUntil([&] { return list->selectedItems() == std::vector<int>{row}; }, kUiLimit),
                   "a click on the row of " + goods->code + " did not select it alone");
        clickControlReading(chooser, L"确定");
    };

    // "开始": the run ends in the result window, pictured while it stands
    // and closed by its close box (Escape without one).
    BackTestShown shown;
    const auto readResult = [&](CEvaluate_ResultDlg& result) {
        shown.opened = true;
        shown.summaries = result.m_vecSummaries;
        shown.trades = result.ShownTrades();
        if (shown.trades.empty() && !result.m_vecTrades.empty()) shown.trades = result.m_vecTrades.front();
        shown.picture = tour.pictureOf(&result, "back-test");
        if (result.btnClose) clickControl(result, *result.btnClose);
        else pressKeyIn(result, plat::VK_ESCAPE);
    };

    // The wizard, stepped to its market page by "下一步>", the goods added
    // and the run started; "关闭" when the result window has gone.
    const auto runWizard = [&](CIndex_TradeEvaluateDlg& wizard) {
        expectTrue(wizard.m_pFormula == system, "the wizard did not open on " + narrow(kBackTestSystem));
        for (int tab = 1; tab <= 4; ++tab) clickControlReading(wizard, L"下一步>");
        expectTrue(wizard.CurrentTab() == 4, "\"下一步>\" did not reach the market page");
        CEval_SCMX* market = wizard.MarketPage();
        {
            const auto chooser = whenModal<CEval_SelStockDlg>("goods chooser", pickGoods);
            clickControlReading(*market, L"加入");
            chooser->expectDone(kUiLimit);
        }
        expectTrue(market->Commodities() == std::vector<std::uint32_t>{goods->id},
                   "the chooser did not list " + goods->code + " on the market page" + boxes.said());
        const auto result = whenModal<CEvaluate_ResultDlg>("back-test's result window", readResult);
        clickControlReading(wizard, L"开始");
        result->expectDone(kDataLimit);
        clickControlReading(wizard, L"关闭");
    };

    // The tool box's "公式" opens the formula manager; the trading system's
    // right-click menu there offers "交易评测", which opens the wizard on it.
    const auto manage = [&](CIndexManageDlg& manager) {
        const plat::TreeItem item = manager.TreeWnd().FindFormulaItem(system);
        expectTrue(item != 0, "the formula manager does not list " + narrow(kBackTestSystem));
        plat::TreeView& tree = *manager.Tree();
        tree.ensureVisible(item);
        const plat::Rect line = tree.itemRect(item);
        expectTrue(!line.isEmpty(), narrow(kBackTestSystem) + "'s line is not shown in the formula manager");
        const auto wizard = whenModal<CIndex_TradeEvaluateDlg>("back-test wizard", runWizard);
        MenuHand menu({L"交易评测"});
        rightClick(tree, line.center());
        expectTrue(menu.picked(),
                   "the right-click menu of " + narrow(kBackTestSystem) + " does not offer \"交易评测\"" + menu.offered());
        wizard->expectDone(kUiLimit);
        clickControlReading(manager, L"关  闭");
    };
    const auto manager = whenModal<CIndexManageDlg>("formula manager", manage);
    clickToolBoxButton(L"公式");
    manager->expectDone(2 * kDataLimit);

    // The entries the window lists are the world's crossings, filled at the
    // next day's open; the first is the first crossing of the test window.
    expectTrue(!shown.summaries.empty(), "the result window has no summary");
    std::vector<stTradeTestResultDetail> entries;
    for (const stTradeTestResultDetail& t : shown.trades)
        if (t.kind == TRADE_ENTER && t.commodity_id == goods->id) entries.push_back(t);
    expectTrue(!entries.empty(), "the back-test of " + goods->code + " entered no trade in the test window");
    const BackTestWorldBars bars = backTestBars(tour, *goods);
    // An entry is listed on the day it fills: the day after the crossing.
    for (const stTradeTestResultDetail& e : entries) {
        const int day = backTestDate(e.time);
        const int i = bars.indexOf(day);
        expectTrue(i > 0, "an entry on " + std::to_string(day) + ", not a trading day of the world");
        const std::size_t at = static_cast<std::size_t>(i);
        expectTrue(bars.crossUp[at - 1] != 0, "an entry on " + std::to_string(day) +
                                                  " without the world's 5-day average crossing the 20-day the day before");
        expectTrue(std::fabs(e.price - bars.opens[at]) < 0.006,
                   "the entry of " + std::to_string(day) + " filled at " + std::to_string(e.price) +
                       ", not the day's open " + std::to_string(bars.opens[at]) + " in the world");
    }
    const int windowStart = backTestDate(shown.summaries.front().begin_time);
    const int firstEntry = bars.indexOf(backTestDate(entries.front().time));
    for (int i = 0; i + 1 < firstEntry; ++i)
        if (bars.dates[static_cast<std::size_t>(i)] >= windowStart)
            expectTrue(bars.crossUp[static_cast<std::size_t>(i)] != 1,
                       "the world's averages cross on " + std::to_string(bars.dates[static_cast<std::size_t>(i)]) +
                           ", before the first entry the window lists");
    int shownTrades = 0;
    for (const stTradeTestSummary& s : shown.summaries)
        if (s.commodity_id == static_cast<std::int32_t>(goods->id)) shownTrades = s.trades;
    expectTrue(shownTrades == static_cast<int>(entries.size()),
               "the summary counts " + std::to_string(shownTrades) + " trades, the list " +
                   std::to_string(entries.size()) + " entries");
    return shown.picture;
}

}  // namespace testkit::tour
