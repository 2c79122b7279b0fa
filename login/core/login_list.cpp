/*
 * Holds the saved accounts in a vector and the current user, config version and auto-login flag in
 * the XML tree. Open fills both from the file, and Save builds a new tree from both. The setters
 * and the account methods change memory only, so a change reaches the disk with the next Save.
 * Text is converted to UTF-8 on its way into a tree.
 */
#include "login_list.h"

#include <algorithm>

#include "atomic_write.h"
#include "login_log.h"
#include "xml_file.h"

namespace pt = boost::property_tree;

namespace {

std::string toUtf8(const std::string& gbk) { return WideToUtf8(AnsiToWide(gbk)); }

}  // namespace

bool CLoginList::Open(const std::filesystem::path& path) {
    // Stored before the read, so that a Save without a path has its target even when the file
    // could not be read.
    path_ = path;
    if (!login::readXmlFile(path, doc_)) return false;
    const auto list = doc_.get_child_optional("logininfolist.logininfo");
    if (!list) {
        login::printError("No such node (logininfolist.logininfo)");
        return false;
    }
    for (const auto& [name, entry] : *list) {
        // Property tree keeps attributes and comments as children under these names; any other
        // child counts as an account, whatever its name.
        if (name == "<xmlattr>" || name == "<xmlcomment>") continue;
        stLoginUser user;
        user.username = login::textAt(entry, "username", "");
        user.password = login::textAt(entry, "password", "");
        user.remember = true;  // every saved account remembers its password
        user.token = login::textAt(entry, "token", "");
        user.from = login::textAt(entry, "from", "");
        users_.push_back(std::move(user));
    }
    return true;
}

void CLoginList::Save(const std::filesystem::path& path) {
    pt::ptree info;
    for (const auto& user : users_) {
        pt::ptree entry;
        entry.put("username", toUtf8(user.username));
        entry.put("password", toUtf8(user.password));
        // Open does not read this value back.
        entry.put("rememberpassword", user.remember ? 1 : 0);
        entry.put("token", toUtf8(user.token));
        entry.put("from", toUtf8(user.from));
        // add_child appends a sibling even when the key exists, so two accounts give two "users"
        // nodes; put_child would keep only one.
        info.add_child("users", entry);
    }
    pt::ptree root;
    root.add_child("logininfo", info);
    root.put("currentuser", toUtf8(GetCurrentUser()));
    root.put("currentconfigver", GetCurrentConfigVer());
    root.put("autologin", GetAutoLogin() ? 1 : 0);
    pt::ptree doc;
    doc.add_child("logininfolist", root);
    // An empty path means the one given to Open. The private mode matters because the file holds
    // passwords and tokens.
    login::writeXmlFile(path.empty() ? path_ : path, doc, login::kPrivateFileMode);
}

std::string CLoginList::GetCurrentUser() const {
    // The optional form yields an empty name instead of throwing when the node is missing.
    const auto value = doc_.get_optional<std::string>("logininfolist.currentuser");
    return value ? WideToAnsi(Utf8ToWide(*value)) : std::string();
}

void CLoginList::SetCurrentUser(const std::string& name) {
    doc_.put("logininfolist.currentuser", toUtf8(name));
}

int CLoginList::GetCurrentConfigVer() const {
    return login::intAt(doc_, "logininfolist.currentconfigver");
}

void CLoginList::SetCurrentConfigVer(int version) {
    doc_.put("logininfolist.currentconfigver", version);
}

// Only the exact value 1 counts as on.
bool CLoginList::GetAutoLogin() const { return login::intAt(doc_, "logininfolist.autologin") == 1; }

void CLoginList::SetAutoLogin(bool on) { doc_.put("logininfolist.autologin", on ? 1 : 0); }

bool CLoginList::HasUser(const std::string& name) const {
    return std::any_of(users_.begin(), users_.end(),
                       [&](const stLoginUser& u) { return u.username == name; });
}

// An empty source matches any. With "ann" saved from "qq" and then "sina", asking for "sina" skips
// the first entry, while an empty source returns it. When nothing matches, out is left untouched.
bool CLoginList::FindUser(const std::string& name, stLoginUser& out,
                          const std::string& from) const {
    for (const auto& user : users_) {
        if (user.username == name && (from.empty() || user.from == from)) {
            out = user;
            return true;
        }
    }
    return false;
}

bool CLoginList::FindUserByFrom(const std::string& from, stLoginUser& out) const {
    for (const auto& user : users_) {
        if (user.from == from) {
            out = user;
            return true;
        }
    }
    return false;
}

// Does not look for an existing entry of the same name; HasUser can tell beforehand.
void CLoginList::AddUser(const stLoginUser& user) { users_.push_back(user); }

void CLoginList::AddUsers(const std::vector<stLoginUser>& users) {
    for (const auto& user : users) AddUser(user);
}

// Appends to what out already holds, and returns true for an empty list too.
bool CLoginList::GetUsers(std::vector<stLoginUser>& out) const {
    out.insert(out.end(), users_.begin(), users_.end());
    return true;
}

// Changes every entry of that name and adds none when the name is unknown.
void CLoginList::UpdateUser(const stLoginUser& given) {
    for (auto& user : users_) {
        if (user.username != given.username) continue;
        user.password = given.password;
        user.remember = true;
        const bool outside = user.from == "qq" || user.from == "sina";
        // The token belongs to one source: given "ann" from "qq", an "ann" entry from "sina" gets
        // the password but keeps its token. An empty token never erases a saved one.
        if (outside && user.from == given.from && !given.token.empty()) user.token = given.token;
    }
}

void CLoginList::RemoveUsersFrom(const std::string& from) {
    std::erase_if(users_, [&](const stLoginUser& u) { return u.from == from; });
}
