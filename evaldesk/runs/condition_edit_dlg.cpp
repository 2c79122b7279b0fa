/*
 * Edits a combination of stock conditions, held in groups, on a private copy. SetCombineCondition
 * takes the copy before the dialog opens, and the tree shows it with pointers to its groups and
 * conditions as item data. OnSelChanged turns the selected item into m_pGroup and m_pCondition, on
 * which the button handlers work, so model and tree have to change together. OnBtnOK checks the
 * name and the groups and then copies the result back, while Cancel leaves the caller's object as
 * it was.
 */
#include "evaldesk/runs/condition_edit_dlg.h"

#include <cwchar>

#include "button_ex.h"
#include "evaldesk/condition_tree.h"
#include "evaldesk/formula_tree_wnd.h"
#include "evaldesk/input_dialogs.h"
#include "evaldesk/runs/run_dialog_descriptions.h"
#include "evaldesk/sele_fml_dlg.h"
#include "quantcore/store/formula_tree.h"
#include "ui/controls/edit.h"
#include "ui/controls/tree_view.h"
#include "ui/dialogs.h"
#include "ui/message.h"

namespace {

// Names compare without regard to (Latin) case.
std::wstring conditionEditFold(std::wstring s) {
    // Only A to Z are changed, so the result does not depend on the locale and Chinese names pass
    // unaltered.
    for (wchar_t& c : s)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    return s;
}

std::wstring conditionEditTrim(const std::wstring& s) {
    const size_t first = s.find_first_not_of(L" \t");
    // A text of nothing but blanks and tabs becomes empty, which OnBtnOK refuses as a name.
    if (first == std::wstring::npos) return {};
    return s.substr(first, s.find_last_not_of(L" \t") - first + 1);
}

}  // namespace

CConditionEditDlg::CConditionEditDlg()
    : CFormulaDialogBase(evaldesk::IDD_CONDITION_EDIT, nullptr), m_pTree(std::make_unique<CCndTreeCtrl>()) {}

CConditionEditDlg::~CConditionEditDlg() { destroy(); }

void CConditionEditDlg::SetCombineCondition(select_stock_combine_condition* combined) {
    if (!combined) return;
    // The pointer is kept for OnBtnOK to write through, so the caller's object must outlive the
    // dialog's use. A null argument leaves m_pCaller alone.
    m_pCaller = combined;
    m_condition.copy(*combined);
    m_strName = m_strOriginalName = combined->get_name();
    m_nGroupsOr = combined->is_and() ? 0 : 1;
    // The period fields start from the first group; a combination without groups leaves the two
    // members at their earlier values.
    if (const select_stock_condition_group* first = combined->get(0)) {
        m_nBegin = static_cast<unsigned>(first->get_pre_begin_period());
        m_nEnd = static_cast<unsigned>(first->get_pre_end_period());
    }
}

bool CConditionEditDlg::OnInitDialog() {
    CFormulaDialogBase::OnInitDialog();
    // At least one group must exist, since the first one becomes m_pGroup below and new conditions
    // are added to it.
    if (m_condition.get_count() == 0) m_condition.add(select_stock_condition_group());
    m_pTree->Attach(Item<plat::TreeView>(383));
    m_pTree->SetCombineCondition(&m_condition);
    m_pGroup = m_condition.get(0);
    m_bGroupSelected = true;
    m_rcExpanded = windowRect();
    m_rcExpanded.bottom += 37;
    m_rcCollapsed = windowRect();
    // The collapsed window ends 10 below the toggle button: with the button's bottom at 300 it is
    // 310 high. Without the button both sizes start from the window as created.
    if (const ui::CTalvorControlBase* toggle = FindControl(443))
        m_rcCollapsed.bottom = m_rcCollapsed.top + toggle->rect.bottom + 10;
    // Needs both rectangles set, because it resizes to one of them and flips m_bCollapsed.
    OnBtnToggle();
    if (auto* rd = Control<ui::CTalvorRadioBox>(m_nGroupsOr ? 410 : 409)) rd->SetCheck(true);
    for (int id : {1, 2, 1030, 1035, 440, 441, 442, 443, 444, 445})
        if (auto* b = Control<ui::CTalvorButtonEx>(id)) b->clickSignal.connect(this, &CConditionEditDlg::OnClick);
    for (int id : {409, 410})
        if (auto* rd = Control<ui::CTalvorRadioBox>(id)) rd->checkChangedSignal.connect(this, &CConditionEditDlg::OnRadio);
    if (auto* e = Item<plat::Edit>(392)) e->setText(m_strName);
    if (auto* e = Item<plat::Edit>(393)) e->setText(std::to_wstring(m_nBegin));
    if (auto* e = Item<plat::Edit>(394)) e->setText(std::to_wstring(m_nEnd));
    // The dialog starts on a group, and there is a condition to change only when a condition is
    // selected.
    if (auto* change = FindControl(440)) change->SetEnabled(false);
    return true;
}

