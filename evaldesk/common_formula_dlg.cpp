/*
 * Runs the dialog for editing favourite formulas as a thin layer over CommonFormulaList. Button
 * handlers pass the tree's or the list's selection to that object, show the message it returns and
 * refresh the controls from it. The list control is given a row count and asks for texts and icons
 * through LVN_GETDISPINFO. OnInitDialog creates m_pList before it fills the list control, because
 * Reload, ApplyLimit and the notification handling use it unchecked.
 */
#include "evaldesk/common_formula_dlg.h"

#include "button_ex.h"
#include "evaldesk/dialog_descriptions.h"
#include "quantcore/store/favorite_formula.h"
#include "quantcore/store/formula_tree.h"
#include "text_label.h"
#include "ui/controls/list_view.h"
#include "ui/controls/tree_view.h"
#include "ui/dialogs.h"

namespace {

constexpr int kTree = 383, kList = 481, kAdd = 1030, kDelete = 1035, kUp = 440, kDown = 441, kMessage = 373;
// The limit message, in a red that reads on the dark body.
constexpr plat::Color kMessageColor = plat::rgb(236, 96, 96);

// Maps a formula to its position in the icon strip; a null formula, such as a favourite whose name
// the formula tree does not find, gives -1.
int formulaImage(const CFormula* f) {
    if (!f) return -1;
    switch (f->type()) {
        case FORMULA_INDICATOR: return static_cast<const CIndicator*>(f)->m_nMainChart ? 3 : 2;
        case FORMULA_EXPLORATION: return 4;
        case FORMULA_TRADE_SYSTEM: return 5;
        default: return 6;
    }
}

}  // namespace

CCommonFormulaDlg::CCommonFormulaDlg(plat::Window* parent, std::wstring formulaName)
    : CFormulaDialogBase(evaldesk::IDD_COMMON_FORMULA, parent), m_strFormula(std::move(formulaName)) {}

CCommonFormulaDlg::~CCommonFormulaDlg() = default;

plat::ListView* CCommonFormulaDlg::List() const { return Item<plat::ListView>(kList); }

bool CCommonFormulaDlg::OnInitDialog() {
    CFormulaDialogBase::OnInitDialog();
    m_pList = std::make_unique<evaldesk::CommonFormulaList>(CFavoriteFormulaMgr::instance());
    if (plat::ListView* list = List()) {
        if (const plat::Image* strip = evaldesk::formulaTreeIcons()) list->setImageStrip(*strip, 16, plat::rgb(255, 0, 255));
        list->insertColumn(0, L"", list->clientRect().width() - 4);
        list->setExtendedStyle(plat::LVS_EX_FULLROWSELECT);
        Reload(0);
    }
    m_wndTree.Attach(Item<plat::TreeView>(kTree));
    m_wndTree.m_pOwner = this;
    m_wndTree.SetTreeMode(16, eTree_Chart_All);
    if (const plat::Image* strip = evaldesk::formulaTreeIcons())
        if (m_wndTree.Tree()) m_wndTree.Tree()->setImageStrip(*strip, 16, plat::rgb(255, 0, 255));
    // The tree is filled first so that SelectFormula has an item to choose; an unknown name leaves
    // the selection as FillTree set it.
    m_wndTree.FillTree();
    if (!m_strFormula.empty())
        if (CFormula* f = CFormulaTree::instance()->GetFoumulaByName(m_strFormula)) m_wndTree.SelectFormula(f);
    ApplyLimit();
    const std::pair<int, void (CCommonFormulaDlg::*)(ui::CEventObject*, ui::CTalvorArgs&)> handlers[] = {
        {kAdd, &CCommonFormulaDlg::OnBtnAdd}, {kDelete, &CCommonFormulaDlg::OnBtnDelete},
        {kUp, &CCommonFormulaDlg::OnBtnUp},   {kDown, &CCommonFormulaDlg::OnBtnDown},
        {plat::IDOK, &CCommonFormulaDlg::OnBtnOK}, {plat::IDCANCEL, &CCommonFormulaDlg::OnBtnCancel},
    };
    for (const auto& [id, handler] : handlers)
        if (auto* b = Control<ui::CTalvorButtonEx>(id)) b->clickSignal.connect(this, handler);
    return true;
}

void CCommonFormulaDlg::Show(const std::wstring& message) {
    if (!message.empty()) plat::messageBox(handle(), message, title, plat::MB_OK);
}

// Runs after each add or remove, so button and text follow the size: with eight names Add is
// disabled and the message shows, with seven the text is emptied.
void CCommonFormulaDlg::ApplyLimit() {
    if (auto* add = Control<ui::CTalvorButtonEx>(kAdd)) add->SetEnabled(m_pList->canAdd());
    if (auto* label = Control<ui::CTalvorText>(kMessage)) {
        label->textColor = kMessageColor;
        label->SetText(m_pList->limitMessage());
    }
}

