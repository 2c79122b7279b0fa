/*
 * Runs the formula picker, whose layout, preselection and OK rules depend on the chooser's tree
 * type, so the type has to be set before the dialog opens. OnInitDialog places the controls,
 * starts the chooser, restores an earlier choice and then sets the buttons. Later tree changes
 * arrive as UM_FMLTREESELCHANGED and pass through OnChangedFormulaTree, which updates the chooser
 * first and the buttons after it. OK and a double click in the tree meet in OnBtnOK, which checks
 * the choice, hands it back and closes.
 */
#include "evaldesk/sele_fml_dlg.h"

#include "button_ex.h"
#include "evaldesk/chooser_rules.h"
#include "evaldesk/dialog_descriptions.h"
#include "evaldesk/param_dlg.h"
#include "quantcore/store/formula.h"
#include "quantcore/store/formula_tree.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/tree_view.h"
#include "ui/dialogs.h"

namespace {
constexpr int kTree = 383, kPeriod = 388, kLine = 384;
}

CSeleFmlDlg::CSeleFmlDlg(plat::Window* parent)
    : CFormulaDialogBase(evaldesk::IDD_SELE_FML, parent), m_chooser(*this, false), m_pParentWnd(parent) {}

CSeleFmlDlg::~CSeleFmlDlg() {
    m_chooser.m_pPanel.reset();
    destroy();
}

void CSeleFmlDlg::set_Formula(CFormula* formula) {
    if (m_chooser.m_nTreeType == 64) m_chooser.m_pGivenFormula = formula;
}

// The result points into the dialog's chooser, so it must be copied or used before the dialog
// object goes.
select_stock_combine_condition* CSeleFmlDlg::get_CombineCondition() {
    // After the dialog closed the combination made on OK stands.
    if (exists()) m_chooser.UpdateCombineCondition();
    return &m_chooser.m_combine;
}

void CSeleFmlDlg::Tell(const std::wstring& text) { plat::messageBox(handle(), text, title, plat::MB_OK); }

bool CSeleFmlDlg::OnInitDialog() {
    CFormulaDialogBase::OnInitDialog();
    title = L"请选择指标-" + evaldesk::chooserCaptionWord(m_chooser.m_nTreeType);
    setCaption(title);
    // Comes before the panel is set up below, because for type 8 this call creates it.
    AdjustLayout();
    for (int id : {plat::IDOK, plat::IDCANCEL, 1030, 1061})
        if (auto* b = Control<ui::CTalvorButtonEx>(id)) b->clickSignal.connect(this, &CSeleFmlDlg::OnClick);
    m_chooser.Init();
    if (CParamDlg* panel = Panel()) {
        panel->m_nPanelMode = 2;
        panel->DisableEntries();
        panel->ShowButtons(false, false);
    }
    CFmlTreeWnd& tree = m_chooser.m_tree;
    if (m_chooser.m_nTreeType == 64 && m_chooser.m_pGivenFormula) tree.SelectFormula(m_chooser.m_pGivenFormula);
    // Type 8 edits the caller's condition: its parameters are loaded and its formula is looked up
    // by name, with the parent opened before the formula is chosen. A name that is not found
    // leaves the tree's selection alone.
    if (m_chooser.m_nTreeType == 8 && m_chooser.m_pCallerCondition) {
        m_chooser.m_pCallerCondition->get_param(m_chooser.m_param);
        if (CFormula* f = CFormulaTree::instance()->GetFoumulaByName(m_chooser.m_param.formula_name)) {
            if (const auto item = tree.FindFormulaItem(f)) {
                tree.Tree()->expand(tree.Tree()->parentItem(item), true);
                tree.Tree()->choose(item);
            }
        }
        m_chooser.OnComparisonChanged();
    }
    OnChangedFormulaTree();
    return true;
}

void CSeleFmlDlg::AdjustLayout() {
    const unsigned short type = m_chooser.m_nTreeType;
    // The window grows before clientRect is read, as the limits below are measured against the new
    // size.
    if (type == 32) GrowAndCenter(this, 0, windowRect().width() / 2 + 9);
    const plat::Rect client = clientRect();
    if (plat::Control* tree = GetDlgItem(kTree)) {
        plat::Rect r = tree->geometryInParent();
        // With a client bottom of 400, a tree reaching past 363 ends at 365.
        if (r.bottom > client.bottom - 37) r.bottom = client.bottom - 35;
        if (r.right >= client.right) r.right = client.right - 2;
        tree->move(r, true);
    }
    ui::CTalvorControlBase* ok = FindControl(plat::IDOK);
    if (type == 8) {
        plat::Rect place;
        if (ui::CTalvorControlBase* frame = FindControl(374)) place = frame->rect;
        m_chooser.m_pPanel = std::make_unique<CParamDlg>(nullptr);
        m_chooser.m_pPanel->Create(*this, place, 1);
        if (ui::CTalvorControlBase* cancel = FindControl(plat::IDCANCEL); ok && cancel) {
            const plat::Rect c = cancel->rect;
            // OK goes left of Cancel with a gap of 5: Cancel at 300 and 75 wide puts OK at 220.
            ok->SetAnchor(ui::kAnchorLeft | ui::kAnchorTop, c.left - c.width() - 5, c.top, c.width(), c.height());
        }
    } else {
        if (ui::CTalvorControlBase* spare = FindControl(1035); ok && spare) {
            const plat::Rect r = spare->rect;
            ok->SetAnchor(ui::kAnchorLeft | ui::kAnchorTop, r.left, r.top, r.width(), r.height());
        }
        // An id can stand for a native window or a drawn control, so both are looked up and
        // switched.
        for (int id : {377, kPeriod}) {
            if (plat::Control* c = GetDlgItem(id)) m_chooser.m_bPeriod ? c->show() : c->hide();
            if (ui::CTalvorControlBase* c = FindControl(id)) c->SetVisible(m_chooser.m_bPeriod);
        }
        if (plat::Control* line = GetDlgItem(kLine)) line->enable(false);
    }
    if (ui::CTalvorControlBase* c = FindControl(374)) c->SetVisible(false);
    if (ui::CTalvorControlBase* c = FindControl(1035)) c->SetVisible(false);
}

