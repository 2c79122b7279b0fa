// The K-line block's indicators: adding, removing, renaming and refreshing
// the formulas drawn over the main graph, and the legend's commands.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>

#include "axis_draw.h"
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

namespace kblock {

// The group only chooses where to look: any non-empty one means the cloud groups, an empty one the
// formula tree. The name alone identifies the formula in both.
CFormula* kline_LookupFormula(const std::wstring& name, const std::wstring& group) {
    if (name.empty()) return nullptr;
    if (!group.empty()) return CloudIndexGroupMgr::instance().get_formula(name);
    return CFormulaTree::instance()->GetFoumulaByName(name);
}

// A formula that cannot be found gives -1, which find_SameTypeIndex takes as having no kind to
// match.
int formula_Kind(const std::wstring& name, const std::wstring& group) {
    const CFormula* formula = kline_LookupFormula(name, group);
    return formula ? formula->type() : -1;
}

}  // namespace kblock

// The fixed words are tested first; any other text is taken as the name of an indicator to delete.
// "signal_open" changes nothing and only answers whether the signal area exists.
bool CK_Block::on_LegendCommand(const std::wstring& text) {
    if (text == L"command_signal") {
        toggle_SignalArea();
        return true;
    }
    if (text == L"signal_open") return signal_area_ != nullptr;
    if (text == L"乾坤烛") return delete_ProSticks();
    return delete_Indicator(text);
}

// Checks the formula and the bars before building anything, so a failure leaves the block
// untouched. Setting the goods, storing the names and repainting are left to the caller, as
// add_MainIndex does; main_ must already exist.
bool CK_Block::add_Indicator(const std::wstring& name, const std::wstring& group) {
    if (kblock::kline_LookupFormula(name, group) == nullptr || !main_->data()) return false;
    auto graph = std::make_unique<CSelf_GraphCore>();
    graph->create(host_, main_->data(), {});  // over the block's bars
    graph->set_Formula(name, group);
    // The indicator keeps filling its legend item; the block lays it out.
    legend_->add_View(true, graph->legend()->release_View());
    // Before the block has been laid out inner_rect is empty, and the graph is then added without
    // a rectangle.
    if (!inner_rect.isEmpty()) graph->set_Rect(inner_rect);
    indicators_.push_back(std::move(graph));
    return true;
}

// Every name is followed by a comma, the last one too: indicators A and B give "A,B,", and none
// gives an empty string.
std::wstring CK_Block::get_IndexM() const {
    std::wstring names;
    for (const auto& g : indicators_) names += std::wstring(g->data()->get_IndexName()) + L",";
    return names;
}

// Answers whether any indicator refers to the goods and period, also when the work is put off
// because a line is being drawn. Only the low 16 bits of the id are compared, so 0x10123 matches
// 0x0123.
bool CK_Block::refresh_ReferringIndicators(std::uint32_t low16, int period) {
    bool refers = false;
    for (auto& g : indicators_)
        for (const auto& [id, ref_period] : g->data()->get_refCommodity())
            refers = refers || ((id & 0xFFFF) == low16 && ref_period == period);
    if (!refers) return false;
    if (drawing_state == DRAW_STATE_BEGIN) {
        update_pending = true;
        return true;
    }
    // Once one indicator refers to the goods, all of them are recalculated, and the block's ranges
    // follow from the new results.
    for (auto& g : indicators_) g->update_Range();
    update_Ranges();
    if (host_ != nullptr) host_->invalidate(block_rect);
    return true;
}

// Recalculates the first indicator of that name; the refresh at the end runs even when none
// matches.
void CK_Block::apply_Formula(const std::wstring& name) {
    if (name.empty()) return;
    for (auto& g : indicators_) {
        if (g->data()->get_IndexName() != name) continue;
        g->update_Range();
        break;
    }
    refresh_After_Change();
}

