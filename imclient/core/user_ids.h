#pragma once
// User ids (user@server/resource) and the UTF-8 text the chat library
// speaks.

#include <string>
#include <string_view>

// Wide text of UTF-8 bytes; empty for invalid input.
std::wstring Utf8ToCString(std::string_view utf8);

// `name` itself when it holds '@', else name@server.
std::wstring UserNameToJid(const std::wstring& name, const std::wstring& server);
// name@server, without looking for '@' in the name.
std::wstring BuddyNameToJid(const std::wstring& name, const std::wstring& server);

// The part before the first '@', or the whole text without one.
std::string JidToUserName(std::string_view jid);
std::wstring JidToUserNameW(std::wstring_view jid);
std::wstring JidLeftOfAt(std::wstring_view jid);
std::wstring StripJidDomain(std::wstring_view jid);

// The text between '@' and the next '/' (or the end); empty without '@'.
std::wstring JidServerPart(std::wstring_view jid);
// The text after the first '/'; empty without '/'.
std::wstring JidResourcePart(std::wstring_view jid);
