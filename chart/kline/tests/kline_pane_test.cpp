// A K-line pane on an offscreen window: the K-line block with a moving
// average, the VOL and MACD sub-blocks and the time axis, over the bars of
// a stand-in data service; arrivals and a push refresh the last candle.
#include "kline_pane.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "chart/chart_ids.h"
#include "chart/core/tests/served_fund_flow.h"
#include "chart/drawtools/draw_line.h"
#include "chart/drawtools/draw_line_serialize.h"
#include "chart_data_api.h"
#include "chart_messages.h"
#include "fund_flow_source.h"
#include "index_block.h"
#include "k_data.h"
#include "kline_block.h"
#include "kline_block_hooks.h"
#include "kline_fixture.h"
#include "panel_codes.h"
#include "quantcore/store/favorite_formula.h"
#include "qvcontent.h"
#include "self_graph_data.h"
#include "theme.h"
#include "ui/menu.h"
#include "ui/message_ids.h"
#include "ui/window.h"
#include "x_coordinate.h"

namespace {

using klinetest::kGoods;
using klinetest::key;
using klinetest::Pane;
using klinetest::PaneWindow;
using klinetest::pointer;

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

    // Left switches the cross-hair on at the newest bar; three more steps left.
    EXPECT_EQ(pane.kline.DealStandardMessage(UM_KEYDOWN, key(37)), 0);
    ASSERT_TRUE(pane.kline.cross_hair_on);
    EXPECT_EQ(bars->get_CursorPos(), 129);
    for (int i = 0; i < 3; ++i) pane.kline.DealStandardMessage(UM_KEYDOWN, key(37));
    EXPECT_EQ(bars->get_CursorPos(), 126);
    ASSERT_TRUE(pane.window.repaint());
    CInspectWndDraw* window = pane.kline.inspect()->window();
    ASSERT_TRUE(testkit::pumpUntil([&] { return window->isVisible(); }));
    const auto& rows = window->rows();
    ASSERT_FALSE(rows.empty());
    EXPECT_NE(rows.front().text, L"--");
    const plat::Point cross = pane.kline.bar_Point(126);
    EXPECT_EQ(pane.kline.inspect()->cursor_point(), cross);
    // The pane with the data window where it stands on the screen.
    plat::Image full = pane.window.grab();
    {
        plat::Canvas dc(full);
        const plat::Rect shown = pane.window.screenToClient(window->get_ShownRect());
        dc.drawImage(window->grab(), shown.left, shown.top);
    }
    ASSERT_TRUE(full.save(std::string(KLINE_SHOT_DIR) + "kline_pane.png"));
    // The cross-hair's vertical line crosses the volume-free rows of the graph.
    EXPECT_NE(full.pixelColor(cross.x, pane.kline.inner_rect.top + 30), IGetColor(L"BeiJingYanSe") & 0xFFFFFF);
    // Escape turns it off and the data window goes.
    EXPECT_EQ(pane.kline.DealStandardMessage(UM_KEYUP, key(27)), 0);
    EXPECT_FALSE(pane.kline.cross_hair_on);
    EXPECT_EQ(pane.kline.inspect(), nullptr);
    EXPECT_EQ(bars->cursor_position(), -1);
}

TEST_F(KLinePaneTest, UpAndDownWithTheCrossHairKeepItDataWindowAndPriceLabelOnTheCursorBar) {
    Pane pane;
    pane.create(1200, 700);
    CK_Block& block = pane.kline;
    CK_Data* bars = block.main_graph()->data();
    ASSERT_TRUE(pane.window.repaint());
    for (int i = 0; i < 4; ++i) block.DealStandardMessage(UM_KEYDOWN, key(37));
    ASSERT_TRUE(block.cross_hair_on);
    for (int code : {38, 38, 40}) {  // in, in, out
        const int shown = bars->get_ShowCount();
        EXPECT_EQ(block.DealStandardMessage(UM_KEYDOWN, key(code)), 0) << code;
        ASSERT_NE(bars->get_ShowCount(), shown) << code;
        const int cursor = bars->get_CursorPos();
        ASSERT_GE(cursor, 0);
        ASSERT_LE(cursor, bars->get_LastIndex() - bars->get_FirstIndex());
        const plat::Point p = block.bar_Point(cursor);
        EXPECT_EQ(block.inspect()->cursor_point(), p) << code;
        EXPECT_EQ(block.value_axis()->cursor_point, p) << code;
        EXPECT_TRUE(block.value_axis()->follow_bar);
    }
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
    EXPECT_EQ(bars->get_LastIndex(), last) << "another goods' arrival changes nothing";
    // The service's newest bar moves; the push brings it.
    history_->bars.back().close += 150;
    history_->bars.back().high = std::max(history_->bars.back().high, history_->bars.back().close);
    const std::intptr_t ours = (static_cast<std::intptr_t>(PERIOD_DAY) << 16) | (kGoods & 0xFFFF);
    EXPECT_EQ(pane.kline.DealCustomizedMessage(UM_KDATACOMING, 1, ours), -1) << "-1 also when acted on";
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
    EXPECT_GT(block.main_graph()->data()->get_Count(), 0);
    const int before = block.main_graph()->data()->get_Count();
    history_->bars.push_back(history_->bars.back());
    history_->bars.back().time = time_t_to_qvtime(klinetest::walkDay(260));
    block.DealCustomizedMessage(UM_KDATACOMING, 1, (PERIOD_DAY << 16) | 1);
    EXPECT_EQ(block.main_graph()->data()->get_Count(), before + 1) << "the push of an id above 65535 arrives";
}

