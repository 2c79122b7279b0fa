/*
 * Runs the shared half of a chat window, from building its panels to turning clicks, keys and
 * window messages into actions. A derived window first calls BuildChatSplit and BuildChatToolRow
 * and sets btnSend_ and btnClose_, then calls InitChatParts, which uses all those pointers without
 * null checks. Emotions, picture files and screen captures each finish in a callback of their own,
 * and all of them end up in input_. This code sends nothing itself: the send button and Ctrl+Enter
 * call SendInput, which the derived window supplies.
 */
#include "ui/chat_window_base.h"

#include "app/async_dialogs.h"
#include "button_ex.h"
#include "core/emotion_pictures.h"
#include "core/foundation.h"
#include "core/stock_db.h"
#include "core/text_ranges.h"
#include "panel.h"
#include "picture_box.h"
#include "purple/account_services.h"
#include "purple/talvor_account.h"
#include "push_buttons.h"
#include "skin_images.h"
#include "system/system.h"
#include "text/text.h"
#include "ui/capture_window.h"
#include "ui/chat_compose.h"
#include "ui/desktop.h"
#include "ui/dialog_parts.h"
#include "ui/dialogs.h"
#include "ui/input.h"
#include "ui/message.h"
#include "ui/scroll_panel.h"
#include "ui/split_panel.h"

namespace {

constexpr plat::Color kChatBasePaneColour = plat::rgb(218, 227, 247);
// The one timer id this class uses: OnCaptureClicked starts it and the WM_TIMER branch compares
// against it, so a derived window must pick other ids for its own timers.
constexpr std::uintptr_t kChatBaseCaptureTimer = 0x43415054;

}  // namespace

CChatWindowBase::CChatWindowBase(int dialogTemplate, const CEmotionCatalog* catalog)
    : ui::CTalvorDialog(dialogTemplate, nullptr), catalog_(catalog) {}

CChatWindowBase::~CChatWindowBase() = default;

ui::CTalvorPanel* CChatWindowBase::BuildChatSplit(const wchar_t* name, int minFirst, int minSecond) {
    split_ = new ui::CTalvorSplitPanel();
    split_->GetStyle()->name = name;
    split_->orientation = 0;
    split_->minFirst = minFirst;
    split_->minSecond = minSecond;
    auto* chatPane = new ui::CTalvorPanel();
    chatPane->GetStyle()->name = L"panelChat";
    auto* sendPane = new ui::CTalvorPanel();
    sendPane->GetStyle()->name = L"panelSend";
    split_->SetFirstPane(chatPane);
    split_->SetSecondPane(sendPane);
    split_->AddControl(chatPane);
    split_->AddControl(sendPane);
    split_->splitterImage = ui::CloneSkinImage(L"Split");
    // PlaceFontBar uses outputPanel_ without a null check, so no layout may run between this line
    // and the creation of that panel just below.
    split_->onPanesLaidOut = [this] { PlaceFontBar(); };
    outputPanel_ = new ui::CTalvorScrollPanel();
    outputPanel_->barImage = ui::CloneSkinImage(L"ScrollBar");
    outputPanel_->SetAnchor(1 | 2 | 4 | 8, 0, 0, 0, 0);
    chatPane->AddControl(outputPanel_);
    inputPanel_ = new ui::CTalvorScrollPanel();
    inputPanel_->barImage = ui::CloneSkinImage(L"ScrollBar");
    return sendPane;
}

