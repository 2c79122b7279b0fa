// The minute dialog's quote pane is the single-stock panel on
// "mult_time.dat": a past day's ten cells, frozen, above that day's minutes;
// today's bar shows live quotes. Over the stand-in minute data of the
// time-share tests.
#include <gtest/gtest.h>

#include "chart/kline/kline_block.h"
#include "chart/kline/kline_block_hooks.h"
#include "chart/timeshare/minute_time_dlg.h"
#include "chart/timeshare/tests/minute_fixture.h"
#include "datahelpers/qvtime.h"
#include "k_data.h"
#include "quantcore/data/data_api.h"
#include "quantcore/store/formula_tree.h"
#include "sgl_fixture.h"
#include "single_stock_data.h"
#include "single_stock_view.h"
#include "text/text.h"
#include "theme.h"
#include "ui/canvas.h"

namespace {

using tstest::kDates;
using tstest::kDay;

// A qvtime here is the date followed by nine digits for the time of day: 20261209 becomes
// 20261209000000000, the start of that day.
std::int64_t sglDayTime(std::int64_t yyyymmdd) { return qvtime_to_time_t(static_cast<qvtime>(yyyymmdd * 1000000000)); }

class SglMinuteDialog : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Done once for the suite: the charts calculate on the offline data and need the formula
        // tree filled before a block is built.
        quantcore::data::setDataApi(quantcore::data::offlineDataApi());
        const auto file = testkit::testFolders().testBin / "Data" / "SysFml.fal";
        ASSERT_GT(CFormulaTree::instance()->Load(plat::text::fromUtf8(file.string())), 0);
    }
    void SetUp() override {
        testkit::uiApp(true);
        namespace fs = std::filesystem;
        std::error_code ec;
        const auto bin = testkit::testFolders().testBin / "sys";
        const auto sys = testkit::testFolders().home / "sys";
        // The home's sys folder exists by now because root_ was constructed before SetUp.
        // "scripts" is a folder, hence the recursive copy; files already there are kept.
        for (const char* item : {"Inspect.xml", "scripts"})
            fs::copy(bin / item, sys / item, fs::copy_options::recursive | fs::copy_options::skip_existing, ec);
        api_.exchange(1, kDay);
        api_.commodity(1, 1, 1, u"浦发银行");
        const std::u16string code = u"600000";
        std::copy(code.begin(), code.end(), api_.goods[1].code);
        for (int i = 0; i < 5; ++i) {
            stHistory_T bar;
            bar.time = static_cast<std::uint64_t>(kDates[i]) * 1000000000;
            bar.last_close = 1000 + 10 * i;
            // Prices are in hundredths. Even bars rise by 12 and odd ones fall by 7, so bar 1 has
            // last close 1010, close 1003, open 1005, high 1035 and low 992.
            bar.close = bar.last_close + (i % 2 == 0 ? 12 : -7);
            bar.open = bar.last_close - 5;
            bar.high = bar.last_close + 25;
            bar.low = bar.last_close - 18;
            bar.volume = 12345600 + i;
            bar.amount = 1298765400 + i;
            bars_.push_back(bar);
        }
        // Starts from the API already in place, so the functions not replaced below keep working
        // as they were.
        ChartDataApi extended = chartDataApi();
        extended.fetchKchart = [this](std::uint32_t, eTimePeriod_T, stDividedInfo_T, std::int64_t time, int count,
                                      bool) {
            auto answer = std::make_shared<stKchartFetchData>();
            if (count < 0) {
                // A negative count asks for that many bars ending at the given time. Walking
                // backwards and pushing to the front keeps the oldest first: -2 at the fourth day
                // gives bars 2 and 3.
                for (auto it = bars_.rbegin(); it != bars_.rend() && static_cast<int>(answer->items.size()) < -count; ++it)
                    if (qvtime_to_time_t(it->time) <= time) answer->items.push_front(*it);
                answer->fetch_begin = true;
                // True when the newest bar returned is also the last one held; in the example
                // above it is false, as bar 4 is still to come.
                answer->fetch_end = !answer->items.empty() && answer->items.back().time == bars_.back().time;
            } else {
                // With a count of zero or more, time and count are ignored and all five bars are
                // returned.
                answer->items.assign(bars_.begin(), bars_.end());
                answer->fetch_begin = answer->fetch_end = true;
            }
            answer->count = static_cast<int>(answer->items.size());
            return answer;
        };
        extended.fetchFinancial = [](std::vector<eTitleID_T>, std::uint32_t) {
            return std::make_shared<std::vector<double>>(1, 2e8);
        };
        extended.fetchTitleData = [this](std::vector<stTitleDesc> titles, std::uint32_t id, bool) {
            // Recording the goods lets the test tell live cells from those filled out of a day's
            // bar.
            live_requests_.push_back(id);
            auto cells = std::make_shared<std::vector<stTitleFetchData>>();
            for (const stTitleDesc& t : titles) {
                stTitleFetchData cell;
                cell.text = t.id == 39 ? L"10.52" : L"1.00";
                cell.direction = 2;
                cells->push_back(cell);
            }
            return cells;
        };
        extended.fetchMinchart2 = [](std::uint32_t id, std::int64_t time, int, bool, unsigned,
                                     bool) -> std::shared_ptr<stMinchartFetchData> {
            int found = -1;
            // Ends on the latest day that has begun by the given time; a time before the first day
            // leaves -1 and gets no data.
            for (int i = 0; i < 5; ++i)
                if (time >= sglDayTime(kDates[i])) found = i;
            if (found < 0 || id == 0) return nullptr;
            auto answer = std::make_shared<stMinchartFetchData>();
            // The walk starts from the same last close as that day's bar, so minutes and bar
            // agree. The last argument differs by goods and day: goods 1 on day 1 gives 11.
            const auto minutes = tstest::walk(kDates[found], kDay, 1000 + 10 * found, id * 10 + static_cast<unsigned>(found));
            answer->items.assign(minutes.begin(), minutes.end());
            answer->count = static_cast<int>(minutes.size());
            answer->last_close = 1000 + 10 * found;
            answer->high = answer->low = INT32_MAX;
            answer->end_time = minutes.back().time;
            return answer;
        };
        setChartDataApi(extended);
    }
    // The installed functions capture this fixture, so the dialog has to go while the members
    // still exist, also when a test stopped early.
    void TearDown() override { close_MinuteDialog(); }

    static std::wstring cellText(CSingleStock_Content& pane, int row, int col) {
        return pane.get_View()->get_ItemText(row, col);
    }

    // Declared first, so the home is in place before api_ is built and the old path returns after
    // the other members are gone.
    sgltest::HomeRoot root_;
    tstest::MinuteApi api_;
    std::vector<stHistory_T> bars_;
    std::vector<std::uint32_t> live_requests_;
};

