#include "evaldesk/sele_fml_dlg.h"

#include "button_ex.h"
#include "evaldesk/chooser_rules.h"
#include "evaldesk/dialog_descriptions.h"
#include "evaldesk/param_dlg.h"
#include "evaldesk/small_dialog_rules.h"
#include "evaldesk/value_text.h"
#include "quantcore/store/formula.h"
#include "quantcore/store/formula_tree.h"
#include "text_label.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/tree_view.h"
#include "ui/dialogs.h"

namespace {
constexpr int kTree = 383, kPeriod = 388, kSecond = 387, kFirst = 386, kCompare = 385, kLine = 384;
}

CSeleFmlDlg::CSeleFmlDlg(plat::Window* parent) : CFormulaDialogBase(evaldesk::IDD_SELE_FML, parent), m_pParentWnd(parent) {}

CSeleFmlDlg::~CSeleFmlDlg() {
    m_pPanel.reset();
    destroy();
}

void CSeleFmlDlg::set_typeTree(unsigned short treeType, eTree_Chart chart) {
    m_nTreeType = treeType;
    m_nChart = chart;
    if (evaldesk::chooserPeriodFlag(treeType)) m_bPeriod = true;
}

void CSeleFmlDlg::set_Formula(CFormula* formula) {
    if (m_nTreeType == 64) m_pGivenFormula = formula;
}

void CSeleFmlDlg::set_Condition(select_stock_condition* condition) {
    m_pCallerCondition = condition;
    if (!condition) return;
    m_condition.copy(*condition);
    condition->get_param(m_param);
    CFormula* f = CFormulaTree::instance()->GetFoumulaByName(m_param.formula_name);
    if (!f || !exists()) return;
    if (m_tree.SelectFormula(f)) OnChangedFormulaTree();
}

select_stock_combine_condition* CSeleFmlDlg::get_CombineCondition() {
    // After the dialog closed the combination made on OK stands.
    if (exists()) UpdateCombineCondition();
    return &m_combine;
}

void CSeleFmlDlg::ShowItem(int id, bool show) {
    if (plat::Control* c = GetDlgItem(id)) show ? c->show() : c->hide();
    if (ui::CTalvorControlBase* c = FindControl(id)) c->SetVisible(show);
}

void CSeleFmlDlg::Tell(const std::wstring& text) { plat::messageBox(handle(), text, title, plat::MB_OK); }

bool CSeleFmlDlg::OnInitDialog() {
    CFormulaDialogBase::OnInitDialog();
    title = L"请选择指标-" + evaldesk::chooserCaptionWord(m_nTreeType);
    setCaption(title);
    AdjustLayout();
    for (int id : {plat::IDOK, plat::IDCANCEL, 1030, 1061})
        if (auto* b = Control<ui::CTalvorButtonEx>(id)) b->clickSignal.connect(this, &CSeleFmlDlg::OnClick);
    m_tree.Attach(Item<plat::TreeView>(kTree));
    m_tree.InitTree(m_nTreeType, m_nChart);
    m_tree.m_pOwner = this;
    if (m_pPanel) {
        m_pPanel->m_nPanelMode = 2;
        m_pPanel->DisableEntries();
        m_pPanel->ShowButtons(false, false);
    }
    if (m_nTreeType == 64 && m_pGivenFormula) m_tree.SelectFormula(m_pGivenFormula);
    if (m_nTreeType == 8 && m_pCallerCondition) {
        m_pCallerCondition->get_param(m_param);
        if (CFormula* f = CFormulaTree::instance()->GetFoumulaByName(m_param.formula_name)) {
            if (const auto item = m_tree.FindFormulaItem(f)) {
                m_tree.Tree()->expand(m_tree.Tree()->parentItem(item), true);
                m_tree.Tree()->choose(item);
            }
        }
        OnComboBoxChange2();
    }
    OnChangedFormulaTree();
    return true;
}

