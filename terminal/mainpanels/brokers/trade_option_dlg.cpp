/*
 * Runs the two modal dialogs that change the stored broker channels. The list dialog loads the
 * channels file into channels_ and shows one row per channel; deleting and editing change both the
 * rows and this working copy, and only OK saves it. Editing opens the second dialog, which gets
 * its values through setters before DoModal and is read through getters after IDOK. Rows and copy
 * are matched by name, never by index, so sorting the rows leaves the copy alone. Names are GBK in
 * the copy and wide text in the controls.
 */
#include "trade_option_dlg.h"

#include <algorithm>
#include <vector>

#include "broker_channels.h"
#include "dialog_template.h"
#include "text/text.h"
#include "ui/dialogs.h"
#include "ui/message_ids.h"
#include "ui_messages.h"

namespace brokers {
namespace {

// The static initializer registers both templates once, whichever dialog is constructed first. The
// returned 0 has no meaning; it lets the call stand in the comma expression that runs before the
// base class constructor gets the template id.
int brokersRegisterOptionTemplates() {
    static const bool done = [] {
        ui::RegisterDialogTemplate(CTradeOptionDlg::kTemplateId, {{320, 177}, L"修改委托", 0});
        ui::RegisterDialogTemplate(CTradeEdit::kTemplateId, {{330, 102}, L"修改", 0});
        return true;
    }();
    (void)done;
    return 0;
}

// A box of a dialog description (dialog units) in client pixels below the
// caption band.
plat::Rect brokersDluRect(int x, int y, int cx, int cy) {
    // Only the top edge is moved by the caption height; the left edge and the size are plain
    // conversions.
    return plat::Rect::fromSize(ui::DluToPixelX(x), ui::DluToPixelY(y) + ui::kCaptionHeight, ui::DluToPixelX(cx),
                                ui::DluToPixelY(cy));
}

constexpr int kBrokersEditHeight = 22;
// OK and Cancel in the bottom right corner of both dialogs.
constexpr int kBrokersOkRight = 88;
// Both buttons are 69 wide, so Cancel covers 10 to 79 pixels from the right edge and OK, starting
// at 88, leaves a gap of 9.
constexpr int kBrokersCancelRight = 10;
constexpr int kBrokersButtonBottom = 8;

}  // namespace

// ---- CTradeEdit ---------------------------------------------------------------------

CTradeEdit::CTradeEdit(plat::Window* parent)
    : ui::CTalvorDialog((brokersRegisterOptionTemplates(), kTemplateId), parent) {
    brokersLoadSkin();
}

// The window goes while this object is still a CTradeEdit; in the base destructor virtual calls
// would no longer reach this class.
CTradeEdit::~CTradeEdit() { destroy(); }

bool CTradeEdit::onInitDialog() {
    ui::CTalvorDialog::onInitDialog();
    const plat::Rect nameBox = brokersDluRect(43, 20, 90, 13);
    const plat::Rect pathBox = brokersDluRect(43, 48, 235, 13);
    const int labelLeft = ui::DluToPixelX(15);
    brokersAddLabel(this, plat::Rect::fromSize(labelLeft, nameBox.top, 40, kBrokersEditHeight), L"名称:");
    brokersAddLabel(this, plat::Rect::fromSize(labelLeft, pathBox.top, 40, kBrokersEditHeight), L"路径:");
    nameEdit_ = brokersAddEdit(this, plat::Rect::fromSize(nameBox.left, nameBox.top, nameBox.width(), kBrokersEditHeight));
    pathEdit_ = brokersAddEdit(this, plat::Rect::fromSize(pathBox.left, pathBox.top, pathBox.width(), kBrokersEditHeight));
    // The name is the key under which the working copy finds the channel, so the user sees it but
    // can change only the path.
    nameEdit_->readOnly = 1;
    children.OnHostCreate(this);
    nameEdit_->SetReadOnlyFlag(true);
    nameEdit_->SetText(plat::text::fromGbk(name_));
    pathEdit_->SetText(plat::text::fromGbk(exePath_));
    for (ui::CTalvorEdit* e : {nameEdit_, pathEdit_}) e->setTextMargins(3, 0, 3, 0);

    // The button is 24 high and the edit 22, so starting one pixel higher centres the two on each
    // other.
    auto* browse = brokersAddButton(this, ui::kAnchorLeft | ui::kAnchorTop, pathBox.right + 8, pathBox.top - 1, 69,
                                    L"浏览");
    auto* ok = brokersAddButton(this, ui::kAnchorRight | ui::kAnchorBottom, kBrokersOkRight, kBrokersButtonBottom, 69,
                                L"确定");
    auto* cancel = brokersAddButton(this, ui::kAnchorRight | ui::kAnchorBottom, kBrokersCancelRight,
                                    kBrokersButtonBottom, 69, L"取消");
    browse->clickSignal.connect(this, &CTradeEdit::OnBrowse);
    ok->clickSignal.connect(this, &CTradeEdit::OnOk);
    cancel->clickSignal.connect(this, &CTradeEdit::OnCancel);
    return true;
}

void CTradeEdit::OnBrowse(ui::CEventObject*, ui::CTalvorArgs&) {
    const std::filesystem::path chosen = brokersChooseProgram(handle());
    // Only the edit changes here; exePath_ keeps its old value until OK, so Cancel still drops the
    // choice.
    if (!chosen.empty() && pathEdit_) pathEdit_->SetText(plat::text::fromUtf8(chosen.string()));
}

void CTradeEdit::OnOk(ui::CEventObject*, ui::CTalvorArgs&) {
    // The texts must reach the members before the dialog ends, because the caller reads them
    // through the getters after DoModal. version_ has no control and passes through unchanged.
    if (nameEdit_) name_ = plat::text::toGbk(nameEdit_->text());
    if (pathEdit_) exePath_ = plat::text::toGbk(pathEdit_->text());
    EndDialog(plat::IDOK);
}

void CTradeEdit::OnCancel(ui::CEventObject*, ui::CTalvorArgs&) { EndDialog(plat::IDCANCEL); }

// ---- CTradeOptionDlg ----------------------------------------------------------------

CTradeOptionDlg::CTradeOptionDlg(plat::Window* parent)
    : ui::CTalvorDialog((brokersRegisterOptionTemplates(), kTemplateId), parent) {
    brokersLoadSkin();
}

CTradeOptionDlg::~CTradeOptionDlg() { destroy(); }

bool CTradeOptionDlg::onInitDialog() {
    ui::CTalvorDialog::onInitDialog();
    const plat::Rect listBox = brokersDluRect(7, 7, 259, 142);
    // Single selection lets SelectedRow stand for the whole selection, and LVS_SHOWSELALWAYS keeps
    // the row marked while the focus is on a button.
    list_.create(*this, kListId, listBox, plat::LVS_REPORT | plat::LVS_SINGLESEL | plat::LVS_SHOWSELALWAYS);
    list_.setExtendedStyle(list_.extendedStyle() | plat::LVS_EX_GRIDLINES | plat::LVS_EX_FULLROWSELECT);
    list_.insertColumn(0, L"券商名称", listBox.width() - 4);

    channels_.Load(BrokerageFilePath());
    // Rows start in the order of the file; they are sorted only after a click on the heading.
    for (int i = 0; i < channels_.GetCount(); ++i) list_.insertItem(-1, plat::text::fromGbk(channels_.GetNameAt(i)));

    // 74 is the button width of 69 plus 5 pixels up to the right edge. The second button sits 34
    // lower: 24 for the height and 10 for the gap.
    const int side = clientSize.cx - 74;
    modify_ = brokersAddButton(this, ui::kAnchorLeft | ui::kAnchorTop, side, listBox.top, 69, L"修改");
    delete_ = brokersAddButton(this, ui::kAnchorLeft | ui::kAnchorTop, side, listBox.top + 34, 69, L"删除");
    auto* ok = brokersAddButton(this, ui::kAnchorRight | ui::kAnchorBottom, kBrokersOkRight, kBrokersButtonBottom, 69,
                                L"确定");
    auto* cancel = brokersAddButton(this, ui::kAnchorRight | ui::kAnchorBottom, kBrokersCancelRight,
                                    kBrokersButtonBottom, 69, L"取消");
    modify_->clickSignal.connect(this, &CTradeOptionDlg::OnModify);
    delete_->clickSignal.connect(this, &CTradeOptionDlg::OnDelete);
    ok->clickSignal.connect(this, &CTradeOptionDlg::OnOk);
    cancel->clickSignal.connect(this, &CTradeOptionDlg::OnCancel);
    UpdateButtons();
    return true;
}

plat::LResult CTradeOptionDlg::handleMessage(plat::Message& m) {
    if (m.id == plat::WM_NOTIFY && m.lparam) {
        const auto* header = reinterpret_cast<const plat::NotifyHeader*>(m.lparam);
        // Notifications of other controls fall through to the base class, as do codes of this list
        // that are not handled below.
        if (header->idFrom == static_cast<std::uintptr_t>(kListId)) {
            switch (header->code) {
                case plat::NM_CLICK:
                case plat::LVN_ITEMCHANGED: UpdateButtons(); return 0;
                case plat::NM_DBLCLK:
                    UpdateButtons();
                    EditSelected(false);
                    return 0;
                // The list has a single column, so the clicked column need not be looked up.
                case plat::LVN_COLUMNCLICK: SortRows(); return 0;
                default: break;
            }
        }
    }
    return ui::CTalvorDialog::handleMessage(m);
}

// Returns -1 both when nothing is selected and when the list window does not exist, so callers
// need just one test for a negative row.
int CTradeOptionDlg::SelectedRow() const { return list_.exists() ? list_.nextSelected(-1) : -1; }

void CTradeOptionDlg::UpdateButtons() {
    const bool selected = SelectedRow() >= 0;
    // Filling the list may already send notifications that lead here, before onInitDialog has made
    // the buttons; hence the null tests.
    if (delete_) delete_->SetEnabled(selected);
    if (modify_) modify_->SetEnabled(selected);
}

void CTradeOptionDlg::OnDelete(ui::CEventObject*, ui::CTalvorArgs&) {
    const int row = SelectedRow();
    if (row < 0) return;
    const std::wstring name = list_.itemText(row, 0);
    if (plat::messageBox(handle(), L"您确定要删除【" + name + L"】吗?", L"注意",
                         plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES)
        return;
    channels_.Remove(plat::text::toGbk(name));
    list_.deleteItem(row);
    // After the deletion the same index names the following row. With rows 0 to 2, deleting row 1
    // selects the former row 2; deleting row 2 fails the test (2 < 2), so nothing is selected and
    // UpdateButtons disables both buttons.
    if (row < list_.itemCount()) {
        list_.setItemState(row, plat::LVIS_SELECTED | plat::LVIS_FOCUSED, plat::LVIS_SELECTED | plat::LVIS_FOCUSED);
        list_.setFocus();
    }
    UpdateButtons();
}

void CTradeOptionDlg::OnModify(ui::CEventObject*, ui::CTalvorArgs&) { EditSelected(true); }

// Changes a channel by removing it under its old name and adding it again with the values from the
// edit dialog. Nothing happens without a selected row or when the dialog ends with anything but
// IDOK.
void CTradeOptionDlg::EditSelected(bool keepVersion) {
    const int row = SelectedRow();
    if (row < 0) return;
    const std::string name = plat::text::toGbk(list_.itemText(row, 0));
    CTradeEdit edit(this);
    edit.SetName(name);
    if (keepVersion) edit.SetVersion(channels_.GetVersion(name));
    edit.SetExePath(channels_.GetExePath(name));
    // The pointer refers to a local object, so it is set just for the time of DoModal and cleared
    // before any return.
    currentEdit_ = &edit;
    const int result = edit.DoModal();
    currentEdit_ = nullptr;
    if (result != plat::IDOK) return;
    // A channel left without a program path is refused by the list: it is
    // gone from the working copy and from the file after OK.
    channels_.Remove(name);
    // After a double-click SetVersion was not called, so GetVersion gives the empty default here.
    channels_.Add(edit.GetName(), edit.GetVersion(), edit.GetExePath());
    list_.setItemText(row, 0, plat::text::fromGbk(edit.GetName()));
}

void CTradeOptionDlg::SortRows() {
    // Flipped before use: the initial true becomes false on the first click, and the second click
    // reverses the order.
    descending_ = !descending_;
    const int selectedRow = SelectedRow();
    // Rows get new indexes below, so the selection is remembered by its text.
    const std::wstring selected = selectedRow >= 0 ? list_.itemText(selectedRow, 0) : std::wstring();
    std::vector<std::string> names;
    for (int i = 0; i < list_.itemCount(); ++i) names.push_back(plat::text::toGbk(list_.itemText(i, 0)));
    // The sort compares GBK bytes, not wide characters. In GBK the common Chinese characters are
    // laid out by pinyin, so byte order gives roughly the order a reader expects, with ASCII names
    // first.
    std::sort(names.begin(), names.end());
    if (descending_) std::reverse(names.begin(), names.end());
    list_.deleteAllItems();
    for (const std::string& n : names) {
        const int row = list_.insertItem(-1, plat::text::fromGbk(n));
        // The row test keeps "nothing selected" apart from a selected row whose text is empty.
        if (selectedRow >= 0 && plat::text::fromGbk(n) == selected)
            list_.setItemState(row, plat::LVIS_SELECTED | plat::LVIS_FOCUSED, plat::LVIS_SELECTED | plat::LVIS_FOCUSED);
    }
    UpdateButtons();
}

void CTradeOptionDlg::OnOk(ui::CEventObject*, ui::CTalvorArgs&) {
    if (!channels_.Save(BrokerageFilePath())) {
        // Closing with OK would tell the caller the channels were changed.
        plat::messageBox(handle(), L"券商列表保存失败！", L"失败", plat::MB_ICONERROR);
        // The dialog closes even though saving failed, and the working copy is dropped with it.
        EndDialog(plat::IDCANCEL);
        return;
    }
    EndDialog(plat::IDOK);
}

void CTradeOptionDlg::OnCancel(ui::CEventObject*, ui::CTalvorArgs&) { EndDialog(plat::IDCANCEL); }

int RunTradeOptions(plat::Window* parent) {
    CTradeOptionDlg dialog(parent);
    // IDOK comes back only after a successful save, so the caller can take it as the sign to read
    // the channels again.
    return dialog.DoModal();
}

}  // namespace brokers
