#pragma once
// CCircleChatDlg: the group chat window of one circle. The own portrait and
// name at the top; the messages, the font bar and the input box with its
// tool row on the left; the members ("圈子成员[online/total]") with their
// presence on the right, with a menu to chat, view the profile, add a
// friend and, for the circle's owner, kick a member. Messages go into the
// circle's chat conversation in the stored form; the chat returns them and
// they are written like every received message (WriteMessage).
//
// Threads: UI thread only.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "circle/circle_chat_members.h"
#include "circle/circle_chat_source.h"
#include "purple/purple_types.h"
#include "ui/chat_window_base.h"

namespace ui {
class CTalvorText;
class CTalvorPictureBox;
class CTalvorListBox;
class CTalvorControlBase;
class CTalvorWebBrowser;
}  // namespace ui
namespace plat {
class Image;
}

class CCircleChatDlg : public CChatWindowBase {
public:
    static constexpr int kTemplateId = 150;
    enum ControlId { IDC_CIRCLE_OUTPUT = kChatOutputId, IDC_CIRCLE_INPUT = kChatInputId };
    // The member menu's commands.
    enum MemberCommand { kOpenChat = 2005, kViewProfile = 2006, kKickMember = 4007, kAddFriend = 4008 };
    struct MenuEntry {
        int id;
        std::wstring text;
    };

    // `focusOwed`: the user opened the circle, so the input takes the focus
    // once at start; a window opened for a message leaves it.
    CCircleChatDlg(PurpleConversation* conversation, bool focusOwed, const CEmotionCatalog* catalog);
    ~CCircleChatDlg() override;

    bool Create();
    PurpleConversation* Conversation() const { return conversation_; }
    const CircleChatCircle& Circle() const { return circle_; }

    // A message of the circle's chat: sender's user id, stored form, time
    // text "%Y-%m-%d %H:%M:%S".
    void WriteMessage(const std::string& senderUtf8, const std::wstring& stored, const std::string& timeText);
    // Checks the limits, uploads the pictures and sends the input into the
    // circle's chat; the input is emptied (also when the account is off).
    void SendInput() override;

    // The member list from the circle node, in its row order.
    void RefreshMemberList();
    const std::vector<CircleChatMember>& MemberRows() const { return rows_; }
    std::wstring MemberHeading() const;
    bool MembersReceived() const { return membersReceived_; }
    // The menu of a member row, and its commands.
    std::vector<MenuEntry> MemberMenu(int row) const;
    void OnMemberCommand(int row, int id);
    // A double click: oneself's profile, or a chat with the member.
    void OnMemberDoubleClicked(int row);
    void ToggleMemberPanel();
    bool MemberPanelShown() const;

    void OnHistoryClicked() override;
    // Oneself's profile, another user's information (the main window's).
    std::function<void(const std::wstring& userName)> showMyProfile;
    std::function<void(const std::wstring& userName)> showContactInfo;
    // The window was closed by the user (or found no circle); its owner
    // frees it after the current message.
    std::function<void(CCircleChatDlg* window)> onClosed;

    ui::CTalvorListBox* MemberList() const { return memberList_; }
    // The advertisement page in the title band ("Info::Advertise", the
    // option "AdvetiseURL"); null when the option is no http(s) address.
    ui::CTalvorWebBrowser* Advertisement() const { return advertise_.get(); }
    // Its place: 280 x 55, 5 from the band's right edge, 2 below its top.
    plat::Rect AdvertisementRect() const;

    plat::LResult handleMessage(plat::Message& m) override;

protected:
    bool onInitDialog() override;
    void OnCreateControls() override;
    void onCancel() override;

private:
    void BuildInfoBar();
    void BuildAdvertisement();
    void BuildChatArea(ui::CTalvorPanel* area);
    void BuildMemberPanel(ui::CTalvorPanel* area);
    void OnOtherButtonClicked(ui::CEventObject* sender) override;
    void OnMemberListDoubleClicked(ui::CEventObject* sender, ui::CTalvorArgs& args);
    void OnMemberListRightClicked(ui::CEventObject* sender, ui::CTalvorArgs& args);
    void OnMemberIconChanged(const std::string& member);
    void AddMemberRow(const CircleChatMember& member);
    void LayoutWindows() override;

    PurpleConversation* conversation_;
    bool focusOwed_;
    CircleChatCircle circle_;
    bool membersReceived_ = false;
    std::vector<CircleChatMember> rows_;
    std::shared_ptr<void> watch_;
    ui::CTalvorPanel* infoBar_ = nullptr;
    std::unique_ptr<ui::CTalvorWebBrowser> advertise_;
    ui::CTalvorPictureBox* ownPortrait_ = nullptr;
    ui::CTalvorText* ownName_ = nullptr;
    std::shared_ptr<plat::Image> ownPortraitImage_;
    ui::CTalvorPanel* chatArea_ = nullptr;
    ui::CTalvorPanel* memberPanel_ = nullptr;
    ui::CTalvorText* heading_ = nullptr;
    ui::CTalvorListBox* memberList_ = nullptr;
    ui::CTalvorButtonEx* expander_ = nullptr;
    std::map<ui::CTalvorControlBase*, std::shared_ptr<plat::Image>> rowPortraits_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