TEST_F(KLinePaneTest, TradingSystemArrowsTradePricesAndSignalStrip) {
    Pane pane;
    pane.create(1920, 1080);
    CK_Block& block = pane.kline;
    ASSERT_TRUE(block.add_MainIndex(L"MA交易系统"));
    EXPECT_EQ(block.get_IndexName(2), L"MA交易系统");
    EXPECT_EQ(block.get_IndexName(0), L"MA") << "the technical indicator stays beside it";
    ASSERT_NE(block.signal_area(), nullptr);
    EXPECT_NE(block.signal_area()->trading_graph, nullptr);
    ASSERT_TRUE(pane.window.repaint());
    const CSelf_GraphCore* system = nullptr;
    for (const auto& g : block.indicators())
        if (std::wstring(g->data()->get_IndexName()) == L"MA交易系统") system = g.get();
    ASSERT_NE(system, nullptr);
    const auto& series = system->view()->get_Series();
    ASSERT_EQ(series.size(), 2u) << "ENTERLONG and EXITLONG";
    EXPECT_EQ(series[0].signal, 0);
    EXPECT_EQ(series[0].colour, 255u) << "a new system buys in red";
    EXPECT_EQ(series[1].colour, 65280u);
    int signals = 0;
    const plat::Image shot = pane.window.grab();
    for (const auto& s : series)
        for (const auto& p : s.points) {
            if (p.y < 0) continue;
            ++signals;
            // The arrow stands 7 rows off the anchor, in the signal's colour.
            const int cy = s.signal == 0 ? p.y + 7 : p.y - 7;
            EXPECT_EQ(shot.pixelColor(p.x, cy), s.colour & 0xFFFFFF) << p.x;
            if (p.trade_y >= 0) { EXPECT_EQ(shot.pixelColor(p.trade_x - 2, p.trade_y), s.colour & 0xFFFFFF); }
        }
    EXPECT_GT(signals, 2);
    // The strip below the graph shows a badge under every signal.
    const plat::Rect strip = block.signal_area()->rect;
    EXPECT_EQ(strip.bottom - strip.top, 20);
    int badge_pixels = 0;
    for (int x = strip.left + 1; x < strip.right; ++x)
        if (shot.pixelColor(x, strip.top + 9) != (IGetColor(L"BeiJingYanSe") & 0xFFFFFF)) ++badge_pixels;
    EXPECT_GT(badge_pixels, signals * 4);
    ASSERT_TRUE(shot.save(std::string(KLINE_SHOT_DIR) + "kline_trading_system.png"));
    // The command removes the strip and the graph takes its room back.
    block.DealCommandMessage(45260);
    EXPECT_EQ(block.signal_area(), nullptr);
    EXPECT_EQ(block.inner_rect.bottom, strip.bottom);
}

TEST_F(KLinePaneTest, TwoOverlaysShareAPercentageAxis) {
    // A second goods at ten times the main one's prices, a third like it.
    ChartDataApi api = chartDataApi();
    const auto fetch = api.fetchKchart;
    api.fetchKchart = [fetch](std::uint32_t id, eTimePeriod_T period, stDividedInfo_T divided, std::int64_t time,
                              int count, bool push) {
        auto answer = fetch(id, period, divided, time, count, push);
        if (id == kGoods + 1) {
            auto scaled = std::make_shared<stKchartFetchData>(*answer);
            for (auto& bar : scaled->items) {
                bar.open *= 10, bar.high *= 10, bar.low *= 10, bar.close *= 10, bar.last_close *= 10;
                bar.high += 400;  // and a bigger rise
            }
            return scaled;
        }
        return answer;
    };
    setChartDataApi(api);
    Pane pane;
    pane.create(1920, 1080);
    CK_Block& block = pane.kline;
    block.DealCommandMessage(45254);  // logarithmic first
    ASSERT_TRUE(block.add_ModalStock(kGoods + 1));
    EXPECT_EQ(block.value_axis()->state.mode, kAxisPercent);
    EXPECT_EQ(block.main_graph()->view()->axis_kind, kAxisPercent) << "a logarithmic view turns to percentage";
    ASSERT_TRUE(block.add_ModalStock(kGoods + 2));
    EXPECT_FALSE(block.add_ModalStock(kGoods + 2)) << "already overlaid";
    EXPECT_FALSE(block.add_ModalStock(0));
    ASSERT_TRUE(block.add_ModalStock(kGoods + 3));
    EXPECT_FALSE(block.add_ModalStock(kGoods + 4)) << "a fourth overlay is refused";
    EXPECT_EQ(block.get_ModalDataList(), (std::vector<int>{kGoods + 1, kGoods + 2, kGoods + 3}));
    EXPECT_TRUE(block.delete_ModalStock(kGoods + 2));
    EXPECT_FALSE(block.delete_ModalStock(kGoods + 2));
    ASSERT_EQ(block.overlays().size(), 2u);
    EXPECT_EQ(block.overlays()[1]->view()->override_colour, IGetColor(L"DieJiaShangPinYanSe2"));

    // The main axis spans the largest relative rise of either goods.
    const CK_Data* main = block.main_graph()->data();
    const CK_Data* overlay = block.overlays()[0]->data();
    ASSERT_GT(overlay->get_LastIndex(), 0);
    double main_high = 0, main_low = 0, overlay_high = 0, overlay_low = 0;
    const_cast<CK_Data*>(main)->get_ValueRange(main_high, main_low);
    const_cast<CK_Data*>(overlay)->get_ValueRange(overlay_high, overlay_low);
    const double rise = std::max((main_high - main->get_BasePrice()) / main->get_BasePrice(),
                                 (overlay_high - overlay->get_BasePrice()) / overlay->get_BasePrice());
    const stAxisScale* scale = block.main_graph()->scale();
    EXPECT_GE(scale->shown_high, main->get_BasePrice() * (1 + rise) * 0.999);
    EXPECT_NEAR((scale->shown_high - main->get_BasePrice()) / main->get_BasePrice(),
                (block.overlays()[0]->scale()->shown_high - overlay->get_BasePrice()) / overlay->get_BasePrice(), 1e-5)
        << "both goods on one relative scale";
    ASSERT_TRUE(pane.window.repaint());
    for (const auto& t : block.value_axis()->get_Ticks()) EXPECT_EQ(t.text.back(), L'%');
    // The overlay candles are drawn in their colour.
    const auto& candle = block.overlays()[0]->view()->get_Bars().back();
    const plat::Image shot = pane.window.grab();
    EXPECT_EQ(shot.pixelColor((candle.points[0].x + candle.points[3].x) / 2 - 1, candle.points[1].y),
              IGetColor(L"DieJiaShangPinYanSe1") & 0xFFFFFF);
    ASSERT_TRUE(shot.save(std::string(KLINE_SHOT_DIR) + "kline_overlays.png"));
    // A right press drops an overlay's selection mark; so does a click that
    // hits nothing.
    CK_ViewCore* overlay_view = block.overlays()[0]->view();
    overlay_view->selected = true;
    const plat::Rect& graph = block.main_graph()->rect();
    EXPECT_EQ(block.DealStandardMessage(UM_RBUTTONDOWN, pointer(graph.left + 200, graph.bottom - 5)), -1);
    EXPECT_FALSE(overlay_view->selected);
    overlay_view->selected = true;
    block.DealStandardMessage(UM_LBUTTONDOWN, pointer(graph.left + 2, graph.bottom - 2));
    EXPECT_FALSE(overlay_view->selected);
    EXPECT_TRUE(block.delete_ModalStocks());
    EXPECT_EQ(block.value_axis()->state.mode, kAxisLinear) << "the last overlay gone, the axis is numeric again";
}

