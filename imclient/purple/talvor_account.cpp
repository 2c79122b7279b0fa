/*
 * Manages the client's single XMPP account, from its name and connection settings to its port,
 * picture and expert flag. Sign-on emits "talvor-signed-on" and sends a query whose id prefix lets
 * onMasterhandIq pick out the reply, which SetMasterhand stores and announces. The singleton's
 * address serves both as the owner of the client's signals and as the handle for its connections.
 * AttachToCore has to run before these signals are emitted, and DetachFromCore undoes it.
 */
#include "purple/talvor_account.h"

#include <string_view>

#include <purple.h>

#include "core/app_options.h"
#include "core/foundation.h"
#include "core/user_ids.h"
#include "purple/account_registration.h"
#include "purple/account_services.h"
#include "purple/core_setup.h"
#include "text/text.h"

namespace {

constexpr const char* kMasterhandNamespace = "urn:xmpp:talvor:masterhand";
constexpr const char* kMasterhandIqPrefix = "talvor-mh-";

std::string utf8(const std::wstring& text) { return plat::text::toUtf8(text); }

gboolean onMasterhandIq(PurpleConnection*, const char* type, const char* id, const char*, xmlnode* iq) {
    // Replies are recognised by id prefix alone, so other stanzas are passed on with FALSE. A
    // matching one is consumed whatever its type, but only a "result" changes the flag.
    if (id == nullptr || std::string_view(id).rfind(kMasterhandIqPrefix, 0) != 0) return FALSE;
    if (type != nullptr && std::string_view(type) == "result") {
        xmlnode* query = xmlnode_get_child_with_namespace(iq, "query", kMasterhandNamespace);
        // A result without the query element or the attribute counts as false, as does a value
        // other than "1".
        const char* flag = query ? xmlnode_get_attrib(query, "masterhand") : nullptr;
        CTalvorAccount::Instance().SetMasterhand(flag != nullptr && std::string_view(flag) == "1");
    }
    return TRUE;
}

void onConnectionSignedOn(PurpleConnection* connection, gpointer) {
    // A registration's connection reports itself connected once the
    // server's form has come: no one signed on.
    if (IsAccountRegistering(purple_connection_get_account(connection))) return;
    auto& account = CTalvorAccount::Instance();
    purple_signal_emit(account.Handle(), "talvor-signed-on");
    account.RequestMasterhand(connection);
}

}  // namespace

CTalvorAccount& CTalvorAccount::Instance() {
    static CTalvorAccount account;
    return account;
}

void CTalvorAccount::SetLoginInfo(const std::wstring& userName, const std::wstring& password) {
    userName_ = userName;
    password_ = password;
}

std::wstring CTalvorAccount::GetServer() const { return GetAppOption(L"AccountDomain"); }
std::wstring CTalvorAccount::GetResource() const { return GetAppOption(L"AccountResource"); }

int CTalvorAccount::GetPort() {
    // A negative port_ means the option has not been read yet; AttachToCore restores that state so
    // that each start of the core reads it afresh.
    if (port_ < 0) port_ = PortFromOption(GetAppOption(L"Port"));
    return port_;
}

std::string CTalvorAccount::AccountName() const {
    return utf8(userName_) + "@" + utf8(GetServer()) + "/" + utf8(GetResource());
}

PurpleAccount* CTalvorAccount::FindAccount() const {
    if (userName_.empty()) return nullptr;
    return purple_accounts_find(AccountName().c_str(), "prpl-jabber");
}

bool IsLoopbackHost(const std::string& host) { return host == "127.0.0.1" || host == "localhost" || host == "::1"; }

