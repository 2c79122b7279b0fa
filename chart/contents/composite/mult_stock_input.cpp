// The multi-stock grid's input: mouse and keys, the menu and its commands,
// paging through the block, moving between cells and the custom-block
// edits.
#include <algorithm>
#include <cmath>

#include "chart_data_api.h"
#include "chart_messages.h"
#include "graph_setting.h"
#include "mult_stock_content.h"
#include "panel_codes.h"
#include "panelmanager/qvnodepanel.h"
#include "ui/message.h"
#include "ui/window.h"
#include "view_messages.h"

namespace {

constexpr std::uint32_t kMultSelfBlockFirst = 0xFFFD0001u;
constexpr std::uint32_t kMultSelfBlockEnd = 0xFFFD000Bu;

// The end is exclusive: the ten ids from 0xFFFD0001 to 0xFFFD000A count as custom blocks.
bool mult_IsSelfBlock(std::uint32_t block) { return block >= kMultSelfBlockFirst && block < kMultSelfBlockEnd; }

plat::Handle mult_MainWindow(plat::Window* w) {
    while (w != nullptr && w->parent() != nullptr) w = w->parent();
    // Answers the handle of the topmost ancestor, or 0 without a window; callers post only to a
    // nonzero handle.
    return w ? w->handle() : 0;
}

}  // namespace

void CQvMultStock_Content::double_Click(int code, const WINDOWS_MSG& msg, int& answer) {
    QvContent* active = active_Chart();
    // An empty cell has nothing to open, so the caller's answer of -1 stands.
    if (active == nullptr || is_emptyContent(active)) return;
    const link_message_info info = active->get_goods_info();
    // The grid's current commodity and block move to the active cell before its chart handles the
    // message.
    goods.goods_id = info.goods_id;
    goods.block_id = info.block_id;
    answer = active->DealStandardMessage(code, msg);
}

int CQvMultStock_Content::DealStandardMessage(int code, WINDOWS_MSG msg) {
    if (!panel_) return -1;
    switch (code) {
        case UM_LBUTTONDOWN:
            panel_->DealStandardMessage(code, msg);
            // The press may make another cell active, and the frame must vanish from the old cell
            // and appear on the new one, so the whole grid is repainted.
            if (parentWnd) parentWnd->invalidate(rect, false);
            return -1;
        case UM_LBUTTONUP: panel_->DealStandardMessage(code, msg); return -1;
        case UM_LBUTTONDBLCLK: {
            int answer = -1;
            double_Click(code, msg, answer);
            return answer;
        }
        case UM_RBUTTONUP:
            if (rect.contains({msg.x, msg.y})) RButtonUp();
            return -1;
        // Rolling down, or a zero delta, pages forward like key 34; rolling up pages back like key
        // 33.
        case UM_MOUSEWHEEL: process_ChangeStockIds(msg.nDelta <= 0 ? 34 : 33); return 0;
        case UM_KEYDOWN:
            // Arrows act when the key goes down. The other keys act on release, in the second
            // switch below.
            if (msg.nChar >= 37 && msg.nChar <= 40) change_ActiveContent(msg.nChar);
            return -1;
        case UM_KEYUP: break;
        default: return -1;
    }
    switch (msg.nChar) {
        case 13: {
            int answer = -1;
            // Enter works as a double click on the active cell, wherever the mouse is.
            double_Click(UM_LBUTTONDBLCLK, msg, answer);
            return answer;
        }
        case 33:
        case 34: {
            // Read before paging, because distribute_CommodityId rebuilds empties_. If cells had
            // been empty, the first cell's period is sent through the panel again, so that
            // refilled cells match it.
            const bool had_empties = !empties_.empty();
            process_ChangeStockIds(msg.nChar);
            const auto all = charts();
            if (had_empties && !all.empty() && is_KLine(all.front()))
                DealCustomizedMessage(UM_CHANGETIMEUNITRNG + period_Of(all.front()), {});
            if (parentWnd) parentWnd->invalidate(rect, false);
            return 0;
        }
        case 46: delete_selectCommodity(); return 0;
        case 119:
        case 219:
        case 221: {
            int answer = -1;
            // These keys go to every chart; the last chart's answer is returned, or -1 if there is
            // none.
            for (QvContent* chart : charts())
                if (chart) answer = chart->DealStandardMessage(code, msg);
            return answer;
        }
        default: return -1;
    }
}

