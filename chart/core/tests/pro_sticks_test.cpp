// Pro-sticks data against the local pro-sticks service: the signed request,
// the worker transfer, the series mapped on the main range, and failures.
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "chart_routes.h"
#include "chart_services.h"
#include "chart_values.h"
#include "datahelpers/qvtime.h"
#include "fake_history.h"
#include "k_data.h"
#include "pro_sticks_data.h"
#include "quantcore/data/data_api.h"
#include "quantcore/store/formula_tree.h"
#include "self_graph_data.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/ui_home.h"
#include "testkit/support/wait_for.h"
#include "text/text.h"

namespace {

using charttest::FakeHistory;
using namespace std::chrono_literals;

// Runs the real request path against a local server. The main data holds 300 day bars and shows
// the newest 120, 180..299. The service is built from the same bars but begins at bar 100, so
// record i of a full series belongs to main bar 100 + i, and the index checks in the tests rest on
// that offset.
class ProSticksTest : public ::testing::Test {
protected:
    void SetUp() override {
        history_ = std::make_unique<FakeHistory>(300);
        history_->install();
        testkit::ChartServiceConfig config;
        config.signing_key = "tlvsticks";
        // Runs when a request comes in and reads history_ at that moment, so the bars must stay
        // alive until the server has stopped. Prices go out divided by 100, since the bars hold
        // them as whole hundredths.
        config.bars = [this](std::uint32_t id, std::uint64_t from) {
            std::vector<testkit::ChartDayBar> out;
            if (id != 600000) return out;
            // The service has days from the 100th bar on.
            for (std::size_t i = 100; i < history_->bars.size(); ++i) {
                const auto& b = history_->bars[i];
                if (b.time < from) continue;
                out.push_back({b.time, b.open / 100.0, b.high / 100.0, b.low / 100.0, b.close / 100.0, 1000.0});
            }
            return out;
        };
        testkit::ChartServiceRoutes(config).addRoutes(server_);
        ASSERT_TRUE(server_.start(0));
        // Comes after the server start because the settings it writes contain the server's base
        // URL.
        useKey("tlvsticks");
        main_ = std::make_unique<CK_Data>();
        main_->set_ShowCount(120);
        main_->set_StockId(600000, 0);
        ASSERT_TRUE(main_->fetch_Data(kNewestBarsTime, true, 300, false));
    }
    // The main data goes first, while the history it was filled from is still installed. The
    // services are reloaded last, after the server has stopped.
    void TearDown() override {
        main_.reset();
        setChartDataApi(ChartDataApi{});
        server_.stop();
        reloadChartServices();
    }
    // Replaces the whole settings file, so a test can switch the signing word halfway through. The
    // stream is a temporary that closes at the end of its statement, so the file is complete
    // before the reload reads it.
    void useKey(const std::string& key) {
        std::filesystem::create_directories(home_.root() / "sys");
        std::ofstream(home_.root() / "sys" / "talvor.ini")
            << "[ChartServices]\npro_sticks_url=" << server_.baseUrl() << "/rest/testmongo.aspx\npro_sticks_key=" << key
            << "\n";
        reloadChartServices();
    }
    // The three steps every caller needs: send the request, wait until the answer is in, then
    // apply it. A false can come from any of the three, so tests that expect failure also check
    // that the records or the range stayed empty.
    bool loadSeries(CProSticks_Data& data) {
        if (!data.fetch_ProSticks()) return false;
        if (!testkit::waitFor([&] { return data.answer_Ready(); }, 20s)) return false;
        return data.apply_Answer();
    }

