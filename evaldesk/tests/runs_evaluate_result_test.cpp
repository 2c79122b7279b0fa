// The back-test result window: its summary and report texts on a fixture,
// then the window over the results of a run of three commodities (trades
// made up per commodity, summaries by the run's own statistics): the
// overall row first, the six views, choosing an entry, and the charts.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>

#include <gtest/gtest.h>

#include "evaldesk/formula_tree_wnd.h"
#include "evaldesk/runs/eval_report_text.h"
#include "evaldesk/runs/evaluate_result_dlg.h"
#include "evaldesk/runs/evaluate_run.h"
#include "evaldesk/runs/evl_chart_ctrl.h"
#include "evaldesk/runs/run_messages.h"
#include "quantcore/data/commodity_mgr.h"
#include "quantcore/data/data_api.h"
#include "run_world.h"
#include "test_app.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/wait_for.h"
#include "ui/application.h"
#include "ui/controls/list_view.h"
#include "ui/controls/rich_edit.h"
#include "ui/controls/tab_strip.h"
#include "ui/font.h"

namespace fs = std::filesystem;
using namespace evaldesk::test;

namespace {

// The fixture's times are whole days counted from here, so 365 days on is midnight of 2024-12-31,
// since 2024 is a leap year.
constexpr int64_t kResultStart = 1704038400;  // 2024-01-01 00:00 at UTC+8
constexpr int64_t kResultDay = 86400;

// Gives the first whole line that holds the name and its colon, without its line break. The tests
// can so compare the padding as well as the value.
std::wstring resultLine(const std::wstring& text, const std::wstring& name) {
    // Names stand right-aligned after blanks; a longer name ending alike does not match.
    const size_t at = text.find(L" " + name + L":");
    // A missing name gives an empty line, so the comparison fails plainly instead of searching on
    // from npos.
    if (at == std::wstring::npos) return {};
    // Searching backwards from the match finds the break before it; on the first line there is
    // none, and the line then begins at 0.
    const size_t lineStart = text.rfind(L'\n', at);
    const size_t lineEnd = text.find_first_of(L"\r\n", at);
    // With lineStart at npos the length still comes out right: the unsigned subtraction wraps, and
    // lineEnd - npos - 1 equals lineEnd.
    return text.substr(lineStart == std::wstring::npos ? 0 : lineStart + 1,
                       lineEnd == std::wstring::npos ? std::wstring::npos : lineEnd - lineStart - 1);
}

TEST(EvaluationTexts, SummaryAndReportLayout) {
    stTradeTestSummary overall{};
    overall.begin_time = kResultStart;
    overall.end_time = kResultStart + 365 * kResultDay;
    overall.annual_return = 12.345;
    // Does not follow from 14 trades in 365 days. The 7 expected below therefore shows that the
    // text prints the stored field and does not work it out again.
    overall.trades_per_year = 7;
    overall.win_rate = 50;
    overall.trades = 14;
    overall.max_loss_streak = 3;
    overall.net_profit = -1234.5;
    overall.win5_rate = 40;
    overall.win_target_rate = 12.5;
    // Only the id differs from the overall row, so the report on row 1 is checked against the same
    // figures.
    stTradeTestSummary one = overall;
    one.commodity_id = kFirstId;
    // Row 0 is the overall one. Four rows thus mean three commodities in the summary text, and
    // index 4 is the first one past the end.
    const std::vector<stTradeTestSummary> summaries{overall, one, one, one};
    const evaldesk::CommodityNames names = [](uint32_t) { return std::pair<std::wstring, std::wstring>{L"波浪科技", L"600000"}; };

    const std::wstring summary = evaldesk::build_eval_summary_text(summaries, 0, L"均线金叉", names);
    // rfind with position 0 can only match at the very start, so this checks how the text begins
    // without searching the rest.
    EXPECT_EQ(summary.rfind(std::wstring(30, L' ') + L"程式化交易测评摘要\r\n\r\n    系统名称: 均线金叉\r\n", 0), 0u);
    EXPECT_NE(summary.find(L"  测试品种数:             3\r\n"), std::wstring::npos);
    EXPECT_EQ(resultLine(summary, L"年回报率"), L"      年回报率:        12.35%      年均交易次数:             7");
    EXPECT_EQ(resultLine(summary, L"交易次数"), L"      交易次数:            14      最大连亏次数:             3");
    EXPECT_EQ(summary.back(), L'\n');

    const std::wstring report = evaldesk::build_eval_report_text(summaries, 1, names);
    EXPECT_NE(report.find(L"        测试品种: 波浪科技(600000)"), std::wstring::npos);
    // Money and this rate carry two decimals. The rate was never set, so the zero of the
    // value-initialised summary shows.
    EXPECT_EQ(resultLine(report, L"净利润"), L"           净利润:      -1234.50              净利润率:         0.00%");
    EXPECT_NE(report.find(L"测试时间: 2024/01/01 -- 2024/12/31  共 365天"), std::wstring::npos);
    // These rates are printed whole, 40% and not 40.00%, unlike the win target rate, which comes
    // out as 12.50% in the spans below.
    EXPECT_EQ(resultLine(report, L"五日获利概率"), L"        五日获利概率:            40%            十日获利概率:             0%");
    EXPECT_NE(report.find(L"\r\n\r\n          交易次数:"), std::wstring::npos) << "a blank line before the trade counts";
    const size_t header = report.find(L"买入信号统计");
    ASSERT_NE(header, std::wstring::npos);
    EXPECT_LT(header, report.find(L"成功率:"));
    // An index past the last summary gives an empty text rather than a read outside the vector.
    EXPECT_TRUE(evaldesk::build_eval_report_text(summaries, 4, names).empty());

    // Where the values stand: byte offsets of the wide text, padding left out.
    struct SpanCase {
        // Each pair in values is an index into spans and the text expected there; count is the
        // full number of spans, so a value added or lost anywhere is noticed.
        std::wstring text;
        std::vector<evaldesk::EvalValueSpan> spans;
        size_t count;
        std::vector<std::pair<size_t, std::wstring>> values;
    } spanCases[2];
    // The spans are filled by the same call that builds the text, so the offsets belong to exactly
    // this string.
    spanCases[0].text = evaldesk::build_eval_summary_text(summaries, 0, L"均线金叉", names, &spanCases[0].spans);
    spanCases[0].count = 15;
    spanCases[0].values = {{0, L"3"}, {1, L"12.35%"}, {2, L"7"}, {13, L"14"}, {14, L"3"}};
    spanCases[1].text = evaldesk::build_eval_report_text(summaries, 1, names, &spanCases[1].spans);
    spanCases[1].count = 53;
    spanCases[1].values = {{0, L"波浪科技(600000)"}, {1, L"-1234.50"}, {2, L"0.00%"},
                           {36, L"2024/01/01 -- 2024/12/31  共 365天"}, {49, L"40%"}, {50, L"0%"}, {52, L"12.50%"}};
    for (const SpanCase& c : spanCases) {
        // Must stop the test on a mismatch, because the loop below indexes spans without a check
        // of its own.
        ASSERT_EQ(c.spans.size(), c.count);
        for (const auto& [at, value] : c.values) {
            const evaldesk::EvalValueSpan span = c.spans[at];
            // Offsets count two bytes to a character, so they are halved for substr: a value of
            // six characters such as 12.35% covers 12 bytes.
            EXPECT_EQ(c.text.substr(static_cast<size_t>(span.begin / 2), static_cast<size_t>((span.end - span.begin) / 2)), value)
                << "value " << at;
        }
    }
    // Holds a span beforehand, so that the check shows the call clears the vector and does not
    // merely leave it alone.
    std::vector<evaldesk::EvalValueSpan> none{{2, 4}};
    EXPECT_TRUE(evaldesk::build_eval_summary_text(summaries, 4, L"", names, &none).empty());
    EXPECT_TRUE(none.empty()) << "no text, no spans";

    struct TitleCase {
        std::wstring system;
        std::wstring title;
    } titles[] = {
        {L"MA", L"系统交易评价 - MA"},
        {std::wstring(22, L'x'), L"系统交易评价 - " + std::wstring(21, L'x') + L"..."},
    };
    // A system name of 22 characters is cut to 21 and given three dots; the short one stays whole.
    for (const TitleCase& c : titles) EXPECT_EQ(evaldesk::eval_result_title(c.system), c.title);

    stTradeTestResultDetail open{};
    open.kind = 0;
    EXPECT_EQ(evaldesk::eval_trade_cell(open, 5, L""), L"") << "an opening trade has no profit";
    EXPECT_EQ(evaldesk::eval_trade_cell(open, 2, L""), L"多头建仓");
}

// Three commodities of round trips over two years, each with its own
// rhythm of gains and losses; the summaries come from the run.
class EvaluationResults : public ::testing::Test {
protected:
    // The commodity list is read while the api with the wave commodities is installed. The plain
    // offline api is put back only afterwards, so update_commodity must stay between the two
    // setDataApi calls.
    void SetUp() override {
        evaldesk::test::app();
        testkit::copyFromTestBin("pixmaps");
        loadConditions();
        quantcore::data::DataApi api = quantcore::data::offlineDataApi();
        listWaveCommodities(api);
        quantcore::data::setDataApi(api);
        CCommodityMgr::instance().update_commodity(false);
        quantcore::data::setDataApi(quantcore::data::offlineDataApi());
    }

