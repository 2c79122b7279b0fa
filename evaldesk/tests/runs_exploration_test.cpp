// The condition selection window over the real engine: blocks, members and
// bars from a data service double, clicks through the skinned controls,
// message boxes answered, the exploration signal recorded.
#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "button_ex.h"
#include "dialog_clicks.h"
#include "evaldesk/callback_mgr.h"
#include "evaldesk/formula_tree_wnd.h"
#include "evaldesk/input_dialogs.h"
#include "evaldesk/runs/block_choice_dlgs.h"
#include "evaldesk/runs/exploration_dlg.h"
#include "evaldesk/runs/run_progress.h"
#include "evaldesk/runs/selection_run.h"
#include "evaldesk/runs/success_test_dlg.h"
#include "evaldesk/sel_formula_exp_dlg.h"
#include "evaldesk/stock_tree_wnd.h"
#include "quantcore/data/commodity_mgr.h"
#include "quantcore/data/data_api.h"
#include "quantcore/data/stock_block_mgr.h"
#include "quantcore/store/backtest/success_rate_test.h"
#include "quantcore/store/select_condition.h"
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
#include "ui/controls/list_box.h"
#include "ui/controls/list_view.h"
#include "ui/controls/tree_view.h"
#include "ui/dialogs.h"

namespace fs = std::filesystem;
using namespace evaldesk::test;

