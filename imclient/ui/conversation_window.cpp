#include "ui/conversation_window.h"
#include "ui/chat_compose.h"
#include "ui/message_box.h"

#include <purple.h>

#include <cctype>

#include "app/async_dialogs.h"
#include "app/portraits.h"
#include "button_ex.h"
#include "core/emotion_catalog.h"
#include "core/foundation.h"
#include "core/text_ranges.h"
#include "core/stored_message.h"
#include "core/user_ids.h"
#include "dialog_template.h"
#include "net/file_transporter.h"
#include "net/ui_dispatcher.h"
#include "panel.h"
#include "picture_box.h"
#include "skin_images.h"
#include "ui/scroll_panel.h"
#include "ui/split_panel.h"
#include "purple/account_services.h"
#include "purple/buddy_services.h"
#include "purple/talvor_account.h"
#include "system/system.h"
#include "text/text.h"
#include "ui/dialog_parts.h"
#include "ui/capture_window.h"
#include "ui/user_logo.h"
#include "core/stock_db.h"
#include "net/user_data.h"
#include "push_buttons.h"
#include "text_label.h"
#include "ui/desktop.h"
#include "ui/dialogs.h"
#include "ui/input.h"
#include "ui/message.h"

namespace {

constexpr plat::Color kPaneColour = plat::rgb(218, 227, 247);
constexpr plat::Color kPartnerText = plat::rgb(232, 239, 255);
constexpr std::uintptr_t kCaptureDelayTimer = 0x43415054;

ui::CTalvorButtonEx* textButton(const wchar_t* name, int right, const std::wstring& caption) {
    auto* b = new ui::CTalvorButtonEx(1);
    b->GetStyle()->name = name;
    b->SetAnchor(4 | 8, right, 4, 69, 24);
    b->caption = caption;
    b->textColorNormal = b->textColorHover = b->textColorDown = plat::rgb(255, 255, 255);
    return b;
}

}  // namespace

CConversationDlg::CConversationDlg(bool focusOwed, const CEmotionCatalog* catalog)
    : ui::CTalvorDialog(imui::RegisteredDialog(kTemplateId, {{300, 260}, L"聊天", 0x00030000}), nullptr), focusOwed_(focusOwed), catalog_(catalog) {
    minTrackWidth = 320;
    minTrackHeight = 360;
}

CConversationDlg::~CConversationDlg() {
    if (uiData_ && uiData_->chatWindow == this) uiData_->chatWindow = nullptr;
    destroy();
}

bool CConversationDlg::Create() {
    if (!ui::FindDialogTemplate(kTemplateId)) ui::RegisterDialogTemplate(kTemplateId, {{300, 260}, L"聊天", 0x00030000});
    return ui::CTalvorDialog::Create();
}

