// The K-line block's overlays: goods drawn over the main graph, the signal
// area, the pro-sticks and rating graphs, the kinko-hyo indicator and
// whether the candles show under them.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>

#include "axis_draw.h"
#include "chart/chart_ids.h"
#include "chart/drawtools/draw_line_tools.h"
#include "chart/drawtools/draw_line_ui.h"
#include "chart_content_data.h"
#include "chart_messages.h"
#include "datahelpers/qvtime.h"
#include "explain_dialog.h"
#include "graph_setting.h"
#include "info_mine.h"
#include "k_data.h"
#include "kline_block.h"
#include "kline_block_hooks.h"
#include "kline_block_parts.h"
#include "panel_codes.h"
#include "pro_sticks_data.h"
#include "quantcore/data/cloud/cloud_index_group_mgr.h"
#include "quantcore/store/favorite_formula.h"
#include "quantcore/store/formula.h"
#include "quantcore/store/formula_tree.h"
#include "qvcontent.h"
#include "qvutility.h"
#include "self_graph_data.h"
#include "signal_area.h"
#include "theme.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "ui/window.h"

namespace {

// Adds and removes what is drawn together with the bars: up to three overlaid goods, the signal
// area, the pro-sticks, the rating graph and the kinko-hyo indicator. Overlays put the axis on
// percent, and removing the last one puts it back to linear. The kinko-hyo graph reads the
// pro-sticks data, so it can be created only after pro_ and must be deleted before it. Whether the
// candles show is worked out afresh by set_KLineVisible from pro_ and the indicators.
constexpr int kCmdUnadjusted = chart::kCmdDividedNone;

}  // namespace

namespace {

// Whether a main-graph indicator hides the candles: an indicator whose
// record carries the main-chart flag stands in for them.
bool indicator_HidesCandles(const CSelf_GraphCore& graph) {
    // The cast gives null both when no formula is found and when the formula is of another class;
    // either way the candles stay.
    const auto* indicator = dynamic_cast<const CIndicator*>(find_Formula(graph.data()->get_IndexName(), *graph.data()));
    return indicator != nullptr && indicator->type() == FORMULA_INDICATOR && indicator->m_nMainChart != 0;
}

}  // namespace

// The colour goes by place in the list, not by goods: the first overlay takes the colour numbered
// 1. Any change to the list therefore needs this call again.
void CK_Block::colour_Overlays() {
    for (std::size_t i = 0; i < overlays_.size(); ++i)
        if (auto* view = overlays_[i]->view())
            view->override_colour = IGetColor(L"DieJiaShangPinYanSe" + std::to_wstring(i + 1));
}

bool CK_Block::add_ModalStock(int id) {
    // Refuses id 0 and a fourth overlay; the loop below refuses goods that are already overlaid.
    if (!main_ || !main_->data() || id == 0 || overlays_.size() >= 3) return false;
    for (const auto& o : overlays_)
        if (o->data()->get_StockId() == static_cast<std::uint32_t>(id)) return false;
    auto graph = std::make_unique<CK_GraphCore>();
    graph->create_Overlay(host_, main_->kind(), main_->data());
    if (!graph->data()) return false;
    graph->set_InspectRows(&inspect_rows_);
    // The overlay takes the main graph's bar count and period so that both show the same kind of
    // range; its goods and period are set before take_Data is called.
    graph->data()->set_ShowCount(main_->data()->get_ShowCount());
    graph->data()->set_NoMine(true);  // the data of an overlay takes no selection and no mine
    graph->set_Goods(static_cast<std::uint32_t>(id));
    graph->set_Period(main_->data()->get_Period());
    graph->set_Rect(inner_rect);
    graph->take_Data(kArrivalReload);
    overlays_.push_back(std::move(graph));
    colour_Overlays();
    if (axis_ && axis_->state.mode == kAxisLog) {
        if (main_->view()) main_->view()->axis_kind = kAxisPercent;
        for (auto& g : indicators_) g->view()->axis_kind = kAxisPercent;
    }
    // Overlays are scaled by their rise and fall against their own base price, so the axis reads
    // in percent.
    if (axis_) axis_->state.mode = kAxisPercent;
    update_Ranges();
    if (host_ != nullptr) host_->invalidate(block_rect);
    return true;
}

