#pragma once
// The menu bar and keyboard accelerators of the main window when it stands
// alone (no parent program): "文件" with quit (105) and "帮助" with the about
// box (104); Alt+"?" and Alt+"/" open the about box too.
//
// Threads: the UI thread.

#include "ui/menu.h"

namespace plat {
class Window;
}

namespace browserhost {

inline constexpr int kCommandAbout = 104;
inline constexpr int kCommandExit = 105;

// The menu bar's menus, each a popup item with its commands.
plat::Menu mainMenuBar();

// The command of an accelerator key (the character typed, with Alt held or
// not), 0 when the key is none.
int acceleratorCommand(wchar_t character, bool alt);

// Puts the menu bar on the window and its accelerators in force; a chosen
// command reaches the window as WM_COMMAND. Returns the bar's height, which
// the window keeps clear above its page.
int installMainMenu(plat::Window& window);

// Stretches the menu bar over the window's width after a size change.
void resizeMainMenu(plat::Window& window);

}  // namespace browserhost
