#pragma once
// Daily bars of a random walk served by a recording data API, the system
// formulas loaded, and the installation folder of a window test: what the
// K-line graph and view tests stand on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>

#include "../../core/tests/fake_history.h"
#include "k_data.h"
#include "quantcore/data/data_api.h"
#include "quantcore/store/formula_tree.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/ui_home.h"
#include "text/text.h"

namespace klinetest {

// A walk of `n` daily bars from 12.00 with two-decimal prices; the same
// every run.
inline std::vector<stHistory_T> walkBars(int n, unsigned seed = 7) {
    std::mt19937 random(seed);
    std::normal_distribution<double> step(0.0, 0.018);
    std::uniform_real_distribution<double> spread(0.002, 0.02);
    std::vector<stHistory_T> bars;
    double close = 12.0;
    for (int i = 0; i < n; ++i) {
        stHistory_T bar;
        bar.time = time_t_to_qvtime(charttest::FakeHistory::dayTime(i));
        const double open = close * (1 + step(random) * 0.3);
        const double next = std::max(1.0, close * (1 + step(random)));
        const double high = std::max(open, next) * (1 + spread(random));
        const double low = std::min(open, next) * (1 - spread(random));
        bar.last_close = static_cast<std::int32_t>(close * 100 + 0.5);
        bar.open = static_cast<std::int32_t>(open * 100 + 0.5);
        bar.close = static_cast<std::int32_t>(next * 100 + 0.5);
        bar.high = std::max({bar.open, bar.close, static_cast<std::int32_t>(high * 100 + 0.5)});
        bar.low = std::min({bar.open, bar.close, static_cast<std::int32_t>(low * 100 + 0.5)});
        bar.volume = static_cast<std::int64_t>(400000 + 300000 * spread(random) * 50);
        bar.amount = static_cast<std::int64_t>(bar.volume * next);
        bars.push_back(bar);
        close = next;
    }
    return bars;
}

class ChartFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        quantcore::data::setDataApi(quantcore::data::offlineDataApi());
        const auto file = testkit::testFolders().testBin / "Data" / "SysFml.fal";
        ASSERT_GT(CFormulaTree::instance()->Load(plat::text::fromUtf8(file.string())), 0);
    }
    void SetUp() override {
        testkit::uiApp();
        history_ = std::make_unique<charttest::FakeHistory>(0, 1);
        history_->bars = walkBars(300);
        history_->install();
    }
    void TearDown() override { setChartDataApi(ChartDataApi{}); }
    // Bar data showing the newest `shown` bars of the walk.
    std::unique_ptr<CK_Data> loadBars(int shown) {
        auto data = std::make_unique<CK_Data>();
        data->set_ShowCount(shown);
        data->set_StockId(600000, 0);
        EXPECT_TRUE(data->fetch_Data(kNewestBarsTime, true, 300, false));
        return data;
    }
    testkit::UiHome home_;
    std::unique_ptr<charttest::FakeHistory> history_;
};

}  // namespace klinetest
