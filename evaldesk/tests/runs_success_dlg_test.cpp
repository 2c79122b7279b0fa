// The success-rate test window over the real engine, opened from the
// condition selection: the report, the sorted coloured list, the
// distribution chart, trade details, copying and the stock hand-over.
#include <atomic>
#include <filesystem>
#include <mutex>

#include <gtest/gtest.h>

#include "button_ex.h"
#include "dialog_clicks.h"
#include "evaldesk/formula_tree_wnd.h"
#include "evaldesk/runs/expl_chart_ctrl.h"
#include "evaldesk/runs/exploration_dlg.h"
#include "evaldesk/runs/run_progress.h"
#include "evaldesk/runs/success_report.h"
#include "evaldesk/runs/success_test_dlg.h"
#include "evaldesk/runs/trade_detail_dlg.h"
#include "evaldesk/runs/wide_format.h"
#include "quantcore/data/commodity_mgr.h"
#include "quantcore/data/data_api.h"
#include "quantcore/data/stock_block_mgr.h"
#include "run_world.h"
#include "test_app.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/wait_for.h"
#include "text/text.h"
#include "text_label.h"
#include "ui/application.h"
#include "ui/controls/date_picker.h"
#include "ui/controls/edit.h"
#include "ui/controls/list_view.h"
#include "ui/controls/rich_edit.h"
#include "ui/controls/tab_strip.h"
#include "ui/desktop.h"
#include "ui/dialogs.h"

namespace fs = std::filesystem;
using namespace evaldesk::test;

namespace {

// Both data doubles and the selection's range use this id, so a change here moves the whole chain
// from block to stocks together.
constexpr std::uint32_t kSuccessBlock = 21;

stBlock successBlock(std::uint32_t id, const std::wstring& name) {
    // The braces zero the whole record, so only the id and the name below differ from zero.
    stBlock b{};
    b.id = id;
    plat::text::writeField(b.name, std::size(b.name), name);
    return b;
}

// Notes what is posted to the terminal's main window.
class SuccessMainWindow : public plat::Window {
public:
    // The wparam and lparam of message 45482 in order of arrival; the message still goes on to the
    // base class.
    std::vector<std::pair<plat::WParam, plat::LParam>> shown;
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == 45482) shown.push_back({m.wparam, m.lparam});
        return plat::Window::handleMessage(m);
    }
    // Destroying the window here, while the object is still of this class and `shown` is alive,
    // keeps messages sent during the destruction away from a half-gone object.
    ~SuccessMainWindow() override { destroy(); }
};

