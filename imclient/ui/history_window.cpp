/*
 * Shows stored chat logs in a window with a file tree, a message box and page buttons. SetLogs
 * only stores the paths and the title, so FillTree has to follow to rebuild the tree. Each file
 * item carries its index into files_; a selection change uses it to read that file into records_,
 * and ShowPage then writes one page of them. The page buttons move through records_ without
 * reading the file again. The item indexes are only good for the current order of files_, so list
 * and tree must change together.
 */
#include "ui/history_window.h"

#include "button_ex.h"
#include "dialog_template.h"
#include "purple/talvor_account.h"
#include "system/system.h"
#include "text/text.h"
#include "ui/chat_compose.h"
#include "ui/dialog_parts.h"
#include "ui/dialogs.h"
#include "ui/message.h"
#include "ui/message_box.h"
#include "ui/scroll_panel.h"
#include "ui/split_panel.h"

namespace {


ui::CTalvorButtonEx* pageButton(const wchar_t* name, int anchor, int margin, const std::wstring& caption) {
    auto* b = new ui::CTalvorButtonEx(1);
    b->GetStyle()->name = name;
    b->SetAnchor(anchor | 8, margin, 4, 69, 24);
    b->caption = caption;
    b->textColorNormal = b->textColorHover = b->textColorDown = plat::rgb(255, 255, 255);
    return b;
}

}  // namespace

CHistoryMsgDlg::CHistoryMsgDlg(const CEmotionCatalog* catalog) : ui::CTalvorDialog(imui::RegisteredDialog(kTemplateId, {{390, 273}, L"聊天记录", 0x00030000}), nullptr), catalog_(catalog) {
    minTrackWidth = 585;
    minTrackHeight = 439;
}

// destroy() runs here while tree_, history_ and this class's handleMessage still exist; in the
// base destructor they would already be gone.
CHistoryMsgDlg::~CHistoryMsgDlg() { destroy(); }

bool CHistoryMsgDlg::Create() {
    if (!ui::FindDialogTemplate(kTemplateId))
        ui::RegisterDialogTemplate(kTemplateId, {{390, 273}, L"聊天记录", 0x00030000});
    return ui::CTalvorDialog::Create();
}

void CHistoryMsgDlg::OnCreateControls() {
    // At 69 wide, the margins 5, 79 and 153 leave 5 between neighbours; in the delete group, 10
    // and 85 leave 6.
    btnPrevious_ = pageButton(L"pBtnPreviousPage", 4, 153, L"上一页");
    btnNext_ = pageButton(L"pBtnNextPage", 4, 79, L"下一页");
    btnClose_ = pageButton(L"pBtnClose", 4, 5, L"关闭");
    btnDelete_ = pageButton(L"btnDel", 1, 10, L"删除");
    btnDeleteAll_ = pageButton(L"btnDelAll", 1, 85, L"删除所有");
    for (ui::CTalvorButtonEx* b : {btnPrevious_, btnNext_, btnClose_, btnDelete_, btnDeleteAll_}) AddControl(b);
    // The log list on the left keeps its width; the messages take the rest.
    splitPanel_ = new ui::CTalvorSplitPanel();
    splitPanel_->GetStyle()->name = L"splitPanel";
    splitPanel_->orientation = 1;
    splitPanel_->fixedPane = 1;
    splitPanel_->minFirst = splitPanel_->minSecond = 180;
    splitPanel_->splitterImage = ui::CloneSkinImage(L"Split");
    // Addresses of the two members, so that one loop builds both panes and stores their scroll
    // panels.
    ui::CTalvorScrollPanel** scrollPanels[2] = {&treePanel_, &historyPanel_};
    const wchar_t* paneNames[2] = {L"panelDirectory", L"panelHistory"};
    ui::CTalvorPanel* panes[2];
    for (int i = 0; i < 2; ++i) {
        panes[i] = new ui::CTalvorPanel();
        panes[i]->GetStyle()->name = paneNames[i];
        panes[i]->border = 1;
        panes[i]->borderColor = plat::rgb(166, 174, 193);
        auto* scroll = new ui::CTalvorScrollPanel();
        scroll->barImage = ui::CloneSkinImage(L"ScrollBar");
        // Inside the pane's 1-pixel border.
        scroll->GetStyle()->anchor = 1 | 2 | 4 | 8;
        scroll->GetStyle()->m0 = scroll->GetStyle()->m1 = scroll->GetStyle()->m2 = scroll->GetStyle()->m3 = 1;
        panes[i]->AddControl(scroll);
        *scrollPanels[i] = scroll;
    }
    splitPanel_->SetFirstPane(panes[0]);
    splitPanel_->SetSecondPane(panes[1]);
    splitPanel_->AddControl(panes[0]);
    splitPanel_->AddControl(panes[1]);
    ui::CTalvorStyleBase* style = splitPanel_->GetStyle();
    style->anchor = 1 | 2 | 4 | 8;
    style->m0 = 10;
    style->m1 = 36;
    style->m2 = 10;
    style->m3 = 43;
    splitPanel_->RecalcLayout();
    AddControl(splitPanel_);
}

