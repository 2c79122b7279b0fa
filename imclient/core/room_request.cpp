/*
 * Reads a brace-enclosed list of key and value pairs into a request. The text is cut at commas,
 * each item at its first colon, and both halves are trimmed before the key is looked up in a table
 * that ties it to a member. A new key needs a member, a table row and a larger array size.
 */
#include "core/room_request.h"

#include <array>

namespace {

struct Field {
    std::wstring_view key;
    std::wstring RoomRequest::*member;
};
constexpr std::array<Field, 9> kFields{{
    {L"name", &RoomRequest::name},
    {L"username", &RoomRequest::username},
    {L"type", &RoomRequest::type},
    {L"permissions", &RoomRequest::permissions},
    {L"topicid", &RoomRequest::topicid},
    {L"param1", &RoomRequest::param1},
    {L"param2", &RoomRequest::param2},
    {L"param3", &RoomRequest::param3},
    {L"param4", &RoomRequest::param4},
}};

std::wstring_view trim(std::wstring_view s) {
    const auto blank = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    // Takes off one matching pair of quotes after the blanks, so blanks inside the quotes stay.
    // The size test keeps a lone quote from counting as its own partner.
    if (s.size() >= 2 && (s.front() == L'"' || s.front() == L'\'') && s.back() == s.front())
        s = s.substr(1, s.size() - 2);
    return s;
}

}  // namespace

bool ParseRoomRequest(std::wstring_view text, RoomRequest& request) {
    if (text.size() > kMaxRoomRequestChars) return false;
    std::wstring_view body = text;
    while (!body.empty() && (body.front() == L' ' || body.front() == L'\t')) body.remove_prefix(1);
    while (!body.empty() && (body.back() == L' ' || body.back() == L'\t')) body.remove_suffix(1);
    if (body.size() < 2 || body.front() != L'{' || body.back() != L'}') return false;
    body = body.substr(1, body.size() - 2);
    // Filled apart from `request`, which therefore stays untouched when a later item fails.
    // Members whose key does not occur stay empty.
    RoomRequest parsed;
    std::size_t start = 0;
    while (start <= body.size()) {
        std::size_t end = body.find(L',', start);
        if (end == std::wstring_view::npos) end = body.size();
        const std::wstring_view item = body.substr(start, end - start);
        start = end + 1;
        // Empty items are skipped, so "{}" and a trailing comma are accepted.
        if (trim(item).empty()) {
            if (end == body.size()) break;
            continue;
        }
        // Only the first colon divides, so "param1:a:b" gives the value "a:b".
        const std::size_t colon = item.find(L':');
        if (colon == std::wstring_view::npos) return false;
        const std::wstring_view key = trim(item.substr(0, colon));
        // Keys must match exactly, letter case included; when a key is repeated, the last value
        // wins.
        for (const Field& f : kFields)
            if (key == f.key) parsed.*f.member = std::wstring(trim(item.substr(colon + 1)));
        if (end == body.size()) break;
    }
    request = std::move(parsed);
    return true;
}
