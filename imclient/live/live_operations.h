#pragma once
// CLive: what a live room's page asks of the client (ILive), one per room.
// The operations answer through the room's page output. Most of them are
// guarded: a room that is not entered (no chat conversation) shows
// "你还没有进入直播室，不能进行操作" in its page and does nothing else.
//
// Safe forms: links open only when they are http(s) addresses; a picture
// to send is always chosen by the user in the client's own chooser (the
// page's path is never read); query values are encoded.
//
// InstallLiveOperations (called by the program after InstallLiveRooms;
// tests install recording operations instead) installs the factory,
// the room message conversion and the receiver of the rooms' chat events.
//
// Threads: UI thread only; web completions arrive on it.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "live/i_live.h"
#include "system/hook_table.h"
#include "ui/types.h"

typedef struct _PurpleConversation PurpleConversation;

namespace plat {
class Window;
}
class CTalvorFileDialog;
class CModifyUserInfoDlg;

// The room dialogs that other parts of the client make, set at start-up by
// their libraries. Each maker returns a window not yet shown; without a
// maker the operation does nothing.
struct LiveRoomDialogs {
    std::function<std::unique_ptr<plat::Window>(PurpleConversation* conversation)> makeBlackList;
    // Adds a user to a shown black list window.
    std::function<void(plat::Window& window, const std::wstring& user)> addToBlackList;
    std::function<std::unique_ptr<plat::Window>(PurpleConversation* conversation, const std::wstring& room)>
        makeMemberList;
    // A member list kept by its own library (one per room) instead of by the
    // room; used when there is no maker.
    std::function<void(PurpleConversation* conversation, const std::wstring& room)> showMemberList;
    // Shows the circle list for the room's name (reloading it when the
    // name changed).
    std::function<void(const std::wstring& room)> showCircles;

    // One of the member list's two ways is enough: the program's check asks
    // for either (see UnsetHooks), the table for the others.
    template <class Visit>
    static constexpr void forEachMember(Visit&& visit) {
        using enum plat::hooks::Filler;
        visit("makeBlackList", &LiveRoomDialogs::makeBlackList, root);
        visit("addToBlackList", &LiveRoomDialogs::addToBlackList, root);
        visit("makeMemberList", &LiveRoomDialogs::makeMemberList, inside);
        visit("showMemberList", &LiveRoomDialogs::showMemberList, inside);
        visit("showCircles", &LiveRoomDialogs::showCircles, root);
    }
};
static_assert(plat::hooks::namesEveryMember<LiveRoomDialogs>());
void SetLiveRoomDialogs(LiveRoomDialogs dialogs);
const LiveRoomDialogs& GetLiveRoomDialogs();

class CLive : public ILive {
public:
    explicit CLive(CQvLive& room);
    ~CLive() override;
    CLive(const CLive&) = delete;
    CLive& operator=(const CLive&) = delete;

    void StartLive() override;
    void EndLive() override;
    void ShowBlackList() override;
    void SelectStock(const std::wstring& text, int value) override;
    void SendExpertMessage(const std::wstring& markup) override;
    void SendPublicMessage(const std::wstring& markup) override;
    void SendQuestion(const std::wstring& question) override;
    void SendAnswer(const std::wstring& answer) override;
    void DoCaptureScreen() override;
    void DoKick(const std::wstring& user) override;
    void AddBlackList(const std::wstring& user) override;
    void DoConversation(const std::wstring& user) override;
    void DoAddBuddy(const std::wstring& user) override;
    void ShowProfile(const std::wstring& user) override;
    void DoAddAttention() override;
    void ShowCircles() override;
    void EnterBlog() override;
    void DoViewStock(const std::wstring& code) override;
    void DoGoURL(const std::wstring& url) override;
    void GetStockList(const std::wstring& search, const std::wstring& second) override;
    void GetAudienceNumber() override;
    void InsertEmotion(const std::wstring& text) override;
    void InitializeCompleted() override;
    void SwitchStockFigures(const std::wstring& code, const std::wstring& identifier,
                            const std::wstring& chart) override;
    void SwitchFormula(const std::wstring& code) override;
    void GetExpertIcon() override;
    void SelectImageFile(const std::wstring& path) override;
    void ShareMessage(const std::wstring& markup) override;
    void ShowMemberList() override;
    void ToGuba(const std::wstring& a, const std::wstring& b, const std::wstring& c) override;
    void ToWeibo(const std::wstring& a, const std::wstring& b, const std::wstring& c) override;

    // A picture the user chose or captured: checked (at most 1048576
    // bytes, an image), copied into the temporary folder under the MD5 of
    // its contents and the extension, and handed to the page (130).
    void TakeChosenPicture(const std::filesystem::path& file, const std::wstring& extension);

    plat::Window* blackListWindow() const { return blackList_.get(); }
    plat::Window* profileWindow() const;
    // True from DoCaptureScreen until the capture window opens.
    bool captureWaiting() const;
    plat::Window* memberListWindow() const { return memberList_.get(); }

private:
    // The guard: true when the room is entered; otherwise the notice.
    bool entered();
    void switchBroadcast(int flag);
    void sendToTerminal(int type, const std::wstring& a, const std::wstring& b, const std::wstring& c);
    void openCapture();
    void onCaptured(const std::wstring& path, int send);
    void showOwnProfile();
    void onPictureChosen(CTalvorFileDialog* dialog, int result);
    void onFollowReply(const std::wstring& body);

    CQvLive& room_;
    std::unique_ptr<CModifyUserInfoDlg> profile_;
    std::unique_ptr<plat::Window> blackList_;
    std::unique_ptr<plat::Window> memberList_;
    std::shared_ptr<CTalvorFileDialog> pictureDialog_;
    // Completions that outlive the room reach nothing.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    struct CaptureSlot;
    std::unique_ptr<CaptureSlot> captureSlot_;
};

void InstallLiveOperations();

// The own user name: the user part of the signed-on account.
std::wstring LiveOwnUserName();