void CConversationDlg::OnCreateControls() {
    panelInfo_ = new ui::CTalvorPanel();
    panelInfo_->GetStyle()->name = L"panelInfo";
    panelInfo_->SetAnchor(1 | 2 | 4, 0, 26, 0, 59);
    panelInfo_->fill = 1;
    panelInfo_->fillColor = plat::rgb(0, 23, 61);
    portrait_ = new ui::CTalvorPictureBox();
    portrait_->GetStyle()->name = L"buddyIcon";
    portrait_->SetAnchor(1 | 2, 10, 10, 40, 40);
    portrait_->border = 1;
    portrait_->borderColor = plat::rgb(166, 174, 193);
    portrait_->fill = 1;
    portrait_->stretch = 1;
    nameLabel_ = new ui::CTalvorText();
    nameLabel_->GetStyle()->name = L"staticBuddyName";
    nameLabel_->SetAnchor(1 | 2, 55, 10, 300, 20);
    nameLabel_->textColor = kPartnerText;
    nameLabel_->textAlign = 1 | 2;
    plat::Font bold;
    bold.face = L"宋体";
    bold.height = 16;
    bold.weight = plat::FW_BOLD;
    nameLabel_->font = std::make_unique<plat::Font>(bold);
    hintLabel_ = new ui::CTalvorText();
    hintLabel_->GetStyle()->name = L"staticHintInfo";
    hintLabel_->SetAnchor(1 | 2, 55, 30, 300, 20);
    hintLabel_->textColor = kPartnerText;
    hintLabel_->textAlign = 1 | 2;
    panelInfo_->AddControl(portrait_);
    panelInfo_->AddControl(nameLabel_);
    panelInfo_->AddControl(hintLabel_);
    AddControl(panelInfo_);

    // Messages above the splitter, the send area (tool row and input) below;
    // the send area keeps its height when the window is resized.
    splitPanel_ = new ui::CTalvorSplitPanel();
    splitPanel_->GetStyle()->name = L"splitPanel";
    splitPanel_->orientation = 0;
    splitPanel_->minFirst = 70;
    splitPanel_->minSecond = 120;
    auto* chatPane = new ui::CTalvorPanel();
    chatPane->GetStyle()->name = L"panelChat";
    auto* sendPane = new ui::CTalvorPanel();
    sendPane->GetStyle()->name = L"panelSend";
    splitPanel_->SetFirstPane(chatPane);
    splitPanel_->SetSecondPane(sendPane);
    splitPanel_->AddControl(chatPane);
    splitPanel_->AddControl(sendPane);
    splitPanel_->splitterImage = ui::CloneSkinImage(L"Split");
    splitPanel_->onPanesLaidOut = [this] { PlaceFontBar(); };
    outputPanel_ = new ui::CTalvorScrollPanel();
    outputPanel_->barImage = ui::CloneSkinImage(L"ScrollBar");
    outputPanel_->SetAnchor(1 | 2 | 4 | 8, 0, 0, 0, 0);
    chatPane->AddControl(outputPanel_);
    inputPanel_ = new ui::CTalvorScrollPanel();
    inputPanel_->barImage = ui::CloneSkinImage(L"ScrollBar");

    toolRow_ = new ui::CTalvorPanel();
    toolRow_->GetStyle()->name = L"panelInfo";
    toolRow_->fill = 1;
    toolRow_->fillColor = plat::rgb(175, 190, 221);
    toolRow_->GetStyle()->anchor = 1 | 2 | 4;
    toolRow_->GetStyle()->m3 = 27;
    sendPane->AddControl(toolRow_);
    inputPanel_->GetStyle()->anchor = 1 | 2 | 4 | 8;
    inputPanel_->GetStyle()->m1 = 27;
    sendPane->AddControl(inputPanel_);
    splitPanel_->GetStyle()->anchor = 1 | 2 | 4 | 8;
    splitPanel_->GetStyle()->m0 = 1;
    splitPanel_->GetStyle()->m1 = 85;
    splitPanel_->GetStyle()->m2 = 1;
    splitPanel_->GetStyle()->m3 = 33;
    splitPanel_->RecalcLayout();
    AddControl(splitPanel_);
    // The tool row: the font bar switch, the emotion and picture buttons
    // and the history, a line between the groups.
    fontSwitch_ = new ui::CTalvorSwitchButton();
    imui::DressIconButton(fontSwitch_, L"fontSwitchButton", L"字体选择工具栏", L"IconFontBarText", 1 | 2, 10, 3);
    toolRow_->AddControl(fontSwitch_);
    const struct {
        const wchar_t *name, *tip, *icon;
        int left;
        ui::CTalvorButtonEx** button;
    } tools[] = {
        {L"CConversationDlg::pBtnEmotion", L"选择表情", L"EmotionButton", 37, &btnEmotion_},
        {L"CConversationDlg::m_pBtnStockEmotion", L"选择股票表情", L"StockEmotionButton", 64, &btnStockEmotion_},
        {L"CConversationDlg::pBtnInsertPicture", L"发送图片", L"SendPicture", 96, &btnInsertPicture_},
        {L"CConversationDlg::pBtnSendCap", L"发送截图 shift+alt+x", L"Screenshot", 123, &btnCapture_},
        {L"CConversationDlg::pBtnHistory", L"显示聊天记录", L"IconHistory", 156, &btnHistory_},
    };
    for (const auto& t : tools) {
        auto* b = new ui::CTalvorButtonEx(0);
        imui::DressIconButton(b, t.name, t.tip, t.icon, 1 | 2, t.left, 3);
        toolRow_->AddControl(b);
        *t.button = b;
    }
    for (const int left : {91, 150}) {
        auto* boundary = new ui::CTalvorPictureBox();
        boundary->GetStyle()->name = left == 91 ? L"CConversationDlg::pBoundary" : L"CConversationDlg::pBoundary2";
        boundary->SetAnchor(1 | 2, left, 7, 1, 14);
        boundary->fill = 1;
        boundary->fillColor = plat::rgb(102, 121, 153);
        toolRow_->AddControl(boundary);
    }

    btnSend_ = textButton(L"btnSend", 5, L"发送");
    btnSend_->GetStyle()->tooltip = L"CTRL+ENTER发送，ENTER换行";
    btnSend_->SetEnabled(false);
    btnClose_ = textButton(L"btnClose", 82, L"关闭");
    AddControl(btnSend_);
    AddControl(btnClose_);
}

