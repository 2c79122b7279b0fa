// The K-line content's right-button menu: built afresh from the content's
// state at each right click, and its chosen command dispatched back into
// the content's own handlers.
#include <array>

#include "chart/chart_ids.h"
#include "chart_messages.h"
#include "graph_setting.h"
#include "k_content.h"
#include "panel_codes.h"
#include "quantcore/store/favorite_formula.h"
#include "quantcore/store/formula.h"
#include "quantcore/store/formula_tree.h"
#include "self_graph_data.h"
#include "ui/input.h"
#include "ui/window.h"
#include "view_messages.h"

namespace {

// Looks a formula up by name in the shared formula tree. Callers compare the result with null
// before using it, since a name may have no formula there.
const CFormula* kMenuFormula(const std::wstring& name) { return CFormulaTree::instance()->GetFoumulaByName(name); }

// The command ids of a menu that fall in [first, last], unchecked, and the
// given one checked when the menu holds it.
void kCheckOnly(plat::Menu& menu, int first, int last, int checked) {
    // The whole range is cleared first so that at most one id in it ends up checked. If the wanted
    // id has no entry in the menu, the range is simply left with nothing checked.
    for (int id = first; id <= last; ++id) menu.checkItem(id, false);
    if (menu.find(checked) != nullptr) menu.checkItem(checked, true);
}

}  // namespace

// Entry i gets the id kCmdPanesFirst + i, so the order of the texts is what ties a label to its
// command. set_MultBlockChecked counts from the same base.
plat::Menu CK_Content::_menu_item_block() const {
    static const std::array<const wchar_t*, 9> kTexts = {
        L"一图组合\tAlt+1", L"二图组合\tAlt+2", L"三图组合\tAlt+3", L"四图组合\tAlt+4", L"五图组合\tAlt+5",
        L"六图组合\tAlt+6", L"七图组合\tAlt+7", L"八图组合\tAlt+8", L"九图组合\tAlt+9"};
    plat::Menu menu;
    for (std::size_t i = 0; i < kTexts.size(); ++i) menu.appendItem(chart::kCmdPanesFirst + static_cast<int>(i), kTexts[i]);
    return menu;
}

plat::Menu CK_Content::_menu_coordinate() const {
    plat::Menu menu;
    menu.appendItem(chart::kCmdAxisNumeric, L"数值坐标");
    menu.appendItem(chart::kCmdAxisPercent, L"百分比坐标");
    menu.appendItem(chart::kCmdAxisLog, L"对数坐标");
    return menu;
}

// Both variants offer UM_CHANGEIDXNAME, so that id alone does not tell whether the main block or a
// sub-pane is meant.
plat::Menu CK_Content::_menu_item_idx(bool main) const {
    plat::Menu menu;
    if (main) {
        menu.appendItem(UM_CHANGEIDXNAME, L"切换主图指标");
        menu.appendItem(chart::kCmdMainIndicator, L"显示/隐藏主图指标\tTAB");
    } else {
        menu.appendItem(UM_CHANGEIDXNAME, L"切换副图指标");
        menu.appendItem(UM_APPENDIDXRNG, L"增加副图指标");
    }
    return menu;
}

// Returns an empty menu when the name has no formula. A cloud formula gets only the favourite
// entry, because the note, parameter and edit commands are kept for formulas that are not cloud
// ones.
plat::Menu CK_Content::_menu_item_cur_idx(const std::wstring& name) const {
    plat::Menu menu;
    const CFormula* formula = kMenuFormula(name);
    if (formula == nullptr) return menu;
    if (!formula->m_bCloud) {
        menu.appendItem(chart::kCmdIndicatorNote, L"指标用法注释");
        menu.appendItem(chart::kCmdIndicatorParams, L"调整指标参数");
        menu.appendItem(chart::kCmdIndicatorEdit, L"修改当前指标公式");
    }
    // One command serves both directions, and only the label follows the current favourite state.
    menu.appendItem(chart::kCmdFavoriteIndicator, CFavoriteFormulaMgr::instance().is_favorite(name) ? L"取消常用指标" : L"设为常用指标");
    return menu;
}

plat::Menu CK_Content::_menu_item_divided() const {
    plat::Menu menu;
    menu.appendItem(chart::kCmdDividedForward, L"前复权\tCtrl+V");
    menu.appendItem(chart::kCmdDividedBackward, L"后复权\tCtrl+B");
    menu.appendItem(chart::kCmdDividedNone, L"除权");
    return menu;
}

// Each id is UM_CHANGETIMEUNITRNG plus the period's own value, not its place in the table, so
// reordering the table does not change the ids. set_TimeMenuChecked forms the same sum.
plat::Menu CK_Content::_menu_item_time() const {
    plat::Menu menu;
    for (const auto& [period, name] : CGraphSetting::instance().get_PeriodTable())
        menu.appendItem(UM_CHANGETIMEUNITRNG + period, name);
    return menu;
}