void CSeleFmlDlg::AdjustLayout() {
    if (m_nTreeType == 32) GrowAndCenter(this, 0, windowRect().width() / 2 + 9);
    const plat::Rect client = clientRect();
    if (plat::Control* tree = GetDlgItem(kTree)) {
        plat::Rect r = tree->geometryInParent();
        if (r.bottom > client.bottom - 37) r.bottom = client.bottom - 35;
        if (r.right >= client.right) r.right = client.right - 2;
        tree->move(r, true);
    }
    ui::CTalvorControlBase* ok = FindControl(plat::IDOK);
    if (m_nTreeType == 8) {
        plat::Rect place;
        if (ui::CTalvorControlBase* frame = FindControl(374)) place = frame->rect;
        m_pPanel = std::make_unique<CParamDlg>(m_pFormula);
        m_pPanel->Create(*this, place, 1);
        if (ui::CTalvorControlBase* cancel = FindControl(plat::IDCANCEL); ok && cancel) {
            const plat::Rect c = cancel->rect;
            ok->SetAnchor(ui::kAnchorLeft | ui::kAnchorTop, c.left - c.width() - 5, c.top, c.width(), c.height());
        }
    } else {
        if (ui::CTalvorControlBase* spare = FindControl(1035); ok && spare) {
            const plat::Rect r = spare->rect;
            ok->SetAnchor(ui::kAnchorLeft | ui::kAnchorTop, r.left, r.top, r.width(), r.height());
        }
        ShowItem(377, m_bPeriod);
        ShowItem(kPeriod, m_bPeriod);
        if (plat::Control* line = GetDlgItem(kLine)) line->enable(false);
    }
    ShowItem(374, false);
    ShowItem(1035, false);
}

void CSeleFmlDlg::OnChangedFormulaTree() {
    m_pFormula = m_tree.m_pSelFormula;
    if (m_tree.m_nPrevNodeKind == CFmlTreeWnd::kPattern && m_tree.m_nSelNodeKind != CFmlTreeWnd::kPattern) invalidate();
    const int kind = m_tree.m_nSelNodeKind;
    if (m_nTreeType == 8) {
        if (m_pPanel) {
            const bool panel = kind == CFmlTreeWnd::kFormula || kind == CFmlTreeWnd::kPattern;
            panel ? m_pPanel->show() : m_pPanel->hide();
        }
        ShowItem(375, false);
        bool period = false, condition = false;
        if (kind == CFmlTreeWnd::kCombined && m_tree.m_pSelCombine) {
            if (auto* label = Control<ui::CTalvorText>(375)) label->SetText(m_tree.m_pSelCombine->to_string());
            ShowItem(375, true);
        } else if (kind == CFmlTreeWnd::kFundamentalFolder) {
            condition = true;
        } else if (kind == CFmlTreeWnd::kPattern) {
            invalidate();
            period = true;
        } else if (kind == CFmlTreeWnd::kFormula) {
            if (m_pPanel) m_pPanel->SetFormula(m_pFormula);
            InitPeriodComboBox();
            period = condition = true;
        }
        ShowDataPeriod(period);
        ShowCondition(condition);
        if (m_pPanel) m_pPanel->BringEntriesToFront();
    }
    auto* ok = Control<ui::CTalvorButtonEx>(plat::IDOK);
    auto* note = Control<ui::CTalvorButtonEx>(1030);
    auto* edit = Control<ui::CTalvorButtonEx>(1061);
    const bool cloud = m_pFormula && m_pFormula->is_cloud();
    if (kind == CFmlTreeWnd::kLocalSection || kind == CFmlTreeWnd::kKindItem || kind == CFmlTreeWnd::kGroup ||
        (kind >= CFmlTreeWnd::kRoot && kind <= 17)) {
        for (auto* b : {note, edit, ok})
            if (b) b->SetEnabled(false);
    } else if (kind == CFmlTreeWnd::kFormula && ok) {
        ok->SetEnabled(true);
    }
    if (edit) edit->SetEnabled(m_pFormula && !cloud);
    if (note) note->SetEnabled(m_pFormula && !cloud && !m_pFormula->m_strUsage.empty());
    invalidate();
}

void CSeleFmlDlg::InitPeriodComboBox() {
    auto* combo = Item<plat::ComboBox>(kPeriod);
    if (!m_pFormula || !combo) return;
    combo->resetContent();
    int selected = -1;
    for (const std::wstring& p : evaldesk::formulaPeriods(*m_pFormula, &selected)) combo->addString(p);
    combo->setCurSel(selected);
}

void CSeleFmlDlg::ShowDataPeriod(bool show) {
    if (!m_bPeriod) return;
    ShowItem(kPeriod, show);
    ShowItem(377, show);
}

void CSeleFmlDlg::ShowCondition(bool show) {
    if (!show) return HideCondition();
    if (!m_pFormula) return;
    switch (m_pFormula->type()) {
        case FORMULA_INDICATOR: ShowConditionIndicator(); break;
        case FORMULA_TRADE_SYSTEM: ShowConditionTradeSystem(); break;
        case FORMULA_EXPLORATION:
        case FORMULA_CANDLES_FORM: HideCondition(); break;
        default: break;
    }
}

