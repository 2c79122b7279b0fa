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
#include "ui/chat_window_base.h"

namespace ui {
class CTalvorText;
class CTalvorPictureBox;
}  // namespace ui
namespace plat {
class Image;
}

class CConversationDlg : public CChatWindowBase, public IConversationWindow {
public:
    static constexpr int kTemplateId = 130;
    enum ControlId { IDC_OUTPUT = kChatOutputId, IDC_INPUT = kChatInputId };
    // Send limits.
    static constexpr int kMaxEmotions = 10;
    static constexpr int kMaxPictures = 3;
    static constexpr std::size_t kMaxMarkup = 1024;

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

    void SendInput() override;
    bool WriteMessage(const std::wstring& header, const std::wstring& stored);
    bool CheckSendLimits();
    bool TrimOutput();
    bool UploadInputImages();

    std::wstring PartnerName() const;
    // The user-name part of the conversation's name.
    std::wstring PartnerUserName() const;
    std::wstring HintText() const;
    // The history window with this conversation's partner.
    void OnHistoryClicked() override;
    ui::CTalvorSplitPanel* SplitPanel() const { return split_; }
    void OnFontBarShown();
    void OnFontBarHidden();
    // The partner's logo from the user-data service (type 1), for the
    // portrait.
    void RequestPartnerInfo(const std::wstring& userName);
    void OnPartnerLogoDownloaded(const std::filesystem::path& file);
    // Pictures whose upload failed are reported in the output.
    int FailedUploads() const { return failedUploads_; }

    plat::LResult handleMessage(plat::Message& m) override;

protected:
    bool onInitDialog() override;
    void OnCreateControls() override;

private:
    void LayoutWindows() override;

    bool focusOwed_;
    PurpleConversation* conversation_ = nullptr;
    ConversationUiData* uiData_ = nullptr;
    ui::CTalvorPanel* panelInfo_ = nullptr;
    ui::CTalvorPictureBox* portrait_ = nullptr;
    std::shared_ptr<plat::Image> portraitImage_;
    ui::CTalvorText* nameLabel_ = nullptr;
    ui::CTalvorText* hintLabel_ = nullptr;
    ui::CTalvorPanel* toolRow_ = nullptr;
    int failedUploads_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
