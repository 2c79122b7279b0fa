#pragma once
// The current login, as the launcher left it: the user fields of the token
// file "token.dat" in the installation folder, and the auto-login flag of the
// login list "login/login.xml" in the system data folder.

#include <string>
#include <vector>

class LoginInfoMgr {
public:
    // Reads the auto-login flag from the login list (false without one).
    LoginInfoMgr();
    // Writes the flag back when it was changed: only the list's "autologin"
    // element changes; the rest of the file stays byte for byte.
    ~LoginInfoMgr();
    LoginInfoMgr(const LoginInfoMgr&) = delete;
    LoginInfoMgr& operator=(const LoginInfoMgr&) = delete;

    // The text fields of the current login, UTF-8 as stored: the user name,
    // the auto-login cookie and the snapshot cookie. Empty texts when the
    // token file is missing or not readable.
    std::vector<std::string> getcurrentinfo() const;

    bool m_bautologin = false;

private:
    bool loaded_ = false;
};
