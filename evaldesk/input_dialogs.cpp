/*
 * Runs three small modal dialogs that share one pattern: the caller sets the texts first,
 * OnInitDialog copies them into the controls, and an OK or answer handler stores the result in
 * members before EndDialog. The caller reads those members after the dialog has ended. Controls
 * are looked up by id and may be absent, so each lookup is tested before use.
 */
#include "evaldesk/input_dialogs.h"

#include "button_ex.h"
#include "evaldesk/dialog_descriptions.h"
#include "quantcore/store/formula.h"
#include "quantcore/store/formula_tree.h"
#include "text_label.h"
#include "ui/controls/edit.h"
#include "ui/dialogs.h"

// The empty test comes first because front() and back() need at least one character. Blanks and
// dots are refused at the ends alone: "a.b c" passes, "a." and " a" do not.
bool IsUsableFileName(const std::wstring& name) {
    if (name.empty()) return false;
    const auto edge = [](wchar_t c) { return c == L'\t' || c == L' ' || c == L'.'; };
    if (edge(name.front()) || edge(name.back())) return false;
    return name.find_first_of(L"\"*/:<>?\\|") == std::wstring::npos;
}

namespace {
void connectClose(CFormulaDialogBase& dlg) {
    if (auto* cancel = dlg.Control<ui::CTalvorButtonEx>(plat::IDCANCEL))
        cancel->clickSignal.connect(&dlg, &CFormulaDialogBase::OnBtnClose);
}
}  // namespace

// ---- CInputDlg ----

CInputDlg::CInputDlg(int mode, plat::Window* parent) : CFormulaDialogBase(evaldesk::IDD_INPUT, parent), m_nMode(mode) {}

// Both entries exist in either mode, and the mode picks the one that is shown and focused. The
// texts must be set before this runs, as later setter calls do not reach the controls.
bool CInputDlg::OnInitDialog() {
    CFormulaDialogBase::OnInitDialog();
    if (auto* ok = Control<ui::CTalvorButtonEx>(plat::IDOK)) ok->clickSignal.connect(this, &CInputDlg::OnBtnOK);
    connectClose(*this);
    setCaption(m_strCaption);
    title = m_strCaption;
    if (auto* label = Control<ui::CTalvorText>(373)) label->SetText(m_strLabel);
    auto* text = Item<plat::Edit>(392);
    auto* password = Item<plat::Edit>(393);
    if (password) password->setLimitText(kPasswordLimit);
    if (m_nMode) {
        if (text) text->hide();
        if (password) {
            password->show();
            password->setFocus();
        }
    } else if (text) {
        text->setText(m_strText);
        text->setFocus();
        // The whole text is selected so that typing replaces the suggestion.
        text->setSel(0, -1);
    }
    // True keeps the dialog: a modal one answering false would end at once.
    return true;
}

void CInputDlg::OnBtnOK(ui::CEventObject*, ui::CTalvorArgs&) {
    auto* text = Item<plat::Edit>(392);
    m_strText = text ? text->text() : std::wstring();
    if (auto* password = Item<plat::Edit>(393)) m_strPassword = password->text();
    // The checks apply to text mode alone. A refusal returns before EndDialog, so the dialog stays
    // open, but m_strText already holds the refused text; GetText counts only after IDOK.
    if (!m_nMode) {
        std::wstring refusal;
        if (m_strText.empty()) refusal = L"请输入一个字符串";
        else if (m_bCheckName && !IsUsableFileName(m_strText)) refusal = L"名称不合法";
        if (!refusal.empty()) {
            plat::messageBox(handle(), refusal, m_strCaption, plat::MB_OK);
            if (text) text->setFocus();
            return;
        }
    }
    EndDialog(plat::IDOK);
}

// ---- CInputTextsDlg ----

CInputTextsDlg::CInputTextsDlg(plat::Window* parent) : CFormulaDialogBase(evaldesk::IDD_INPUT_TEXTS, parent) {}

void CInputTextsDlg::SetReport(const std::wstring& text) {
    m_strCaption = L"测试报告";
    m_strText = text;
}

// Copies the texts and keeps no pointer to the formula. A null formula leaves the caption and text
// as they were.
void CInputTextsDlg::SetNoteFormula(const CFormula* formula) {
    if (!formula) return;
    m_strCaption = formula->GetName() + formula_type_name(formula->type()) + L"用法";
    m_strText = formula->m_strUsage;
}

bool CInputTextsDlg::OnInitDialog() {
    CFormulaDialogBase::OnInitDialog();
    title = m_strCaption;
    setCaption(m_strCaption);
    auto* ok = Control<ui::CTalvorButtonEx>(plat::IDOK);
    auto* cancel = Control<ui::CTalvorButtonEx>(plat::IDCANCEL);
    if (ok) ok->clickSignal.connect(this, &CInputTextsDlg::OnBtnOK);
    connectClose(*this);
    // With OK hidden, a read-only dialog is left through the cancel button, which then reads 关闭.
    if (m_bReadOnly) {
        if (ok) ok->SetVisible(false);
        if (cancel) cancel->SetText(L"关闭");
    }
    if (auto* edit = Item<plat::Edit>(392)) {
        // The text keeps clear of the dialog's frame beside it.
        edit->setTextMargins(6, 2, 6, 2);
        edit->setText(m_strText);
        edit->setReadOnly(m_bReadOnly);
        // Puts the caret at the start with nothing selected, so a long text shows from its top.
        edit->setSel(0, 0);
    }
    return true;
}

void CInputTextsDlg::OnBtnOK(ui::CEventObject*, ui::CTalvorArgs&) {
    if (auto* edit = Item<plat::Edit>(392)) m_strText = edit->text();
    EndDialog(plat::IDOK);
}

// ---- CQueryDlg ----

CQueryDlg::CQueryDlg(plat::Window* parent) : CFormulaDialogBase(evaldesk::IDD_QUERY, parent) {}

bool CQueryDlg::OnInitDialog() {
    CFormulaDialogBase::OnInitDialog();
    if (auto* label = Control<ui::CTalvorText>(373)) label->SetText(m_strQuestion);
    if (auto* b = Control<ui::CTalvorButtonEx>(1035)) b->clickSignal.connect(this, &CQueryDlg::OnYes);
    if (auto* b = Control<ui::CTalvorButtonEx>(440)) b->clickSignal.connect(this, &CQueryDlg::OnNo);
    if (auto* b = Control<ui::CTalvorButtonEx>(1030)) b->clickSignal.connect(this, &CQueryDlg::OnYesToAll);
    connectClose(*this);
    return true;
}

// Yes, no and yes to all end the dialog with IDOK alike, so the caller must read m_nAnswer. It
// stays 0 when the dialog is closed without an answer.
void CQueryDlg::Answer(int answer) {
    m_nAnswer = answer;
    EndDialog(plat::IDOK);
}
