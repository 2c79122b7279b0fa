#pragma once
// Messages the trading windows post to themselves when a result kind
// arrives on the request thread, and the hook through which tests answer
// the module's modal dialogs.

#include <cstdint>
#include <functional>

#include "platform/ui/message_ids.h"

namespace plat {
class Dialog;
}

inline constexpr std::uint32_t UM_LOGIN_RESULT = plat::WM_USER + 100;     // 1124
inline constexpr std::uint32_t UM_SPOT_RESULT = plat::WM_USER + 101;      // 1125
inline constexpr std::uint32_t UM_PASSWORD_RESULT = plat::WM_USER + 105;  // 1129

namespace spot {
// Called with every modal dialog of the module once it is initialised;
// tests fill and press it from here. Null in the programs.
void setModalShownHook(std::function<void(plat::Dialog&)> hook);
void modalShown(plat::Dialog& dialog);
}  // namespace spot
