/*
 * Builds the group dialog from the parsed layout and keeps its list in step with the data service.
 * onInitDialog creates the list and buttons, connects the handlers and then fills the list. Add,
 * delete and rename call ModifyBlock first and touch the list only when it answers OK; a drag goes
 * the same way through OnMove, whose result goes back to the list. Each item carries its group id
 * as item data, and that id, not the text, identifies the group in every request. The button
 * pointers stay null when the layout has no such role, so code that enables or disables them
 * checks first.
 */
#include "stock_group_dlg.h"

#include <memory>
#include <vector>

#include "feedgate/api/feedgate_api.h"
#include "group_rules.h"
#include "qvutility.h"
#include "skin_images.h"
#include "stock_group_layout.h"
#include "talvor_view.h"
#include "text/text.h"
#include "ui/dialogs.h"
#include "ui/message.h"
#include "ui/message_ids.h"
#include "ui_messages.h"

namespace groups {
namespace {

constexpr unsigned kGroupsLastPlace = 0xFFFFFFFFu;
constexpr plat::Color kGroupsCaptionText = plat::rgb(230, 236, 246);

void groupsRegisterTemplate() {
    // The static local makes the registration run once, however many dialogs are constructed.
    static const bool done = [] {
        const StockGroupLayout& layout = StockGroupDialogLayout();
        ui::RegisterDialogTemplate(CStockGroupDlg::kTemplateId, {layout.sizeDlu, layout.caption, 0});
        return true;
    }();
    (void)done;
}

bool groupsModified(std::uint32_t id, const std::wstring& name, eModifyBlockType kind, unsigned position) {
    return ModifyBlock(id, name, kind, position) == MODIFY_RESULT_OK;
}

}  // namespace

// The comma expression registers the template before the base class constructor receives its id; a
// member initialiser or the body would run too late for that.
CStockGroupDlg::CStockGroupDlg(plat::Window* mainWindow)
    : ui::CTalvorDialog((groupsRegisterTemplate(), kTemplateId), mainWindow), mainWindow_(mainWindow) {
    // The skin of this library's controls: the program's picture list.
    const std::wstring folder = plat::text::fromUtf8(CQvPathMgr::Instance().GetRootPath()) + L"/pixmaps/";
    ui::LoadSkinImages(L"images.xml", folder);
}

// The list window goes before the dialog window that contains it, and both go while the list_
// member still exists.
CStockGroupDlg::~CStockGroupDlg() {
    list_.destroy();
    destroy();
}

bool CStockGroupDlg::onInitDialog() {
    ui::CTalvorDialog::onInitDialog();
    LoadFrameImages();

    const StockGroupLayout& layout = StockGroupDialogLayout();
    // A layout without a list id, such as the empty one from a failed parse, falls back to
    // kListId. handleMessage compares with list_.id(), so it works with either.
    list_.create(*this, layout.listId ? layout.listId : kListId, ui::DialogUnitsToPixels(layout.listDlu),
                 plat::LBS_NOTIFY | plat::LBS_OWNERDRAWFIXED | plat::LBS_NOINTEGRALHEIGHT);
    AddTemplateWindow(&list_);
    ui::OffsetChildWindowsForCaption(*this);

    // The role text decides which pointer is set and which handler is connected. A button with
    // another role is still shown but does nothing when clicked. The picture stem gets one suffix
    // for each of the four button states.
    for (const StockGroupButtonLayout& b : layout.buttons) {
        auto* button = new ui::CTalvorButtonEx();
        button->GetStyle()->name = L"StockGroupDlg::" + b.role;
        button->SetImages(b.pictures + L"-n", b.pictures + L"-h", b.pictures + L"-p", b.pictures + L"-d");
        button->caption = b.caption;
        button->textColorNormal = button->textColorHover = kGroupsCaptionText;
        button->textColorDown = plat::rgb(255, 255, 255);
        AddControl(button);
        button->SetAnchor(b.anchor, b.a, b.b, b.c, b.d);
        if (b.role == L"add") {
            add_ = button;
            button->clickSignal.connect(this, &CStockGroupDlg::OnAdd);
        } else if (b.role == L"delete") {
            delete_ = button;
            button->clickSignal.connect(this, &CStockGroupDlg::OnDelete);
        } else if (b.role == L"rename") {
            rename_ = button;
            button->clickSignal.connect(this, &CStockGroupDlg::OnRename);
        } else if (b.role == L"ok") {
            ok_ = button;
            button->clickSignal.connect(this, &CStockGroupDlg::OnOkClicked);
        }
    }

    // Both lambdas capture this; they are held by list_, a member, so they do not outlive the
    // dialog.
    list_.set_EditCallback([this](const std::wstring& text, bool committed) { OnRenameEnd(text, committed); });
    list_.set_MoveCallback([this](int from, int to) { return OnMove(from, to); });
    FillList();
    list_.m_nBoldItemData = kDefaultGroupId;
    if (add_ && list_.count() >= kMaxGroups) add_->SetEnabled(false);
    if (list_.count() > 0) {
        list_.setCurSel(0);
        // The first group is normally the default one, so the delete button is set here directly
        // rather than left to a later selection message.
        if (delete_ && GroupAt(0) == kDefaultGroupId) delete_->SetEnabled(false);
    }
    PlaceBesideMainWindow();
    return true;
}

void CStockGroupDlg::FillList() {
    const auto groups = FetchSubBlock(L"00");
    // A failed fetch leaves the list empty, and onInitDialog then selects nothing.
    if (!groups) return;
    for (const stBlock& g : *groups) {
        // The id is attached at the index addString returns, so it lands on the right item
        // wherever the list placed the text.
        const int at = list_.addString(GroupItemText(plat::text::readField(g.name), static_cast<int>(g.count)));
        list_.setItemData(at, g.id);
    }
}

std::uint32_t CStockGroupDlg::GroupAt(int index) const {
    return static_cast<std::uint32_t>(list_.itemData(index));
}

void CStockGroupDlg::PlaceBesideMainWindow() {
    if (!mainWindow_ || !mainWindow_->exists()) return;
    // Level with the top of the main window's view, right edge at the target.
    int viewTop = 0;
    if (shell::CTalvorView* view = shell::CTalvorView::Instance(); view && view->parent() == mainWindow_)
        viewTop = view->geometryInParent().top;
    // The target is a client coordinate of the main window and is converted to the screen. The
    // dialog keeps its size: with a width of 300 and a target at screen x 1000, its left edge goes
    // to 700.
    const plat::Point topRight = mainWindow_->clientToScreen(plat::Point{m_nTargetRight, viewTop});
    const plat::Rect own = windowRect();
    move(plat::Rect::fromSize(topRight.x - own.width(), topRight.y, own.width(), own.height()));
}

// The message is posted, not sent, so a handler returns before the main window reacts to it.
void CStockGroupDlg::TellMainWindow() {
    if (mainWindow_ && mainWindow_->exists())
        plat::post(mainWindow_->handle(), UM_SELFBLOCKCHANGED, static_cast<plat::WParam>(-1));
}

void CStockGroupDlg::OnAdd(ui::CEventObject*, ui::CTalvorArgs&) {
    // The ids are fetched anew rather than read from the list, so groups created elsewhere since
    // the dialog opened are taken into account.
    std::vector<std::uint32_t> ids;
    if (const auto groups = FetchSubBlock(L"00"))
        for (const stBlock& g : *groups) ids.push_back(g.id);
    const std::uint32_t id = NextGroupId(std::move(ids));
    const std::wstring name = L"新建分组";
    if (groupsModified(id, name, MODIFY_CREATE_BLOCK, kGroupsLastPlace)) {
        const int at = list_.addString(GroupItemText(name, 0));
        list_.setItemData(at, id);
    }
    if (add_ && list_.count() >= kMaxGroups) add_->SetEnabled(false);
    TellMainWindow();
}

void CStockGroupDlg::OnDelete(ui::CEventObject*, ui::CTalvorArgs&) {
    const int s = list_.curSel();
    if (s < 0) return;
    const std::wstring caption = mainWindow_ && mainWindow_->exists() ? mainWindow_->caption() : std::wstring();
    if (plat::messageBox(handle(), L"确定删除？", caption, plat::MB_OKCANCEL) != plat::IDOK) return;
    if (groupsModified(GroupAt(s), std::wstring(), MODIFY_DELETE_BLOCK, kGroupsLastPlace)) {
        list_.deleteString(s);
        const int n = list_.count();
        if (n > 0) {
            // The item that moved up into the gap is selected, or the new last one: deleting index
            // 9 of 10 leaves n = 9 and selects 8, deleting index 1 of 4 selects 1 again.
            const int next = s < n ? s : n - 1;
            list_.setCurSel(next);
            if (delete_ && GroupAt(next) == kDefaultGroupId) delete_->SetEnabled(false);
        }
    }
    // A refused delete leaves ten groups in the list: no room for another.
    if (add_) add_->SetEnabled(list_.count() < kMaxGroups);
    TellMainWindow();
}

// Only opens the in-place editor; the result comes back through the edit callback to OnRenameEnd.
void CStockGroupDlg::OnRename(ui::CEventObject*, ui::CTalvorArgs&) { list_.start_Edit(); }

void CStockGroupDlg::OnRenameEnd(const std::wstring& text, bool committed) {
    if (!committed || text.empty()) return;
    const int s = list_.curSel();
    if (s < 0) return;
    const std::uint32_t id = GroupAt(s);
    if (!groupsModified(id, text, MODIFY_RENAME_BLOCK, kGroupsLastPlace)) return;
    // The old text must be read before the item is deleted, because its count is carried over:
    // "短线(2)" renamed to "重仓" becomes "重仓(2)".
    const std::wstring item = RenamedItemText(text, list_.text(s));
    // The text is replaced by deleting and inserting, which loses the selection and the id, so
    // both are set again afterwards.
    list_.deleteString(s);
    list_.insertString(s, item);
    list_.setCurSel(s);
    list_.setItemData(s, id);
    TellMainWindow();
}

// A drop on the same place succeeds without asking the service. A negative target means behind the
// last item and is sent as kGroupsLastPlace. False tells the list that the move was refused.
bool CStockGroupDlg::OnMove(int from, int to) {
    if (from == to) return true;
    const bool moved = groupsModified(GroupAt(from), std::wstring(), MODIFY_MOVE_BLOCK,
                                      to < 0 ? kGroupsLastPlace : static_cast<unsigned>(to));
    TellMainWindow();
    return moved;
}

void CStockGroupDlg::OnSelChange() {
    const int s = list_.curSel();
    if (delete_ && s >= 0) delete_->SetEnabled(GroupAt(s) != kDefaultGroupId);
}

// Nothing is left to save here, since each change was sent to the service when it was made.
void CStockGroupDlg::OnOkClicked(ui::CEventObject*, ui::CTalvorArgs&) { EndDialog(plat::IDOK); }

plat::LResult CStockGroupDlg::handleMessage(plat::Message& m) {
    // The low word of wParam is the control's id and the high word its notification code;
    // everything but this list's selection change goes on to the base class.
    if (m.id == plat::WM_COMMAND && plat::loWord(m.wparam) == static_cast<std::uint16_t>(list_.id()) &&
        plat::hiWord(m.wparam) == plat::LBN_SELCHANGE) {
        OnSelChange();
        return 0;
    }
    return ui::CTalvorDialog::handleMessage(m);
}

void RunStockGroupDialog(int targetRight) {
    shell::CTalvorView* view = shell::CTalvorView::Instance();
    CStockGroupDlg dialog(view ? view->parent() : nullptr);
    // Must be set before DoModal, because onInitDialog already uses it to place the window.
    dialog.m_nTargetRight = targetRight;
    dialog.DoModal();
}

}  // namespace groups