void CSeleFmlDlg::OnChangedFormulaTree() {
    m_chooser.OnChangedFormulaTree();
    const int kind = m_chooser.m_tree.m_nSelNodeKind;
    CFormula* f = m_chooser.m_pFormula;
    auto* ok = Control<ui::CTalvorButtonEx>(plat::IDOK);
    auto* note = Control<ui::CTalvorButtonEx>(1030);
    auto* edit = Control<ui::CTalvorButtonEx>(1061);
    const bool cloud = f && f->is_cloud();
    // For a kind named in neither branch OK keeps its state; the other two buttons are decided
    // again below from the formula alone.
    if (kind == CFmlTreeWnd::kLocalSection || kind == CFmlTreeWnd::kKindItem || kind == CFmlTreeWnd::kGroup ||
        (kind >= CFmlTreeWnd::kRoot && kind <= 17)) {
        for (auto* b : {note, edit, ok})
            if (b) b->SetEnabled(false);
    } else if (kind == CFmlTreeWnd::kFormula && ok) {
        ok->SetEnabled(true);
    }
    if (edit) edit->SetEnabled(f && !cloud);
    if (note) note->SetEnabled(f && !cloud && !f->m_strUsage.empty());
    invalidate();
}

void CSeleFmlDlg::OnBtnOK() {
    CFormula* f = m_chooser.m_pFormula;
    switch (m_chooser.m_nTreeType) {
        case 32:
            if (!f) return Tell(L"请选择指标");
            // The type is tested before the cast, which is valid for an indicator only.
            if (m_chooser.m_nChart == eTree_Chart_Main && f->type() == FORMULA_INDICATOR &&
                !static_cast<const CIndicator*>(f)->m_nMainChart)
                return Tell(L"请选择主图叠加指标");
            return EndDialog(plat::IDOK);
        case 2: return Tell(L"请设置合理的条件");
        case 8:
        case 64:
        case 1024:
        case 2048:
        case 4096: {
            CFmlTreeWnd& tree = m_chooser.m_tree;
            // On a group, OK and a double click open it instead of closing the dialog.
            if (tree.m_nSelNodeKind == CFmlTreeWnd::kGroup) {
                tree.Tree()->expand(tree.Tree()->selected(), true);
                return;
            }
            if (!m_chooser.UpdateCondition()) return Tell(L"请设置合理的条件");
            // The combination is made while the window still exists, since get_CombineCondition no
            // longer rebuilds it afterwards. The caller's condition is written after the check has
            // passed, so Cancel or a refusal leaves it unchanged.
            m_chooser.UpdateCombineCondition();
            if (m_chooser.m_nTreeType == 8 && m_chooser.m_pCallerCondition)
                m_chooser.m_pCallerCondition->copy(m_chooser.m_condition);
            return EndDialog(plat::IDOK);
        }
        default: return EndDialog(plat::IDOK);
    }
}

void CSeleFmlDlg::OnClick(ui::CEventObject* sender, ui::CTalvorArgs&) {
    if (sender == FindControl(plat::IDOK)) OnBtnOK();
    else if (sender == FindControl(plat::IDCANCEL)) EndDialog(plat::IDCANCEL);
    else if (sender == FindControl(1030)) m_chooser.m_tree.OnCommand(1070);
    else if (sender == FindControl(1061)) m_chooser.m_tree.OnCommand(1061);
}

plat::LResult CSeleFmlDlg::handleMessage(plat::Message& m) {
    // Handled here and not passed on, because OnChangedFormulaTree calls the chooser's own handler
    // itself.
    if (m.id == UM_FMLTREESELCHANGED) {
        OnChangedFormulaTree();
        return 0;
    }
    if (m.id == plat::WM_NOTIFY) {
        const auto* h = reinterpret_cast<const plat::NotifyHeader*>(m.lparam);
        // The sender's handle is compared, so a double click in another control does not count as
        // OK.
        if (h && h->code == plat::NM_DBLCLK && m_chooser.m_tree.Tree() && h->from == m_chooser.m_tree.Tree()->handle()) {
            OnBtnOK();
            return 0;
        }
    }
    std::intptr_t result = 0;
    if (m_chooser.HandleMessage(m.id, m.wparam, m.lparam, result)) return result;
    return CFormulaDialogBase::handleMessage(m);
}

std::unique_ptr<plat::Control> CSeleFmlDlg::CreateNativeItem(int id) {
    // The tree follows the mouse during a drag.
    if (id == 383) return std::make_unique<evaldesk::FormulaTreeView>(m_chooser.m_tree);
    return nullptr;
}
