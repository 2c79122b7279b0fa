/*
 * Builds the formula manager from a dialog description and two constant tables, passes clicks to
 * m_tree, and lets the tree's selection decide which buttons are on. The tree view must exist
 * before onInitDialog attaches it to m_tree and fills the tree. From then on a click goes through
 * OnClick to the tree, and a changed selection comes back as UM_FMLTREESELCHANGED and ends in
 * OnChangedFormulaTree. End stores the result code before it closes the dialog.
 */
#include "evaldesk/index_manage_dlg.h"

#include <algorithm>

#include "button_ex.h"
#include "evaldesk/dialog_base.h"
#include "evaldesk/dialog_descriptions.h"
#include "quantcore/store/favorite_formula.h"
#include "quantcore/store/formula.h"
#include "text_label.h"
#include "ui/controls/tree_view.h"
#include "ui/message.h"
#include "ui_messages.h"

namespace {

// The description's item with this id gives the tree its place; the view takes the same id, which
// handleMessage tests in WM_COMMAND.
constexpr int kTreeId = 383;

// InitControl uses row i of kButtons for m_buttons[i], so the rows must keep the order of the enum
// Button. A missing row would still compile and leave a null name and caption.
struct ButtonSpec {
    const wchar_t* name;
    const wchar_t* caption;
    int x, y, cx, cy;
};
// Client pixels; the caption band's height is part of the y values.
constexpr ButtonSpec kButtons[CIndexManageDlg::kButtonCount] = {
    {L"CIndexManageDlg::btn_create", L"新  建", 371, 87, 75, 20},
    {L"CIndexManageDlg::btn_modify", L"修  改", 371, 125, 75, 20},
    {L"CIndexManageDlg::btn_delete", L"删  除", 371, 163, 75, 20},
    {L"CIndexManageDlg::btn_hot", L"设为常用", 371, 201, 75, 20},
    {L"CIndexManageDlg::btn_export", L"导  出", 371, 245, 75, 20},
    {L"CIndexManageDlg::btn_import", L"导  入", 371, 283, 75, 20},
    {L"CIndexManageDlg::btn_close", L"关  闭", 375, 378, 75, 25},
};

// Button states by node kind: 1 on, 0 off, -1 unchanged; columns create,
// modify, delete, import, export, favourite.
struct KindStates {
    // The lists are written in the initialiser of kStates, so their storage lives as long as the
    // table. A row filled later from a local list would point at dead storage.
    std::initializer_list<int> kinds;
    int create, modify, remove, import, exportOn, hot;
};
// The columns do not follow the enum Button: import stands before export here, and the favourite
// comes last. kFormula has no row because OnChangedFormulaTree works out its states from the
// formula.
const KindStates kStates[] = {
    {{CFmlTreeWnd::kLocalSection, CFmlTreeWnd::kRoot}, 0, 0, 0, 1, 1, 0},
    {{CFmlTreeWnd::kKindItem, CFmlTreeWnd::kCombinedFolder}, 1, 0, 0, 1, 1, 0},
    {{CFmlTreeWnd::kGroup, CFmlTreeWnd::kDateGroup}, 1, 0, 1, 1, 1, 0},
    {{CFmlTreeWnd::kCombined}, 1, 1, 1, 1, 1, 0},
    {{CFmlTreeWnd::kPatternFolder, CFmlTreeWnd::kPattern, CFmlTreeWnd::kFundamentalFolder}, -1, -1, -1, -1, -1, -1},
    {{CFmlTreeWnd::kOtherTop, 11, 12}, -1, 1, -1, -1, -1, -1},
    {{CFmlTreeWnd::kCloudSection, CFmlTreeWnd::kCloudGroup, CFmlTreeWnd::kCloudKind, 17}, 0, 0, 0, 0, 0, 0},
};

}  // namespace

CIndexManageDlg::CIndexManageDlg(plat::Window* parent) : ui::CTalvorDialog(evaldesk::IDD_INDEX_MANAGE, parent) {
    evaldesk::registerDialogDescriptions();
    if (const evaldesk::DialogDescription* d = evaldesk::findDialogDescription(evaldesk::IDD_INDEX_MANAGE)) {
        // The description is in dialog units and is converted to pixels; the caption band takes
        // its height from the client area, so that is added.
        clientSize = {ui::DluToPixelX(d->cx), ui::DluToPixelY(d->cy) + ui::kCaptionHeight};
        title = d->caption;
    }
    (void)evaldesk::formulaTreeIcons();  // loads the skin's picture table
}

// The window goes while m_tree and the view still exist, since members are destroyed after this
// body. The view, built on m_tree, is declared after it and so goes first.
CIndexManageDlg::~CIndexManageDlg() { destroy(); }

void CIndexManageDlg::OnCreateControls() {
    const evaldesk::DialogDescription* d = evaldesk::findDialogDescription(evaldesk::IDD_INDEX_MANAGE);
    if (!d) return;
    for (const evaldesk::DialogItem& item : d->items) {
        if (item.id != kTreeId) continue;
        m_pTreeView = std::make_unique<evaldesk::FormulaTreeView>(m_tree);
        const plat::Rect r = ui::DialogUnitsToPixels(plat::Rect::fromSize(item.x, item.y, item.cx, item.cy));
        if (m_pTreeView->create(*this, kTreeId, r, 0, plat::ws::Visible)) AddTemplateWindow(m_pTreeView.get());
    }
}

