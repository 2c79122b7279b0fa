/*
 * Connects the controls of three small formula dialogs, looked up by id, to their handlers.
 * CFmlModifyDlg only reports the chosen group in m_strGroup, CFmlSearchDlg passes each search to a
 * callback and stays open, and CIndexEnterDlg writes the buy signal into the formula itself when
 * OK is pressed. The decisions on groups and signals come from small_dialog_rules; the dialogs
 * fill controls, read them back and show refusals. m_pFormula has to be set before the first and
 * the last of them run.
 */
#include "evaldesk/small_dialogs.h"

#include <algorithm>
#include <cwctype>

#include "button_ex.h"
#include "evaldesk/dialog_descriptions.h"
#include "evaldesk/small_dialog_rules.h"
#include "quantcore/store/formula.h"
#include "text_label.h"
#include "ui/controls/button.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/edit.h"
#include "ui/dialogs.h"

namespace {

// Serves the dialogs that need nothing but the base class's closing. CFmlSearchDlg connects its
// own handler instead, because it has a callback to run first.
void connectCancel(CFormulaDialogBase& dlg) {
    if (auto* cancel = dlg.Control<ui::CTalvorButtonEx>(plat::IDCANCEL))
        cancel->clickSignal.connect(&dlg, &CFormulaDialogBase::OnBtnClose);
}

}  // namespace

// ---- CFmlModifyDlg ----

CFmlModifyDlg::CFmlModifyDlg(plat::Window* parent) : CFormulaDialogBase(evaldesk::IDD_FML_MODIFY, parent) {
    m_bBottomButtons = true;
}

bool CFmlModifyDlg::OnInitDialog() {
    CFormulaDialogBase::OnInitDialog();
    // Without a formula the combo stays empty, and OnOK then returns without closing.
    if (auto* combo = Item<plat::ComboBox>(384); combo && m_pFormula) {
        std::vector<std::wstring> groups = evaldesk::groupChoices(*m_pFormula);
        std::sort(groups.begin(), groups.end());  // the combo sorts
        for (const auto& g : groups) combo->addString(g);
        // The current group is found by its text, since sorting has broken the match with the
        // store's order.
        combo->setCurSel(combo->findStringExact(m_pFormula->group_name()));
    }
    if (auto* ok = Control<ui::CTalvorButtonEx>(plat::IDOK)) ok->clickSignal.connect(this, &CFmlModifyDlg::OnOK);
    connectCancel(*this);
    return true;
}

void CFmlModifyDlg::OnOK(ui::CEventObject*, ui::CTalvorArgs&) {
    auto* combo = Item<plat::ComboBox>(384);
    // A negative index means no entry is selected; it has to be caught before it is used to fetch
    // the text.
    if (!combo || !m_pFormula || combo->curSel() < 0) return;
    const std::wstring chosen = combo->text(combo->curSel());
    const std::wstring refusal = evaldesk::groupMoveRefusal(*m_pFormula, chosen);
    if (!refusal.empty()) {
        // A refusal leaves the dialog open and m_strGroup as it was, so the user can pick another
        // group.
        plat::messageBox(handle(), refusal, title, plat::MB_OK);
        return;
    }
    // The formula itself is not changed here; moving it is up to whoever ran the dialog.
    m_strGroup = chosen;
    EndDialog(plat::IDOK);
}

// ---- CFmlSearchDlg ----

CFmlSearchDlg::CFmlSearchDlg(plat::Window* parent) : CFormulaDialogBase(evaldesk::IDD_FML_SEARCH, parent) {
    m_bBottomButtons = true;
}

