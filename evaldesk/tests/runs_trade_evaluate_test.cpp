// The back-test wizard over the real engine: the world's bars through the
// data service double, a trading system from the system library, the
// commodities picked in the chooser, every stop rule on, and the result
// window it opens at the end.
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "button_ex.h"
#include "dialog_clicks.h"
#include "evaldesk/formula_tree_wnd.h"
#include "evaldesk/runs/eval_pages.h"
#include "evaldesk/runs/eval_report_text.h"
#include "evaldesk/runs/evaluate_result_dlg.h"
#include "evaldesk/runs/run_progress.h"
#include "evaldesk/runs/trade_evaluate_dlg.h"
#include "evaldesk/runs/wide_format.h"
#include "evaldesk/stock_tree_wnd.h"
#include "evaldesk/tip_wnd.h"
#include "quantcore/data/commodity_mgr.h"
#include "quantcore/data/data_api.h"
#include "quantcore/data/stock_block_mgr.h"
#include "quantcore/store/formula.h"
#include "run_world.h"
#include "test_app.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/wait_for.h"
#include "text/text.h"
#include "text_label.h"
#include "ui/application.h"
#include "ui/controls/button.h"
#include "ui/controls/date_picker.h"
#include "ui/controls/edit.h"
#include "ui/controls/list_view.h"
#include "ui/controls/tab_strip.h"
#include "ui/controls/tree_view.h"
#include "ui/dialogs.h"

namespace fs = std::filesystem;
using namespace evaldesk::test;

