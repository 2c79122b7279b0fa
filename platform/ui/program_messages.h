#pragma once
// The window messages the programs post and send one another. Their
// numbers cross process boundaries, so each program and every library that
// speaks to another program uses these and no copies. Texts travel apart,
// by WM_COPYDATA from the expected peer only.

#include <cstdint>

// The notifier (qvpop) tells the main terminal its notice was clicked.
inline constexpr std::uint32_t UM_NEWSCLICKED = 32869;  // WM_APP + 101

// The browser program (Qv3W) and the windows that host it.
inline constexpr std::uint32_t QV_3WROOMRESTORE = 45529;
inline constexpr std::uint32_t QV_3WINITFANISH = 45602;  // wParam: the browser program's window
inline constexpr std::uint32_t QV_3WSETFOCUS = 45603;
inline constexpr std::uint32_t QV_3W9091 = 45604;
inline constexpr std::uint32_t UM_QV3WMSGCOMING = 45606;  // a browser page's request to the main view
inline constexpr std::uint32_t WM_3WLOADFANISH = 45607;
inline constexpr std::uint32_t WM_3WLOADFANISHFORIM = 45608;
inline constexpr std::uint32_t QV_3WCLOSEREQUEST = 45610;
inline constexpr std::uint32_t QV_3WLOADERROR = 45611;
inline constexpr std::uint32_t QV_3WENABLE_KEYBOARD = 45612;
inline constexpr std::uint32_t QV_3WCHECK_STATE = 45613;
inline constexpr std::uint32_t QV_3WMOVEWINDOW = 45615;  // x | y << 16, width | height << 16
inline constexpr std::uint32_t QV_3WLOGINERROR = 45616;
inline constexpr std::uint32_t QV_3WENABLE_FOCUS = 45617;
inline constexpr std::uint32_t QV_3WTITLECHANGED = 45618;
inline constexpr std::uint32_t QV_3WGETDATA = 45620;
inline constexpr std::uint32_t QV_3W_UICLOSE = 45626;
inline constexpr std::uint32_t QV_3W_SHOW_FORMULA_DLG = 45627;
inline constexpr std::uint32_t QV_3WFORMULA_REQUEST = 47100;

// The IM client (QirvoIMClient) and the main terminal.
inline constexpr std::uint32_t UM_IMREADY = 45700;
inline constexpr std::uint32_t UM_IMOPENBLOG = 45701;
inline constexpr std::uint32_t UM_IMACTIVATEMAIN = 45702;
inline constexpr std::uint32_t UM_IMOPENNEWS = 45703;
inline constexpr std::uint32_t UM_IMQUIT = 45704;
inline constexpr std::uint32_t UM_SENDTOIM = 45705;
inline constexpr std::uint32_t UM_IMOPENSTOCK = 45706;
inline constexpr std::uint32_t UM_IMSHOW = 45707;
inline constexpr std::uint32_t UM_IMSHARESTOCKS = 45708;
inline constexpr std::uint32_t UM_KICKEDOUT = 45709;
// The IM client's messages run from the first to the last of these.
inline constexpr std::uint32_t kImMessageFirst = UM_IMREADY;
inline constexpr std::uint32_t kImMessageLast = UM_KICKEDOUT;