namespace {

// Ids of the blocks the data double hands out. It gives kBanks and kMine no members, which the
// tests for an empty range and a block with no stocks need.
constexpr std::uint32_t kShanghaiA = 11, kShenzhenA = 12, kBanks = 13;
constexpr std::uint32_t kMine = 0xFFFD0002;

stBlock explorationBlock(std::uint32_t id, const std::wstring& name) {
    stBlock b{};
    b.id = id;
    plat::text::writeField(b.name, std::size(b.name), name);
    return b;
}

// What the engine alone selects of the world's stocks with one condition
// group over the picked days.
std::set<std::uint32_t> engineSelects(const select_stock_combine_condition& condition) {
    // A set, so it is compared with the distinct stocks the window selects, whatever their order.
    std::set<std::uint32_t> chosen;
    const auto range = evaldesk::SelectionRun::runRange(true, kRangeBegin, kRangeEnd, 0);
    for (unsigned id = kFirstId; id < kFirstId + kStocks; ++id) {
        // A fresh test for each stock, so that nothing selected for one carries over to the next.
        CSuccessRateTest test;
        _stParam param;
        param.whole_range = true;
        param.period = 1;
        param.begin_time = range.first;
        param.end_time = range.second;
        test.set_param(param);
        test.set_is_select_stock(true);
        // The bars must be in place before the formula is executed on them.
        quantcore::update_stock_hisdata(static_cast<int>(id), *waveBars(id));
        test.execute_formula(static_cast<int>(id), condition);
        if (test.is_selected()) chosen.insert(id);
    }
    return chosen;
}

// Puts all formulas into a single daily group, joined by AND or by OR. With one formula the flag
// makes no difference.
select_stock_combine_condition explorationCombine(std::vector<const wchar_t*> formulas, bool all) {
    select_stock_condition_group group;
    group.set_and(all);
    for (const wchar_t* f : formulas) {
        st_conditon_param p;
        p.formula_name = f;
        p.period = PERIOD_DAY;
        select_stock_condition c;
        c.set_param(p);
        group.add(c);
    }
    select_stock_combine_condition c;
    c.add(group);
    return c;
}

class Exploration : public ::testing::Test {
protected:
    // Order matters: the data double is installed before the commodity and block lists are
    // updated, and the window is created last, because it starts on the two A blocks taken from
    // them.
    void SetUp() override {
        evaldesk::test::app();
        testkit::copyFromTestBin("pixmaps");
        loadConditions();
        registerWaveStocks();
        // Shanghai A holds the first four stocks, Shenzhen A the last three:
        // the fourth lies in both.
        quantcore::data::DataApi api = quantcore::data::offlineDataApi();
        api.fetchSubBlock = [](const wchar_t* no) {
            std::vector<stBlock> blocks;
            // Makes a string of the argument so that the characters are compared and not the
            // pointers. One key gives the system blocks, anything else the user's blocks.
            if (std::wstring(no) == L"XX")
                blocks = {explorationBlock(kShanghaiA, L"上证A股"), explorationBlock(kShenzhenA, L"深证A股"),
                          explorationBlock(kBanks, L"银行")};
            else
                blocks = {explorationBlock(0xFFFD0001, L"最近浏览"), explorationBlock(kMine, L"我的自选")};
            return std::make_shared<std::vector<stBlock>>(blocks);
        };
        // Answers only for one block at a time; several at once, or a block other than the two A
        // ones, give an empty list. The two blocks hold 4 + 3 = 7 entries over six stocks.
        api.fetchBlockCommodity = [](std::vector<std::uint32_t> blocks) {
            auto ids = std::make_shared<std::vector<std::uint32_t>>();
            if (blocks.size() == 1 && blocks[0] == kShanghaiA)
                for (unsigned i = 0; i < 4; ++i) ids->push_back(kFirstId + i);
            if (blocks.size() == 1 && blocks[0] == kShenzhenA)
                for (unsigned i = 3; i < 6; ++i) ids->push_back(kFirstId + i);
            return ids;
        };
        api.fetchKchartDataFromDB = [this](std::uint32_t id, eTimePeriod_T, stDividedInfo_T, int64_t, int64_t, bool,
                                           bool) {
            // Holds the thread that asks for this stock's bars until open_ is set, which stops a
            // run at a known stock.
            if (id == gate_) {
                reached_ = true;
                while (!open_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return waveBars(id);
        };
        // The success-rate window names its rows' stocks by their codes.
        listWaveCommodities(api);
        quantcore::data::setDataApi(api);
        CCommodityMgr::instance().update_commodity(false);
        stock_block_mgr::instance().update_system_block();
        stock_block_mgr::instance().update_self_block();

        // Answers each message box with OK at once and records its text, so no test waits for a
        // user and the refusals can be compared.
        plat::setMessageBoxAnswerer([this](const plat::MessageBoxInfo& info) {
            std::lock_guard lock(mutex_);
            boxes_.push_back(info.text);
            return plat::IDOK;
        });
        // The connection is kept because the callback manager outlives the fixture, and TearDown
        // has to take the callback out again.
        conn_ = CCallBackMgr::instance()->attention_exploration(
            [this](unsigned long block, std::vector<unsigned int> ids, bool flag) {
                std::lock_guard lock(mutex_);
                sent_.push_back({block, ids, flag});
            });
        dlg_ = CExplorationDlg::createDialog();
        ASSERT_NE(dlg_, nullptr);
    }
    void TearDown() override {
        // First of all, so that a worker still held at the gate can finish before the window is
        // destroyed.
        open_ = true;
        CExplorationDlg::destroyDialog();
        conn_.disconnect();
        // The answerer refers to this fixture and must not stay behind for the next test.
        plat::setMessageBoxAnswerer(nullptr);
        CFmlTreeWnd::ExplorationHook() = nullptr;
        quantcore::data::setDataApi(quantcore::data::offlineDataApi());
    }

    // One delivery of the exploration signal, as it was received.
    struct Sent {
        unsigned long block;
        std::vector<unsigned int> ids;
        bool flag;
    };
    // Returns a copy taken under the lock, so the caller can look at it while more boxes are
    // recorded.
    std::vector<std::wstring> boxes() {
        std::lock_guard lock(mutex_);
        return boxes_;
    }
    std::vector<Sent> sent() {
        std::lock_guard lock(mutex_);
        return sent_;
    }
    void choose(const wchar_t* formula) { dlg_->set_Formula(CFormulaTree::instance()->GetFoumulaByName(formula)); }
    void clickId(int id) { click(*dlg_, dlg_->FindControl(id)); }
    // Ticks the history box first, since the pickers are disabled until then, and sets both to the
    // days of the wave bars.
    void pickHistory() {
        dlg_->Item<plat::Button>(403)->click();
        const auto day = [](int64_t t) {
            const std::time_t tt = static_cast<std::time_t>(t);
            std::tm tm{};
            localtime_r(&tt, &tm);
            // A tm counts years from 1900 and months from 0, hence the two additions.
            return plat::DateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, 0, 0, 0};
        };
        dlg_->Item<plat::DatePicker>(390)->userSetValue(day(kRangeBegin));
        dlg_->Item<plat::DatePicker>(391)->userSetValue(day(kRangeEnd));
    }
    // Waits up to 30 seconds for a progress text with this beginning. Events are processed in each
    // round, because the window's messages are handled on this very thread.
    bool waitText(const std::wstring& prefix) {
        return testkit::waitFor(
            [&] {
                plat::Application::processEvents();
                return dlg_->ProgressText().rfind(prefix, 0) == 0;
            },
            std::chrono::seconds(30));
    }
    std::wstring caption(int id) { return dlg_->Control<ui::CTalvorButtonEx>(id)->caption; }
    plat::ListBox* list() { return dlg_->Item<plat::ListBox>(481); }

    CExplorationDlg* dlg_ = nullptr;
    // Atomic, since the test sets these while the worker reads them. A gate of 0 stops nothing.
    std::atomic<std::uint32_t> gate_{0};
    std::atomic<bool> reached_{false}, open_{false};
    std::mutex mutex_;
    std::vector<std::wstring> boxes_;
    std::vector<Sent> sent_;
    boost::signals2::connection conn_;
};

// A new window has both A blocks as its range, no run under way and the history pickers disabled.
// Asking for it again gives the same one.
TEST_F(Exploration, StartsOnTheTwoABlocksIdle) {
    EXPECT_EQ(CExplorationDlg::instance(), dlg_);
    EXPECT_EQ(CExplorationDlg::createDialog(), dlg_) << "one instance per process";
    EXPECT_EQ(dlg_->Range(), (std::vector<std::uint32_t>{kShanghaiA, kShenzhenA}));
    EXPECT_EQ(dlg_->Item<plat::Edit>(392)->text(), L"上证A股;深证A股;");
    EXPECT_EQ(caption(1030), L"执行选股");
    EXPECT_FALSE(dlg_->Progress()->IsVisible());
    EXPECT_TRUE(dlg_->Control<ui::CTalvorRadioBox>(409)->GetCheck());
    EXPECT_FALSE(dlg_->Item<plat::DatePicker>(390)->isEnabled());
    dlg_->Item<plat::Button>(403)->click();
    EXPECT_TRUE(dlg_->Item<plat::DatePicker>(390)->isEnabled()) << "the history box enables the pickers";
    ASSERT_NE(dlg_->page(), nullptr);
    EXPECT_TRUE(dlg_->page()->isVisible());
}

// Each case leaves exactly one reason to refuse first. The first two also lack an output block,
// yet are refused for the dates and for the range, so those checks come before it.
TEST_F(Exploration, ChecksBeforeARun) {
    struct Case {
        const char* what;
        std::function<void()> prepare;
        const wchar_t* refusal;
    } cases[] = {
        {"begin after end",
         [&] {
             dlg_->Item<plat::Button>(403)->click();
             dlg_->Item<plat::DatePicker>(390)->userSetValue({2024, 5, 2, 0, 0, 0});
             dlg_->Item<plat::DatePicker>(391)->userSetValue({2024, 5, 1, 0, 0, 0});
         },
         L"开始时间不能大于结束时间"},
        {"empty range",
         [&] {
             std::vector<unsigned long> none;
             dlg_->set_(none, DIVIDED_FORWARD);
         },
         L"请选择选股范围"},
        {"no output block", [] {}, L"请选择输出板块"},
        {"no condition",
         [&] {
             dlg_->display_Block(kMine);
             CSelFormulaExpDlg* page = dlg_->page();
             // The tree's root is not a formula, so choosing it leaves the page without a
             // condition.
             page->TreeWnd().Tree()->choose(page->TreeWnd().m_hRoot);
         },
         L"请设置合理的选股条件"},
        {"a range without stocks",
         [&] {
             dlg_->display_Block(kMine);
             // The banks block exists but has no members, so the range is not empty and yet yields
             // nothing to test.
             std::vector<unsigned long> banks{kBanks};
             dlg_->set_(banks, DIVIDED_FORWARD);
             choose(L"均线金叉");
         },
         L"没有要测试的商品"},
    };
    for (const Case& c : cases) {
        // A new window for each case, so that dates, ranges or blocks set by the one before do not
        // decide the outcome.
        CExplorationDlg::destroyDialog();
        dlg_ = CExplorationDlg::createDialog();
        ASSERT_NE(dlg_, nullptr);
        c.prepare();
        // Boxes pile up over the cases; comparing with the count before the click shows that this
        // click raised exactly one.
        const size_t before = boxes().size();
        clickId(1030);
        ASSERT_EQ(boxes().size(), before + 1) << c.what;
        EXPECT_EQ(boxes().back(), c.refusal) << c.what;
        EXPECT_EQ(caption(1030), L"执行选股") << c.what;
        EXPECT_TRUE(sent().empty()) << c.what;
    }
}

// Button 443 adds the page's formula to the list, 444 deletes the chosen line and 445 saves the
// whole condition. The steps build on each other, so their order is part of the test.
TEST_F(Exploration, ConditionListAddsOnceDeletesAndSaves) {
    choose(L"均线金叉");
    clickId(443);
    choose(L"RSI超卖");
    clickId(443);
    ASSERT_EQ(list()->count(), 2);
    const int widthOfTwo = dlg_->ListWidth();
    EXPECT_GT(widthOfTwo, 0);
    // The formula is still RSI超卖, so this click offers the same condition a second time and the
    // list must stay at two.
    clickId(443);
    EXPECT_EQ(boxes().back(), L"添加条件重复，请重新设置。");
    EXPECT_EQ(list()->count(), 2);
    ASSERT_EQ(dlg_->EditedCondition().get_count(), 1);
    // Both lines lie in one group, which is what the AND and OR buttons act on.
    EXPECT_EQ(dlg_->EditedCondition().get(0)->get_count(), 2);

    clickId(410);  // "或"
    EXPECT_FALSE(dlg_->Control<ui::CTalvorRadioBox>(409)->GetCheck());
    EXPECT_FALSE(dlg_->EditedCondition().get(0)->is_and());

    // Deleting the widest line leaves the width of the other.
    const int widest = plat::textExtent(ui::DefaultFont(), list()->text(0)).cx >=
                               plat::textExtent(ui::DefaultFont(), list()->text(1)).cx
                           ? 0
                           : 1;
    // Taken before the deletion, because the remaining line then moves to another index or leaves
    // its old one.
    const std::wstring kept = list()->text(1 - widest);
    list()->setCurSel(widest);
    clickId(444);
    ASSERT_EQ(list()->count(), 1);
    EXPECT_EQ(dlg_->ListWidth(), plat::textExtent(ui::DefaultFont(), kept).cx);
    EXPECT_LE(dlg_->ListWidth(), widthOfTwo);
    EXPECT_EQ(dlg_->EditedCondition().get(0)->get_count(), 1);

    // Saving asks a name; a name held already (any case) is refused.
    auto& store = select_stock_combine_condition_mgr::instance();
    // A temporary folder keeps the saved file out of the real store. The path is given with its
    // closing slash.
    const fs::path folder = testkit::testFolders().temp / "sscc";
    fs::create_directories(folder);
    store.set_path(folder.wstring() + L"/");
    std::wstring answer = L"放量组合";
    // Takes the place of the modal run: creates the name dialog, types the answer and clicks OK. A
    // dialog of another type is cancelled, which would show up as a missing entry.
    dlg_->m_runDialog = [&](CFormulaDialogBase& d) {
        auto* ask = dynamic_cast<CInputDlg*>(&d);
        if (!ask || !d.Create()) return plat::IDCANCEL;
        d.Item<plat::Edit>(392)->setText(answer);
        click(d, d.FindControl(plat::IDOK));
        return d.Result();
    };
    const int held = store.get_count();
    clickId(445);
    ASSERT_EQ(store.get_count(), held + 1);
    ASSERT_NE(store.get(L"放量组合"), nullptr);
    // One line was deleted before, so the saved group has one condition and not two.
    EXPECT_EQ(store.get(L"放量组合")->get(0)->get_count(), 1);
    EXPECT_TRUE(fs::exists(folder / plat::text::toUtf8(L"放量组合.sscc")));
    const size_t before = boxes().size();
    // The answer has not changed, so this second save offers a name already in the store.
    clickId(445);
    EXPECT_EQ(boxes().size(), before + 1);
    EXPECT_EQ(boxes().back(), L"组合条件名称已经存在！");
    // The store is one per process, so the entry is taken out again for the tests that follow.
    if (auto* saved = store.get(L"放量组合")) store.remove(*saved);
    fs::remove_all(folder);

    list()->setCurSel(0);
    clickId(444);
    EXPECT_EQ(dlg_->EditedCondition().get_count(), 0) << "the last line takes its group along";
    clickId(445);
    EXPECT_EQ(boxes().back(), L"请先加入条件");
}

TEST_F(Exploration, OrRunSelectsTheUnionAndDeliversIt) {
    // The expected result comes from the engine run on each formula alone; their union is what the
    // OR run must find.
    const std::set<std::uint32_t> ma = engineSelects(explorationCombine({L"均线金叉"}, true));
    const std::set<std::uint32_t> rsi = engineSelects(explorationCombine({L"RSI超卖"}, true));
    std::set<std::uint32_t> either = ma;
    either.insert(rsi.begin(), rsi.end());
    // With nothing to select, the comparisons below would say little.
    ASSERT_FALSE(either.empty());

    // Gives the window the same days that engineSelects uses; otherwise the two results could not
    // be compared.
    pickHistory();
    dlg_->display_Block(kMine);
    clickId(410);  // "或" before any line still joins the lines by OR
    choose(L"均线金叉");
    clickId(443);
    choose(L"RSI超卖");
    clickId(443);
    clickId(1030);
    ASSERT_TRUE(waitText(L"选股完成"));
    // Four stocks of the first block and three of the second.
    EXPECT_EQ(dlg_->Candidates().size(), 7u) << "the stock in both blocks counts twice";
    EXPECT_EQ(caption(1030), L"执行选股");

    // May hold the shared stock twice, so it is compared with the union only as a set.
    const std::vector<std::uint32_t> selected = dlg_->Selected();
    std::set<std::uint32_t> distinct(selected.begin(), selected.end());
    EXPECT_EQ(distinct, either);
    const std::vector<Sent> delivered = sent();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].block, kMine);
    // The delivery, in contrast, must match the selection exactly, in order and with any repeats.
    EXPECT_EQ(std::vector<std::uint32_t>(delivered[0].ids.begin(), delivered[0].ids.end()), selected);
    EXPECT_FALSE(delivered[0].flag);
    EXPECT_EQ(dlg_->ProgressText(),
              evaldesk::SelectionRun::progressText(3, static_cast<int>(selected.size()), 7));
}