namespace {

// The block double lists this id under "XX" and the commodity double answers for it alone, so the
// chooser finds its stocks through it.
constexpr std::uint32_t kWizardBlock = 41;

stBlock wizardBlock(std::uint32_t id, const std::wstring& name) {
    stBlock b{};
    b.id = id;
    plat::text::writeField(b.name, std::size(b.name), name);
    return b;
}

// Each test starts with a created wizard on its first page, holding MA交易系统 and no commodities.
// Everything a run needs comes from doubles, and dialogs that would block are replaced through the
// m_runDialog hooks.
class TradeWizard : public ::testing::Test {
protected:
    // Conditions and systems are loaded before the formula is looked up by name, and the data
    // doubles are installed before the managers update, so the wizard is created over a complete
    // world.
    void SetUp() override {
        evaldesk::test::app();
        testkit::copyFromTestBin("pixmaps");
        loadConditions();
        loadSystems();
        // Kept as a member so that gateBarsOf() can later swap a single fetch and install the set
        // again with the other doubles unchanged.
        api_ = quantcore::data::offlineDataApi();
        quantcore::data::DataApi& api = api_;
        listWaveCommodities(api);
        // Unlike "XX", every other number gives the user's own block, for which the commodity
        // double below returns no stocks.
        api.fetchSubBlock = [](const wchar_t* no) {
            std::vector<stBlock> blocks;
            if (std::wstring(no) == L"XX") blocks = {wizardBlock(kWizardBlock, L"波浪板块")};
            else blocks = {wizardBlock(0xFFFD0002, L"我的自选")};
            return std::make_shared<std::vector<stBlock>>(blocks);
        };
        api.fetchBlockCommodity = [](std::vector<std::uint32_t> blocks) {
            auto ids = std::make_shared<std::vector<std::uint32_t>>();
            if (blocks.size() == 1 && blocks[0] == kWizardBlock)
                for (unsigned i = 0; i < static_cast<unsigned>(kStocks); ++i) ids->push_back(kFirstId + i);
            return ids;
        };
        // The dates asked for are ignored and each stock's full bars come back, so the test length
        // decides which of them count.
        api.fetchKchartDataFromDB = [](std::uint32_t id, eTimePeriod_T, stDividedInfo_T, int64_t, int64_t, bool,
                                       bool) { return waveBars(id); };
        quantcore::data::setDataApi(api);
        CCommodityMgr::instance().update_commodity(false);
        stock_block_mgr::instance().update_system_block();
        stock_block_mgr::instance().update_self_block();
        plat::setMessageBoxAnswerer([this](const plat::MessageBoxInfo& info) {
            std::lock_guard lock(mutex_);
            boxes_.push_back(info.text);
            return plat::IDOK;
        });
        wizard_ = std::make_unique<CIndex_TradeEvaluateDlg>();
        // Set before Create(), so the condition page already has the formula when the first test
        // asks for it.
        wizard_->m_pFormula = CFormulaTree::instance()->GetFoumulaByName(L"MA交易系统");
        ASSERT_TRUE(wizard_->Create());
    }
    void TearDown() override {
        // Must come first: a worker held in the gated bar fetch loops until this flag is true, and
        // it would still be looping while the wizard is destroyed.
        gateOpen_ = true;
        // The wizard goes while the doubles and the answerer are still installed, so whatever it
        // does on its way out still meets them.
        wizard_.reset();
        plat::setMessageBoxAnswerer(nullptr);
        quantcore::data::setDataApi(quantcore::data::offlineDataApi());
    }
    std::vector<std::wstring> boxes() {
        std::lock_guard lock(mutex_);
        return boxes_;
    }
    void clickId(int id) { click(*wizard_, wizard_->FindControl(id)); }
public:
    // Public and static because checkResultWindow(), a free function outside the fixture, takes
    // its pictures through it.
    static void shotOf(plat::Window& w, const std::string& name) {
        w.invalidate(true);
        plat::Application::processEvents();
        ASSERT_TRUE(w.grab().save(fs::path(EVALDESK_SHOT_DIR) / name));
    }

protected:
    void shot(const std::string& name) {
        wizard_->invalidate(true);
        plat::Application::processEvents();
        ASSERT_TRUE(wizard_->grab().save(fs::path(EVALDESK_SHOT_DIR) / name));
    }
    // Picks the first `count` commodities of the world's block in the chooser.
    void pickCommodities(int count) {
        CEval_SCMX* market = wizard_->MarketPage();
        // Replaces the chooser's modal loop: it creates the dialog, selects rows, presses OK and
        // returns the dialog's own result, so the market page goes on as if a user had chosen.
        market->m_runDialog = [&](CFormulaDialogBase& d) {
            auto& chooser = static_cast<CEval_SelStockDlg&>(d);
            if (!d.Create()) return plat::IDCANCEL;
            plat::TreeView* tree = chooser.BlockTree().Tree();
            // Nothing is clicked in the tree: the block chosen at start fills the list, which is
            // why the rows can be selected straight away.
            EXPECT_EQ(chooser.BlockTree().m_nSelBlockId, kWizardBlock) << "the first block is chosen at start";
            auto* list = d.Item<plat::ListView>(481);
            EXPECT_EQ(list->itemCount(), kStocks);
            // Rows 0 to count - 1 are selected, so `count` may be at most kStocks; with 3 the ids
            // are kFirstId to kFirstId + 2.
            for (int row = 0; row < count; ++row) list->setItemState(row, plat::LVIS_SELECTED, plat::LVIS_SELECTED);
            plat::Application::processEvents();
            EXPECT_TRUE(d.grab().save(fs::path(EVALDESK_SHOT_DIR) / "evaldesk_wizard_chooser.png"));
            (void)tree;
            click(d, d.FindControl(plat::IDOK));
            return d.Result();
        };
        // The click runs the hook above before it returns, so the commodities are listed when this
        // helper ends.
        click(*market, market->FindControl(1030));
    }

