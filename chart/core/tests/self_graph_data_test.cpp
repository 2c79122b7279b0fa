// Indicator data: library formulas run over K-line bars, their lines and
// value ranges, and how they follow the source's changes.
#include "self_graph_data.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "chart_values.h"
#include "fake_history.h"
#include "k_data.h"
#include "quantcore/data/data_api.h"
#include "quantcore/store/formula_tree.h"
#include "testkit/support/test_environment.h"
#include "text/text.h"

namespace {

using charttest::FakeHistory;

// Gives each test a K-line source with 300 bars, 120 of them shown, and records the codes its
// indicators send. The source is loaded before an indicator exists, so a test has to call
// compute_Data itself for the first run.
class SelfGraphDataTest : public ::testing::Test {
protected:
    // GoogleTest runs this once per suite, and the derived fixture inherits it. The formula tree
    // is a single shared instance, so the tests of a suite use the library loaded here.
    static void SetUpTestSuite() {
        // The engine's own data calls answer as a service that does not reply.
        quantcore::data::setDataApi(quantcore::data::offlineDataApi());
        const auto file = testkit::testFolders().testBin / "Data" / "SysFml.fal";
        ASSERT_GT(CFormulaTree::instance()->Load(plat::text::fromUtf8(file.string())), 0);
    }
    void SetUp() override {
        // type_ is read here, so a derived fixture has to set it before SetUp runs.
        history_ = std::make_unique<FakeHistory>(300, type_);
        history_->install();
        source_ = std::make_unique<CK_Data>();
        source_->set_ShowCount(120);
        source_->set_StockId(600000, 0);
        ASSERT_TRUE(source_->fetch_Data(kNewestBarsTime, true, 300, false));
    }
    // Indicators are locals of the test body and are already gone here, so the source outlives the
    // objects that were given its raw pointer.
    void TearDown() override {
        source_.reset();
        setChartDataApi(ChartDataApi{});
    }
    std::unique_ptr<CSelfGraph_Data> indicator(const std::wstring& name) {
        auto data = std::make_unique<CSelfGraph_Data>(nullptr, source_.get());
        // Both recorders are connected before the formula is set, so codes sent from that point on
        // are caught.
        data->connect_DataSignal([this](int code) { dataCodes.push_back(code); });
        data->connect_TypeSignal([this](int code) { typeCodes.push_back(code); });
        data->change_Formula(name, L"");
        return data;
    }
    int type_ = 1;
    std::unique_ptr<FakeHistory> history_;
    std::unique_ptr<CK_Data> source_;
    std::vector<int> dataCodes, typeCodes;
};

TEST_F(SelfGraphDataTest, MacdLinesOverTheShownBars) {
    auto macd = indicator(L"MACD");
    const bool ran = macd->compute_Data(DATA_LOADED);
    // Checked before the result, so that a failed run reports its error number first.
    ASSERT_EQ(macd->last_error(), 0);
    ASSERT_TRUE(ran);
    ASSERT_EQ(macd->lines().size(), 3u);
    EXPECT_EQ(macd->get_LineNames(), (std::vector<std::wstring>{L"DIF", L"DEA", L"MACD"}));
    EXPECT_EQ(macd->get_FirstIndex(), 180);
    EXPECT_EQ(macd->get_LastIndex(), 299);
    EXPECT_EQ(typeCodes, std::vector<int>{DATA_LOADED});
    // The two signals differ: the type signal passes on the code given to compute_Data, while the
    // data signal reports DATA_RANGE_CHANGED.
    EXPECT_EQ(dataCodes, std::vector<int>{DATA_RANGE_CHANGED});
    double high = 0, low = 0;
    macd->get_ValueRange(high, low);
    EXPECT_FALSE(is_EmptyValue(high));
    EXPECT_GE(high, low);
    // Values: empty before a line's first valid bar and beyond the lines.
    EXPECT_TRUE(is_EmptyValue(macd->get_Value(0, -1, L"DIF")));
    EXPECT_FALSE(is_EmptyValue(macd->get_Value(0, 250, L"DIF")));
    EXPECT_TRUE(is_EmptyValue(macd->get_Value(3, 250, L"x")));
    EXPECT_DOUBLE_EQ(macd->get_Value(0, 250, L"ShiJian"), static_cast<double>(history_->timeOf(250)));
    EXPECT_EQ(macd->get_Params(), (std::vector<float>{12, 26, 9}));
    EXPECT_EQ(macd->get_ErrorText(0), L"");
}

TEST_F(SelfGraphDataTest, RangeOnlyChangeKeepsTheLinesNewBarsRunAgain) {
    auto vol = indicator(L"VOL");
    ASSERT_TRUE(vol->compute_Data(DATA_LOADED));
    const auto lines = vol->lines();
    double before = 0, low = 0;
    vol->get_ValueRange(before, low);
    // The source's range moved without new bars (code 2): re-ranged only.
    source_->CGraphBasicData::set_ShowRange(0, 49);
    dataCodes.clear();
    // The range was set through the base class's version by name, so the test hands the code to
    // the indicator itself. The lines must stay equal while the indices move to 0..49.
    vol->on_SourceChanged(DATA_VALUES_ONLY);
    EXPECT_EQ(vol->lines(), lines);
    EXPECT_EQ(vol->get_FirstIndex(), 0);
    EXPECT_EQ(vol->get_LastIndex(), 49);
    EXPECT_EQ(dataCodes, std::vector<int>{DATA_VALUES_ONLY});
    double after = 0;
    vol->get_ValueRange(after, low);
    EXPECT_LT(after, before);  // volumes grow with the bar index in the fixed series
    // Code 1 from the source runs the formula again.
    dataCodes.clear();
    // Here the source's own signal reaches the indicator, with no call from the test.
    source_->set_ShowRange(100, 219);
    EXPECT_EQ(dataCodes, std::vector<int>{DATA_RANGE_CHANGED});
    EXPECT_EQ(vol->get_FirstIndex(), 100);
}

// An indicator drawn on the price scale reports exactly the source's high and low, not the
// extremes of its own lines, so that both fit one axis.
TEST_F(SelfGraphDataTest, PriceScaleIndicatorTakesTheSourceRange) {
    auto ma = indicator(L"MA");
    ASSERT_TRUE(ma->compute_Data(DATA_LOADED));
    double high = 0, low = 0, sourceHigh = 0, sourceLow = 0;
    ma->get_ValueRange(high, low);
    source_->get_ValueRange(sourceHigh, sourceLow);
    EXPECT_DOUBLE_EQ(high, sourceHigh);
    EXPECT_DOUBLE_EQ(low, sourceLow);
}

// Both cases make compute_Data return false. Without a source the getters fall back to type 1, a
// volume unit of 100 and scaled volume.
TEST_F(SelfGraphDataTest, MissingFormulaOrSourceRunsNothing) {
    auto none = indicator(L"NO_SUCH_FORMULA");
    EXPECT_FALSE(none->compute_Data(DATA_LOADED));
    EXPECT_TRUE(none->lines().empty());
    CSelfGraph_Data orphan(nullptr, nullptr);
    orphan.change_Formula(L"MACD", L"");
    EXPECT_FALSE(orphan.compute_Data(DATA_LOADED));
    EXPECT_EQ(orphan.get_SourceType(), 1);
    EXPECT_EQ(orphan.get_SourceVolumeUnit(), 100);
    EXPECT_TRUE(orphan.is_ScaleVolume());
}

TEST_F(SelfGraphDataTest, RisingFlagsOfKLineBars) {
    auto macd = indicator(L"MACD");
    ASSERT_TRUE(macd->compute_Data(DATA_LOADED));
    struct Case {
        int open, close, last_close;
        double flags;
    };
    // Close against open decides first: 990 to 1000 gives 2 even below a last close of 1010, and
    // 1010 to 1000 gives 1 even above 900. When open equals close, the last close decides: 990
    // gives 2, and an equal 1000 gives 1.
    const Case cases[] = {{1000, 1000, 990, 2}, {1000, 1000, 1000, 1}, {990, 1000, 1010, 2}, {1010, 1000, 900, 1}};
    for (const Case& c : cases) {
        history_->bars[10].open = c.open;
        history_->bars[10].close = c.close;
        history_->bars[10].last_close = c.last_close;
        // The edited bar reaches the indicator through the source, so the source is emptied and
        // fetched again for each case.
        source_->reset_Data();
        ASSERT_TRUE(source_->fetch_Data(kNewestBarsTime, true, 300, false));
        EXPECT_DOUBLE_EQ(macd->get_Value(0, 10, L"Flags"), c.flags) << c.open << " " << c.close;
    }
}

class SelfGraphDataType22 : public SelfGraphDataTest {
protected:
    // Set in the constructor because GoogleTest calls SetUp after it, and SetUp builds the history
    // with this type.
    SelfGraphDataType22() { type_ = 22; }
};

TEST_F(SelfGraphDataType22, VolumeOfTypeTwentyTwoIsNotScaled) {
    auto vol = indicator(L"VOL");
    EXPECT_FALSE(vol->is_ScaleVolume());
    EXPECT_EQ(vol->get_SourceType(), 22);
}

}  // namespace
