// The multi-stock grid: its page of charts, building and rebuilding the
// grid, and handing the block's commodities to the cells. Input, menu,
// paging and the custom-block edits are in mult_stock_input.cpp.
#include "mult_stock_content.h"

#include <algorithm>
#include <cmath>

#include "chart_data_api.h"
#include "chart_makers.h"
#include "panelmanager/qvnodepanel.h"
#include "small_helpers.h"
#include "ui/window.h"

IMPLEMENT_QV_CONTENT(CQvMultStock_Content, QvContent)

CQvMultStock_Content::CQvMultStock_Content() : props_(std::make_unique<CMultStock_SerializeData>()) {
    contentType = 13;
}

CQvMultStock_Content::~CQvMultStock_Content() {
    // empties_ points at charts the panel owns, so it is emptied before they go.
    empties_.clear();
    panel_.reset();
}

void CQvMultStock_Content::Serialize(QvSerialize& archive) {
    if (archive.ArchiveType() != 0) {
        props_->DrawBorder = get_border();
        // The kind on screen may differ from the one the grid was opened with. Storing it lets
        // SetRect rebuild the same kind later; with no active chart the old value stays.
        if (QvContent* active = active_Chart()) props_->GraphType = active->QvContent::get_ContentType();
    }
    props_->Serialize(archive);
    set_border(props_->DrawBorder);
}

void CQvMultStock_Content::SaveToMemory(QvSerialize& archive) {
    if (QvContent* active = active_Chart()) props_->GraphType = active->QvContent::get_ContentType();
    props_->SaveToMemory(archive);
}

bool CQvMultStock_Content::Create(plat::Window* parent) {
    QvContent::Create(parent);
    // The panel starts without charts; the first SetRect with a real area cuts the grid.
    panel_ = std::make_unique<QvNodePanel>(parent, false);
    panel_->SetDrawActive(false);
    panel_->allowDrawVertLine(true);
    panel_->SetCutLineWidth(2);
    return true;
}

void CQvMultStock_Content::SetRect(plat::Rect r) {
    // An empty rectangle is ignored, so the one-time build below waits for a usable size.
    if (r.isEmpty()) return;
    QvContent::SetRect(r);
    if (!panel_) return;
    panel_->SetRect(r);
    if (!built_) {
        create_MultGraph(props_->GraphCount, props_->GraphType);
        built_ = true;
        // The cells did not exist at the first call, so the panel is laid out once more.
        panel_->SetRect(r);
    }
}

std::vector<QvContent*> CQvMultStock_Content::charts() const {
    std::vector<QvContent*> out;
    if (!panel_) return out;
    // A leaf without a chart gives a null entry, which keeps positions equal to leaf indexes.
    // Callers must test for null.
    for (QvNode* leaf : panel_->GetLeafNodes()) out.push_back(leaf->GetContent());
    return out;
}

QvContent* CQvMultStock_Content::active_Chart() const { return panel_ ? panel_->GetActiveContent() : nullptr; }

bool CQvMultStock_Content::is_emptyContent(const QvContent* chart) const {
    return std::find(empties_.begin(), empties_.end(), chart) != empties_.end();
}

bool CQvMultStock_Content::is_KLine(const QvContent* chart) const { return is_KLineChart(chart); }

int CQvMultStock_Content::period_Of(QvContent* chart) { return kline_Period(chart); }

link_message_info CQvMultStock_Content::get_goods_info() {
    QvContent* active = active_Chart();
    if (active == nullptr) return {};
    link_message_info info = active->get_goods_info();
    // An empty cell reports no commodity, whatever its chart still answers.
    if (is_emptyContent(active)) info.goods_id = 0;
    return info;
}

QvContent* CQvMultStock_Content::create_Content(int type) {
    // The caller owns the result. period_ carries the user's period over from the charts that were
    // replaced.
    if (type == kKLine) return make_GridKLine(parentWnd, period_);
    if (type == kTimeShare) return make_GridTimeShare(parentWnd);
    return nullptr;
}

void CQvMultStock_Content::create_MultGraph(int count, int type) {
    if (count <= 0 || !panel_) return;
    // The grid's side is the root rounded down: 4 gives 2, 9 gives 3. Counts 1 to 3 give 1 and
    // build nothing.
    const int k = static_cast<int>(std::sqrt(static_cast<double>(count)));
    if (k <= 1) return;
    // Cutting works in the operating mode only; the page's own mode comes back.
    const QVAPPMODE mode = QvNodePanel::GetAppMode();
    QvNodePanel::SetAppMode(APPMODE_OPERATE);
    // The cut codes are consecutive: k = 2 is the two-row code itself and k = 3 the one after it.
    // The rows come first, then each is cut into k columns.
    panel_->CutActiveNode(UM_CUT2ROWS - 2 + k);
    for (int i = 0; i < k; ++i) panel_->CutNode(i, UM_CUT2COLS - 2 + k);
    QvNodePanel::SetAppMode(mode);
    for (QvNode* leaf : panel_->GetLeafNodes())
        if (QvContent* chart = create_Content(type)) leaf->SetContent(chart);
}

