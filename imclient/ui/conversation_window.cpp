/*
 * Runs the window of a one-to-one chat: partner header, message output, tool row and input, tied
 * to a libpurple conversation. SetConversation must come before ShowConversation, which does
 * nothing without one. Sending goes through SendInput, which checks, uploads pictures, wraps the
 * markup in XML, sends it and then writes the message to the output; a received message is written
 * by ShowConversation. Both take sender, time and text from the conversation's shared uiData_
 * record, which also points back to this window. Closing is handed to the conversation, whose end
 * takes the window down.
 */
#include "ui/conversation_window.h"

#include <cctype>

#include <purple.h>

#include "app/async_dialogs.h"
#include "app/portraits.h"
#include "button_ex.h"
#include "core/emotion_catalog.h"
#include "core/foundation.h"
#include "core/stock_db.h"
#include "core/stored_message.h"
#include "core/text_ranges.h"
#include "core/user_ids.h"
#include "dialog_template.h"
#include "net/file_transporter.h"
#include "net/user_data.h"
#include "panel.h"
#include "picture_box.h"
#include "purple/account_services.h"
#include "purple/buddy_services.h"
#include "purple/core_setup.h"
#include "purple/talvor_account.h"
#include "push_buttons.h"
#include "skin_images.h"
#include "system/system.h"
#include "text/text.h"
#include "text_label.h"
#include "ui/capture_window.h"
#include "ui/chat_compose.h"
#include "ui/desktop.h"
#include "ui/dialog_parts.h"
#include "ui/dialogs.h"
#include "ui/input.h"
#include "ui/message.h"
#include "ui/message_box.h"
#include "ui/scroll_panel.h"
#include "ui/split_panel.h"
#include "ui/user_logo.h"

namespace {

constexpr plat::Color kPartnerText = plat::rgb(232, 239, 255);

// Sets the normal, hover and pressed text colours alike, so the caption stays white in all three
// states.
ui::CTalvorButtonEx* textButton(const wchar_t* name, int right, const std::wstring& caption) {
    auto* b = new ui::CTalvorButtonEx(1);
    b->GetStyle()->name = name;
    b->SetAnchor(4 | 8, right, 4, 69, 24);
    b->caption = caption;
    b->textColorNormal = b->textColorHover = b->textColorDown = plat::rgb(255, 255, 255);
    return b;
}

}  // namespace

// focusOwed is remembered until ShowConversation can give the input the focus.
CConversationDlg::CConversationDlg(bool focusOwed, const CEmotionCatalog* catalog)
    : CChatWindowBase(imui::RegisteredDialog(kTemplateId, {{300, 260}, L"聊天", 0x00030000}), catalog), focusOwed_(focusOwed) {
    minTrackWidth = 320;
    minTrackHeight = 360;
}

CConversationDlg::~CConversationDlg() {
    // Clears the back pointer so that the record does not keep the address of a destroyed window.
    // The comparison leaves it alone if another window has taken the record over.
    if (uiData_ && uiData_->chatWindow == this) uiData_->chatWindow = nullptr;
    destroy();
}

bool CConversationDlg::Create() {
    // Repeats the constructor's registration if the id is not known now; size, title and style
    // must stay the same in both places.
    if (!ui::FindDialogTemplate(kTemplateId)) ui::RegisterDialogTemplate(kTemplateId, {{300, 260}, L"聊天", 0x00030000});
    return ui::CTalvorDialog::Create();
}