// Holds a run at the third stock, stops it there, and checks the buttons while it runs, after the
// stop and once the worker has ended. What was selected up to then is still delivered.
TEST_F(Exploration, StopMidRunDeliversThePartialResult) {
    dlg_->display_Block(kMine);
    choose(L"RSI超卖");
    clickId(443);
    choose(L"均线金叉");
    clickId(443);
    clickId(410);
    // One worker judging one stock at a time, so the stocks behind the gate
    // wait for it and the progress stops there. (In lanes, the stocks the
    // worker took beside it wait too, and are judged before the stop.)
    EXPECT_GE(dlg_->Workers(), 1);
    EXPECT_GT(dlg_->Lanes(), 1) << "the engine's stocks run in lanes";
    dlg_->SetWorkers(1);
    dlg_->SetLanes(1);
    // The first two stocks pass the gate, so the progress must read 2 of 7 while the third waits.
    gate_ = kFirstId + 2;
    clickId(1030);
    ASSERT_TRUE(testkit::waitFor([&] { return reached_.load(); }));
    ASSERT_TRUE(waitText(L"正在选股"));
    EXPECT_EQ(caption(1030), L"中止选股");
    EXPECT_TRUE(dlg_->Progress()->IsVisible());
    EXPECT_FALSE(dlg_->FindControl(442)->IsVisible());
    EXPECT_FALSE(dlg_->FindControl(441)->IsEnabled());
    EXPECT_EQ(dlg_->Progress()->High(), 7);
    EXPECT_EQ(dlg_->Progress()->Pos(), 2);
    dlg_->invalidate(true);
    plat::Application::processEvents();
    ASSERT_TRUE(dlg_->grab().save(fs::path(EVALDESK_SHOT_DIR) / "evaldesk_exploration_running.png"));

    // The same button starts and stops. The worker is still held, so the checks that follow see
    // the time between the stop and its end.
    clickId(1030);  // "中止选股"
    EXPECT_EQ(caption(1030), L"执行选股");
    EXPECT_FALSE(dlg_->FindControl(1030)->IsEnabled()) << "no new run before the worker has ended";
    EXPECT_FALSE(dlg_->FindControl(441)->IsEnabled());
    // Opened only after the stop, so the worker cannot go past the held stock.
    open_ = true;
    ASSERT_TRUE(waitText(L"选股中止"));
    EXPECT_TRUE(dlg_->FindControl(1030)->IsEnabled());
    // At most the two stocks judged before and the one that was held.
    EXPECT_LE(dlg_->Selected().size(), 3u);
    const std::vector<Sent> delivered = sent();
    // Whether these few stocks match depends on their bars, so both outcomes are covered: nothing
    // selected means no delivery, otherwise exactly one.
    if (dlg_->Selected().empty()) {
        EXPECT_TRUE(delivered.empty());
    } else {
        ASSERT_EQ(delivered.size(), 1u);
        EXPECT_EQ(std::vector<std::uint32_t>(delivered[0].ids.begin(), delivered[0].ids.end()), dlg_->Selected());
    }
}

