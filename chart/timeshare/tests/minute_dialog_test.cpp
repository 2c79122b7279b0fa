// The minute-chart dialogs: the texts of their captions and quote cells,
// the day dialog over the stand-in data API (a past day with its previous
// close, today live, a bar the data lacks), its keys, close box and drag
// area, the K-line block opening it and paging through days, and the
// thumbnail with its caption and freed chart. The quote pane is the chart
// library's single-stock panel, tested with it (sgl_minute_dialog_test).
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chart/kline/kline_block.h"
#include "chart/kline/kline_block_hooks.h"
#include "datahelpers/qvtime.h"
#include "k_data.h"
#include "minute_dialog_text.h"
#include "minute_fixture.h"
#include "minute_thumbnail_dlg.h"
#include "minute_time_dlg.h"
#include "panelmanager/qvnodepanel.h"
#include "quantcore/data/data_api.h"
#include "quantcore/store/formula_tree.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/ui_home.h"
#include "text/text.h"
#include "theme.h"
#include "time_chart_content.h"
#include "ui/image.h"
#include "ui/message.h"
#include "ui/message_ids.h"

namespace {

using tstest::kDates;
using tstest::kDay;

// ---- Texts ------------------------------------------------------------------------

TEST(MinuteDialogText, ShortNamesSpreadTwoAndThreeCharactersAndWidenLettersAndDigits) {
    // Blanks inside a name are dropped first, then the length decides. Two characters are set
    // apart by four spaces and three by one, while four or more stay together. Letters and digits
    // turn full-width in the two- and four-character cases, but "abc" stays narrow.
    const struct {
        std::wstring in, out;
    } cases[] = {
        {L"AB", L"\uFF21    \uFF22"},
        {L"万 科", L"万    科"},
        {L"abc", L"a b c"},
        {L"1A股份", L"\uFF11\uFF21股份"},
        {L"浦发银行", L"浦发银行"},
        {L"中国 平安保险", L"中国平安保险"},
        {L"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(format_ShortName(c.in), c.out) << plat::text::toUtf8(c.in);
}

// Kind 8 gives the name in the same spread form as the short names above. Kinds without a text,
// here 2 and 0, give an empty string.
TEST(MinuteDialogText, CommodityFieldsAsText) {
    stCommodity goods;
    goods.id = 600036;
    goods.market = 1;
    goods.exchange = 7;
    goods.type = 22;
    goods.scale = 1000;
    goods.status = 1;
    const std::u16string code = u"600036", name = u"AB";
    std::copy(code.begin(), code.end(), goods.code);
    std::copy(name.begin(), name.end(), goods.name);
    const struct {
        int kind;
        std::wstring text;
    } cases[] = {{1, L"1"}, {3, L"7"}, {6, L"600036"}, {7, L"600036"}, {8, L"\uFF21    \uFF22"},
                 {9, L"22"}, {10, L"1000"}, {11, L"1"}, {2, L""}, {0, L""}};
    for (const auto& c : cases) EXPECT_EQ(get_CommodityText(goods, c.kind), c.text) << c.kind;
}

TEST(MinuteDialogText, DayCaptionCarriesDateAndWeekday) {
    // 2026-12-14 10:00 UTC+8 is a Monday: three days before a Friday, one a Sunday.
    EXPECT_EQ(minute_DayCaption(1797213600 - 3 * 86400), L"2026/12/11 周五  分时图");
    EXPECT_EQ(minute_DayCaption(1797213600 - 86400), L"2026/12/13 周日  分时图");
}

TEST(MinuteDialogText, PastDayCellsFollowThePreviousClose) {
    stCommodity goods;
    goods.type = 1;
    goods.scale = 100;
    stHistory_T bar;
    bar.close = 1050;
    bar.last_close = 1000;
    bar.open = 990;
    bar.high = 1080;
    bar.low = 980;
    bar.volume = 500000;
    bar.amount = 52000000;
    // With scale 100 the close 1050 reads 10.50. The change is 1050 - 1000 = 50, so 0.50, and 50 /
    // 1000 gives 5.00%. The amount 52000000 is shown in units of ten thousand, as 5200.00.
    auto cells = past_DayCells(bar, goods, 10000000);
    ASSERT_EQ(cells.size(), 10u);
    // Cells 4 and 5 are listed with their own text, so for these two the loop checks the colour
    // and that a value is shown, not the exact wording.
    const std::vector<std::wstring> texts = {L"10.50", L"0.50", L"10.00", L"9.90", cells[4].text,
                                             cells[5].text, L"5.00%", L"10.80", L"9.80", L"5200.00万"};
    // Colour 2 marks a value above the previous close and 1 one below it: the open 990 and low 980
    // get 1, the high 1080 gets 2. The previous close itself and the quantities are neutral, 0.
    const std::vector<int> colours = {2, 2, 0, 1, 0, 0, 2, 2, 1, 0};
    for (std::size_t i = 0; i < cells.size(); ++i) {
        EXPECT_EQ(cells[i].text, texts[i]) << i;
        EXPECT_EQ(cells[i].colour, colours[i]) << i;
        EXPECT_NE(cells[i].text, L"--") << i;
    }

    // A close equal to the previous close counts as a fall, not neutral.
    bar.close = 1000;
    EXPECT_EQ(past_DayCells(bar, goods, 1e7)[0].colour, 1);

    // Missing values show "--": no previous close, no volume, no share
    // count, no amount, no prices.
    stHistory_T empty;
    empty.close = empty.open = empty.high = empty.low = 0;
    empty.last_close = 0;
    // The largest double stands for a share count that is not known.
    cells = past_DayCells(empty, goods, std::numeric_limits<double>::max());
    for (const auto& cell : cells) EXPECT_EQ(cell.text, L"--");
    bar.volume = 100;
    // Cell 5 depends on the share count: although the bar has a volume, both the largest double
    // and 0 must give "--" instead of a figure worked out from them.
    EXPECT_EQ(past_DayCells(bar, goods, std::numeric_limits<double>::max())[5].text, L"--");
    EXPECT_EQ(past_DayCells(bar, goods, 0)[5].text, L"--");
}

// ---- The day dialog -----------------------------------------------------------------

std::int64_t mdlgDayTime(std::int64_t yyyymmdd) { return qvtime_to_time_t(static_cast<qvtime>(yyyymmdd * 1000000000)); }

// Gives the dialogs a seeded home folder and a data API whose answers are built here. The replaced
// entries also note what they were asked, in kline_times, title_requests and api.calls, so a test
// can check the requests as well as what is shown. Bars and minutes are made from the same five
// dates and the same previous closes, which lets a test compare the day bar with the minute chart.
class MinuteDialogTest : public ::testing::Test {
protected:
    // The charts' sub-charts compute formulas: offline, from the built formulas.
    static void SetUpTestSuite() {
        quantcore::data::setDataApi(quantcore::data::offlineDataApi());
        const auto file = testkit::testFolders().testBin / "Data" / "SysFml.fal";
        ASSERT_GT(CFormulaTree::instance()->Load(plat::text::fromUtf8(file.string())), 0);
    }
    void SetUp() override {
        testkit::uiApp();
        namespace fs = std::filesystem;
        // The error_code overloads keep a failed copy from throwing out of the set-up.
        std::error_code ec;
        const auto bin = testkit::testFolders().testBin / "sys";
        fs::copy_file(bin / "Inspect.xml", home_.root() / "sys" / "Inspect.xml", ec);
        fs::copy(bin / "pic", home_.root() / "sys" / "pic", fs::copy_options::recursive, ec);
        fs::copy(bin / "scripts", home_.root() / "sys" / "scripts", fs::copy_options::recursive, ec);
        api.exchange(1, kDay);
        api.commodity(1, 1, 1, u"浦发银行");
        api.commodity(2, 1, 1, u"招商 银行");
        const std::u16string code = u"600000";
        // Replaces the code of goods 1 so that the dialog's goods_Code() has a known text to be
        // compared with.
        std::copy(code.begin(), code.end(), api.goods[1].code);
        for (int i = 0; i < 5; ++i) {
            stHistory_T bar;
            // The date stands before nine digits for the time of day, all zero here, so the bar is
            // stamped at midnight of its day.
            bar.time = static_cast<std::uint64_t>(kDates[i]) * 1000000000;
            // Each bar's close is the next bar's previous close. Bar 2, for example, has previous
            // close 1020, close 1030, open 1015, high 1050 and low 995.
            bar.last_close = 1000 + 10 * i;
            bar.close = bar.last_close + 10;
            bar.open = bar.last_close - 5;
            bar.high = bar.close + 20;
            bar.low = bar.open - 20;
            bar.volume = 100000 + i;
            bar.amount = 1000000 + i;
            bars.push_back(bar);
        }
        // Starts as a copy of the data API now set, so the entries not replaced below go on
        // working.
        ChartDataApi extended = chartDataApi();
        extended.fetchKchart = [this](std::uint32_t, eTimePeriod_T, stDividedInfo_T, std::int64_t time, int count,
                                      bool) {
            // Noted before the answer is built, so a request that finds no bar is recorded too.
            kline_times.push_back(time);
            auto answer = std::make_shared<stKchartFetchData>();
            // A negative count looks backwards from the time. Walking from the newest bar and
            // pushing to the front keeps the answer oldest first: count -2 at the fourth date
            // gives bars 2 and 3.
            if (count < 0) {
                // Up to -count bars at or before the time, oldest first.
                for (auto it = bars.rbegin(); it != bars.rend() && static_cast<int>(answer->items.size()) < -count;
                     ++it)
                    if (qvtime_to_time_t(it->time) <= time) answer->items.push_front(*it);
                answer->fetch_begin = true;
                // True just when the answer reaches the newest bar. A lookup of an earlier day
                // therefore leaves it false, and so does an empty answer.
                answer->fetch_end = !answer->items.empty() && answer->items.back().time == bars.back().time;
            } else {
                // Other counts get all five bars, whatever time and count were asked for.
                answer->items.assign(bars.begin(), bars.end());
                answer->fetch_begin = answer->fetch_end = true;
            }
            answer->count = static_cast<int>(answer->items.size());
            return answer;
        };
        extended.fetchFinancial = [](std::vector<eTitleID_T> titles, std::uint32_t) {
            // Checks inside the stub that title 295 is the one value requested; any other list
            // fails the running test.
            EXPECT_EQ(titles, std::vector<eTitleID_T>{static_cast<eTitleID_T>(295)});
            return std::make_shared<std::vector<double>>(1, 1e7);
        };
        extended.fetchTitleData = [this](std::vector<stTitleDesc> titles, std::uint32_t id, bool) {
            title_requests.push_back(id);
            auto cells = std::make_shared<std::vector<stTitleFetchData>>();
            const std::vector<std::wstring> texts = {L"浦发银行", L"10.52", L"+0.12", L"1.15%", L"3.21亿"};
            // Cells are filled by position, not by title id, and stop at the shorter of the two
            // lists.
            for (std::size_t i = 0; i < titles.size() && i < texts.size(); ++i) {
                stTitleFetchData cell;
                cell.text = texts[i];
                cell.direction = 2;
                cells->push_back(cell);
            }
            return cells;
        };
        // Minutes of the one day asked for: the latest for the far time,
        // else the newest day at or before it.
        extended.fetchMinchart2 = [this](std::uint32_t id, std::int64_t time, int days, bool request, unsigned,
                                         bool single) -> std::shared_ptr<stMinchartFetchData> {
            api.calls.push_back({id, time, days, request, single});
            int found = -1;
            // The dates ascend, so the last match is the newest day not after the time. A far
            // future time ends at 4; a time before the first date leaves -1 and gets no answer.
            for (int i = 0; i < 5; ++i)
                if (time >= mdlgDayTime(kDates[i])) found = i;
            if (found < 0 || id == 0) return nullptr;
            auto answer = std::make_shared<stMinchartFetchData>();
            // The last argument differs between goods and between days, for example 12 for goods 1
            // on day 2.
            const auto minutes = tstest::walk(kDates[found], kDay, 1000 + 10 * found, id * 10 + static_cast<unsigned>(found));
            answer->items.assign(minutes.begin(), minutes.end());
            answer->count = static_cast<int>(minutes.size());
            // The same value as last_close of the bar at this position, so the minute answer and
            // the day bar agree.
            answer->last_close = 1000 + 10 * found;
            answer->high = answer->low = INT32_MAX;
            answer->end_time = minutes.back().time;
            return answer;
        };
        setChartDataApi(extended);
    }
    // The dialog behind minute_Dialog() is shared and not owned by a test, so it is closed here
    // before the next test sets up its own data.
    void TearDown() override { close_MinuteDialog(); }
    // Saves the window's picture on the theme's background with a margin of 20 pixels on each
    // side. It returns void because the ASSERT macros leave the function with a plain return.
    static void shot(plat::Window& window, const char* name) {
        const plat::Image picture = window.grab();
        ASSERT_FALSE(picture.isNull());
        plat::Image scene(picture.width() + 40, picture.height() + 40);
        scene.fill(IGetColor(L"BeiJingYanSe"));
        {
            // The inner scope ends the canvas before the picture is saved.
            plat::Canvas c(scene);
            c.drawImage(picture, 20, 20);
        }
        ASSERT_TRUE(scene.save(std::filesystem::path(TIMESHARE_SHOT_DIR) / name));
    }

    testkit::UiHome home_;
    tstest::MinuteApi api;
    // Source of the K-line answers, oldest first; the backward lookup relies on that order.
    std::vector<stHistory_T> bars;
    // The time of each K-line request in the order they came; back() is the latest.
    std::vector<std::int64_t> kline_times;
    std::vector<std::uint32_t> title_requests;
};

TEST_F(MinuteDialogTest, PastBarShowsThatDayWithItsPreviousClose) {
    CMinuteTimeDlg dialog(nullptr, {});
    ASSERT_TRUE(dialog.exists());
    EXPECT_FALSE(dialog.isVisible());
    ASSERT_NE(dialog.time_Content(), nullptr);
    // The quote pane is there exactly when a library offers its class.
    EXPECT_EQ(dialog.quote_Content() != nullptr, plat::RuntimeClass::find("CSingleStock_Content") != nullptr);
    EXPECT_EQ(dialog.panel()->GetLeafNodes().size(), 2u);
    EXPECT_EQ(dialog.time_Content()->GetSerializaPtr()->large_Graph, 0);

    const std::int64_t day = mdlgDayTime(kDates[2]);
    // The bar number 7 does not match the bar's place in the data, which is 2. The day is found by
    // its time, and the number is just handed back by bar_Index().
    dialog.show_Day({1, 0}, kDates[2] * 1000000000, PERIOD_DAY, nullptr, 7);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.day_Time(), day);
    EXPECT_EQ(dialog.bar_Index(), 7);
    EXPECT_EQ(dialog.shown_Goods(), 1u);
    EXPECT_EQ(dialog.goods_Name(), L"浦发银行");
    EXPECT_EQ(dialog.goods_Code(), L"600000");
    ASSERT_FALSE(kline_times.empty());
    EXPECT_EQ(kline_times.back(), day);

    // The chart asked for that one day and keeps the bar's previous close.
    ASSERT_FALSE(api.calls.empty());
    EXPECT_EQ(api.calls.back().time, day);
    // A past day is asked for as a single day, unlike today's bar, where the flag is false.
    EXPECT_TRUE(api.calls.back().single_day);
    CTimeChartData* minutes = dialog.time_Content()->get_ptrTimeChartBlock()->main_Data();
    // Bar 2 has the previous close 1020, and the chart must keep it after its minutes have
    // arrived.
    EXPECT_EQ(minutes->get_PrevClose(), bars[2].last_close);
    EXPECT_EQ(minutes->get_RequestedDays(), 1);

    // A bar the data does not have changes nothing.
    dialog.hide();
    dialog.show_Day({1, 0}, 20261101LL * 1000000000, PERIOD_DAY, nullptr, 0);
    EXPECT_FALSE(dialog.isVisible());
    // The asked day is taken over even though no bar is found, while the shown goods stay and the
    // dialog remains hidden.
    EXPECT_EQ(dialog.day_Time(), mdlgDayTime(20261101));
    EXPECT_EQ(dialog.shown_Goods(), 1u);
    // The failed call left the dialog hidden, so a day that exists is shown again before the
    // picture is taken.
    dialog.show_Day({1, 0}, kDates[2] * 1000000000, PERIOD_DAY, nullptr, 7);
    dialog.PaintTransparent();
    shot(dialog, "timeshare_minute_dialog.png");
}

// The newest bar takes a different path from a past one: the chart is not tied to the bar's date
// but asks for the latest day.
TEST_F(MinuteDialogTest, TodaysBarShowsTheLiveDay) {
    CMinuteTimeDlg dialog(nullptr, {});
    dialog.show_Day({1, 0}, kDates[4] * 1000000000, PERIOD_DAY, nullptr, 4);
    ASSERT_TRUE(dialog.isVisible());
    ASSERT_FALSE(api.calls.empty());
    EXPECT_EQ(api.calls.back().time, 32535187200) << "the latest day";
    EXPECT_FALSE(api.calls.back().single_day);
    // The stub answers the far time with its newest day, position 4, whose previous close is 1000
    // + 10 * 4 = 1040.
    EXPECT_EQ(dialog.time_Content()->get_ptrTimeChartBlock()->main_Data()->get_PrevClose(), 1040)
        << "the answer's previous close replaces the empty one";
}

TEST_F(MinuteDialogTest, EscapeCloseBoxAndDragArea) {
    CMinuteTimeDlg dialog(nullptr, {});
    // Used before each way of hiding, since the one before has left the dialog hidden.
    const auto showIt = [&] {
        dialog.show_Day({1, 0}, kDates[3] * 1000000000, PERIOD_DAY, nullptr, 3);
        ASSERT_TRUE(dialog.isVisible());
    };
    showIt();
    // Escape: the key down goes to the chart, the key up hides (no data
    // window is open in the small chart).
    plat::send(dialog.handle(), plat::WM_KEYDOWN, plat::VK_ESCAPE, 1);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.time_Content()->get_ptrTimeChartBlock()->inspect(), nullptr);
    // Hiding waits for the key up, so the chart gets the key down first and can use it for itself.
    plat::send(dialog.handle(), plat::WM_KEYUP, plat::VK_ESCAPE, 1);
    EXPECT_FALSE(dialog.isVisible());

    showIt();
    const plat::Point close_box = dialog.m_rcClose.center();
    EXPECT_EQ(dialog.m_rcClose.width(), 16);
    EXPECT_EQ(dialog.m_rcClose.height(), 16);
    // The move comes first, as with a real mouse, and must set the hover state without closing
    // anything.
    plat::send(dialog.handle(), plat::WM_MOUSEMOVE, 0, plat::pointToLParam(close_box));
    EXPECT_TRUE(dialog.m_bCloseHover);
    // The press alone closes the dialog; no button up is sent.
    plat::send(dialog.handle(), plat::WM_LBUTTONDOWN, 1, plat::pointToLParam(close_box));
    EXPECT_FALSE(dialog.isVisible());

    // Outside the chart the dialog is dragged; inside the chart takes clicks.
    showIt();
    const plat::Rect chart = dialog.panel_Rect();
    const auto hit = [&](plat::Point client) {
        // WM_NCHITTEST carries screen coordinates, unlike the mouse messages above, so the client
        // point is converted first.
        return plat::send(dialog.handle(), plat::WM_NCHITTEST, 0, plat::pointToLParam(dialog.clientToScreen(client)));
    };
    EXPECT_EQ(hit({chart.left - 10, chart.top + 30}), plat::HTCAPTION);
    EXPECT_EQ(hit({chart.left + 100, chart.top - 10}), plat::HTCAPTION);
    EXPECT_EQ(hit({chart.left + 100, chart.top + 100}), plat::HTCLIENT);
    // The close box must count as client area. As a caption it would start a drag, and the press
    // would not arrive as WM_LBUTTONDOWN.
    EXPECT_EQ(hit(close_box), plat::HTCLIENT);
    plat::send(dialog.handle(), plat::WM_LBUTTONDOWN, 1, plat::pointToLParam({chart.left + 100, chart.top + 100}));
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(MinuteDialogTest, MinuteMessagesReachTheChartThroughTheDialog) {
    CMinuteTimeDlg dialog(nullptr, {});
    dialog.show_Day({1, 0}, kDates[4] * 1000000000, PERIOD_DAY, nullptr, 4);
    // Showing the day has already made requests, so the count is taken here and the test waits for
    // it to grow. The message is posted, not sent, and is handled once the queue is pumped.
    const std::size_t before = api.calls.size();
    // A new trading day: the chart clears and fetches again.
    plat::post(dialog.handle(), 45431, 0, 0);
    EXPECT_TRUE(testkit::pumpUntil([&] { return api.calls.size() > before; }));
}

TEST_F(MinuteDialogTest, KlineBarOpensTheDialogAndPagesThroughTheDays) {
    // Installed when the chart library loaded.
    ASSERT_TRUE(kline_BlockHooks().show_MinuteDialog);
    ASSERT_TRUE(kline_BlockHooks().is_MinuteDialogVisible);
    plat::Window host;
    ASSERT_TRUE(host.create(nullptr, plat::Rect::fromSize(0, 0, 900, 500), plat::ws::Frameless | plat::ws::Visible));
    {
        // The block has its own scope so that it is gone before the host window it draws into is
        // destroyed.
        CK_Block block;
        block.create_Graphs(&host, L"");
        block.set_Rect({0, 0, 900, 500});
        block.change_Stock(1);
        CK_Data* data = block.main_graph()->data();
        // The steps below move between positions 1 and 4, so all five bars must have been loaded.
        ASSERT_GE(data->get_Count(), 5);
        const int first = data->get_FirstIndex();

        // The block shows bar 2 (of the shown bars) through its message.
        block.DealCustomizedMessage(45479, 2, 0);
        CMinuteTimeDlg* dialog = minute_Dialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(kline_BlockHooks().is_MinuteDialogVisible(block));
        // The message counts from the first shown bar while kDates counts from the first bar of
        // the data. Both agree only when the first shown index is 0, which dayOf() relies on.
        ASSERT_EQ(first, 0);
        const int shown = dialog->bar_Index();
        ASSERT_EQ(shown, 2);
        const auto dayOf = [](int position) { return mdlgDayTime(kDates[position]); };
        EXPECT_EQ(dialog->day_Time(), dayOf(shown));

        // Page Down and Page Up walk the bars; the block clamps at its ends.
        plat::send(dialog->handle(), plat::WM_KEYDOWN, plat::VK_NEXT, 1);
        EXPECT_EQ(dialog->bar_Index(), shown + 1);
        EXPECT_EQ(dialog->day_Time(), dayOf(shown + 1));
        // Page Down went from bar 2 to 3, so two Page Ups lead to bar 1.
        plat::send(dialog->handle(), plat::WM_KEYDOWN, plat::VK_PRIOR, 1);
        plat::send(dialog->handle(), plat::WM_KEYDOWN, plat::VK_PRIOR, 1);
        EXPECT_EQ(dialog->day_Time(), dayOf(shown - 1));
        // Ten steps are more than there are bars; the surplus ones must leave the dialog on the
        // last bar, not move past it.
        for (int i = 0; i < 10; ++i) plat::send(dialog->handle(), plat::WM_KEYDOWN, plat::VK_NEXT, 1);
        EXPECT_EQ(dialog->day_Time(), dayOf(data->get_Count() - 1 - first));

        // The block's Escape hides it.
        kline_BlockHooks().hide_MinuteDialog(block);
        EXPECT_FALSE(kline_BlockHooks().is_MinuteDialogVisible(block));
    }
    // The hook above has just hidden the dialog. It is closed here, ahead of the host window.
    close_MinuteDialog();
    host.destroy();
}

// ---- The thumbnail -------------------------------------------------------------------

TEST_F(MinuteDialogTest, ThumbnailShowsTheCaptionAndChartAndFreesItAfterAHide) {
    // Sets goods 2 again, this time with a name without a blank.
    api.commodity(2, 1, 1, u"招商银行");
    CQvMinuteTimeThumbnailDlg thumb;
    ASSERT_TRUE(thumb.exists());
    EXPECT_FALSE(thumb.isVisible());
    ASSERT_NE(thumb.panel(), nullptr) << "the chart exists at once";
    // Pairs of title id and format in the order the caption asks for them. The order matters,
    // because the stub's texts are matched to the titles by position.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> titles = {{8, 0}, {39, 0}, {90, 0}, {91, 9}, {43, 3}};
    ASSERT_EQ(thumb.title_Descriptors().size(), titles.size());
    for (std::size_t i = 0; i < titles.size(); ++i) {
        EXPECT_EQ(thumb.title_Descriptors()[i].id, titles[i].first);
        EXPECT_EQ(thumb.title_Descriptors()[i].format, titles[i].second);
    }

    thumb.RecvLinkInfo({1, 0});
    // One change of commodity makes exactly one title request, for that goods.
    EXPECT_EQ(title_requests, std::vector<std::uint32_t>{1});
    EXPECT_EQ(thumb.title_Data().size(), 5u);
    auto* chart = dynamic_cast<CTimeChartContent*>(thumb.panel()->GetActiveContent());
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->current_Goods(), 1u);
    EXPECT_EQ(chart->GetSerializaPtr()->large_Graph, 0);
    thumb.SetShowWindow(true);
    EXPECT_TRUE(thumb.isVisible());
    // Enter and Escape do nothing.
    plat::send(thumb.handle(), plat::WM_KEYDOWN, plat::VK_ESCAPE, 1);
    plat::send(thumb.handle(), plat::WM_KEYDOWN, plat::VK_RETURN, 1);
    EXPECT_TRUE(thumb.isVisible());
    thumb.PaintTransparent();
    shot(thumb, "timeshare_thumbnail.png");

    // A hide starts the timer; its tick frees the chart, and the next
    // commodity makes a new one.
    thumb.SetShowWindow(false);
    EXPECT_FALSE(thumb.isVisible());
    EXPECT_TRUE(thumb.hide_TimerRunning());
    // Calls the timer's handler directly, so the test does not have to wait for the tick.
    thumb.do_Timer();
    EXPECT_EQ(thumb.panel(), nullptr);
    EXPECT_FALSE(thumb.hide_TimerRunning());
    // The chart is made again when the commodity arrives, while the window is still hidden, so
    // panel() can be checked before the show.
    thumb.RecvLinkInfo({2, 0});
    ASSERT_NE(thumb.panel(), nullptr);
    chart = dynamic_cast<CTimeChartContent*>(thumb.panel()->GetActiveContent());
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->current_Goods(), 2u);
    thumb.SetShowWindow(true);
    // Showing must leave no timer running, or its tick would free the chart while it is visible.
    EXPECT_FALSE(thumb.hide_TimerRunning());
}

// The caption depends on an entry of the data API that may be empty. The thumbnail must then show
// no title values and still bring its chart to the commodity.
TEST_F(MinuteDialogTest, ThumbnailWithoutTitleValuesKeepsItsChart) {
    // Works on a copy with the one entry emptied, so the chart still gets its minutes from the
    // fixture's stubs.
    ChartDataApi without = chartDataApi();
    without.fetchTitleData = nullptr;
    setChartDataApi(without);
    CQvMinuteTimeThumbnailDlg thumb;
    thumb.RecvLinkInfo({1, 0});
    EXPECT_TRUE(thumb.title_Data().empty());
    thumb.SetShowWindow(true);
    // Painting is part of the test: it has to cope with a caption that has no cells.
    thumb.PaintTransparent();
    auto* chart = dynamic_cast<CTimeChartContent*>(thumb.panel()->GetActiveContent());
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->current_Goods(), 1u);
}

}  // namespace