void CConversationDlg::OnCreateControls() {
    panelInfo_ = new ui::CTalvorPanel();
    panelInfo_->GetStyle()->name = L"panelInfo";
    // The header starts at 26 and is 59 high, so it ends at 26 + 59 = 85, which is the top margin
    // given to split_ below. Change the two together.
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
    // The label gets its own heap copy of the local font.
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
    ui::CTalvorPanel* sendPane = BuildChatSplit(L"splitPanel", 70, 120);

    toolRow_ = new ui::CTalvorPanel();
    toolRow_->GetStyle()->name = L"panelInfo";
    toolRow_->fill = 1;
    toolRow_->fillColor = plat::rgb(175, 190, 221);
    toolRow_->GetStyle()->anchor = 1 | 2 | 4;
    // The tool row is 27 high and the input panel's top margin is 27 as well, so the input begins
    // right under it.
    toolRow_->GetStyle()->m3 = 27;
    sendPane->AddControl(toolRow_);
    inputPanel_->GetStyle()->anchor = 1 | 2 | 4 | 8;
    inputPanel_->GetStyle()->m1 = 27;
    sendPane->AddControl(inputPanel_);
    split_->GetStyle()->anchor = 1 | 2 | 4 | 8;
    split_->GetStyle()->m0 = 1;
    split_->GetStyle()->m1 = 85;
    split_->GetStyle()->m2 = 1;
    // The bottom margin leaves room for the buttons: they stand 4 from the bottom and are 24 high,
    // so 33 - 28 = 5 stays free above them.
    split_->GetStyle()->m3 = 33;
    // The margins were written straight into the style, so the layout is worked out again before
    // the panel is added.
    split_->RecalcLayout();
    AddControl(split_);
    // The tool row: the font bar switch, the emotion and picture buttons
    // and the history, a line between the groups.
    BuildChatToolRow(toolRow_, {L"CConversationDlg::pBtnEmotion", L"CConversationDlg::m_pBtnStockEmotion",
                                L"CConversationDlg::pBtnInsertPicture", L"CConversationDlg::pBtnSendCap",
                                L"CConversationDlg::pBtnHistory"});

    btnSend_ = textButton(L"btnSend", 5, L"发送");
    btnSend_->GetStyle()->tooltip = L"CTRL+ENTER发送，ENTER换行";
    // Starts disabled, as nothing has been typed yet.
    btnSend_->SetEnabled(false);
    btnClose_ = textButton(L"btnClose", 82, L"关闭");
    AddControl(btnSend_);
    AddControl(btnClose_);
}

bool CConversationDlg::onInitDialog() {
    ui::CTalvorDialog::onInitDialog();
    InitChatParts();
    // Without the skin's button pictures the first face of each kind
    // stands on its button.
    if (catalog_ && !ui::FindSkinImage(L"EmotionButton")) {
        // Entry i of kinds belongs to entry i of buttons, so both arrays must keep the same order.
        const std::vector<std::shared_ptr<ui::CEmotion>>* kinds[2] = {&catalog_->GetSystemEmotions(),
                                                                      &catalog_->GetStockEmotions()};
        ui::CTalvorButtonEx* buttons[2] = {btnEmotion_, btnStockEmotion_};
        for (int i = 0; i < 2; ++i) {
            std::shared_ptr<plat::Image> face;
            // The empty test comes first because front() on an empty vector is undefined. A kind
            // with no faces, or whose picture can't be had, leaves its button as it is.
            if (!kinds[i]->empty() && EmotionPictures()->GetEmotionBitmap(*kinds[i]->front(), face))
                if (auto* icon = dynamic_cast<ui::CTalvorPictureBox*>(buttons[i]->children.GetAt(0))) icon->SetImage(face.get());
        }
    }
    LayoutWindows();
    return true;
}

void CConversationDlg::LayoutWindows() {
    // The split panel lays the panes out; this puts the pieces that follow them.
    const plat::Rect c = clientRect();
    const plat::Point origin{0, 0};
    // Hands the panel the full client size with a zero origin. Nothing happens before split_
    // exists.
    if (split_) split_->Move(c.width(), c.height(), &origin, false);
}

void CConversationDlg::OnFontBarShown() {
    // The bar changes first, so that the layout pass that follows already sees its new state.
    fontBar_.Show(true);
    LayoutWindows();
}

void CConversationDlg::OnFontBarHidden() {
    fontBar_.Show(false);
    LayoutWindows();
}

