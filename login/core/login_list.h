#pragma once
// The login list `login/login.xml`: saved accounts, the current user, the
// auto-login flag and the local pre-market data version. The browser program
// reads and rewrites the same layout. Texts in memory are GBK, in the file
// UTF-8. Record operations change memory only; Save writes the file
// atomically with mode 0600 (it holds passwords).

#include <filesystem>
#include <string>
#include <vector>

#include <boost/property_tree/ptree.hpp>

struct stLoginUser {
    std::string username;
    std::string password;
    bool remember = false;
    std::string token;
    std::string from;  // "" own account, "qq" or "sina"

    bool operator==(const stLoginUser&) const = default;
};

class CLoginList {
public:
    bool Open(const std::filesystem::path& path);
    // An empty path writes to the path given to Open.
    void Save(const std::filesystem::path& path = {});

    std::string GetCurrentUser() const;
    void SetCurrentUser(const std::string& name);
    int GetCurrentConfigVer() const;
    void SetCurrentConfigVer(int version);
    bool GetAutoLogin() const;
    void SetAutoLogin(bool on);

    bool HasUser(const std::string& name) const;
    bool FindUser(const std::string& name, stLoginUser& out, const std::string& from) const;
    bool FindUserByFrom(const std::string& from, stLoginUser& out) const;
    void AddUser(const stLoginUser& user);
    void AddUsers(const std::vector<stLoginUser>& users);
    bool GetUsers(std::vector<stLoginUser>& out) const;
    void UpdateUser(const stLoginUser& user);
    void RemoveUsersFrom(const std::string& from);

private:
    boost::property_tree::ptree doc_;
    std::vector<stLoginUser> users_;
    std::filesystem::path path_;
};
