#pragma once
// A live-room request from the main terminal: "{key:value,key:value,...}"
// with the keys below; blanks around keys and values are dropped, and a key
// or value may stand in single or double quotes.

#include <string>
#include <string_view>

struct RoomRequest {
    std::wstring name;
    std::wstring username;
    std::wstring type;
    std::wstring permissions;
    std::wstring topicid;
    std::wstring param1;
    std::wstring param2;
    std::wstring param3;
    std::wstring param4;
};

constexpr std::size_t kMaxRoomRequestChars = 16 * 1024;

// False for a text that is not enclosed in braces, an item without ':', or
// a text longer than kMaxRoomRequestChars; unknown keys are ignored.
bool ParseRoomRequest(std::wstring_view text, RoomRequest& request);
