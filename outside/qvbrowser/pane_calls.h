#pragma once
// What a browser pane's page may ask of the main view: one call of the
// page object (`qvbrowser.invoke(method, argsJson)`) becomes one posted
// request.
//   invoke("message", "[kind, text]")  the view's browser request 45606,
//                                      the kind in the low 16 bits
//   invoke("sendtoim", "[text]")       a text for the IM client, 45705
// Anything else, or arguments of another shape, asks for nothing.
//
// Only the pane's own page speaks for it: a call counts when the page
// shown has the origin (scheme, host and port) of the address the pane was
// given, so a link that leads elsewhere takes the object's power with it.

#include <cstdint>
#include <optional>
#include <string>

#include "ui/program_messages.h"

namespace qvbrowser {

// The longest text a page hands over, in UTF-8 bytes.
inline constexpr std::size_t kMaxCallText = 8 * 1024;

struct PaneRequest {
    std::uint32_t message = 0;
    std::wstring text;
    std::uintptr_t kind = 0;  // the second parameter
};

std::optional<PaneRequest> ParsePaneCall(const std::string& method, const std::string& argsJson);

// "http://host:port" of a web address, lower case; empty for anything that
// is not http(s) with a host.
std::wstring OriginOf(const std::wstring& address);
bool SameOrigin(const std::wstring& a, const std::wstring& b);

}  // namespace qvbrowser
