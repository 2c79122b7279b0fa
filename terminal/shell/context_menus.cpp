/*
 * Keeps pop-up menus in one process-wide map from name to menu; RegisterProgramMenus puts the edit
 * menu in, and Find looks entries up.
 */
#include "context_menus.h"

namespace shell {

namespace {
// The standard edit commands.
constexpr int kEditCut = 57635;
constexpr int kEditCopy = 57634;
constexpr int kEditPaste = 57637;
}  // namespace

ContextMenus& ContextMenus::Instance() {
    static ContextMenus menus;
    return menus;
}

void ContextMenus::Add(const std::wstring& name, plat::Menu menu) { menus_[name] = std::move(menu); }

// The caller gets a copy of the map's entry; an unknown name gives nullopt and adds nothing to the
// map.
std::optional<plat::Menu> ContextMenus::Find(const std::wstring& name) const {
    const auto it = menus_.find(name);
    if (it == menus_.end()) return std::nullopt;
    return it->second;
}

plat::Menu ContextMenus::EditMenu() {
    plat::Menu menu;
    menu.appendItem(kEditCut, L"剪切(&T)\tCtrl+X");
    menu.appendItem(kEditCopy, L"复制(&C)\tCtrl+C");
    menu.appendItem(kEditPaste, L"粘贴(&P)\tCtrl+V");
    return menu;
}

void ContextMenus::RegisterProgramMenus() { Add(L"编辑", EditMenu()); }

}  // namespace shell