// Refreshes the rows and selects one; a `select` out of range, such as -1, moves no selection. The
// new count is set first because the range check uses it. The move buttons are then worked out
// from the resulting selection: in a list of three, row 0 allows only down.
void CCommonFormulaDlg::Reload(int select) {
    plat::ListView* list = List();
    if (!list) return;
    list->setItemCount(static_cast<int>(m_pList->names().size()));
    if (select >= 0 && select < list->itemCount()) {
        list->setItemState(-1, 0, plat::LVIS_SELECTED);
        list->setItemState(select, plat::LVIS_SELECTED | plat::LVIS_FOCUSED, plat::LVIS_SELECTED | plat::LVIS_FOCUSED);
    }
    const int sel = Selected();
    if (auto* up = Control<ui::CTalvorButtonEx>(kUp)) up->SetEnabled(m_pList->canMoveUp(sel));
    if (auto* down = Control<ui::CTalvorButtonEx>(kDown)) down->SetEnabled(m_pList->canMoveDown(sel));
    list->redrawItems(0, list->itemCount());
}

int CCommonFormulaDlg::Selected() const {
    plat::ListView* list = List();
    return list ? list->nextSelected(-1) : -1;
}

plat::LResult CCommonFormulaDlg::handleMessage(plat::Message& m) {
    if (m.id == plat::WM_NOTIFY) {
        auto* header = reinterpret_cast<plat::NotifyHeader*>(m.lparam);
        std::intptr_t result = 0;
        // The tree is offered each notification first, and one it claims goes no further.
        if (m_wndTree.OnNotify(header, result)) return result;
        if (static_cast<int>(m.wparam) == kList && header->code == plat::LVN_GETDISPINFO) {
            auto* info = reinterpret_cast<plat::NotifyListDispInfo*>(header);
            const auto& names = m_pList->names();
            if (info->iItem >= 0 && info->iItem < static_cast<int>(names.size())) {
                info->text = names[info->iItem];
                info->iImage = formulaImage(CFormulaTree::instance()->GetFoumulaByName(names[info->iItem]));
            }
            return 0;
        }
        if (static_cast<int>(m.wparam) == kList && header->code == plat::LVN_ITEMCHANGED) {
            const int sel = Selected();
            if (auto* up = Control<ui::CTalvorButtonEx>(kUp)) up->SetEnabled(m_pList->canMoveUp(sel));
            if (auto* down = Control<ui::CTalvorButtonEx>(kDown)) down->SetEnabled(m_pList->canMoveDown(sel));
            return 0;
        }
    }
    // Swallowed here: OnBtnAdd reads the tree's selection at the click, so nothing has to follow
    // each change.
    if (m.id == UM_FMLTREESELCHANGED) return 0;
    return CFormulaDialogBase::handleMessage(m);
}

void CCommonFormulaDlg::OnBtnAdd(ui::CEventObject*, ui::CTalvorArgs&) {
    const CFormula* f = m_wndTree.m_nSelNodeKind == CFmlTreeWnd::kFormula ? m_wndTree.m_pSelFormula : nullptr;
    // add returns an empty text both when it stored the name and when it refused a duplicate, so
    // the size before the call shows whether anything changed.
    const int before = static_cast<int>(m_pList->names().size());
    const int sel = Selected();
    Show(m_pList->add(f ? f->GetName() : L"", sel));
    if (static_cast<int>(m_pList->names().size()) != before) {
        // With a selection the new name was inserted at that row, so `sel` now points to it;
        // otherwise it is the last row.
        Reload(sel >= 0 ? sel : static_cast<int>(m_pList->names().size()) - 1);
        m_wndTree.FillTree();  // the favourite colour
        if (f) m_wndTree.SelectFormula(f);
    }
    ApplyLimit();
}

void CCommonFormulaDlg::OnBtnDelete(ui::CEventObject*, ui::CTalvorArgs&) {
    plat::ListView* list = List();
    const std::vector<int> selected = list ? list->selectedItems() : std::vector<int>{};
    Show(m_pList->remove(selected));
    if (!selected.empty()) {
        // Selects the row that moved into the gap, or the last one left: deleting rows 6 and 7 of
        // eight gives min(6, 5) = 5. An emptied list gives -1, which selects nothing.
        Reload(std::min(selected.front(), static_cast<int>(m_pList->names().size()) - 1));
        m_wndTree.FillTree();
    }
    ApplyLimit();
}

void CCommonFormulaDlg::OnBtnUp(ui::CEventObject*, ui::CTalvorArgs&) {
    // `sel` goes in by reference: a move from row 3 leaves 2 in it, and Reload then keeps the
    // moved name selected.
    int sel = Selected();
    Show(m_pList->moveUp(sel));
    Reload(sel);
}

void CCommonFormulaDlg::OnBtnDown(ui::CEventObject*, ui::CTalvorArgs&) {
    int sel = Selected();
    Show(m_pList->moveDown(sel));
    Reload(sel);
}

void CCommonFormulaDlg::OnBtnOK(ui::CEventObject*, ui::CTalvorArgs&) {
    // The edits are already stored, so this just raises the change notice, while the dialog is
    // still open.
    m_pList->ok();
    EndDialog(plat::IDOK);
}

void CCommonFormulaDlg::OnBtnCancel(ui::CEventObject*, ui::CTalvorArgs&) { onCancel(); }

void CCommonFormulaDlg::onCancel() {
    // m_pList is null until OnInitDialog has run, so a close before that has nothing to restore.
    if (m_pList) m_pList->cancel();
    EndDialog(plat::IDCANCEL);
}
