#pragma once
// CIndexSelectDlg: "选择指标公式", the formula picker's dialog (template
// 2000): the picker's formula tree and OK/Cancel. OK writes the chosen
// formula to a formula file and, unless the host only wants the file,
// uploads it to the indicator web service; the result text is then the
// service's answer (or the file's path), with the formula's kind and chart
// flag.
//
// Threads: UI thread only; the upload blocks it for up to its time-out.

#include <memory>
#include <string>

#include "evaldesk/dialog_base.h"
#include "evaldesk/formula_tree_wnd.h"

namespace formulapick {
class PickerTreeView;
}

inline constexpr int IDD_INDEX_SELECT = 2000;
inline constexpr int IDC_INDEX_TREE = 2000;

class CIndexSelectDlg : public CFormulaDialogBase {
public:
    CIndexSelectDlg();
    ~CIndexSelectDlg() override;

    // ---- results (read after the dialog ended with IDOK) ----
    CFmlTreeWnd m_wndTree;
    std::wstring m_strResult;
    std::wstring m_strExportPath;
    int m_nResultKind = 0;
    char m_cChartFlag = 0;

    // ---- how OK ends ----
    // The folder the formula file goes to: the installation's "Data".
    std::wstring m_strExportFolder;
    // Without the upload OK ends with the file's path as the result text
    // (empty when nothing was written).
    bool m_bUpload = true;

    void OnOK();
    // Writes the selected formula to the export folder (m_strExportPath,
    // empty when nothing was written); false, after telling the user when
    // the caret is not a formula, when there is nothing to write.
    bool ExportSelectedFormula(std::wstring& path);

    plat::LResult handleMessage(plat::Message& m) override;

protected:
    bool OnInitDialog() override;
    std::unique_ptr<plat::Control> CreateNativeItem(int id) override;

private:
    void OnClick(ui::CEventObject* sender, ui::CTalvorArgs& args);
    void Tell(const std::wstring& text);
};
