#pragma once
// Escaping of text for the client's XML and message markup.

#include <string>
#include <string_view>

namespace ui {

// Replaces '&', '"', '<' and '>' by "&amp;", "&quot;", "&lt;" and "&gt;";
// the apostrophe is left as it is, since every attribute is written in
// double quotes.
std::wstring EscapeXml(std::wstring_view text);

// The reverse for exactly those four entities; any other '&' stays as it is.
std::wstring UnescapeXml(std::wstring_view text);

}  // namespace ui
