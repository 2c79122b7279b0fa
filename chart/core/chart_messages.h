#pragma once
// The charts' messages: the ones the chart data objects post to their host
// window (receivers compare goods ids on their low 16 bits) and the K-line
// content's private messages, which its menus also offer as commands.

#include <cstdint>

// wParam 0 (pull) or 1 (push), or kMineTextArrived when only the
// information-mine text came (repaint, no reload); lParam (period << 16) |
// (goods id & 0xFFFF).
inline constexpr int UM_KDATACOMING = 45422;
inline constexpr std::uint32_t kMineTextArrived = 2;
// wParam of UM_KDATACOMING posted to the main data's host window when a
// pro-sticks transfer finished on its worker: the owner calls apply_Answer.
inline constexpr std::uint32_t kProSticksArrived = 3;

// Fund-flow, finance or rating data arrived: wParam the number of the
// request answered.
inline constexpr int UM_BREAKEVENDATACOMING = 45432;
// The minute dialog moves to another day: wParam the bar index relative to
// the first shown bar.
inline constexpr int UM_MINUTEDAYMOVE = 45479;

// The K-line content's private messages.
inline constexpr int UM_CHANGEBLOCKNUM = 45301;
inline constexpr int UM_CHANGETIMEUNIT = 45303;
inline constexpr int UM_CHANGEDIVIDTYPE = 45304;
// 45305 + period: the chart takes that period; the period menu's commands.
inline constexpr int UM_CHANGETIMEUNITRNG = 45305;
inline constexpr int UM_CHANGETIMEUNITRNGEND = 45320;
inline constexpr int UM_CHANGEIDXRNG = 45321;
inline constexpr int UM_CHANGEIDXRNGEND = 45370;
inline constexpr int UM_APPENDIDXRNG = 45371;
// The analysis panes (day bars only): control-stock and financial on or off,
// and the main block's organisation rating graph.
inline constexpr int UM_ANALYSISCONTROL = 45450;
inline constexpr int UM_ANALYSISFINANCIAL = 45451;
inline constexpr int UM_ORGRATING = 45452;
// Answers of the indicator menu's nodes (wParam y, lParam x in the host's
// client coordinates): the overlay commodity picker, the drawing tool bar.
inline constexpr int UM_OVERLAYPICKER = 45477;
inline constexpr int UM_DRAWTOOLBAR = 45478;
// The drawing tool group, as decimal text; asked, the current one.
inline constexpr int UM_DRAWTOOLGROUP = 45483;
// The indicator explanation pop-up hidden or shown; asked, "1" when shown.
inline constexpr int UM_EXPLAINDIALOG = 45449;
// The chart repainted at once and taken as a picture to save or share.
inline constexpr int UM_PHOTOGRAPH = 45484;
// The chart settings' automatic indicator group switching on or off.
inline constexpr int UM_AUTOCHANGEGROUP = 45485;
// The "机构筹码" indicator into the chart.
inline constexpr int UM_INSTITUTIONCHIPS = 45486;