// Puts a new formula into the existing graph, which keeps its place in indicators_. With equal
// names it only recalculates, since the stored list of names would not change.
void CK_Block::update_Formula(const std::wstring& old_name, const std::wstring& new_name) {
    if (old_name.empty() || new_name.empty()) return;
    for (auto& g : indicators_) {
        if (g->data()->get_IndexName() != old_name) continue;
        if (old_name != new_name) {
            // The new formula must be set before store_IndexM reads the names and before
            // update_Range calculates. The empty group makes it a formula without a cloud group.
            g->set_Formula(new_name, L"");
            store_IndexM();
        }
        g->update_Range();
        break;
    }
    update_Ranges();
    set_KLineVisible();
    if (legend_) legend_->set_Rect(inner_rect);
    if (host_ != nullptr) host_->invalidate(block_rect);
}

void CK_Block::refresh(const stDividedInfo_T& adjustment) {
    CK_Data* data = main_ ? main_->data() : nullptr;
    if (data == nullptr) return;
    // The adjustment goes into the data first, so that the main graph's refresh and the indicators
    // after it work on the same prices.
    data->set_DividedInfo(adjustment);
    main_->refresh(false);
    if (adjustment.mode != DIVIDED_NONE) delete_ProSticks();
    update_Graphs();
    if (host_ != nullptr) {
        if (legend_) host_->invalidate(legend_->get_Rect());
        host_->invalidate(block_rect);
    }
}

// The stored list is a snapshot, so this has to be called after each change to indicators_ or to a
// formula's name.
void CK_Block::store_IndexM() {
    if (properties_ != nullptr) properties_->Index_M = get_IndexM();
}

bool CK_Block::add_MainIndex(const std::wstring& name, const std::wstring& group) {
    if (name == kKinkoHyoName) return create_KinkoHyo();
    // An unknown formula is turned away here, before the indicator it would replace is deleted.
    if (!main_ || kblock::kline_LookupFormula(name, group) == nullptr) return false;
    // One indicator per formula kind on the main graph.
    if (const CSelf_GraphCore* same_kind = find_SameTypeIndex(name, group))
        delete_Indicator(std::wstring(same_kind->data()->get_IndexName()));
    if (!add_Indicator(name, group)) return false;
    store_IndexM();
    set_KLineVisible();
    // back() is the graph add_Indicator has just appended. It gets its goods before update_Graphs
    // runs over the graphs.
    indicators_.back()->set_Goods(stock_id);
    if (signal_area_) signal_area_->assign_Graphs(indicators_);
    update_Graphs();
    if (legend_) legend_->set_Rect(inner_rect);
    if (host_ != nullptr) host_->invalidate(block_rect);
    return true;
}

// Removes the first indicator of that name and answers false when there is none. The legend, the
// explain dialog and the signal area let go of it first, because erase destroys the graph.
bool CK_Block::delete_Indicator(const std::wstring& name) {
    for (auto it = indicators_.begin(); it != indicators_.end(); ++it) {
        if (name != (*it)->data()->get_IndexName()) continue;
        // The legend item is the block legend's; it goes before its graph.
        legend_->remove_View(name);
        if (CExplainDialog::instance().isVisible()) CExplainDialog::instance().remove_Indicator(name);
        if (signal_area_) signal_area_->forget(it->get());
        // erase makes the iterator invalid; the loop is left through the return below without
        // advancing it.
        indicators_.erase(it);
        store_IndexM();
        set_KLineVisible();
        legend_->set_Rect(inner_rect);
        update_Ranges();
        if (host_ != nullptr) host_->invalidate(block_rect);
        return true;
    }
    return false;
}

std::wstring CK_Block::get_IndexName(int kind) const {
    const CSelf_GraphCore* graph = find_FormulaGraph(kind);
    return graph != nullptr ? std::wstring(graph->data()->get_IndexName()) : std::wstring();
}

