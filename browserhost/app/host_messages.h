#pragma once
// The message numbers the browser host shares with the programs that start
// it, and the ones its own windows pass among themselves.

#include <cstdint>

namespace browserhost {

inline constexpr std::uint32_t QV_3WINITFANISH = 45602;
inline constexpr std::uint32_t QV_3WSETFOCUS = 45603;
inline constexpr std::uint32_t QV_3W9091 = 45604;
inline constexpr std::uint32_t WM_3WLOADFANISH = 45607;
inline constexpr std::uint32_t WM_3WLOADFANISHFORIM = 45608;
inline constexpr std::uint32_t QV_3WCLOSEREQUEST = 45610;
inline constexpr std::uint32_t QV_3WLOADERROR = 45611;
inline constexpr std::uint32_t QV_3WENABLE_KEYBOARD = 45612;
inline constexpr std::uint32_t QV_3WCHECK_STATE = 45613;
inline constexpr std::uint32_t QV_3WMOVEWINDOW = 45615;
inline constexpr std::uint32_t QV_3WLOGINERROR = 45616;
inline constexpr std::uint32_t QV_3WENABLE_FOCUS = 45617;
inline constexpr std::uint32_t QV_3WTITLECHANGED = 45618;
inline constexpr std::uint32_t QV_3WGETDATA = 45620;
inline constexpr std::uint32_t QV_3W_UICLOSE = 45626;
inline constexpr std::uint32_t QV_3W_SHOW_FORMULA_DLG = 45627;
inline constexpr std::uint32_t QV_3WROOMRESTORE = 45529;
inline constexpr std::uint32_t QV_3WFORMULA_REQUEST = 47100;

// Typed text requests to the main window.
inline constexpr int kRequestOpenUrl = 0;
inline constexpr int kRequestPopupPage = 16;
inline constexpr int kRequestRoom = 17;
inline constexpr int kRequestFloatingPage = 19;

// The dialog caption of script dialogs and the login error box.
inline constexpr wchar_t kDialogCaption[] = L"新Zerl";

}  // namespace browserhost