// Closing hides the window at once, but it goes on existing until the worker has ended. Unlike a
// stop, it discards the selection.
TEST_F(Exploration, ClosingMidRunDeliversNothing) {
    dlg_->display_Block(kMine);
    choose(L"均线金叉");
    gate_ = kFirstId + 1;
    clickId(1030);
    ASSERT_TRUE(testkit::waitFor([&] { return reached_.load(); }));
    clickId(2);  // "退出"
    EXPECT_TRUE(dlg_->exists());
    EXPECT_FALSE(dlg_->isVisible());
    open_ = true;
    // Reached only once the held worker has come to its end, so a delivery would have been made by
    // the checks below.
    ASSERT_TRUE(waitText(L"上次选股结果"));
    EXPECT_EQ(caption(1030), L"执行选股");
    EXPECT_TRUE(sent().empty());
    EXPECT_FALSE(dlg_->WorkerBusy());
}

TEST_F(Exploration, TreeCommandAndTestButtonHandOver) {
    // The tree's "条件选股" hands its formula to the open window's page.
    ASSERT_TRUE(CFmlTreeWnd::ExplorationHook());
    // Calls the hook as the tree would; a true result means the open window took the formula.
    EXPECT_TRUE(CFmlTreeWnd::ExplorationHook()(CFormulaTree::instance()->GetFoumulaByName(L"RSI超卖"), nullptr));
    EXPECT_EQ(dlg_->page()->get_Formula()->GetName(), L"RSI超卖");

    // "成功率测试" opens the success-rate window on the range's stocks; its
    // runs on the handed condition are the success-rate window's own tests.
    clickId(442);
    CSuccessTestDlg* test = CSuccessTestDlg::existing();
    ASSERT_NE(test, nullptr);
    EXPECT_TRUE(test->isVisible());
    const auto* rows = test->Item<plat::ListView>(481);
    // One row per candidate, so the stock in both blocks stands twice here as well.
    ASSERT_EQ(rows->itemCount(), 7) << "no output block needed";
    EXPECT_EQ(rows->itemText(0, 0), L"600000");
    EXPECT_TRUE(boxes().empty()) << "a condition to test";
}