void CSeleFmlDlg::HideCondition() {
    for (int id : {kLine, kCompare, kFirst, kSecond, 375, 376}) ShowItem(id, false);
    invalidate();
}

void CSeleFmlDlg::ShowConditionIndicator() {
    auto* line = Item<plat::ComboBox>(kLine);
    auto* compare = Item<plat::ComboBox>(kCompare);
    auto* first = Item<plat::ComboBox>(kFirst);
    auto* second = Item<plat::ComboBox>(kSecond);
    if (!line || !compare || !first || !second) return;
    for (auto* c : {line, compare, first, second}) c->resetContent();
    if (auto* label = Control<ui::CTalvorText>(375)) label->SetText(L"指标线");
    ShowItem(375, true);
    const std::vector<std::wstring> names = evaldesk::outputLineNames(*m_pFormula);
    for (const std::wstring& n : names) {
        line->addString(n);
        if (names.size() >= 2) {
            first->addString(n);
            second->addString(n);
        }
    }
    line->enable(true);
    ShowItem(kLine, true);
    if (m_nTreeType == 64 || m_nTreeType == 1024 || m_nTreeType == 2048) {
        line->setCurSel(0);
        return;
    }
    for (const std::wstring& c : evaldesk::comparisonNames()) compare->addString(c);
    const auto* ind = static_cast<const CIndicator*>(m_pFormula);
    if (ind->m_bHasCondition && ind->m_pCondition) {
        const std::wstring name = m_param.formula_name;
        m_param.clone(*ind->m_pCondition);
        m_param.formula_name = name;
    }
    SetConditionParam();
    for (int id : {376, kCompare, kFirst}) ShowItem(id, true);
}

void CSeleFmlDlg::ShowConditionTradeSystem() {
    HideCondition();
    if (m_nTreeType == 16) return;
    if (auto* label = Control<ui::CTalvorText>(375)) label->SetText(L"发出");
    ShowItem(375, true);
    auto* line = Item<plat::ComboBox>(kLine);
    if (!line) return;
    line->resetContent();
    for (const std::wstring& e : evaldesk::tradeSignalEntries(*m_pFormula)) line->addString(e);
    line->setCurSel(0);
    line->enable(true);
    ShowItem(kLine, true);
}

void CSeleFmlDlg::SetConditionParam() {
    auto* line = Item<plat::ComboBox>(kLine);
    auto* compare = Item<plat::ComboBox>(kCompare);
    auto* first = Item<plat::ComboBox>(kFirst);
    auto* second = Item<plat::ComboBox>(kSecond);
    if (!line || !compare || !first || !second) return;
    const auto show = [](plat::ComboBox* c, bool isLine, float v) {
        if (isLine && static_cast<int>(v) < c->count()) c->setCurSel(static_cast<int>(v));
        else c->setWindowText(evaldesk::valueText(v));
    };
    show(first, m_param.value1_is_line, m_param.value1);
    show(second, m_param.value2_is_line, m_param.value2);
    if (m_param.line_index < line->count()) line->setCurSel(m_param.line_index);
    compare->setCurSel(m_param.compare_type);
    OnComboBoxChange2();
}

void CSeleFmlDlg::OnComboBoxChange2() {
    auto* compare = Item<plat::ComboBox>(kCompare);
    const bool second = compare && compare->isVisible() && evaldesk::comparisonTakesSecondValue(compare->curSel());
    ShowItem(kSecond, second);
}

bool CSeleFmlDlg::UpdateConditionParam() {
    auto* line = Item<plat::ComboBox>(kLine);
    auto* compare = Item<plat::ComboBox>(kCompare);
    auto* first = Item<plat::ComboBox>(kFirst);
    auto* second = Item<plat::ComboBox>(kSecond);
    if (!line || !compare || !first || !second) return false;
    evaldesk::ConditionChoice c;
    c.line = line->curSel();
    c.compare = compare->curSel();
    // A typed value leaves the combo without a selection.
    const auto operand = [](plat::ComboBox* combo, int& lineOut, std::wstring& text) {
        const int sel = combo->curSel();
        text = combo->windowText();
        lineOut = sel >= 0 && combo->text(sel) == text ? sel : -1;
    };
    operand(first, c.firstLine, c.firstText);
    operand(second, c.secondLine, c.secondText);
    if (!evaldesk::applyConditionChoice(c, m_param)) return false;
    m_condition.set_param(m_param);
    return true;
}