TEST_F(KLinePaneTest, ATrendLineIsStoredAndShownAgainAfterSwitchingGoods) {
    // The process keeps one store of drawn lines: this test starts and ends
    // with no lines for its goods.
    auto& store = CDrawLineSerialize::instance();
    store.set_serialize_data(kGoods, PERIOD_DAY, "k_graph", {});
    struct Clean {
        CDrawLineSerialize& store;
        ~Clean() { store.set_serialize_data(kGoods, PERIOD_DAY, "k_graph", {}); }
    } clean{store};
    Pane pane;
    pane.create(1200, 700);
    CK_Block& block = pane.kline;
    CK_Data* bars = block.main_graph()->data();
    const int newest = bars->get_LastIndex();
    // A segment from 60 bars before the newest bar to the newest, over the candles.
    CLineData line;
    line.type = 1;
    line.line_width = 1;
    line.color = plat::rgb(255, 0, 255);
    const double low = bars->get_Int64Value(newest - 60, L"ZuiDiJia") / 100.0;
    const double high = bars->get_Int64Value(newest, L"ZuiGaoJia") / 100.0;
    line.points = {{60, low, 0, 0}, {0, high, 0, 0}};
    line.anchor_ref = {0, 0, static_cast<double>(bars->get_Int64Value(newest, L"ShiJian")), 0};
    line.draw_state = 2;
    ASSERT_NE(block.line_manager().add_Line(line), nullptr);
    block.update_Ranges();
    ASSERT_TRUE(pane.window.repaint());
    auto drawn = [&]() -> std::vector<plat::Point> {
        if (block.line_manager().lines().size() != 1) return {};
        return block.line_manager().lines()[0]->record.pixel_points;
    };
    std::vector<plat::Point> ends = drawn();
    ASSERT_EQ(ends.size(), 2u);
    // The line runs from the old bar's low to the newest bar's high (anchors
    // stand in their bar slots, within one pitch of the bar's middle).
    const auto& view = *block.main_graph()->view();
    const int pitch = static_cast<int>(view.body) + view.gap;
    EXPECT_NEAR(ends[1].x, block.bar_Point(129).x, pitch);
    EXPECT_NEAR(ends[1].y, block.value_axis()->get_Y(false, high), 2);
    // The pointer on a candle's row gives that candle's price, within half a
    // pixel's worth: the candles' rows are rounded, and the lines' rectangle
    // leaves the legend row free while the candles' area does not.
    {
        CDrawLine& placed = *block.line_manager().lines()[0];
        const plat::Point on_high = view.get_Bars().back().points[1];
        double position = 0, value = 0;
        placed.to_ChartPoint(on_high, position, value);
        const double pixel = (placed.mapping.top_value - placed.mapping.bottom_value) /
                             (placed.rect.bottom - placed.rect.top);
        EXPECT_NEAR(value, high, pixel / 2);
    }
    const plat::Point middle{(ends[0].x + ends[1].x) / 2, (ends[0].y + ends[1].y) / 2};
    auto magenta_near = [&](const plat::Image& shot) {
        for (int dy = -2; dy <= 2; ++dy)
            if (shot.pixelColor(middle.x, middle.y + dy) == plat::rgb(255, 0, 255)) return true;
        return false;
    };
    EXPECT_TRUE(magenta_near(pane.window.grab()));

    // Away to another goods: its own (no) lines; back: the line again.
    block.change_Stock(kGoods + 7);
    EXPECT_TRUE(block.line_manager().lines().empty());
    block.change_Stock(kGoods);
    ASSERT_TRUE(pane.window.repaint());
    ends = drawn();
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_NEAR(ends[1].x, block.bar_Point(129).x, pitch);
    EXPECT_TRUE(magenta_near(pane.window.grab()));
}

