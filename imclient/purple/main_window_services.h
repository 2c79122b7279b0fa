#pragma once
// What the IM core asks of the main window. The main window implements it
// and hands itself to the core (SetMainWindowServices); tests install a
// recording one. Every call comes on the UI thread, from inside the chat
// library's callbacks, so an implementation must not shut the core down
// from here.
#include <functional>
#include <string>
#include <vector>

#include "purple/purple_types.h"

// A request of another user to add the signed-on user, waiting for the
// user's answer. Exactly one of Accept and Deny may be called, once.
struct FriendRequest {
    std::string userUtf8;     // the requester's user id
    std::string aliasUtf8;    // empty when none
    std::string messageUtf8;  // empty when none
    PurpleAccount* account = nullptr;
    bool onList = false;
    std::function<void()> accept;
    std::function<void()> deny;
};

class IMainWindowServices {
public:
    virtual ~IMainWindowServices() = default;

    // Connection and status.
    virtual void OnNetworkConnected() = 0;
    virtual void OnConnectionError(const std::string& textUtf8, int reason) = 0;
    virtual void SetStatusText(const std::wstring& text) = 0;
    virtual void ClearStatusChoices() = 0;
    virtual void AddStatusChoice(const std::wstring& name, int primitive) = 0;
    virtual void SelectStatusChoice(int primitive) = 0;

    // Buddy list.
    virtual void InsertBlistNode(PurpleBlistNode* node) = 0;
    virtual void UpdateBlistNodeText(PurpleBlistNode* node) = 0;
    virtual void RemoveBlistNode(PurpleBlistNode* node) = 0;
    // The circle list (purple/circle_services.h): circles by their node.
    virtual void InsertCircleNode(const void*, const std::wstring&, bool) {}
    virtual void UpdateCircleNodeText(const void*, const std::wstring&) {}
    virtual void RemoveCircleNode(const void*) {}

    // Dialogs opened for the chat library.
    virtual void ShowAddContact(const std::wstring& userId) = 0;
    virtual void ShowValidationRequest(const FriendRequest& request) = 0;
    virtual std::wstring GetFindContactText() = 0;
    virtual void ShowSearchRows(const std::vector<std::wstring>& rows) = 0;
    // A one-line notice (the skinned unique message box).
    virtual void ShowNotice(const std::wstring& text) = 0;

    // Conversations.
    virtual void AttachConversationToLiveRoom(PurpleConversation* conversation) = 0;
    virtual void PresentConversation(PurpleConversation* conversation) = 0;
    virtual void PresentCircleChat(PurpleConversation* conversation) = 0;
    // The conversation goes: its window (if any) must go too.
    virtual void CloseConversationWindow(PurpleConversation* conversation) = 0;
    // A message was written into an IM conversation (sent or received); the
    // window showing it reads the conversation's ConversationUiData.
    virtual void OnConversationWritten(PurpleConversation* conversation) = 0;
    virtual void ShowHistory(const std::wstring& title, const std::vector<std::string>& logPaths) = 0;
};

// The services the core calls; none until the main window installs itself
// (calls are then dropped). Not owned.
void SetMainWindowServices(IMainWindowServices* services);
IMainWindowServices* MainWindowServices();
