#include "index_block.h"

#include "axis_draw.h"
#include "graph_setting.h"
#include "self_graph_data.h"
#include "theme.h"

CIndex_Block::CIndex_Block() = default;

CIndex_Block::~CIndex_Block() {
    axis_.reset();
    graph_.reset();
}

void CIndex_Block::create_Graph(plat::Window* host, CK_Data* source, const std::wstring& name) {
    CBasic_Block::Create(host);
    graph_ = std::make_unique<CSelf_GraphCore>();
    graph_->create(host, source);
    graph_->set_Formula(name, L"");
    axis_ = std::make_unique<CY_SelfCoordinate<CSelfGraph_Data>>(host, graph_->data());
    axis_->set_IndexName(name);
    axis_->grid = grid;
}

std::wstring CIndex_Block::get_BlockName() const { return graph_ ? graph_->data()->get_IndexName() : L""; }

void CIndex_Block::set_Rect(const plat::Rect& r) {
    CBasic_Block::set_Rect(r);
    set_GraphRect(r.left, r.top, r.right, r.bottom);
    if (graph_) graph_->set_Rect(graph_rect);
    const auto& settings = CGraphSetting::instance();
    if (axis_ && settings.value_axis_shown) {
        axis_->state.side = settings.axis_placement;
        axis_->set_Rect(graph_rect);
    }
}

void CIndex_Block::update_Graphs() {
    if (!graph_) return;
    graph_->update_Range();
    double high = 0, low = 0;
    graph_->get_Range(high, low);
    if (stAxisScale* scale = graph_->scale()) {
        scale->shown_high = high;
        scale->shown_low = low;
    }
}

void CIndex_Block::Paint(plat::Canvas& dc, const plat::Rect& update) {
    if (block_rect.intersect(update).isEmpty() || !graph_) return;
    const stAxisScale* scale = graph_->scale();
    if (axis_ && CGraphSetting::instance().value_axis_shown) {
        axis_->set_Range(scale->shown_high, scale->shown_low);
        axis_->Paint(update, dc);
        axis_->draw_GridDots(dc);
    }
    graph_->draw_Graph(update, dc);
    if (graph_->legend()) graph_->legend()->Paint(dc, update);
    draw_GraphFrame(dc, IGetColor(L"BianKuangYanSe"), graph_rect.left, graph_rect.top, graph_rect.right,
                    graph_rect.bottom);
}
