// The commands of the formula tree window: new group, delete, favourite,
// rename group, move to a group (by the group dialog or a drop), the view
// modes and expanding.
#include "evaldesk/formula_tree_commands.h"

#include <algorithm>
#include <cstdio>

#include "evaldesk/callback_mgr.h"
#include "evaldesk/common_formula_dlg.h"
#include "evaldesk/drag_image_wnd.h"
#include "evaldesk/fml_params.h"
#include "evaldesk/formula_port.h"
#include "evaldesk/formula_tree_menu.h"
#include "evaldesk/formula_tree_wnd.h"
#include "evaldesk/input_dialogs.h"
#include "evaldesk/small_dialogs.h"
#include "quantcore/store/favorite_formula.h"
#include "quantcore/store/formula_tree.h"
#include "quantcore/store/select_condition.h"
#include "ui/canvas.h"
#include "ui/controls/tree_view.h"
#include "ui/dialogs.h"
#include "ui/menu.h"
#include "ui/message.h"

namespace evaldesk {

// Strips only space, tab, CR and LF, so a full-width space stays. For " MA \r\n" the first and
// last other characters are at 1 and 2, which gives substr(1, 2). The second search cannot fail,
// because the first has found a character.
std::wstring trimBlanks(const std::wstring& text) {
    const auto first = text.find_first_not_of(L" \t\r\n");
    if (first == std::wstring::npos) return {};
    return text.substr(first, text.find_last_not_of(L" \t\r\n") - first + 1);
}

// Returns the text of the first rule broken, or an empty string when the name is acceptable.
// Callers pass a trimmed name, so one made of blanks counts as empty, and check for an existing
// group themselves.
std::wstring groupNameRefusal(const std::wstring& name, bool rename) {
    if (name.find_first_of(L"修改或导入") != std::wstring::npos)
        return rename ? L"公式组重命名中不能包含“修改或导入”文字!" : L"公式组命名中不能包含“修改或导入”文字!";
    if (name.size() > static_cast<size_t>(kMaxGroupNameLength)) return L"公式组名不能超过20个字符!";
    if (name.empty()) return L"公式组名不能为空!";
    return {};
}

}  // namespace evaldesk

namespace {

plat::Handle ownerHandle(plat::TreeView* tree) { return tree && tree->parent() ? tree->parent()->handle() : 0; }

// Reads the record, so on a delete it must run before the record is freed.
void markBySystemFlag(CFormulaTree* store, const CFormula* f) {
    if (f->m_bSystem) store->m_bSysModified = 1;
    else store->m_bUserModified = 1;
}

}  // namespace

// An empty result means either a cancelled dialog or an emptied input; callers cannot tell the two
// apart. A set m_askText hook replaces the dialog completely.
std::wstring CFmlTreeWnd::AskText(const std::wstring& caption, const std::wstring& label, const std::wstring& text) {
    if (m_askText) return m_askText(caption, label, text);
    CInputDlg dlg(0, m_pTree ? m_pTree->parent() : nullptr);
    dlg.SetCaption(caption);
    dlg.SetLabel(label);
    dlg.SetText(text);
    return dlg.DoModal() == plat::IDOK ? dlg.GetText() : std::wstring();
}