TEST_F(KLinePaneTest, KeysZoomToggleAndDeleteIndicatorsAndCommandsSwitchTheAxis) {
    Pane pane;
    pane.create(1200, 700);
    CK_Block& block = pane.kline;
    CK_Data* bars = block.main_graph()->data();
    // Up zooms in to the next smaller step, Down out to the next larger one.
    EXPECT_EQ(block.DealStandardMessage(UM_KEYDOWN, key(38)), 0);
    EXPECT_EQ(bars->get_ShowCount(), 80);
    EXPECT_EQ(bars->get_LastIndex() - bars->get_FirstIndex() + 1, 80);
    EXPECT_EQ(block.DealStandardMessage(UM_KEYDOWN, key(40)), 0);
    EXPECT_EQ(bars->get_ShowCount(), 130);
    // A count that is no step joins the steps.
    bars->set_ShowCount(100);
    EXPECT_TRUE(block.change_ShowBars(0, -1));
    EXPECT_EQ(bars->get_ShowCount(), 80);
    EXPECT_NE(std::find(block.zoom_steps().begin(), block.zoom_steps().end(), 100), block.zoom_steps().end());
    EXPECT_TRUE(block.change_ShowBars(0, 1));
    EXPECT_EQ(bars->get_ShowCount(), 100);
    bars->set_ShowCount(10);
    EXPECT_EQ(block.DealStandardMessage(UM_KEYDOWN, key(38)), -1) << "no step below the smallest";
    bars->set_ShowCount(130);
    EXPECT_TRUE(block.change_ShowBars(0, 1));

    // Paging left needs older bars; at the newest bar paging right is refused.
    EXPECT_FALSE(block.change_ShowBars(1, 0));

    // Tab hides the technical indicator and brings it back.
    ASSERT_EQ(block.get_IndexName(0), L"MA");
    EXPECT_EQ(block.DealStandardMessage(UM_KEYDOWN, key(9)), 0);
    EXPECT_TRUE(block.indicators().empty());
    EXPECT_TRUE(block.legend()->items().empty());
    EXPECT_EQ(block.DealStandardMessage(UM_KEYDOWN, key(9)), 0);
    ASSERT_EQ(block.indicators().size(), 1u);
    EXPECT_EQ(block.get_IndexM(), L"MA,");

    // A click on the average selects it; Delete removes it.
    ASSERT_TRUE(pane.window.repaint());
    const auto& series = block.indicators()[0]->view()->get_Series();
    ASSERT_FALSE(series.empty());
    const stSeriesPoint* on_line = nullptr;
    for (const auto& p : series[0].points)
        if (p.y >= 0) on_line = &p;
    ASSERT_NE(on_line, nullptr);
    WINDOWS_MSG click;
    click.x = on_line->x - 1;
    click.y = on_line->y;
    block.DealStandardMessage(UM_LBUTTONDOWN, click);
    if (!block.indicators()[0]->view()->selected) {  // the candle took the click
        block.main_graph()->view()->selected = false;
        block.indicators()[0]->view()->selected = true;
    }
    EXPECT_EQ(block.DealStandardMessage(UM_KEYUP, key(46)), 0);
    EXPECT_TRUE(block.indicators().empty());
    EXPECT_EQ(block.DealStandardMessage(UM_KEYUP, key(46)), -1) << "nothing selected";

    // The axis kinds by command; the kind in force changes nothing.
    EXPECT_EQ(block.DealCommandMessage(45253), -1);
    EXPECT_EQ(block.value_axis()->state.mode, kAxisPercent);
    EXPECT_FALSE(block.set_AxisKind(kAxisPercent));
    ASSERT_TRUE(pane.window.repaint());
    ASSERT_FALSE(block.value_axis()->get_Ticks().empty());
    for (const auto& t : block.value_axis()->get_Ticks()) EXPECT_EQ(t.text.back(), L'%');
    block.DealCommandMessage(45254);
    EXPECT_EQ(block.main_graph()->view()->axis_kind, kLogAxisKind);
    ASSERT_TRUE(pane.window.repaint());
    EXPECT_FALSE(block.value_axis()->get_Ticks().empty());
    block.DealCommandMessage(45252);
    EXPECT_EQ(block.value_axis()->state.mode, kAxisLinear);
}

// The dialogs of the neighbours as recorded calls; unregistered when the test ends.
struct RecordedKlineHooks {
    std::vector<std::wstring> calls;
    bool minute_visible = false;
    int minute_position = -1;
    std::int64_t minute_time = 0;
    RecordedKlineHooks() {
        KlineBlockHooks hooks;
        hooks.show_MinuteDialog = [this](CK_Block&, std::int64_t time, int, int position) {
            minute_visible = true;
            minute_time = time;
            minute_position = position;
        };
        hooks.hide_MinuteDialog = [this](CK_Block&) { minute_visible = false; };
        hooks.is_MinuteDialogVisible = [this](const CK_Block&) { return minute_visible; };
        hooks.show_FormulaNote = [this](const std::wstring& name) {
            calls.push_back(L"note " + name);
            return true;
        };
        hooks.edit_Params = [this](const std::wstring& name) { calls.push_back(L"params " + name); };
        hooks.edit_Formula = [this](const std::wstring& name) { calls.push_back(L"edit " + name); };
        set_KlineBlockHooks(std::move(hooks));
    }
    ~RecordedKlineHooks() { set_KlineBlockHooks(saved); }
    KlineBlockHooks saved = kline_BlockHooks();
};

