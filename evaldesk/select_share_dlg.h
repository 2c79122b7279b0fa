#pragma once
// CSelectShareDlg: asks whether a chart picture stays on the local disk or
// is shared; choosing to share uploads the picture at once and keeps the
// address the sharing service answers.

#include <string>

#include "evaldesk/dialog_base.h"

namespace ui {
class CTalvorProgressBar;
}

class CSelectShareDlg : public CFormulaDialogBase {
public:
    CSelectShareDlg(std::string picturePath, int shareAllowed, plat::Window* parent = nullptr);

    bool is_Local() const { return !m_bShare; }
    std::string get_uploadFilePath() const { return m_strUploaded; }
    // Uploads the picture; true and the address kept on success.
    bool upload_file();

protected:
    bool OnInitDialog() override;

private:
    void OnClickRadioC(ui::CEventObject*, ui::CTalvorArgs&);
    void OnClickRadioL(ui::CEventObject*, ui::CTalvorArgs&);
    void OnOK(ui::CEventObject*, ui::CTalvorArgs&);

    std::string m_strPath;
    std::string m_strUploaded;
    bool m_bShare = false;
    int m_nShareAllowed;
    ui::CTalvorProgressBar* m_pProgress = nullptr;  // owned by the control tree
};