bool CConversationDlg::onInitDialog() {
    ui::CTalvorDialog::onInitDialog();
    const std::filesystem::path pixmaps = plat::sys::programFolder() / "pixmaps";
    const std::filesystem::path temp = GetTempFolder();
    output_.create(*this, IDC_OUTPUT, plat::Rect::fromSize(1, 85, 100, 100));
    input_.create(*this, IDC_INPUT, plat::Rect::fromSize(1, 200, 100, 60));
    for (ui::CQvChatRichEdit* edit : {&output_, &input_}) {
        edit->SetSources(catalog_, pixmaps, temp);
        edit->setBackground(kPaneColour);
    }
    output_.setReadOnly(true);
    outputPanel_->AttachWindow(&output_);
    inputPanel_->AttachWindow(&input_);
    // A received picture that is not here yet is fetched from the stored
    // files; the loading picture stands in meanwhile.
    imui::FetchMissingChatPictures(*this, output_);
    input_.setLimitText(static_cast<int>(kMaxMarkup));
    input_.onKey = [this](int vk, bool control) { return OnInputKey(vk, control); };
    const AccountFontSettings font = ReadAccountFontSettings();
    imui::ApplyChatFont(input_, font);
    fontBar_.Create(*this);
    fontBar_.SetValues(font);
    fontBar_.onChange = [this](const AccountFontSettings& values, ui::CTalvorFontToolbar::Field changed) {
        OnFontChanged(values, changed);
    };
    fontSwitch_->switchedOnSignal.connect(this, &CConversationDlg::OnFontSwitch);
    fontSwitch_->switchedOffSignal.connect(this, &CConversationDlg::OnFontSwitch);
    pictures_ = std::make_unique<CEmotionPictures>(pixmaps);
    // Without the skin's button pictures the first face of each kind
    // stands on its button.
    if (catalog_ && !ui::FindSkinImage(L"EmotionButton")) {
        const std::vector<std::shared_ptr<ui::CEmotion>>* kinds[2] = {&catalog_->GetSystemEmotions(),
                                                                      &catalog_->GetStockEmotions()};
        ui::CTalvorButtonEx* buttons[2] = {btnEmotion_, btnStockEmotion_};
        for (int i = 0; i < 2; ++i) {
            std::shared_ptr<plat::Image> face;
            if (!kinds[i]->empty() && pictures_->GetEmotionBitmap(*kinds[i]->front(), face))
                if (auto* icon = dynamic_cast<ui::CTalvorPictureBox*>(buttons[i]->children.GetAt(0))) icon->SetImage(face.get());
        }
    }
    btnEmotion_->clickSignal.connect(this, &CConversationDlg::OnButtonClicked);
    btnStockEmotion_->clickSignal.connect(this, &CConversationDlg::OnButtonClicked);
    btnHistory_->clickSignal.connect(this, &CConversationDlg::OnButtonClicked);
    btnInsertPicture_->clickSignal.connect(this, &CConversationDlg::OnButtonClicked);
    btnCapture_->clickSignal.connect(this, &CConversationDlg::OnButtonClicked);
    btnSend_->clickSignal.connect(this, &CConversationDlg::OnButtonClicked);
    btnClose_->clickSignal.connect(this, &CConversationDlg::OnButtonClicked);
    LayoutWindows();
    return true;
}

void CConversationDlg::LayoutWindows() {
    // The split panel lays the panes out; this puts the pieces that follow them.
    const plat::Rect c = clientRect();
    const plat::Point origin{0, 0};
    if (splitPanel_) splitPanel_->Move(c.width(), c.height(), &origin, false);
}