// build_Menu passes the whole menu after attaching the period submenu, so this relies on id lookup
// reaching into submenus. The other check setters are used the same way.
void CK_Content::set_TimeMenuChecked(plat::Menu& menu) const {
    kCheckOnly(menu, UM_CHANGETIMEUNITRNG, UM_CHANGETIMEUNITRNGEND,
               UM_CHANGETIMEUNITRNG + get_timeUnit());
}

// The axis mode counts from 1, so mode 2 checks kCmdAxisNumeric + 1. A missing block or axis, or a
// mode outside 1 to 3, falls back to the numeric entry. The three axis ids must stay consecutive
// and in mode order.
void CK_Content::set_AxisMenuChecked(plat::Menu& menu) const {
    int kind = 1;
    if (block_ && block_->value_axis()) kind = block_->value_axis()->state.mode;
    if (kind < 1 || kind > 3) kind = 1;
    kCheckOnly(menu, chart::kCmdAxisNumeric, chart::kCmdAxisLog, chart::kCmdAxisNumeric - 1 + kind);
}

// The adjustment type is used as an offset from kCmdDividedNone, so the command ids must keep the
// order of the type's values, with none as the lowest.
void CK_Content::set_DividedMenuChecked(plat::Menu& menu) const {
    kCheckOnly(menu, chart::kCmdDividedNone, chart::kCmdDividedBackward, chart::kCmdDividedNone + static_cast<int>(get_typeDivided()));
}

// panes_ does not count the main block, so its size is already the offset wanted: with two
// sub-panes the third entry is checked, and with none the first.
void CK_Content::set_MultBlockChecked(plat::Menu& menu) const {
    kCheckOnly(menu, chart::kCmdPanesFirst, chart::kCmdPanesLast, chart::kCmdPanesFirst + static_cast<int>(panes_.size()));
}

// The position of the name among the index entry ids gives the offset into the UM_CHANGEIDXRNG
// range. The first match ends the search, and a name that is not listed leaves the whole range
// unchecked.
void CK_Content::set_IndexMenuChecked(plat::Menu& menu, const std::wstring& name) const {
    for (int id = UM_CHANGEIDXRNG; id <= UM_CHANGEIDXRNGEND; ++id) menu.checkItem(id, false);
    const auto ids = kmenu_IndexEntryIds();
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == name) {
            const int id = UM_CHANGEIDXRNG + static_cast<int>(i);
            if (menu.find(id) != nullptr) menu.checkItem(id, true);
            return;
        }
}

// Looks only at the last entry of the last submenu, so it has to be called straight after that
// submenu is appended. The text comparison makes it do nothing if another entry stands there. The
// entry is enabled only while there are fewer than kMaxPanes sub-panes.
void CK_Content::disable_MenuItem(plat::Menu& menu, const std::wstring& text) const {
    if (menu.items().empty()) return;
    const plat::Menu::Item& last = menu.items().back();
    if (!last.submenu || last.submenu->items().empty()) return;
    const plat::Menu::Item& item = last.submenu->items().back();
    if (item.text != text) return;
    last.submenu->enableItem(item.id, panes_.size() < kcontent::kMaxPanes);
}

