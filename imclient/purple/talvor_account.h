#pragma once
// The client's one chat account: the login information, the expert flag
// ("masterhand") asked from the server after sign-on, and the client's own
// account signals on Handle():
//   "talvor-signed-on"               ()
//   "talvor-account-got-masterhand"  (int: the new flag)
//   "talvor-account-icon-changed"    (int: a changed flag)
//
// Threads: UI thread only.
#include <string>

#include "purple/purple_types.h"

class CTalvorAccount {
public:
    static CTalvorAccount& Instance();

    // The password is the login cookie in embedded use.
    void SetLoginInfo(const std::wstring& userName, const std::wstring& password);
    const std::wstring& GetUserName() const { return userName_; }
    const std::wstring& GetPassword() const { return password_; }

    // Options "AccountDomain" and "AccountResource".
    std::wstring GetServer() const;
    std::wstring GetResource() const;
    // Option "Port", read once: 8000 when missing, 0 or not a number.
    int GetPort();
    // user@server/resource (UTF-8) for the login information.
    std::string AccountName() const;

    // The chat library's XMPP account for the login information; none
    // when there is none.
    PurpleAccount* FindAccount() const;
    // None when the user name or the password is empty. The password is
    // remembered only when asked and the client runs stand-alone (option
    // "Standalone" "1"): in embedded use it is the login cookie. The account talks
    // to the server named by the domain; it requires TLS with a verified
    // certificate unless that server is this machine's loopback address.
    PurpleAccount* CreateAccount(const std::wstring& userName, const std::wstring& password, bool remember);

    bool IsMasterhand() const { return masterhand_; }
    void* Handle() { return this; }

    // Called by the core's start and end: registers the signals and
    // watches sign-on and the expert-flag reply.
    void AttachToCore();
    void DetachFromCore();

    // Asks the server for the expert flag of the signed-on account.
    void RequestMasterhand(PurpleConnection* connection);
    void SetMasterhand(bool flag);

private:
    CTalvorAccount() = default;

    std::wstring userName_;
    std::wstring password_;
    int port_ = -1;
    bool masterhand_ = false;
};

// Gives the account the configured port (`GetPort`) whenever the option
// "Port" is set, whatever port an earlier start stored with the account;
// without the option only an account with no port gets the default.
void ApplyConfiguredPort(PurpleAccount* account);

// Connects an account as the main window's sign-on does once the account
// exists: enables it for this client, makes "available" active, gives an
// account without a password the option "AccountDefaultPassword" ("vorbe"
// when missing), applies the configured port (`ApplyConfiguredPort`), and
// connects.
void ConnectTalvorAccount(PurpleAccount* account);

// Sets the signed-on account's picture from the file and emits
// "talvor-account-icon-changed" (1). Nothing for an empty path, an
// unreadable file or without a signed-on account.
#include <filesystem>
void SetAccountIcon(const std::filesystem::path& file);
// The signed-on account's own picture in the chat library's icon cache;
// empty when it has none.
std::filesystem::path GetAccountIconFile();

// The signed-in user's folder under the client's data folder, and its
// "temp/" folder, made when missing; empty for a user name that is not one
// plain path component.
std::filesystem::path GetUserFolder();
std::filesystem::path GetTempFolder();

// True for the host names that stay on this machine (plaintext allowed).
bool IsLoopbackHost(const std::string& host);
