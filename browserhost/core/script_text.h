#pragma once
// Texts that pass between the host and page scripts: script string literals
// built by the host, and the clipboard text handed to a page.

#include <cstddef>
#include <string>
#include <string_view>

// A double-quoted script string literal of the UTF-8 text `text`: backslash,
// double quote, line feed and carriage return are escaped, every other byte
// passes as it is. A bare carriage return would end the line inside the
// literal and break the whole script, so it is escaped like the line feed.
std::string QuoteJsString(std::string_view text);

namespace browserhost {

// The most the paste function hands a page, in bytes of the system code page.
inline constexpr std::size_t kPasteLimitBytes = 1024;

// The clipboard text as the paste function returns it: at most
// `kPasteLimitBytes` bytes of its system code page form, cut before a
// character that would not fit whole (a double-byte character is never
// split into a stray lead byte).
std::wstring limitPasteText(std::wstring_view clipboard);

}  // namespace browserhost
