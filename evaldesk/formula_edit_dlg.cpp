/*
 * Runs the formula editor on copies: m_pFormula takes the edits, m_pBackFormula keeps the opening
 * state, and m_pRealFormula, owned elsewhere, is overwritten on Apply, OK or Cancel. LoadFields
 * moves the working copy into m_fields and the controls; compile_Formula reads them back, stores
 * them in the working copy and compiles it. Apply and OK go on only when that returns 0, while
 * Cancel restores the opening state. Changes are registered through Gather and sent out by those
 * three handlers. set_Formula must come before the dialog opens, since OnInitDialog sets up little
 * without a formula.
 */
#include "evaldesk/formula_edit_dlg.h"

#include <algorithm>

#include "button_ex.h"
#include "evaldesk/callback_mgr.h"
#include "evaldesk/colour_names.h"
#include "evaldesk/condition_tree.h"
#include "evaldesk/dialog_descriptions.h"
#include "evaldesk/fml_params.h"
#include "evaldesk/fnc_insert_dlg.h"
#include "evaldesk/formula_tree_commands.h"
#include "evaldesk/input_dialogs.h"
#include "evaldesk/sele_fml_dlg.h"
#include "evaldesk/small_dialogs.h"
#include "evaldesk/stop_set_dlg.h"
#include "evaldesk/value_text.h"
#include "quantcore/language/compile.h"
#include "quantcore/language/compile_errors.h"
#include "quantcore/store/formula.h"
#include "quantcore/store/formula_tree.h"
#include "text/text.h"
#include "text_label.h"
#include "ui/application.h"
#include "ui/controls/button.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/edit.h"
#include "ui/controls/rich_edit.h"
#include "ui/controls/tab_strip.h"
#include "ui/dialogs.h"
#include "ui/soft_check.h"

namespace {

// The four visible parameter rows: name, default, minimum, maximum, test step.
constexpr int kRowIds[4][5] = {
    {397, 398, 399, 400, 401}, {419, 420, 421, 422, 423}, {424, 425, 426, 427, 428}, {429, 430, 431, 432, 433}};
constexpr int kStepColumn[] = {401, 423, 428, 433, 378};
constexpr int kRowLabels[] = {379, 380, 381, 382};
constexpr int kHeadings[] = {389, 377, 375, 376, 378};
constexpr int kResultLine = 454;
constexpr int kSourceId = 434;

bool isParamEdit(int id) {
    for (const auto& row : kRowIds)
        if (std::find(std::begin(row), std::end(row), id) != std::end(row)) return true;
    return false;
}

std::wstring* rowField(evaldesk::EditorParamRow& row, int column) {
    std::wstring* fields[] = {&row.name, &row.def, &row.min, &row.max, &row.step};
    return fields[column];
}

}  // namespace

CFormulaEditDlg::CFormulaEditDlg(plat::Window* parent) : CFormulaDialogBase(evaldesk::IDD_FORMULA_EDIT, parent) {
    m_bBottomButtons = true;
}

CFormulaEditDlg::~CFormulaEditDlg() {
    // The window goes first: its WM_DESTROY runs TellUnconfirmedEdit, which still reads both
    // copies. m_pRealFormula belongs to the caller and is not deleted.
    destroy();
    delete m_pFormula;
    delete m_pBackFormula;
}

std::unique_ptr<plat::Control> CFormulaEditDlg::CreateNativeItem(int id) {
    if (id == kSourceId) return std::make_unique<evaldesk::ScriptRichEdit>(m_source);
    return nullptr;
}

// Takes two clones, one to edit and one to go back to. The original is only referenced and must
// outlive the dialog's use of it; null leaves the present formulas in place.
void CFormulaEditDlg::set_Formula(CFormula* formula) {
    if (!formula) return;
    delete m_pFormula;
    delete m_pBackFormula;
    m_pRealFormula = formula;
    m_pFormula = formula->clone();
    m_pBackFormula = formula->clone();
}

std::wstring CFormulaEditDlg::GetValueStr(float value) { return evaldesk::valueText(value); }

