#pragma once
// The view's page menu: the content commands (menu 310), the page commands
// with the mode switch (menu 311) and the cuts and expansions (menu 312) in
// one pop-up. The view shows it for a right click on the page in the
// operation mode, and for a right click with Ctrl held in either mode, so
// that the viewing mode is left the same way.
//
// UI thread only.

#include "ui/menu.h"

namespace shell {

// The switch's text for the present mode: "切换为观看模式" while operating,
// "切换为操作模式" while viewing.
const wchar_t* SwitchModeText(bool operating);

// The menu for the present mode. The page-editing commands and the cuts
// act only in the operation mode: they are greyed while viewing.
plat::Menu PageMenu(bool operating);

}  // namespace shell
