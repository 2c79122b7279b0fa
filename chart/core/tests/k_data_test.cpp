// CK_Data's loading, paging, refresh and price range over a recording data
// API that serves a fixed series of daily bars.
#include "k_data.h"

#include <ctime>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "chart_data_api.h"
#include "chart_messages.h"
#include "chart_values.h"
#include "datahelpers/qvtime.h"
#include "fake_history.h"
#include "graph_setting.h"
#include "testkit/support/ui_home.h"
#include "ui/window.h"

namespace {

using charttest::FakeHistory;

// Drives CK_Data against FakeHistory, which answers from a fixed series and records each history
// request, URL and attendance. The helper loaded installs the fake, creates the object, collects
// its signals in codes and performs the first load; tests then scroll, zoom, refresh or switch
// goods and compare the shown range, signals and recorded calls. Indexes count from the oldest bar
// held, so older bars put in front shift the ones already there. A test declares its history
// before its data object, which therefore goes first and can still release its attendance. Only
// after the test body does TearDown replace the shared API.
class KDataTest : public ::testing::Test {
protected:
    // No table: a stray call never starts the data service.
    void TearDown() override { setChartDataApi(ChartDataApi{}); }

    // A loaded data object: shown count `shown`, the first load done.
    std::unique_ptr<CK_Data> loaded(FakeHistory& history, int shown, plat::Window* host = nullptr) {
        // The order matters here. The fake has to be in place before set_StockId attends the
        // goods, the signal connected before the load that sends it, and the shown count set
        // before get_FetchRequest, which adds it to the history size: 5000 + 120 = 5120.
        history.install();
        auto data = std::make_unique<CK_Data>(host);
        // The callback writes to the fixture, so the returned object must not outlive the test;
        // the tests hold it in a local variable.
        data->connect_DataSignal([this](int code) { codes.push_back(code); });
        data->set_ShowCount(shown);
        data->set_StockId(600000, 0);
        const auto request = data->get_FetchRequest();
        data->fetch_Data(request.time, true, request.count, true);
        return data;
    }