TEST_F(KLinePaneTest, IndicatorDeleteCommandsKeepTheirKindsAndTheChangeMessageAddsOne) {
    Pane pane;
    pane.create(1200, 700);
    CK_Block& block = pane.kline;
    const bool have_condition = CFormulaTree::instance()->GetFoumulaByName(L"MACD金叉") != nullptr;
    auto add_all = [&] {
        ASSERT_TRUE(block.add_MainIndex(L"MA交易系统"));
        if (have_condition) { ASSERT_TRUE(block.add_MainIndex(L"MACD金叉")); }
    };
    add_all();
    EXPECT_EQ(block.DealCommandMessage(45255), -1);
    EXPECT_TRUE(block.get_IndexName(2).empty());
    EXPECT_EQ(block.get_IndexName(0), L"MA");
    if (have_condition) {
        EXPECT_EQ(block.get_IndexName(1), L"MACD金叉");
        block.DealCommandMessage(45256);
        EXPECT_TRUE(block.get_IndexName(1).empty());
    }
    add_all();
    block.DealCommandMessage(45257);
    EXPECT_EQ(block.get_IndexM(), L"MA,") << "only the technical indicator stays";

    // 45302 carries the name in lParam and answers -1 although it acted.
    const std::wstring name = L"MA交易系统";
    EXPECT_EQ(block.DealCustomizedMessage(45302, 0, reinterpret_cast<std::intptr_t>(name.c_str())), -1);
    EXPECT_EQ(block.get_IndexName(2), name);
    EXPECT_EQ(block.DealCustomizedMessage(45302, 0, 0), -1) << "no name, nothing";
    EXPECT_EQ(block.indicators().size(), 2u);

    // The favourite toggle goes both ways and leaves the list as it was.
    CFavoriteFormulaMgr& favourites = CFavoriteFormulaMgr::instance();
    const CFavoriteFormulaMgr before = favourites;
    favourites.unfavorite(L"MA");
    block.DealCommandMessage(chart::kCmdFavoriteIndicator);
    EXPECT_TRUE(favourites.is_favorite(L"MA"));
    block.DealCommandMessage(chart::kCmdFavoriteIndicator);
    EXPECT_FALSE(favourites.is_favorite(L"MA"));
    favourites = before;
}

TEST_F(KLinePaneTest, DialogCommandsMenusDoubleClicksAndTheMinuteDialogGoThroughHooks) {
    Pane pane;
    pane.create(1200, 700);
    CK_Block& block = pane.kline;
    CK_Data* bars = block.main_graph()->data();
    ASSERT_TRUE(pane.window.repaint());

    RecordedKlineHooks hooks;
    // Without a selection the dialogs fall back to the technical indicator.
    for (int id : {45150, 45151, 45152}) EXPECT_EQ(block.DealCommandMessage(id), -1);
    EXPECT_EQ(hooks.calls, (std::vector<std::wstring>{L"note MA", L"params MA", L"edit MA"}));

    // Wheel, right press and a leave: the content's, except the leave.
    const plat::Rect& graph = block.main_graph()->rect();
    const plat::Point mid{(graph.left + graph.right) / 2, (graph.top + graph.bottom) / 2};
    EXPECT_EQ(block.DealStandardMessage(UM_MOUSEWHEEL, pointer(mid.x, mid.y)), -1);
    EXPECT_EQ(block.DealStandardMessage(UM_RBUTTONDOWN, pointer(mid.x, mid.y)), -1);
    EXPECT_EQ(block.DealStandardMessage(UM_MOUSELEAVE, pointer(mid.x, mid.y)), 0);

    // A right release with no selected indicator opens no menu.
    int menus = 0;
    std::vector<int> menu_ids;
    plat::setMenuAnswerer([&](const plat::Menu& menu, plat::Point) {
        ++menus;
        menu_ids.clear();
        for (const auto& item : menu.items()) menu_ids.push_back(item.id);
        return 45153;
    });
    EXPECT_EQ(block.DealStandardMessage(UM_RBUTTONUP, pointer(mid.x, mid.y)), -1);
    EXPECT_EQ(menus, 0);
    // With the average selected its menu opens and the chosen Delete removes it.
    block.indicators()[0]->view()->selected = true;
    EXPECT_EQ(block.DealStandardMessage(UM_RBUTTONUP, pointer(mid.x, mid.y)), 0);
    plat::setMenuAnswerer({});
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(menu_ids, (std::vector<int>{45150, 45151, 45152, 45153}));
    EXPECT_TRUE(block.indicators().empty());

    // A double click on a day bar opens the minute dialog of that day.
    const int position = 5;
    const plat::Point on_bar = block.bar_Point(position);
    ASSERT_GE(on_bar.x, 0);
    EXPECT_EQ(block.DealStandardMessage(UM_LBUTTONDBLCLK, pointer(on_bar.x, on_bar.y)), 0);
    EXPECT_TRUE(hooks.minute_visible);
    EXPECT_EQ(hooks.minute_position, position);
    EXPECT_EQ(hooks.minute_time, bars->get_Int64Value(bars->get_FirstIndex() + position, L"ShiJian"));
    // The dialog steps through days with 45479, clamped to the held bars.
    block.DealCustomizedMessage(45479, position + 1, 0);
    EXPECT_EQ(hooks.minute_position, position + 1);
    block.DealCustomizedMessage(45479, 1000000, 0);
    EXPECT_EQ(hooks.minute_position, bars->get_Count() - 1 - bars->get_FirstIndex());
    // Escape hides the dialog before anything else.
    EXPECT_EQ(block.DealStandardMessage(UM_KEYUP, key(27)), 0);
    EXPECT_FALSE(hooks.minute_visible);
    EXPECT_EQ(block.DealStandardMessage(UM_KEYUP, key(27)), -1) << "no dialog, no cross-hair";

    // On a weekly chart the double click switches the cross-hair on instead,
    // and a second one switches it off.
    block.set_Period(PERIOD_WEEK);
    block.change_Stock(kGoods);
    ASSERT_TRUE(pane.window.repaint());
    const plat::Point weekly = block.bar_Point(position);
    block.DealStandardMessage(UM_LBUTTONDBLCLK, pointer(weekly.x, weekly.y));
    EXPECT_FALSE(hooks.minute_visible);
    EXPECT_TRUE(block.cross_hair_on);
    EXPECT_EQ(block.DealStandardMessage(UM_LBUTTONDBLCLK, pointer(weekly.x, weekly.y)), 0);
    EXPECT_FALSE(block.cross_hair_on);
    // A right release switches an active cross-hair off.
    block.switch_GraphInspect();
    ASSERT_TRUE(block.cross_hair_on);
    EXPECT_EQ(block.DealStandardMessage(UM_RBUTTONUP, pointer(mid.x, mid.y)), -1);
    EXPECT_FALSE(block.cross_hair_on);
}

