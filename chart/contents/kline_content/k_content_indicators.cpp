// The K-line content's formulas and cloud index groups, and its bridge to
// the indicator menu (the kmenu_* operations).
#include <algorithm>

#include "chart/chart_ids.h"
#include "chart/contents/indicator_menu/menu_component.h"
#include "chart/contents/indicator_menu/menu_formula_picker.h"
#include "chart/contents/indicator_menu/menu_group_fetch.h"
#include "chart/core/self_graph_data.h"
#include "graph_setting.h"
#include "k_content.h"
#include "quantcore/data/cloud/cloud_index_group_mgr.h"
#include "quantcore/store/formula.h"
#include "quantcore/store/formula_tree.h"
#include "ui/canvas.h"
#include "ui/message.h"
#include "ui/window.h"
#include "view_messages.h"

namespace {

constexpr const wchar_t* kKcIndexMore = L"更多...";
constexpr const wchar_t* kKcIndexDefaultPane = L"VOL";

// Formula-dialog notice bits.
constexpr int kKcNoticeParams = 0x2;
constexpr int kKcNoticeRenamed = 0x4;
constexpr int kKcNoticeMainFlag = 0x10;
constexpr int kKcNoticeRemoved = 0x100;
constexpr int kKcNoticeApplied = 0x200;
constexpr int kKcNoticeEditorClosed = 0x400;
constexpr int kKcNoticeFavourites = 0x800;

// A formula by name: from the cloud index store for a group member, else
// from the formula tree.
CFormula* kcIndexLookup(const std::wstring& name, const std::wstring& group) {
    // A group member is looked up in the cloud store alone, with no fallback to the tree; either
    // source may give null, so callers check the result.
    if (!group.empty()) return CloudIndexGroupMgr::instance().get_formula(name);
    const CFormulaTree* tree = CFormulaTree::instance();
    return tree != nullptr ? tree->GetFoumulaByName(name) : nullptr;
}

// Drawn over the candles: selections, trading systems and main-chart indicators.
bool kcIndexIsMainChart(const CFormula* formula) {
    // An unknown formula counts as a pane formula, so change_Index sends a group member whose
    // formula is not in the store to a pane.
    if (formula == nullptr) return false;
    if (formula->type() == FORMULA_INDICATOR) {
        const auto* indicator = dynamic_cast<const CIndicator*>(formula);
        return indicator != nullptr && indicator->m_nMainOverlay != 0;
    }
    return formula->type() == 1 || formula->type() == 2;
}

// Binds an indicator pane to a formula (of a cloud group when `group` is
// set) and recomputes it; other blocks take the message as it is.
void kcIndexBindPane(CBasic_Block& pane, const std::wstring& name, const std::wstring& group) {
    // Index_S is not touched here; a caller that wants the pane's new name in the list writes it
    // after this call.
    auto* index = dynamic_cast<CIndex_Block*>(&pane);
    if (index == nullptr || group.empty()) {
        // The group travels in the first parameter and the name in the second, the same layout
        // on_ChangeIndexName reads. Both are pointers into the caller's strings, so they hold for
        // the length of this direct call and must not be posted.
        pane.DealCustomizedMessage(UM_CHANGEIDXNAME, reinterpret_cast<std::intptr_t>(group.c_str()),
                                   reinterpret_cast<std::intptr_t>(name.c_str()));
        return;
    }
    if (index->graph() == nullptr) return;
    // The formula goes in first, because update_Graphs computes from it; the value axis then takes
    // the new name.
    index->graph()->set_Formula(name, group);
    index->update_Graphs();
    if (index->value_axis() != nullptr) index->value_axis()->set_IndexName(name);
    // A pane that has not been laid out yet has an empty rectangle, which is not handed to the
    // graph.
    if (!index->graph_rect.isEmpty()) index->graph()->set_Rect(index->graph_rect);
}

// Re-reads the formula of a graph that shows it and recomputes.
bool kcIndexRebind(CSelf_GraphCore& graph, const std::wstring& name) {
    // The graph keeps its cloud group, so a member is read again from the same source. False means
    // the graph shows another formula or has no data; after true the caller still has to run
    // update_Graphs.
    CSelfGraph_Data* data = graph.data();
    if (data == nullptr || name != data->get_IndexName()) return false;
    data->change_Formula(name, data->cloud_group());
    return true;
}

}  // namespace