// Two waits follow one another: the user record, then the logo it names. The window may be
// destroyed during either, so both callbacks test alive before they use this. An error in the
// first step ends the chain and keeps the portrait already shown.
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
    // The window may have no conversation when the file arrives, and without one there is no
    // partner to file the logo under.
    if (!conversation_) return;
    const std::string jid = plat::text::toUtf8(UserNameToJid(PartnerUserName(), GetCurrentServer()));
    if (auto picture = ApplyDownloadedLogo(file, jid, true)) {
        // portraitImage_ keeps a share in the picture while the control is given a plain pointer
        // to it. Assign it first and take the pointer from it.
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
    // Both the account and the name must be present, because purple_normalize and the history
    // window need them.
    if (account && name) OpenHistoryWindow(account, 0, purple_normalize(account, name));
}

// Links both ways: the window holds the conversation's record and the record points to the window.
// The destructor undoes the second link.
void CConversationDlg::SetConversation(PurpleConversation* conversation) {
    conversation_ = conversation;
    uiData_ = GetConversationUiData(conversation);
    if (uiData_) uiData_->chatWindow = this;
}

std::wstring CConversationDlg::PartnerName() const { return nameLabel_ ? nameLabel_->text : std::wstring(); }
std::wstring CConversationDlg::HintText() const { return hintLabel_ ? hintLabel_->text : std::wstring(); }

// Returns an empty string when there is no conversation or it has no name.
std::wstring CConversationDlg::PartnerUserName() const {
    if (!conversation_) return {};
    const char* name = purple_conversation_get_name(conversation_);
    if (!name) return {};
    return plat::text::fromUtf8(JidToUserName(purple_normalize(purple_conversation_get_account(conversation_), name)));
}

void CConversationDlg::UpdateTitle() {
    if (!conversation_ || !nameLabel_) return;
    // Copied into a std::string because purple_normalize returns a static buffer that its next
    // call overwrites.
    const std::string name = purple_normalize(purple_conversation_get_account(conversation_),
                                              purple_conversation_get_name(conversation_));
    const std::wstring user = plat::text::fromUtf8(JidToUserName(name));
    std::wstring alias;
    // A partner who is not in the buddy list has no alias, so the plain user name is shown.
    if (PurpleBuddy* buddy = purple_find_buddy(purple_conversation_get_account(conversation_), name.c_str()))
        alias = GetBuddyLocalAlias(buddy);
    // With alias 小王 and user wang this gives 小王(wang), and the caption becomes 聊天 小王(wang).
    // Without an alias both use wang alone.
    const std::wstring shown = alias.empty() ? user : alias + L"(" + user + L")";
    nameLabel_->SetText(shown);
    setCaption(L"聊天 " + shown);
}

void CConversationDlg::UpdateStatusTip() {
    if (!conversation_ || !hintLabel_) return;
    const std::string name = purple_normalize(purple_conversation_get_account(conversation_),
                                              purple_conversation_get_name(conversation_));
    const int state = GetUserOnlineState(name);
    // Below 0 is a stranger and 0 is offline. Above 0 the empty text removes a hint left from an
    // earlier state.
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
    // Only state 0 disables the picture; a stranger, below 0, keeps it enabled like someone
    // online.
    portrait_->SetEnabled(state != 0);
    // Without a stored portrait the picture shown before stays.
    if (picture) {
        portraitImage_ = picture;
        portrait_->SetImage(portraitImage_.get());
    }
}

// Can be called again for the same conversation: refreshPartner false skips the header and the web
// request and just writes the waiting message.
void CConversationDlg::ShowConversation(bool refreshPartner) {
    if (!conversation_) return;
    if (refreshPartner) {
        UpdateTitle();
        UpdateStatusTip();
        // Returns without waiting for the web; the portrait loaded below stands until a downloaded
        // logo replaces it.
        RequestPartnerInfo(PartnerUserName());
        UpdatePortrait();
    }
    // Messages sent from here are excluded, because SendInput writes those itself. The flags are
    // compared as a whole, so a record with further flag bits is not written here.
    if (uiData_ && uiData_->flags == PURPLE_MESSAGE_RECV && !uiData_->storedMessage.empty()) {
        // Sender anna and time 10:05 give the header "anna (10:05)".
        const std::wstring header = plat::text::fromUtf8(uiData_->senderUtf8 + " (" + uiData_->timeText + ")");
        WriteMessage(header, uiData_->storedMessage);
    }
    // The debt is paid once. If the input does not exist yet the flag stays set, and a later call
    // gives the focus.
    if (focusOwed_ && input_.exists()) {
        input_.setFocus();
        focusOwed_ = false;
    }
}