// Works from its arguments, not from the stored login information, and makes a new entry without
// looking for an existing one; FindAccount does that lookup.
PurpleAccount* CTalvorAccount::CreateAccount(const std::wstring& userName, const std::wstring& password, bool remember) {
    if (userName.empty() || password.empty()) return nullptr;
    const std::string server = utf8(GetServer());
    const std::string name = utf8(userName) + "@" + server + "/" + utf8(GetResource());
    PurpleAccount* account = purple_account_new(name.c_str(), "prpl-jabber");
    purple_account_set_password(account, utf8(password).c_str());
    // In embedded use the password is the terminal's login cookie, which
    // is never stored: only a stand-alone client remembers its password.
    const bool standalone = GetAppOption(L"Standalone") == L"1";
    purple_account_set_remember_password(account, remember && standalone ? TRUE : FALSE);
    // The account reaches the domain's host on the configured port itself,
    // without a service lookup.
    purple_account_set_string(account, "connect_server", server.c_str());
    // For another host the connection is given up when TLS cannot be had; on loopback TLS is used
    // if the server offers it.
    if (IsLoopbackHost(server)) {
        purple_account_set_string(account, "connection_security", "opportunistic_tls");
        purple_account_set_bool(account, "auth_plain_in_clear", TRUE);
    } else {
        purple_account_set_string(account, "connection_security", "require_tls");
        purple_account_set_bool(account, "auth_plain_in_clear", FALSE);
    }
    purple_account_set_bool(account, "custom_smileys", FALSE);
    purple_account_set_bool(account, "allow_stranger_message", TRUE);
    // Added last, once the settings are in place. The library's account list owns the account from
    // here on, and the caller gets a borrowed pointer.
    purple_accounts_add(account);
    return account;
}

void CTalvorAccount::AttachToCore() {
    masterhand_ = false;
    port_ = -1;  // read again from the options of this start
    // The client's own signals are registered before the sign-on handler is connected, because
    // that handler emits one of them.
    purple_signal_register(Handle(), "talvor-signed-on", purple_marshal_VOID, nullptr, 0);
    purple_signal_register(Handle(), "talvor-account-got-masterhand", purple_marshal_VOID__INT, nullptr, 1,
                           purple_value_new(PURPLE_TYPE_INT));
    purple_signal_register(Handle(), "talvor-account-icon-changed", purple_marshal_VOID__INT, nullptr, 1,
                           purple_value_new(PURPLE_TYPE_INT));
    purple_signal_connect(purple_connections_get_handle(), "signed-on", Handle(), PURPLE_CALLBACK(onConnectionSignedOn),
                          nullptr);
    // The stanza signal belongs to the XMPP plugin, so the plugin must be loaded by now; without
    // it no reply is watched.
    if (PurplePlugin* jabber = purple_find_prpl("prpl-jabber"))
        purple_signal_connect(jabber, "jabber-receiving-iq", Handle(), PURPLE_CALLBACK(onMasterhandIq), nullptr);
}

void CTalvorAccount::DetachFromCore() {
    // The first call drops the slots connected under this handle, the second the signals
    // registered on it, so that the next AttachToCore can register them again.
    purple_signals_disconnect_by_handle(Handle());
    purple_signals_unregister_by_instance(Handle());
    masterhand_ = false;
}

void CTalvorAccount::RequestMasterhand(PurpleConnection* connection) {
    PurplePlugin* prpl = connection ? purple_connection_get_prpl(connection) : nullptr;
    PurplePluginProtocolInfo* info = prpl ? PURPLE_PLUGIN_PROTOCOL_INFO(prpl) : nullptr;
    if (info == nullptr || info->send_raw == nullptr) return;
    // Counts on across sign-ons, giving "talvor-mh-1", "talvor-mh-2" and so on, so ids do not
    // repeat between connections.
    static unsigned serial = 0;
    PurpleAccount* account = purple_connection_get_account(connection);
    const std::string user = purple_account_get_username(account);
    const auto at = user.find('@');
    std::string domain = at == std::string::npos ? user : user.substr(at + 1);
    domain = domain.substr(0, domain.find('/'));
    // The domain goes into a quoted attribute, so markup characters and quotes are escaped. The
    // returned string is ours to free.
    char* to = g_markup_escape_text(domain.c_str(), -1);
    const std::string iq = std::string("<iq type='get' id='") + kMasterhandIqPrefix + std::to_string(++serial) +
                           "' to='" + to + "'><query xmlns='" + kMasterhandNamespace + "'/></iq>";
    g_free(to);
    info->send_raw(connection, iq.c_str(), static_cast<int>(iq.size()));
}