bool CIndexManageDlg::onInitDialog() {
    ui::CTalvorDialog::onInitDialog();
    InitControl();
    m_tree.Attach(m_pTreeView.get());
    m_tree.m_bExpand = 0;
    m_tree.SetTreeMode(2, eTree_Chart_All);
    if (const plat::Image* strip = evaldesk::formulaTreeIcons(); strip && m_pTreeView)
        m_pTreeView->setImageStrip(*strip, 16, plat::rgb(255, 0, 255));
    m_tree.FillTree();
    m_tree.m_pOwner = this;
    // The first button states are set by hand from whatever the tree has selected after the fill,
    // without waiting for a selection message.
    OnChangedFormulaTree();
    return true;
}

void CIndexManageDlg::InitControl() {
    m_pDesc = new ui::CTalvorText();
    m_pDesc->GetStyle()->name = L"CIndexManageDlg::testdesc";
    m_pDesc->text = L"公式树各节点右键菜单可进行更多功能操作";
    m_pDesc->textColor = plat::rgb(150, 160, 178);
    m_pDesc->textAlign = ui::kAnchorLeft | ui::kAnchorTop;
    m_pDesc->SetAnchor(ui::kAnchorLeft | ui::kAnchorTop, 4, 31, 292, 16);
    AddControl(m_pDesc);
    for (int i = 0; i < kButtonCount; ++i) {
        const ButtonSpec& s = kButtons[i];
        ui::CTalvorButtonEx* b = evaldesk::newSkinnedButton(s.name, s.caption);
        b->SetAnchor(ui::kAnchorLeft | ui::kAnchorTop, s.x, s.y, s.cx, s.cy);
        AddControl(b);
        b->clickSignal.connect(this, &CIndexManageDlg::OnClick);
        m_buttons[i] = b;
    }
}

// The sender is compared with the stored pointers. Import calls the tree directly with an empty
// name; close does not involve the tree.
void CIndexManageDlg::OnClick(ui::CEventObject* sender, ui::CTalvorArgs&) {
    if (sender == m_buttons[kCreate]) m_tree.OnCommand(1060);
    else if (sender == m_buttons[kModify]) m_tree.OnCommand(1061);
    else if (sender == m_buttons[kDelete]) m_tree.OnCommand(1062);
    else if (sender == m_buttons[kExport]) m_tree.OnCommand(1065);
    else if (sender == m_buttons[kImport]) m_tree.ImportFile(L"", false);
    else if (sender == m_buttons[kClose]) End(plat::IDCANCEL);
    else if (sender == m_buttons[kHot]) {
        m_tree.OnCommand(1063);
        ui::CTalvorButtonEx* hot = m_buttons[kHot];
        // The caption itself is the toggle's state. Selecting a formula later sets it again from
        // CFavoriteFormulaMgr.
        hot->SetText(hot->caption == L"取消常用" ? L"设为常用" : L"取消常用");
        invalidate();
    }
}

// A state of -1 leaves a button as the previous node set it. Going from a kDateGroup node (1, 0,
// 1, 1, 1, 0) to kOtherTop therefore turns modify on and keeps the other five. A kind without a
// row changes nothing, and the close button is not touched here.
void CIndexManageDlg::OnChangedFormulaTree() {
    const auto set = [this](Button b, int state) {
        if (state >= 0 && m_buttons[b]) m_buttons[b]->SetEnabled(state != 0);
    };
    const int kind = m_tree.m_nSelNodeKind;
    if (kind == CFmlTreeWnd::kFormula) {
        const CFormula* f = m_tree.m_pSelFormula;
        if (!f) return;
        m_buttons[kHot]->SetText(CFavoriteFormulaMgr::instance().is_favorite(f->GetName()) ? L"取消常用" : L"设为常用");
        set(kHot, 1);
        for (Button b : {kCreate, kModify, kDelete, kExport, kImport}) set(b, f->is_cloud() ? 0 : 1);
    } else {
        for (const KindStates& s : kStates) {
            if (std::find(s.kinds.begin(), s.kinds.end(), kind) == s.kinds.end()) continue;
            set(kCreate, s.create);
            set(kModify, s.modify);
            set(kDelete, s.remove);
            set(kImport, s.import);
            set(kExport, s.exportOn);
            set(kHot, s.hot);
        }
    }
    invalidate();
}

void CIndexManageDlg::End(int code) {
    m_nResult = code;
    EndDialog(code);
}

plat::LResult CIndexManageDlg::handleMessage(plat::Message& m) {
    switch (m.id) {
        case UM_FMLTREESELCHANGED: OnChangedFormulaTree(); return 0;
        case plat::WM_NOTIFY: {
            std::intptr_t result = 0;
            if (m_tree.OnNotify(reinterpret_cast<plat::NotifyHeader*>(m.lparam), result)) return result;
            break;
        }
        case plat::WM_COMMAND:
            if (plat::loWord(m.wparam) == kTreeId && plat::hiWord(m.wparam) == 1076) {
                // The close is posted, not sent, so the dialog is still whole when this handler
                // returns to the tree's notification.
                plat::post(handle(), plat::WM_CLOSE);
                return 0;
            }
            break;
        // Escape closes when it is released, so that holding it down does not.
        case plat::WM_KEYDOWN:
            if (m.wparam == plat::VK_ESCAPE) return 0;
            break;
        case plat::WM_KEYUP:
            if (m.wparam == plat::VK_ESCAPE) {
                End(plat::IDCANCEL);
                return 0;
            }
            break;
        default: break;
    }
    return ui::CTalvorDialog::handleMessage(m);
}