int CQvMultStock_Content::DealCommandMessage(int code) {
    switch (code) {
        case ID_MULT_SWITCH_KIND: change_Graph(is_KLine(active_Chart()) ? kTimeShare : kKLine); break;
        case ID_MULT_SWITCH_COUNT:
            // Switches between 4 and 9, and any other count becomes 4. The new count is stored
            // because paging and the arrow keys read it from the properties.
            props_->GraphCount = props_->GraphCount == 4 ? 9 : 4;
            change_GraphCount(props_->GraphCount);
            break;
        case ID_MULT_DELETE: delete_selectCommodity(); break;
        default: break;
    }
    return -1;
}

int CQvMultStock_Content::DealCustomizedMessage(int code, MSG_PARAM param) {
    return panel_ ? panel_->DealCustomizedMessage(code, param, false) : -1;
}

void CQvMultStock_Content::set_TimeMenuChecked(plat::Menu& menu) const {
    // One period is in force at a time, so all ticks are cleared before one is set. Without charts
    // the tick goes to period 1.
    for (int id = UM_CHANGETIMEUNITRNG; id <= UM_CHANGETIMEUNITRNGEND; ++id) menu.checkItem(id, false);
    const auto all = charts();
    menu.checkItem(UM_CHANGETIMEUNITRNG + (all.empty() ? 1 : period_Of(all.front())), true);
}

plat::Menu CQvMultStock_Content::build_Menu() const {
    plat::Menu menu;
    const bool kline = is_KLine(active_Chart());
    // The first two items name what a click switches to, not what is shown now.
    menu.appendItem(ID_MULT_SWITCH_KIND, kline ? L"分时走势图" : L"K线图");
    menu.appendItem(ID_MULT_SWITCH_COUNT, props_->GraphCount == 4 ? L"九股同列" : L"四股同列");
    menu.appendItem(ID_MULT_DELETE, L"删除选中股票");
    if (kline) {
        plat::Menu periods;
        for (const auto& [code, name] : CGraphSetting::instance().get_PeriodTable())
            periods.appendItem(UM_CHANGETIMEUNITRNG + code, name);
        set_TimeMenuChecked(periods);
        menu.appendSeparator();
        menu.appendSubmenu(L"周期选择\tF8/[/]", std::move(periods));
    }
    return menu;
}

void CQvMultStock_Content::RButtonUp() {
    const plat::Menu menu = build_Menu();
    const int id = menu.track(plat::Window::cursorPos(), parentWnd ? parentWnd->handle() : 0,
                              plat::TPM_RETURNCMD);
    // Id 0 means the menu closed without a choice.
    if (id == 0) return;
    // Ids below UM_BEGIN are the grid's own commands; the period ids go to the charts as messages.
    if (id < UM_BEGIN) DealCommandMessage(id);
    else if (id >= UM_CHANGETIMEUNITRNG && id <= UM_CHANGETIMEUNITRNGEND) DealCustomizedMessage(id, {});
}

void CQvMultStock_Content::change_ActiveContent(int key) {
    if (!panel_) return;
    const auto all = charts();
    const int n = static_cast<int>(std::find(all.begin(), all.end(), active_Chart()) - all.begin());
    const int c = props_->GraphCount;
    const int k = static_cast<int>(std::sqrt(static_cast<double>(c)));
    if (k <= 0) return;
    int next = n;
    switch (key) {
        case 37: next = n - 1 < 0 ? c - 1 : n - 1; break;
        // Up and down wrap within a column. In a 3 x 3 grid, up from cell 1 gives 1 % 3 + 3 * 2 =
        // 7, and down from 7 gives 7 % 3 = 1. Left and right run through the cells in order, from
        // 0 back to 8 and from 8 on to 0.
        case 38: next = n - k < 0 ? n % k + k * (k - 1) : n - k; break;
        case 39: next = n + 1 > c - 1 ? 0 : n + 1; break;
        case 40: next = n + k > c - 1 ? n % k : n + k; break;
        default: return;
    }
    QvNode* leaf = panel_->GetNodeByIndex(next);
    QvContent* chart = leaf ? leaf->GetContent() : nullptr;
    if (chart == nullptr) return;
    const plat::Rect& r = chart->get_Rect();
    // A press at the cell's centre makes it active the same way a mouse click does, repaint
    // included.
    WINDOWS_MSG press;
    press.x = (r.left + r.right) / 2;
    press.y = (r.top + r.bottom) / 2;
    DealStandardMessage(UM_LBUTTONDOWN, press);
}