bool CFmlSearchDlg::OnInitDialog() {
    CFormulaDialogBase::OnInitDialog();
    // The text of the last search comes back when the same object is run again, whereas the
    // direction is reset to downwards each time.
    if (auto* edit = Item<plat::Edit>(392)) edit->setText(m_strText);
    m_nDirection = 1;
    ShowDirection();
    if (auto* find = Control<ui::CTalvorButtonEx>(1030)) find->clickSignal.connect(this, &CFmlSearchDlg::OnFind);
    if (auto* up = Control<ui::CTalvorRadioBox>(409)) up->clickSignal.connect(this, &CFmlSearchDlg::OnUp);
    if (auto* down = Control<ui::CTalvorRadioBox>(410)) down->clickSignal.connect(this, &CFmlSearchDlg::OnDown);
    if (auto* close = Control<ui::CTalvorButtonEx>(plat::IDCANCEL))
        close->clickSignal.connect(this, &CFmlSearchDlg::OnClose);
    return true;
}

// Both boxes are set from m_nDirection, so exactly one is checked after each call; the click
// handlers change the number first and then call this.
void CFmlSearchDlg::ShowDirection() {
    if (auto* up = Control<ui::CTalvorRadioBox>(409)) up->SetCheck(m_nDirection == 0);
    if (auto* down = Control<ui::CTalvorRadioBox>(410)) down->SetCheck(m_nDirection == 1);
}

void CFmlSearchDlg::OnUp(ui::CEventObject*, ui::CTalvorArgs&) {
    m_nDirection = 0;
    ShowDirection();
}

void CFmlSearchDlg::OnDown(ui::CEventObject*, ui::CTalvorArgs&) {
    m_nDirection = 1;
    ShowDirection();
}

void CFmlSearchDlg::OnFind(ui::CEventObject*, ui::CTalvorArgs&) {
    auto* edit = Item<plat::Edit>(392);
    std::wstring text = edit ? edit->text() : std::wstring();
    if (auto* find = Control<ui::CTalvorButtonEx>(1030)) find->SetText(L"下一个");
    // A single button serves for the first search and for the following ones, so its caption
    // changes on a press.
    if (text.empty()) {
        plat::messageBox(handle(), L"输入内容为空", title, plat::MB_OK);
        return;
    }
    // The upper-cased form is also what m_strText keeps: after a search for "macd" the edit shows
    // "MACD" at the next opening.
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towupper(c)); });
    m_strText = text;
    // The callback numbers directions differently from the member: downwards is 1 in both, but
    // upwards is 0 here and 2 there. EndDialog is not called, so the search can be repeated.
    if (m_find) m_find(text, m_nDirection == 1 ? 1 : 2);
}

void CFmlSearchDlg::OnClose(ui::CEventObject*, ui::CTalvorArgs&) {
    // The callback runs while the dialog still exists; EndDialog comes after it.
    if (m_onClose) m_onClose();
    EndDialog(plat::IDCANCEL);
}

// ---- CIndexEnterDlg ----

CIndexEnterDlg::CIndexEnterDlg(plat::Window* parent) : CFormulaDialogBase(evaldesk::IDD_INDEX_ENTER, parent) {
    m_bBottomButtons = true;
}

