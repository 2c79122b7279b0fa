#include "index_block.h"

#include "axis_draw.h"
#include "graph_setting.h"
#include "kline_block_hooks.h"
#include "panel_codes.h"
#include "qvcontent.h"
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

namespace {

constexpr int kIndexCmdInspect = 45110;
constexpr int kIndexCmdNote = 45150;
constexpr int kIndexCmdEdit = 45152;
constexpr int kIndexCmdFavorite = 45258;
constexpr int kIndexMsgChangeName = 45302;
constexpr int kIndexMsgKData = 45422;
constexpr int kIndexVkEnd = 35, kIndexVkDown = 40, kIndexVkDelete = 46, kIndexVkSlash = 191;

}  // namespace

int CIndex_Block::DealCommandMessage(int id) {
    if (!graph_) return -1;
    const std::wstring name = graph_->data()->get_IndexName();
    if (id == kIndexCmdInspect) {
        cross_hair_on = !cross_hair_on;
        graph_->update_Cursor();
        if (host_ != nullptr) host_->invalidate(block_rect);
    } else if (id >= kIndexCmdNote && id <= kIndexCmdEdit) {
        run_FormulaDialog(id, name);
    } else if (id == kIndexCmdFavorite) {
        toggle_FavoriteFormula(name);
    }
    return -1;
}

void CIndex_Block::change_Indicator(const std::wstring& name) {
    if (!graph_) return;
    graph_->set_Formula(name, L"");
    update_Graphs();
    if (axis_) axis_->set_IndexName(name);
    if (!graph_rect.isEmpty()) graph_->set_Rect(graph_rect);
    if (host_ != nullptr) host_->invalidate(block_rect);
}

int CIndex_Block::DealCustomizedMessage(int message, std::intptr_t, std::intptr_t lparam) {
    if (!graph_) return 0;
    if (message == kIndexMsgChangeName) {
        const auto* name = reinterpret_cast<const wchar_t*>(lparam);
        if (name != nullptr && *name != L'\0') change_Indicator(name);
    } else if (message == kIndexMsgKData) {
        update_Graphs();
        if (host_ != nullptr) host_->invalidate(block_rect);
    }
    return 0;
}

bool CIndex_Block::on_MouseMove(int x, int y) {
    if (cross_hair_on) {
        graph_->update_Cursor();
        if (host_ != nullptr && graph_->legend()) host_->invalidate(graph_->legend()->get_Rect());
        return true;
    }
    if (graph_->legend() && graph_->legend()->on_MouseMove(x, y)) return true;
    return graph_->on_MouseMove(x, y);
}

void CIndex_Block::hide_Tips() {
    if (graph_) graph_->hide_Tip();
}

bool CIndex_Block::on_KeyDown(int key) {
    if (key >= kIndexVkEnd && key <= kIndexVkDown) {
        // The cursor is the K-line block's; the indicator follows it.
        graph_->update_Cursor();
        if (host_ != nullptr && graph_->legend()) host_->invalidate(graph_->legend()->get_Rect());
        return true;
    }
    // The block holds one indicator, which Delete never removes.
    return key == kIndexVkDelete || key == kIndexVkSlash;
}

int CIndex_Block::DealStandardMessage(int id, const WINDOWS_MSG& msg) {
    if (!graph_) return -1;
    const plat::Point at{msg.x, msg.y};
    switch (id) {
    case UM_LBUTTONUP:
        graph_->update_Cursor();
        return -1;
    case UM_RBUTTONDOWN:
        return block_rect.contains(at) && graph_->view() && graph_->view()->selected ? 0 : -1;
    case UM_MOUSEMOVE:
        if (axis_) axis_->on_MouseMove(msg.x, msg.y);
        return on_MouseMove(msg.x, msg.y) ? 0 : -1;
    case UM_KEYDOWN:
        key_held = true;
        return on_KeyDown(msg.nChar) ? 0 : -1;
    case UM_KEYUP:
        key_held = false;
        return -1;
    case UM_MOUSELEAVE:
        graph_->hide_Tip();
        if (graph_->legend()) graph_->legend()->on_MouseLeave();
        return -1;
    default:
        return -1;
    }
}