bool CFormulaEditDlg::Checked(int id) const {
    const auto* b = Item<plat::Button>(id);
    return b && b->isChecked();
}

void CFormulaEditDlg::SetChecked(int id, bool on) {
    if (auto* b = Item<plat::Button>(id)) b->setChecked(on);
}

void CFormulaEditDlg::Show(int id, bool visible) {
    if (plat::Control* c = GetDlgItem(id)) visible ? c->show() : c->hide();
    if (ui::CTalvorControlBase* c = FindControl(id)) c->SetVisible(visible);
}

// Only registers the kind of change; Apply, OK and Cancel call send with the names.
void CFormulaEditDlg::Gather(int kind) {
    CCallBackMgr::instance()->insert_CallBack(static_cast<_eTypeCallBack>(kind), L"", L"");
}

void CFormulaEditDlg::SetResult(const std::wstring& text) {
    if (auto* line = Control<ui::CTalvorText>(kResultLine)) line->SetText(text);
    invalidate();
}

std::wstring CFormulaEditDlg::ResultText() const {
    const auto* line = Control<ui::CTalvorText>(kResultLine);
    return line ? line->text : std::wstring();
}

bool CFormulaEditDlg::OnInitDialog() {
    CFormulaDialogBase::OnInitDialog();
    m_source.Attach(Item<plat::RichEdit>(kSourceId));
    m_source.Setup();
    if (!m_pFormula) return true;
    setCaption(evaldesk::editorCaption(*m_pFormula));
    title = evaldesk::editorCaption(*m_pFormula);
    // The layout, tab pages and price names have to be in place before LoadFields, which selects
    // among them.
    LayoutByType();
    if (auto* price = Item<plat::ComboBox>(384))
        for (const wchar_t* name : evaldesk::tradePriceNames()) price->addString(name);
    if (auto* tab = Item<plat::TabStrip>(366))
        for (const wchar_t* page : {L"参数1-4", L"参数5-8", L"参数9-12", L"参数13-16"}) tab->insertItem(-1, page);
    if (m_pFormula->type() == FORMULA_TRADE_SYSTEM) {
        if (auto* tab = Item<plat::TabStrip>(435))
            for (const wchar_t* page : {L"多头买入", L"多头卖出", L"空头买入", L"空头卖出"}) tab->insertItem(-1, page);
        m_colours.Attach(Item<plat::ComboBox>(385));
        m_colours.m_nMarkerShape = 1;  // signal markers
        m_colours.FillColors();
    }
    m_nLoadedKey = m_pFormula->key();
    LoadFields();
    ConnectButtons();
    if (auto* password = Item<plat::Edit>(393)) password->setLimitText(16);
    if (auto* py = Item<plat::Edit>(396)) py->setLimitText(7);
    if (auto* name = Item<plat::Edit>(392)) name->setLimitText(30);
    OnSize();
    return true;
}

void CFormulaEditDlg::ConnectButtons() {
    // An id added here needs an entry in OnClick's table too, or its click does nothing.
    for (int id : {plat::IDOK, plat::IDCANCEL, 1030, 440, 442, 1035, 441, 444, 436})
        if (auto* b = Control<ui::CTalvorButtonEx>(id)) b->clickSignal.connect(this, &CFormulaEditDlg::OnClick);
}

void CFormulaEditDlg::OnClick(ui::CEventObject* sender, ui::CTalvorArgs&) {
    const std::pair<int, void (CFormulaEditDlg::*)()> handlers[] = {
        {plat::IDOK, &CFormulaEditDlg::OnBtnOK},   {plat::IDCANCEL, &CFormulaEditDlg::OnBtnCancel},
        {1030, &CFormulaEditDlg::OnBtnUseNote},    {440, &CFormulaEditDlg::OnInsertFnc},
        {442, &CFormulaEditDlg::OnInsertIndex},    {1035, &CFormulaEditDlg::OnBtnParamWizard},
        {441, &CFormulaEditDlg::OnBtnCompile},     {444, &CFormulaEditDlg::OnBtnStopSet},
        {436, &CFormulaEditDlg::OnBtnApply},
    };
    for (const auto& [id, handler] : handlers)
        if (sender == FindControl(id)) return (this->*handler)();
}

