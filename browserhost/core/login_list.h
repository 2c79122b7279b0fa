#pragma once
// The accounts the login launcher keeps in sys/login/login.xml, read for the
// page functions that ask for the current user; and the broker channels of
// sys/brokerages.xml.
//
// The host only reads these files: the login list stays the launcher's, so
// no account or password can be lost or rewritten from a page.
//
// Threads: the caller's; no lock.

#include <filesystem>
#include <string>
#include <vector>

namespace browserhost {

struct LoginAccount {
    std::string userName;
    std::string password;
    bool remember = false;
    std::string token;
    std::string from;
};

class LoginList {
public:
    // Reads `file` the first time it is called; later calls do nothing.
    // Reading stops at the first error; what was read before stays.
    void Load(const std::filesystem::path& file);
    // The first account whose user name equals the current user.
    bool FindCurrent(LoginAccount& account) const;

    std::string currentUser;
    int configVersion = 0;
    std::vector<LoginAccount> accounts;
    bool autoLogin = false;

private:
    bool read_ = false;
};

// The channel names of a broker list file ordered by name (byte-wise), each
// name once (a later item replaces an earlier one), only items with a name
// and an exe path; joined by ";". Empty when the file is missing or not
// well-formed.
std::string installedChannels(const std::filesystem::path& file);

}  // namespace browserhost
