/*
 * Shows the controls that fit the node selected in a formula tree and turns them back into a stock
 * selection condition. The setters store the tree type and a condition; Init then builds the tree
 * and, on the page form, the parameter panel and the first selection. Selection messages reach
 * OnChangedFormulaTree through HandleMessage and refill, show or hide the controls.
 * UpdateCondition carries the controls into m_param and from there into m_condition, and
 * UpdateCombineCondition wraps the result into m_combine. Tree type and chart must be set before
 * Init, which reads both.
 */
#include "evaldesk/formula_chooser.h"

#include "button_ex.h"
#include "evaldesk/chooser_rules.h"
#include "evaldesk/dialog_base.h"
#include "evaldesk/param_dlg.h"
#include "evaldesk/small_dialog_rules.h"
#include "evaldesk/value_text.h"
#include "quantcore/store/formula.h"
#include "quantcore/store/formula_tree.h"
#include "text_label.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/tree_view.h"

namespace evaldesk {

namespace {

constexpr int kTree = 383, kPeriod = 388, kSecond = 387, kFirst = 386, kCompare = 385, kLine = 384;

// What the page says it selects, by the selected node's kind value.
const wchar_t* const kSelectionTexts[] = {
    L"选出技术指标数值满足下列条件的证券", L"选出满足下列条件的证券",         L"选出交易系统发出以下信号的证券",
    L"选出五彩K线发出指示的证券",         L"选出满足下列组合条件的证券",     L"选出财务指标满足下列条件的证券",
    L"选出模式匹配满足下列条件的证券"};

}  // namespace

FormulaChooser::FormulaChooser(CFormulaDialogBase& host, bool page) : m_host(host), m_bPage(page) {}

// Defined here and not in the header, because unique_ptr needs the full CParamDlg type to delete
// the panel and the header only forward declares it.
FormulaChooser::~FormulaChooser() = default;

void FormulaChooser::SetTreeType(unsigned short treeType, int chart) {
    m_nTreeType = treeType;
    m_nChart = chart;
    if (chooserPeriodFlag(treeType)) m_bPeriod = true;
}

// Keeps the pointer as well as a copy: Init on the page form reads the caller's condition again,
// so that object has to live until then. Null forgets the pointer but leaves m_condition and
// m_param as they were.
void FormulaChooser::SetCondition(select_stock_condition* condition) {
    m_pCallerCondition = condition;
    if (!condition) return;
    m_condition.copy(*condition);
    condition->get_param(m_param);
    CFormula* f = CFormulaTree::instance()->GetFoumulaByName(m_param.formula_name);
    if (!f || !m_host.exists()) return;
    if (m_tree.SelectFormula(f)) OnChangedFormulaTree();
}

void FormulaChooser::SetCombineCondition(select_stock_combine_condition* combined) {
    if (!combined) return;
    m_combine.copy(*combined);
    const select_stock_condition_group* group = combined->get_count() > 0 ? combined->get(0) : nullptr;
    if (group && group->get_count() > 0) {
        // A temporary: no caller's condition receives the result.
        m_condition.copy(*group->get(0));
        m_condition.get_param(m_param);
    }
}

void FormulaChooser::ShowItem(int id, bool show) {
    if (plat::Control* c = m_host.GetDlgItem(id)) show ? c->show() : c->hide();
    if (ui::CTalvorControlBase* c = m_host.FindControl(id)) c->SetVisible(show);
}

// The panel takes the rectangle of control 374. m_pFormula may still be null here;
// OnChangedFormulaTree hands the panel its formula when a formula node is selected.
void FormulaChooser::CreatePanel(int mode) {
    plat::Rect place;
    if (ui::CTalvorControlBase* frame = m_host.FindControl(374)) place = frame->rect;
    m_pPanel = std::make_unique<CParamDlg>(m_pFormula);
    m_pPanel->Create(m_host, place, mode);
    m_pPanel->ShowButtons(false, false);
}

void FormulaChooser::Init() {
    m_tree.Attach(m_host.Item<plat::TreeView>(kTree));
    m_tree.InitTree(m_nTreeType, m_bPage ? eTree_Chart_All : m_nChart);
    m_tree.m_pOwner = &m_host;
    if (!m_bPage) return;
    // The panel has to exist before OnChangedFormulaTree runs below, which shows, hides and fills
    // it. Control 374 is hidden only after lending its rectangle.
    CreatePanel(1);
    ShowItem(374, false);
    ShowItem(377, m_bPeriod);
    ShowItem(kPeriod, m_bPeriod);
    CFormula* f = nullptr;
    // The caller's condition comes first, then the given formula, then MA. A caller's condition
    // whose formula is not found leaves f null; it does not fall back to the other two.
    if (m_pCallerCondition) {
        m_pCallerCondition->get_param(m_param);
        f = CFormulaTree::instance()->GetFoumulaByName(m_param.formula_name);
    } else if (!m_pGivenFormula) {
        f = CFormulaTree::instance()->GetFoumulaByName(L"MA");
    } else {
        f = m_pGivenFormula;
    }
    // The type indexes the tree's branch arrays, so a value outside 0 to 3 selects nothing. A
    // cloud formula with cloud_index_type 2 and type 1 is looked up under m_hCloudKinds[1][1]; a
    // cloud type outside 1 to 4 uses the ordinary branch of its type.
    if (f && f->type() >= 0 && f->type() < 4) {
        CFmlTreeWnd::Item under = 0;
        const int cloud = f->cloud_index_type();
        if (f->is_cloud() && cloud >= 1 && cloud <= 4) under = m_tree.m_hCloudKinds[cloud - 1][f->type()];
        else under = m_tree.m_hKinds[f->type()];
        if (const CFmlTreeWnd::Item item = m_tree.FindFormulaItemUnder(under, f)) m_tree.Tree()->choose(item);
    }
    OnChangedFormulaTree();
}

// Both flags start as false, the branches raise what the node needs, and they are applied at the
// end, so a node without a branch ends with the condition controls hidden.
void FormulaChooser::OnChangedFormulaTree() {
    m_pFormula = m_tree.m_pSelFormula;
    if (m_tree.m_nPrevNodeKind == CFmlTreeWnd::kPattern && m_tree.m_nSelNodeKind != CFmlTreeWnd::kPattern) m_host.invalidate();
    const int kind = m_tree.m_nSelNodeKind;
    if (m_nTreeType != 8 && !m_bPage) return;
    if (m_pPanel) {
        const bool panel = kind == CFmlTreeWnd::kFormula || kind == CFmlTreeWnd::kPattern;
        panel ? m_pPanel->show() : m_pPanel->hide();
    }
    // The page writes the text of a combined condition into 374, the dialog into 375. That label
    // is hidden first, so old text does not linger.
    const int comboLabel = m_bPage ? 374 : 375;
    ShowItem(375, false);
    if (m_bPage) ShowItem(374, false);
    bool period = false, condition = false;
    if (kind == CFmlTreeWnd::kCombined && m_tree.m_pSelCombine) {
        if (auto* label = m_host.Control<ui::CTalvorText>(comboLabel)) label->SetText(m_tree.m_pSelCombine->to_string());
        ShowItem(comboLabel, true);
    } else if (kind == CFmlTreeWnd::kFundamentalFolder) {
        condition = true;
    } else if (kind == CFmlTreeWnd::kPattern) {
        m_host.invalidate();
        period = true;
    } else if (kind == CFmlTreeWnd::kFormula) {
        if (m_pPanel) m_pPanel->SetFormula(m_pFormula);
        InitPeriodComboBox();
        // On the page the tree type decides: type 2 shows the condition without a period, type 8
        // shows both, and the default 32 shows neither. The dialog shows both.
        if (m_bPage) {
            switch (m_nTreeType) {
                case 2: case 2048: condition = true; break;
                case 4: case 8: case 16: case 64: case 1024: case 4096: case 8192: condition = period = true; break;
                default: break;
            }
            // The page fixes the period to the first entry, overriding the choice
            // InitPeriodComboBox just made. UpdateCondition then stores 1, or 0 when the list is
            // empty.
            if (auto* combo = m_host.Item<plat::ComboBox>(kPeriod)) {
                combo->setCurSel(combo->count() > 0 ? 0 : -1);
                combo->enable(false);
            }
        } else {
            period = condition = true;
        }
    }
    ShowDataPeriod(period);
    ShowCondition(condition);
    if (m_pPanel) m_pPanel->BringEntriesToFront();
    if (m_bPage) {
        const int value = m_tree.m_nSelKindValue;
        // Seven texts exist, so kind values 0 to 6 have one; -1 or 7 clears the line.
        if (auto* text = m_host.Control<ui::CTalvorText>(373))
            text->SetText(value >= 0 && value < static_cast<int>(std::size(kSelectionTexts)) ? kSelectionTexts[value] : L"");
    }
    m_host.invalidate();
}

// formulaPeriods also reports the entry to select, -1 for none. The order of the entries matters,
// because UpdateCondition stores the index plus one.
void FormulaChooser::InitPeriodComboBox() {
    auto* combo = m_host.Item<plat::ComboBox>(kPeriod);
    if (!m_pFormula || !combo) return;
    combo->resetContent();
    int selected = -1;
    for (const std::wstring& p : formulaPeriods(*m_pFormula, &selected)) combo->addString(p);
    combo->setCurSel(selected);
}

void FormulaChooser::ShowDataPeriod(bool show) {
    if (!m_bPeriod) return;
    ShowItem(kPeriod, show);
    ShowItem(377, show);
}

void FormulaChooser::ShowCondition(bool show) {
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

void FormulaChooser::HideCondition() {
    for (int id : {kLine, kCompare, kFirst, kSecond, 375, 376}) ShowItem(id, false);
    if (m_bPage) ShowItem(378, false);
    m_host.invalidate();
}

void FormulaChooser::ShowConditionIndicator() {
    auto* line = m_host.Item<plat::ComboBox>(kLine);
    auto* compare = m_host.Item<plat::ComboBox>(kCompare);
    auto* first = m_host.Item<plat::ComboBox>(kFirst);
    auto* second = m_host.Item<plat::ComboBox>(kSecond);
    if (!line || !compare || !first || !second) return;
    for (auto* c : {line, compare, first, second}) c->resetContent();
    if (auto* label = m_host.Control<ui::CTalvorText>(375)) label->SetText(L"指标线");
    ShowItem(375, true);
    const std::vector<std::wstring> names = outputLineNames(*m_pFormula);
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
    for (const std::wstring& c : comparisonNames()) compare->addString(c);
    const auto* ind = static_cast<const CIndicator*>(m_pFormula);
    // A condition stored in the indicator replaces m_param; without one the page starts from
    // defaults, while the dialog keeps what m_param already holds. The formula name is saved and
    // put back around each overwrite, so the record keeps the name it had.
    if (ind->m_bHasCondition && ind->m_pCondition) {
        const std::wstring name = m_param.formula_name;
        m_param.clone(*ind->m_pCondition);
        m_param.formula_name = name;
    } else if (m_bPage) {
        const std::wstring name = m_param.formula_name;
        m_param = st_conditon_param();
        m_param.formula_name = name;
    }
    SetConditionParam();
    for (int id : {376, kCompare, kFirst}) ShowItem(id, true);
    // SetConditionParam has already called this, but a comparison combo that is still hidden
    // counts as no choice and hides the second value. It has to run again now that the combo is
    // visible.
    OnComparisonChanged();
}

void FormulaChooser::ShowConditionTradeSystem() {
    HideCondition();
    if (m_nTreeType == 16) return;
    if (auto* label = m_host.Control<ui::CTalvorText>(375)) label->SetText(L"发出");
    ShowItem(375, true);
    auto* line = m_host.Item<plat::ComboBox>(kLine);
    if (!line) return;
    line->resetContent();
    for (const std::wstring& e : tradeSignalEntries(*m_pFormula)) line->addString(e);
    line->setCurSel(0);
    line->enable(true);
    ShowItem(kLine, true);
}

void FormulaChooser::SetConditionParam() {
    auto* line = m_host.Item<plat::ComboBox>(kLine);
    auto* compare = m_host.Item<plat::ComboBox>(kCompare);
    auto* first = m_host.Item<plat::ComboBox>(kFirst);
    auto* second = m_host.Item<plat::ComboBox>(kSecond);
    if (!line || !compare || !first || !second) return;
    // A line value is an index held in a float: 2.0 selects the third entry when at least three
    // exist. With fewer entries, or for a plain number, the value is written as text.
    const auto show = [](plat::ComboBox* c, bool isLine, float v) {
        if (isLine && static_cast<int>(v) < c->count()) c->setCurSel(static_cast<int>(v));
        else c->setWindowText(valueText(v));
    };
    show(first, m_param.value1_is_line, m_param.value1);
    show(second, m_param.value2_is_line, m_param.value2);
    if (m_param.line_index < line->count()) line->setCurSel(m_param.line_index);
    compare->setCurSel(m_param.compare_type);
    OnComparisonChanged();
}

// A hidden comparison combo reads as -1, so callers must show it first if its choice is to count.
void FormulaChooser::OnComparisonChanged() {
    auto* compare = m_host.Item<plat::ComboBox>(kCompare);
    const int sel = compare && compare->isVisible() ? compare->curSel() : -1;
    const bool second = comparisonTakesSecondValue(sel);
    ShowItem(kSecond, second);
    if (!m_bPage) return;
    ShowItem(378, second);
    // Index 3 reads as a range, 6 and 7 as a crossing up or down after some periods; other choices
    // blank the word.
    if (auto* word = m_host.Control<ui::CTalvorText>(378))
        word->SetText(sel == 3 ? L"到" : sel == 6 ? L"周期后上穿" : sel == 7 ? L"周期后下破" : L"");
    m_host.invalidate();
}

bool FormulaChooser::UpdateConditionParam() {
    auto* line = m_host.Item<plat::ComboBox>(kLine);
    auto* compare = m_host.Item<plat::ComboBox>(kCompare);
    auto* first = m_host.Item<plat::ComboBox>(kFirst);
    auto* second = m_host.Item<plat::ComboBox>(kSecond);
    if (!line || !compare || !first || !second) return false;
    ConditionChoice c;
    c.line = line->curSel();
    c.compare = compare->curSel();
    // A typed value leaves the combo without a selection.
    const auto operand = [](plat::ComboBox* combo, int& lineOut, std::wstring& text) {
        const int sel = combo->curSel();
        text = combo->windowText();
        // The selection counts only while the box still shows that entry's text. With entry 1
        // selected and 0.5 typed over it, lineOut becomes -1 and the text carries the value.
        lineOut = sel >= 0 && combo->text(sel) == text ? sel : -1;
    };
    operand(first, c.firstLine, c.firstText);
    operand(second, c.secondLine, c.secondText);
    if (!applyConditionChoice(c, m_param)) return false;
    m_condition.set_param(m_param);
    return true;
}

bool FormulaChooser::UpdateCondition() {
    const int kind = m_tree.m_nSelNodeKind;
    if (m_pFormula) {
        m_param.formula_id = m_pFormula->m_nID;
        m_param.formula_name = m_pFormula->GetName();
    }
    if (kind == CFmlTreeWnd::kFormula && m_pFormula) {
        if (m_pPanel) {
            // A failed check ends the update before the panel's values are read. The reading has
            // to come before the loop below, which copies the formula's m_fParamValue.
            if (!m_pPanel->CheckEntries(true, true)) return false;
            m_pPanel->ReadValues();
        }
        // Periods are stored from 1: the first entry gives 1, and no selection gives 0.
        if (auto* period = m_host.Item<plat::ComboBox>(kPeriod)) m_param.period = period->curSel() + 1;
        m_param.param_count = m_pFormula->m_wParamCount;
        for (int i = 0; i < kMaxFormulaParams && i < kConditionMaxParams; ++i) m_param.params[i] = m_pFormula->m_fParamValue[i];
        switch (m_pFormula->type()) {
            case FORMULA_INDICATOR:
                if (!UpdateConditionParam()) return false;
                break;
            case FORMULA_TRADE_SYSTEM: {
                auto* line = m_host.Item<plat::ComboBox>(kLine);
                m_param.line_index = m_nTreeType == 16 ? 0 : (line ? line->curSel() : 0);
                // -1 marks a condition without a comparison; line_index then holds the chosen
                // signal.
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
    return m_bPage && (kind == CFmlTreeWnd::kPattern || kind == CFmlTreeWnd::kFundamentalFolder);
}

bool FormulaChooser::UpdateCombineCondition() {
    if (!UpdateCondition()) return false;
    const int kind = m_tree.m_nSelNodeKind;
    if (kind == CFmlTreeWnd::kFormula || kind == CFmlTreeWnd::kPattern || kind == CFmlTreeWnd::kFundamentalFolder) {
        // Drops whatever was loaded before, so a single choice ends as one group holding one
        // condition.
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

bool FormulaChooser::HandleMessage(std::uint32_t id, std::uintptr_t wparam, std::intptr_t lparam, std::intptr_t& result) {
    if (id == UM_FMLTREESELCHANGED) {
        OnChangedFormulaTree();
        result = 0;
        return true;
    }
    if (id == plat::WM_NOTIFY) return m_tree.OnNotify(reinterpret_cast<plat::NotifyHeader*>(lparam), result);
    if (id == plat::WM_COMMAND && plat::loWord(wparam) == kCompare && plat::hiWord(wparam) == plat::CBN_SELCHANGE) {
        OnComparisonChanged();
        result = 0;
        return true;
    }
    return false;
}

}  // namespace evaldesk