    // Makes 14 round trips as 28 records, each opening directly followed by its closing. The
    // views' expected counts, 28 rows and 14 returns, rest on this.
    static std::vector<stTradeTestResultDetail> roundTrips(unsigned id) {
        std::vector<stTradeTestResultDetail> trades;
        const int k = static_cast<int>(id - kFirstId);
        for (int i = 0; i < 14; ++i) {
            stTradeTestResultDetail in{};
            in.commodity_id = id;
            // Trips start 50 days apart, shifted by 7 days per commodity. The last one of the
            // third commodity opens on day 13 * 50 + 2 * 7 = 664 and closes on day 676, inside the
            // 730 days that run() states.
            in.time = kResultStart + (i * 50 + k * 7) * kResultDay;
            in.kind = 0;
            in.price = 20.0f + k;
            in.quantity = 1000;
            stTradeTestResultDetail out = in;
            out.time = in.time + 12 * kResultDay;
            // Closing kinds go round from 1 to 7, so 14 trips show each twice; 0 is kept for the
            // opening.
            out.kind = 1 + (i % 7);
            out.quantity = -1000;
            // The sine makes gains and losses alternate in runs, and the second term shifts them
            // by -300, 0 or +300 per commodity. The first trip of the first commodity gives 2000 *
            // sin(0) - 300 = -300.
            out.profit = static_cast<float>(2000 * std::sin(i * 0.9 + k) + 300 * (k - 1));
            trades.push_back(in);
            trades.push_back(out);
        }
        return trades;
    }

