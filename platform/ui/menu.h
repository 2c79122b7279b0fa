#pragma once
// Pop-up menus. `track` shows the menu at a screen point and returns the
// command the user chose (0 when the menu was dismissed), as TrackPopupMenu
// with TPM_RETURNCMD; with an owner and without TPM_RETURNCMD the choice is
// posted to the owner as WM_COMMAND instead.
//
// Tests (and automation) answer menus through setMenuAnswerer.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "types.h"

namespace plat {

inline constexpr std::uint32_t MF_STRING = 0x0;
inline constexpr std::uint32_t MF_GRAYED = 0x1;
inline constexpr std::uint32_t MF_DISABLED = 0x2;
inline constexpr std::uint32_t MF_CHECKED = 0x8;
inline constexpr std::uint32_t MF_POPUP = 0x10;
inline constexpr std::uint32_t MF_SEPARATOR = 0x800;
inline constexpr std::uint32_t TPM_RETURNCMD = 0x100;

class Menu {
public:
    struct Item {
        int id = 0;
        std::wstring text;
        std::uint32_t flags = 0;
        std::shared_ptr<Menu> submenu;
    };

    void appendItem(int id, const std::wstring& text, std::uint32_t flags = MF_STRING);
    void appendSeparator();
    void appendSubmenu(const std::wstring& text, Menu submenu);
    bool checkItem(int id, bool checked);  // searches submenus too
    bool enableItem(int id, bool enabled);
    const std::vector<Item>& items() const { return items_; }
    const Item* find(int id) const;
    bool empty() const { return items_.empty(); }

    int track(Point screen, Handle owner = 0, std::uint32_t flags = TPM_RETURNCMD) const;

private:
    std::vector<Item> items_;
};

// Replaces the interactive menu: gets the menu and the point, returns the
// chosen command (0 = dismissed). An empty function restores the real menu.
void setMenuAnswerer(std::function<int(const Menu&, Point)> answerer);

}  // namespace plat