// Picks the target in this order: main-chart formulas go to the main block; with no pane, or just
// an analysis pane, a new block is added; a group member takes the last pane; a plain formula
// takes the selected pane, or the last one when nothing is selected.
void CK_Content::change_Index(std::wstring name, std::wstring group) {
    const CFormula* formula = kcIndexLookup(name, group);
    // A plain name the tree does not know changes nothing. This also guarantees a non-null formula
    // for the is_cloud() test below, which looks at the formula only when the group is empty.
    if (group.empty() && formula == nullptr) return;
    // A cloud indicator chosen by hand in the large graph ends the automatic
    // group switching.
    if (group.empty() && formula->is_cloud() && props_->large_Graph == 1)
        CGraphSetting::instance().auto_change_group = false;
    if (kcIndexIsMainChart(formula)) {
        if (block_)
            block_->DealCustomizedMessage(UM_CHANGEIDXNAME, reinterpret_cast<std::intptr_t>(group.c_str()),
                                          reinterpret_cast<std::intptr_t>(name.c_str()));
        return;
    }
    const int count = static_cast<int>(panes_.size());
    if (count == 0 || (count == 1 && is_AnalysisPane(0))) {
        add_Block(name, group);
        return;
    }
    auto& names = props_->Index_S;
    // A group member changes the pane but not its entry in Index_S, unlike the two plain cases
    // below.
    if (!group.empty()) {
        kcIndexBindPane(*panes_.back(), name, group);
        kmenu_Invalidate();
        return;
    }
    if (selected_ < 0 || selected_ >= count) {
        kcIndexBindPane(*panes_.back(), name, group);
        // The name is read back from the pane after binding, so the list holds what the pane
        // really shows, even if it did not take the requested formula.
        if (!names.empty()) names.back() = panes_.back()->get_BlockName();
        kmenu_Invalidate();
        return;
    }
    // An analysis pane is never turned into an indicator pane; with one selected, the request ends
    // without a change.
    if (is_AnalysisPane(static_cast<std::size_t>(selected_))) return;
    kcIndexBindPane(*panes_[selected_], name, group);
    if (static_cast<std::size_t>(selected_) < names.size()) names[selected_] = panes_[selected_]->get_BlockName();
    kmenu_Invalidate();
}

// Places one formula at pane position `slot` and moves the slot on, so change_IndexGroup can call
// it for each member in turn. Main-chart members return early and use up no slot. With one pane
// and the members main, A, B: the main block takes the first, A replaces pane 0, B finds slot 1
// equal to the pane count and is added as a new block, and the slot ends at 2.
void CK_Content::change_Index(const std::wstring& name, const std::wstring& group, int& slot) {
    const CFormula* formula = kcIndexLookup(name, group);
    if (group.empty() && formula == nullptr) return;
    if (group.empty() && formula->is_cloud() && props_->large_Graph == 1)
        CGraphSetting::instance().auto_change_group = false;
    if (kcIndexIsMainChart(formula)) {
        if (block_)
            block_->DealCustomizedMessage(UM_CHANGEIDXNAME, reinterpret_cast<std::intptr_t>(group.c_str()),
                                          reinterpret_cast<std::intptr_t>(name.c_str()));
        return;
    }
    if (slot >= 0 && slot < static_cast<int>(panes_.size())) {
        kcIndexBindPane(*panes_[slot], name, group);
        auto& names = props_->Index_S;
        // Index_S may be shorter than the list of panes, so the position is checked against its
        // own size as well.
        if (static_cast<std::size_t>(slot) < names.size()) names[slot] = panes_[slot]->get_BlockName();
        kmenu_InvalidateRows();
    } else {
        // The selection moves to the last existing pane before the new block is added; with no
        // panes it becomes -1.
        selected_ = static_cast<int>(panes_.size()) - 1;
        add_Block(name, group);
    }
    ++slot;
}

// Swaps the group in use for another. A call for the group already applied does nothing, while a
// call for the same group still waiting for its members goes through and tries again.
void CK_Content::change_IndexGroup(const std::wstring& group) {
    if (group.empty() || kmenu_ == nullptr || (group == group_name_ && group_applied_)) return;
    // This has to come before group_name_ is overwritten, since close_IndexGroup finds the
    // outgoing group's members and its reference by that name.
    close_IndexGroup();
    close_allFinancialBlock();
    group_name_ = group;
    // A copy: applying members may reload the menu's lists.
    const std::vector<stIndexGroupItem> items = kmenu_->get_GroupItems(group);
    // Without members yet (the goods' groups still on their way) the name
    // waits: menu_GroupsLoaded applies it once they are in the menu.
    if (items.empty()) return;
    int slot = 0;
    for (const auto& item : items) change_Index(item.indexname, group, slot);
    // The flag and the reference are set together, once the members are in place. close_IndexGroup
    // relies on that pairing: it gives back a reference only for an applied group.
    group_applied_ = true;
    CloudIndexGroupMgr::instance().add_ref(group);
    invalidate(rect);
}

