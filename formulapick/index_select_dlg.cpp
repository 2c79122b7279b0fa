/*
 * Runs the dialog in which the user picks an indicator formula, and turns OK into results for the
 * caller. The constructor registers the dialog's description, OnInitDialog fills the tree and
 * connects the buttons, and clicks or command messages lead to OnOK. OnOK exports the selected
 * formula to a file and then either returns the path or uploads the file and returns the service's
 * answer. A failed upload keeps the dialog open; the other ways through OnOK end it with IDOK, so
 * the caller must look at the result members to see what came out.
 */
#include "formulapick/index_select_dlg.h"

#include "button_ex.h"
#include "evaldesk/dialog_descriptions.h"
#include "formulapick/pick_rules.h"
#include "formulapick/picker_tree.h"
#include "platform/text/text.h"
#include "quantcore/store/formula.h"
#include "qvutility.h"
#include "ui/controls/tree_view.h"
#include "ui/dialogs.h"
#include "ui/message.h"

namespace {

// Tree view styles of the template: buttons, lines, lines at the root,
// selection always shown.
constexpr std::uint32_t kPickTreeStyle = 0x0001 | 0x0002 | 0x0004 | 0x0020;

// Registers the description and returns its id in one call, so that the constructor can use it as
// an argument.
int describedTemplate() {
    using evaldesk::DialogItem;
    evaldesk::addDialogDescription(
        {IDD_INDEX_SELECT, 179, 204, L"选择指标公式",
         {
             DialogItem{L"Button", plat::IDOK, evaldesk::kBsDefPushButton | evaldesk::kVisible, 35, 186, 50, 14, L"确定"},
             DialogItem{L"Button", plat::IDCANCEL, evaldesk::kBsPushButton | evaldesk::kVisible, 106, 186, 50, 14,
                        L"取消"},
             DialogItem{L"SysTreeView32", IDC_INDEX_TREE, kPickTreeStyle | evaldesk::kVisible, 3, 3, 173, 178,
                        L"Tree1"},
         }});
    return IDD_INDEX_SELECT;
}

}  // namespace

// The argument is evaluated before the base constructor's body runs, so the description is
// registered by the time the base class receives the id.
CIndexSelectDlg::CIndexSelectDlg()
    : CFormulaDialogBase(static_cast<unsigned>(describedTemplate()), nullptr),
      m_strExportFolder(plat::text::fromUtf8(CQvPathMgr::Instance().GetRootPath()) + L"/Data") {}

// Destroys the window while m_wndTree still exists and virtual calls still reach this class; in
// the base destructor neither would hold.
CIndexSelectDlg::~CIndexSelectDlg() { destroy(); }

std::unique_ptr<plat::Control> CIndexSelectDlg::CreateNativeItem(int id) {
    if (id == IDC_INDEX_TREE) return std::make_unique<formulapick::PickerTreeView>(m_wndTree);
    return nullptr;
}

bool CIndexSelectDlg::OnInitDialog() {
    CFormulaDialogBase::OnInitDialog();
    m_wndTree.Attach(Item<plat::TreeView>(IDC_INDEX_TREE));
    formulapick::initPickerTree(m_wndTree);
    m_wndTree.m_pOwner = this;
    // The cast below is unchecked, so an id added to this list must belong to a CTalvorButtonEx.
    for (int id : {plat::IDOK, plat::IDCANCEL}) {
        // The template's push buttons are skinned buttons.
        if (ui::CTalvorControlBase* b = FindControl(id))
            static_cast<ui::CTalvorButtonEx*>(b)->clickSignal.connect(this, &CIndexSelectDlg::OnClick);
    }
    return true;
}

void CIndexSelectDlg::OnClick(ui::CEventObject* sender, ui::CTalvorArgs&) {
    if (sender == FindControl(plat::IDOK)) OnOK();
    else if (sender == FindControl(plat::IDCANCEL)) EndDialog(plat::IDCANCEL);
}

void CIndexSelectDlg::Tell(const std::wstring& text) { plat::messageBox(handle(), text, title, plat::MB_OK); }

plat::LResult CIndexSelectDlg::handleMessage(plat::Message& m) {
    switch (m.id) {
        // Selection changes need no work here, since OnOK reads the selection from m_wndTree.
        case UM_FMLTREESELCHANGED: return 0;
        case plat::WM_NOTIFY: {
            std::intptr_t result = 0;
            // The result counts only when pickerNotify returns true; other notifications go on to
            // the base class.
            if (formulapick::pickerNotify(m_wndTree, reinterpret_cast<plat::NotifyHeader*>(m.lparam), result))
                return result;
            break;
        }
        case plat::WM_COMMAND:
            // The buttons' command ids, as a keyboard or another program sends them.
            if (plat::loWord(m.wparam) == plat::IDOK) {
                OnOK();
                return 0;
            }
            break;
        default: break;
    }
    return CFormulaDialogBase::handleMessage(m);
}

// True does not mean that a file exists: path is empty when exportFormulaFile wrote nothing. False
// comes with a message for a node that is not a formula, and silently when there is no tree, caret
// or item data.
bool CIndexSelectDlg::ExportSelectedFormula(std::wstring& path) {
    if (m_wndTree.m_nSelNodeKind != CFmlTreeWnd::kFormula) {
        Tell(L"请选中一个要输出的指标公式！");
        return false;
    }
    plat::TreeView* tree = m_wndTree.Tree();
    const auto caret = tree ? tree->selected() : 0;
    // The item data is a bare number, and the node kind check above is what justifies reading it
    // as a CFormula pointer.
    auto* formula = caret ? reinterpret_cast<CFormula*>(tree->itemData(caret)) : nullptr;
    if (!formula) return false;
    path = formulapick::exportFormulaFile(formula, m_strExportFolder);
    return true;
}

void CIndexSelectDlg::OnOK() {
    CFormula* formula = m_wndTree.m_pSelFormula;
    m_strResult.clear();
    m_cChartFlag = 0;
    m_nResultKind = 0;
    // With no formula selected the dialog still ends with IDOK, with empty text, kind 0 and flag
    // 0.
    if (!formula) return EndDialog(plat::IDOK);
    m_strExportPath.clear();
    // Here the caller gets the formula's kind but no result text, and the chart flag stays 0.
    if (!ExportSelectedFormula(m_strExportPath)) {
        m_nResultKind = formula->type();
        return EndDialog(plat::IDOK);
    }
    m_cChartFlag = formulapick::chartFlagOf(formula);
    if (!m_bUpload) {
        m_strResult = m_strExportPath;
        m_nResultKind = formula->type();
        return EndDialog(plat::IDOK);
    }
    std::string response;
    // An empty export path makes PostIndexFile return false without a request, so a failed export
    // ends in the failure message below.
    const bool sent = formulapick::PostIndexFile(plat::text::toUtf8(m_strExportPath), formulapick::encodedUserName(),
                                                 formulapick::indexServiceHost() + formulapick::kUploadPath, response,
                                                 formulapick::kUploadTimeoutMs);
    const std::wstring answer = plat::text::fromGbk(response);
    // A completed transfer is not enough: an answer that is plain text without an address is
    // treated as a failed upload.
    if (sent && formulapick::isAcceptedAnswer(answer)) {
        m_strResult = answer;
        Tell(L"上传文件成功！");
        m_nResultKind = formula->type();
        return EndDialog(plat::IDOK);
    }
    // Undoes the flag set before the upload; text and kind are still clear from the start. Without
    // EndDialog the user can press OK again or cancel.
    m_cChartFlag = 0;
    Tell(L"上传文件失败！");
}