// Each test starts with the selection window open and the test window already opened from it,
// holding the stocks of one block and the condition 均线金叉. No test has run yet at that point.
class SuccessTestWindow : public ::testing::Test {
protected:
    // The order matters: the data doubles go in before the two managers update, and the main
    // window's handle is set before any dialog can post to it. The selection window comes last,
    // since its button needs a range and a condition to hand over.
    void SetUp() override {
        evaldesk::test::app();
        testkit::copyFromTestBin("pixmaps");
        loadConditions();
        registerWaveStocks();
        quantcore::data::DataApi api = quantcore::data::offlineDataApi();
        // Any number but "XX" gets an empty list rather than a null pointer.
        api.fetchSubBlock = [](const wchar_t* no) {
            std::vector<stBlock> blocks;
            if (std::wstring(no) == L"XX") blocks = {successBlock(kSuccessBlock, L"测试板块")};
            return std::make_shared<std::vector<stBlock>>(blocks);
        };
        // Answers a request for exactly this one block with kStocks consecutive ids from kFirstId,
        // and anything else with an empty list.
        api.fetchBlockCommodity = [](std::vector<std::uint32_t> blocks) {
            auto ids = std::make_shared<std::vector<std::uint32_t>>();
            if (blocks.size() == 1 && blocks[0] == kSuccessBlock)
                for (unsigned i = 0; i < static_cast<unsigned>(kStocks); ++i) ids->push_back(kFirstId + i);
            return ids;
        };
        // The bars depend on the id alone: period, dividend setting and dates are ignored, so
        // narrowing to a date range is left to the code under test.
        api.fetchKchartDataFromDB = [](std::uint32_t id, eTimePeriod_T, stDividedInfo_T, int64_t, int64_t, bool,
                                       bool) { return waveBars(id); };
        listWaveCommodities(api);
        quantcore::data::setDataApi(api);
        CCommodityMgr::instance().update_commodity(false);
        stock_block_mgr::instance().update_system_block();
        // Answers OK at once, so a refusal does not hold up the test, and keeps the text for
        // boxes(). It captures the fixture, which is why TearDown takes it out again.
        plat::setMessageBoxAnswerer([this](const plat::MessageBoxInfo& info) {
            std::lock_guard lock(mutex_);
            boxes_.push_back(info.text);
            return plat::IDOK;
        });
        ASSERT_TRUE(main_.create(nullptr, plat::Rect::fromSize(0, 0, 50, 50), plat::ws::Frameless));
        CFmlTreeWnd::MainWindow() = main_.handle();

        // The selection window hands its condition and range over.
        exploration_ = CExplorationDlg::createDialog();
        ASSERT_NE(exploration_, nullptr);
        std::vector<unsigned long> range{kSuccessBlock};
        exploration_->set_(range, DIVIDED_FORWARD);
        exploration_->set_Formula(CFormulaTree::instance()->GetFoumulaByName(L"均线金叉"));
        // This click is what creates the test window, so existing() must return one right after
        // it.
        click(*exploration_, exploration_->FindControl(442));
        dlg_ = CSuccessTestDlg::existing();
        ASSERT_NE(dlg_, nullptr);
    }
    // The selection window goes first, because the check is that it takes the test window with it.
    // The explicit destroyDialog() after the check leaves no window for the next test even when
    // the check fails.
    void TearDown() override {
        CExplorationDlg::destroyDialog();
        EXPECT_EQ(CSuccessTestDlg::existing(), nullptr) << "the test window goes with the selection window";
        CSuccessTestDlg::destroyDialog();
        CFmlTreeWnd::ExplorationHook() = nullptr;
        // The handle belongs to main_, which dies with the fixture, so the static slot must not
        // keep it.
        CFmlTreeWnd::MainWindow() = 0;
        plat::setMessageBoxAnswerer(nullptr);
        quantcore::data::setDataApi(quantcore::data::offlineDataApi());
    }
    // Returns a copy made under the lock, so a caller can hold it while further boxes arrive.
    std::vector<std::wstring> boxes() {
        std::lock_guard lock(mutex_);
        return boxes_;
    }
    // Gives the local calendar day with the time of day cut to zero. tm_year counts from 1900 and
    // tm_mon from 0, hence the two additions. 1704153600 is midnight UTC on 2 January 2024: at
    // UTC+8 it gives 2 January, in a zone west of UTC 1 January.
    static plat::DateTime day(int64_t t) {
        const std::time_t tt = static_cast<std::time_t>(t);
        std::tm tm{};
        localtime_r(&tt, &tm);
        return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, 0, 0, 0};
    }
    // Tests over the whole of the world's bars.
    void runTest() {
        dlg_->Item<plat::DatePicker>(390)->userSetValue(day(1704153600));
        dlg_->Item<plat::DatePicker>(391)->userSetValue(day(kRangeEnd));
        // A target the waves reach only sometimes: successes and failures both.
        dlg_->Item<plat::Edit>(393)->setText(L"25");
        click(*dlg_, dlg_->FindControl(1030));
        // The window's messages are handled on this thread, so the condition has to pump events
        // itself or the finished report would not arrive. rfind with position 0 is a "starts with"
        // test: the hint shown before a test does not begin with 测试结果.
        ASSERT_TRUE(testkit::waitFor(
            [&] {
                plat::Application::processEvents();
                return dlg_->ReportText().rfind(L"测试结果", 0) == 0;
            },
            std::chrono::seconds(30)));
    }
    void shot(const char* name) {
        // The redraw is requested and processed before the grab, so the picture shows the present
        // state.
        dlg_->invalidate(true);
        plat::Application::processEvents();
        ASSERT_TRUE(dlg_->grab().save(fs::path(EVALDESK_SHOT_DIR) / name));
    }
    // Hands the window the address of a header inside the caller's own structure. The dispatch is
    // direct, so once it returns the caller can read what the handler wrote there, as the custom
    // draw check does with clrText.
    void notify(plat::NotifyHeader& header, int id, std::int32_t code) {
        header.idFrom = static_cast<std::uintptr_t>(id);
        header.code = code;
        dlg_->dispatch(plat::WM_NOTIFY, static_cast<plat::WParam>(id), reinterpret_cast<plat::LParam>(&header));
    }
    plat::ListView* list() { return dlg_->Item<plat::ListView>(481); }

    SuccessMainWindow main_;
    CExplorationDlg* exploration_ = nullptr;
    CSuccessTestDlg* dlg_ = nullptr;
    // Guards boxes_ between the message box answerer and boxes().
    std::mutex mutex_;
    std::vector<std::wstring> boxes_;
};

