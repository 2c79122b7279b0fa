#pragma once
// A chat-library session against a real local XMPP server: the server
// with seeded users, the option table pointed at it, the core started in
// a private user folder, a main window that records what the core asks of
// it, and glib's default context pumped while a test waits.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "prosody_server.h"
#include "purple/main_window_services.h"
#include "purple/purple_types.h"
#include "temp_folder.h"

namespace imtest {

// Every call of the core, in order, as text ("OnConnectionError 2 ...").
class RecordingMainWindow : public IMainWindowServices {
public:
    std::vector<std::string> calls;
    std::vector<FriendRequest> requests;
    std::vector<PurpleConversation*> written;

    bool saw(const std::string& prefix) const;
    int count(const std::string& prefix) const;

    void OnNetworkConnected() override;
    void OnConnectionError(const std::string& textUtf8, int reason) override;
    void SetStatusText(const std::wstring& text) override;
    void ClearStatusChoices() override;
    void AddStatusChoice(const std::wstring& name, int primitive) override;
    void SelectStatusChoice(int primitive) override;
    void InsertBlistNode(PurpleBlistNode* node) override;
    void UpdateBlistNodeText(PurpleBlistNode* node) override;
    void RemoveBlistNode(PurpleBlistNode* node) override;
    void ShowAddContact(const std::wstring& userId) override;
    void ShowValidationRequest(const FriendRequest& request) override;
    std::wstring findText;
    std::wstring GetFindContactText() override { return findText; }
    void ShowSearchRows(const std::vector<std::wstring>& rows) override;
    void ShowNotice(const std::wstring& text) override;
    void AttachConversationToLiveRoom(PurpleConversation*) override {}
    void PresentConversation(PurpleConversation* conversation) override;
    void PresentCircleChat(PurpleConversation* conversation) override;
    void CloseConversationWindow(PurpleConversation*) override {}
    void OnConversationWritten(PurpleConversation* conversation) override;
    void ShowHistory(const std::wstring& title, const std::vector<std::string>& logPaths) override;
    std::vector<std::string> historyPaths;
};

// Runs glib's default context until `done` holds (up to 30 s: a loaded
// machine signs on slowly).
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(30));

class PurpleSession : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes (through CTalvorAccount) and connects the account of `user`.
    PurpleAccount* signOn(const std::string& user, const std::string& password);
    // A second account in the same core, made directly (the client has
    // one, a test needs a partner).
    PurpleAccount* signOnPartner(const std::string& user, const std::string& password);
    static bool connected(PurpleAccount* account);

    // Set before SetUp by fixtures whose tests register new accounts.
    bool allowRegistration_ = false;

    TempFolder folder_;
    std::unique_ptr<testkit::ProsodyServer> server_;
    RecordingMainWindow window_;
    std::vector<std::string> debugLines_;
};

}  // namespace imtest