void CChatWindowBase::BuildChatToolRow(ui::CTalvorPanel* row, const ChatToolNames& names) {
    fontSwitch_ = new ui::CTalvorSwitchButton();
    imui::DressIconButton(fontSwitch_, L"fontSwitchButton", L"字体选择工具栏", L"IconFontBarText", 1 | 2, 10, 3);
    row->AddControl(fontSwitch_);
    // The last column holds the address of a member pointer. The loop creates each button and
    // stores it there, which is how OnChatButtonClicked can later tell the senders apart.
    const struct {
        const wchar_t *name, *tip, *icon;
        int left;
        ui::CTalvorButtonEx** button;
    } tools[] = {
        {names.emotion, L"选择表情", L"EmotionButton", 37, &btnEmotion_},
        {names.stockEmotion, L"选择股票表情", L"StockEmotionButton", 64, &btnStockEmotion_},
        {names.picture, L"发送图片", L"SendPicture", 96, &btnInsertPicture_},
        {names.capture, L"发送截图 shift+alt+x", L"Screenshot", 123, &btnCapture_},
        {names.history, L"显示聊天记录", L"IconHistory", 156, &btnHistory_},
    };
    for (const auto& t : tools) {
        auto* b = new ui::CTalvorButtonEx(0);
        imui::DressIconButton(b, t.name, t.tip, t.icon, 1 | 2, t.left, 3);
        row->AddControl(b);
        *t.button = b;
    }
    // The lines stand in the gaps between button groups: 91 lies between the stock emotions at 64
    // and the picture button at 96, 150 between capture at 123 and history at 156.
    for (const int left : {91, 150}) {
        auto* boundary = new ui::CTalvorPictureBox();
        boundary->GetStyle()->name = left == 91 ? L"CConversationDlg::pBoundary" : L"CConversationDlg::pBoundary2";
        boundary->SetAnchor(1 | 2, left, 7, 1, 14);
        boundary->fill = 1;
        boundary->fillColor = plat::rgb(102, 121, 153);
        row->AddControl(boundary);
    }
}

// The order matters: the edit boxes are created before the panels attach them, and input_ exists
// before the saved font is applied to it.
void CChatWindowBase::InitChatParts() {
    const std::filesystem::path pixmaps = plat::sys::programFolder() / "pixmaps";
    const std::filesystem::path temp = GetTempFolder();
    output_.create(*this, kChatOutputId, plat::Rect::fromSize(1, 85, 100, 100));
    input_.create(*this, kChatInputId, plat::Rect::fromSize(1, 200, 100, 60));
    for (ui::CQvChatRichEdit* edit : {&output_, &input_}) {
        edit->SetSources(catalog_, pixmaps, temp);
        edit->setBackground(kChatBasePaneColour);
    }
    output_.setReadOnly(true);
    outputPanel_->AttachWindow(&output_);
    inputPanel_->AttachWindow(&input_);
    // A received picture that is not here yet is fetched from the stored
    // files; the loading picture stands in meanwhile.
    imui::FetchMissingChatPictures(*this, output_);
    input_.setLimitText(static_cast<int>(imui::kChatMaxMarkup));
    input_.onKey = [this](int vk, bool control) { return OnInputKey(vk, control); };
    const AccountFontSettings font = ReadAccountFontSettings();
    imui::ApplyChatFont(input_, font);
    fontBar_.Create(*this);
    fontBar_.SetValues(font);
    // Set only after SetValues, so loading the saved values cannot come back through this handler
    // as a change by the user.
    fontBar_.onChange = [this](const AccountFontSettings& values, ui::CTalvorFontToolbar::Field changed) {
        imui::ApplyChatFontChange(input_, values, changed);
    };
    // Both signals share one handler, which reads the switch's state instead of being told which
    // signal came.
    fontSwitch_->switchedOnSignal.connect(this, &CChatWindowBase::OnFontSwitch);
    fontSwitch_->switchedOffSignal.connect(this, &CChatWindowBase::OnFontSwitch);
    pictures_ = std::make_unique<CEmotionPictures>(pixmaps);
    for (ui::CTalvorButtonEx* b :
         {btnEmotion_, btnStockEmotion_, btnInsertPicture_, btnCapture_, btnHistory_, btnSend_, btnClose_})
        ConnectChatButton(b);
}

void CChatWindowBase::ConnectChatButton(ui::CTalvorButtonEx* button) {
    button->clickSignal.connect(this, &CChatWindowBase::OnChatButtonClicked);
}