void CConditionEditDlg::OnClick(ui::CEventObject* sender, ui::CTalvorArgs&) {
    // These handlers take no argument; Cancel and the two and/or buttons need one and are compared
    // separately.
    const std::pair<int, void (CConditionEditDlg::*)()> handlers[] = {
        {1, &CConditionEditDlg::OnBtnOK},           {441, &CConditionEditDlg::OnBtnNewCondition},
        {440, &CConditionEditDlg::OnBtnChangeCondition}, {442, &CConditionEditDlg::OnBtnDelete},
        {443, &CConditionEditDlg::OnBtnToggle},     {444, &CConditionEditDlg::OnBtnNewGroup},
        {445, &CConditionEditDlg::OnBtnResetWindow}};
    if (sender == FindControl(2)) return EndDialog(plat::IDCANCEL);
    if (sender == FindControl(1030)) return OnBtnAnd(true);
    if (sender == FindControl(1035)) return OnBtnAnd(false);
    for (const auto& [id, handler] : handlers)
        if (sender == FindControl(id)) return (this->*handler)();
}

// This joins the groups with one another, whereas OnBtnAnd joins the conditions inside one group.
// The choice stays in m_nGroupsOr until OnBtnOK puts it into the combination.
void CConditionEditDlg::OnRadio(ui::CEventObject* sender, ui::CTalvorArgs&) {
    const bool orGroups = sender == FindControl(410);
    if (auto* other = Control<ui::CTalvorRadioBox>(orGroups ? 409 : 410)) other->SetCheck(false);
    m_nGroupsOr = orGroups ? 1 : 0;
}

void CConditionEditDlg::Tell(const std::wstring& text) { plat::messageBox(handle(), text, title, plat::MB_OK); }

