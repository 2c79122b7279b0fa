#pragma once
// The program's named pop-up menus: contents and panes ask for a shared
// menu by name instead of building their own. The application registers
// the edit menu (119) as "编辑" when it starts.
//
// UI thread only.

#include <map>
#include <optional>
#include <string>

#include "ui/menu.h"

namespace shell {

class ContextMenus {
public:
    static ContextMenus& Instance();
    // Registers (or replaces) a menu under a name.
    void Add(const std::wstring& name, plat::Menu menu);
    // The menu of that name; nothing when none was registered.
    std::optional<plat::Menu> Find(const std::wstring& name) const;
    // The edit menu 119: cut, copy, paste.
    static plat::Menu EditMenu();
    // Registers the program's own menus ("编辑").
    void RegisterProgramMenus();

private:
    std::map<std::wstring, plat::Menu> menus_;
};

}  // namespace shell