bool CSeleFmlDlg::UpdateCondition() {
    const int kind = m_tree.m_nSelNodeKind;
    if (m_pFormula) {
        m_param.formula_id = m_pFormula->m_nID;
        m_param.formula_name = m_pFormula->GetName();
    }
    if (kind == CFmlTreeWnd::kFormula && m_pFormula) {
        if (m_pPanel) {
            if (!m_pPanel->CheckEntries(true, true)) return false;
            m_pPanel->ReadValues();
        }
        if (auto* period = Item<plat::ComboBox>(kPeriod)) m_param.period = period->curSel() + 1;
        m_param.param_count = m_pFormula->m_wParamCount;
        for (int i = 0; i < kMaxFormulaParams && i < kConditionMaxParams; ++i) m_param.params[i] = m_pFormula->m_fParamValue[i];
        switch (m_pFormula->type()) {
            case FORMULA_INDICATOR:
                if (!UpdateConditionParam()) return false;
                break;
            case FORMULA_TRADE_SYSTEM: {
                auto* line = Item<plat::ComboBox>(kLine);
                m_param.line_index = m_nTreeType == 16 ? 0 : (line ? line->curSel() : 0);
                m_param.compare_type = -1;
                break;
            }
            default: m_param.compare_type = -1; break;
        }
        m_condition.set_param(m_param);
        return true;
    }
    if (kind == CFmlTreeWnd::kCombined && m_tree.m_pSelCombine) {
        m_combine.set_name(m_tree.m_pSelCombine->get_name());
        return true;
    }
    return false;
}

bool CSeleFmlDlg::UpdateCombineCondition() {
    if (!UpdateCondition()) return false;
    const int kind = m_tree.m_nSelNodeKind;
    if (kind == CFmlTreeWnd::kFormula || kind == CFmlTreeWnd::kPattern || kind == CFmlTreeWnd::kFundamentalFolder) {
        m_combine.clear();
        select_stock_condition_group group;
        group.add(m_condition);
        m_combine.add(group);
        return true;
    }
    if (kind == CFmlTreeWnd::kCombined && m_tree.m_pSelCombine) {
        m_combine.copy(*m_tree.m_pSelCombine);
        return true;
    }
    return false;
}

void CSeleFmlDlg::OnBtnOK() {
    switch (m_nTreeType) {
        case 32:
            if (!m_pFormula) return Tell(L"请选择指标");
            if (m_nChart == eTree_Chart_Main && m_pFormula->type() == FORMULA_INDICATOR &&
                !static_cast<const CIndicator*>(m_pFormula)->m_nMainChart)
                return Tell(L"请选择主图叠加指标");
            return EndDialog(plat::IDOK);
        case 2: return Tell(L"请设置合理的条件");
        case 8:
        case 64:
        case 1024:
        case 2048:
        case 4096: {
            if (m_tree.m_nSelNodeKind == CFmlTreeWnd::kGroup) {
                m_tree.Tree()->expand(m_tree.Tree()->selected(), true);
                return;
            }
            if (!UpdateCondition()) return Tell(L"请设置合理的条件");
            UpdateCombineCondition();
            if (m_nTreeType == 8 && m_pCallerCondition) m_pCallerCondition->copy(m_condition);
            return EndDialog(plat::IDOK);
        }
        default: return EndDialog(plat::IDOK);
    }
}

void CSeleFmlDlg::OnClick(ui::CEventObject* sender, ui::CTalvorArgs&) {
    if (sender == FindControl(plat::IDOK)) OnBtnOK();
    else if (sender == FindControl(plat::IDCANCEL)) EndDialog(plat::IDCANCEL);
    else if (sender == FindControl(1030)) m_tree.OnCommand(1070);
    else if (sender == FindControl(1061)) m_tree.OnCommand(1061);
}

plat::LResult CSeleFmlDlg::handleMessage(plat::Message& m) {
    switch (m.id) {
        case UM_FMLTREESELCHANGED: OnChangedFormulaTree(); return 0;
        case plat::WM_NOTIFY: {
            const auto* h = reinterpret_cast<const plat::NotifyHeader*>(m.lparam);
            if (h && h->code == plat::NM_DBLCLK && m_tree.Tree() && h->from == m_tree.Tree()->handle()) {
                OnBtnOK();
                return 0;
            }
            std::intptr_t result = 0;
            if (m_tree.OnNotify(reinterpret_cast<plat::NotifyHeader*>(m.lparam), result)) return result;
            break;
        }
        case plat::WM_COMMAND:
            if (plat::loWord(m.wparam) == kCompare && plat::hiWord(m.wparam) == plat::CBN_SELCHANGE) {
                OnComboBoxChange2();
                return 0;
            }
            break;
        default: break;
    }
    return CFormulaDialogBase::handleMessage(m);
}