// Runs after each layout of the split's panes. The style's m3 is the room kept for the bar,
// kHeight while it shows and 0 while hidden. The output panel is moved again only when that value
// changes. The bar itself is placed even while hidden, so it already stands right when it is next
// shown.
void CChatWindowBase::PlaceFontBar() {
    if (!split_ || !split_->firstPane) return;
    const plat::Rect pane = split_->firstPane->rect;
    const int bar = fontBar_.IsShown() ? ui::CTalvorFontToolbar::kHeight : 0;
    ui::CTalvorStyleBase* style = outputPanel_->GetStyle();
    if (style->m3 != bar) {
        style->m3 = bar;
        const plat::Point origin = pane.topLeft();
        outputPanel_->Move(pane.width(), pane.height(), &origin, false);
    }
    fontBar_.Place({pane.left, pane.bottom - ui::CTalvorFontToolbar::kHeight, pane.right, pane.bottom});
}

void CChatWindowBase::OnChatButtonClicked(ui::CEventObject* sender, ui::CTalvorArgs&) {
    if (sender == btnSend_) {
        SendInput();
        input_.setFocus();
    } else if (sender == btnClose_) {
        // Posted, not handled on the spot, so this click handler returns before the window starts
        // to close.
        plat::post(handle(), plat::WM_CLOSE);
    } else if (sender == btnEmotion_) {
        OnEmotionClicked(0);
    } else if (sender == btnStockEmotion_) {
        OnEmotionClicked(1);
    } else if (sender == btnHistory_) {
        OnHistoryClicked();
    } else if (sender == btnInsertPicture_) {
        OnInsertPictureClicked();
    } else if (sender == btnCapture_) {
        OnCaptureClicked();
    } else {
        OnOtherButtonClicked(sender);
    }
}

void CChatWindowBase::OnFontSwitch(ui::CEventObject*, ui::CTalvorArgs&) {
    // The bar is shown or hidden before the layout, because PlaceFontBar asks IsShown to decide
    // how much room to keep.
    fontBar_.Show(fontSwitch_->GetCheck());
    LayoutWindows();
}

// Returning false leaves the key to the edit box. The send button's enabled state is not asked
// here, so SendInput can be called while the input is empty.
bool CChatWindowBase::OnInputKey(int vk, bool control) {
    if (vk != plat::VK_RETURN || !control) return false;
    SendInput();
    input_.setFocus();
    return true;
}

// Runs on every EN_CHANGE of the input box. The null check covers changes that arrive before the
// derived window has made its send button.
void CChatWindowBase::OnInputChanged() {
    if (btnSend_) btnSend_->SetEnabled(input_.length() > 0);
}

void CChatWindowBase::OnEmotionClicked(int mode) {
    // The old picker's window is destroyed before its object is released and a new one is made, so
    // at most one picker is open, whichever button was clicked.
    if (picker_) {
        picker_->destroy();
        picker_.reset();
    }
    picker_ = std::make_unique<ui::CSelectEmotionPopupDlg>(catalog_, pictures_.get());
    picker_->GetStyle()->name = mode == 0 ? L"SelectEmotionPopupDlg" : L"pSelectStockEmotionDlg";
    picker_->mode = mode;
    picker_->emotionChosenSignal.connect(this, &CChatWindowBase::OnEmotionChosen);
    ui::CTalvorButtonEx* button = mode == 0 ? btnEmotion_ : btnStockEmotion_;
    // Both the area and the button's corner are turned from client into screen coordinates, since
    // the picker is placed on the screen.
    picker_->ShowAt(this, clientToScreen(plat::Rect::fromSize(0, 0, 365, 232)),
                    clientToScreen(plat::Point{button->rect.left, button->rect.top}));
}

void CChatWindowBase::OnEmotionChosen(ui::CEventObject*, std::shared_ptr<ui::CEmotion>& emotion) {
    input_.InsertEmotion(emotion);
    input_.setFocus();
}

void CChatWindowBase::OnInsertPictureClicked() {
    // The dialog runs asynchronously and this method returns before a file is chosen. The member
    // keeps the dialog alive until then, and the answer arrives in OnPictureFileChosen.
    pictureDialog_ = std::make_shared<CTalvorFileDialog>(
        L"Bitmap Files (*.bmp;*.png;*.jpg;*.jpeg;*.gif)|*.bmp;*.png;*.jpg;*.jpeg;*.gif||", 0);
    pictureDialog_->SigResult.connect(this, &CChatWindowBase::OnPictureFileChosen);
    RunFileDialogAsync(handle(), pictureDialog_);
}