TEST_F(SuccessTestWindow, ReportListAndChartAfterATest) {
    EXPECT_TRUE(dlg_->isVisible());
    EXPECT_EQ(list()->itemCount(), kStocks);
    EXPECT_FALSE(dlg_->Item<plat::TabStrip>(366)->isEnabled()) << "no tabs before the first test";
    EXPECT_EQ(dlg_->ReportText(), L"\t(点击[测试]按钮开始进行计算)");
    runTest();
    // One step for each stock, with or without signals, so the bar ends at the number of stocks.
    EXPECT_EQ(dlg_->Progress()->Pos(), kStocks);
    EXPECT_TRUE(dlg_->Item<plat::TabStrip>(366)->isEnabled());
    EXPECT_EQ(dlg_->ReportText(), evaldesk::build_success_report(dlg_->Run().records()));
    // The rich edit returns its text without carriage returns, so they are taken out of the
    // expected text before comparing.
    std::wstring shown = dlg_->ReportText();
    std::erase(shown, L'\r');
    EXPECT_EQ(dlg_->Item<plat::RichEdit>(434)->text(), shown);
    int signals = 0;
    for (const tagEXPL_RESULT& r : dlg_->Run().records()) signals += r.signal_count;
    // With no signals at all the chart and sorting checks below would pass on zeros and prove
    // nothing.
    ASSERT_GT(signals, 0) << "the world's waves give the condition signals";
    shot("evaldesk_success_report.png");

    // The chart counts every entry of every stock once.
    CExplChartCtrl* chart = dlg_->Chart();
    ASSERT_NE(chart, nullptr);
    int entries = 0;
    // The details map holds one list per stock and one element per entry; the chart's two series
    // together must add up to the sum of their lengths.
    for (const auto& [id, details] : dlg_->Run().details()) entries += static_cast<int>(details.size());
    EXPECT_EQ(chart->Data().total(0) + chart->Data().total(1), entries);
    dlg_->Item<plat::TabStrip>(366)->choose(2);
    EXPECT_TRUE(chart->isVisible());
    EXPECT_FALSE(list()->isVisible());
    const plat::Rect plot = chart->PlotRect();
    EXPECT_EQ(plot.width(), CExplChartCtrl::kPlotWidth);
    // Buckets count from 0 at the plot's left edge, so three widths plus one pixel lies just
    // inside bucket 3, whose two counts the caption must show.
    chart->dispatch(plat::WM_MOUSEMOVE, 0, plat::pointToLParam({plot.left + 3 * chart->BucketWidth() + 1, plot.top + 5}));
    EXPECT_EQ(chart->CaptionCount(0), chart->Data().counts[0][3]);
    EXPECT_EQ(chart->CaptionCount(1), chart->Data().counts[1][3]);
    chart->dispatch(plat::WM_MOUSEMOVE, 0, plat::pointToLParam({plot.left - 10, plot.top + 5}));
    EXPECT_EQ(chart->CaptionCount(0), chart->Data().total(0)) << "outside the plot the caption shows the totals";
    shot("evaldesk_success_chart.png");

    // The list: rows by descending success rate after a header click.
    dlg_->Item<plat::TabStrip>(366)->choose(1);
    EXPECT_TRUE(list()->isVisible());
    EXPECT_TRUE(dlg_->FindControl(441)->IsVisible()) << "details only on the list tab";
    plat::NotifyListView column{};
    column.iSubItem = evaldesk::kSuccessRate;
    // The header click is sent as a notification carrying the column in iSubItem. Each
    // neighbouring pair is compared, which proves the whole order; equal rates may stand in either
    // order.
    notify(column.hdr, 481, plat::LVN_COLUMNCLICK);
    for (int row = 1; row < kStocks; ++row)
        EXPECT_GE(dlg_->RowRecord(row - 1)->success_rate, dlg_->RowRecord(row)->success_rate) << row;
    column.iSubItem = evaldesk::kSuccessWins;
    notify(column.hdr, 481, plat::LVN_COLUMNCLICK);
    // Only the two ends are compared for this column.
    EXPECT_GE(dlg_->RowRecord(0)->success_count, dlg_->RowRecord(kStocks - 1)->success_count);
    column.iSubItem = evaldesk::kSuccessCode;
    notify(column.hdr, 481, plat::LVN_COLUMNCLICK);
    for (int row = 0; row < kStocks; ++row) {
        // Ids and codes both rise by one per stock, so sorting by code puts kFirstId with code
        // 600000 in row 0, kFirstId + 1 with 600001 in row 1, and so on.
        EXPECT_EQ(dlg_->RowRecord(row)->commodity_id, kFirstId + static_cast<unsigned>(row)) << "codes ascending";
        EXPECT_EQ(list()->itemText(row, 0), std::to_wstring(600000 + row));
    }
    // The handler answers by writing the text colour into the structure: red when successes
    // outnumber failures, green when they are fewer. A tie meets neither condition and is not
    // checked.
    plat::NotifyListCustomDraw draw{};
    draw.dwItemSpec = 0;
    notify(draw.hdr, 481, plat::NM_CUSTOMDRAW);
    // A reference, read again after the double click below, so nothing in between may sort the
    // list or replace the records.
    const tagEXPL_RESULT& first = *dlg_->RowRecord(0);
    if (first.success_count > first.fail_count) { EXPECT_EQ(draw.clrText, plat::rgb(255, 0, 0)); }
    if (first.success_count < first.fail_count) { EXPECT_EQ(draw.clrText, plat::rgb(0, 128, 0)); }
    list()->setItemState(0, plat::LVIS_SELECTED, plat::LVIS_SELECTED);
    shot("evaldesk_success_list.png");

    // A double click shows the stock in the main window's view.
    plat::NotifyItemActivate activate{};
    activate.iItem = 0;
    notify(activate.hdr, 481, plat::NM_DBLCLK);
    // The stock reaches the main window as a message, so it shows up in `shown` only once events
    // have been processed.
    ASSERT_TRUE(testkit::waitFor([&] {
        plat::Application::processEvents();
        return !main_.shown.empty();
    }));
    EXPECT_EQ(main_.shown[0].first, first.commodity_id);
    EXPECT_EQ(main_.shown[0].second, -1);
}