void CTalvorAccount::SetMasterhand(bool flag) {
    // Stored before the signal goes out, so a listener that calls IsMasterhand sees the new value.
    // The signal is emitted even when the flag did not change.
    masterhand_ = flag;
    // The flag may be set while no core runs; its signal exists only while
    // one does.
    if (IsLibpurpleStarted()) purple_signal_emit(Handle(), "talvor-account-got-masterhand", flag ? 1 : 0);
}

void ApplyConfiguredPort(PurpleAccount* account) {
    if (account == nullptr) return;
    // The chat library keeps the account's port in its own accounts file,
    // but the server's port is the installation's setting: whoever set up
    // this installation (or moved the server) rewrote the option, and a
    // port stored by an earlier start must not outlive it.
    if (!GetAppOption(L"Port").empty() || purple_account_get_int(account, "port", -1) == -1)
        purple_account_set_int(account, "port", CTalvorAccount::Instance().GetPort());
}

void ConnectTalvorAccount(PurpleAccount* account) {
    if (account == nullptr) return;
    // Password and port first: enabling an account whose status is online
    // starts its connection at once.
    if (purple_account_get_password(account) == nullptr || *purple_account_get_password(account) == '\0') {
        std::wstring fallback = GetAppOption(L"AccountDefaultPassword");
        if (fallback.empty()) fallback = L"vorbe";
        purple_account_set_remember_password(account, TRUE);
        purple_account_set_password(account, utf8(fallback).c_str());
    }
    ApplyConfiguredPort(account);
    if (!purple_account_get_enabled(account, kPurpleUiId)) purple_account_set_enabled(account, kPurpleUiId, TRUE);
    PurpleStatus* status = purple_account_get_active_status(account);
    if (status == nullptr || !purple_status_is_online(status))
        purple_account_set_status(account, "available", TRUE, nullptr);
    // Enabling the account or changing its status may already have started the connection, so a
    // second one is not begun here.
    if (!purple_account_is_connected(account) && !purple_account_is_connecting(account))
        purple_account_connect(account);
    purple_account_set_bool(account, "allow_stranger_message", FALSE);
}

void SetAccountIcon(const std::filesystem::path& file) {
    PurpleAccount* account = GetCurrentAccount();
    if (file.empty() || account == nullptr) return;
    gchar* data = nullptr;
    gsize size = 0;
    // On a failed read nothing is allocated and the old picture stays, with no signal sent.
    if (!g_file_get_contents(file.c_str(), &data, &size, nullptr)) return;
    // The chat library takes the bytes.
    purple_buddy_icons_set_account_icon(account, reinterpret_cast<guchar*>(data), size);
    purple_signal_emit(CTalvorAccount::Instance().Handle(), "talvor-account-icon-changed", 1);
}

std::filesystem::path GetAccountIconFile() {
    PurpleAccount* account = GetCurrentAccount();
    PurpleStoredImage* image = account ? purple_buddy_icons_find_account_icon(account) : nullptr;
    if (image == nullptr) return {};
    std::filesystem::path path;
    // The file name belongs to the image, so it is copied into the path before the reference that
    // the lookup returned is released.
    if (const char* name = purple_imgstore_get_filename(image))
        path = std::filesystem::path(purple_buddy_icons_get_cache_dir()) / name;
    purple_imgstore_unref(image);
    return path;
}

std::filesystem::path GetUserFolder() {
    // Uses the name from SetLoginInfo rather than the connected account, so the login information
    // has to be set first.
    return GetUserFolder(GetUserDataFolder(), CTalvorAccount::Instance().GetUserName());
}

std::filesystem::path GetTempFolder() {
    return GetTempFolder(GetUserDataFolder(), CTalvorAccount::Instance().GetUserName());
}
