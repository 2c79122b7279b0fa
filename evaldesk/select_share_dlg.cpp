/*
 * Lets the user keep a chart picture on disk or share it. OnInitDialog sets up two radio boxes and
 * OK, looked up by id, and adds a hidden progress bar; the two radio handlers keep the boxes
 * exclusive and set m_bShare, which is_Local returns negated. The upload runs in the click on the
 * share choice, so a successful answer is already in m_strUploaded by the time OK ends the dialog.
 */
#include "evaldesk/select_share_dlg.h"

#include "button_ex.h"
#include "evaldesk/dialog_descriptions.h"
#include "evaldesk/share_http.h"
#include "progress_bar.h"
#include "skin_images.h"

namespace {

// Moves a windowless control by (dx, dy) within its anchoring.
void nudge(ui::CTalvorControlBase* c, int dx, int dy) {
    if (!c) return;
    // Only the first two measures move; the anchor and the last two go back as they were.
    // nudge(share, 5, 10) adds 5 to m0 and 10 to m1.
    const ui::CTalvorStyleBase* s = c->GetStyle();
    c->SetAnchor(s->anchor, s->m0 + dx, s->m1 + dy, s->m2, s->m3);
}

}  // namespace

CSelectShareDlg::CSelectShareDlg(std::string picturePath, int shareAllowed, plat::Window* parent)
    : CFormulaDialogBase(evaldesk::IDD_SELECT_SHARE, parent), m_strPath(std::move(picturePath)),
      m_nShareAllowed(shareAllowed) {}

bool CSelectShareDlg::OnInitDialog() {
    CFormulaDialogBase::OnInitDialog();
    if (auto* local = Control<ui::CTalvorRadioBox>(1027)) {
        local->SetVisible(true);
        local->caption = L"本地存储图片";
        local->SetCheck(true);
        local->SetEnabled(true);
        nudge(local, 5, 5);
        local->clickSignal.connect(this, &CSelectShareDlg::OnClickRadioC);
    }
    if (auto* share = Control<ui::CTalvorRadioBox>(1028)) {
        share->SetVisible(true);
        share->caption = L"分  享";
        share->SetCheck(false);
        // With 0 the share choice stays visible but cannot be picked.
        share->SetEnabled(m_nShareAllowed != 0);
        nudge(share, 5, 10);
        share->clickSignal.connect(this, &CSelectShareDlg::OnClickRadioL);
        // The progress bar at the right end of the share choice.
        const plat::Rect r = share->rect;
        // AddControl below hands the bar to the control tree, so the member must not be deleted
        // here. It stays null when control 1028 is absent, hence the null checks in the click
        // handlers.
        m_pProgress = new ui::CTalvorProgressBar();
        m_pProgress->leftImage = ui::CloneSkinImage(L"ProgressLeft");
        m_pProgress->rightImage = ui::CloneSkinImage(L"ProgressRight");
        m_pProgress->trackImage = ui::CloneSkinImage(L"ProgressTrack");
        m_pProgress->fillImage = ui::CloneSkinImage(L"ProgressFill");
        m_pProgress->SetMax(100);
        // For a share box with right 300, top 40 and height 20 the bar gets left 250, top 43,
        // width 72 and height 14. The lower limit of 4 applies to boxes less than 10 high.
        m_pProgress->SetAnchor(ui::kAnchorLeft | ui::kAnchorTop, r.right - 50, r.top + 3, 72, std::max(4, r.height() - 6));
        AddControl(m_pProgress);
        m_pProgress->SetVisible(false);
    }
    m_bShare = false;
    if (auto* ok = Control<ui::CTalvorButtonEx>(plat::IDOK)) {
        ok->SetVisible(true);
        nudge(ok, 0, 8);
        ok->clickSignal.connect(this, &CSelectShareDlg::OnOK);
    }
    return true;
}

void CSelectShareDlg::OnClickRadioC(ui::CEventObject*, ui::CTalvorArgs&) {
    if (auto* share = Control<ui::CTalvorRadioBox>(1028)) share->SetCheck(false);
    m_bShare = false;
    if (m_pProgress) m_pProgress->SetVisible(false);
}

void CSelectShareDlg::OnClickRadioL(ui::CEventObject*, ui::CTalvorArgs&) {
    if (auto* local = Control<ui::CTalvorRadioBox>(1027)) local->SetCheck(false);
    m_bShare = true;
    if (m_pProgress) {
        m_pProgress->SetVisible(true);
        m_pProgress->SetPos(0);
        // The maximum of 100 gives a step of 20.
        m_pProgress->SetStep(m_pProgress->maximum / 5);
    }
    auto* ok = Control<ui::CTalvorButtonEx>(plat::IDOK);
    // OK is disabled before the blocking upload and enabled again whatever the result, so the
    // dialog can still be closed after a failure. In that case the bar stays at 0 and
    // m_strUploaded keeps its former value.
    if (ok) ok->SetEnabled(false);
    // The upload runs here, on the UI thread, as the dialog shows it.
    if (upload_file() && m_pProgress) m_pProgress->SetPos(m_pProgress->maximum);
    if (ok) ok->SetEnabled(true);
}

void CSelectShareDlg::OnOK(ui::CEventObject*, ui::CTalvorArgs&) { EndDialog(plat::IDOK); }

bool CSelectShareDlg::upload_file() { return evaldesk::uploadSharedPicture(m_strPath, m_strUploaded); }
