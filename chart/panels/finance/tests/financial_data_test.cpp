// The financial data object and block over the recording data service: the
// addresses of the documents, which answers count, the load signal, and the
// block's graph switching, arrivals, goods and close button; the rating
// document and the arrow shapes.
#include "financial_data.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chart/kline/tests/kline_fixture.h"
#include "chart_messages.h"
#include "finance_services.h"
#include "financial_analysis_view.h"
#include "financial_block.h"
#include "panelmanager/panel_codes.h"
#include "panelmanager/qvcontent.h"
#include "rating_marks.h"
#include "ui/window.h"

namespace {

// Each row gives a document kind, a goods code and the exact address expected. An empty expected
// address means that nothing may be requested. The first three rows show that holders and reports
// are built on the first base address of the services and ratings on the second, so "IF1412" ends
// up under report.example.
TEST(FinancialUrlTest, DocumentAddressesAndUnsafeCodes) {
    const stFinanceServices services{"http://f10.example", "http://report.example"};
    const struct {
        int kind;
        const char* code;
        const char* url;
    } cases[] = {
        {kFinanceHolders, "600000", "http://f10.example/client/stockhoder/600000.xml"},
        {kFinanceReports, "600000", "http://f10.example/client/finance/600000.xml"},
        {kFinanceRatings, "IF1412", "http://report.example/data/IF1412.xml"},
        // Codes that would point the request (and a cache) somewhere else fetch nothing.
        {kFinanceHolders, "../600000", ""},
        {kFinanceHolders, "60/00", ""},
        {kFinanceHolders, "..", ""},
        {kFinanceHolders, ".", ""},
        {kFinanceHolders, "6000?a=1", ""},
        {kFinanceHolders, "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(financial_Url(c.kind, c.code, services), c.url) << c.code;
    // The code is valid here and only the second base address is empty. The rating address must
    // then be empty as a whole, not a bare path with no host.
    EXPECT_EQ(financial_Url(kFinanceRatings, "600000", {"http://f10.example", ""}), "");
}

// A window that counts the arrivals posted to it.
class FinanceArrivalHost : public plat::Window {
public:
    std::vector<plat::WParam> arrivals;
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == static_cast<std::uint32_t>(UM_BREAKEVENDATACOMING)) {
            // The message's wparam carries the number of the request that was answered. Keeping it
            // lets a test check which request an arrival belongs to, and not just that one came.
            arrivals.push_back(m.wparam);
            return 0;
        }
        return plat::Window::handleMessage(m);
    }
    // The window is destroyed here rather than left to the base class, so that a message handled
    // during destruction still finds this override and its vector alive.
    ~FinanceArrivalHost() override { destroy(); }
};

// Gives each test a real host window for posted arrivals, a set of 120 bars and a count of
// requests that starts at zero.
class FinancialDataTest : public klinetest::ChartFixture {
protected:
    void SetUp() override {
        ChartFixture::SetUp();
        ASSERT_TRUE(host_.create(nullptr, plat::Rect::fromSize(0, 0, 800, 400), plat::ws::Frameless));
        kdata_ = loadBars(120);
        // The bars' own requests (the information mine) are not ours.
        baseline_ = history_->urls.size();
    }
    // The bars go first and the window second, both before the base fixture that supplied the bars
    // and the recording service is taken down.
    void TearDown() override {
        kdata_.reset();
        host_.destroy();
        ChartFixture::TearDown();
    }
    // The subtraction is unsigned, so it holds only while the recorded list grows. A test that
    // cleared the list would get a huge count instead of a small one.
    std::size_t urlCount() const { return history_->urls.size() - baseline_; }
    std::size_t baseline_ = 0;
    FinanceArrivalHost host_;
    std::unique_ptr<CK_Data> kdata_;
};

// Two fetches of the same document get two different numbers, and from then on only the second
// number is accepted. The test then walks through a stale answer, a wrong notice, a good answer
// and a failed one.
TEST_F(FinancialDataTest, OnlyTheLatestRequestsAnswerCounts) {
    CFinancial_Data data(&host_, kdata_.get());
    std::vector<bool> loads;
    auto connection = data.connect_LoadSignal([&](bool reload) { loads.push_back(reload); });
    ASSERT_TRUE(data.fetch_Data(kFinanceHolders));
    const int first = data.request_id();
    ASSERT_TRUE(data.fetch_Data(kFinanceHolders));
    const int second = data.request_id();
    ASSERT_NE(first, second);
    EXPECT_EQ(urlCount(), 2u);
    EXPECT_NE(history_->urls.back().find("/client/stockhoder/60.xml"), std::string::npos);

    // This answer is marked as successful but carries the replaced number, so its text must not
    // show up.
    history_->notices(NOTICE_URL_FETCHED, first, L"true", "<old/>", 0);
    EXPECT_EQ(data.get_XmlText(), "");
    // Here the number is right and the notice code is not. Both have to match before an answer is
    // taken.
    history_->notices(NOTICE_REQUEST_FAILED, second, L"true", "<other kind/>", 0);
    EXPECT_EQ(data.get_XmlText(), "");
    history_->notices(NOTICE_URL_FETCHED, second, L"true", "<Infos/>", 0);
    EXPECT_EQ(data.get_XmlText(), "<Infos/>");
    // The text can be read as soon as the notice returns, while the arrival goes through the
    // message queue and needs the pump before the host sees it.
    ASSERT_TRUE(testkit::pumpUntil([&] { return host_.arrivals.size() == 1; }));
    EXPECT_EQ(host_.arrivals[0], static_cast<plat::WParam>(second));

    // An answer that failed empties the text and still arrives.
    history_->notices(NOTICE_URL_FETCHED, second, L"false", "<Infos/>", 0);
    EXPECT_EQ(data.get_XmlText(), "");
    ASSERT_TRUE(testkit::pumpUntil([&] { return host_.arrivals.size() == 2; }));

    // Storing an answer does not fire the load signal, as the empty list below proves. The signal
    // fires once the window hands the arrival back through take_Arrival with the current number,
    // and then with true.
    EXPECT_FALSE(data.take_Arrival(first));
    EXPECT_TRUE(loads.empty());
    EXPECT_TRUE(data.take_Arrival(second));
    EXPECT_EQ(loads, std::vector<bool>{true});
}

// The data service may answer before the request's number is handed back.
TEST_F(FinancialDataTest, AnAnswerBeforeTheRequestNumberIsKept) {
    ChartDataApi api = chartDataApi();
    // The replacement answers from inside the fetch call, when the data object cannot yet know its
    // number. It therefore has to hold answers until 77 is returned and then pick the one that
    // matches, not the first that came.
    api.fetchUrl = [this](unsigned, std::string, int) {
        history_->notices(NOTICE_URL_FETCHED, 3, L"true", "<unrelated/>", 0);
        history_->notices(NOTICE_URL_FETCHED, 77, L"true", "<early/>", 0);
        return 77;
    };
    setChartDataApi(api);
    CFinancial_Data data(&host_, kdata_.get());
    ASSERT_TRUE(data.fetch_Data(kFinanceReports));
    EXPECT_EQ(data.request_id(), 77);
    EXPECT_EQ(data.get_XmlText(), "<early/>");
    ASSERT_TRUE(testkit::pumpUntil([&] { return !host_.arrivals.empty(); }));
    // A single entry shows that the answer numbered 3 was dropped without an arrival of its own.
    EXPECT_EQ(host_.arrivals, std::vector<plat::WParam>{77});
}

// Changes to the bars fire the signal with false, in contrast to the true of an arriving document.
// A pushed quote (DATA_REFRESHED) fires nothing.
TEST_F(FinancialDataTest, BarChangesFireTheLoadSignalExceptPushedQuotes) {
    CFinancial_Data data(&host_, kdata_.get());
    std::vector<bool> loads;
    auto connection = data.connect_LoadSignal([&](bool reload) { loads.push_back(reload); });
    data.on_SourceChanged(DATA_REFRESHED);
    EXPECT_TRUE(loads.empty());
    for (int code : {DATA_LOADED, DATA_RANGE_CHANGED, DATA_OLDER_ADDED}) data.on_SourceChanged(code);
    EXPECT_EQ(loads, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(data.get_FirstIndex(), kdata_->get_FirstIndex());
    EXPECT_EQ(data.get_ShowCapacity(), 120);

    // Without bars the object must still be usable: a fetch is refused and sends no request, the
    // first index falls back to 1 and there are no quarter marks.
    CFinancial_Data orphan(&host_, nullptr);
    EXPECT_FALSE(orphan.fetch_Data(kFinanceHolders));
    EXPECT_EQ(orphan.get_FirstIndex(), 1);
    EXPECT_TRUE(orphan.get_QuarterMarks().empty());
    EXPECT_EQ(urlCount(), 0u);
}

TEST_F(FinancialDataTest, BlockSwitchesGraphsAndFetchesOncePerGoodsAndName) {
    CFinancial_Block block;
    block.create_Graph(&host_, kdata_.get(), kControlStockGraph);
    block.set_Rect({0, 100, 800, 300});
    block.set_StockId(0);
    EXPECT_EQ(urlCount(), 0u) << "goods 0 is ignored";
    block.set_StockId(600000);
    ASSERT_EQ(urlCount(), 1u);
    // The rectangle is copied before the switch, because the new graph is expected to take over
    // the old one's place.
    const plat::Rect graph_rect = block.graph()->rect;
    EXPECT_FALSE(graph_rect.isEmpty());

    // Asking for the graph already shown must not send a second request for the same goods. The
    // switch to another name further down does send one.
    block.change_Graph(kControlStockGraph);
    EXPECT_EQ(urlCount(), 1u);
    block.change_Graph(kFinancialAnalysisGraph);
    ASSERT_EQ(urlCount(), 2u);
    EXPECT_NE(history_->urls.back().find("/client/finance/"), std::string::npos);
    EXPECT_EQ(block.get_BlockName(), kFinancialAnalysisGraph);
    EXPECT_NE(dynamic_cast<CFinancialAnalysis_View*>(block.graph()->view.get()), nullptr);
    EXPECT_EQ(block.graph()->rect.left, graph_rect.left);
    EXPECT_EQ(block.graph()->rect.bottom, graph_rect.bottom);

    // Another data object's arrival: no signal; ours: the view reads it.
    const int request = block.graph()->data->request_id();
    EXPECT_EQ(block.DealCustomizedMessage(UM_BREAKEVENDATACOMING, request + 7, 0), 0);
    EXPECT_EQ(block.graph()->view->message(), kAnalysisWaiting);
    EXPECT_EQ(block.DealCustomizedMessage(UM_BREAKEVENDATACOMING, request, 0), 0);
    EXPECT_EQ(block.graph()->view->message(), kAnalysisNetworkError);

    WINDOWS_MSG move;
    move.x = block.close_rect.left + 3;
    move.y = block.close_rect.top + 3;
    EXPECT_EQ(block.DealStandardMessage(UM_MOUSEMOVE, move), 1);
    // Moving 40 pixels left of the button while keeping the height leaves its area. The block then
    // returns -1 for the move and for the press, against 1 over the button.
    move.x = block.close_rect.left - 40;
    EXPECT_EQ(block.DealStandardMessage(UM_MOUSEMOVE, move), -1);
    EXPECT_EQ(block.DealStandardMessage(UM_LBUTTONDOWN, move), -1);
}

// Builds one date entry. The buy count is a string so that a test can pass something that is no
// number, and the grades are numbered from g0 so that a rating can be recognised after the split.
std::string ratingEntry(const std::string& date, const std::string& buys, int ratings) {
    std::string entry = "<e><date>" + date + "</date><buy_grade>" + buys + "</buy_grade><sell_grade>0</sell_grade>";
    for (int i = 0; i < ratings; ++i)
        entry += "<r><institution_name>inst" + std::to_string(i) +
                 "</institution_name><writer>w</writer><title>t</title><url>u</url><grade>g" + std::to_string(i) +
                 "</grade><change>c</change></r>";
    return entry + "</e>";
}

// The first entry has three ratings and a buy count of 2, so g0 and g1 are buys and g2 is the one
// sell. The sell_grade of 0 in the text plays no part in this. Dates are read with and without
// dashes.
TEST(RatingMarksTest, RatingsSplitIntoBuyAndSellByTheBuyCount) {
    std::vector<stRatingDate> dates;
    read_Ratings("<data><date_indexes>" + ratingEntry("2024-03-05", "2", 3) + ratingEntry("20240306", "x", 2) +
                     ratingEntry("2024-03-07", "0", 0) + "</date_indexes></data>",
                 dates);
    ASSERT_EQ(dates.size(), 3u);
    EXPECT_EQ(dates[0].date, qvdate_to_time_t(20240305));
    EXPECT_EQ(dates[0].buy.size(), 2u);
    ASSERT_EQ(dates[0].sell.size(), 1u);
    EXPECT_EQ(dates[0].sell[0].grade, L"g2");
    EXPECT_TRUE(dates[1].buy.empty()) << "a count that is no number";
    EXPECT_EQ(dates[1].sell.size(), 2u);
    EXPECT_TRUE(dates[2].buy.empty() && dates[2].sell.empty());
    // The index stays -1 until map_RatingDates finds a bar for the date.
    EXPECT_EQ(dates[2].index, -1);

    // The second entry lacks its counts and makes the reader throw. The entry read before it stays
    // in the vector, so a caller that catches the exception has to expect partial results.
    std::vector<stRatingDate> broken;
    EXPECT_THROW(read_Ratings("<data><date_indexes>" + ratingEntry("2024-03-05", "1", 1) +
                                  "<e><date>2024-03-06</date></e></date_indexes></data>",
                              broken),
                 std::exception);
    EXPECT_EQ(broken.size(), 1u);
}

// The shaft is centred on the bar: 100 to 108 has its middle at 104 and gives 103 to 105, while
// 100 to 124 gives 109 to 115 around 112. The down arrow mirrors the up arrow about y = 60, so the
// tip moves from 54 to 66.
TEST(RatingMarksTest, ArrowShapesFollowTheBarWidth) {
    const struct {
        plat::Rect r;
        bool up;
        plat::Rect shaft;
        int head_half;
        int apex_y;
    } cases[] = {
        // Narrow bars: a 2-pixel shaft and a 6-pixel head.
        {{100, 50, 108, 70}, true, {103, 60, 105, 82}, 3, 54},
        {{100, 50, 108, 70}, false, {103, 38, 105, 60}, 3, 66},
        // 24 pixels wide: s = 2, shaft 6 pixels, head 14.
        {{100, 50, 124, 70}, true, {109, 60, 115, 82}, 7, 54},
    };
    for (const auto& c : cases) {
        const stMarkerShape shape = marker_Shape(c.r, c.up);
        EXPECT_EQ(shape.shaft.left, c.shaft.left);
        EXPECT_EQ(shape.shaft.top, c.shaft.top);
        EXPECT_EQ(shape.shaft.right, c.shaft.right);
        EXPECT_EQ(shape.shaft.bottom, c.shaft.bottom);
        // Point 0 is the tip and point 2 the right-hand corner of the base, so their distance is
        // half the head's width: 3 for a 6-pixel head and 7 for one of 14.
        EXPECT_EQ(shape.head[2].x - shape.head[0].x, c.head_half);
        EXPECT_EQ(shape.head[0].y, c.apex_y);
    }
}

TEST(RatingMarksTest, DatesMapOntoBarsOfExactlyThatDay) {
    auto bars = std::make_shared<stKchartFetchData>();
    for (std::uint64_t d : {20240304ULL, 20240305ULL, 20240307ULL}) {
        stHistory_T bar;
        // A bar's time holds the date in front of nine further digits, so 20240305 becomes
        // 20240305000000000.
        bar.time = d * 1000000000ULL;
        bars->items.push_back(bar);
    }
    std::vector<stRatingDate> dates(3);
    dates[0].date = qvdate_to_time_t(20240305);
    dates[1].date = qvdate_to_time_t(20240306);
    // Sixty seconds past the day's own value is enough to miss the bar, since the match is exact
    // and not by nearest day.
    dates[2].date = qvdate_to_time_t(20240305) + 60;
    // The result tells whether there were bars to map onto, not whether each date found one: it is
    // true here with two dates unmatched, and false below for an empty set of bars.
    ASSERT_TRUE(map_RatingDates(dates, bars));
    EXPECT_EQ(dates[0].index, 1);
    EXPECT_EQ(dates[1].index, -1);
    EXPECT_EQ(dates[2].index, -1);
    EXPECT_FALSE(map_RatingDates(dates, std::make_shared<stKchartFetchData>()));
}

}  // namespace
