/*
 * Lets the user edit a stop set whose rates are stored as fractions and shown as percentages.
 * Opening copies the stop set into the dialog's members and from there into the controls; OK takes
 * the opposite way. ReadControls checks all fields before it changes a member, so refused input
 * leaves members and stop set untouched. m_pStopSet has to be set before the dialog opens.
 */
#include "evaldesk/stop_set_dlg.h"

#include <cwchar>

#include "button_ex.h"
#include "evaldesk/dialog_descriptions.h"
#include "evaldesk/formula_tree_commands.h"
#include "evaldesk/value_text.h"
#include "quantcore/store/formula.h"
#include "ui/controls/button.h"
#include "ui/controls/edit.h"
#include "ui/dialogs.h"
#include "ui_messages.h"

namespace {

// Both bounds are allowed values, in the unit the field shows: percent for rates, a count for
// periods.
struct NumberField {
    int id;
    double lo, hi;
};
// Target profit, maximum loss, trailing periods, trailing fall, sideways periods, sideways threshold.
constexpr NumberField kFields[] = {{392, 0, 1000}, {393, 0, 80}, {394, 1, 100}, {395, 0, 80}, {396, 1, 100}, {397, 0, 20}};

}  // namespace

CStopSetDlg::CStopSetDlg(plat::Window* parent) : CFormulaDialogBase(evaldesk::IDD_STOP_SET, parent) {}

bool CStopSetDlg::OnInitDialog() {
    CFormulaDialogBase::OnInitDialog();
    for (int id : {plat::IDOK, plat::IDCANCEL})
        if (auto* b = Control<ui::CTalvorButtonEx>(id)) b->clickSignal.connect(this, &CStopSetDlg::OnClick);
    if (m_pStopSet) {
        const CStopSet& s = *m_pStopSet;
        m_bProfitTarget = s.m_bProfitTarget;
        // A stored 0.05 appears as 5; OnBtnOK divides by 100 to reverse this.
        m_fProfitTarget = s.m_fProfitTarget * 100;
        m_bMaxLoss = s.m_bMaxLoss;
        m_fMaxLoss = s.m_fMaxLoss * 100;
        m_bTrailing = s.m_bTrailing;
        m_nTrailingBars = static_cast<unsigned>(s.m_nTrailingBars);
        m_fTrailing = s.m_fTrailing * 100;
        m_bSideways = s.m_bSideways;
        m_nSidewaysBars = static_cast<unsigned>(s.m_nSidewaysBars);
        m_fSideways = s.m_fSideways * 100;
    }
    const std::pair<int, int> checks[] = {{402, m_bProfitTarget}, {403, m_bMaxLoss}, {404, m_bTrailing}, {405, m_bSideways}};
    for (const auto& [id, on] : checks)
        if (auto* b = Item<plat::Button>(id)) b->setChecked(on != 0);
    // Must keep the order of kFields, because the loop pairs values and controls by index.
    const float values[] = {m_fProfitTarget, m_fMaxLoss, static_cast<float>(m_nTrailingBars), m_fTrailing,
                            static_cast<float>(m_nSidewaysBars), m_fSideways};
    for (size_t i = 0; i < std::size(kFields); ++i)
        if (auto* e = Item<plat::Edit>(kFields[i].id)) e->setText(evaldesk::valueText(values[i]));
    // Without a stop set the result is false, though the controls have been filled from the
    // members all the same.
    return m_pStopSet != nullptr;
}

bool CStopSetDlg::ReadControls() {
    double values[std::size(kFields)] = {};
    // Fields are checked even if the box beside them is not ticked, and the first bad one stops
    // the reading.
    for (size_t i = 0; i < std::size(kFields); ++i) {
        auto* e = Item<plat::Edit>(kFields[i].id);
        // A missing control counts as empty text and is refused like an empty field.
        const std::wstring text = evaldesk::trimBlanks(e ? e->text() : std::wstring());
        wchar_t* end = nullptr;
        // The conversion stops at the first character it cannot use, so "12abc" leaves end at the
        // 'a' and is refused. Empty text needs its own test, since there end already points at the
        // terminator.
        const double v = std::wcstod(text.c_str(), &end);
        std::wstring refusal;
        if (text.empty() || (end && *end)) refusal = L"请输入一个数。";
        else if (v < kFields[i].lo || v > kFields[i].hi)
            refusal = L"请输入一个介于 " + evaldesk::valueText(static_cast<float>(kFields[i].lo)) + L" 和 " +
                      evaldesk::valueText(static_cast<float>(kFields[i].hi)) + L" 之间的数。";
        if (!refusal.empty()) {
            plat::messageBox(handle(), refusal, title, plat::MB_OK | plat::MB_ICONWARNING);
            if (e) {
                // Focus and full selection let the user type over the refused entry.
                e->setFocus();
                e->setSel(0, -1);
            }
            return false;
        }
        values[i] = v;
    }
    const auto checked = [this](int id) {
        const auto* b = Item<plat::Button>(id);
        return b && b->isChecked() ? 1 : 0;
    };
    m_bProfitTarget = checked(402);
    m_bMaxLoss = checked(403);
    m_bTrailing = checked(404);
    m_bSideways = checked(405);
    m_fProfitTarget = static_cast<float>(values[0]);
    m_fMaxLoss = static_cast<float>(values[1]);
    // The cast drops a fraction, so 12.7 periods become 12.
    m_nTrailingBars = static_cast<unsigned>(values[2]);
    m_fTrailing = static_cast<float>(values[3]);
    m_nSidewaysBars = static_cast<unsigned>(values[4]);
    m_fSideways = static_cast<float>(values[5]);
    return true;
}

void CStopSetDlg::OnBtnOK() {
    // Refused input returns here before anything is stored, and the dialog stays open for a
    // correction.
    if (!ReadControls() || !m_pStopSet) return;
    CStopSet& s = *m_pStopSet;
    s.m_bProfitTarget = m_bProfitTarget;
    s.m_bMaxLoss = m_bMaxLoss;
    s.m_bTrailing = m_bTrailing;
    s.m_bSideways = m_bSideways;
    s.m_nTrailingBars = static_cast<int32_t>(m_nTrailingBars);
    s.m_nSidewaysBars = static_cast<int32_t>(m_nSidewaysBars);
    s.m_fProfitTarget = m_fProfitTarget / 100;
    s.m_fMaxLoss = m_fMaxLoss / 100;
    s.m_fTrailing = m_fTrailing / 100;
    s.m_fSideways = m_fSideways / 100;
    // Closes only after all values are stored, so the caller finds them in place once it gets
    // IDOK.
    EndDialog(plat::IDOK);
}

void CStopSetDlg::OnClick(ui::CEventObject* sender, ui::CTalvorArgs&) {
    // Any sender other than the OK button counts as Cancel, which leaves the stop set unchanged.
    if (sender == FindControl(plat::IDOK)) OnBtnOK();
    else EndDialog(plat::IDCANCEL);
}

plat::LResult CStopSetDlg::handleMessage(plat::Message& m) {
    if (m.id == ui::WM_HELP) return 1;  // no help pages
    return CFormulaDialogBase::handleMessage(m);
}