// The automatic form works only with the setting on and in a large graph. If the menu has no best
// group to offer, the present one stays.
void CK_Content::change_IndexGroup() {
    if (!is_AutoChangeGroup() || props_->large_Graph == 0 || kmenu_ == nullptr) return;
    const std::wstring best = kmenu_->get_BestGroupName();
    if (!best.empty()) change_IndexGroup(best);
}

// Undoes change_IndexGroup: main-chart members leave the main block, pane members lose their pane,
// and the reference goes back last, since the loop still looks the members' formulas up in the
// store.
void CK_Content::close_IndexGroup() {
    if (group_name_.empty() || kmenu_ == nullptr) return;
    if (!group_applied_) {
        // A waiting group changed no pane and holds no reference.
        group_name_.clear();
        return;
    }
    const std::vector<stIndexGroupItem> items = kmenu_->get_GroupItems(group_name_);
    if (items.empty()) return;
    for (const auto& item : items) {
        const CFormula* formula = CloudIndexGroupMgr::instance().get_formula(item.indexname);
        if (kcIndexIsMainChart(formula)) {
            if (block_) block_->delete_Indicator(item.indexname);
            continue;
        }
        // The position is searched anew for every member, because deleting a pane shifts those
        // behind it. A member that is no longer on show is passed over.
        const int position = find_Pane(item.indexname);
        if (position < 0) continue;
        // With two panes that both belong to the group, the first is deleted, the count falls to
        // 1, and the second is bound to VOL instead.
        if (panes_.size() == 1) {
            // The content keeps at least one pane.
            kcIndexBindPane(*panes_.front(), kKcIndexDefaultPane, L"");
            if (!props_->Index_S.empty()) props_->Index_S.front() = kKcIndexDefaultPane;
        } else {
            delete_Block(static_cast<unsigned>(position));
        }
    }
    CloudIndexGroupMgr::instance().release_ref(group_name_);
    group_name_.clear();
    group_applied_ = false;
    invalidate(rect);
}

// Membership in the current group decides where the formula is looked up. Narrower than
// kcIndexIsMainChart: selections and trading systems give false here, though they too are drawn
// over the candles.
bool CK_Content::is_mainIndex(const std::wstring& name) const {
    const bool member = !group_name_.empty() && CloudIndexGroupMgr::instance().is_exist(group_name_, name);
    const CFormula* formula = kcIndexLookup(name, member ? group_name_ : std::wstring());
    return formula != nullptr && formula->type() == FORMULA_INDICATOR && kcIndexIsMainChart(formula);
}

bool CK_Content::is_AutoChangeGroup() const { return CGraphSetting::instance().auto_change_group; }

std::string CK_Content::get_associateGroupName() const { return kmenu_FetchAssociate(menu_Commodity()); }

// Re-reads a changed formula wherever it is shown, first in the panes and then in the main block.
// Each pane that shows it is recomputed and repainted by itself; the main block is recomputed
// once, after all its graphs have been visited.
void CK_Content::signalApplyFormula(const std::wstring& name) {
    if (name.empty()) return;
    for (auto& pane : panes_) {
        if (is_AnalysisName(pane->get_BlockName())) continue;
        auto* index = dynamic_cast<CIndex_Block*>(pane.get());
        if (index == nullptr || index->graph() == nullptr || !kcIndexRebind(*index->graph(), name)) continue;
        index->update_Graphs();
        invalidate(index->block_rect);
    }
    if (!block_) return;
    bool shown = false;
    // The |= has no short circuit, so every graph showing the formula is bound again; with || the
    // search would stop at the first match and leave the others on the old formula.
    for (const auto& graph : block_->indicators()) shown |= kcIndexRebind(*graph, name);
    if (!shown) return;
    block_->update_Graphs();
    // Setting the block's own rectangle again makes it lay out its graphs after the recompute.
    block_->set_Rect(block_->block_rect);
    invalidate(block_->block_rect);
}