bool CHistoryMsgDlg::onInitDialog() {
    ui::CTalvorDialog::onInitDialog();
    tree_.create(*this, IDC_TREE, plat::Rect::fromSize(10, 36, 180, 200));
    history_.create(*this, IDC_HISTORY, plat::Rect::fromSize(200, 36, 300, 200));
    history_.SetSources(catalog_, plat::sys::programFolder() / "pixmaps", GetTempFolder());
    history_.setReadOnly(true);
    history_.setBackground(plat::rgb(255, 255, 255));
    // OnCreateControls must have run by now: the scroll panels and buttons used from here on are
    // made there.
    treePanel_->AttachWindow(&tree_);
    historyPanel_->AttachWindow(&history_);
    for (ui::CTalvorButtonEx* b : {btnPrevious_, btnNext_, btnClose_, btnDelete_, btnDeleteAll_})
        b->clickSignal.connect(this, &CHistoryMsgDlg::OnButtonClicked);
    UpdatePageButtons();
    LayoutWindows();
    return true;
}

void CHistoryMsgDlg::LayoutWindows() {
    const plat::Rect c = clientRect();
    const plat::Point origin{0, 0};
    // The split panel is null until OnCreateControls has made it, and a size message may come
    // earlier.
    if (splitPanel_) splitPanel_->Move(c.width(), c.height(), &origin, false);
}

void CHistoryMsgDlg::OnButtonClicked(ui::CEventObject* sender, ui::CTalvorArgs&) {
    if (sender == btnPrevious_) OnPreviousPage();
    else if (sender == btnNext_) OnNextPage();
    else if (sender == btnDelete_) OnDelete();
    else if (sender == btnDeleteAll_) OnDeleteAll();
    else if (sender == btnClose_) hide();
}

void CHistoryMsgDlg::SetLogs(const std::vector<std::string>& paths, const std::wstring& title) {
    title_ = title;
    files_ = paths;
    records_.clear();
}

void CHistoryMsgDlg::FillTree() {
    tree_.deleteAllItems();
    history_.ClearAll();
    records_.clear();
    page_ = pageCount_ = 0;
    setCaption(title_ + L"的聊天记录");
    invalidate(false);
    // As an unsigned number the root's index is the largest there is, so it fails the test against
    // files_.size() and never stands for a file.
    root_ = tree_.insertItem(title_, plat::kTreeRoot, plat::kTreeLast, static_cast<std::uintptr_t>(-1));
    // Sorting has to come before the inserts, since each item stores its position in files_.
    SortLogPaths(files_);
    for (std::size_t i = 0; i < files_.size(); ++i) {
        const std::filesystem::path path = files_[i];
        // Other files get no item but keep their place in files_, so the items' indexes can have
        // gaps.
        if (path.extension().string() != ".xml") continue;
        tree_.insertItem(plat::text::fromUtf8(path.stem().string()), root_, plat::kTreeLast, i);
    }
    tree_.expand(root_, true);
    UpdatePageButtons();
}

void CHistoryMsgDlg::OnTreeSelChanged() {
    const plat::TreeItem item = tree_.selected();
    // No selection is treated like the root: the path stays empty, ReadHistoryFile returns no
    // records and the page count becomes 0.
    const std::uintptr_t data = item ? tree_.itemData(item) : static_cast<std::uintptr_t>(-1);
    const std::string file = data < files_.size() ? files_[data] : std::string();
    history_.ClearAll();
    records_ = ReadHistoryFile(file);
    pageCount_ = HistoryPageCount(records_.size());
    // The last page opens first, showing the end of the file: 12 records make 3 pages, and page 3
    // holds indexes 10 and 11.
    page_ = pageCount_;
    ShowPage(page_);
}

void CHistoryMsgDlg::ShowPage(int page) {
    history_.ClearAll();
    page_ = page;
    // Without records the page is 0, and its range {0, 0} writes nothing.
    const auto [first, last] = HistoryPageRange(records_.size(), page);
    for (std::size_t i = first; i < last; ++i) WriteRecord(records_[i]);
    UpdatePageButtons();
}