// Fits the form to the formula type. It has to run once per window: the lift below is taken off
// the current positions, so a second call would raise the controls again.
void CFormulaEditDlg::LayoutByType() {
    const int type = m_pFormula->type();
    if (plat::Control* py = GetDlgItem(396)) py->enable(false);
    // Hidden, not removed: LoadFields still sets boxes 405 to 407 and ReadEdits reads them back,
    // so their values pass through an edit unchanged.
    for (int id : {406, 407, 405, 395, 451, 443, 445, 459}) Show(id, false);
    // The result line takes the place of the hidden quick-calculation button.
    auto* result = Control<ui::CTalvorText>(kResultLine);
    const ui::CTalvorControlBase* quick = FindControl(445);
    if (result && quick) {
        const plat::Rect r = quick->rect;
        result->SetAnchor(ui::kAnchorLeft | ui::kAnchorTop, r.left, r.top + 2, result->rect.right - r.left, 24);
    }
    if (auto* apply = Control<ui::CTalvorButtonEx>(436)) apply->SetEnabled(!m_pFormula->GetName().empty());
    // One button with two jobs: OnInsertIndex tests the same m_bSystem flag, so label and action
    // have to change together.
    if (auto* restore = Control<ui::CTalvorButtonEx>(442))
        restore->SetText(m_pFormula->m_bSystem ? L"恢复缺省" : L"引入公式");
    const bool indicator = type == FORMULA_INDICATOR, trade = type == FORMULA_TRADE_SYSTEM;
    Show(403, indicator);
    Show(458, indicator);
    for (int id : kStepColumn) Show(id, trade);
    for (int id : {435, 384, 385, 452, 453}) Show(id, trade);
    if (auto* stop = Control<ui::CTalvorButtonEx>(444)) {
        stop->SetVisible(indicator || trade);
        stop->SetText(indicator ? L"买入信号" : L"止损条件");
    }
    // Without the trade-position row the result line and the source move up into its place.
    if (!trade) {
        const int lift = ui::DluToPixelY(18);
        if (result) {
            const plat::Rect r = result->rect;
            result->SetAnchor(ui::kAnchorLeft | ui::kAnchorTop, r.left, r.top - lift, r.width(), r.height());
        }
        if (plat::RichEdit* box = m_source.Edit()) {
            plat::Rect r = box->geometryInParent();
            r.top -= lift;
            box->move(r, true);
        }
    }
}

// Fills m_fields and the controls from the working copy. While m_bLoading is set, handleMessage
// skips its own command and notification handling, so filling a control does not write back or
// trigger the handlers for a user's change.
void CFormulaEditDlg::LoadFields() {
    m_bLoading = true;
    m_fields = evaldesk::loadEditorFields(*m_pFormula);
    if (auto* e = Item<plat::Edit>(392)) e->setText(m_fields.name);
    if (auto* e = Item<plat::Edit>(396)) e->setText(m_fields.py);
    if (auto* e = Item<plat::Edit>(394)) e->setText(m_fields.description);
    if (auto* e = Item<plat::Edit>(393)) {
        e->setText(L"");
        e->enable(m_fields.protect);
    }
    SetChecked(402, m_fields.protect);
    SetChecked(405, m_fields.hideAxis);
    SetChecked(406, m_fields.recalc);
    SetChecked(407, m_fields.limitAxis);
    m_source.SetText(m_fields.source);
    // Filling the box must not count as an edit, or Cancel would ask to save an unchanged formula.
    m_source.m_bModified = 0;
    m_loaded = m_fields;
    if (auto* tab = Item<plat::TabStrip>(366)) tab->setCurSel(0);
    m_bLoading = false;
    ShowParamPage(0);
    // ShowParamPage cleared the flag on its way out, so it is raised again for the controls below.
    m_bLoading = true;
    if (m_pFormula->type() == FORMULA_INDICATOR) {
        SetChecked(403, m_fields.overlay);
        SetChecked(404, m_fields.mainChart);
        if (auto* e = Item<plat::Edit>(395)) {
            e->setText(m_fields.axisText);
            // The axis text is open only without overlay and the main chart box only with it, as
            // OnCheckMChartFormula keeps them later.
            e->enable(!m_fields.overlay);
        }
        if (plat::Control* main = GetDlgItem(404)) main->enable(m_fields.overlay);
    } else if (m_pFormula->type() == FORMULA_TRADE_SYSTEM) {
        if (auto* tab = Item<plat::TabStrip>(435)) tab->setCurSel(0);
        ShowTradePosition(0);
    }
    m_bLoading = false;
}

