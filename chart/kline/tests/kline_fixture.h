#pragma once
// Daily bars of a random walk served by a recording data API, the system
// formulas loaded, and the installation folder of a window test: what the
// K-line graph and view tests stand on.
#include <filesystem>
#include <memory>
#include <system_error>

#include <gtest/gtest.h>

#include "../../core/tests/fake_history.h"
#include "graph_setting.h"
#include "k_data.h"
#include "quantcore/data/data_api.h"
#include "quantcore/store/formula_tree.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/ui_home.h"
#include "text/text.h"
#include "walk_bars.h"

namespace klinetest {

class ChartFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        quantcore::data::setDataApi(quantcore::data::offlineDataApi());
        const auto file = testkit::testFolders().testBin / "Data" / "SysFml.fal";
        ASSERT_GT(CFormulaTree::instance()->Load(plat::text::fromUtf8(file.string())), 0);
    }
    void SetUp() override {
        testkit::uiApp();
        // The data window's rows and the block pictures, as installed.
        const auto bin = testkit::testFolders().testBin;
        std::filesystem::create_directories(home_.root() / "sys" / "pic");
        std::filesystem::create_directories(home_.root() / "pixmaps");
        std::filesystem::create_directories(home_.root() / "sys" / "formula_Icon");
        for (const char* file : {"sys/Inspect.xml", "sys/pic/close_block_n.png", "sys/pic/close_block_h.png",
                                 "sys/pic/买.png", "sys/pic/卖.png", "sys/pic/选.png", "sys/pic/legend_n.png", "sys/pic/legend_h.png", "pixmaps/xuangu_red.png",
                                 "pixmaps/xuangu_green.png", "sys/formula_Icon/fncicon.png"}) {
            std::error_code ec;
            std::filesystem::copy_file(bin / std::filesystem::u8path(file), home_.root() / std::filesystem::u8path(file),
                                       std::filesystem::copy_options::overwrite_existing, ec);
        }
        // Commands write some choices into the process-wide settings; every
        // test starts from the defaults.
        CGraphSetting::instance().signal_area_shown = true;
        CGraphSetting::instance().follow_k_value = 0;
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