bool CIndexEnterDlg::OnInitDialog() {
    CFormulaDialogBase::OnInitDialog();
    if (!m_pFormula) return true;
    auto* lines = Item<plat::ComboBox>(384);
    auto* relation = Item<plat::ComboBox>(385);
    auto* first = Item<plat::ComboBox>(386);
    auto* second = Item<plat::ComboBox>(387);
    const std::vector<std::wstring> names = evaldesk::outputLineNames(*m_pFormula);
    for (const auto& n : names) {
        lines->addString(n);
        // With a single output line the operand lists stay empty, because that line could only be
        // compared with itself, which writeBuySignal refuses. Numbers can still be typed.
        if (names.size() >= 2) {
            first->addString(n);
            second->addString(n);
        }
    }
    // Operands start empty: no line chosen, nothing typed.
    first->setCurSel(-1);
    second->setCurSel(-1);
    for (const auto& r : evaldesk::buySignalRelations()) relation->addString(r);
    // The stored signal is read only after the lists are filled, since the selections below are
    // indexes into them.
    const evaldesk::BuySignalChoice c = evaldesk::readBuySignal(*m_pFormula);
    if (auto* check = Item<plat::Button>(402)) check->setChecked(c.enabled);
    // A disabled signal shows the first line and the first relation, and its operands stay empty.
    lines->setCurSel(c.enabled ? c.line : 0);
    relation->setCurSel(c.enabled ? c.relation : 0);
    if (c.enabled) {
        const auto show = [](plat::ComboBox* combo, const evaldesk::BuySignalOperand& o) {
            if (o.line >= 0 && o.line < combo->count()) combo->setCurSel(o.line);
            else combo->setWindowText(o.text);
        };
        show(first, c.first);
        show(second, c.second);
    }
    // Has to follow the selection of the relation, which it reads from the combo.
    ApplyRelationLayout();
    if (auto* ok = Control<ui::CTalvorButtonEx>(plat::IDOK)) ok->clickSignal.connect(this, &CIndexEnterDlg::OnOK);
    connectCancel(*this);
    return true;
}

void CIndexEnterDlg::ApplyRelationLayout() {
    auto* relation = Item<plat::ComboBox>(385);
    // A missing combo counts as relation 0. Relation 3 shows the second operand with 与 before it
    // and 之间 after it; relation 0 hides the operand and both labels.
    const evaldesk::BuySignalLayout layout = evaldesk::buySignalLayout(relation ? relation->curSel() : 0);
    if (plat::Control* second = GetDlgItem(387)) layout.showSecond ? second->show() : second->hide();
    if (auto* between = Control<ui::CTalvorText>(373)) {
        between->SetVisible(layout.showSecond);
        between->SetText(layout.between);
    }
    if (auto* after = Control<ui::CTalvorText>(374)) {
        after->SetVisible(layout.showSecond);
        after->SetText(layout.after);
    }
}

plat::LResult CIndexEnterDlg::handleMessage(plat::Message& m) {
    // WM_COMMAND carries the control id in the low word of wparam and the notification in the high
    // word. Only a selection change of the relation combo is consumed; other messages go on to the
    // base class.
    if (m.id == plat::WM_COMMAND && plat::loWord(m.wparam) == 385 && plat::hiWord(m.wparam) == plat::CBN_SELCHANGE) {
        ApplyRelationLayout();
        return 0;
    }
    return CFormulaDialogBase::handleMessage(m);
}

void CIndexEnterDlg::OnOK(ui::CEventObject*, ui::CTalvorArgs&) {
    if (!m_pFormula) return;
    evaldesk::BuySignalChoice c;
    auto* check = Item<plat::Button>(402);
    c.enabled = check && check->isChecked();
    // A combo with no selection gives a negative index, which becomes 0 here, the first entry.
    c.line = std::max(0, Item<plat::ComboBox>(384)->curSel());
    c.relation = std::max(0, Item<plat::ComboBox>(385)->curSel());
    // An operand is a line when the shown text is that of a chosen entry, else a typed number.
    const auto operand = [](plat::ComboBox* combo) {
        evaldesk::BuySignalOperand o;
        const int sel = combo->curSel();
        const std::wstring text = combo->windowText();
        if (sel >= 0 && combo->text(sel) == text) o.line = sel;
        else o.text = text;
        return o;
    };
    c.first = operand(Item<plat::ComboBox>(386));
    c.second = operand(Item<plat::ComboBox>(387));
    // This is the only place where the dialog changes the formula, so cancelling leaves it as it
    // was. After a refusal the dialog stays open with the user's entries.
    if (!evaldesk::writeBuySignal(*m_pFormula, c)) {
        plat::messageBox(handle(), evaldesk::kBuySignalRefusal, title, plat::MB_OK);
        return;
    }
    EndDialog(plat::IDOK);
}