// Shows rows 4 * page to 4 * page + 3: page 2, row 1 is params[9] and carries the label 10. The
// page on screen before is not saved here; callers read it first with ReadParamPage if its edits
// matter.
void CFormulaEditDlg::ShowParamPage(int page) {
    // m_nParamPage changes before the edits are filled. Without the flag, the first change message
    // would make ReadParamPage copy the old page's remaining text into the new page's rows.
    m_bLoading = true;
    m_nParamPage = page;
    for (int r = 0; r < 4; ++r) {
        if (auto* label = Control<ui::CTalvorText>(kRowLabels[r])) label->SetText(std::to_wstring(4 * page + r + 1));
        evaldesk::EditorParamRow& row = m_fields.params[4 * page + r];
        for (int c = 0; c < 5; ++c)
            if (auto* e = Item<plat::Edit>(kRowIds[r][c])) e->setText(*rowField(row, c));
    }
    for (int id : kHeadings)
        if (auto* heading = FindControl(id)) heading->SetVisible(id != 378 || m_pFormula->type() == FORMULA_TRADE_SYSTEM);
    invalidate();
    m_bLoading = false;
}

void CFormulaEditDlg::ReadParamPage() {
    for (int r = 0; r < 4; ++r) {
        evaldesk::EditorParamRow& row = m_fields.params[4 * m_nParamPage + r];
        for (int c = 0; c < 5; ++c)
            if (auto* e = Item<plat::Edit>(kRowIds[r][c])) *rowField(row, c) = e->text();
    }
}

// Brings m_fields up to date before storing. Trade prices and colours are not read here because
// handleMessage writes them as they are picked.
void CFormulaEditDlg::ReadEdits() {
    const auto text = [this](int id) {
        const auto* e = Item<plat::Edit>(id);
        return e ? e->text() : std::wstring();
    };
    m_fields.name = text(392);
    m_fields.py = text(396);
    m_fields.description = text(394).substr(0, 50);
    m_fields.password = text(393);
    m_fields.axisText = text(395);
    m_fields.protect = Checked(402);
    m_fields.hideAxis = Checked(405);
    m_fields.recalc = Checked(406);
    m_fields.limitAxis = Checked(407);
    m_fields.overlay = Checked(403);
    m_fields.mainChart = Checked(404);
    if (plat::RichEdit* box = m_source.Edit()) m_fields.source = box->text();
    ReadParamPage();
}

void CFormulaEditDlg::ShowTradePosition(int index) {
    // A tab strip without a selection gives -1, which leaves the position as it is.
    if (index < 0 || index > 3) return;
    m_nTradePos = index;
    if (auto* price = Item<plat::ComboBox>(384)) price->setCurSel(m_fields.tradePrice[index]);
    // A colour that is not in the list clears the selection, so the previous position's colour is
    // not shown for this one.
    if (m_colours.SelectColor(m_fields.tradeColor[index]) < 0)
        if (auto* colours = Item<plat::ComboBox>(385)) colours->setCurSel(-1);
}