// The font bar stands along the bottom of the message pane and the output
// box gives it room while it shows.
void CConversationDlg::PlaceFontBar() {
    if (!splitPanel_ || !splitPanel_->firstPane) return;
    const plat::Rect pane = splitPanel_->firstPane->rect;
    const int bar = fontBar_.IsShown() ? ui::CTalvorFontToolbar::kHeight : 0;
    ui::CTalvorStyleBase* style = outputPanel_->GetStyle();
    if (style->m3 != bar) {
        style->m3 = bar;
        const plat::Point origin = pane.topLeft();
        outputPanel_->Move(pane.width(), pane.height(), &origin, false);
    }
    fontBar_.Place({pane.left, pane.bottom - ui::CTalvorFontToolbar::kHeight, pane.right, pane.bottom});
}

void CConversationDlg::OnButtonClicked(ui::CEventObject* sender, ui::CTalvorArgs&) {
    if (sender == btnSend_) {
        SendInput();
        input_.setFocus();
    } else if (sender == btnClose_) {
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
    }
}

void CConversationDlg::OnFontSwitch(ui::CEventObject*, ui::CTalvorArgs&) {
    if (fontSwitch_->GetCheck()) OnFontBarShown();
    else OnFontBarHidden();
}

void CConversationDlg::OnFontBarShown() {
    fontBar_.Show(true);
    LayoutWindows();
}

void CConversationDlg::OnFontBarHidden() {
    fontBar_.Show(false);
    LayoutWindows();
}

void CConversationDlg::OnFontChanged(const AccountFontSettings& values, ui::CTalvorFontToolbar::Field changed) {
    imui::ApplyChatFontChange(input_, values, changed);
}

void CConversationDlg::OnCaptureClicked() {
    show(plat::ShowCommand::Minimize);
    // A moment for the desktop to draw what lay under this window.
    setTimer(kCaptureDelayTimer, 300);
}