bool CK_Block::delete_ModalStock(int id) {
    for (auto it = overlays_.begin(); it != overlays_.end(); ++it) {
        if ((*it)->data()->get_StockId() != static_cast<std::uint32_t>(id)) continue;
        // Erasing ends the use of the iterator, so the method returns from this pass instead of
        // going on with the loop.
        overlays_.erase(it);
        update_Ranges();
        // The overlays behind the erased one move up: when the first of three goes, the second
        // takes colour 1.
        colour_Overlays();
        if (overlays_.empty()) set_AxisKind(kAxisLinear);
        if (host_ != nullptr) host_->invalidate(block_rect);
        return true;
    }
    return false;
}

// Answers true even when there was no overlay to remove.
bool CK_Block::delete_ModalStocks() {
    overlays_.clear();
    update_Ranges();
    set_AxisKind(kAxisLinear);
    if (host_ != nullptr) host_->invalidate(block_rect);
    return true;
}

std::uint32_t CK_Block::delete_SelectedModalStock() {
    for (const auto& o : overlays_) {
        if (!o->view() || !o->view()->selected) continue;
        // The id is copied first because the deletion destroys the graph that o refers to;
        // returning at once also keeps the loop off the changed list.
        const std::uint32_t id = o->data()->get_StockId();
        delete_ModalStock(static_cast<int>(id));
        return id;
    }
    return 0;
}

void CK_Block::select_ModalStock(std::uint32_t id) {
    // An id that is not overlaid leaves the present selection as it is.
    if (get_ModalIndex(id) < 0) return;
    if (main_->view()) main_->view()->selected = false;
    if (large_Graph() == 1)
        for (auto& g : indicators_)
            if (g->view()) g->view()->selected = false;
    for (auto& o : overlays_)
        if (o->view()) o->view()->selected = o->data()->get_StockId() == id;
    if (host_ != nullptr) host_->invalidate(block_rect);
}

int CK_Block::get_ModalIndex(std::uint32_t id) const {
    for (std::size_t i = 0; i < overlays_.size(); ++i)
        if (overlays_[i]->data()->get_StockId() == id) return static_cast<int>(i);
    return -1;
}

// The name is left untouched when the id is not among the overlays, so the caller's own value
// stays.
void CK_Block::get_ModalName(std::uint32_t id, std::wstring& name) const {
    const int i = get_ModalIndex(id);
    if (i >= 0) name = overlays_[static_cast<std::size_t>(i)]->data()->get_StockName();
}

std::vector<int> CK_Block::get_ModalDataList() const {
    std::vector<int> ids;
    for (const auto& o : overlays_) ids.push_back(static_cast<int>(o->data()->get_StockId()));
    return ids;
}

void CK_Block::toggle_SignalArea() {
    if (signal_area_) {
        signal_area_.reset();
    } else {
        signal_area_ = std::make_unique<CSignal_Area>();
        signal_area_->assign_Graphs(indicators_);
    }
    CGraphSetting::instance().signal_area_shown = signal_area_ != nullptr;
    // The layout runs again because the signal area takes 20 pixels from the bottom of the graphs,
    // or gives them back. An empty rectangle means there is nothing to lay out yet.
    if (!block_rect.isEmpty()) set_Rect(block_rect);
    refresh_After_Change();
}