// The gate for Apply and OK: 0 means stored and compiled, -1 no formula, anything else a store or
// compile code. A store or compile failure leaves its reason in the result line.
int CFormulaEditDlg::compile_Formula() {
    if (!m_pFormula) return -1;
    ReadEdits();
    const int stored = evaldesk::storeEditorFields(m_fields, *m_pFormula, m_pRealFormula, m_nLoadedKey);
    if (stored == evaldesk::kStoreStepTooSmall) ShowParamPage(m_nParamPage);
    if (stored != 0) {
        SetResult(evaldesk::storeErrorText(stored));
        return stored;
    }
    int start = 0, stop = 0, line = 0;
    const int code = complieFormula(m_pFormula, start, stop, line);
    if (code != 0) {
        SetResult(L"行" + std::to_wstring(line + 1) + L": " + get_ErrorByErrCode(code));
        if (plat::RichEdit* box = m_source.Edit()) {
            // The compiler counts GBK bytes of the trimmed source.
            const std::wstring shown = box->text();
            // A text of blanks only gives npos, which min turns into the text length. With two
            // leading spaces and plain ASCII, a compiler range of 0 to 2 is selected as 2 to 4. A
            // Chinese character is two GBK bytes but one wide character, hence the conversion.
            const int lead = static_cast<int>(std::min(shown.find_first_not_of(L" \t\r\n"), shown.size()));
            const auto [from, to] = evaldesk::gbkRangeToWide(m_pFormula->m_strSource, start, stop);
            box->setFocus();
            box->setSel(lead + from, lead + to);
        }
        return code;
    }
    SetResult(L"调试通过");
    return 0;
}

void CFormulaEditDlg::OnBtnApply() {
    if (compile_Formula() != 0) return;
    SetResult(L"");
    // The names are compared before CopyFrom makes them equal. m_pBackFormula stays as it was, so
    // Cancel can still put back the opening state after an Apply.
    if (m_pFormula->GetName() != m_pRealFormula->GetName()) Gather(eCallBack_Changed);
    m_pRealFormula->CopyFrom(m_pFormula);
    Gather(eCallBack_Apply);
    CCallBackMgr::instance()->send(m_pFormula->GetName(), m_pBackFormula->GetName());
}

void CFormulaEditDlg::OnBtnOK() {
    if (!m_pFormula || compile_Formula() != 0) return;
    // A typed password is asked for again only when the working copy has a key; a mismatch or a
    // cancelled question keeps the dialog open with the real formula not yet overwritten.
    if (m_pFormula->key() != 0 && !m_fields.password.empty()) {
        std::wstring again;
        bool confirmed = false;
        if (m_confirmPassword) {
            confirmed = m_confirmPassword(again);
        } else {
            CInputDlg dlg(1, this);
            dlg.SetCaption(L"确认密码：");
            dlg.SetLabel(L"请重新输入一遍密码");
            confirmed = dlg.DoModal() == plat::IDOK;
            again = dlg.GetPassword();
        }
        if (!confirmed || again != m_fields.password) {
            plat::messageBox(handle(), L"密码不一致", title, plat::MB_OK);
            return;
        }
    }
    // The comparisons of parameters and of names need the real formula as it was, so they come
    // before CopyFrom. Changed parameters drop the items CFmlParams keeps for the formula.
    if (evaldesk::parametersDiffer(*m_pFormula, *m_pRealFormula))
        CFmlParams::instance()->DeleteItemByFml(m_pRealFormula, 0, -1);
    const std::wstring oldName = m_pBackFormula->GetName(), newName = m_pFormula->GetName();
    if (newName != m_pRealFormula->GetName()) {
        CFormulaTree::instance()->rename_formula(m_pRealFormula->GetName(), newName);
        Gather(eCallBack_Changed);
    }
    m_pRealFormula->CopyFrom(m_pFormula);
    Gather(eCallBack_EditorClosed);
    CCallBackMgr::instance()->send(newName, oldName);
    // A failed save keeps the editor open and unanswered; the real formula already carries the
    // edit by then. Without a hook the dialog simply closes.
    if (m_saveStore && !m_saveStore()) return;
    m_answered = true;
    EndDialog(plat::IDOK);
}