bool CConversationDlg::CheckSendLimits() { return imui::CheckChatSendLimits(input_); }

bool CConversationDlg::TrimOutput() {
    imui::TrimChatOutput(output_);
    return true;
}

bool CConversationDlg::UploadInputImages() {
    // The callback counts the failure and puts a notice in the output, followed by a line end so
    // that the next text starts on its own line.
    return imui::UploadChatPictures(*this, input_, [this](const std::wstring&) {
        ++failedUploads_;
        ui::AppendMessageHeader(L"上传图片失败!", output_);
        ui::AppendText(output_, L"\n");
    });
}

// Each check that fails returns before ClearAll, so the user's text stays in the input and can be
// sent again.
void CConversationDlg::SendInput() {
    if (!CheckSendLimits()) return;
    TrimOutput();
    // The output has already been trimmed here, but nothing is uploaded or sent without a
    // connected account.
    if (!conversation_ || !purple_account_is_connected(purple_conversation_get_account(conversation_))) return;
    // Runs before the markup is read below, and a false result stops the send.
    if (!UploadInputImages()) return;
    std::wstring markup = input_.GetMarkup();
    if (markup.size() > kMaxMarkup) markup.resize(kMaxMarkup);
    // An empty input ends here, before any XML is built.
    if (markup.empty()) return;
    const std::wstring stored = BuildMessageXml(markup, ui::PackCharFormat(input_.DefaultRecord()));
    if (!SendInstantMessage(conversation_, stored)) return;
    if (!uiData_) return;
    // Header and text come from the conversation's record and not from stored, so the record must
    // hold the sent message once SendInstantMessage has returned true.
    const std::wstring header = plat::text::fromUtf8(uiData_->senderUtf8 + " (" + uiData_->timeText + ")");
    if (WriteMessage(header, uiData_->storedMessage)) {
        input_.ClearAll();
        // Called after clearing so that whatever depends on the input's content is brought up to
        // date.
        OnInputChanged();
    }
}

bool CConversationDlg::WriteMessage(const std::wstring& header, const std::wstring& stored) {
    // A sent message needs no trim here, since SendInput has already done it.
    if (uiData_ && uiData_->flags == PURPLE_MESSAGE_RECV) TrimOutput();
    imui::WriteChatMessage(output_, header, stored, false);
    return true;
}

// Handles WM_CLOSE itself when there is a conversation; everything else goes to the base class.
plat::LResult CConversationDlg::handleMessage(plat::Message& m) {
    switch (m.id) {
        case plat::WM_CLOSE: {
            // The conversation goes later, if its core still runs (a later
            // core's conversation may have its address); its end takes this
            // window down.
            PurpleConversation* conversation = conversation_;
            // Without a conversation nothing would take the window down later, so the base class
            // handles the close.
            if (conversation == nullptr) break;
            // The task captures the conversation pointer and not this, so it does not depend on
            // the window still existing when it runs.
            PostWhileCoreRuns([conversation] {
                // The pointer may be stale by now, so it is only compared with the live
                // conversations and is used once found among them.
                for (GList* c = purple_get_conversations(); c; c = c->next)
                    if (c->data == conversation) {
                        // Destroying the conversation changes the list being walked, so the loop
                        // must be left right after it.
                        purple_conversation_destroy(conversation);
                        return;
                    }
            });
            // Returning here keeps the base class from closing the window before its conversation
            // has ended.
            return 0;
        }
        default: break;
    }
    return CChatWindowBase::handleMessage(m);
}