TEST_F(SuccessTestWindow, DetailsCopyAndHandOver) {
    runTest();
    dlg_->Item<plat::TabStrip>(366)->choose(1);
    click(*dlg_, dlg_->FindControl(441));
    // Nothing is selected yet, so the button answers with a request to choose a row instead of
    // opening the details.
    EXPECT_EQ(boxes().back(), L"请先选中一条记录！");

    int row = 0;
    while (row < kStocks && dlg_->RowRecord(row)->signal_count == 0) ++row;
    // The search stops at the first stock with signals, whose details have something to show;
    // reaching kStocks would mean there is none.
    ASSERT_LT(row, kStocks);
    list()->setItemState(row, plat::LVIS_SELECTED, plat::LVIS_SELECTED);
    const tagEXPL_RESULT record = *dlg_->RowRecord(row);
    // -1 is no possible row count, so the comparison below also fails if the details dialog was
    // never opened.
    int shownRows = -1;
    std::wstring summary;
    // Stands in for the modal loop: the dialog is created for real, read while it exists and
    // answered with cancel, so the click returns without waiting for a user.
    dlg_->m_runDialog = [&](CFormulaDialogBase& d) {
        if (!d.Create()) return plat::IDCANCEL;
        shownRows = d.Item<plat::ListView>(481)->itemCount();
        summary = static_cast<CTradeDetailDlg&>(d).Summary();
        EXPECT_EQ(d.caption(), L"选股成功率详情");
        plat::Application::processEvents();
        EXPECT_TRUE(d.grab().save(fs::path(EVALDESK_SHOT_DIR) / "evaldesk_success_details.png"));
        return plat::IDCANCEL;
    };
    click(*dlg_, dlg_->FindControl(441));
    EXPECT_EQ(shownRows, static_cast<int>(dlg_->Run().details().at(record.commodity_id).size()));
    // The summary has to begin with the stock's name; the counts may stand anywhere after it.
    EXPECT_EQ(summary.rfind(plat::text::readField(CCommodityMgr::instance().get_commodity(record.commodity_id).name), 0), 0u);
    EXPECT_NE(summary.find(evaldesk::wideFormat(L"成功：%d 失败：%d", record.success_count, record.fail_count)),
              std::wstring::npos);

    // Copy: the list tab gives the list, the report tab the report, the chart nothing.
    std::vector<tagEXPL_RESULT> rows;
    // Collected in row order, as the copied text has to follow the list as it is displayed.
    for (int r = 0; r < kStocks; ++r) rows.push_back(*dlg_->RowRecord(r));
    click(*dlg_, dlg_->FindControl(1035));
    EXPECT_EQ(boxes().back(), L"数据已拷贝到剪贴板");
    const std::wstring copied = plat::clipboard::text();
    // The expected text comes from the same builder, whose lookup returns the code first and the
    // name second.
    EXPECT_EQ(copied, evaldesk::success_list_copy_text(rows, [](std::uint32_t id) {
                  const stCommodity& c = CCommodityMgr::instance().get_commodity(id);
                  return std::pair{plat::text::readField(c.code), plat::text::readField(c.name)};
              }));
    EXPECT_NE(copied.find(L"波浪科技"), std::wstring::npos);
    dlg_->Item<plat::TabStrip>(366)->choose(0);
    click(*dlg_, dlg_->FindControl(1035));
    EXPECT_EQ(plat::clipboard::text(), dlg_->ReportText());
    dlg_->Item<plat::TabStrip>(366)->choose(2);
    // A successful copy shows a box, so an unchanged number of boxes tells that the chart tab
    // copied nothing.
    const size_t before = boxes().size();
    click(*dlg_, dlg_->FindControl(1035));
    EXPECT_EQ(boxes().size(), before);

    // The same stocks again keep the results; others start empty.
    const auto results = dlg_->Run().records();
    click(*exploration_, exploration_->FindControl(442));
    EXPECT_EQ(dlg_->Run().records().size(), results.size());
    EXPECT_EQ(dlg_->Run().records()[static_cast<size_t>(row)].signal_count, results[static_cast<size_t>(row)].signal_count);
    // A different stock list replaces the rows and zeroes the records, although both stocks were
    // part of the earlier test.
    dlg_->set_Stocks({kFirstId, kFirstId + 1});
    EXPECT_EQ(list()->itemCount(), 2);
    EXPECT_EQ(dlg_->Run().records()[0].signal_count, 0);
}

