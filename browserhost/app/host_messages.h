#pragma once
// The typed requests and texts of the browser host. Its window messages are
// the ones all programs share (ui/program_messages.h).

#include <cstdint>

#include "ui/program_messages.h"

namespace browserhost {

// Numbers of the browser program's range that the main window takes and does
// nothing with.
inline constexpr std::uint32_t kQuietMessage = 45605;
inline constexpr std::uint32_t kQuietMessagesFirst = 45621;
inline constexpr std::uint32_t kQuietMessagesLast = 45625;

// Typed text requests to the main window.
inline constexpr int kRequestOpenUrl = 0;
inline constexpr int kRequestPopupPage = 16;
inline constexpr int kRequestRoom = 17;
inline constexpr int kRequestFloatingPage = 19;

// The dialog caption of script dialogs and the login error box.
inline constexpr wchar_t kDialogCaption[] = L"新Zerl";

}  // namespace browserhost