void CQvMultStock_Content::fetchgoodsdata(link_message_info) {
    if (props_->Passive) return;
    const QvShare& share = GetShare();
    goods = {share.goods_id, share.block_id};
    const auto& fetch = chartDataApi().fetchBlockCommodity;
    const auto list = fetch ? fetch({goods.block_id}) : nullptr;
    if (!list || list->empty()) return;
    list_ = *list;
    // A block larger than the grid reopens at the commodity remembered for it, if there is one. A
    // block that fits starts at its first commodity, so that all of it shows.
    if (static_cast<int>(list_.size()) > props_->GraphCount) {
        std::uint32_t remembered = 0;
        if (get_saveCommodityId(goods.block_id, remembered)) goods.goods_id = remembered;
    } else {
        goods.goods_id = list_.front();
    }
    distribute_CommodityId();
}

void CQvMultStock_Content::distribute_CommodityId() {
    if (list_.empty()) return;
    if (goods.goods_id == 0) goods.goods_id = list_.front();
    save_CommodityId(goods.block_id, goods.goods_id);
    const auto at = std::find(list_.begin(), list_.end(), goods.goods_id);
    // A commodity outside the list leaves the cells and empties_ as they were.
    if (at == list_.end()) return;
    first_ = static_cast<int>(at - list_.begin());
    empties_.clear();
    // With 10 commodities, the current one at index 8 and four cells, the first two cells get
    // indexes 8 and 9 and the other two are cleared and noted in empties_.
    std::size_t position = static_cast<std::size_t>(first_);
    for (QvContent* chart : charts()) {
        if (chart == nullptr) continue;
        if (position < list_.size()) {
            chart->RecvLinkInfo({list_[position++], goods.block_id});
        } else {
            empties_.push_back(chart);
            chart->clearData();
        }
    }
    if (parentWnd) parentWnd->invalidate(rect, false);
}

void CQvMultStock_Content::take_Period(QvContent* chart) {
    if (is_KLine(chart)) period_ = period_Of(chart);
}

void CQvMultStock_Content::change_Graph(int type) {
    QvContent* active = active_Chart();
    if (!panel_ || (active && active->QvContent::get_ContentType() == type)) return;
    // The period must be read while the old charts still exist.
    take_Period(active);
    for (QvContent* chart : charts())
        if (QvContent* fresh = create_Content(type)) {
            panel_->ReplaceContent(chart, fresh);
            // A leaf without a chart offers nothing to replace, so the new chart has no owner and
            // is deleted here.
            if (chart == nullptr) delete fresh;
        }
    // The old pointers are dropped here because distribute_CommodityId returns early on an empty
    // list and would leave them in place.
    empties_.clear();
    panel_->SetRect(rect);
    distribute_CommodityId();
}

void CQvMultStock_Content::change_GraphCount(int count) {
    if (!panel_) return;
    QvContent* active = active_Chart();
    // Kind and period are read before clearNode removes the charts they come from.
    const int type = active ? active->QvContent::get_ContentType() : props_->GraphType;
    take_Period(active);
    empties_.clear();
    panel_->clearNode();
    create_MultGraph(count, type);
    // Keeps a later SetRect from cutting the grid a second time.
    built_ = true;
    panel_->SetRect(rect);
    distribute_CommodityId();
}

void CQvMultStock_Content::Paint(plat::Canvas* dc, const plat::Rect& clip) {
    if (dc == nullptr || rect.isEmpty() || !panel_) return;
    panel_->Paint(dc, clip);
    // Drawn after the panel, so the cells cannot paint over the frame.
    draw_ActiveBorder(*dc);
}

void CQvMultStock_Content::draw_ActiveBorder(plat::Canvas& dc) {
    QvContent* active = active_Chart();
    if (active == nullptr) return;
    dc.save();
    // Blue (0x0084FF), two pixels wide.
    dc.setPen({plat::PenStyle::Solid, 2, plat::Color{0xFF8400}});
    // The null brush leaves the chart inside the frame visible.
    dc.setBrush({plat::BrushStyle::Null});
    dc.rectangle(active->get_Rect());
    dc.restore();
}
