// A K-line pane on an offscreen window: the K-line block with a moving
// average, the VOL and MACD sub-blocks and the time axis, over the bars of
// a stand-in data service; arrivals and a push refresh the last candle.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "chart_messages.h"
#include "index_block.h"
#include "k_data.h"
#include "kline_block.h"
#include "kline_fixture.h"
#include "self_graph_data.h"
#include "theme.h"
#include "ui/message_ids.h"
#include "ui/window.h"
#include "x_coordinate.h"

namespace {

class PaneWindow : public plat::Window {
public:
    std::function<void(plat::Canvas&, const plat::Rect&)> painter;
    int paints = 0;
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == plat::WM_PAINT && painter) {
            if (plat::Canvas* dc = paintCanvas()) {
                painter(*dc, {0, 0, 10000, 10000});
                ++paints;
                return 0;
            }
        }
        return plat::Window::handleMessage(m);
    }
    bool repaint() {
        const int before = paints;
        invalidate(true);
        return testkit::pumpUntil([&] { return paints > before; });
    }
    ~PaneWindow() override { destroy(); }
};

constexpr int kGoods = 600000;

// The K-line content's layout: the K-line block over 60% of the pane, the
// two sub-blocks below it, the time axis at the bottom.
struct Pane {
    PaneWindow window;
    CK_Block kline;
    CIndex_Block vol, macd;
    std::unique_ptr<CX_Coordinate<CK_Data>> time_axis;

    void create(int width, int height) {
        ASSERT_TRUE(window.create(nullptr, plat::Rect::fromSize(0, 0, width, height),
                                  plat::ws::Frameless | plat::ws::Visible));
        kline.create_Graphs(&window, L"MA,");
        kline.change_Stock(kGoods);
        CK_Data* bars = kline.main_graph()->data();
        vol.create_Graph(&window, bars, L"VOL");
        macd.create_Graph(&window, bars, L"MACD");
        time_axis = std::make_unique<CX_Coordinate<CK_Data>>(&window, bars);
        const int axis = 22;
        const int top_height = (height - axis) * 60 / 100;
        const int sub = (height - axis - top_height) / 2;
        kline.set_Rect({0, 0, width, top_height});
        vol.set_Rect({0, top_height, width, top_height + sub});
        macd.set_Rect({0, top_height + sub, width, height - axis});
        const plat::Rect chart = kline.inner_rect;
        time_axis->set_Rect({chart.left, 0, chart.right, height - axis});
        vol.update_Graphs();
        macd.update_Graphs();
        const plat::Color back = IGetColor(L"BeiJingYanSe");
        window.painter = [this, width, height, back](plat::Canvas& dc, const plat::Rect& update) {
            dc.fillRect({0, 0, width, height}, back);
            kline.Paint(dc, update);
            vol.Paint(dc, update);
            macd.Paint(dc, update);
            time_axis->Paint(dc, update);
        };
    }
};

class KLinePaneTest : public klinetest::ChartFixture {};

TEST_F(KLinePaneTest, CandlesMovingAverageVolumeAndMacd) {
    Pane pane;
    pane.create(1920, 1080);
    CK_Data* bars = pane.kline.main_graph()->data();
    ASSERT_EQ(bars->get_LastIndex() - bars->get_FirstIndex() + 1, 130) << "Internd_Count bars shown";
    ASSERT_EQ(pane.kline.indicators().size(), 1u);
    EXPECT_EQ(pane.kline.get_IndexM(), L"MA,");
    ASSERT_TRUE(pane.window.repaint());

    // The main graph's range covers the bars and the average.
    const stAxisScale* scale = pane.kline.main_graph()->scale();
    double high = 0, low = 0;
    bars->get_ValueRange(high, low);
    EXPECT_GE(scale->shown_high, high);
    EXPECT_LE(scale->shown_low, low);
    EXPECT_FALSE(pane.kline.value_axis()->get_Ticks().empty());
    EXPECT_FALSE(pane.vol.value_axis()->get_Ticks().empty());
    EXPECT_FALSE(pane.macd.value_axis()->get_Ticks().empty());
    // The legend line of the main graph names the average with its parameters.
    const auto& items = pane.kline.legend()->items();
    ASSERT_EQ(items.size(), 1u);
    ASSERT_FALSE(items[0].second->cells.empty());
    EXPECT_EQ(items[0].second->cells[0].text.rfind(L"MA(5,10,20,60)", 0), 0u) << items[0].second->cells[0].text;

    // The last candle stands where its view put it, in its direction colour.
    const auto* view = pane.kline.main_graph()->view();
    const stBarRecord& last = view->get_Bars().back();
    const int x = (last.points[0].x + last.points[3].x) / 2 - 1;
    const plat::Image shot = pane.window.grab();
    const plat::Color expected = last.open > last.close ? view->colours[KVIEW_FALL]
                                 : last.open < last.close ? view->colours[KVIEW_RISE]
                                                          : view->colours[KVIEW_FLAT];
    EXPECT_EQ(shot.pixelColor(x, last.points[1].y), expected & 0xFFFFFF);
    ASSERT_TRUE(shot.save(std::string(KLINE_SHOT_DIR) + "kline_pane.png"));
}

TEST_F(KLinePaneTest, ArrivalsOfOtherGoodsAreIgnoredAndAPushUpdatesTheLastCandle) {
    Pane pane;
    pane.create(1200, 700);
    CK_Data* bars = pane.kline.main_graph()->data();
    const int last = bars->get_LastIndex();
    const std::int64_t close = bars->get_Int64Value(last, L"ShouPanJia");
    // Goods ids compare on their low 16 bits on both sides.
    const std::intptr_t other = (static_cast<std::intptr_t>(PERIOD_DAY) << 16) | ((kGoods + 1) & 0xFFFF);
    EXPECT_EQ(pane.kline.DealCustomizedMessage(UM_KDATACOMING, 1, other), -1);
    // The service's newest bar moves; the push brings it.
    history_->bars.back().close += 150;
    history_->bars.back().high = std::max(history_->bars.back().high, history_->bars.back().close);
    const std::intptr_t ours = (static_cast<std::intptr_t>(PERIOD_DAY) << 16) | (kGoods & 0xFFFF);
    EXPECT_EQ(pane.kline.DealCustomizedMessage(UM_KDATACOMING, 1, ours), 0);
    EXPECT_EQ(bars->get_Int64Value(bars->get_LastIndex(), L"ShouPanJia"), close + 150);
    ASSERT_TRUE(pane.window.repaint());
    const stBarRecord& candle = pane.kline.main_graph()->view()->get_Bars().back();
    EXPECT_DOUBLE_EQ(candle.close, (close + 150) / 100.0);
}

TEST_F(KLinePaneTest, GoodsAboveSixteenBitsLoad) {
    history_->bars = klinetest::walkBars(200, 11);
    CK_Block block;
    PaneWindow window;
    ASSERT_TRUE(window.create(nullptr, plat::Rect::fromSize(0, 0, 800, 400), plat::ws::Frameless));
    block.create_Graphs(&window, L"");
    const int id = 0x30001;  // low 16 bits 1
    block.change_Stock(id);
    EXPECT_EQ(block.main_graph()->data()->get_StockId(), static_cast<std::uint32_t>(id));
    EXPECT_EQ(block.DealCustomizedMessage(UM_KDATACOMING, 0, (PERIOD_DAY << 16) | 1), 0);
    EXPECT_GT(block.main_graph()->data()->get_Count(), 0);
}

}  // namespace