// Gives the first match in the order of adding. An indicator whose formula cannot be found has no
// kind and is passed over. The pointer lasts only until that indicator is deleted.
CSelf_GraphCore* CK_Block::find_FormulaGraph(int kind) const {
    for (const auto& g : indicators_) {
        const CFormula* formula = find_Formula(g->data()->get_IndexName(), *g->data());
        if (formula != nullptr && formula->type() == kind) return g.get();
    }
    return nullptr;
}

CSelf_GraphCore* CK_Block::find_SameTypeIndex(const std::wstring& name, const std::wstring& group) const {
    const int kind = kblock::formula_Kind(name, group);
    return kind < 0 ? nullptr : find_FormulaGraph(kind);
}

// Goes by the group stored with the indicator, while has_CloudIndicator asks the formula itself,
// so an indicator whose formula is gone can still count here.
bool CK_Block::has_CloudFormula() const {
    for (const auto& g : indicators_)
        if (!g->data()->cloud_group().empty()) return true;
    return false;
}

// A formula is missing only when neither the cloud groups nor the formula tree know its name; the
// indicator's own group is not consulted.
bool CK_Block::has_MissingFormula() const {
    for (const auto& g : indicators_) {
        const std::wstring name = g->data()->get_IndexName();
        if (CloudIndexGroupMgr::instance().get_formula(name) == nullptr &&
            CFormulaTree::instance()->GetFoumulaByName(name) == nullptr)
            return true;
    }
    return false;
}

// Screenshot sharing is offered for cloud formulas only.
bool CK_Block::has_MarkedFormula() const { return has_CloudIndicator(); }

void CK_Block::repaint_Legend() {
    if (host_ == nullptr || !legend_) return;
    // Drawn at once so the values follow the cross-hair; the invalidation
    // lets the next paint lay the cross-hair over them again.
    legend_->refresh();
    host_->invalidate(legend_->get_Rect());
}

bool CK_Block::has_CloudIndicator() const {
    for (const auto& g : indicators_) {
        const CFormula* formula = find_Formula(g->data()->get_IndexName(), *g->data());
        if (formula != nullptr && formula->is_cloud()) return true;
    }
    return false;
}

void CK_Block::get_MainFormulaNames(std::vector<std::wstring>& names) const {
    for (const auto& g : indicators_) names.emplace_back(g->data()->get_IndexName());
}

bool CK_Block::has_RefCommodity(std::uint32_t id, int period) const {
    for (const auto& g : indicators_)
        if (g->data()->has_RefCommodity(id, period)) return true;
    return false;
}

bool CK_Block::delete_Formula(const std::wstring& name) { return delete_Indicator(name); }

// Unlike apply_Formula, does nothing when the indicator is not shown.
void CK_Block::update_Formula(const std::wstring& name) {
    if (name.empty()) return;
    CSelf_GraphCore* shown = nullptr;
    for (auto& g : indicators_)
        if (shown == nullptr && g->data()->get_IndexName() == name) shown = g.get();
    if (shown == nullptr) return;
    shown->update_Range();
    update_Ranges();
    set_KLineVisible();
    // Setting the same rectangle again lays the block out anew after the ranges have changed;
    // before the first layout there is none to set.
    if (!block_rect.isEmpty()) set_Rect(block_rect);
    if (host_ != nullptr) host_->invalidate(block_rect);
}

void CK_Block::rename_Formula(const std::wstring& name, const std::wstring& other) {
    if (name.empty() || other.empty()) return;
    update_Formula(name, other);
    if (!block_rect.isEmpty()) set_Rect(block_rect);
}

// When several are selected, the one added first wins; an indicator may have no view, hence the
// check.
std::wstring CK_Block::selected_Indicator() const {
    for (const auto& g : indicators_)
        if (g->view() && g->view()->selected) return g->data()->get_IndexName();
    return {};
}

void CK_Block::toggle_Favorite() {
    std::wstring name = selected_Indicator();
    if (name.empty()) name = get_IndexName(0);
    toggle_FavoriteFormula(name);
}