TEST_F(KLinePaneTest, SubBlockCommandsMessagesAndKeys) {
    Pane pane;
    pane.create(1200, 700);
    CIndex_Block& vol = pane.vol;
    RecordedKlineHooks hooks;
    // Commands act and still answer -1; messages answer 0 whatever they are.
    EXPECT_EQ(vol.DealCommandMessage(45110), -1);
    EXPECT_TRUE(vol.cross_hair_on);
    EXPECT_EQ(vol.DealCommandMessage(45110), -1);
    EXPECT_FALSE(vol.cross_hair_on);
    for (int id : {45150, 45151, 45152}) EXPECT_EQ(vol.DealCommandMessage(id), -1);
    EXPECT_EQ(hooks.calls, (std::vector<std::wstring>{L"note VOL", L"params VOL", L"edit VOL"}));
    EXPECT_EQ(vol.DealCustomizedMessage(45999, 0, 0), 0);
    EXPECT_EQ(vol.DealCustomizedMessage(45422, 0, 0), 0);
    const std::wstring kdj = L"KDJ";
    EXPECT_EQ(vol.DealCustomizedMessage(45302, 0, reinterpret_cast<std::intptr_t>(kdj.c_str())), 0);
    EXPECT_EQ(vol.get_BlockName(), kdj);
    ASSERT_TRUE(pane.window.repaint());
    EXPECT_FALSE(vol.graph()->view()->get_Series().empty()) << "the new indicator is computed";

    // Keys: the cursor keys and 191 are taken, Delete never removes the only indicator.
    const struct {
        int key;
        int answer;
    } keys[] = {{35, 0}, {37, 0}, {40, 0}, {191, 0}, {46, 0}, {65, -1}};
    for (const auto& k : keys) EXPECT_EQ(vol.DealStandardMessage(UM_KEYDOWN, key(k.key)), k.answer) << k.key;
    EXPECT_TRUE(vol.key_held);
    EXPECT_EQ(vol.DealStandardMessage(UM_KEYUP, key(65)), -1);
    EXPECT_FALSE(vol.key_held);
    EXPECT_EQ(vol.get_BlockName(), kdj);

    // A right press in the block is taken only over a selected indicator.
    const plat::Rect r = vol.block_rect;
    const WINDOWS_MSG inside = pointer((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    EXPECT_EQ(vol.DealStandardMessage(UM_RBUTTONDOWN, inside), -1);
    vol.graph()->view()->selected = true;
    EXPECT_EQ(vol.DealStandardMessage(UM_RBUTTONDOWN, inside), 0);
    EXPECT_EQ(vol.DealStandardMessage(UM_RBUTTONDOWN, pointer(r.left - 5, r.top - 5)), -1);
}

TEST_F(KLinePaneTest, InstitutionIndicatorDrawsZeroLinesUntilItsDaysArriveThenFillsFromTheFirstDay) {
    Pane pane;
    pane.create(1200, 700);
    CK_Data* bars = pane.kline.main_graph()->data();
    ASSERT_EQ(bars->get_Period(), PERIOD_DAY);
    const auto fetched = bars->get_FetchData();
    ASSERT_TRUE(fetched);
    ASSERT_GT(fetched->items.size(), 20u);
    const int count = static_cast<int>(fetched->items.size());
    // Day records of the 10th-last, 9th-last and last bars' dates; day
    // records carry a date only.
    const auto day_of = [&](int bar) {
        return static_cast<std::int64_t>(fetched->items[static_cast<std::size_t>(bar)].time) / 1000000000;
    };
    struct Day {
        int bar;
        double buy, sell;
    };
    const std::vector<Day> days = {{count - 10, 1500000, 250000}, {count - 9, 0, 32768}, {count - 1, 4096, 8192}};
    // The records skip days, and one comes after the newest bar: each meets
    // the bar of its own date only.
    std::vector<stInstitutionFlow> records;
    for (const Day& d : days) records.push_back({day_of(d.bar) * 1000000000, d.buy, d.sell, false});
    records.push_back({(day_of(count - 1) + 1) * 1000000000, 777, 777, false});
    std::vector<int> kinds;
    set_FundFlowFactory([&](plat::Window*, std::uint32_t goods, int kind, int) {
        kinds.push_back(kind);
        return std::make_unique<ServedFundFlow>(goods, 5, records);
    });
    struct FactoryReset {
        ~FactoryReset() { set_FundFlowFactory(nullptr); }
    } factory_reset;
    CIndex_Block& vol = pane.vol;
    vol.set_StockId(kGoods);
    vol.change_Indicator(L"机构筹码");
    ASSERT_NE(vol.fund_Flow(), nullptr);
    EXPECT_EQ(kinds, std::vector<int>{1});
    CSelfGraph_Data* data = vol.get_Data();
    ASSERT_EQ(data->get_LineNames(), (std::vector<std::wstring>{L"机构买入", L"机构卖出", L"筹码净流入"}));
    const auto check = [&](const std::vector<Day>& expected, const char* when) {
        for (int line = 0; line < 3; ++line)
            for (int bar = 0; bar < count; ++bar) {
                double want = 0;
                for (const Day& e : expected)
                    if (e.bar == bar) want = line == 0 ? e.buy : line == 1 ? e.sell : e.buy - e.sell;
                ASSERT_EQ(data->get_Value(line, bar, L""), want) << when << " line " << line << " bar " << bar;
            }
    };
    check({}, "before the answer");
    EXPECT_EQ(vol.DealCustomizedMessage(45432, 4, 0), -1);
    check({}, "after another request's answer");
    EXPECT_EQ(vol.DealCustomizedMessage(45432, 5, 0), -1);
    check(days, "after the answer");
    ASSERT_TRUE(pane.window.repaint());
    EXPECT_FALSE(vol.graph()->view()->get_Series().empty());
}

TEST_F(KLinePaneTest, SubBlockKeepsItsOwnDrawnLinesPerGoodsAndIndicator) {
    auto& store = CDrawLineSerialize::instance();
    struct CleanSubLines {
        CDrawLineSerialize& store;
        void clear() {
            for (const char* name : {"VOL", "KDJ", "k_graph"})
                for (int goods : {kGoods, kGoods + 7}) store.set_serialize_data(goods, PERIOD_DAY, name, {});
        }
        ~CleanSubLines() { clear(); }
    } clean{store};
    clean.clear();
    Pane pane;
    pane.create(1200, 700);
    CIndex_Block& vol = pane.vol;
    // As the content does after making the block.
    vol.set_StockId(kGoods);
    EXPECT_TRUE(vol.line_manager().lines().empty());
    CLineData line;
    line.type = 1;
    line.line_width = 1;
    line.color = plat::rgb(255, 0, 255);
    line.points = {{40, 0, 0, 0}, {0, 0, 0, 0}};
    line.draw_state = 2;
    ASSERT_NE(vol.line_manager().add_Line(line), nullptr);
    ASSERT_TRUE(pane.window.repaint());
    ASSERT_EQ(vol.line_manager().lines().size(), 1u);

    // Another goods shows its own (no) lines, the K-line block's lines are not the sub-block's.
    vol.set_StockId(kGoods + 7);
    EXPECT_TRUE(vol.line_manager().lines().empty());
    vol.set_StockId(kGoods);
    EXPECT_EQ(vol.line_manager().lines().size(), 1u);
    EXPECT_TRUE(pane.kline.line_manager().lines().empty());
    // Each indicator keeps its own lines.
    const std::wstring kdj = L"KDJ", volume = L"VOL";
    vol.DealCustomizedMessage(45302, 0, reinterpret_cast<std::intptr_t>(kdj.c_str()));
    EXPECT_TRUE(vol.line_manager().lines().empty());
    vol.DealCustomizedMessage(45302, 0, reinterpret_cast<std::intptr_t>(volume.c_str()));
    EXPECT_EQ(vol.line_manager().lines().size(), 1u);

    // Anchors: a shown bar's position gives its time and the time gives the position back.
    CFeedport in, out, back;
    bool ok = false;
    in.x = 12;
    in.y = 3.5;
    vol.anchor_to_Time(in, out, ok);
    ASSERT_TRUE(ok);
    vol.time_to_Anchor(out, back, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(back.x, 12);
    in.x = 100000;  // beyond the held bars: no time
    vol.anchor_to_Time(in, out, ok);
    EXPECT_FALSE(ok);
}

TEST_F(KLinePaneTest, SubBlockRefreshWaitsForTheLineBeingDrawnAndFollowsFormulaChanges) {
    Pane pane;
    pane.create(1200, 700);
    CIndex_Block& macd = pane.macd;
    macd.line_manager().sig_DrawState(DRAW_STATE_BEGIN);
    ASSERT_TRUE(macd.is_Drawing());
    const struct {
        bool cross_hair, key_held;
        int code, pending;
    } cases[] = {
        {true, true, 5, -1},   // a key moving the cross-hair rebuilds nothing
        {true, false, 5, 5},   // without a key held the same code counts
        {false, true, 5, 5},
        {false, false, 3, 3},
    };
    for (const auto& c : cases) {
        macd.line_manager().sig_DrawState(DRAW_STATE_END);
        macd.line_manager().sig_DrawState(DRAW_STATE_BEGIN);
        macd.cross_hair_on = c.cross_hair;
        macd.key_held = c.key_held;
        macd.refresh_Block(c.code);
        EXPECT_EQ(macd.pending_Update(), c.pending) << c.code << c.cross_hair << c.key_held;
    }
    macd.line_manager().sig_DrawState(DRAW_STATE_END);
    EXPECT_FALSE(macd.is_Drawing());
    EXPECT_EQ(macd.pending_Update(), -1) << "applied once when the line is complete";

    // Renaming reaches only the block showing the old name; an update of another name is ignored.
    macd.rename_Formula(L"KDJ", L"RSI");
    EXPECT_EQ(macd.get_BlockName(), L"MACD");
    macd.rename_Formula(L"MACD", L"");
    EXPECT_EQ(macd.get_BlockName(), L"MACD");
    macd.rename_Formula(L"MACD", L"RSI");
    EXPECT_EQ(macd.get_BlockName(), L"RSI");
    macd.update_Formula(L"RSI");
    ASSERT_TRUE(pane.window.repaint());
    EXPECT_FALSE(macd.graph()->view()->get_Series().empty()) << "the renamed indicator is computed";
    EXPECT_EQ(macd.value_axis()->get_Ticks().empty(), false);
}

TEST_F(KLinePaneTest, PulledBarsMoveTheCrossHairAndArrivalsRecomputeIndicatorsReadingThatGoods) {
    Pane pane;
    pane.create(1200, 700);
    CK_Block& block = pane.kline;
    CK_Data* bars = block.main_graph()->data();
    const std::intptr_t ours = (static_cast<std::intptr_t>(PERIOD_DAY) << 16) | (kGoods & 0xFFFF);
    for (int i = 0; i < 4; ++i) block.DealStandardMessage(UM_KEYDOWN, key(37));
    ASSERT_TRUE(block.cross_hair_on);
    ASSERT_EQ(bars->get_CursorPos(), 126);
    // The cross-hair stands away from its bar: a push leaves it, pulled bars bring it back.
    const plat::Point away = block.bar_Point(10);
    block.inspect()->set_Point(away.x, away.y);
    block.DealCustomizedMessage(UM_KDATACOMING, kArrivalPushed, ours);
    EXPECT_EQ(block.inspect()->cursor_point(), away);
    block.DealCustomizedMessage(UM_KDATACOMING, kArrivalPulled, ours);
    ASSERT_TRUE(bars->get_FetchRequest().older);
    EXPECT_EQ(block.inspect()->cursor_point(), block.bar_Point(bars->get_CursorPos()));
    block.switch_GraphInspect();

    // An indicator reading other goods recomputes when that goods' bars arrive.
    ASSERT_EQ(block.indicators().size(), 1u);
    CSelfGraph_Data* average = block.indicators()[0]->data();
    int computed = 0;
    boost::signals2::scoped_connection counting = average->connect_TypeSignal([&computed](int) { ++computed; });
    const std::uint32_t read = kGoods + 1;
    const struct {
        std::uint32_t goods;
        int period;
        bool recomputes;
    } cases[] = {
        {read, PERIOD_DAY, true},
        {read + 0x10000, PERIOD_DAY, true},  // the same low 16 bits: a clash costs a refresh
        {read + 1, PERIOD_DAY, false},
        {read, PERIOD_WEEK, false},
    };
    for (const auto& c : cases) {
        average->get_refCommodity() = {{read, static_cast<int>(PERIOD_DAY)}};
        computed = 0;
        const std::intptr_t arrival = (static_cast<std::intptr_t>(c.period) << 16) | (c.goods & 0xFFFF);
        EXPECT_EQ(block.DealCustomizedMessage(UM_KDATACOMING, kArrivalPushed, arrival), -1);
        EXPECT_EQ(computed > 0, c.recomputes) << c.goods << " " << c.period;
    }
    // While a line is being drawn the recomputation waits.
    average->get_refCommodity() = {{read, static_cast<int>(PERIOD_DAY)}};
    block.line_manager().sig_DrawState(DRAW_STATE_BEGIN);
    computed = 0;
    block.DealCustomizedMessage(UM_KDATACOMING, kArrivalPushed, (static_cast<std::intptr_t>(PERIOD_DAY) << 16) | (read & 0xFFFF));
    EXPECT_EQ(computed, 0);
    EXPECT_TRUE(block.update_pending);
    block.line_manager().sig_DrawState(DRAW_STATE_END);
}

TEST_F(KLinePaneTest, AClickOnALegendTitleSelectsThatIndicator) {
    Pane pane;
    pane.create(1200, 700);
    CK_Block& block = pane.kline;
    ASSERT_TRUE(pane.window.repaint());
    const auto& items = block.legend()->items();
    ASSERT_EQ(items.size(), 1u);
    auto title_of = [](const CLegend_View& view) {
        const plat::Rect r = view.rect;
        return pointer(std::min(r.left, r.right) + 4, (r.top + r.bottom) / 2);
    };
    // The candles were selected; the average's title moves the selection to it.
    block.main_graph()->view()->selected = true;
    EXPECT_EQ(block.DealStandardMessage(UM_LBUTTONUP, title_of(*items[0].second)), -1);
    EXPECT_EQ(block.selected_Indicator(), L"MA");
    EXPECT_FALSE(block.main_graph()->view()->selected);
    // Away from the titles the selection stays as it was.
    block.indicators()[0]->view()->selected = false;
    const plat::Rect chart = block.inner_rect;
    block.DealStandardMessage(UM_LBUTTONUP, pointer(chart.right - 30, chart.bottom - 10));
    EXPECT_EQ(block.selected_Indicator(), L"");

    // The sub-block's title selects its indicator and takes the click.
    CIndex_Block& vol = pane.vol;
    ASSERT_NE(vol.graph()->legend(), nullptr);
    ASSERT_NE(vol.graph()->legend()->shown_View(), nullptr);
    EXPECT_EQ(vol.DealStandardMessage(UM_LBUTTONUP, title_of(*vol.graph()->legend()->shown_View())), 0);
    EXPECT_TRUE(vol.graph()->view()->selected);
    const plat::Rect sub = vol.graph_rect;
    vol.graph()->view()->selected = false;
    EXPECT_EQ(vol.DealStandardMessage(UM_LBUTTONUP, pointer(sub.right - 30, sub.bottom - 5)), -1);
    EXPECT_FALSE(vol.graph()->view()->selected);
}

}  // namespace
