#pragma once
// Proxywatch's text log: one line per call, "<local time>, Proxywatch, <text>",
// in the system code page (GBK). A file above 1048575 bytes is emptied first.
// Failures are silent.

#include <filesystem>
#include <string>

namespace proxywatch {

void WriteProxyLog(const std::filesystem::path& file, const std::wstring& text);

// The text with the user and password of any "scheme://user:pw@host" or
// "user:pw@host" part replaced by "***", so settings can be logged.
std::wstring RedactUserInfo(const std::wstring& text);

}  // namespace proxywatch
