#pragma once
// Messages the chart data objects post to their host window. Receivers
// compare goods ids on their low 16 bits.

#include <cstdint>

// wParam 0 (pull) or 1 (push), or kMineTextArrived when only the
// information-mine text came (repaint, no reload); lParam (period << 16) |
// (goods id & 0xFFFF).
inline constexpr std::uint32_t UM_KDATACOMING = 45422;
inline constexpr std::uint32_t kMineTextArrived = 2;
// wParam of UM_KDATACOMING posted to the main data's host window when a
// pro-sticks transfer finished on its worker: the owner calls apply_Answer.
inline constexpr std::uint32_t kProSticksArrived = 3;
