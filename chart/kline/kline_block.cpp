#include "kline_block.h"

#include <algorithm>

#include "axis_draw.h"
#include "chart_messages.h"
#include "graph_setting.h"
#include "k_data.h"
#include "quantcore/store/formula_tree.h"
#include "self_graph_data.h"
#include "theme.h"
#include "ui/window.h"

CK_Block::CK_Block() = default;

CK_Block::~CK_Block() {
    // Indicators read the main data; they go first.
    indicators_.clear();
    legend_.reset();
    axis_.reset();
    main_.reset();
}

void CK_Block::create_Graphs(plat::Window* host, const std::wstring& index_m) {
    CBasic_Block::Create(host);
    main_ = std::make_unique<CK_GraphCore>();
    main_->create(host);
    if (main_->data()) main_->data()->set_ShowCount(internd_count);
    legend_ = std::make_unique<CGraphLegendControlBase>(host, true);
    std::size_t start = 0;
    while (start < index_m.size()) {
        const std::size_t comma = index_m.find(L',', start);
        const std::wstring name = index_m.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start);
        if (!name.empty()) add_Indicator(name);
        if (comma == std::wstring::npos) break;
        start = comma + 1;
    }
    if (main_->data()) {
        axis_ = std::make_unique<CY_Coordinate<CK_Data>>(host, main_->data());
        axis_->grid = grid;
    }
}

void CK_Block::add_Indicator(const std::wstring& name) {
    if (CFormulaTree::instance()->GetFoumulaByName(name) == nullptr || !main_->data()) return;
    auto graph = std::make_unique<CSelf_GraphCore>();
    graph->create(host_, main_->data());
    graph->set_Formula(name, L"");
    // The indicator keeps filling its legend item; the block lays it out.
    legend_->add_View(true, graph->legend()->release_View());
    indicators_.push_back(std::move(graph));
}

std::wstring CK_Block::get_IndexM() const {
    std::wstring names;
    for (const auto& g : indicators_) names += std::wstring(g->data()->get_IndexName()) + L",";
    return names;
}

void CK_Block::set_Rect(const plat::Rect& r) {
    const auto& settings = CGraphSetting::instance();
    const int w = settings.get_AxisTextWidth(host_, 0);
    inner_rect = r;
    switch (settings.axis_placement) {
    case 0:
        inner_rect.left += w;
        break;
    case 1:
        inner_rect.right -= w;
        break;
    case 2:
        inner_rect.left += w;
        inner_rect.right -= w;
        break;
    default:
        break;
    }
    if (main_) main_->set_Rect(inner_rect);
    if (axis_ && settings.value_axis_shown) {
        axis_->state.side = settings.axis_placement;
        axis_->set_Rect(inner_rect);
    }
    for (auto& g : indicators_) g->set_Rect(inner_rect);
    if (legend_) legend_->set_Rect(inner_rect);
    CBasic_Block::set_Rect(r);
    set_GraphRect(r.left, r.top, r.right, r.bottom);
}

void CK_Block::update_Graphs() {
    for (auto& g : indicators_) g->update_Range();
    update_Ranges();
}

void CK_Block::update_Ranges() {
    if (!main_) return;
    double high = kEmptyDouble, low = kEmptyDouble;
    main_->get_Range(high, low);
    if (!follow_k) {
        for (auto& g : indicators_) {
            double h = 0, l = 0;
            g->get_Range(h, l);
            if (is_EmptyValue(h) || is_EmptyValue(l)) continue;
            high = is_EmptyValue(high) ? h : std::max(high, h);
            low = is_EmptyValue(low) ? l : std::min(low, l);
        }
    }
    if (stAxisScale* scale = main_->scale()) {
        scale->shown_high = high;
        scale->shown_low = low;
    }
    if (main_->view()) {
        main_->view()->set_Range(high, low);
        main_->view()->set_Dirty();
    }
    for (auto& g : indicators_) {
        if (stAxisScale* scale = g->scale()) {
            scale->shown_high = high;
            scale->shown_low = low;
        }
        if (g->view()) g->view()->set_Dirty();
    }
}

void CK_Block::Paint(plat::Canvas& dc, const plat::Rect& update) {
    if (block_rect.intersect(update).isEmpty() || !main_) return;
    const auto& settings = CGraphSetting::instance();
    if (axis_ && settings.value_axis_shown) {
        const stAxisScale* scale = main_->scale();
        axis_->set_Range(scale ? scale->shown_high : 0, scale ? scale->shown_low : 0);
        axis_->Paint(update, dc);
        axis_->draw_GridDots(dc);
    }
    for (auto& g : indicators_) g->update_Cursor();
    if (legend_) legend_->Paint(dc, update);
    main_->Paint(update, dc);
    for (auto& g : indicators_) g->draw_Graph(update, dc);
    const plat::Rect& r = main_->rect();
    draw_GraphFrame(dc, IGetColor(L"BianKuangYanSe"), r.left, r.top, r.right, r.bottom);
}

void CK_Block::change_Stock(int id) {
    if (!main_) return;
    if (main_->data()) main_->data()->set_ShowCount(internd_count);
    main_->set_Goods(static_cast<std::uint32_t>(id));
    stock_id = id;
    // The first load of a new subscription; arrivals then refresh with push.
    main_->refresh(false);
    for (auto& g : indicators_) g->set_Goods(id);
    update_Graphs();
    if (host_ != nullptr) host_->invalidate(block_rect);
    stock_id = id;
}

void CK_Block::set_Period(eTimePeriod_T period) {
    period_ = period;
    if (!main_) return;
    if (main_->data()) main_->data()->set_ShowCount(internd_count);
    main_->set_Period(period);
    update_Ranges();
}

int CK_Block::DealCustomizedMessage(int message, std::intptr_t wparam, std::intptr_t lparam) {
    if (message != static_cast<int>(UM_KDATACOMING) || !main_) return -1;
    // Ids travel on their low 16 bits; a clash with another goods only costs a refresh.
    if ((static_cast<std::uint32_t>(lparam) & 0xFFFF) != (static_cast<std::uint32_t>(stock_id) & 0xFFFF)) return -1;
    if (wparam == kMineTextArrived) {
        if (host_ != nullptr) host_->invalidate(block_rect);
        return 0;
    }
    main_->take_Data(static_cast<int>(wparam));
    update_Graphs();
    if (host_ != nullptr) host_->invalidate(block_rect);
    return 0;
}