TEST_F(Exploration, RangeAndOutputBlockDialogs) {
    // The range dialog ticks the given blocks and gives the ticked ones in list order.
    std::vector<std::uint32_t> range;
    dlg_->m_runDialog = [&](CFormulaDialogBase& d) {
        auto* add = dynamic_cast<CSelAddBlockDlg*>(&d);
        if (!add || !d.Create()) return plat::IDCANCEL;
        auto* view = d.Item<plat::ListView>(481);
        // Three system blocks and the two user blocks, in this order.
        EXPECT_EQ(view->itemCount(), 5);
        EXPECT_EQ(view->itemText(0, 0), L"上证A股");
        // Rows 0 and 1 are the two A blocks, the window's range at the start.
        EXPECT_TRUE(view->check(0));
        EXPECT_TRUE(view->check(1));
        EXPECT_FALSE(view->check(2));
        // Finds the text inside a name too: 自选 selects 我的自选, the last row.
        add->QuickLocate(L"自选");
        EXPECT_EQ(view->selectedItems(), std::vector<int>{4});
        add->QuickLocate(L"没有这个");
        EXPECT_EQ(view->selectedItems(), std::vector<int>{4}) << "no match leaves the selection";
        view->setCheck(0, false);
        // Ticked before row 2 on purpose of order: the range below still comes out as rows 1, 2
        // and 4, so the list decides and not the clicks.
        view->setCheck(4, true);
        view->setCheck(2, true);
        plat::Application::processEvents();
        EXPECT_TRUE(d.grab().save(fs::path(EVALDESK_SHOT_DIR) / "evaldesk_exploration_range.png"));
        click(d, d.FindControl(plat::IDOK));
        return d.Result();
    };
    clickId(441);
    EXPECT_EQ(dlg_->Range(), (std::vector<std::uint32_t>{kShenzhenA, kBanks, kMine}));
    EXPECT_EQ(dlg_->Item<plat::Edit>(392)->text(), L"深证A股;银行;我的自选;");

    // The output block: OK wants a block; a chosen one shows its name.
    dlg_->m_runDialog = [&](CFormulaDialogBase& d) {
        auto* pick = dynamic_cast<CSelectBlockDlg*>(&d);
        if (!pick || !d.Create()) return plat::IDCANCEL;
        EXPECT_EQ(d.caption(), L"选择板块");
        EXPECT_EQ(pick->m_nBlockId, kMine) << "the first user block is chosen at start";
        EXPECT_EQ(d.Control<ui::CTalvorText>(373)->text, L"我的自选 (证券数: 0)");
        plat::TreeView* tree = pick->BlockTree().Tree();
        // The folder above the chosen block is not a block itself, so choosing it resets the id to
        // 0 and OK has to refuse.
        const plat::TreeItem folder = tree->parentItem(tree->selected());
        tree->choose(folder);
        plat::Application::processEvents();
        EXPECT_EQ(pick->m_nBlockId, 0u);
        const size_t before = boxes().size();
        click(d, d.FindControl(plat::IDOK));
        EXPECT_EQ(boxes().size(), before + 1);
        // The EXPECT above does not stop the test, so back() is called only if there really is a
        // new box.
        if (boxes().size() > before) { EXPECT_EQ(boxes().back(), L"请选择板块！"); }
        // Going back to a block under the folder lets the same dialog be confirmed after the
        // refusal.
        tree->choose(tree->childItem(folder));
        plat::Application::processEvents();
        click(d, d.FindControl(plat::IDOK));
        return d.Result();
    };
    clickId(440);
    EXPECT_EQ(dlg_->OutputBlock(), kMine);
    EXPECT_EQ(dlg_->Control<ui::CTalvorText>(375)->text, L"我的自选");
}

}  // namespace