void CQvMultStock_Content::process_ChangeStockIds(int key) {
    if ((key != 33 && key != 34) || list_.empty()) return;
    const int count = props_->GraphCount;
    if (key == 33) {
        // A short step back stops at the start: from index 3 with nine cells the page begins at 0.
        first_ = std::max(0, first_ - count);
    } else {
        // With 10 commodities and four cells, index 4 moves on to 8, and the next step, to 12, is
        // refused.
        if (first_ + count >= static_cast<int>(list_.size())) return;
        first_ += count;
    }
    // distribute_CommodityId finds the page start by commodity, so the id must be set along with
    // first_.
    goods.goods_id = list_[static_cast<std::size_t>(first_)];
    distribute_CommodityId();
}

// Answers 0 when there is nothing to remove: no active commodity, or a block that is not a custom
// one. Past that test the block id is returned, whether or not the change succeeded.
unsigned CQvMultStock_Content::delete_selectCommodity() {
    QvContent* active = active_Chart();
    if (!panel_ || active == nullptr || is_emptyContent(active) || !mult_IsSelfBlock(goods.block_id)) return 0;
    const std::uint32_t block = goods.block_id;
    const std::uint32_t victim = active->get_goods_info().goods_id;
    const auto& modify = chartDataApi().modifyBlockCommodity;
    // The third argument is 1 to remove and 0 to add, as in AddToSelfblock, and a nonzero result
    // means failure. The local list changes only after success.
    if (!modify || modify(block, {victim}, 1, static_cast<unsigned>(-1)) != 0) return block;
    if (const plat::Handle main = mult_MainWindow(parentWnd)) plat::post(main, UM_SELFBLOCKCHANGED, block, 0);
    const auto all = charts();
    const bool first_cell = !all.empty() && all.front() == active;
    // The page keeps its start unless the first cell's commodity is the one removed. With A B C D
    // shown, removing C still starts at A, while removing A starts at B.
    const std::size_t next_cell = first_cell ? 1 : 0;
    const std::uint32_t next =
        next_cell < all.size() && all[next_cell] && !is_emptyContent(all[next_cell]) ? all[next_cell]->get_goods_info().goods_id : 0;
    list_.erase(std::remove(list_.begin(), list_.end(), victim), list_.end());
    // This is 0 when the chosen cell is missing or empty, and distribute_CommodityId then starts
    // from the front of the list.
    goods.goods_id = next;
    distribute_CommodityId();
    return block;
}

void CQvMultStock_Content::AddToSelfblock(std::uint32_t commodity) {
    if (commodity == 0 || !panel_ || !mult_IsSelfBlock(goods.block_id)) return;
    const auto& modify = chartDataApi().modifyBlockCommodity;
    if (!modify || modify(goods.block_id, {commodity}, 0, static_cast<unsigned>(-1)) != 0) return;
    if (const plat::Handle main = mult_MainWindow(parentWnd))
        plat::post(main, UM_SELFBLOCKCHANGED, goods.block_id, 0);
    // Must be read before distribute_CommodityId fills the cells and rebuilds empties_.
    const bool had_empties = !empties_.empty();
    // The new commodity joins at the end, so it shows at once only if the page reaches that far.
    list_.push_back(commodity);
    distribute_CommodityId();
    const auto all = charts();
    if (had_empties && !all.empty() && is_KLine(all.front()))
        DealCustomizedMessage(UM_CHANGETIMEUNITRNG + period_Of(all.front()), {});
}