TEST_F(SglMinuteDialog, APastBarShowsItsTenCellsAndTodaysBarLiveQuotes) {
    ASSERT_TRUE(kline_BlockHooks().show_MinuteDialog);
    plat::Window host;
    ASSERT_TRUE(host.create(nullptr, plat::Rect::fromSize(0, 0, 900, 500), plat::ws::Frameless | plat::ws::Visible));
    CK_Block block;
    block.create_Graphs(&host, L"");
    block.set_Rect({0, 0, 900, 500});
    block.change_Stock(1);
    // The clicks below use bar indexes 1 and 4, so five bars must be loaded first.
    ASSERT_GE(block.main_graph()->data()->get_Count(), 5);

    // A click on the second bar: the day of 2026-12-09.
    block.DealCustomizedMessage(45479, 1, 0);
    CMinuteTimeDlg* dialog = minute_Dialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->day_Time(), sglDayTime(kDates[1]));
    auto* pane = dynamic_cast<CSingleStock_Content*>(dialog->quote_Content());
    ASSERT_NE(pane, nullptr) << "the dialog's quote pane is the single-stock panel";
    EXPECT_EQ(pane->get_ptrSerializeData()->FileName, "mult_time.dat");
    EXPECT_TRUE(pane->get_ptrSerializeData()->isPastedBmp);
    EXPECT_TRUE(pane->get_ptrData()->is_Frozen());
    // Nothing was asked of fetchTitleData, so the cells checked next were filled from the bar.
    EXPECT_TRUE(live_requests_.empty());

    // Close 10.03 under the previous close 10.10: a fall.
    struct Cell {
        int row, col;
        const wchar_t* text;
    } cells[] = {{0, 1, L"10.03"}, {1, 1, L"10.10"}, {1, 3, L"10.05"}, {3, 3, L"10.35"}, {4, 1, L"9.92"}};
    // From bar 1: close 1003, last close 1010, open 1005, high 1035 and low 992, each divided by
    // 100.
    for (const Cell& c : cells) EXPECT_EQ(cellText(*pane, c.row, c.col), c.text) << c.row << "," << c.col;
    for (int row = 0; row < 5; ++row)
        for (int col : {1, 3}) EXPECT_NE(cellText(*pane, row, col), L"") << row << "," << col;
    EXPECT_EQ(cellText(*pane, 0, 0), L"现价");
    // The colour follows the comparison with the previous close 10.10: 10.03 lies below it and the
    // high 10.35 above.
    EXPECT_EQ(pane->get_View()->get_Cell(0, 1)->GetTextClr(), IGetColor(L"XiaDieYanSe"));
    EXPECT_EQ(pane->get_View()->get_Cell(3, 3)->GetTextClr(), IGetColor(L"ShangZhangYanSe"));
    // Pushes of the goods do not reach a past day's cells.
    api_.push(std::vector<std::uint32_t>{1}, DATATYPE_QUOTE, PERIOD_NONE, 0, 0, 0, 0, 0);

    dialog->PaintTransparent();
    const plat::Image picture = dialog->grab();
    ASSERT_FALSE(picture.isNull());
    // Leaves a margin of 20 pixels on each side, so the dialog's edges show against the background
    // colour.
    plat::Image scene(picture.width() + 40, picture.height() + 40);
    scene.fill(IGetColor(L"BeiJingYanSe"));
    {
        // The inner scope ends the canvas before the image it draws on is saved.
        plat::Canvas canvas(scene);
        canvas.drawImage(picture, 20, 20);
    }
    EXPECT_TRUE(scene.save(std::filesystem::path(PANELS_SHOT_DIR) / "panels_minute_dialog.png"));

    // Today's bar: live quotes again.
    block.DealCustomizedMessage(45479, 4, 0);
    // The pointers from the first click are used again: the second click must move the open dialog
    // to the new day, not build another.
    ASSERT_EQ(dialog->day_Time(), sglDayTime(kDates[4]));
    EXPECT_FALSE(pane->get_ptrData()->is_Frozen());
    ASSERT_FALSE(live_requests_.empty());
    EXPECT_EQ(live_requests_.back(), 1u);
    // The last bar also closes at 10.52 (1040 + 12), so it is the recorded request above that
    // proves the cell is live.
    EXPECT_EQ(cellText(*pane, 0, 1), L"10.52");
    // Closed here because host and block are destroyed at the end of this body, before TearDown
    // runs.
    close_MinuteDialog();
}

}  // namespace