// Only an edited source leads to the question; changes in other fields are dropped without asking.
// Yes goes through OnBtnOK in full, so a compile error or a password mismatch keeps the dialog
// open.
void CFormulaEditDlg::OnBtnCancel() {
    if (m_pFormula && m_source.m_bModified &&
        plat::messageBox(handle(), L"公式已被修改，是否保存?\r\n(若需保存请按[是])", title,
                         plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDYES) {
        OnBtnOK();
        return;
    }
    // Copies the opening state back even if nothing was applied, which also covers earlier Apply
    // clicks.
    if (m_pRealFormula && m_pBackFormula) {
        m_pRealFormula->CopyFrom(m_pBackFormula);
        Gather(eCallBack_EditorClosed);
        CCallBackMgr::instance()->send(m_pBackFormula->GetName(), m_pBackFormula->GetName());
    }
    m_answered = true;
    EndDialog(plat::IDCANCEL);
}

void CFormulaEditDlg::OnInsertFnc() {
    std::wstring text;
    // A hook that is set stands in for the dialog; false from it means no choice was made.
    if (m_pickFunction) {
        if (!m_pickFunction(Checked(408), text)) return;
    } else {
        CFncInsertDlg dlg(this);
        dlg.m_bChinese = Checked(408);
        if (dlg.DoModal() != plat::IDOK) return;
        text = dlg.m_strResult;
    }
    if (text.empty()) return;
    if (plat::RichEdit* box = m_source.Edit()) {
        box->insertText(text);
        box->setFocus();
    }
    Gather(eCallBack_Source);
}

void CFormulaEditDlg::OnInsertIndex() {
    if (!m_pFormula) return;
    // For a system formula the button restores: the working copy goes back to the state at
    // opening, and 408 is cleared because the stored source is loaded in place of any translated
    // text.
    if (m_pFormula->m_bSystem && m_pBackFormula) {
        m_pFormula->CopyFrom(m_pBackFormula);
        SetChecked(408, false);
        LoadFields();
        return;
    }
    std::wstring name;
    if (m_pickIndicator) {
        name = m_pickIndicator();
    } else {
        CSeleFmlDlg chooser(this);
        chooser.set_typeTree(32, eTree_Chart_All);
        if (chooser.DoModal() == plat::IDOK && chooser.get_Formula()) name = chooser.get_Formula()->GetName();
    }
    if (name.empty()) return;
    const CFormula* chosen = CFormulaTree::instance()->GetFoumulaByName(name);
    if (!chosen || !CheckFmlRight(chosen)) return;
    ReadParamPage();
    // Named rows are counted from the top and the first empty name ends the count; new parameters
    // go from there.
    int used = 0;
    while (used < evaldesk::kEditorParamRows && !m_fields.params[used].name.empty()) ++used;
    // The four tabs hold 16 rows: with 14 used, a formula with 3 parameters would need 17 and is
    // refused before any row or text is added.
    if (used + chosen->m_wParamCount > evaldesk::kEditorParamRows) {
        plat::messageBox(handle(), L"所引用公式与当前公式的参数数量之和超过公式参数最大数量!", title, plat::MB_OK);
        return;
    }
    for (int i = 0; i < chosen->m_wParamCount; ++i) {
        evaldesk::EditorParamRow& row = m_fields.params[used + i];
        row.name = chosen->m_strParamName[i];
        row.def = GetValueStr(chosen->m_param[i].fDefault);
        row.min = GetValueStr(chosen->m_param[i].fMin);
        row.max = GetValueStr(chosen->m_param[i].fMax);
        row.step = GetValueStr(chosen->m_param[i].fStep);
    }
    ShowParamPage(m_nParamPage);
    if (plat::RichEdit* box = m_source.Edit()) {
        box->insertText(chosen->source_code());
        box->setFocus();
    }
    Gather(eCallBack_Source);
}

// Works on a copy of the text and stores it, trimmed, only after OK. It goes straight into the
// working copy without passing m_fields, and reaches the real formula with the editor's Apply or
// OK.
void CFormulaEditDlg::OnBtnParamWizard() {
    if (!m_pFormula) return;
    std::wstring text = m_pFormula->m_strExtraText;
    const std::wstring caption = m_pFormula->GetName() + L" 参数精灵";
    bool ok = false;
    if (m_editText) {
        ok = m_editText(caption, text);
    } else {
        CInputTextsDlg dlg(this);
        dlg.SetCaption(caption);
        dlg.SetTexts(text);
        ok = dlg.DoModal() == plat::IDOK;
        text = dlg.GetTexts();
    }
    if (ok) m_pFormula->m_strExtraText = evaldesk::trimBlanks(text);
}

void CFormulaEditDlg::OnBtnUseNote() {
    if (!m_pFormula) return;
    std::wstring text = m_pFormula->m_strUsage;
    bool ok = false;
    if (m_editText) {
        ok = m_editText(L"用法注释", text);
    } else {
        CInputTextsDlg dlg(this);
        dlg.SetCaption(L"用法注释");
        dlg.SetTexts(text);
        ok = dlg.DoModal() == plat::IDOK;
        text = dlg.GetTexts();
    }
    if (ok) m_pFormula->m_strUsage = evaldesk::trimBlanks(text);
}

void CFormulaEditDlg::OnBtnStopSet() {
    if (!m_pFormula) return;
    // Indicators are tested first, so the m_editStopSet hook serves only the other types. The
    // dialogs get pointers into the working copy, not the real formula.
    if (m_pFormula->type() == FORMULA_INDICATOR) {
        CIndexEnterDlg dlg(this);
        dlg.m_pFormula = static_cast<CIndicator*>(m_pFormula);
        dlg.DoModal();
    } else if (m_editStopSet) {
        m_editStopSet(m_pFormula);
    } else if (m_pFormula->type() == FORMULA_TRADE_SYSTEM) {
        CStopSetDlg dlg(this);
        dlg.m_pStopSet = &static_cast<CTradeSystem*>(m_pFormula)->m_stopSet;
        dlg.DoModal();
    }
}

void CFormulaEditDlg::OnProtect() {
    if (plat::Control* password = GetDlgItem(393)) password->enable(Checked(402));
}

void CFormulaEditDlg::OnCheckMainChart() {
    m_fields.mainChart = Checked(404);
    Gather(eCallBack_Changed);
}

// Ticking overlay closes the axis text and axis limit and opens the main chart box; unticking does
// the reverse.
void CFormulaEditDlg::OnCheckMChartFormula() {
    m_fields.overlay = Checked(403);
    if (plat::Control* axis = GetDlgItem(395)) axis->enable(!m_fields.overlay);
    if (plat::Control* limit = GetDlgItem(407)) limit->enable(!m_fields.overlay);
    if (plat::Control* main = GetDlgItem(404)) main->enable(m_fields.overlay);
    Gather(eCallBack_Overlay);
}

// Translates what the box holds now, so typing that has not been compiled is carried over.
void CFormulaEditDlg::OnChinese() {
    plat::RichEdit* box = m_source.Edit();
    if (!box) return;
    m_source.SetText(translateFormula(box->text(), Checked(408)));
}

// The short code follows each change of the name. LayoutByType disables box 396, so the user does
// not type there, and m_bLoading keeps LoadFields from replacing the stored code this way.
void CFormulaEditDlg::OnChangeEditPY() {
    const auto* name = Item<plat::Edit>(392);
    if (auto* py = Item<plat::Edit>(396); name && py) py->setText(evaldesk::shortCodeOf(name->text()));
}

void CFormulaEditDlg::OnSize() {
    plat::RichEdit* box = m_source.Edit();
    if (!box || !exists()) return;
    const plat::Rect c = clientRect();
    plat::Rect r = box->geometryInParent();
    r.right = c.right - 1;
    // Leaves 37 pixels below for the bottom buttons but keeps the box at least 20 high: with top
    // 250 and client bottom 300, max(270, 263) gives 270.
    r.bottom = std::max(r.top + 20, c.bottom - 37);
    box->move(r, true);
    LayoutBottomButtons();
}

void CFormulaEditDlg::TellUnconfirmedEdit() {
    if (!m_pFormula || m_answered || !plat::Application::stopSignal()) return;
    // The fields as the user left them; the controls still live while the
    // dialog gets WM_DESTROY.
    ReadEdits();
    evaldesk::EditorFields now = m_fields, loaded = m_loaded;
    // The source is judged by its modified flag, so its text is taken out of the comparison.
    // Parameters are evened out later, so that the last test sees only the remaining settings.
    now.source = loaded.source = L"";
    std::string what;
    if (m_source.m_bModified) what += " source";
    if (now.params != loaded.params) what += " parameters";
    now.params = loaded.params;
    if (now != loaded) what += " settings";
    if (what.empty()) return;
    // No question can be asked once the program is stopping, and an edit
    // that was never compiled is not written into the formula files.
    plat::logFailure("formula editor", "the edit of " + plat::text::toUtf8(m_pBackFormula ? m_pBackFormula->GetName()
                                                                                           : m_pFormula->GetName()) +
                                           " was neither confirmed nor cancelled when a stop signal came; not kept (" +
                                           what.substr(1) + ")");
}

plat::LResult CFormulaEditDlg::handleMessage(plat::Message& m) {
    // Has to run before the base class handles the message, while the controls can still be read.
    if (m.id == plat::WM_DESTROY) TellUnconfirmedEdit();
    if (m.id == plat::WM_DRAWITEM && m.wparam == 385) {
        m_colours.DrawItem(*reinterpret_cast<plat::DrawItem*>(m.lparam));
        return 1;
    }
    if (m.id == plat::WM_COMMAND && !m_bLoading) {
        const int id = plat::loWord(m.wparam);
        const unsigned code = plat::hiWord(m.wparam);
        if (id == kSourceId && m_source.OnCommand(m.wparam, m.lparam)) return 0;
        if (code == plat::BN_CLICKED) {
            switch (id) {
                case 402: OnProtect(); return 0;
                case 403: OnCheckMChartFormula(); return 0;
                case 404: OnCheckMainChart(); return 0;
                case 408: OnChinese(); return 0;
                default: break;
            }
        }
        if (code == plat::EN_CHANGE && id == 392) OnChangeEditPY();
        if (code == plat::EN_CHANGE && isParamEdit(id)) ReadParamPage();
        if (code == plat::CBN_SELCHANGE && id == 384) {
            // No selection counts as entry 0 for the price, and as colour 0 below.
            if (auto* price = Item<plat::ComboBox>(384)) m_fields.tradePrice[m_nTradePos] = std::max(0, price->curSel());
        }
        if (code == plat::CBN_SELCHANGE && id == 385) {
            auto* colours = Item<plat::ComboBox>(385);
            const int sel = colours ? colours->curSel() : -1;
            m_fields.tradeColor[m_nTradePos] = sel < 0 ? 0 : static_cast<std::uint32_t>(colours->itemData(sel));
        }
    }
    if (m.id == plat::WM_NOTIFY && !m_bLoading) {
        const auto* header = reinterpret_cast<const plat::NotifyHeader*>(m.lparam);
        if (header && header->code == plat::TCN_SELCHANGE) {
            // Both tab strips send the same code, so the sender's handle tells them apart.
            if (auto* tab = Item<plat::TabStrip>(366); tab && header->from == tab->handle()) {
                // The leaving page is read while m_nParamPage still names it; ShowParamPage then
                // changes the number.
                ReadParamPage();
                ShowParamPage(std::max(0, tab->curSel()));
                return 0;
            }
            if (auto* tab = Item<plat::TabStrip>(435); tab && header->from == tab->handle()) {
                ShowTradePosition(tab->curSel());
                return 0;
            }
        }
    }
    const plat::LResult result = CFormulaDialogBase::handleMessage(m);
    if (m.id == plat::WM_SIZE) OnSize();
    return result;
}