    // The bars of `gatedId` are handed over once the gate opens.
    void gateBarsOf(std::uint32_t gatedId) {
        // Closing the gate before the double is installed means no fetch of the chosen stock can
        // slip through. Call this before the start click.
        gateOpen_ = false;
        api_.fetchKchartDataFromDB = [this, gatedId](std::uint32_t id, eTimePeriod_T, stDividedInfo_T, int64_t,
                                                     int64_t, bool, bool) {
            // Only the chosen stock waits; the others get their bars at once, so the run's
            // progress stops at a known point.
            if (id == gatedId)
                while (!gateOpen_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return waveBars(id);
        };
        quantcore::data::setDataApi(api_);
    }

    quantcore::data::DataApi api_;
    // Open by default, so tests without a gate never wait; atomic because a run's worker reads it
    // while the test's thread sets it.
    std::atomic<bool> gateOpen_{true};
    std::unique_ptr<CIndex_TradeEvaluateDlg> wizard_;
    std::mutex mutex_;
    std::vector<std::wstring> boxes_;
};

TEST_F(TradeWizard, PagesAndNavigation) {
    ASSERT_NE(wizard_->ConditionPage()->get_Formula(), nullptr);
    EXPECT_EQ(wizard_->ConditionPage()->get_Formula()->GetName(), L"MA交易系统");
    EXPECT_TRUE(wizard_->Page(0)->isVisible());
    // The first page has nothing before it, so the back button is disabled, and a click on it must
    // leave the tab at 0.
    EXPECT_FALSE(wizard_->FindControl(440)->IsEnabled());
    EXPECT_FALSE(wizard_->FindControl(1030)->IsVisible());
    clickId(440);  // "<上一步" on the first page does nothing
    EXPECT_EQ(wizard_->CurrentTab(), 0);
    shot("evaldesk_wizard_condition.png");

    const char* shots[] = {"evaldesk_wizard_rules.png", "evaldesk_wizard_trading.png", "evaldesk_wizard_stops.png",
                           "evaldesk_wizard_market.png"};
    // Each click on the next button moves one page on: the new page must show and the one before
    // it must hide. Commodities are picked on page 4 before its picture is taken.
    for (int tab = 1; tab <= 4; ++tab) {
        clickId(441);
        EXPECT_EQ(wizard_->CurrentTab(), tab);
        EXPECT_TRUE(wizard_->Page(tab)->isVisible());
        EXPECT_FALSE(wizard_->Page(tab - 1)->isVisible());
        if (tab == 4) pickCommodities(3);
        shot(shots[tab - 1]);
    }
    EXPECT_FALSE(wizard_->FindControl(441)->IsEnabled());
    clickId(441);
    EXPECT_EQ(wizard_->CurrentTab(), 4) << "no page after the last";
    // The page keeps the commodities in the order of the chooser's rows.
    EXPECT_EQ(wizard_->MarketPage()->Commodities(),
              (std::vector<std::uint32_t>{kFirstId, kFirstId + 1, kFirstId + 2}));
    // kFirstId + 1 is already listed, so the count stays at 3.
    wizard_->MarketPage()->AddCommodities({kFirstId + 1});
    EXPECT_EQ(wizard_->MarketPage()->Commodities().size(), 3u) << "a listed commodity is not added twice";

    // The tab strip reaches a page directly; the rules page shows the condition.
    wizard_->Item<plat::TabStrip>(366)->choose(1);
    EXPECT_TRUE(wizard_->Page(1)->isVisible());
    ASSERT_NE(wizard_->Condition(), nullptr);
    EXPECT_NE(wizard_->Page(1)->Control<ui::CTalvorText>(377)->text.find(L"MA交易系统"), std::wstring::npos);
    ASSERT_NE(wizard_->Page(1)->Item<plat::DatePicker>(390), nullptr);
    EXPECT_FALSE(wizard_->Page(1)->Item<plat::DatePicker>(390)->isEnabled()) << "the rules are shown only";

    // Deleting the selected rows.
    auto* list = wizard_->MarketPage()->Item<plat::ListView>(481);
    // Rows 0 and 2 are deleted in one go. Taking out row 0 moves the old row 2 up to 1, so the
    // deletion has to allow for the shift; what remains is the middle commodity.
    list->setItemState(0, plat::LVIS_SELECTED, plat::LVIS_SELECTED);
    list->setItemState(2, plat::LVIS_SELECTED, plat::LVIS_SELECTED);
    click(*wizard_->MarketPage(), wizard_->MarketPage()->FindControl(1035));
    EXPECT_EQ(wizard_->MarketPage()->Commodities(), std::vector<std::uint32_t>{kFirstId + 1});
}

TEST_F(TradeWizard, StopRulesAndChecks) {
    CStackedPage* stops = wizard_->Page(3);
    // With all five rules switched on, the option must list five stops in the order of the table
    // below.
    for (int id : {402, 403, 404, 405, 406}) stops->Item<plat::Button>(id)->setChecked(true);
    // The start is refused for want of commodities, but the pages have been read into m_option by
    // then, which lets the rules be checked without a run.
    clickId(442);
    EXPECT_EQ(boxes().back(), L"请选择商品！") << "no start without commodities";
    EXPECT_FALSE(wizard_->Run().running());
    const std::vector<_stStopSet>& rules = wizard_->m_option.stops;
    ASSERT_EQ(rules.size(), 5u);
    const int kinds[] = {STOP_TARGET_PERIOD, STOP_TARGET_PROFIT, STOP_MAX_LOSS, STOP_TRAILING, STOP_SIDEWAYS};
    for (size_t i = 0; i < rules.size(); ++i) EXPECT_EQ(rules[i].type, kinds[i]) << i;
    EXPECT_EQ(rules[0].periods, 20);
    // Percentages are held as fractions, so 8.1 percent is 0.081, while periods stay whole
    // numbers.
    EXPECT_FLOAT_EQ(rules[1].value, 0.1f);
    EXPECT_FLOAT_EQ(rules[2].value, 0.081f);
    EXPECT_EQ(rules[3].periods, 4);
    EXPECT_FLOAT_EQ(rules[4].value, 0.051f);

    // 90 lies above the limit of 80. Still no commodity is chosen, yet the range message is the
    // last box, so the values are checked before the commodities.
    stops->Item<plat::Edit>(393)->setText(L"90");
    clickId(442);
    EXPECT_EQ(boxes().back(), L"请输入一个介于 0 和 80 之间的数。");
    // A valid value goes back in, so the next refusal can only come from the 3 on page 2, which is
    // above the limit of 2.
    stops->Item<plat::Edit>(393)->setText(L"8.1");
    wizard_->Page(2)->Item<plat::Edit>(394)->setText(L"3");
    clickId(442);
    EXPECT_EQ(boxes().back(), L"请输入一个介于 0 和 2 之间的数。");
}

TEST_F(TradeWizard, RunOverThreeCommoditiesOpensTheResults) {
    for (int id : {402, 403, 404, 405, 406}) wizard_->Page(3)->Item<plat::Button>(id)->setChecked(true);
    pickCommodities(3);
    // The world's bars lie in 2024: the test length reaches back to them.
    wizard_->m_option.test_days = 5000;
    std::vector<stTradeTestSummary> summaries;
    size_t tradeLists = 0;
    // Copies what the test needs, because the result dialog is only at hand during this call. It
    // returns without creating a window; the filled summaries also serve as the sign that the run
    // has ended.
    wizard_->m_runDialog = [&](CFormulaDialogBase& d) {
        auto& result = static_cast<CEvaluate_ResultDlg&>(d);
        summaries = result.m_vecSummaries;
        tradeLists = result.m_vecTrades.size();
        return plat::IDCANCEL;
    };
    clickId(442);
    // Checked straight after the click, before any event is processed, so the end of the run
    // cannot have enabled the button again.
    EXPECT_FALSE(wizard_->FindControl(442)->IsEnabled());
    // Changing the page's choice during the run leaves the run's copies alone.
    wizard_->ConditionPage()->select_formula(CFormulaTree::instance()->GetFoumulaByName(L"MACD交易系统"));
    ASSERT_TRUE(testkit::waitFor([&] {
        plat::Application::processEvents();
        return !summaries.empty();
    }, std::chrono::seconds(60)));
    EXPECT_TRUE(wizard_->FindControl(442)->IsEnabled());
    ASSERT_EQ(tradeLists, 3u);
    // One summary per commodity plus the overall row in front: 3 + 1 = 4.
    ASSERT_EQ(summaries.size(), 4u);
    EXPECT_EQ(summaries[0].commodity_id, 0) << "the overall row first";
    EXPECT_EQ(summaries[1].commodity_id, static_cast<int32_t>(kFirstId));
    // The overall trade count is the sum of the three commodities' counts, and the check after it
    // rules out that this is 0 = 0 + 0 + 0.
    EXPECT_EQ(summaries[0].trades, summaries[1].trades + summaries[2].trades + summaries[3].trades);
    EXPECT_GT(summaries[0].trades, 0);
}

TEST_F(TradeWizard, ProgressBarFollowsTheRun) {
    ASSERT_NE(wizard_->Progress(), nullptr);
    EXPECT_FALSE(wizard_->Progress()->IsVisible()) << "no bar before the first start";
    pickCommodities(3);
    wizard_->m_option.test_days = 5000;
    bool finished = false;
    // Only notes that the result dialog was asked for, which happens when the run is complete.
    wizard_->m_runDialog = [&](CFormulaDialogBase&) {
        finished = true;
        return plat::IDCANCEL;
    };
    // The third commodity waits: the first two are done whatever the number of workers.
    gateBarsOf(kFirstId + 2);
    clickId(442);
    evaldesk::RunProgressBar* bar = wizard_->Progress();
    EXPECT_TRUE(bar->IsVisible());
    // The upper end is the number of commodities, so the bar moves one step per commodity.
    EXPECT_EQ(bar->High(), 3);
    // With the third commodity held back, 2 is a resting point rather than a moment to catch, and
    // the run cannot be finished when it is reached.
    ASSERT_TRUE(testkit::waitFor([&] {
        plat::Application::processEvents();
        return bar->Pos() == 2;
    }, std::chrono::seconds(60)));
    EXPECT_FALSE(finished);
    shot("evaldesk_wizard_running.png");
    gateOpen_ = true;
    ASSERT_TRUE(testkit::waitFor([&] {
        plat::Application::processEvents();
        return finished;
    }, std::chrono::seconds(60)));
    EXPECT_EQ(bar->Pos(), 3);
    EXPECT_TRUE(bar->IsVisible()) << "the finished run stays shown";

    // A second start begins again from an empty bar.
    finished = false;
    // The gate closes again before the second start, this time on the first commodity, so the run
    // cannot complete before the bar is read.
    gateBarsOf(kFirstId);
    clickId(442);
    // Read before any event is processed: the start itself has to put the bar back from 3 to 0.
    EXPECT_EQ(bar->Pos(), 0);
    gateOpen_ = true;
    ASSERT_TRUE(testkit::waitFor([&] {
        plat::Application::processEvents();
        return finished;
    }, std::chrono::seconds(60)));
    EXPECT_EQ(bar->Pos(), 3);
}

// The result window over a real run's results: each row's picture, and the
// table of where every value of the summary and the report stands.
void checkResultWindow(CEvaluate_ResultDlg& result) {
    // The same window by its base type, for dispatching and pictures. The dialog must already be
    // created when this function is called, and a failed ASSERT leaves this function only, not the
    // test that called it.
    plat::Window& d = result;
    CRptEditCtrl* report = result.Report();
    auto* entries = result.Item<plat::ListView>(482);
    auto* trades = result.Item<plat::ListView>(481);
    auto* tabs = result.Item<plat::TabStrip>(366);
    ASSERT_TRUE(report && entries && trades && tabs);
    const std::vector<stTradeTestSummary>& summaries = result.m_vecSummaries;
    ASSERT_EQ(summaries.size(), 4u);
    EXPECT_GT(summaries[0].trades, 0);

    // The overall row and the commodities' rows have their own pictures.
    for (int row = 0; row < entries->itemCount(); ++row) EXPECT_EQ(entries->itemImage(row), row == 0 ? 34 : 0) << row;

    // The text the view was given (the control keeps its line ends its own way).
    const evaldesk::CommodityNames names = [](std::uint32_t id) {
        const stCommodity& c = CCommodityMgr::instance().get_commodity(id);
        return std::make_pair(plat::text::readField(c.name), plat::text::readField(c.code));
    };
    // Builds the text the view should hold at this moment: kind 1 is the summary, otherwise the
    // report, for the row now chosen. It reads the window's state on each call, so it follows a
    // change of tab or row.
    auto givenText = [&] {
        const size_t entry = static_cast<size_t>(result.ChosenRow());
        return report->m_nKind == 1
                   ? evaldesk::build_eval_summary_text(summaries, entry, result.SystemName(), names)
                   : evaldesk::build_eval_report_text(summaries, entry, names);
    };
    // The text at each marked span, in the order of the table.
    auto marked = [&] {
        std::vector<std::wstring> values;
        const std::wstring text = givenText();
        // Carriage returns are removed from both copies for the comparison only; the spans below
        // are applied to `text`, which still has them.
        std::wstring shown = report->text();
        std::erase(shown, L'\r');
        std::wstring expected = text;
        std::erase(expected, L'\r');
        EXPECT_EQ(shown, expected) << "the view does not show the text the table is of";
        // Only the first m_nCount entries of the table are in use.
        for (int i = 0; i < report->m_nCount; ++i) {
            // Spans are offsets in bytes of two-byte characters with the end left out: 20..26 is
            // three characters starting at character 10. This is why both ends must be even and
            // are halved before use.
            const auto [begin, end] = report->m_table[static_cast<size_t>(i)];
            const bool sound = begin > 0 && begin % 2 == 0 && end % 2 == 0 && begin < end &&
                               static_cast<size_t>(end / 2) <= text.size();
            EXPECT_TRUE(sound) << i << ": " << begin << ".." << end;
            // Stops at the first bad span, since substr would throw for a start beyond the text
            // and begin / 2 - 1 below needs a begin above 0.
            if (!sound) break;
            values.push_back(text.substr(static_cast<size_t>(begin / 2), static_cast<size_t>((end - begin) / 2)));
            // Each value follows its name's colon, set off by padding only.
            const size_t colon = text.find_last_not_of(L' ', static_cast<size_t>(begin / 2) - 1);
            EXPECT_EQ(text[colon], L':') << "value " << i << " does not follow a name";
        }
        return values;
    };
    const stTradeTestSummary& all = summaries[0];
    // `values` spot-checks single entries by their index in the table, while `count` fixes how
    // many entries the whole table has: 15 for the summary and 53 for the report.
    struct TabCase {
        int tab;
        int kind;
        std::vector<std::pair<size_t, std::wstring>> values;  // index in the table, text
        size_t count;
    } cases[] = {
        {0, 1, {{0, L"3"}, {1, evaldesk::wideFormat(L"%.2f%%", all.annual_return)},
                {13, std::to_wstring(all.trades)}, {14, std::to_wstring(all.max_loss_streak)}}, 15},
        {1, 2, {{0, L"3"}, {1, evaldesk::wideFormat(L"%.2f", all.net_profit)}, {5, std::to_wstring(all.trades)}}, 53},
    };
    for (const TabCase& c : cases) {
        tabs->choose(c.tab);
        EXPECT_EQ(report->m_nKind, c.kind);
        const std::vector<std::wstring> values = marked();
        ASSERT_EQ(values.size(), c.count) << "tab " << c.tab;
        for (const auto& [at, text] : c.values) EXPECT_EQ(values[at], text) << "tab " << c.tab << " value " << at;
        // Entries past the count have to be zero, so that nothing of a longer table stays behind
        // when a shorter one is shown.
        for (size_t i = c.count; i < report->m_table.size(); ++i)
            EXPECT_EQ(report->m_table[i], (std::array<std::int32_t, 2>{0, 0})) << "a stale entry at " << i;
    }
    // The test time is one value, from its first date to its days.
    tabs->choose(1);
    const std::vector<std::wstring> reportValues = marked();
    // The period is found by its " -- " rather than by a fixed index. Starting with "20" and
    // ending with 天 shows that one span covers both dates and the number of days.
    const auto period = std::find_if(reportValues.begin(), reportValues.end(),
                                     [](const std::wstring& v) { return v.find(L" -- ") != std::wstring::npos; });
    ASSERT_NE(period, reportValues.end());
    EXPECT_EQ(period->find(L"20"), 0u) << plat::text::toUtf8(*period);
    EXPECT_EQ(period->back(), L'天');
    tabs->choose(0);
    TradeWizard::shotOf(d, "evaldesk_result_real_summary.png");

    // A commodity's row: its line is its name and code.
    entries->setItemState(0, 0, plat::LVIS_SELECTED);
    entries->setItemState(2, plat::LVIS_SELECTED, plat::LVIS_SELECTED);
    // The change is sent to the window by hand, so it has switched to row 2 before marked() reads
    // the view.
    plat::NotifyListView change{};
    change.hdr.idFrom = 482;
    change.hdr.code = plat::LVN_ITEMCHANGED;
    change.iItem = 2;
    change.uNewState = plat::LVIS_SELECTED;
    d.dispatch(plat::WM_NOTIFY, 482, reinterpret_cast<plat::LParam>(&change));
    const std::vector<std::wstring> one = marked();
    ASSERT_EQ(one.size(), 15u);
    const stCommodity& goods = CCommodityMgr::instance().get_commodity(static_cast<std::uint32_t>(summaries[2].commodity_id));
    // For the overall row the first value was the number of commodities, "3"; for a single one it
    // is the name with the code in brackets.
    EXPECT_EQ(one[0], plat::text::readField(goods.name) + L"(" + plat::text::readField(goods.code) + L")");

    // The trades: an opening trade's picture, a closing one's by its profit.
    tabs->choose(2);
    const std::vector<stTradeTestResultDetail>& shownTrades = result.ShownTrades();
    ASSERT_EQ(trades->itemCount(), static_cast<int>(shownTrades.size()));
    std::set<int> pictures;
    for (int row = 0; row < trades->itemCount(); ++row) {
        const stTradeTestResultDetail& t = shownTrades[static_cast<size_t>(row)];
        // Kinds 0 and 8 get picture 44 whatever their profit. The others go by sign: a profit of 5
        // gives 8, -5 gives 9 and exactly 0 gives 10.
        const int expected = (t.kind == 0 || t.kind == 8) ? 44 : t.profit > 0 ? 8 : t.profit < 0 ? 9 : 10;
        EXPECT_EQ(trades->itemImage(row), expected) << "row " << row << " kind " << t.kind << " profit " << t.profit;
        pictures.insert(trades->itemImage(row));
    }
    // The loop would also pass on an empty or one-sided list, so the run must have shown an
    // opening trade and a closing one with a gain or a loss.
    EXPECT_TRUE(pictures.count(44) && (pictures.count(8) || pictures.count(9)))
        << "the run made no opening or no closing trade to show";
    TradeWizard::shotOf(d, "evaldesk_result_real_trades.png");
}

// Runs the same three commodities as the plain run, but lets the result window be created and
// examines it over real results.
TEST_F(TradeWizard, ResultWindowMarksItsValuesAndRows) {
    pickCommodities(3);
    wizard_->m_option.test_days = 5000;
    bool shown = false;
    wizard_->m_runDialog = [&](CFormulaDialogBase& d) {
        // Set before the checks, so the wait below ends even when one of them fails.
        shown = true;
        EXPECT_TRUE(d.Create());
        // The checks run inside the hook, as the dialog is at hand only there, and only if its
        // window was really made.
        if (d.exists()) checkResultWindow(static_cast<CEvaluate_ResultDlg&>(d));
        return plat::IDCANCEL;
    };
    clickId(442);
    ASSERT_TRUE(testkit::waitFor([&] {
        // The hook is called from within this event processing, so all checks of the result window
        // are done by the time `shown` is seen as true.
        plat::Application::processEvents();
        return shown;
    }, std::chrono::seconds(60)));
}

}  // namespace
