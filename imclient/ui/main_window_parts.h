#pragma once
// What the main window's source files share and no other file needs.
#include <cstdint>
#include <string>

#include "menu/menu.h"
#include "text/text.h"

using TalvorMenu = ::menu::CTalvorMenu;
using TalvorMenuItem = ::menu::CTalvorMenuItem;

namespace imui {

// The reconnect countdown's timer.
inline constexpr std::uintptr_t kCountdownTimer = 1;

// A chat-library text as wide text; empty for none.
inline std::wstring FromUtf8OrEmpty(const char* s) { return s ? plat::text::fromUtf8(s) : std::wstring(); }

}  // namespace imui