bool CFmlTreeWnd::Confirm(const std::wstring& text) {
    return plat::messageBox(ownerHandle(m_pTree), text, L"确认", plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDYES;
}

void CFmlTreeWnd::Tell(const std::wstring& text) { plat::messageBox(ownerHandle(m_pTree), text, L"提示", plat::MB_OK); }

// The numbers are the item ids of the menus ContextMenu builds; OnRightClick passes the chosen one
// on. An unknown id does nothing.
void CFmlTreeWnd::OnCommand(int id) {
    switch (id) {
        case 1060: OnNew(); break;
        case 1061: OnEdit(); break;
        case 1062: OnDelete(); break;
        case 1063: OnFavorite(); break;
        case 1065: OnExport(); break;
        case 1066: ImportFile(L"", false); break;
        case 1067: ImportFile(L"", true); break;
        case 1068:
            if (TradeEvaluationHook()) TradeEvaluationHook()(m_pSelFormula);
            break;
        case 1070: OnUsageNote(); break;
        case 1071: OnCheckFormula(); break;
        case 1076: OnExecuteSelection(); break;
        case 1078: OnToggleSystem(); break;
        case 1072: OnMoveToGroup(); break;
        case 1075: OnRenameGroup(); break;
        case 1074:
            // Find next without an earlier search text has nothing to repeat, so it falls through
            // and opens the search dialog.
            if (!m_strSearch.empty()) {
                FindNext(m_strSearch, m_nSearchDirection);
                break;
            }
            [[fallthrough]];
        case 1073: {
            CFmlSearchDlg dlg(m_pTree->parent());
            dlg.m_strText = m_strSearch;
            dlg.m_find = [this](const std::wstring& text, int direction) { FindNext(text, direction); };
            dlg.m_onClose = [this] { m_pTree->setFocus(); };
            dlg.DoModal();
            break;
        }
        case 1079:
        case 1080: {
            const Item caret = m_pTree->selected();
            if (!caret) break;
            // Expands (1079) or collapses (1080) the selected item and its direct children, no
            // deeper. Redrawing is off meanwhile, so the tree is painted once and not after each
            // step; it must be switched on again before leaving.
            m_pTree->setRedraw(false);
            m_pTree->expand(caret, id == 1079);
            for (Item c = m_pTree->childItem(caret); c; c = m_pTree->nextSibling(c)) m_pTree->expand(c, id == 1079);
            m_pTree->ensureVisible(caret);
            m_pTree->setRedraw(true);
            break;
        }
        case 1089:
        case 1090:
        case 1091:
        case 1092:
        case 1093:
            // Ids 1089 to 1093 stand for view modes 0 to 4, so 1091 gives mode 2. Only mode 0 is
            // the group mode, on which dragging depends. Choosing the current mode again does not
            // rebuild the tree.
            if (m_nViewMode == id - 1089) break;
            m_nViewMode = id - 1089;
            m_bGroupMode = id == 1089;
            Refresh();
            break;
        default: break;
    }
}

void CFmlTreeWnd::OnNewGroup() {
    const Item caret = m_pTree ? m_pTree->selected() : 0;
    // Groups can only be added below a formula kind outside the cloud section; the data of such an
    // item is its st_formula_type, which the cast below relies on.
    if (!caret || IsInCloudSection(caret) || GetNodeKind(caret) != kKindItem) return;
    const auto* type = reinterpret_cast<const st_formula_type*>(m_pTree->itemData(caret));
    const std::wstring answer = AskText(L"新建公式组", L"在 [" + m_strSelText + L"] 下新建公式组:", L"新组");
    // With the real dialog an empty answer ends quietly, as after a cancel. With the hook it goes
    // on and is refused as an empty name.
    if (answer.empty() && !m_askText) return;
    const std::wstring name = evaldesk::trimBlanks(answer);
    std::wstring refusal = evaldesk::groupNameRefusal(name, false);
    CFormulaTree* store = CFormulaTree::instance();
    if (refusal.empty() && store->is_exist_group(type->type, name)) refusal = L"公式组: " + name + L"已经存在";
    if (!refusal.empty()) {
        Tell(refusal);
        return;
    }
    m_pTree->setRedraw(false);
    const Item item = Insert(name, caret, 18, true, 0, true);
    m_pTree->setRedraw(true);
    m_pTree->ensureVisible(item);
    store->AddGroupName(name, type->type);
    store->m_bGroupModified = 1;
    store->Flash2File();
}

// Handles a single formula, a group with its formulas, and a combined condition, each after a
// question. For a formula record the order matters: its name is read and its parameter entries are
// dropped while it still exists, the store lets go of it, and only then is it freed.
void CFmlTreeWnd::OnDelete() {
    const Item caret = m_pTree ? m_pTree->selected() : 0;
    if (!caret) {
        Tell(L"请选择要删除的公式或公式组");
        return;
    }
    if (IsInCloudSection(caret)) return;
    CFormulaTree* store = CFormulaTree::instance();
    std::wstring lastRemoved;
    bool removed = false;
    const int kind = GetNodeKind(caret);
    if (kind == kFormula) {
        auto* f = reinterpret_cast<CFormula*>(m_pTree->itemData(caret));
        if (!f || !Confirm(L"是否确认删除公式[" + f->GetName() + L"]" + f->description() + L"?")) return;
        markBySystemFlag(store, f);
        lastRemoved = f->GetName();
        m_pTree->deleteItem(caret);
        // Nothing may keep pointing at a removed record.
        CFmlParams::instance()->DeleteItemByFml(f, 0, -1);
        // The record is freed only when the store reports that it has let go of it.
        if (store->RemoveFormula(f)) delete f;
        store->Flash2File();
        removed = true;
    } else if (kind == kGroup) {
        if (!Confirm(L"是否确认删除公式组[" + m_strSelText + L"]及其下的所有公式?")) return;
        const auto* type = reinterpret_cast<const st_formula_type*>(m_pTree->itemData(m_pTree->parentItem(caret)));
        const std::wstring group = m_strSelText;
        const int typeNumber = type->type;
        // The child items stay until the group item is deleted below and may point at freed
        // records by then, so nothing added in between may read their data again.
        for (Item c = m_pTree->childItem(caret); c; c = m_pTree->nextSibling(c)) {
            auto* f = reinterpret_cast<CFormula*>(m_pTree->itemData(c));
            if (!f) continue;
            store->m_bSysModified = store->m_bUserModified = 1;
            lastRemoved = f->GetName();
            CFmlParams::instance()->DeleteItemByFml(f, 0, -1);
            if (store->RemoveFormula(f)) delete f;
            removed = true;
        }
        m_pTree->deleteItem(caret);
        store->RemoveGroup(typeNumber, group);
        if (!store->m_bSysModified && !store->m_bUserModified) store->m_bGroupModified = 1;
        store->Flash2File();
    } else if (kind == kCombined) {
        auto& conditions = select_stock_combine_condition_mgr::instance();
        select_stock_combine_condition* c = conditions.get(m_strSelText);
        if (!c || !Confirm(L"是否确认删除组合条件[" + c->get_name() + L"]?")) return;
        // `c` was handed out by the manager, so remove gets a copy and does not depend on the
        // entry it is taking away.
        const select_stock_combine_condition gone = *c;
        conditions.remove(gone);
        m_pTree->deleteItem(caret);
        m_pSelCombine = nullptr;
        AnnounceChange();
        return;
    } else {
        return;
    }
    // A deleted group sends a single notice, with the name of the last formula removed; a group
    // without formulas sends none.
    if (removed) {
        CCallBackMgr::instance()->insert_CallBack(eCallBack_Removed, L"", L"");
        CCallBackMgr::instance()->send(lastRemoved, lastRemoved);
        AnnounceChange();
    }
}

// Switches the mark on or off. When a new favourite is refused, the choice passes to the hook or
// the common formulas dialog and this method returns without sending a notice or touching the
// item.
void CFmlTreeWnd::OnFavorite() {
    const Item caret = m_pTree ? m_pTree->selected() : 0;
    if (!caret || GetNodeKind(caret) != kFormula) return;
    auto* f = reinterpret_cast<CFormula*>(m_pTree->itemData(caret));
    if (!f) return;
    auto& favorites = CFavoriteFormulaMgr::instance();
    if (favorites.is_favorite(f->GetName())) {
        favorites.unfavorite(f->GetName());
    } else if (!favorites.favorite(f->GetName())) {
        // The list is full: the user chooses in the common formulas dialog.
        if (m_onFavoritesFull) m_onFavoritesFull(f->GetName());
        else CCommonFormulaDlg(m_pTree->parent(), f->GetName()).DoModal();
        return;
    }
    CCallBackMgr::instance()->insert_CallBack(eCallBack_Favorites, L"", L"");
    CCallBackMgr::instance()->send(L"", L"");
    // View mode 3 shows favourites only, so a formula that has just lost the mark leaves the tree;
    // in other modes it stays and is coloured anew.
    if (m_nViewMode == 3 && !favorites.is_favorite(f->GetName())) {
        m_pTree->deleteItem(caret);
    } else {
        // Plain colours come first, so that the colour of a mark just removed does not remain.
        m_pTree->setItemColors(caret, kPlainItemText, kItemBase);
        ColourFormulaItem(f, caret);
    }
}

void CFmlTreeWnd::OnRenameGroup() {
    const Item caret = m_pTree ? m_pTree->selected() : 0;
    if (!caret || IsInCloudSection(caret) || GetNodeKind(caret) != kGroup) return;
    const std::wstring old = m_strSelText;
    const std::wstring answer = AskText(L"修改公式组名称", L"修公式组名 [" + old + L"] 为:", old);
    if (answer.empty() && !m_askText) return;
    const std::wstring name = evaldesk::trimBlanks(answer);
    const auto* type = reinterpret_cast<const st_formula_type*>(m_pTree->itemData(m_pTree->parentItem(caret)));
    CFormulaTree* store = CFormulaTree::instance();
    std::wstring refusal = evaldesk::groupNameRefusal(name, true);
    if (refusal.empty() && store->is_exist_group(type->type, name)) refusal = L"公式组: " + name + L"已经存在";
    if (!refusal.empty()) {
        Tell(refusal);
        return;
    }
    // The group name is also kept in each formula, so the children are changed one by one and
    // their files marked, besides the store's own group entry. The marks are all set before
    // Flash2File writes.
    for (Item c = m_pTree->childItem(caret); c; c = m_pTree->nextSibling(c))
        if (auto* f = reinterpret_cast<CFormula*>(m_pTree->itemData(c))) {
            f->SetGroup(name);
            markBySystemFlag(store, f);
        }
    store->RenameGroup(old, name, type->type);
    store->m_bGroupModified = 1;
    m_pTree->setText(caret, name);
    store->Flash2File();
    AnnounceChange();
    // The selected item is still the same one, so the remembered text is brought up to date by
    // hand; later group commands read the old name from it.
    m_strSelText = name;
}

// Only the tree item is replaced; the new one stands for the same CFormula record. `item` is no
// longer valid after a successful move, which is why the new item is selected at the end. The
// group name comes from the text of the target item. Returns false, with nothing changed, when the
// item has no record or there is no group.
bool CFmlTreeWnd::MoveFormulaItem(Item item, Item group) {
    auto* f = reinterpret_cast<CFormula*>(m_pTree->itemData(item));
    if (!f || !group) return false;
    const Item moved = InsertFormula(f, group);
    m_pTree->deleteItem(item);
    f->SetGroup(m_pTree->text(group));
    markBySystemFlag(CFormulaTree::instance(), f);
    CFormulaTree::instance()->Flash2File();
    m_pTree->choose(moved);
    return true;
}

void CFmlTreeWnd::OnMoveToGroup() {
    const Item caret = m_pTree ? m_pTree->selected() : 0;
    if (!caret || GetNodeKind(caret) != kFormula || !m_pSelFormula) return;
    std::wstring chosen;
    if (m_chooseGroup) {
        chosen = m_chooseGroup(m_pSelFormula);
    } else {
        CFmlModifyDlg dlg(m_pTree->parent());
        dlg.m_pFormula = m_pSelFormula;
        if (dlg.DoModal() != plat::IDOK) return;
        chosen = dlg.m_strGroup;
    }
    // Two levels up from a formula lies its kind, through its group. The chosen name is looked up
    // only among that kind's children, so a group of another kind cannot be hit; an unknown name
    // moves nothing.
    const Item kindItem = m_pTree->parentItem(m_pTree->parentItem(caret));
    const Item target = ChildWithText(kindItem, chosen);
    if (target) MoveFormulaItem(caret, target);
}

// A formula may be dropped only on another group of its own kind, and only in the group view. The
// kind is compared through the parents: the target's parent must be the parent of the group the
// formula is in now.
bool CFmlTreeWnd::IsDropTarget(Item dragged, Item target) {
    if (!m_bGroupMode || !dragged || !target || GetNodeKind(dragged) != kFormula) return false;
    if (GetNodeKind(target) != kGroup) return false;
    const Item ownGroup = m_pTree->parentItem(dragged);
    return target != ownGroup && m_pTree->parentItem(target) == m_pTree->parentItem(ownGroup);
}

void CFmlTreeWnd::OnDragMove(plat::Point client) {
    if (!m_hDragged || !m_pTree) return;
    if (m_pDragImage) m_pDragImage->Follow(m_pTree->clientToScreen(client));
    const Item target = m_pTree->hitTest(client);
    // Passing 0 clears the highlight as soon as the pointer leaves a permitted group.
    m_pTree->setDropHighlight(IsDropTarget(m_hDragged, target) ? target : 0);
}

bool CFmlTreeWnd::OnDragEnd(plat::Point client) {
    if (!m_hDragged || !m_pTree) return false;
    const Item dragged = m_hDragged;
    // Cleared before the drop, so that a mouse message arriving while the tree is changed and the
    // files are written no longer counts as part of a drag.
    m_hDragged = 0;
    if (m_pDragImage) m_pDragImage->End();
    return DropFormula(dragged, m_pTree->hitTest(client));
}

// Feeds mouse messages to a running drag and then passes them on, so the tree's usual handling
// still takes place. A move counts only with the left button held; releasing it ends the drag
// wherever the pointer is.
plat::LResult evaldesk::FormulaTreeView::handleMessage(plat::Message& m) {
    const plat::Point p{plat::xFromLParam(m.lparam), plat::yFromLParam(m.lparam)};
    if (m.id == plat::WM_MOUSEMOVE && fml_.m_hDragged && (m.wparam & plat::MK_LBUTTON)) fml_.OnDragMove(p);
    if (m.id == plat::WM_LBUTTONUP && fml_.m_hDragged) fml_.OnDragEnd(p);
    return plat::TreeView::handleMessage(m);
}

bool CFmlTreeWnd::DropFormula(Item dragged, Item target) {
    // The highlight goes first, so it disappears after a refused drop too.
    m_pTree->setDropHighlight(0);
    if (!IsDropTarget(dragged, target)) return false;
    return MoveFormulaItem(dragged, target);
}

// Builds the menu for an item by its kind; an empty menu means that none is shown. Without the
// full menu only the search is offered, even beside the items. Cloud formulas get just the
// favourite and selection commands, and other cloud items get nothing.
plat::Menu CFmlTreeWnd::ContextMenu(Item item) {
    plat::Menu menu;
    if (!m_bFullMenu) {
        menu.appendItem(1073, L"查找公式");
        return menu;
    }
    if (!item) return menu;
    const int kind = GetNodeKind(item);
    if (kind == kDateGroup || kind == kFundamentalFolder || kind == kOtherTop || kind == kRoot) return menu;
    if (IsInCloudSection(item)) {
        if (kind == kFormula && m_pTree->itemData(item)) {
            const auto* f = reinterpret_cast<const CFormula*>(m_pTree->itemData(item));
            menu.appendItem(1063, CFavoriteFormulaMgr::instance().is_favorite(f->GetName()) ? L"取消常用" : L"设为常用");
            menu.appendItem(1076, L"执行选股", m_nMode == 4 ? plat::MF_GRAYED : plat::MF_STRING);
        }
        return menu;
    }
    // Without the items the tree never offers here, and with the view mode checked.
    const auto trim = [](plat::Menu source, std::initializer_list<int> drop) {
        plat::Menu out;
        // Starting with true drops separators at the top. Later it merges those left side by side
        // by a removed item: A, separator, 1067, separator, B becomes A, separator, B.
        bool lastSeparator = true;
        for (const plat::Menu::Item& i : source.items()) {
            if (i.flags & plat::MF_SEPARATOR) {
                if (!lastSeparator) out.appendSeparator();
                lastSeparator = true;
                continue;
            }
            if (std::find(drop.begin(), drop.end(), i.id) != drop.end()) continue;
            out.appendItem(i.id, i.text, i.flags);
            lastSeparator = false;
        }
        return out;
    };
    switch (kind) {
        case kLocalSection:
        case kGroup:
        case kKindItem:
            menu = trim(evaldesk::formulaTreePopup(kind == kLocalSection ? 0 : kind == kKindItem ? 1 : 2), {1092, 1067});
            menu.checkItem(1089 + m_nViewMode, true);
            if (kind == kKindItem && !m_bGroupMode) menu.enableItem(1060, false);
            break;
        case kFormula: {
            const auto* f = reinterpret_cast<const CFormula*>(m_pTree->itemData(item));
            if (!f) return menu;
            menu = trim(evaldesk::formulaTreePopup(3), {1064, 1077, 1067});
            if (CFavoriteFormulaMgr::instance().is_favorite(f->GetName())) {
                // The menu is copied item by item to change one text; ids and flags are carried
                // over, so greyed items stay greyed.
                plat::Menu renamed;
                for (const plat::Menu::Item& i : menu.items()) {
                    if (i.flags & plat::MF_SEPARATOR) renamed.appendSeparator();
                    else renamed.appendItem(i.id, i.id == 1063 ? L"取消常用" : i.text, i.flags);
                }
                menu = renamed;
            }
            if (f->m_strUsage.empty()) menu.enableItem(1070, false);
            if (!m_bGroupMode) menu.enableItem(1072, false);
            break;
        }
        case kCombinedFolder: menu = evaldesk::formulaTreePopup(4); break;
        case kCombined: menu = evaldesk::formulaTreePopup(5); break;
        case kPatternFolder: menu = evaldesk::formulaTreePopup(6); break;
        case kPattern:
            menu = evaldesk::formulaTreePopup(7);
            if (!m_bExpand) menu.enableItem(1076, false);
            break;
        default: return menu;
    }
    // m_nMode is not the view mode: at 4 it greys the selection command in the menus built above,
    // as the cloud branch does for its own.
    if (m_nMode == 4) menu.enableItem(1076, false);
    return menu;
}

void CFmlTreeWnd::OnRightClick(Item item) {
    // Selected before the menu opens, because the command handlers work on the selected item and
    // not on the one clicked.
    if (item) m_pTree->choose(item);
    const plat::Menu menu = ContextMenu(item);
    if (menu.empty()) return;
    const plat::Rect r = m_pTree->itemRect(item);
    // The menu opens at the middle of the item, or at the tree's top left corner when there is no
    // rectangle. Zero from track means that nothing was chosen.
    const int command = menu.track(m_pTree->clientToScreen(r.isEmpty() ? plat::Point{0, 0} : r.center()));
    if (command) OnCommand(command);
}

// ---- The dragged item's picture ----

namespace evaldesk {

// The window is created on first use and kept for later drags. m_bDragging must be set before
// Follow, which ignores calls outside a drag, and Follow comes before show so that the picture
// does not appear at its old place. It is shown without activation, leaving the focus where it
// was.
bool TreeDragImage::Begin(const plat::Image& picture, plat::Point screen, plat::Window* owner) {
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) return false;
    if (!exists() && !create(owner, plat::Rect::fromSize(0, 0, picture.width(), picture.height()),
                             plat::ws::Popup | plat::ws::Tool | plat::ws::NoActivate | plat::ws::Topmost))
        return false;
    m_picture = picture;
    m_bDragging = true;
    Follow(screen);
    show(plat::ShowCommand::ShowNoActivate);
    invalidate();
    return true;
}

void TreeDragImage::Follow(plat::Point screen) {
    if (!m_bDragging) return;
    // The hot spot is the picture's centre.
    move(plat::Rect::fromSize(screen.x - m_picture.width() / 2, screen.y - m_picture.height() / 2,
                              m_picture.width(), m_picture.height()),
         false);
}

// Hides the window but does not destroy it, and may be called when no drag was begun.
void TreeDragImage::End() {
    m_bDragging = false;
    if (exists()) hide();
}

plat::LResult TreeDragImage::handleMessage(plat::Message& m) {
    if (m.id == plat::WM_PAINT) {
        if (plat::Canvas* c = paintCanvas()) c->drawImage(m_picture, 0, 0);
        return 0;
    }
    return plat::Window::handleMessage(m);
}

}  // namespace evaldesk