TEST_F(SuccessTestWindow, RefusesBadSettings) {
    // Three values just outside or beyond their ranges (0 below 1, 400 above 300, 11 above 10) and
    // one that is no number, which has a message of its own.
    struct Case {
        int id;
        const wchar_t* value;
        const wchar_t* refusal;
    } cases[] = {
        {392, L"0", L"请输入一个1和1000之间的整数。"},
        {393, L"400", L"请输入一个0.01和300之间的数。"},
        {394, L"11", L"请输入一个0和10之间的整数。"},
        {392, L"abc", L"请输入一个数。"},
    };
    for (const Case& c : cases) {
        // Each case puts the old text back, so only one field is wrong at a time and the refusal
        // can only be about that one.
        const std::wstring kept = dlg_->Item<plat::Edit>(c.id)->text();
        dlg_->Item<plat::Edit>(c.id)->setText(c.value);
        click(*dlg_, dlg_->FindControl(1030));
        EXPECT_EQ(boxes().back(), c.refusal) << c.id;
        EXPECT_FALSE(dlg_->Run().running());
        dlg_->Item<plat::Edit>(c.id)->setText(kept);
    }
    // The start is 2 May and the end 1 May, one day too early.
    dlg_->Item<plat::DatePicker>(390)->userSetValue({2024, 5, 2, 0, 0, 0});
    dlg_->Item<plat::DatePicker>(391)->userSetValue({2024, 5, 1, 0, 0, 0});
    click(*dlg_, dlg_->FindControl(1030));
    EXPECT_EQ(boxes().back(), L"终了时间不允许小于起始时间");
    // An empty condition replaces the one handed over. The end then moves to 3 May so that the
    // date check passes and the missing condition is what remains to be refused.
    dlg_->set_Condition(select_stock_combine_condition());
    dlg_->Item<plat::DatePicker>(391)->userSetValue({2024, 5, 3, 0, 0, 0});
    click(*dlg_, dlg_->FindControl(1030));
    EXPECT_EQ(boxes().back(), L"您还没有添加测试的条件");

    // "关闭" hides; WM_CLOSE ends the window and the next use makes another.
    click(*dlg_, dlg_->FindControl(2));
    EXPECT_FALSE(dlg_->isVisible());
    // Hiding keeps the window alive, while WM_CLOSE ends it. The old pointer still answers
    // exists() at this point; after instance() the test goes on with `again` alone, which has a
    // window but is not shown.
    dlg_->dispatch(plat::WM_CLOSE, 0, 0);
    EXPECT_FALSE(dlg_->exists());
    CSuccessTestDlg* again = CSuccessTestDlg::instance();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->exists());
    EXPECT_FALSE(again->isVisible());
}

}  // namespace