void CHistoryMsgDlg::WriteRecord(const HistoryRecord& record) {
    history_.setSel(history_.length(), -1);
    ui::AppendMessageHeader(L"(" + record.date + L")" + record.buddy + L":\n", history_);
    // The range starts after the header, and its end is taken before the closing newline is added,
    // so ApplyRecord gets the message alone.
    const int start = history_.length();
    // The log holds what peers sent: shown within a message's limits, as
    // the chat windows show it.
    const std::wstring markup = record.markup.substr(0, imui::kChatMaxMarkup);
    const int end = ui::AppendMarkup(history_, markup, imui::kChatMessageObjects);
    ui::AppendText(history_, L"\n");
    history_.ApplyRecord(start, end, record.format);
    plat::ParaFormat indent;
    indent.leftIndent = ui::kContentIndentPixels;
    indent.lineSpacingPercent = 125;
    history_.setParagraphFormat(start, end, indent);
    history_.scrollToEnd();
}

void CHistoryMsgDlg::UpdatePageButtons() {
    if (!btnPrevious_) return;
    if (pageCount_ < 2) {
        btnPrevious_->SetEnabled(false);
        btnNext_->SetEnabled(false);
        return;
    }
    // From here there are at least two pages. Of three, page 1 turns off only the previous button
    // and page 3 only the next one.
    btnPrevious_->SetEnabled(page_ != 1);
    btnNext_->SetEnabled(page_ < pageCount_);
}

void CHistoryMsgDlg::OnPreviousPage() {
    // The page methods are public, so the limit is checked here too and not left to the disabled
    // buttons.
    if (page_ <= 1) return;
    ShowPage(page_ - 1);
}

void CHistoryMsgDlg::OnNextPage() {
    if (page_ >= pageCount_) return;
    ShowPage(page_ + 1);
}

void CHistoryMsgDlg::OnDelete() {
    const plat::TreeItem item = tree_.selected();
    if (item == 0 || item == root_) {
        ShowGeneralMessageBox(nullptr, L"聊天记录", L"请先选择一条记录！", plat::MB_OK);
        return;
    }
    if (ShowGeneralMessageBox(nullptr, L"聊天记录", L"删除则不可恢复，真的要删除这个记录吗？", plat::MB_YESNO) != plat::IDYES) return;
    const std::uintptr_t index = tree_.itemData(item);
    if (index < files_.size()) {
        std::error_code ec;
        std::filesystem::remove(std::filesystem::path(files_[index]), ec);
    }
    // files_ keeps its entry: erasing it would shift the indexes that the other items carry.
    tree_.deleteItem(item);
}

void CHistoryMsgDlg::OnDeleteAll() {
    if (root_ == 0) return;
    if (tree_.childItem(root_) == 0) {
        ShowGeneralMessageBox(nullptr, L"聊天记录", L"没有记录可以删除！", plat::MB_OK);
        return;
    }
    if (ShowGeneralMessageBox(nullptr, L"聊天记录", L"删除则不可恢复，真的要删除所有记录吗？", plat::MB_YESNO) != plat::IDYES) return;
    for (const std::string& file : files_) {
        // This form of remove does not throw on a file system error, so one file that cannot be
        // removed does not stop the rest.
        std::error_code ec;
        std::filesystem::remove(std::filesystem::path(file), ec);
    }
    // Emptied before the tree is rebuilt, so a selection change during the rebuild finds no file
    // to read.
    files_.clear();
    tree_.deleteAllItems();
    root_ = tree_.insertItem(title_, plat::kTreeRoot, plat::kTreeLast, static_cast<std::uintptr_t>(-1));
    // Once this selection is notified, OnTreeSelChanged clears the message box, the records and
    // the page count.
    tree_.select(root_);
}

plat::LResult CHistoryMsgDlg::handleMessage(plat::Message& m) {
    switch (m.id) {
        case plat::WM_SIZE: {
            const plat::LResult r = ui::CTalvorDialog::handleMessage(m);
            LayoutWindows();
            return r;
        }
        case plat::WM_NOTIFY: {
            const auto* h = reinterpret_cast<const plat::NotifyHeader*>(m.lparam);
            if (h->idFrom == IDC_TREE && h->code == plat::TVN_SELCHANGED) {
                OnTreeSelChanged();
                return 0;
            }
            break;
        }
        // Not handed to the base class: tree, records and page stay as they are for the next
        // showing.
        case plat::WM_CLOSE: hide(); return 0;
        default: break;
    }
    return ui::CTalvorDialog::handleMessage(m);
}
