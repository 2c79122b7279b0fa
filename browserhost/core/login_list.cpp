/*
 * Reads two TinyXML files into plain values for the page functions. childText and decimal turn
 * missing or malformed elements into an empty optional, so a caller can tell an absent element
 * from an empty one. Load fills the LoginList members from top to bottom and must run before
 * FindCurrent, which searches only what Load has stored. installedChannels keeps nothing between
 * calls and reads its file anew each time.
 */
#include "core/login_list.h"

#include <cstdlib>
#include <map>
#include <optional>

#include <tinyxml.h>

#include "text/xml_text.h"

namespace browserhost {

namespace {

std::optional<std::string> childText(const TiXmlElement* parent, const char* name) {
    const TiXmlElement* child = parent ? parent->FirstChildElement(name) : nullptr;
    if (!child) return std::nullopt;
    const char* text = child->GetText();
    // GetText gives null for an element without leading text, and a std::string must not be built
    // from null, so such an element counts as present but empty.
    return std::string(text ? text : "");
}

// The whole text must be a number: "12" gives 12, while "12x" and "" give nothing, because strtol
// has to stop exactly at the terminating zero.
std::optional<int> decimal(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    char* end = nullptr;
    const long value = std::strtol(text->c_str(), &end, 10);
    if (*end != '\0') return std::nullopt;
    return static_cast<int>(value);
}

}  // namespace

void LoginList::Load(const std::filesystem::path& file) {
    if (read_) return;
    // Set before the file is opened, so a missing or broken file is not tried again by later
    // calls.
    read_ = true;
    TiXmlDocument document;
    if (!plat::xml::loadFile(document, file)) return;
    const TiXmlElement* root = document.RootElement();
    if (!root || std::string_view(root->Value()) != "logininfolist") return;
    const auto current = childText(root, "currentuser");
    if (!current) return;
    currentUser = *current;
    const auto version = decimal(childText(root, "currentconfigver"));
    if (!version) return;
    configVersion = *version;
    const TiXmlElement* list = root->FirstChildElement("logininfo");
    if (!list) return;
    for (const TiXmlElement* item = list->FirstChildElement(); item; item = item->NextSiblingElement()) {
        const auto name = childText(item, "username");
        const auto password = childText(item, "password");
        const auto remember = decimal(childText(item, "rememberpassword"));
        // An incomplete account ends the whole reading: earlier accounts stay, but later ones and
        // the autologin element below are not read.
        if (!name || !password || !remember) return;
        LoginAccount account;
        account.userName = *name;
        account.password = *password;
        account.remember = *remember == 1;
        account.token = childText(item, "token").value_or("");
        account.from = childText(item, "from").value_or("");
        accounts.push_back(std::move(account));
    }
    const auto autologin = decimal(childText(root, "autologin"));
    if (!autologin) return;
    autoLogin = *autologin == 1;
}

bool LoginList::FindCurrent(LoginAccount& account) const {
    for (const LoginAccount& a : accounts) {
        if (a.userName == currentUser) {
            account = a;
            return true;
        }
    }
    return false;
}

std::string installedChannels(const std::filesystem::path& file) {
    TiXmlDocument document;
    if (!plat::xml::loadFile(document, file)) return {};
    const TiXmlElement* root = document.RootElement();
    if (!root || std::string_view(root->Value()) != "brokerage") return {};
    // The map gives both the name order and the uniqueness: items B, A, B end as "A;B", with the
    // exe path of the second B.
    std::map<std::string, std::string> channels;  // name to exe path
    for (const TiXmlElement* item = root->FirstChildElement("item"); item; item = item->NextSiblingElement("item")) {
        const std::string name = childText(item, "name").value_or("");
        const std::string exe = childText(item, "exepath").value_or("");
        if (!name.empty() && !exe.empty()) channels[name] = exe;
    }
    std::string joined;
    for (const auto& [name, exe] : channels) {
        if (!joined.empty()) joined += ';';
        joined += name;
    }
    return joined;
}

}  // namespace browserhost
