#pragma once
// Messages the minute data posts to its host window.

#include <cstdint>

// New minutes announced. wParam 0x10000 when the signal's row argument was
// positive (fetch_Data mode = wParam >> 16), else 0; lParam
// (period & 0xFFFF) << 16 | (goods id & 0xFFFF).
inline constexpr int UM_TIMEDATACOMING = 45423;
// A market began a new trading day: clear and fetch again. wParam 1.
inline constexpr int UM_TIMECLEARCOMING = 45431;