    // Runs the real EvaluateRun over made-up bars and trades, and returns its results once the
    // worker has ended. The overall row therefore comes from the run itself and not from this
    // fixture.
    evaldesk::EvaluateResults run(std::vector<uint32_t> ids) {
        std::mutex mutex;
        bool done = false;
        evaldesk::EvaluateRun evaluate(
            [&](uint32_t message, uintptr_t) {
                // The run posts from its own thread while the test thread polls done, so both
                // sides take the mutex.
                std::lock_guard lock(mutex);
                if (message == evaldesk::UM_WORKER_PROGRESS) done = true;
            },
            [](unsigned, eTimePeriod_T, eDividedInfo_T, int64_t, int64_t) {
                auto data = std::make_shared<stKchartFetchData>();
                // Five blank bars are enough: the test below never reads them, but a commodity
                // without bars would get no result.
                data->items.resize(5);
                return data;
            },
            [](const evaldesk::EvaluateRequest&) {
                return [](unsigned id, const stKchartFetchData&, stTradeTestResult& r,
                          std::vector<stTradeTestResultDetail>& trades) {
                    trades = roundTrips(id);
                    r.commodity_id = id;
                    r.capital = 1000000;
                    r.begin_time = kResultStart;
                    r.end_time = kResultStart + 730 * kResultDay;
                    int winStreak = 0, lossStreak = 0;
                    for (const auto& t : trades) {
                        // Openings carry no profit and are not trades of their own, which is why
                        // 28 records count as 14 trades.
                        if (t.kind == 0) continue;
                        ++r.trades;
                        // Runs of wins and of losses, as the engine counts them.
                        if (t.profit > 0) ++winStreak, lossStreak = 0;
                        // A trade of exactly zero profit neither lengthens nor ends a streak.
                        if (t.profit < 0) ++lossStreak, winStreak = 0;
                        r.max_win_streak = std::max(r.max_win_streak, winStreak);
                        r.max_loss_streak = std::max(r.max_loss_streak, lossStreak);
                        r.wins += t.profit > 0;
                        r.losses += t.profit < 0;
                        // Gross loss is summed as a negative number, so net profit equals gross
                        // profit plus gross loss.
                        r.net_profit += t.profit;
                        (t.profit > 0 ? r.gross_profit : r.gross_loss) += t.profit;
                        // Long round trips, as the engine counts them, so the
                        // report's figures agree with each other.
                        ++r.long_trades;
                        r.long_wins += t.profit > 0;
                        (t.profit > 0 ? r.long_profit : r.long_loss) += t.profit;
                        // The casts are needed because std::max and std::min want both arguments
                        // of one type and the profit is a float. The largest loss is the lowest
                        // number, hence min.
                        r.max_profit = std::max(r.max_profit, static_cast<double>(t.profit));
                        r.max_loss = std::min(r.max_loss, static_cast<double>(t.profit));
                    }
                    // Tells the run that this commodity has a result; with false it would get no
                    // summary.
                    return true;
                };
            });
        evaldesk::EvaluateRequest request;
        request.commodities = std::move(ids);
        evaluate.start(request);
        // EXPECT and not ASSERT, since ASSERT returns without a value and cannot stand in a
        // function that returns one.
        EXPECT_TRUE(testkit::waitFor([&] {
            std::lock_guard lock(mutex);
            return done;
        }));
        // The end message can arrive before the worker has finished, so the results are read only
        // after wait(). The callback also refers to the local mutex and flag, which must outlive
        // the worker.
        evaluate.wait();
        return evaluate.results();
    }

