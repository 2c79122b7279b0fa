#pragma once
// The keyboard and mouse-button state (GetKeyState): true while the key is
// held. Shift, Ctrl, Alt and the mouse buttons are asked of the window
// system; other keys are known from the key messages this process saw.
//
// Threads: UI thread only.

namespace plat {

bool isKeyDown(int vk);

inline constexpr int VK_LBUTTON = 0x01;
inline constexpr int VK_RBUTTON = 0x02;
inline constexpr int VK_MBUTTON = 0x04;

}  // namespace plat