    testkit::UiHome home_;
    testkit::HttpServer server_;
    std::unique_ptr<FakeHistory> history_;
    std::unique_ptr<CK_Data> main_;
};

// The request test below works out its expected code with this same function, so a changed field
// order would pass there. The fixed digest catches it here.
TEST(ProSticksSignature, Md5OfIdBeginEndAndKey) {
    EXPECT_EQ(pro_SticksSignature(600000, 20240102000000000ULL, "30001228090909000", "tlvsticks"),
              "10872c20922605dbb4bd5aeac3a9734e");
}

TEST_F(ProSticksTest, SignedRequestAndSeriesMappedOnTheMainRange) {
    CProSticks_Data data(main_.get());
    std::vector<int> typeCodes;
    data.connect_TypeSignal([&](int code) { typeCodes.push_back(code); });
    data.set_StockId(600000, 0);
    ASSERT_TRUE(loadSeries(data));
    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& q = requests[0].query;
    EXPECT_EQ(q.at("inncode"), "600000");
    // The request starts at the first bar the main data holds, bar 0, not at the first shown bar
    // 180.
    EXPECT_EQ(q.at("bDate"), std::to_string(history_->bars[0].time));
    EXPECT_EQ(q.at("eDate"), "30001228090909000");
    EXPECT_EQ(q.at("code"), pro_SticksSignature(600000, history_->bars[0].time, "30001228090909000", "tlvsticks"));
    // Looks at the raw target because the parsed query map cannot show the order of the
    // parameters.
    EXPECT_NE(requests[0].target.find("?inncode=600000&bDate="), std::string::npos);

    // Bars 100..299 make 200 records, so index 200 further down is the first one past the end.
    ASSERT_EQ(data.records()->count, 200);
    // The first day is the main's bar 100: its prices are copied, days cut from times.
    EXPECT_DOUBLE_EQ(data.get_Value(0, L"ShiJian"), static_cast<double>(history_->timeOf(100)));
    EXPECT_DOUBLE_EQ(data.get_Value(0, L"ShouPanJia"), history_->bars[100].close);
    EXPECT_DOUBLE_EQ(data.get_Value(0, L"Val_Plus"), history_->bars[100].high) << "served in the bars' scale";
    EXPECT_DOUBLE_EQ(data.get_Value(5, L"Modal_Count"), 6);
    EXPECT_TRUE(is_EmptyValue(data.get_Value(200, L"ShouPanJia")));
    EXPECT_TRUE(is_EmptyValue(data.get_Value(0, L"Other")));
    // Main shows 180..299: the series 80..199.
    EXPECT_EQ(data.get_FirstIndex(), 80);
    EXPECT_EQ(data.get_LastIndex(), 199);
    EXPECT_EQ(typeCodes.back(), 0);
    // The main range moves before the first pro-sticks day: a negative first index.
    main_->set_ShowRange(50, 169);
    // 50 - 100 gives -50 and 169 - 100 gives 69: the first index may be negative while the last
    // one still points at a record.
    EXPECT_EQ(data.get_FirstIndex(), -50);
    EXPECT_EQ(data.get_LastIndex(), 69);
    main_->set_ShowRange(0, 60);
    // The range 0..60 ends before bar 100, so the last index is -1 and not 60 - 100 = -40.
    EXPECT_EQ(data.get_LastIndex(), -1);
}

TEST_F(ProSticksTest, IndicatorOverTheSeriesFollowsItsTypeSignal) {
    quantcore::data::setDataApi(quantcore::data::offlineDataApi());
    const auto file = testkit::testFolders().testBin / "Data" / "SysFml.fal";
    ASSERT_GT(CFormulaTree::instance()->Load(plat::text::fromUtf8(file.string())), 0);
    CProSticks_Data sticks(main_.get());
    sticks.set_StockId(600000, 0);
    ASSERT_TRUE(loadSeries(sticks));
    // The indicator is given the address of sticks, which is declared earlier and so is destroyed
    // after it.
    CKinkoHyo_Data kinko(nullptr, &sticks);
    std::vector<int> codes;
    kinko.connect_DataSignal([&](int code) { codes.push_back(code); });
    kinko.change_Formula(L"MA", L"");
    ASSERT_TRUE(kinko.compute_Data(0));
    EXPECT_FALSE(kinko.lines().empty());
    EXPECT_EQ(kinko.get_FirstIndex(), 80);
    EXPECT_EQ(kinko.get_LastIndex(), 199);
    // The main range moves: the series remaps and the indicator only re-ranges.
    const auto lines = kinko.lines();
    // Forgets the codes of the first run, so that the code checked below must come from the range
    // move.
    codes.clear();
    main_->set_ShowRange(150, 269);
    EXPECT_EQ(kinko.lines(), lines);
    EXPECT_EQ(kinko.get_FirstIndex(), 50);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back(), DATA_VALUES_ONLY);
}

TEST_F(ProSticksTest, WrongSigningWordOrUnknownGoodsShowNothing) {
    useKey("otherword");
    CProSticks_Data data(main_.get());
    data.set_StockId(600000, 0);
    EXPECT_FALSE(loadSeries(data));  // the service answers "2"
    EXPECT_EQ(data.get_LastIndex(), -1);
    // Puts the right word back, so the second failure comes from the unknown goods and not from
    // the signature.
    useKey("tlvsticks");
    CProSticks_Data other(main_.get());
    other.set_StockId(600001, 0);
    EXPECT_FALSE(loadSeries(other));  // "1": no days
    EXPECT_EQ(other.records()->count, 0);
}

// The goods changes while the request is under way. The answer still arrives and reports ready,
// but applying it must fail and leave the series empty, or one goods would show another's values.
TEST_F(ProSticksTest, AnswerForAnEarlierGoodsIsDropped) {
    CProSticks_Data data(main_.get());
    data.set_StockId(600000, 0);
    ASSERT_TRUE(data.fetch_ProSticks());
    data.set_StockId(600001, 0);
    ASSERT_TRUE(testkit::waitFor([&] { return data.answer_Ready(); }, 20s));
    EXPECT_FALSE(data.apply_Answer());
    EXPECT_EQ(data.records()->count, 0);
    EXPECT_EQ(data.get_LastIndex(), -1);
}

// The period is refused before anything is sent, which the empty request list proves.
TEST_F(ProSticksTest, OnlyForDayCharts) {
    main_->set_Period(PERIOD_WEEK);
    CProSticks_Data data(main_.get());
    data.set_StockId(600000, 0);
    EXPECT_FALSE(data.fetch_ProSticks());
    EXPECT_TRUE(server_.requests().empty());
}

TEST(ProSticksParse, RecordsUntilTheFirstMalformedOne) {
    CProSticks_Data data(nullptr);
    const std::string good = R"({"date":20240102150000000,"mid_price":1.5,"value_plus":2,"value_minus":1,)"
                             R"("modal_point":1.4,"modal_count":3,"value_plus_volume":1,"value_minus_volume":1,)"
                             R"("modal_point_volume":1,"modal_count_volume":1})";
    std::string bad = good;
    // 15 is the length of "modal_count":3 with its quotes. The quote and colon after the name keep
    // the search from matching modal_count_volume.
    bad.replace(bad.find("\"modal_count\":3"), 15, "\"modal_count\":\"x\"");
    // The fourth record is well formed but comes after the bad one, so the count is 2 and not 3.
    data.parse_Answer("[" + good + "," + good + "," + bad + "," + good + "]");
    EXPECT_EQ(data.records()->count, 2);
    data.parse_Answer("not json");
    EXPECT_EQ(data.records()->count, 2);  // kept
    // An empty array is a valid answer and clears the records, unlike the unreadable text before
    // it.
    data.parse_Answer("[]");
    EXPECT_EQ(data.records()->count, 0);
}

}  // namespace