// Turns the formula dialog's notice bits into updates. A favourites notice is handled alone. Under
// applied or editor closed, exactly one branch runs, in the order renamed, main flag, applied,
// closed; the parameter and removed bits are then tested independently. So 0x204 (applied,
// renamed) only renames, while 0x202 (applied, parameters) runs the applied branch and then
// signalApplyFormula once more.
void CK_Content::signalUpdateFormula(int flags, const std::wstring& name, const std::wstring& other) {
    if (flags & kKcNoticeFavourites) {
        kmenu_RefreshIndexList();
        return;
    }
    if (flags & (kKcNoticeApplied | kKcNoticeEditorClosed)) {
        // A rename counts only together with applied or editor closed. `name` is the old name and
        // `other` the new one; matching graphs in the main block and in the panes switch to it.
        if (flags & kKcNoticeRenamed) {
            if (block_) {
                bool renamed = false;
                for (const auto& graph : block_->indicators())
                    if (graph->data() != nullptr && name == graph->data()->get_IndexName()) {
                        graph->set_Formula(other, L"");
                        renamed = true;
                    }
                if (renamed) {
                    block_->update_Graphs();
                    invalidate(block_->block_rect);
                }
            }
            for (std::size_t i = 0; i < panes_.size(); ++i) {
                if (is_AnalysisPane(i)) continue;
                auto* index = dynamic_cast<CIndex_Block*>(panes_[i].get());
                if (index == nullptr || index->get_BlockName() != name) continue;
                index->change_Indicator(other);
                if (i < props_->Index_S.size()) props_->Index_S[i] = other;
            }
        } else if (flags & kKcNoticeMainFlag) {
            // Acts when the main block shows the edited formula but the formula, as it stands now,
            // is no longer a main-chart indicator.
            if (block_ && get_idIndex(true) == name && !is_mainIndex(name))
                block_->DealCommandMessage(chart::kCmdMainIndicator);
        } else if (flags & kKcNoticeApplied) {
            int shown = 0;
            for (const auto& pane : panes_)
                if (pane->get_BlockName() == name) ++shown;
            // A formula that no pane shows yet is sent through the content's own message path: the
            // empty group leads on_ChangeIndexName to change_Index, which chooses the place for
            // it.
            if (shown == 0) {
                DealCustomizedMessage(UM_CHANGEIDXNAME,
                                      MSG_PARAM{reinterpret_cast<plat::WParam>(L""),
                                                reinterpret_cast<plat::LParam>(name.c_str())});
            }
            for (int i = 0; i < shown; ++i) signalApplyFormula(name);
        } else {
            signalApplyFormula(name);
        }
    }
    if (flags & kKcNoticeParams) signalApplyFormula(name);
    // A removed formula leaves the main block, while panes showing it stay and read it again by
    // name.
    if (flags & kKcNoticeRemoved) {
        for (auto& pane : panes_) {
            if (is_AnalysisName(pane->get_BlockName())) continue;
            auto* index = dynamic_cast<CIndex_Block*>(pane.get());
            if (index == nullptr || index->graph() == nullptr || !kcIndexRebind(*index->graph(), name)) continue;
            index->update_Graphs();
        }
        if (block_) block_->delete_Indicator(name);
        invalidate(rect);
    }
}

// wParam points to a group name and lParam to a formula name; null counts as empty. A group takes
// precedence and the name is then ignored. With neither the answer is -1.
int CK_Content::on_ChangeIndexName(MSG_PARAM param) {
    const auto* group_text = reinterpret_cast<const wchar_t*>(param.wParam);
    const auto* name_text = reinterpret_cast<const wchar_t*>(param.lParam);
    const std::wstring group = group_text != nullptr ? group_text : L"";
    const std::wstring name = name_text != nullptr ? name_text : L"";
    if (!group.empty()) {
        change_IndexGroup(group);
        return 0;
    }
    if (name.empty()) return -1;
    // The "more" entry arrives as if it were a formula name, so it must be caught before
    // change_Index looks it up.
    if (name == kKcIndexMore) {
        // The formula manager opens from the program's main window.
        plat::Window* top = parentWnd;
        while (top != nullptr && top->parent() != nullptr) top = top->parent();
        if (top != nullptr) plat::post(top->handle(), UM_SHOWINDEXMANAGER, 0, 0);
        return 0;
    }
    change_Index(name, group);
    return 0;
}

