/*
 * Joins and splits ids of the form user@server/resource by looking for the separators, without
 * checking that the parts are valid.
 */
#include "core/user_ids.h"

#include "text/text.h"

// Empty input also gives an empty result, so a caller cannot tell it from invalid bytes.
std::wstring Utf8ToCString(std::string_view utf8) {
    std::wstring wide = plat::text::fromUtf8(utf8);
    // Invalid bytes come back as replacement characters, so the text no
    // longer encodes to the same bytes.
    if (plat::text::toUtf8(wide) != utf8) return {};
    return wide;
}

std::wstring UserNameToJid(const std::wstring& name, const std::wstring& server) {
    if (name.find(L'@') != std::wstring::npos) return name;
    return BuddyNameToJid(name, server);
}

std::wstring BuddyNameToJid(const std::wstring& name, const std::wstring& server) {
    return name + L"@" + server;
}

// Without '@', find returns npos and substr takes the whole text. "ann@srv/pc" gives "ann".
std::string JidToUserName(std::string_view jid) { return std::string(jid.substr(0, jid.find('@'))); }
std::wstring JidToUserNameW(std::wstring_view jid) { return std::wstring(jid.substr(0, jid.find(L'@'))); }
std::wstring JidLeftOfAt(std::wstring_view jid) { return JidToUserNameW(jid); }
std::wstring StripJidDomain(std::wstring_view jid) { return JidToUserNameW(jid); }

std::wstring JidServerPart(std::wstring_view jid) {
    const std::size_t at = jid.find(L'@');
    if (at == std::wstring_view::npos) return {};
    // Searching behind the '@' ignores a slash in the user part: "a/b@srv/pc" gives "srv".
    const std::size_t slash = jid.find(L'/', at + 1);
    return std::wstring(jid.substr(at + 1, slash == std::wstring_view::npos ? std::wstring_view::npos : slash - at - 1));
}

// Later slashes stay in the result: "ann@srv/pc/2" gives "pc/2".
std::wstring JidResourcePart(std::wstring_view jid) {
    const std::size_t slash = jid.find(L'/');
    return slash == std::wstring_view::npos ? std::wstring() : std::wstring(jid.substr(slash + 1));
}