void CConversationDlg::OnCaptureDone(const std::wstring& path, int send) {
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

void CConversationDlg::OnOutputLinkClicked(const std::wstring& text, int first, int end) {
    if (MatchUrl(text)) {
        plat::desktop::openUrl(text);
        return;
    }
    const int id = CStockDBImpl::Instance().FindStockId(text);
    if (id != -1) output_.setSel(first, end);
    if (openStock) openStock(id);
}

void CConversationDlg::RequestPartnerInfo(const std::wstring& userName) {
    std::weak_ptr<int> alive = alive_;
    FetchUserData(userName, [this, alive](const UserDataRecord& record, const std::wstring&, bool error) {
        if (alive.expired() || error) return;
        DownloadUserLogo(record.Get(L"logourl"), [this, alive](const std::filesystem::path& file) {
            if (!alive.expired()) OnPartnerLogoDownloaded(file);
        });
    });
}

void CConversationDlg::OnPartnerLogoDownloaded(const std::filesystem::path& file) {
    if (!conversation_) return;
    const std::string jid = plat::text::toUtf8(UserNameToJid(PartnerUserName(), GetCurrentServer()));
    if (auto picture = ApplyDownloadedLogo(file, jid, true)) {
        portraitImage_ = picture;
        if (portrait_) {
            portrait_->SetImage(portraitImage_.get());
            portrait_->Invalidate(nullptr, false);
        }
    }
}

void CConversationDlg::OnHistoryClicked() {
    if (conversation_ == nullptr) return;
    PurpleAccount* account = purple_conversation_get_account(conversation_);
    const char* name = purple_conversation_get_name(conversation_);
    if (account && name) OpenHistoryWindow(account, 0, purple_normalize(account, name));
}

void CConversationDlg::OnInsertPictureClicked() {
    pictureDialog_ = std::make_shared<CTalvorFileDialog>(
        L"Bitmap Files (*.bmp;*.png;*.jpg;*.jpeg;*.gif)|*.bmp;*.png;*.jpg;*.jpeg;*.gif||", 0);
    pictureDialog_->SigResult.connect(this, &CConversationDlg::OnPictureFileChosen);
    RunFileDialogAsync(handle(), pictureDialog_);
}

void CConversationDlg::OnPictureFileChosen(CTalvorFileDialog* dialog, int result) {
    if (result == 1 && dialog && !dialog->GetPaths().empty()) InsertPictureFile(dialog->GetPaths().front());
    input_.setFocus();
}

bool CConversationDlg::InsertPictureFile(const std::filesystem::path& path) {
    return imui::InsertChatPictureFile(this, input_, path);
}

void CConversationDlg::OnEmotionClicked(int mode) {
    if (picker_) {
        picker_->destroy();
        picker_.reset();
    }
    picker_ = std::make_unique<ui::CSelectEmotionPopupDlg>(catalog_, pictures_.get());
    picker_->GetStyle()->name = mode == 0 ? L"SelectEmotionPopupDlg" : L"pSelectStockEmotionDlg";
    picker_->mode = mode;
    picker_->emotionChosenSignal.connect(this, &CConversationDlg::OnEmotionChosen);
    ui::CTalvorButtonEx* button = mode == 0 ? btnEmotion_ : btnStockEmotion_;
    picker_->ShowAt(this, clientToScreen(plat::Rect::fromSize(0, 0, 365, 232)),
                    clientToScreen(plat::Point{button->rect.left, button->rect.top}));
}

void CConversationDlg::OnEmotionChosen(ui::CEventObject*, std::shared_ptr<ui::CEmotion>& emotion) {
    input_.InsertEmotion(emotion);
    input_.setFocus();
}

void CConversationDlg::SetConversation(PurpleConversation* conversation) {
    conversation_ = conversation;
    uiData_ = GetConversationUiData(conversation);
    if (uiData_) uiData_->chatWindow = this;
}

std::wstring CConversationDlg::PartnerName() const { return nameLabel_ ? nameLabel_->text : std::wstring(); }
std::wstring CConversationDlg::HintText() const { return hintLabel_ ? hintLabel_->text : std::wstring(); }

std::wstring CConversationDlg::PartnerUserName() const {
    if (!conversation_) return {};
    const char* name = purple_conversation_get_name(conversation_);
    if (!name) return {};
    return plat::text::fromUtf8(JidToUserName(purple_normalize(purple_conversation_get_account(conversation_), name)));
}

void CConversationDlg::UpdateTitle() {
    if (!conversation_ || !nameLabel_) return;
    const std::string name = purple_normalize(purple_conversation_get_account(conversation_),
                                              purple_conversation_get_name(conversation_));
    const std::wstring user = plat::text::fromUtf8(JidToUserName(name));
    std::wstring alias;
    if (PurpleBuddy* buddy = purple_find_buddy(purple_conversation_get_account(conversation_), name.c_str()))
        alias = GetBuddyLocalAlias(buddy);
    const std::wstring shown = alias.empty() ? user : alias + L"(" + user + L")";
    nameLabel_->SetText(shown);
    setCaption(L"聊天 " + shown);
}

void CConversationDlg::UpdateStatusTip() {
    if (!conversation_ || !hintLabel_) return;
    const std::string name = purple_normalize(purple_conversation_get_account(conversation_),
                                              purple_conversation_get_name(conversation_));
    const int state = GetUserOnlineState(name);
    hintLabel_->SetText(state < 0    ? L"您正在与陌生人会话"
                        : state == 0 ? L"对方处于离线状态, 可能无法立即回复!"
                                     : L"");
}

void CConversationDlg::UpdatePortrait() {
    if (!conversation_ || !portrait_) return;
    const std::string name = purple_normalize(purple_conversation_get_account(conversation_),
                                              purple_conversation_get_name(conversation_));
    const int state = GetUserOnlineState(name);
    std::shared_ptr<plat::Image> picture = LoadBuddyPortrait(name);
    portrait_->SetEnabled(state != 0);
    if (picture) {
        portraitImage_ = picture;
        portrait_->SetImage(portraitImage_.get());
    }
}

void CConversationDlg::ShowConversation(bool refreshPartner) {
    if (!conversation_) return;
    if (refreshPartner) {
        UpdateTitle();
        UpdateStatusTip();
        RequestPartnerInfo(PartnerUserName());
        UpdatePortrait();
    }
    if (uiData_ && uiData_->flags == PURPLE_MESSAGE_RECV && !uiData_->storedMessage.empty()) {
        const std::wstring header = plat::text::fromUtf8(uiData_->senderUtf8 + " (" + uiData_->timeText + ")");
        WriteMessage(header, uiData_->storedMessage);
    }
    if (focusOwed_ && input_.exists()) {
        input_.setFocus();
        focusOwed_ = false;
    }
}

bool CConversationDlg::CheckSendLimits() { return imui::CheckChatSendLimits(input_); }

bool CConversationDlg::TrimOutput() {
    if (output_.objectCount() > kMaxOutputObjects) output_.ClearAll();
    return true;
}

bool CConversationDlg::UploadInputImages() {
    return imui::UploadChatPictures(*this, input_, [this](const std::wstring&) {
        ++failedUploads_;
        ui::AppendMessageHeader(L"上传图片失败!", output_);
        ui::AppendText(output_, L"\n");
    });
}

void CConversationDlg::SendInput() {
    if (!CheckSendLimits()) return;
    TrimOutput();
    if (!conversation_ || !purple_account_is_connected(purple_conversation_get_account(conversation_))) return;
    if (!UploadInputImages()) return;
    std::wstring markup = input_.GetMarkup();
    if (markup.size() > kMaxMarkup) markup.resize(kMaxMarkup);
    if (markup.empty()) return;
    const std::wstring stored = BuildMessageXml(markup, ui::PackCharFormat(input_.DefaultRecord()));
    if (!SendInstantMessage(conversation_, stored)) return;
    if (!uiData_) return;
    const std::wstring header = plat::text::fromUtf8(uiData_->senderUtf8 + " (" + uiData_->timeText + ")");
    if (WriteMessage(header, uiData_->storedMessage)) {
        input_.ClearAll();
        OnInputChanged();
    }
}

bool CConversationDlg::OnInputKey(int vk, bool control) {
    if (vk != plat::VK_RETURN || !control) return false;
    SendInput();
    input_.setFocus();
    return true;
}

void CConversationDlg::OnInputChanged() {
    if (btnSend_) btnSend_->SetEnabled(input_.length() > 0);
}

bool CConversationDlg::WriteMessage(const std::wstring& header, const std::wstring& stored) {
    if (uiData_ && uiData_->flags == PURPLE_MESSAGE_RECV) TrimOutput();
    imui::WriteChatMessage(output_, header, stored, false);
    return true;
}

plat::LResult CConversationDlg::handleMessage(plat::Message& m) {
    switch (m.id) {
        case plat::WM_SIZE: {
            const plat::LResult r = ui::CTalvorDialog::handleMessage(m);
            LayoutWindows();
            return r;
        }
        case plat::WM_COMMAND:
            if (plat::loWord(m.wparam) == IDC_INPUT && plat::hiWord(m.wparam) == plat::EN_CHANGE) {
                OnInputChanged();
                return 0;
            }
            if (fontBar_.OnCommand(plat::loWord(m.wparam), plat::hiWord(m.wparam))) return 0;
            break;
        case plat::WM_TIMER:
            if (m.wparam == kCaptureDelayTimer) {
                killTimer(kCaptureDelayTimer);
                ui::CCatchScreenDlg& capture = ui::GetCatchScreenDlg();
                capture.captureFinished.disconnect(this);
                capture.captureFinished.connect(this, &CConversationDlg::OnCaptureDone);
                capture.ShowCapture(this);
                return 0;
            }
            break;
        case plat::WM_NOTIFY: {
            const auto* h = reinterpret_cast<const plat::NotifyHeader*>(m.lparam);
            if (h->code == plat::EN_LINK) {
                const auto* link = reinterpret_cast<const plat::NotifyLink*>(h);
                OnOutputLinkClicked(link->url, link->cpMin, link->cpMax);
                return 0;
            }
            break;
        }
        case plat::WM_CLOSE: {
            // The conversation goes later; its end takes this window down.
            PurpleConversation* conversation = conversation_;
            if (conversation == nullptr) break;
            utils::CAsyncFuncWndDispatcherImpl::Instance().Post([conversation] {
                for (GList* c = purple_get_conversations(); c; c = c->next)
                    if (c->data == conversation) {
                        purple_conversation_destroy(conversation);
                        return;
                    }
            });
            return 0;
        }
        default: break;
    }
    return ui::CTalvorDialog::handleMessage(m);
}
