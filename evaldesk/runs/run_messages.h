#pragma once
// Messages the selection, success-test and download workers post to their
// windows.

#include <cstdint>

#include "view_messages.h"

namespace evaldesk {

inline constexpr uint32_t UM_EXPLORATION_DONE = 1127;  // wParam 0 finished, 1 stopped
inline constexpr uint32_t UM_WORKER_PROGRESS = 1128;   // selection: wParam 1 one stock, 2 interrupted
inline constexpr uint32_t UM_TEST_STEP = 1134;         // success test, back-test: one stock done

}  // namespace evaldesk