namespace {

// The two radio boxes exclude each other: choosing the local one clears the cloud one, and
// is_CloudExploration follows.
TEST(SelExplorationChoice, CloudByDefaultThenLocal) {
    evaldesk::test::app();
    testkit::copyFromTestBin("pixmaps");
    CSelExplorationDlg dlg;
    ASSERT_TRUE(dlg.Create());
    auto* cloud = dlg.Control<ui::CTalvorRadioBox>(1027);
    auto* local = dlg.Control<ui::CTalvorRadioBox>(1028);
    // Stops here if either control is missing, before the pointers are used.
    ASSERT_TRUE(cloud && local);
    EXPECT_TRUE(cloud->IsVisible());
    EXPECT_EQ(cloud->caption, L"云端指标选股");
    EXPECT_TRUE(cloud->GetCheck());
    EXPECT_TRUE(dlg.is_CloudExploration());
    EXPECT_FALSE(dlg.GetDlgItem(1029)->isVisible()) << "\"以后不再提示\" stays hidden";
    click(dlg, local);
    EXPECT_FALSE(cloud->GetCheck());
    EXPECT_FALSE(dlg.is_CloudExploration());
    EXPECT_TRUE(dlg.get_nameIndex().empty());
    plat::Application::processEvents();
    ASSERT_TRUE(dlg.grab().save(fs::path(EVALDESK_SHOT_DIR) / "evaldesk_exploration_choice.png"));
    click(dlg, dlg.FindControl(plat::IDOK));
    EXPECT_EQ(dlg.Result(), plat::IDOK);
}

}  // namespace