bool CConditionEditDlg::Confirm(const std::wstring& what) {
    return plat::messageBox(handle(), L"是否确认删除" + what, title, plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDYES;
}

void CConditionEditDlg::OnBtnToggle() {
    auto* toggle = Control<ui::CTalvorButtonEx>(443);
    const plat::Rect r = m_bCollapsed ? m_rcExpanded : m_rcCollapsed;
    if (toggle) {
        toggle->caption = m_bCollapsed ? L"<< 多条件组" : L"多条件组 >>";
        toggle->Invalidate(&toggle->rect, false);
    }
    const plat::Rect now = windowRect();
    // Only the size comes from the saved rectangles; the current corner is kept, so a dialog the
    // user has moved does not jump back.
    move(plat::Rect::fromSize(now.left, now.top, r.width(), r.height()), true);
    m_bCollapsed = !m_bCollapsed;
}

void CConditionEditDlg::OnSelChanged() {
    plat::TreeView* tree = m_pTree->Tree();
    const plat::TreeItem item = tree ? tree->selected() : 0;
    // Without a selected item the current group and condition stay as they are.
    if (!item) return;
    // The tree has two levels: an item with a parent is a condition and its parent the group,
    // while a top-level item is a group. The casts depend on this.
    if (const plat::TreeItem parent = tree->parentItem(item)) {
        m_pGroup = reinterpret_cast<select_stock_condition_group*>(tree->itemData(parent));
        m_pCondition = reinterpret_cast<select_stock_condition*>(tree->itemData(item));
        m_bGroupSelected = false;
    } else {
        m_pGroup = reinterpret_cast<select_stock_condition_group*>(tree->itemData(item));
        m_pCondition = nullptr;
        m_bGroupSelected = true;
    }
    if (auto* change = FindControl(440)) change->SetEnabled(!m_bGroupSelected);
    // A group without conditions leaves the period fields as typed.
    if (m_pGroup && m_pGroup->get_count() > 0) {
        if (auto* e = Item<plat::Edit>(393)) e->setText(std::to_wstring(m_pGroup->get_pre_begin_period()));
        if (auto* e = Item<plat::Edit>(394)) e->setText(std::to_wstring(m_pGroup->get_pre_end_period()));
    }
}

void CConditionEditDlg::OnBtnAnd(bool all) {
    plat::TreeView* tree = m_pTree->Tree();
    if (!m_pGroup || !tree) return;
    m_pGroup->set_and(all);
    const plat::TreeItem item = tree->selected();
    // The and/or wording belongs to the group's item, which is the parent when a condition is
    // selected.
    m_pTree->UpdateItemText(m_bGroupSelected ? item : tree->parentItem(item), true);
}

void CConditionEditDlg::Refill() {
    if (plat::TreeView* tree = m_pTree->Tree()) tree->deleteAllItems();
    // Filling the tree again also renews the pointers in the item data, which OnSelChanged then
    // reads back.
    m_pTree->SetCombineCondition(&m_condition);
    OnSelChanged();
}

void CConditionEditDlg::OnBtnNewCondition() {
    if (!m_pGroup) return;
    CSeleFmlDlg chooser(this);
    chooser.set_typeTree(8, static_cast<eTree_Chart>(2));
    // m_runDialog, when set, takes the place of the modal run; its result is treated in the same
    // way.
    const int result = m_runDialog ? m_runDialog(chooser) : chooser.DoModal();
    select_stock_condition* chosen = chooser.get_Condition();
    if (result != plat::IDOK || !chosen) return;
    m_pGroup->add(*chosen);
    Refill();
}

void CConditionEditDlg::OnBtnChangeCondition() {
    if (!m_pCondition) return;
    CSeleFmlDlg chooser(this);
    chooser.set_typeTree(8, static_cast<eTree_Chart>(2));
    chooser.set_Condition(m_pCondition);
    const int result = m_runDialog ? m_runDialog(chooser) : chooser.DoModal();
    select_stock_condition* chosen = chooser.get_Condition();
    if (result != plat::IDOK || !chosen) return;
    // Copies into the existing condition instead of replacing it, so the pointer in the tree item
    // stays valid and its text is all that needs renewing.
    m_pCondition->copy(*chosen);
    if (plat::TreeView* tree = m_pTree->Tree()) m_pTree->UpdateItemText(tree->selected(), false);
}

void CConditionEditDlg::OnBtnDelete() {
    plat::TreeView* tree = m_pTree->Tree();
    const plat::TreeItem item = tree ? tree->selected() : 0;
    if (!item || !m_pGroup) return;
    if (!m_bGroupSelected) {
        if (!m_pCondition || !Confirm(L"该条件")) return;
        m_pGroup->remove(m_pCondition);
        // Cleared before the item is deleted: the deletion can move the selection and bring in
        // OnSelChanged, whose new values must not be wiped afterwards.
        m_pCondition = nullptr;
        tree->deleteItem(item);
        return;
    }
    // The last group cannot be deleted, and in that case the question is not even asked.
    if (m_condition.get_count() <= 1 || !Confirm(L"该条件组(包括组下的所有条件)")) return;
    m_condition.remove(m_pGroup);
    m_pGroup = nullptr;
    tree->deleteItem(item);
}

// Reads the two period fields, 0 to 1000 inclusive. On a failure it tells the user, puts the focus
// on the field and returns false; `begin` may have been written by then if only the second field
// is wrong.
bool CConditionEditDlg::ReadWindow(unsigned& begin, unsigned& end) {
    for (const auto& [id, out] : {std::pair<int, unsigned*>{393, &begin}, {394, &end}}) {
        auto* edit = Item<plat::Edit>(id);
        const std::wstring text = edit ? edit->text() : std::wstring();
        wchar_t* stop = nullptr;
        const long value = std::wcstol(text.c_str(), &stop, 10);
        // "12a" stops at the "a" and is refused. A number too large for long comes back as the
        // largest or smallest long and fails the range test.
        if (text.empty() || (stop && *stop) || value < 0 || value > 1000) {
            Tell(L"请输入一个介于 0 和 1000 之间的整数。");
            if (edit) edit->setFocus();
            return false;
        }
        *out = static_cast<unsigned>(value);
    }
    return true;
}

void CConditionEditDlg::OnBtnNewGroup() {
    if (!ReadWindow(m_nBegin, m_nEnd)) return;
    select_stock_condition_group group;
    group.set_pre_period_range(static_cast<int>(m_nBegin), static_cast<int>(m_nEnd));
    m_condition.add(group);
    // The tree must point at the group held in m_condition, not at the local one, which ends with
    // this method.
    select_stock_condition_group* added = m_condition.get(m_condition.get_count() - 1);
    const CCndTreeCtrl::Item item = m_pTree->InsertGroupItem(added);
    if (plat::TreeView* tree = m_pTree->Tree()) tree->choose(item);
    OnSelChanged();
}

void CConditionEditDlg::OnBtnResetWindow() {
    if (!ReadWindow(m_nBegin, m_nEnd) || !m_pGroup) return;
    // Equal ends are allowed: 5 to 5 passes, 10 to 5 is refused and the group keeps its period.
    if (m_nEnd < m_nBegin) return Tell(L"时间段设置错误");
    m_pGroup->set_pre_period_range(static_cast<int>(m_nBegin), static_cast<int>(m_nEnd));
    plat::TreeView* tree = m_pTree->Tree();
    if (tree) m_pTree->UpdateItemText(m_bGroupSelected ? tree->selected() : tree->parentItem(tree->selected()), true);
}

void CConditionEditDlg::OnBtnOK() {
    // The fields only have to be valid here; they are read into locals and do not change a group's
    // period.
    unsigned begin = 0, end = 0;
    if (!ReadWindow(begin, end)) return;
    const auto* edit = Item<plat::Edit>(392);
    const std::wstring name = conditionEditTrim(edit ? edit->text() : std::wstring());
    // The name has to serve as a file name and must not belong to an existing formula; the loop
    // below compares it with the stored combinations, ignoring Latin case.
    bool usable = !name.empty() && IsUsableFileName(name) && !CFormulaTree::instance()->GetFoumulaByName(name);
    auto& store = select_stock_combine_condition_mgr::instance();
    for (int i = 0; usable && i < store.get_count(); ++i) {
        const select_stock_combine_condition* held = store.get(i);
        // The combination being edited (the caller may hold a copy of the stored one) is no clash.
        const bool own = held == m_pCaller || (m_pCaller && held && held->get_name() == m_strOriginalName);
        if (held && !own && conditionEditFold(held->get_name()) == conditionEditFold(name)) usable = false;
    }
    if (!usable) {
        Tell(L"名称不合法，请改名");
        if (auto* e = Item<plat::Edit>(392)) e->setFocus();
        return;
    }
    // Checked before anything is written, so a refusal leaves the name and the caller's object
    // unchanged.
    for (int i = 0; i < m_condition.get_count(); ++i)
        if (m_condition.get(i)->get_count() == 0) return Tell(L"条件组下必须至少有一个条件");
    m_strName = name;
    m_condition.set_name(name);
    m_condition.set_and(m_nGroupsOr == 0);
    if (m_pCaller) {
        m_pCaller->copy(m_condition);
        m_pResult = m_pCaller;
    } else {
        // Without a caller's object the result is the dialog's own copy, valid only as long as the
        // dialog exists.
        m_pResult = &m_condition;
    }
    EndDialog(plat::IDOK);
}

plat::LResult CConditionEditDlg::handleMessage(plat::Message& m) {
    if (m.id == plat::WM_NOTIFY && m.lparam) {
        const auto* header = reinterpret_cast<plat::NotifyHeader*>(m.lparam);
        // Selection changes by mouse or keyboard come in here; this keeps m_pGroup and
        // m_pCondition in step with the tree.
        if (header->idFrom == 383 && header->code == plat::TVN_SELCHANGED) {
            OnSelChanged();
            return 0;
        }
    }
    return CFormulaDialogBase::handleMessage(m);
}
