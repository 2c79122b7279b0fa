#pragma once
// The typed requests and texts of the browser host. Its window messages are
// the ones all programs share (ui/program_messages.h).

#include "ui/program_messages.h"

namespace browserhost {

// Typed text requests to the main window.
inline constexpr int kRequestOpenUrl = 0;
inline constexpr int kRequestPopupPage = 16;
inline constexpr int kRequestRoom = 17;
inline constexpr int kRequestFloatingPage = 19;

// The dialog caption of script dialogs and the login error box.
inline constexpr wchar_t kDialogCaption[] = L"新Zerl";

}  // namespace browserhost
