/*
 * Turns a call from a pane's page into a checked request and reduces web addresses to origins that
 * compare as plain text. A call passes the JSON parser, a check of its name and argument count,
 * then checks of kind, range and length; a failed check ends it with an empty optional, so no
 * half-filled request leaves. Nothing is kept between calls.
 */
#include "pane_calls.h"

#include <cstdlib>
#include <memory>

#include "datahelpers/json.h"
#include "text/text.h"

namespace qvbrowser {

namespace {

using Json = std::unique_ptr<JsonNode, void (*)(JsonNode*)>;

std::optional<std::string> stringAt(JsonNode* array, unsigned index) {
    JsonNode* node = JsonChildAt(array, index);
    // The kind is checked before the text is read, so a number in a text's place is refused, not
    // converted.
    if (JsonKindOf(node) != kJsonString) return std::nullopt;
    char* raw = JsonAsString(node);
    std::string text = raw ? raw : "";
    std::free(raw);
    if (text.size() > kMaxCallText) return std::nullopt;
    return text;
}

}  // namespace

std::optional<PaneRequest> ParsePaneCall(const std::string& method, const std::string& argsJson) {
    Json args(JsonParse(argsJson.c_str()), JsonRelease);
    if (!args || JsonKindOf(args.get()) != kJsonArray) return std::nullopt;
    const unsigned count = JsonChildCount(args.get());
    if (method == "message" && count == 2) {
        JsonNode* kind = JsonChildAt(args.get(), 0u);
        if (JsonKindOf(kind) != kJsonNumber) return std::nullopt;
        const int value = JsonAsInt(kind);
        const auto text = stringAt(args.get(), 1);
        // The range is checked on the signed value: cast first, -1 would become a huge unsigned
        // kind. 65535 passes, 70000 does not.
        if (value < 0 || value > 0xFFFF || !text) return std::nullopt;
        return PaneRequest{UM_QV3WMSGCOMING, plat::text::fromUtf8(*text), static_cast<std::uintptr_t>(value)};
    }
    if (method == "sendtoim" && count == 1) {
        const auto text = stringAt(args.get(), 0);
        if (!text) return std::nullopt;
        return PaneRequest{UM_SENDTOIM, plat::text::fromUtf8(*text), 0};
    }
    return std::nullopt;
}

std::wstring OriginOf(const std::wstring& address) {
    std::wstring lower;
    for (wchar_t c : address) lower += (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
    std::size_t start = 0;
    std::wstring port;
    if (lower.rfind(L"http://", 0) == 0) {
        start = 7;
        port = L":80";
    } else if (lower.rfind(L"https://", 0) == 0) {
        start = 8;
        port = L":443";
    } else {
        return {};
    }
    const std::size_t end = lower.find_first_of(L"/?#", start);
    std::wstring authority = lower.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    // A user part names no other origin, but must not pass for the host.
    if (const std::size_t at = authority.rfind(L'@'); at != std::wstring::npos) authority.erase(0, at + 1);
    if (authority.empty() || authority[0] == L':') return {};
    // A colon inside brackets belongs to an IPv6 host: "[::1]" gets the default port, "[::1]:8080"
    // keeps its own.
    const std::size_t colon = authority.rfind(L':');
    const bool hasPort = colon != std::wstring::npos && authority.find(L']', colon) == std::wstring::npos;
    if (!hasPort) authority += port;
    return lower.substr(0, start) + authority;
}

// Two addresses without an origin do not match, even when their texts are equal.
bool SameOrigin(const std::wstring& a, const std::wstring& b) {
    const std::wstring origin = OriginOf(a);
    return !origin.empty() && origin == OriginOf(b);
}

}  // namespace qvbrowser