void CChatWindowBase::OnPictureFileChosen(CTalvorFileDialog* dialog, int result) {
    // Result 1 means a file was chosen. Only the first path is used, and any other outcome just
    // gives the focus back to the input.
    if (result == 1 && dialog && !dialog->GetPaths().empty()) InsertPictureFile(dialog->GetPaths().front());
    input_.setFocus();
}

bool CChatWindowBase::InsertPictureFile(const std::filesystem::path& path) {
    return imui::InsertChatPictureFile(this, input_, path);
}

void CChatWindowBase::OnCaptureClicked() {
    show(plat::ShowCommand::Minimize);
    // The other windows draw what is current, and the desktop what lay
    // under this one, before the picture is taken.
    ui::RepaintShownWindows();
    // The capture itself starts in the WM_TIMER branch, once the screen has had kCaptureSettleMs
    // to redraw without this window.
    setTimer(kChatBaseCaptureTimer, ui::kCaptureSettleMs);
}

void CChatWindowBase::OnCaptureDone(const std::wstring& path, int send) {
    // The capture window is shared, so this window lets go of its signal at once. Otherwise a
    // capture started from another window would be reported here too.
    ui::GetCatchScreenDlg().captureFinished.disconnect(this);
    if (isMinimized()) show(plat::ShowCommand::Restore);
    if (send != 0 && !path.empty()) {
        const std::filesystem::path file(plat::text::toUtf8(path));
        InsertPictureFile(file);
        // The capture's own file was only the way here: the input keeps
        // its copy under the picture's MD5 name.
        if (file.parent_path() == ui::GetCatchScreenDlg().Folder()) DeletePathSilently(file);
    }
    input_.setFocus();
}

void CChatWindowBase::OnOutputLinkClicked(const std::wstring& text, int first, int end) {
    if (MatchUrl(text)) {
        plat::desktop::openUrl(text);
        return;
    }
    const int id = CStockDBImpl::Instance().FindStockId(text);
    if (id != -1) output_.setSel(first, end);
    // Called even when no stock matched, so the handler must accept -1.
    if (openStock) openStock(id);
}

plat::LResult CChatWindowBase::handleMessage(plat::Message& m) {
    switch (m.id) {
        case plat::WM_SIZE: {
            // The dialog handles the new size first, so that LayoutWindows works with the result.
            const plat::LResult r = ui::CTalvorDialog::handleMessage(m);
            LayoutWindows();
            return r;
        }
        case plat::WM_COMMAND:
            if (plat::loWord(m.wparam) == kChatInputId && plat::hiWord(m.wparam) == plat::EN_CHANGE) {
                OnInputChanged();
                return 0;
            }
            if (fontBar_.OnCommand(plat::loWord(m.wparam), plat::hiWord(m.wparam))) return 0;
            break;
        case plat::WM_TIMER:
            if (m.wparam == kChatBaseCaptureTimer) {
                // Window timers repeat until killed, so this makes the delay run once per capture.
                killTimer(kChatBaseCaptureTimer);
                ui::CCatchScreenDlg& capture = ui::GetCatchScreenDlg();
                // Disconnecting first leaves a single connection even if an earlier capture never
                // reported back.
                capture.captureFinished.disconnect(this);
                capture.captureFinished.connect(this, &CChatWindowBase::OnCaptureDone);
                capture.ShowCapture(this);
                return 0;
            }
            break;
        case plat::WM_NOTIFY: {
            const auto* h = reinterpret_cast<const plat::NotifyHeader*>(m.lparam);
            // The code is checked before the second cast, because only an EN_LINK notification has
            // the NotifyLink layout.
            if (h->code == plat::EN_LINK) {
                const auto* link = reinterpret_cast<const plat::NotifyLink*>(h);
                OnOutputLinkClicked(link->url, link->cpMin, link->cpMax);
                return 0;
            }
            break;
        }
        default: break;
    }
    return ui::CTalvorDialog::handleMessage(m);
}