    std::vector<int> codes;
};

TEST_F(KDataTest, FirstLoadAsksForHistoryAndShowsTheNewestBars) {
    FakeHistory history(3000);
    auto data = loaded(history, 120);
    ASSERT_EQ(data->history_size(), 5000);
    ASSERT_EQ(history.calls.size(), 1u);
    EXPECT_EQ(history.calls[0].time, kNewestBarsTime);
    // The count is negative because the bars wanted lie back from the given time; a refresh, which
    // reads forward, sends a positive one.
    EXPECT_EQ(history.calls[0].count, -5120);
    EXPECT_TRUE(history.calls[0].push);
    EXPECT_EQ(data->get_Count(), 3000);
    // With 3000 bars served and 120 shown, the range is the last 120: 3000 - 120 = 2880 up to
    // 2999.
    EXPECT_EQ(data->get_FirstIndex(), 2880);
    EXPECT_EQ(data->get_LastIndex(), 2999);
    EXPECT_EQ(codes, std::vector<int>{DATA_LOADED});
    EXPECT_TRUE(data->is_AtEnd());
    EXPECT_FALSE(data->is_AtBegin());
    EXPECT_EQ(history.attends, 1);
    EXPECT_EQ(data->get_Int64Value(2999, L"ShiJian"), history.timeOf(2999));
    // An index one past the last bar gives the empty value, as does an unknown field name.
    EXPECT_EQ(data->get_Int64Value(3000, L"ShiJian"), kEmptyInt64);
    EXPECT_EQ(data->get_Int64Value(0, L"Nothing"), kEmptyInt64);
    double high = 0, low = 0;
    data->get_ValueRange(high, low);
    EXPECT_DOUBLE_EQ(high, 10.59);
    EXPECT_DOUBLE_EQ(low, 9.90);
}

TEST_F(KDataTest, EmptyFirstLoadSendsLoadedWithEmptyRange) {
    FakeHistory history(0);
    auto data = loaded(history, 120);
    // An empty answer still sends the loaded signal, so a listener waiting for the load is told
    // that it has ended.
    EXPECT_EQ(codes, std::vector<int>{DATA_LOADED});
    double high = 0, low = 0;
    data->get_ValueRange(high, low);
    // The range overwrites the zeros passed in with the empty value, so 0 is never mistaken for a
    // price.
    EXPECT_TRUE(is_EmptyValue(high));
    EXPECT_TRUE(is_EmptyValue(low));
}

TEST_F(KDataTest, ScrollLeftPastTheHeldBarsFetchesAnOlderPage) {
    FakeHistory history(6000);
    auto data = loaded(history, 120);
    ASSERT_EQ(data->get_Count(), 5120);
    const std::int64_t oldFirst = data->get_Int64Value(0, L"ShiJian");
    // Only five bars remain to the left of this range, fewer than the ten scrolled below, which
    // forces a request.
    data->set_ShowRange(5, 124);
    codes.clear();
    // False tells the caller that the held bars did not suffice and a request went out.
    EXPECT_FALSE(data->scroll_Bars(10, true));
    ASSERT_EQ(history.calls.size(), 2u);
    EXPECT_EQ(history.calls[1].time, oldFirst);
    // The request starts at the oldest held bar and includes it, so ten new bars need 10 + 1 = 11.
    EXPECT_EQ(history.calls[1].count, -11);
    EXPECT_EQ(data->get_Count(), 5130);  // ten older bars before the old first one
    EXPECT_EQ(data->get_Int64Value(10, L"ShiJian"), oldFirst);
    // The view ends on the oldest bar now held. Ten bars left of the old range would be 5 to 124
    // in the new numbering, but the range starts at 0.
    EXPECT_EQ(data->get_FirstIndex(), 0);
    EXPECT_EQ(data->get_LastIndex(), 119);
    EXPECT_EQ(codes, std::vector<int>{DATA_OLDER_ADDED});
}

TEST_F(KDataTest, ScrollWithinTheHeldBarsMakesNoRequest) {
    FakeHistory history(3000);
    auto data = loaded(history, 120);
    data->set_ShowRange(30, 149);
    codes.clear();
    EXPECT_TRUE(data->scroll_Bars(10, true));
    EXPECT_EQ(data->get_FirstIndex(), 20);
    EXPECT_EQ(data->get_LastIndex(), 139);
    // Scrolling right moves both ends by the same amount: 139 + 2000 = 2139 and 20 + 2000 = 2020.
    EXPECT_TRUE(data->scroll_Bars(2000, false));
    EXPECT_EQ(data->get_LastIndex(), 2139);
    EXPECT_EQ(data->get_FirstIndex(), 2020);
    EXPECT_EQ(codes, (std::vector<int>{DATA_RANGE_CHANGED, DATA_RANGE_CHANGED}));
    EXPECT_EQ(history.calls.size(), 1u);
}

TEST_F(KDataTest, ShowMoreBarsThanHeldPagesOlderBars) {
    FakeHistory history(6000);
    auto data = loaded(history, 120);
    data->set_ShowCount(5200);
    codes.clear();
    EXPECT_FALSE(data->set_ShowBars(5200));
    ASSERT_EQ(history.calls.size(), 2u);
    // The last held index is 5119, so 80 bars are lacking for 5200; the overlapping oldest bar
    // makes it 81.
    EXPECT_EQ(history.calls[1].count, -(5200 - 5119));
    EXPECT_EQ(data->get_FirstIndex(), 0);
    EXPECT_EQ(data->get_LastIndex(), 5199);
    // Older bars arrive here too, yet the listener gets the range signal and not DATA_OLDER_ADDED
    // as after a scroll.
    EXPECT_EQ(codes, std::vector<int>{DATA_RANGE_CHANGED});
    // Enough held now: the range grows to the left of the last bar.
    codes.clear();
    data->set_ShowCount(300);
    data->set_ShowRange(4000, 4199);
    codes.clear();
    EXPECT_TRUE(data->set_ShowBars(300));
    // The last bar stays at 4199, so the first becomes 4199 - 300 + 1 = 3900.
    EXPECT_EQ(data->get_FirstIndex(), 3900);
    EXPECT_EQ(data->get_LastIndex(), 4199);
}

TEST_F(KDataTest, ZoomKeepsTheCursorBarInPlace) {
    FakeHistory history(3000);
    auto data = loaded(history, 120);
    data->set_CursorPos(60);  // bar 2940
    EXPECT_TRUE(data->zoom_Cursor(120, 60));
    // The cursor position is scaled with the shown count, 60 * 60 / 120 = 30. Bar 2940 stays under
    // it when the range starts at 2940 - 30 = 2910.
    EXPECT_EQ(data->get_CursorPos(), 30);
    EXPECT_EQ(data->get_FirstIndex(), 2910);
    EXPECT_EQ(data->get_LastIndex(), 2969);
    data->set_CursorPos(-1);
    EXPECT_TRUE(data->zoom_Cursor(60, 30));
    // Without a cursor the right end is kept: 2969 - 30 + 1 = 2940.
    EXPECT_EQ(data->get_FirstIndex(), 2940);
}

TEST_F(KDataTest, RefreshOfTheFormingBarKeepsTheRangeAndTellsWhetherExtremesMoved) {
    FakeHistory history(3000);
    auto data = loaded(history, 120);
    codes.clear();
    EXPECT_FALSE(data->refresh_Data());  // the same bar again: nothing moved
    history.bars.back().high = 5000;
    EXPECT_TRUE(data->refresh_Data());
    // A refresh reads forward from the last held bar and includes it. The forming bar is thus
    // replaced in place and the count stays at 3000.
    EXPECT_EQ(history.calls.back().count, 1000);
    EXPECT_EQ(history.calls.back().time, history.timeOf(2999));
    EXPECT_EQ(data->get_Count(), 3000);
    EXPECT_EQ(data->get_FirstIndex(), 2880);
    EXPECT_EQ(data->highest_bar(), 2999);
    EXPECT_EQ(codes, (std::vector<int>{DATA_REFRESHED, DATA_REFRESHED}));
    // New bars move the range to the newest.
    stHistory_T next = history.bars.back();
    // One day after the last bar, so the refresh finds a time not yet held and appends instead of
    // replacing.
    next.time = time_t_to_qvtime(history.timeOf(2999) + 86400);
    history.bars.push_back(next);
    data->refresh_Data();
    EXPECT_EQ(data->get_Count(), 3001);
    EXPECT_EQ(data->get_LastIndex(), 3000);
    // The shown count is unchanged, so both ends move on by one bar.
    EXPECT_EQ(data->get_FirstIndex(), 2881);
}

TEST_F(KDataTest, PriceRangeSkipsFillersAndMissingPricesAndKeepsTheEarliestTie) {
    FakeHistory history(10);
    for (auto& bar : history.bars) bar.high = 1000, bar.low = 900;
    history.bars[3].high = 1200;
    history.bars[6].high = 1200;
    history.bars[4].time = ~std::uint64_t{0};  // a filler
    history.bars[4].low = 1;
    // One missing price drops the whole bar: its high of 99999 must not become the maximum either.
    history.bars[5].low = kEmptyPrice32;
    history.bars[5].high = 99999;
    auto data = loaded(history, 10);
    data->calc_Range(0, 9);
    // Bars 3 and 6 share the high of 1200, and the earlier index is reported.
    EXPECT_EQ(data->highest_bar(), 3);
    double high = 0, low = 0;
    data->get_ValueRange(high, low);
    // Raw prices are in hundredths, so 1200 reads as 12.0 and 900 as 9.0.
    EXPECT_DOUBLE_EQ(high, 12.0);
    EXPECT_DOUBLE_EQ(low, 9.0);
    // A first index beyond the last is an empty span; the previous maximum must not survive it.
    data->calc_Range(5, 4);
    data->get_ValueRange(high, low);
    EXPECT_TRUE(is_EmptyValue(high));
}

TEST_F(KDataTest, ExRightsModeOnlyForStocks) {
    for (int type : {1, 2, 3}) {
        FakeHistory history(50, type);
        history.install();
        {
            CK_Data data;
            data.set_DividedInfo({static_cast<std::int64_t>(19700101080000000LL), 1});
            data.set_ShowCount(20);
            data.set_StockId(1, 0);
            data.fetch_Data(kNewestBarsTime, true, 100, false);
        }
        ASSERT_EQ(history.calls.size(), 1u);
        // Every pass asks for mode 1, but for type 3 the request goes out with 0.
        EXPECT_EQ(history.calls[0].mode, type == 3 ? 0 : 1) << type;
    }
}

TEST_F(KDataTest, FindTimeIndexExactOnly) {
    FakeHistory history(100);
    auto data = loaded(history, 50);
    const auto bars = data->get_FetchData();
    // The first, an inner and the last bar are looked up, so both ends of the search are covered.
    EXPECT_EQ(CK_Data::find_TimeIndex(bars, history.timeOf(0)), 0);
    EXPECT_EQ(CK_Data::find_TimeIndex(bars, history.timeOf(57)), 57);
    EXPECT_EQ(CK_Data::find_TimeIndex(bars, history.timeOf(99)), 99);
    // An hour after a daily bar lies between two bars; the nearest one is not returned.
    EXPECT_EQ(CK_Data::find_TimeIndex(bars, history.timeOf(57) + 3600), -1);
    EXPECT_EQ(CK_Data::find_TimeIndex(nullptr, history.timeOf(0)), -1);
}

TEST_F(KDataTest, SameGoodsChangesNothingAndAnotherReattends) {
    FakeHistory history(100);
    auto data = loaded(history, 50);
    codes.clear();
    data->set_StockId(600000, 0);
    EXPECT_TRUE(codes.empty());
    EXPECT_EQ(history.attends, 1);
    EXPECT_EQ(data->get_Count(), 100);
    data->set_StockId(600001, 0);
    EXPECT_EQ(history.attends, 1);  // released the old, attended the new
    EXPECT_EQ(data->get_Count(), 0);
    EXPECT_EQ(data->get_LastIndex(), -1);
    // Changing goods drops the bars but keeps the shown count of 50, hence 5000 + 50.
    EXPECT_EQ(data->get_FetchRequest().count, 5050);
    data->set_Period(PERIOD_MIN5);
    EXPECT_EQ(history.attends, 1);
    EXPECT_EQ(data->get_StockId(), 600001u);
    // Destroying the object gives up its attendance, which brings the count back to zero.
    data.reset();
    EXPECT_EQ(history.attends, 0);
}

TEST_F(KDataTest, MineNoticeTakenOnlyForItsRequestAndGoods) {
    testkit::uiApp();
    plat::Window host;
    ASSERT_TRUE(host.create(nullptr, {0, 0, 100, 100}, 0));
    FakeHistory history(100);
    auto data = loaded(history, 50, &host);
    ASSERT_EQ(history.urls.size(), 1u);
    EXPECT_NE(history.urls[0].find("/servlet/mine?t=1&c=60"), std::string::npos) << history.urls[0];
    // Kept because history.urlRequest changes with the second request, while the first number is
    // needed again further down.
    const int request = history.urlRequest;
    // Another transfer's answer (a fund flow) and an answer for other goods are not mine text.
    history.notices(NOTICE_URL_FETCHED, request + 1, L"true", "fund flow", 600000);
    history.notices(NOTICE_URL_FETCHED, request, L"true", "other goods", 600001);
    EXPECT_EQ(data->get_InfoText(), "");
    history.notices(NOTICE_URL_FETCHED, request, L"true", "mine text", 600000);
    EXPECT_EQ(data->get_InfoText(), "mine text");
    // Answered once: a repeat of the notice is not taken again.
    history.notices(NOTICE_URL_FETCHED, request, L"true", "again", 600000);
    EXPECT_EQ(data->get_InfoText(), "mine text");
    // Loaded again with text held: no new request.
    data->fetch_Data(kNewestBarsTime, true, 100, false);
    EXPECT_EQ(history.urls.size(), 1u);
    // Another goods: the answer to the earlier goods' request is not taken.
    data->set_StockId(600001, 0);
    data->fetch_Data(kNewestBarsTime, true, 100, false);
    ASSERT_EQ(history.urls.size(), 2u);
    // Goods 0 does not rule a notice out, as the next accepted one shows, so this one is refused
    // for its old request number alone.
    history.notices(NOTICE_URL_FETCHED, request, L"true", "old goods", 0);
    EXPECT_EQ(data->get_InfoText(), "");
    history.notices(NOTICE_URL_FETCHED, history.urlRequest, L"true", "new goods", 0);
    EXPECT_EQ(data->get_InfoText(), "new goods");
}

TEST_F(KDataTest, ExRightsChoiceIsRememberedAndReloads) {
    FakeHistory history(100);
    auto data = loaded(history, 50);
    auto& setting = CGraphSetting::instance();
    // The setting is a singleton shared with other tests, so the old value is put back at the end.
    // The checks between are EXPECTs, which do not leave the test early.
    const int saved = setting.divided_info;
    data->set_DividedInfo({static_cast<std::int64_t>(19700101080000000LL), 2});
    EXPECT_EQ(setting.divided_info, 2);
    EXPECT_EQ(data->get_DividedInfo().mode, 2);
    // The held bars belong to the former mode, so they are dropped and the next request asks for
    // the newest bars again.
    EXPECT_EQ(data->get_Count(), 0);
    EXPECT_EQ(data->get_FetchRequest().count, data->history_size() + 50);
    EXPECT_EQ(data->get_FetchRequest().time, kNewestBarsTime);
    setting.divided_info = saved;
}

TEST_F(KDataTest, FinancialValueInPercent) {
    FakeHistory history(10);
    history.install();
    // Works on a copy of the installed API, so the fake's other calls remain and only the
    // financial one is replaced.
    ChartDataApi api = chartDataApi();
    std::vector<std::uint32_t> asked;
    api.fetchFinancial = [&](std::vector<eTitleID_T> titles, std::uint32_t id) {
        asked.push_back(id);
        EXPECT_EQ(titles.size(), 1u);
        return id == 7 ? std::make_shared<std::vector<double>>(std::vector<double>{0.0125, 3})
                       : std::make_shared<std::vector<double>>();
    };
    setChartDataApi(api);
    CK_Data data;
    data.set_StockId(7, 0);
    // The first number returned is taken as a fraction: 0.0125 * 100 = 1.25. The second, 3, is
    // ignored.
    EXPECT_DOUBLE_EQ(get_FinancialValue(data, static_cast<eTitleID_T>(1)), 1.25);
    data.set_StockId(8, 0);
    // An empty answer gives 0 here, not the empty value.
    EXPECT_DOUBLE_EQ(get_FinancialValue(data, static_cast<eTitleID_T>(1)), 0);
    EXPECT_EQ(asked, (std::vector<std::uint32_t>{7, 8}));
}

TEST_F(KDataTest, MineUrlEscapesTheCode) {
    stCommodity c;
    c.type = 3;
    c.code[0] = u'A';
    c.code[1] = u'&';
    c.code[2] = u'1';
    // A bare ampersand would end the code and start a new query parameter, so it is sent as %26.
    EXPECT_EQ(mine_Url("http://h:1", &c), "http://h:1/servlet/mine?t=3&c=A%261");
    // Without a server address or a commodity the result is an empty string, not a partial URL.
    EXPECT_EQ(mine_Url("", &c), "");
    EXPECT_EQ(mine_Url("http://h", nullptr), "");
}

}  // namespace
