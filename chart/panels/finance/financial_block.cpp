/*
 * Hosts one finance graph as a pane of the K-line chart and connects its data object, its view and
 * the window. Giving the block its goods starts a fetch; the answer comes back as a window
 * message, which DealCustomizedMessage passes to the data, whose load signal then makes the block
 * repaint. Switching the graph name builds a new data and view pair and repeats the fetch.
 */
#include "financial_block.h"

#include "chart_messages.h"
#include "financial_analysis_view.h"
#include "financial_data.h"
#include "holder_analysis_view.h"
#include "k_content.h"
#include "panel_codes.h"
#include "qvcontent.h"
#include "ui/canvas.h"
#include "ui/theme.h"
#include "ui/window.h"

// The view is given a plain pointer to the data, so the data must be made first and released last.
stFinanceGraph::stFinanceGraph(plat::Window* host, CGraphBasicData* source, const std::wstring& name)
    : data(std::make_unique<CFinancial_Data>(host, source)) {
    if (name == kControlStockGraph)
        view = std::make_unique<CHolderAnalysis_View>(data.get());
    else
        view = std::make_unique<CFinancialAnalysis_View>(data.get());
}

stFinanceGraph::~stFinanceGraph() {
    view.reset();  // disconnects from the data first
    data.reset();
}

void stFinanceGraph::set_StockId(int id) {
    stock_id = id;
    data->set_StockId(static_cast<std::uint32_t>(id), 0);
}

void stFinanceGraph::set_Rect(const plat::Rect& r) {
    rect = r;
    view->set_Rect(r.left, r.top, r.right, r.bottom);
}

CFinancial_Block::CFinancial_Block() = default;

CFinancial_Block::~CFinancial_Block() {
    load_connection_.disconnect();
    graph_.reset();
}

void CFinancial_Block::create_Graph(plat::Window* host, CGraphBasicData* source, const std::wstring& name) {
    if (host == nullptr) return;
    Create(host);
    source_ = source;
    build_Graph(name);
}

void CFinancial_Block::build_Graph(const std::wstring& name) {
    name_ = name;
    graph_ = std::make_unique<stFinanceGraph>(host_, source_, name);
    // After the view's own connection: the view updates, then the block repaints.
    load_connection_ = graph_->data->connect_LoadSignal([this](bool reload) { on_DataLoaded(reload); });
}

void CFinancial_Block::change_Graph(const std::wstring& name) {
    if (name == name_ || host_ == nullptr) return;
    const plat::Rect kept = graph_ ? graph_->rect : plat::Rect{};
    // The block's slot on the old data goes first, then the old graph. The new graph starts with
    // an empty rectangle, so it gets the kept one before set_StockId requests its document.
    load_connection_.disconnect();
    graph_.reset();
    build_Graph(name);
    graph_->set_Rect(kept);
    set_StockId(stock_id);
}

void CFinancial_Block::on_DataLoaded(bool) {
    if (host_ != nullptr) host_->invalidate(block_rect);
}

bool CFinancial_Block::fetch() {
    if (!graph_) return false;
    return graph_->data->fetch_Data(name_ == kControlStockGraph ? kFinanceHolders : kFinanceReports);
}

void CFinancial_Block::Paint(plat::Canvas& dc, const plat::Rect& update) {
    if (!graph_ || block_rect.intersect(update).isEmpty()) return;
    graph_->view->draw_View(&dc);
    draw_CloseButton(dc);
    const plat::Rect& g = graph_->rect;
    dc.save();
    dc.setPen({plat::PenStyle::Solid, 0, IGetColor(L"BianKuangYanSe")});
    dc.setRop2(plat::Rop2::CopyPen);
    dc.line(g.left, g.top, g.right, g.top);
    dc.line(g.left, g.top, g.left, g.bottom);
    // right and bottom lie just outside the rectangle, so the last column and row are one less:
    // with right at 100 this line is at x 99.
    dc.line(g.right - 1, g.top, g.right - 1, g.bottom);
    dc.line(g.left, g.bottom - 1, g.right, g.bottom - 1);
    dc.restore();
}

void CFinancial_Block::set_Rect(const plat::Rect& rect) {
    set_GraphRect(rect.left, rect.top, rect.right, rect.bottom);
    if (graph_) graph_->set_Rect(graph_rect);
    CBasic_Block::set_Rect(rect);
}

int CFinancial_Block::DealCustomizedMessage(int message, std::intptr_t wparam, std::intptr_t) {
    // wparam is the request id sent by post_Arrival; take_Arrival ignores it unless it belongs to
    // the latest request.
    if (message == UM_BREAKEVENDATACOMING && graph_) graph_->data->take_Arrival(wparam);
    return 0;
}

int CFinancial_Block::DealStandardMessage(int code, const WINDOWS_MSG& msg) {
    if (code != UM_MOUSEMOVE) return -1;
    return track_CloseButton(msg.x, msg.y) ? 1 : -1;
}

void CFinancial_Block::set_StockId(int id) {
    if (id == 0 || !graph_) return;
    // The graph must have the id before fetch runs. The document's address is built from the goods
    // of the K-line data, so the source must already be set to them.
    graph_->set_StockId(id);
    stock_id = id;
    fetch();
}

void register_FinancialPanes() {
    KAnalysisPaneMaker maker;
    maker.create = [](plat::Window* host, CK_Data* data, const std::wstring& view) -> std::unique_ptr<CBasic_Block> {
        if (host == nullptr) return nullptr;
        auto block = std::make_unique<CFinancial_Block>();
        block->create_Graph(host, data, view);
        return block;
    };
    maker.switch_View = [](CBasic_Block& pane, const std::wstring& view) {
        // A pane of another class is left as it is.
        if (auto* block = dynamic_cast<CFinancial_Block*>(&pane)) block->change_Graph(view);
    };
    register_KAnalysisPaneMaker("CFinancial_Block", std::move(maker));
}
