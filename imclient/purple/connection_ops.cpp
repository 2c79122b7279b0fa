// Connection and status UI operations: progress and errors go to the main
// window's status line and reconnect logic.
#include <string>
#include <vector>

#include <purple.h>

#include "purple/account_registration.h"
#include "purple/account_services.h"
#include "purple/main_window_services.h"
#include "purple/ui_ops.h"
#include "text/text.h"

namespace {

void connectProgress(PurpleConnection* connection, const char* text, size_t step, size_t) {
    // A registration's connection is no sign-on in progress.
    if (IsAccountRegistering(purple_connection_get_account(connection))) return;
    ShowConnectionProgress(text, step);
}

void networkConnected() {
    ShowConnectionProgress(nullptr, 0);
    if (auto* window = MainWindowServices()) window->OnNetworkConnected();
}

void networkDisconnected() {
    // Accounts go offline with their passwords kept, so the reconnect can
    // sign them on again.
    GList* accounts = purple_accounts_get_all_active();
    for (GList* it = accounts; it != nullptr; it = it->next) {
        auto* account = static_cast<PurpleAccount*>(it->data);
        if (!purple_account_is_connected(account) && !purple_account_is_connecting(account)) continue;
        const char* stored = purple_account_get_password(account);
        const std::string password = stored ? stored : "";
        purple_account_disconnect(account);
        if (!password.empty()) purple_account_set_password(account, password.c_str());
    }
    g_list_free(accounts);
    if (auto* window = MainWindowServices()) window->OnConnectionError("Unable to connect", 0);
}

void reportDisconnectReason(PurpleConnection* connection, PurpleConnectionError reason, const char* text) {
    // A registration that fails reports to whoever asked for it; the
    // signed-on account's connection and its reconnection are untouched.
    if (IsAccountRegistering(purple_connection_get_account(connection))) return;
    if (auto* window = MainWindowServices()) window->OnConnectionError(text ? text : "", static_cast<int>(reason));
}

// The chat library itself emits "account-signed-off" for every connection
// that ends, also one that never connected and those a core shutdown
// closes; nothing is added here for it.
PurpleConnectionUiOps ops = {connectProgress,     nullptr, nullptr, nullptr, nullptr, networkConnected,
                             networkDisconnected, reportDisconnectReason, nullptr, nullptr, nullptr};

}  // namespace

void ShowConnectionProgress(const char* text, size_t step) {
    auto* window = MainWindowServices();
    if (window == nullptr) return;
    if (!purple_network_is_available()) window->SetStatusText(L"等待网络连接...");
    else if (step == 0 || text == nullptr) window->SetStatusText(L"连接中...");
    else window->SetStatusText(plat::text::fromUtf8(text));
}

void InstallConnectionUiOps() { purple_connections_set_ui_ops(&ops); }