    // Handles the pending events after the invalidation so that the grab shows the current state.
    // A failed ASSERT here leaves only this helper; the calling test goes on.
    void shot(plat::Window& w, const std::string& name) {
        w.invalidate(true);
        plat::Application::processEvents();
        ASSERT_TRUE(w.grab().save(fs::path(EVALDESK_SHOT_DIR) / name));
    }
};

// Walks one window through its tabs in order, first on the entry chosen at the start, then on the
// third commodity, then on the overall row again. Later checks depend on the choice made before
// them.
TEST_F(EvaluationResults, SixViewsOverallRowFirst) {
    const evaldesk::EvaluateResults results = run({kFirstId, kFirstId + 1, kFirstId + 2});
    // Three commodities and the overall row in front of them.
    ASSERT_EQ(results.summaries.size(), 4u);
    CEvaluate_ResultDlg dlg;
    // The window takes its data from these members, so they are filled before Create.
    dlg.m_vecSummaries = results.summaries;
    dlg.m_vecTrades = results.trades;
    select_stock_condition_group group;
    st_conditon_param p;
    p.formula_name = L"均线金叉";
    p.period = PERIOD_DAY;
    select_stock_condition c;
    c.set_param(p);
    group.add(c);
    dlg.m_condition.add(group);
    ASSERT_TRUE(dlg.Create());

    EXPECT_EQ(dlg.caption(), evaldesk::eval_result_title(c.to_string(true, false)));
    // The comparison above would also hold if both sides lacked the formula; this makes sure the
    // name really is in the title.
    EXPECT_NE(dlg.caption().find(L"均线金叉"), std::wstring::npos);
    auto* entries = dlg.Item<plat::ListView>(482);
    ASSERT_EQ(entries->itemCount(), 4);
    EXPECT_EQ(entries->itemText(0, 0), L"全部综合");
    EXPECT_EQ(entries->itemText(1, 0), L"波浪科技");
    // Column 5 holds the trade count, and the overall row sums the commodities: 3 * 14 = 42.
    EXPECT_EQ(entries->itemText(0, 5), std::to_wstring(3 * 14));
    EXPECT_TRUE(entries->isVisible());
    auto* report = dlg.Item<plat::RichEdit>(434);
    EXPECT_NE(report->text().find(L"测试品种数:             3"), std::wstring::npos);
    shot(dlg, "evaldesk_result_summary.png");

    auto* tabs = dlg.Item<plat::TabStrip>(366);
    tabs->choose(1);
    EXPECT_NE(report->text().find(L"程式化交易测评报告"), std::wstring::npos);
    shot(dlg, "evaldesk_result_report.png");

    tabs->choose(2);
    auto* trades = dlg.Item<plat::ListView>(481);
    EXPECT_TRUE(trades->isVisible());
    EXPECT_FALSE(report->isVisible());
    // One commodity's 14 openings and 14 closings, not the 84 records of all three.
    EXPECT_EQ(trades->itemCount(), 28);
    EXPECT_EQ(trades->itemText(0, 2), L"多头建仓");
    EXPECT_EQ(trades->itemText(0, 5), L"");

    // Choosing the third commodity shows its trades and its summary.
    entries->setItemState(0, 0, plat::LVIS_SELECTED);
    // The state comes first and the mask second: the old row was cleared with state 0, and this
    // one is set with the same mask.
    entries->setItemState(3, plat::LVIS_SELECTED, plat::LVIS_SELECTED);
    // The change notice is built by hand and dispatched to the window, as if it came from list
    // 482.
    plat::NotifyListView change{};
    change.hdr.idFrom = 482;
    change.hdr.code = plat::LVN_ITEMCHANGED;
    change.iItem = 3;
    change.uNewState = plat::LVIS_SELECTED;
    dlg.dispatch(plat::WM_NOTIFY, 482, reinterpret_cast<plat::LParam>(&change));
    EXPECT_EQ(dlg.ChosenRow(), 3);
    // Row 3 is the third commodity, because the overall entry takes row 0.
    EXPECT_EQ(dlg.ShownTrades().front().commodity_id, kFirstId + 2);
    EXPECT_EQ(trades->itemText(0, 1), L"涟漪医药");
    shot(dlg, "evaldesk_result_trades.png");

    const char* names[] = {"evaldesk_result_profit.png", "evaldesk_result_returns.png", "evaldesk_result_bands.png"};
    for (int mode = 0; mode < 3; ++mode) {
        // Tabs 3 to 5 show one chart control in modes 0 to 2, so the tab is the mode plus 3.
        tabs->choose(3 + mode);
        CEvlChartCtrl* chart = dlg.Chart();
        ASSERT_TRUE(chart->isVisible());
        EXPECT_EQ(chart->m_nMode, mode);
        // One return per closed trip, so 14 and not 28.
        EXPECT_EQ(chart->Data().returns.size(), 14u);
        const plat::Rect plot = chart->PlotRect();
        // A point a third of the way across the plot and just below its top lies inside it, so the
        // caption must change from the hint to details.
        chart->dispatch(plat::WM_MOUSEMOVE, 0, plat::pointToLParam({plot.left + plot.width() / 3, plot.top + 10}));
        EXPECT_NE(chart->Caption(), L"在图中移动鼠标查看详细信息");
        shot(dlg, names[mode]);
    }

    // The overall entry charts every commodity's trades.
    entries->setItemState(3, 0, plat::LVIS_SELECTED);
    entries->setItemState(0, plat::LVIS_SELECTED, plat::LVIS_SELECTED);
    change.iItem = 0;
    dlg.dispatch(plat::WM_NOTIFY, 482, reinterpret_cast<plat::LParam>(&change));
    // No events are processed between the dispatch and the check, so the chart is prepared by a
    // direct call before its data is read.
    dlg.Chart()->Prepare();
    EXPECT_EQ(dlg.Chart()->Data().returns.size(), 42u);
}

// With a single commodity the run adds no overall row. The window then hides the entry list,
// leaves it empty and opens on the commodity's own report.
TEST_F(EvaluationResults, OneCommodityHasNoEntryList) {
    const evaldesk::EvaluateResults results = run({kFirstId + 1});
    ASSERT_EQ(results.summaries.size(), 1u);
    CEvaluate_ResultDlg dlg;
    dlg.m_vecSummaries = results.summaries;
    dlg.m_vecTrades = results.trades;
    ASSERT_TRUE(dlg.Create());
    EXPECT_FALSE(dlg.Item<plat::ListView>(482)->isVisible());
    EXPECT_EQ(dlg.Item<plat::ListView>(482)->itemCount(), 0);
    EXPECT_NE(dlg.Item<plat::RichEdit>(434)->text().find(L"测试品种: 潮汐能源(600001)"), std::wstring::npos);
    EXPECT_EQ(dlg.ShownTrades().size(), 28u);
}

// In the fixed-pitch face the names' colons and the values' right edges
// stand in one column on every statistic line, whatever Chinese characters
// the names have (the text pads by characters, a Chinese one two columns).
TEST_F(EvaluationResults, SummaryAndReportColumnsLineUp) {
    const std::vector<std::wstring> families = plat::fontFamilies();
    // scripts/install-deps installs it; without it the report is misaligned.
    ASSERT_NE(std::find(families.begin(), families.end(), L"Noto Sans Mono CJK SC"), families.end())
        << "no fixed-pitch Chinese family installed";
    const evaldesk::EvaluateResults results = run({kFirstId + 1});
    CEvaluate_ResultDlg dlg;
    dlg.m_vecSummaries = results.summaries;
    dlg.m_vecTrades = results.trades;
    ASSERT_TRUE(dlg.Create());
    auto* report = dlg.Item<plat::RichEdit>(434);
    // Character columns of the first name's colon, the first value's end,
    // the second name's colon and the second value's end.
    struct Layout {
        int tab;
        // Even places are colons and odd places are value ends. In a summary line such as the one
        // for 年回报率, six blanks and four characters put the colon at 10, and 12.35% fills 19 to 24,
        // so the value ends at 25.
        std::vector<int> columns;
    } layouts[] = {{0, {10, 25, 37, 52}}, {1, {14, 29, 47, 62}}};
    for (const Layout& layout : layouts) {
        dlg.Item<plat::TabStrip>(366)->choose(layout.tab);
        const std::wstring text = report->text();
        // One list per layout column, gathering the pixel position found there on each matching
        // line.
        std::vector<std::vector<int>> xs(layout.columns.size());
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find(L'\n', start);
            if (end == std::wstring::npos) end = text.size();
            const std::wstring line = text.substr(start, end - start);
            // Past the end of a short line this gives a null character, so such a line simply does
            // not match.
            const auto at = [&](int column) { return static_cast<size_t>(column) < line.size() ? line[static_cast<size_t>(column)] : L'\0'; };
            // A colon stands at its column; a value ends just before its
            // column (the whole percentages, a "%" wider, end a column on).
            const auto stands = [&](size_t k) {
                // Even k wants a colon in the column itself; odd k wants a character just before
                // the column and a blank or the line's end in it.
                const int column = layout.columns[k];
                if (k % 2 == 0) return at(column) == L':';
                return at(column - 1) != L' ' && at(column - 1) != L'\0' && (at(column) == L' ' || at(column) == L'\0');
            };
            // Lines without a colon in the first place, such as headings, are passed over. On the
            // others each column is tested by itself, so a line with one pair still counts for
            // that pair.
            if (stands(0)) {
                for (size_t k = 0; k < layout.columns.size(); ++k)
                    if (stands(k)) xs[k].push_back(report->posFromChar(static_cast<int>(start) + layout.columns[k]).x);
            }
            start = end + 1;
        }
        // Guards the comparison below, which would prove little if hardly any line had matched.
        ASSERT_GE(xs[0].size(), 7u) << "tab " << layout.tab;
        for (size_t k = 0; k < xs.size(); ++k) {
            // Equal lowest and highest positions mean that all the lines agree to the pixel.
            const auto [low, high] = std::minmax_element(xs[k].begin(), xs[k].end());
            EXPECT_EQ(*low, *high) << "tab " << layout.tab << ", column " << layout.columns[k];
        }
        // Also rules out that the columns agree only because every position came back the same.
        EXPECT_LT(xs[0].front(), xs[1].front());
        EXPECT_LT(xs[1].front(), xs[2].front());
    }
}

}  // namespace