// Without a main block the menu comes back empty. Each check setter runs after its submenu has
// been appended, because it can only mark entries that are already in the menu.
plat::Menu CK_Content::build_Menu() {
    plat::Menu menu;
    if (!block_) return menu;
    menu.appendItem(ID_OPEN_STOCK, L"分时走势\tEnter/F5");
    const std::wstring candles = L"乾坤烛";
    if (get_timeUnit() == PERIOD_DAY) {
        // The sticks are a graph of their own, not one of the indicators.
        if (block_->pro_sticks() != nullptr)
            menu.appendItem(chart::kCmdProSticks, L"删除乾坤烛");
        else if (kMenuFormula(candles) != nullptr)
            menu.appendItem(chart::kCmdProSticks, candles);
    }
    // With no current commodity the type is 0, which keeps the company entry below and leaves out
    // the price adjustment submenu, offered for types 1 and 2 only.
    const auto commodity = get_currentCommodity();
    const int type = commodity ? commodity->type : 0;
    if (type != 3 && type != 4 && type != 5 && type != 11 && type != 14 && type != 22)
        menu.appendItem(ID_COMPANY_INFO, L"公司资料\tF10");
    std::vector<stBlock> groups = user_Groups();
    if (!groups.empty()) menu.appendSubmenu(L"加入自选股", _menu_item_selfblock(groups));
    menu.appendSubmenu(L"图形组合", _menu_item_block());
    set_MultBlockChecked(menu);
    if (row_ && !row_->buttons().empty()) menu.appendItem(chart::kCmdRemoveOverlays, L"删除叠加品种 \tCtrl+G");
    menu.appendSubmenu(L"周期选择\tF8/[/]", _menu_item_time());
    set_TimeMenuChecked(menu);
    menu.appendSubmenu(L"坐标选择", _menu_coordinate());
    set_AxisMenuChecked(menu);
    // Any selection that is not a valid index into panes_ counts as the main block: with two
    // sub-panes, 0 and 1 are panes while -1 and 2 mean main. The else branch further down indexes
    // panes_ on the strength of this test.
    const bool main_selected = selected_ < 0 || selected_ >= static_cast<int>(panes_.size());
    if (main_selected) menu.appendItem(chart::kCmdFollowK, L"随K线变动", block_->follow_k ? plat::MF_CHECKED : plat::MF_STRING);
    // The main block's formula graphs by kind: indicators, selections, systems.
    bool kinds[3] = {false, false, false};
    bool cloud = false;
    // Graphs whose formula is not found are skipped. The flags gathered here decide on the signal
    // entry and on which delete entries appear, so one graph of a kind is enough to offer its
    // command.
    for (const auto& g : block_->indicators()) {
        const CFormula* formula = kMenuFormula(g->data()->get_IndexName());
        if (formula == nullptr) continue;
        if (formula->m_nType >= 0 && formula->m_nType <= 2) kinds[formula->m_nType] = true;
        cloud = cloud || formula->m_bCloud;
    }
    if (!block_->indicators().empty() && (kinds[2] || kinds[1]))
        menu.appendItem(chart::kCmdSignalArea, block_->signal_area() != nullptr ? L"关闭信号灯" : L"开启信号灯");
    menu.appendSeparator();
    if (main_selected) {
        menu.appendSubmenu(L"主图指标", _menu_item_idx(true));
        const std::wstring main_name = get_idIndex(true);
        const CFormula* main_formula = main_name.empty() ? nullptr : kMenuFormula(main_name);
        // Only a formula of type 0 gets the submenu for the current main indicator.
        if (main_formula != nullptr && main_formula->m_nType == 0)
            menu.appendSubmenu(L"当前主图指标", _menu_item_cur_idx(main_name));
        if (kinds[0]) menu.appendItem(chart::kCmdMainIndicator, L"删除主图技术指标");
        if (kinds[2]) menu.appendItem(chart::kCmdDeleteTradingSystem, L"删除交易系统指标");
        if (kinds[1]) menu.appendItem(chart::kCmdDeleteCondition, L"删除条件选股指标");
        if (cloud) menu.appendItem(chart::kCmdDeleteCloud, L"删除云指标");
        if (type == 1 || type == 2) {
            menu.appendSeparator();
            menu.appendSubmenu(L"除复权", _menu_item_divided());
            set_DividedMenuChecked(menu);
        }
    } else {
        menu.appendSubmenu(L"副图指标", _menu_item_idx(false));
        disable_MenuItem(menu, L"增加副图指标");
        const std::wstring name = panes_[static_cast<std::size_t>(selected_)]->get_BlockName();
        // Names that is_AnalysisName accepts get no submenu for the current indicator.
        if (!is_AnalysisName(name)) menu.appendSubmenu(L"当前指标", _menu_item_cur_idx(name));
        set_IndexMenuChecked(menu, name);
    }
    return menu;
}

// Routes by id: zero means nothing was chosen, ids from UM_BEGIN up go out as customized messages,
// and the rest go to the command handler. UM_CHANGEIDXNAME is tested first because it has to carry
// two strings instead of zeros.
void CK_Content::dispatch_MenuCommand(int command) {
    if (command == 0) return;
    if (command == UM_CHANGEIDXNAME) {
        // The strings are static because they travel as integer-sized parameters, so their
        // addresses stay valid even after this call returns.
        static const wchar_t kEmpty[] = L"";
        static const wchar_t kMore[] = L"更多...";
        DealCustomizedMessage(command, {reinterpret_cast<plat::WParam>(kEmpty), reinterpret_cast<plat::LParam>(kMore)});
    } else if (command >= UM_BEGIN) {
        DealCustomizedMessage(command, {0, 0});
    } else if (command == chart::kCmdMainIndicator) {
        // Replayed as a TAB key press (character 9), the shortcut shown in the menu text, so menu
        // and keyboard share one path.
        WINDOWS_MSG tab;
        tab.nChar = 9;
        DealStandardMessage(UM_KEYDOWN, tab);
    } else {
        DealCommandMessage(command);
    }
}

bool CK_Content::RButtonUp(unsigned, plat::Point p) {
    const plat::Menu menu = build_Menu();
    const plat::Point screen = parentWnd != nullptr ? parentWnd->clientToScreen(p) : p;
    // TPM_RETURNCMD makes track hand back the chosen id, which is then dispatched here directly.
    // Without a parent window the point is used unconverted and the owner handle is 0.
    const int command = menu.track(screen, parentWnd != nullptr ? parentWnd->handle() : 0, plat::TPM_RETURNCMD);
    dispatch_MenuCommand(command);
    return true;
}