bool CK_Block::create_ProSticks() {
    CK_Data* data = main_ ? main_->data() : nullptr;
    // Only one pro-sticks graph can exist, and only on the day period.
    if (pro_ || data == nullptr || period_ != PERIOD_DAY) return false;
    // The series is of unadjusted prices: the content switches to them.
    if (host_ != nullptr) plat::post(host_->handle(), plat::WM_COMMAND, kCmdUnadjusted, 0);
    pro_ = std::make_unique<CProSticks_Graph>();
    pro_->create(host_, data);
    if (!pro_->data()) {
        pro_.reset();
        return false;
    }
    pro_->data()->set_ShowCount(data->get_ShowCount());
    pro_->data()->set_Period(period_);
    pro_->data()->set_StockId(static_cast<std::uint32_t>(stock_id), 0);
    pro_->scale()->price_decimals = data->get_PriceDigits();
    pro_->update_Range();
    legend_->add_View(true, pro_->legend()->release_View());
    // Must follow the creation of pro_, whose presence alone hides the candles.
    set_KLineVisible();
    if (!block_rect.isEmpty()) set_Rect(block_rect);
    if (host_ != nullptr) host_->invalidate(block_rect);
    return true;
}

// Removing always succeeds. Adding fails, with nothing changed, when no maker is set, the period
// is not the day, or the maker returns nothing.
bool CK_Block::toggle_RatingGraph() {
    if (rating_) {
        rating_.reset();
    } else {
        const auto& make = kline_BlockHooks().create_RatingGraph;
        if (!make || period_ != PERIOD_DAY) return false;
        rating_ = make(*this);
        if (!rating_) return false;
        if (main_) rating_->set_Rect(main_->rect());
    }
    if (host_ != nullptr) host_->invalidate(block_rect);
    return true;
}

bool CK_Block::delete_ProSticks() {
    if (!pro_) return false;
    // The Ichimoku chart reads the pro-sticks series: it goes first.
    if (find_KinkoHyo() != nullptr) delete_Indicator(kKinkoHyoName);
    // The legend gives up its view while the pro-sticks graph still exists; the candles are
    // reconsidered further down, once pro_ is empty.
    legend_->remove_View(L"乾坤烛");
    legend_->set_Rect(main_->rect());
    pro_.reset();
    if (!block_rect.isEmpty()) set_Rect(block_rect);
    set_KLineVisible();
    if (host_ != nullptr) host_->invalidate(block_rect);
    return true;
}

bool CK_Block::create_KinkoHyo() {
    if (!pro_ || !main_ || find_KinkoHyo() != nullptr) return false;
    auto graph = std::make_unique<CSelf_GraphCore>();
    graph->create_KinkoHyo(host_, pro_->data());
    graph->set_Formula(kKinkoHyoName, L"");
    graph->set_Goods(stock_id);
    if (graph->view() && axis_) graph->view()->axis_kind = axis_->state.mode;
    graph->update_Range();
    const std::wstring technical = get_IndexName(0);
    // The kinko-hyo graph replaces the indicator found at index 0, which is deleted before the new
    // one joins the list.
    if (!technical.empty()) delete_Indicator(technical);
    legend_->add_View(true, graph->legend()->release_View());
    graph->set_Rect(pro_->rect());
    // The graph is handed to the list here, so the local pointer is empty afterwards and
    // everything that needs it comes before.
    indicators_.push_back(std::move(graph));
    legend_->set_Rect(pro_->rect());
    // The signal area is given the list again because its members have changed.
    if (signal_area_) signal_area_->assign_Graphs(indicators_);
    set_KLineVisible();
    update_Ranges();
    if (host_ != nullptr) host_->invalidate(block_rect);
    return true;
}

CSelf_GraphCore* CK_Block::find_KinkoHyo() const {
    for (const auto& g : indicators_)
        if (g->data()->get_IndexName() == std::wstring_view(kKinkoHyoName)) return g.get();
    return nullptr;
}

void CK_Block::set_KLineVisible() {
    if (!main_ || !main_->view()) return;
    bool hide = pro_ != nullptr;
    // One indicator is enough to hide the candles; once hide is true, the formula lookup is
    // skipped for the rest.
    for (const auto& g : indicators_) hide = hide || indicator_HidesCandles(*g);
    main_->view()->visible = !hide;
    main_->view()->set_Dirty();
}
