#pragma once
// CConversationDlg: the one-to-one chat window. The partner's portrait,
// name and online notice at the top, the read-only output box, the input
// box with "发送" and "关闭" below. Sending checks the limits, uploads the
// pictures, hands the stored message form to the chat library and writes
// what it wrote back; received messages are written from the
// conversation's ConversationUiData.
//
// Threads: UI thread only.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "purple/conversation_services.h"
#include "talvor_dialog.h"
#include "core/emotion_pictures.h"
#include "ui/chat_rich_edit.h"
#include "ui/emotion_picker.h"
#include "ui/font_toolbar.h"

class CEmotionCatalog;
namespace ui {
class CTalvorText;
class CTalvorButtonEx;
class CTalvorPanel;
class CTalvorPictureBox;
class CTalvorSwitchButton;
class CTalvorSplitPanel;
class CTalvorScrollPanel;
}  // namespace ui
namespace plat {
class Image;
}

class CConversationDlg : public ui::CTalvorDialog, public IConversationWindow {
public:
    static constexpr int kTemplateId = 130;
    enum ControlId { IDC_OUTPUT = 1040, IDC_INPUT = 1041 };
    // Send limits.
    static constexpr int kMaxEmotions = 10;
    static constexpr int kMaxPictures = 3;
    static constexpr std::size_t kMaxMarkup = 1024;
    static constexpr int kMaxOutputObjects = 500;

    // `focusOwed`: the user opened the chat, so the input takes the focus.
    CConversationDlg(bool focusOwed, const CEmotionCatalog* catalog);
    ~CConversationDlg() override;

    bool Create();
    void SetConversation(PurpleConversation* conversation);
    PurpleConversation* Conversation() const { return conversation_; }

    // Refreshes the partner (optionally) and writes the last received
    // message of the conversation.
    void ShowConversation(bool refreshPartner);
    void UpdatePortrait() override;
    void UpdateStatusTip() override;
    void UpdateTitle() override;

    void SendInput();
    // Ctrl+Enter sends; Enter alone is a line break of the input box.
    bool OnInputKey(int vk, bool control);
    bool WriteMessage(const std::wstring& header, const std::wstring& stored);
    bool CheckSendLimits();
    bool TrimOutput();
    bool UploadInputImages();

    ui::CQvChatRichEdit& Output() { return output_; }
    ui::CQvChatRichEdit& Input() { return input_; }
    std::wstring PartnerName() const;
    // The user-name part of the conversation's name.
    std::wstring PartnerUserName() const;
    std::wstring HintText() const;
    ui::CTalvorButtonEx* SendButton() const { return btnSend_; }
    // Opens the picker of system (mode 0) or stock (mode 1) emotions above
    // its button; an open one is replaced.
    void OnEmotionClicked(int mode);
    // The history window with this conversation's partner.
    void OnHistoryClicked();
    // The file chooser for a picture, then InsertPictureFile.
    void OnInsertPictureClicked();
    // Checks the file, copies it into the temporary folder under its MD5
    // name and puts it into the input box; false when refused.
    bool InsertPictureFile(const std::filesystem::path& path);
    ui::CSelectEmotionPopupDlg* Picker() const { return picker_.get(); }
    ui::CTalvorButtonEx* EmotionButton() const { return btnEmotion_; }
    // The font bar under the output box, shown by its switch on the tool
    // row; its changes go to the input box and the account's settings.
    ui::CTalvorFontToolbar& FontBar() { return fontBar_; }
    ui::CTalvorSplitPanel* SplitPanel() const { return splitPanel_; }
    ui::CTalvorScrollPanel* OutputPanel() const { return outputPanel_; }
    ui::CTalvorSwitchButton* FontBarSwitch() const { return fontSwitch_; }
    void OnFontBarShown();
    void OnFontBarHidden();
    // Screen capture: the window steps aside, the capture window opens; a
    // taken picture waits in the input box for the next send.
    void OnCaptureClicked();
    void OnCaptureDone(const std::wstring& path, int send);
    ui::CTalvorButtonEx* CaptureButton() const { return btnCapture_; }
    // The partner's logo from the user-data service (type 1), for the
    // portrait.
    void RequestPartnerInfo(const std::wstring& userName);
    void OnPartnerLogoDownloaded(const std::filesystem::path& file);
    // A link of the output box: a web address opens in the browser; any
    // other text is looked up as a stock, selected when found, and the
    // terminal is asked to open it (id -1 when none matched).
    void OnOutputLinkClicked(const std::wstring& text, int first, int end);
    std::function<void(int stockId)> openStock;
    void OnEmotionChosen(ui::CEventObject* sender, std::shared_ptr<ui::CEmotion>& emotion);
    // Pictures whose upload failed are reported in the output.
    int FailedUploads() const { return failedUploads_; }

    plat::LResult handleMessage(plat::Message& m) override;

protected:
    bool onInitDialog() override;
    void OnCreateControls() override;

private:
    void OnButtonClicked(ui::CEventObject* sender, ui::CTalvorArgs& args);
    void LayoutWindows();
    void PlaceFontBar();
    void OnInputChanged();

    bool focusOwed_;
    const CEmotionCatalog* catalog_;
    PurpleConversation* conversation_ = nullptr;
    ConversationUiData* uiData_ = nullptr;
    ui::CQvChatRichEdit output_;
    ui::CQvChatRichEdit input_;
    ui::CTalvorPanel* panelInfo_ = nullptr;
    ui::CTalvorPictureBox* portrait_ = nullptr;
    std::shared_ptr<plat::Image> portraitImage_;
    ui::CTalvorText* nameLabel_ = nullptr;
    ui::CTalvorText* hintLabel_ = nullptr;
    ui::CTalvorPanel* toolRow_ = nullptr;
    ui::CTalvorSplitPanel* splitPanel_ = nullptr;
    ui::CTalvorScrollPanel* outputPanel_ = nullptr;
    ui::CTalvorScrollPanel* inputPanel_ = nullptr;
    ui::CTalvorButtonEx* btnSend_ = nullptr;
    ui::CTalvorButtonEx* btnClose_ = nullptr;
    int failedUploads_ = 0;
    std::shared_ptr<class CTalvorFileDialog> pictureDialog_;
    void OnPictureFileChosen(class CTalvorFileDialog* dialog, int result);
    ui::CTalvorButtonEx* btnEmotion_ = nullptr;
    ui::CTalvorButtonEx* btnStockEmotion_ = nullptr;
    ui::CTalvorButtonEx* btnHistory_ = nullptr;
    ui::CTalvorButtonEx* btnInsertPicture_ = nullptr;
    ui::CTalvorButtonEx* btnCapture_ = nullptr;
    ui::CTalvorSwitchButton* fontSwitch_ = nullptr;
    ui::CTalvorFontToolbar fontBar_;
    void OnFontChanged(const AccountFontSettings& values, ui::CTalvorFontToolbar::Field changed);
    void OnFontSwitch(ui::CEventObject* sender, ui::CTalvorArgs& args);
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::unique_ptr<CEmotionPictures> pictures_;
    std::unique_ptr<ui::CSelectEmotionPopupDlg> picker_;
};
