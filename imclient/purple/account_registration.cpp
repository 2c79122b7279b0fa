#include "purple/account_registration.h"

#include <map>
#include <string>
#include <utility>

#include "purple/registration_form.h"

namespace {

struct PendingRegistration {
    RegistrationOutcome outcome;
    bool answered = false;
};

// Registering accounts. An entry stays until the registration's connection
// has ended, so that every other handler of that end still sees it.
std::map<const PurpleAccount*, PendingRegistration>& pendingRegistrations() {
    static std::map<const PurpleAccount*, PendingRegistration> pending;
    return pending;
}

int g_registrationSignals;  // the handle of this file's signal handlers

void reportRegistrationOutcome(PurpleAccount* account, bool registered) {
    auto it = pendingRegistrations().find(account);
    if (it == pendingRegistrations().end() || it->second.answered) return;
    it->second.answered = true;
    purple_debug_info("Talvor", "registration of %s %s\n", purple_account_get_username(account),
                      registered ? "accepted" : "refused");
    const RegistrationOutcome outcome = std::move(it->second.outcome);
    if (outcome) outcome(account, registered);
}

void onRegistrationAnswered(PurpleAccount* account, gboolean succeeded, void*) {
    reportRegistrationOutcome(account, succeeded != FALSE);
}

// A registration whose connection ended without an answer (the server
// was not reached, or the form was not one this client can fill) failed.
void onRegistrationConnectionEnded(PurpleAccount* account, void*) {
    if (pendingRegistrations().count(account) == 0) return;
    reportRegistrationOutcome(account, false);
    pendingRegistrations().erase(account);
}

void onAccountDestroying(PurpleAccount* account, void*) { pendingRegistrations().erase(account); }

gboolean closeRefusedRegistration(gpointer data) {
    auto* account = static_cast<PurpleAccount*>(data);
    if (IsAccountRegistering(account)) purple_account_disconnect(account);
    return FALSE;
}

// The only request a registration's connection sends before the form has
// come (the connection then reports itself connected) is the question for
// that form. A server that takes no registrations answers it with an
// error, which the chat library drops, leaving the connection open for
// good: such an answer is the server's refusal. Later errors are the
// library's to handle; it then closes the connection itself.
gboolean onRegistrationIq(PurpleConnection* connection, const char* type, const char*, const char*, xmlnode*) {
    PurpleAccount* account = purple_connection_get_account(connection);
    auto it = pendingRegistrations().find(account);
    if (it == pendingRegistrations().end() || it->second.answered || type == nullptr ||
        std::string(type) != "error" || purple_connection_get_state(connection) == PURPLE_CONNECTED)
        return FALSE;
    reportRegistrationOutcome(account, false);
    // Not while the library is still reading from the connection.
    purple_timeout_add(0, closeRefusedRegistration, account);
    return FALSE;
}

}  // namespace

void RegisterAccountOnServer(PurpleAccount* account, RegistrationOutcome outcome) {
    if (account == nullptr) return;
    // The chat library opens no second connection for an account that has
    // one: such a registration could never be answered.
    if (!purple_account_is_disconnected(account) || pendingRegistrations().count(account) != 0) {
        if (outcome) outcome(account, false);
        return;
    }
    pendingRegistrations()[account] = PendingRegistration{std::move(outcome)};
    purple_account_set_register_callback(account, onRegistrationAnswered, nullptr);
    purple_account_register(account);
}

bool IsAccountRegistering(const PurpleAccount* account) {
    return account != nullptr && pendingRegistrations().count(account) != 0;
}

bool FillRegistrationForm(PurpleAccount* account, PurpleRequestFields* fields) {
    if (!IsAccountRegistering(account) || fields == nullptr) return false;
    PurpleRequestField* name = purple_request_fields_get_field(fields, "username");
    PurpleRequestField* password = purple_request_fields_get_field(fields, "password");
    if (name == nullptr || password == nullptr || purple_request_field_get_type(name) != PURPLE_REQUEST_FIELD_STRING ||
        purple_request_field_get_type(password) != PURPLE_REQUEST_FIELD_STRING)
        return false;
    // The account is named user@server/resource; the server asks for the user.
    const std::string user = purple_account_get_username(account);
    const char* secret = purple_account_get_password(account);
    purple_request_field_string_set_value(name, user.substr(0, user.find('@')).c_str());
    purple_request_field_string_set_value(password, secret ? secret : "");
    return true;
}

void AttachAccountRegistration() {
    // Last of all handlers: the others still see the account registering.
    purple_signal_connect_priority(purple_accounts_get_handle(), "account-signed-off", &g_registrationSignals,
                                   PURPLE_CALLBACK(onRegistrationConnectionEnded), nullptr,
                                   PURPLE_SIGNAL_PRIORITY_HIGHEST);
    purple_signal_connect(purple_accounts_get_handle(), "account-destroying", &g_registrationSignals,
                          PURPLE_CALLBACK(onAccountDestroying), nullptr);
    if (PurplePlugin* jabber = purple_find_prpl("prpl-jabber"))
        purple_signal_connect(jabber, "jabber-receiving-iq", &g_registrationSignals, PURPLE_CALLBACK(onRegistrationIq),
                              nullptr);
}

void DetachAccountRegistration() {
    purple_signals_disconnect_by_handle(&g_registrationSignals);
    pendingRegistrations().clear();
}
