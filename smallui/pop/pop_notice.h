#pragma once
// The notice the pop-up notifier shows and the reading of its one
// command-line argument, a JSON object:
//   {"hwnd": <window handle>, "id": n, "title": "...", "text": "...",
//    "url": "...", "time": n}
// Every member is required. The handle is the window that hears of a click
// (decimal, as handles print); texts are in the narrow system code page
// (GBK), as the main program writes them.

#include <cstdint>
#include <optional>
#include <string>

#include "ui/types.h"

namespace qvpop {

// The record the main program's news pop-up keeps its notices in: texts of
// at most 127, 511 and 255 UTF-16 units with their terminators.
struct PopNotice {
    std::int32_t id = 0;
    char16_t title[128] = {};
    char16_t text[512] = {};
    char16_t url[256] = {};
    std::int32_t time = 0;
};
static_assert(sizeof(PopNotice) == 1800, "the notice keeps its layout");

struct PopArguments {
    plat::Handle target = 0;
    PopNotice notice;
};

// Null when the text is no JSON object or array, or a member is missing.
// Longer texts are cut, never inside a character.
std::optional<PopArguments> readPopArguments(const std::string& json);

std::wstring noticeText(const char16_t* field);

}  // namespace qvpop
