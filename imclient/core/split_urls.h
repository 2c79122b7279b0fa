#pragma once
// Cutting a chat text into web links and the text between them.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ui {

// (text, is-link) pairs in text order. A link is "http://", "https://",
// "ftp://", "www." or "mailto:", one or more ASCII letters, digits or '-',
// then the longest run of ASCII letters, digits and -._?,'/+&;%$#=~@:)(!
// Matching is case-sensitive; the leftmost link is taken first.
std::vector<std::pair<std::wstring, bool>> SplitUrls(std::wstring_view text);

// Length of the link that starts at `pos`, 0 when none does.
std::size_t LinkLengthAt(std::wstring_view text, std::size_t pos);

}  // namespace ui
