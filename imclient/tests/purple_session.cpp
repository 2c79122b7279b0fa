/*
 * Keeps a chat core running against a local XMPP server for the length of one test and records as
 * text what the core asks of its main window. SetUp starts the server before it writes the
 * options, because the port option comes from the server, and installs the window and the debug
 * sink before it starts the core, so that calls made during the start are recorded too. The
 * sign-on helpers only begin a connection; the test then runs the loop through pumpUntil until the
 * state it wants is there. TearDown ends the core while the window and the sink are still
 * installed.
 */
#include "purple_session.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

#include <glib.h>
#include <purple.h>

#include "core/app_options.h"
#include "purple/core_setup.h"
#include "purple/talvor_account.h"
#include "text/text.h"

namespace imtest {

namespace {
std::string narrow(const std::wstring& text) { return plat::text::toUtf8(text); }
}  // namespace

bool RecordingMainWindow::saw(const std::string& prefix) const { return count(prefix) > 0; }

// A match is tried only at position 0 of each line, so "OnConnectionError 2" finds that call
// whatever text follows. An empty prefix counts every recorded call.
int RecordingMainWindow::count(const std::string& prefix) const {
    int n = 0;
    for (const auto& call : calls)
        if (call.rfind(prefix, 0) == 0) ++n;
    return n;
}

void RecordingMainWindow::OnNetworkConnected() { calls.push_back("OnNetworkConnected"); }
void RecordingMainWindow::OnConnectionError(const std::string& text, int reason) {
    // The reason stands before the text so that a test can match on the number without knowing the
    // wording.
    calls.push_back("OnConnectionError " + std::to_string(reason) + " " + text);
}
void RecordingMainWindow::SetStatusText(const std::wstring& text) { calls.push_back("SetStatusText " + narrow(text)); }
void RecordingMainWindow::ClearStatusChoices() { calls.push_back("ClearStatusChoices"); }
void RecordingMainWindow::AddStatusChoice(const std::wstring& name, int primitive) {
    calls.push_back("AddStatusChoice " + narrow(name) + " " + std::to_string(primitive));
}
void RecordingMainWindow::SelectStatusChoice(int primitive) {
    calls.push_back("SelectStatusChoice " + std::to_string(primitive));
}
void RecordingMainWindow::InsertBlistNode(PurpleBlistNode* node) {
    std::string name;
    // The macros check the node's type before the cast. A node that is neither buddy nor group is
    // recorded with an empty name.
    if (PURPLE_BLIST_NODE_IS_BUDDY(node)) name = purple_buddy_get_name(reinterpret_cast<PurpleBuddy*>(node));
    if (PURPLE_BLIST_NODE_IS_GROUP(node)) name = purple_group_get_name(reinterpret_cast<PurpleGroup*>(node));
    calls.push_back("InsertBlistNode " + name);
}
void RecordingMainWindow::UpdateBlistNodeText(PurpleBlistNode*) { calls.push_back("UpdateBlistNodeText"); }
void RecordingMainWindow::RemoveBlistNode(PurpleBlistNode*) { calls.push_back("RemoveBlistNode"); }
void RecordingMainWindow::ShowAddContact(const std::wstring& userId) {
    calls.push_back("ShowAddContact " + narrow(userId));
}
void RecordingMainWindow::ShowValidationRequest(const FriendRequest& request) {
    calls.push_back("ShowValidationRequest " + request.userUtf8);
    // The line above holds only the user; the whole request is kept for tests that need its other
    // fields.
    requests.push_back(request);
}
void RecordingMainWindow::ShowSearchRows(const std::vector<std::wstring>& rows) {
    calls.push_back("ShowSearchRows " + std::to_string(rows.size()));
}
void RecordingMainWindow::ShowNotice(const std::wstring& text) { calls.push_back("ShowNotice " + narrow(text)); }
void RecordingMainWindow::PresentConversation(PurpleConversation* conversation) {
    calls.push_back(std::string("PresentConversation ") + purple_conversation_get_name(conversation));
}
void RecordingMainWindow::PresentCircleChat(PurpleConversation* conversation) {
    calls.push_back(std::string("PresentCircleChat ") + purple_conversation_get_name(conversation));
}
void RecordingMainWindow::OnConversationWritten(PurpleConversation* conversation) {
    calls.push_back(std::string("OnConversationWritten ") + purple_conversation_get_name(conversation));
    // These pointers are not owned. They can be used only as long as the core keeps the
    // conversation.
    written.push_back(conversation);
}

void RecordingMainWindow::ShowHistory(const std::wstring& title, const std::vector<std::string>& logPaths) {
    calls.push_back("ShowHistory " + narrow(title));
    // Holds the paths of the latest call only, while the recorded lines add up.
    historyPaths = logPaths;
}

// The condition is asked before the clock, so one that already holds returns true without running
// the loop, and a state reached in the last round still counts. False means that the time ran out.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The loop sleeps in the main context until one of its sources is ready,
    // woken at least every 10 ms so that a state another thread sets without
    // a source is still seen: waking every millisecond to look cost each
    // waiting test process several percent of a processor, mostly in the
    // kernel.
    GSource* wake = g_timeout_source_new(10);
    // The source has to stay after it fires: the iteration below blocks, and without a repeated
    // wake-up it could sleep past the deadline.
    g_source_set_callback(wake, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
    g_source_attach(wake, nullptr);
    bool reached = false;
    while (!(reached = done()) && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
    // Destroying takes the source out of the context; the reference from its creation is separate
    // and is dropped next.
    g_source_destroy(wake);
    g_source_unref(wake);
    return reached;
}

void PurpleSession::SetUp() {
    server_ = std::make_unique<testkit::ProsodyServer>();
    server_->addUser("alice", "alice-cookie", true);
    server_->addUser("bob", "bob-cookie");
    server_->addUser("carol", "carol-cookie");
    server_->setRegistrationAllowed(allowRegistration_);
    ASSERT_TRUE(server_->start()) << server_->log();
    CAppOptionTable* options = GetAppOptionTable();
    ClearAppOptions(options);
    options->entries[L"AccountDomain"] = L"localhost";
    options->entries[L"AccountResource"] = L"talvor";
    options->entries[L"Port"] = std::to_wstring(server_->port());
    SetMainWindowServices(&window_);
    SetDebugLineSink([this](const std::string& line) {
        debugLines_.push_back(line);
        if (std::getenv("IMCLIENT_TEST_DEBUG")) std::fputs(line.c_str(), stderr);
    });
    // A failed assertion in SetUp skips the test body, but gtest still runs TearDown.
    ASSERT_TRUE(InitLibpurple(folder_.path() / "purple"));
}

void PurpleSession::TearDown() {
    ShutdownLibpurple();
    SetDebugLineSink(nullptr);
    SetMainWindowServices(nullptr);
    FreeAppOptionTable(GetAppOptionTable());
    server_.reset();
}

PurpleAccount* PurpleSession::signOn(const std::string& user, const std::string& password) {
    auto& talvor = CTalvorAccount::Instance();
    talvor.SetLoginInfo(plat::text::fromUtf8(user), plat::text::fromUtf8(password));
    PurpleAccount* account = talvor.FindAccount();
    // After a restart of the core on the same folder the stored account is found here, so its
    // settings carry over.
    if (account == nullptr) account = talvor.CreateAccount(talvor.GetUserName(), talvor.GetPassword(), false);
    // The sign-on gives the account the password of the login every time.
    if (account != nullptr) purple_account_set_password(account, password.c_str());
    ConnectTalvorAccount(account);
    return account;
}

PurpleAccount* PurpleSession::signOnPartner(const std::string& user, const std::string& password) {
    const std::string name = user + "@localhost/partner";
    PurpleAccount* account = purple_account_new(name.c_str(), "prpl-jabber");
    purple_account_set_password(account, password.c_str());
    purple_account_set_string(account, "connect_server", "localhost");
    // TLS is used if the server offers it; otherwise the next setting lets the password go over
    // the plain loopback stream.
    purple_account_set_string(account, "connection_security", "opportunistic_tls");
    purple_account_set_bool(account, "auth_plain_in_clear", TRUE);
    purple_account_set_int(account, "port", server_->port());
    purple_accounts_add(account);
    purple_account_set_enabled(account, kPurpleUiId, TRUE);
    purple_account_set_status(account, "available", TRUE, nullptr);
    // Enabling the account or setting its status can already have started a connection, so one is
    // started here only if there is none.
    if (!purple_account_is_connecting(account) && !purple_account_is_connected(account)) purple_account_connect(account);
    return account;
}

bool PurpleSession::connected(PurpleAccount* account) {
    return account != nullptr && purple_account_is_connected(account);
}

}  // namespace imtest