// `index` is a position in the menu's current entry list, the same order kmenu_IndexEntryIds
// returns. The entry goes to the selected pane; with no pane selected nothing is bound, yet the
// answer is still 0. A selected analysis pane refuses with -1.
int CK_Content::on_IndexListEntry(int index, MSG_PARAM param) {
    if (kmenu_ == nullptr) return -1;
    const std::vector<stMenuEntry> entries = kmenu_->get_IndexEntries();
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) return -1;
    const std::wstring name = entries[index].id;
    if (selected_ >= 0 && selected_ < static_cast<int>(panes_.size())) {
        if (is_AnalysisPane(static_cast<std::size_t>(selected_))) return -1;
        const auto* group_text = reinterpret_cast<const wchar_t*>(param.wParam);
        kcIndexBindPane(*panes_[selected_], name, group_text != nullptr ? group_text : L"");
        if (static_cast<std::size_t>(selected_) < props_->Index_S.size())
            props_->Index_S[selected_] = panes_[selected_]->get_BlockName();
    }
    invalidate(rect);
    return 0;
}

// A null choice means there is nothing to add, and the panes stay as they are.
int CK_Content::on_AppendIndex() {
    const CFormula* chosen = kmenu_PickSubChartFormula();
    if (chosen == nullptr) return -1;
    add_Block(chosen->GetName(), L"");
    invalidate(rect);
    return 0;
}

// ---- The indicator menu ------------------------------------------------------

void CK_Content::kmenu_Create() {
    // A second call keeps the existing menu. Without a parent window none is made, and the other
    // kmenu_ methods then do nothing or return false or an empty list.
    if (kmenu_ != nullptr || parentWnd == nullptr) return;
    kmenu_ = new CQvMenu_Component();
    kmenu_->create(parentWnd);
    kmenu_->set_Content(this);
    kmenu_->enabled = props_->is_ShowKMenu;
}

void CK_Content::kmenu_Destroy() {
    // The content owns the menu through a plain pointer. Clearing it turns later kmenu_ calls into
    // no-ops and lets kmenu_Create build a new one.
    delete kmenu_;
    kmenu_ = nullptr;
}

bool CK_Content::kmenu_Enabled() const { return kmenu_ != nullptr && kmenu_->enabled; }

void CK_Content::kmenu_SetRect(const plat::Rect& r) {
    if (kmenu_ != nullptr) kmenu_->set_Rect(r);
}

void CK_Content::kmenu_Paint(plat::Canvas& dc) {
    if (kmenu_ != nullptr) kmenu_->draw(&dc, dc.clipBox());
}

void CK_Content::kmenu_SetStockType(int type) {
    if (kmenu_ != nullptr) kmenu_->set_StockType(type);
}

void CK_Content::kmenu_SetTimeUnit(int period) {
    if (kmenu_ != nullptr) kmenu_->set_TimeUnit(period);
}

void CK_Content::kmenu_UpdateUserIndex() {
    if (kmenu_ != nullptr) kmenu_->update_UserIndex();
}

void CK_Content::kmenu_RefreshIndexList() {
    if (kmenu_ != nullptr) kmenu_->refresh_IndexList(0);
}

void CK_Content::kmenu_Invalidate() {
    if (kmenu_ != nullptr) kmenu_->invalidate();
}

void CK_Content::kmenu_InvalidateRows() {
    if (kmenu_ != nullptr) kmenu_->invalidate();
}

bool CK_Content::kmenu_LButtonUp(plat::Point p) { return kmenu_ != nullptr && kmenu_->on_LButtonUp(p.x, p.y); }

void CK_Content::kmenu_MouseMove(plat::Point p) {
    if (kmenu_ != nullptr) kmenu_->on_MouseMove(p.x, p.y);
}

void CK_Content::kmenu_MouseLeave() {
    // A point outside every row: hovered items go back to normal.
    if (kmenu_ != nullptr) kmenu_->on_MouseLeave(-1, -1);
}

void CK_Content::kmenu_ShowNextNotice() {
    if (kmenu_ != nullptr) kmenu_->show_NextNotice();
}

void CK_Content::kmenu_IndexNotice(plat::WParam word, const std::wstring& name) {
    if (kmenu_ != nullptr) kmenu_->on_IndexNotice(static_cast<unsigned>(word), name);
}

// Position i in the result is the entry that message UM_CHANGEIDXRNG + i selects in
// on_IndexListEntry, as long as the menu's list has not changed in between.
std::vector<std::wstring> CK_Content::kmenu_IndexEntryIds() const {
    std::vector<std::wstring> ids;
    if (kmenu_ == nullptr) return ids;
    for (const auto& entry : kmenu_->get_IndexEntries()) ids.push_back(entry.id);
    return ids;
}
