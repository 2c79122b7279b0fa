#pragma once
// Pop-up menus. `track` shows the menu at a screen point and returns the
// command the user chose (0 when the menu was dismissed), as TrackPopupMenu
// with TPM_RETURNCMD; with an owner and without TPM_RETURNCMD the choice is
// posted to the owner as WM_COMMAND instead.
//
// Owner-drawn items (MF_OWNERDRAW) are measured and painted by the menu's
// owner-draw object, as WM_MEASUREITEM and WM_DRAWITEM ask their window:
// the size it gives is the item's (the menu is as wide as its widest item),
// and it paints the whole item rectangle for each state. A borderless menu
// has no frame or margin: its items fill the whole menu window.
//
// Tests (and automation) answer menus through setMenuAnswerer, or see and
// click the menu that is open (openMenu, playOpenMenuMouse).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "message_ids.h"
#include "types.h"

namespace plat {

inline constexpr std::uint32_t MF_STRING = 0x0;
inline constexpr std::uint32_t MF_GRAYED = 0x1;
inline constexpr std::uint32_t MF_DISABLED = 0x2;
inline constexpr std::uint32_t MF_CHECKED = 0x8;
inline constexpr std::uint32_t MF_POPUP = 0x10;
inline constexpr std::uint32_t MF_OWNERDRAW = 0x100;
inline constexpr std::uint32_t MF_SEPARATOR = 0x800;
inline constexpr std::uint32_t TPM_RETURNCMD = 0x100;

class Canvas;
class Image;

struct MenuMeasureItem {
    int id = 0;
    const std::wstring* text = nullptr;  // the item's text
    int itemWidth = 0;
    int itemHeight = 0;
};

struct MenuDrawItem {
    Canvas* dc = nullptr;  // draws on the item only
    Rect rcItem;           // in dc's coordinates
    unsigned itemState = 0;
    int id = 0;
    const std::wstring* text = nullptr;
};

// Measures and paints a menu's owner-drawn items. Called on the UI thread
// while the menu is shown; the object must outlive `Menu::track`.
class MenuOwnerDraw {
public:
    virtual void measureItem(MenuMeasureItem& item) = 0;
    virtual void drawItem(const MenuDrawItem& item) = 0;

protected:
    ~MenuOwnerDraw() = default;
};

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

    // Who measures and paints the MF_OWNERDRAW items (not owned; null: they
    // show as plain items), and whether the menu has no frame.
    void setOwnerDraw(MenuOwnerDraw* ownerDraw, bool borderless) {
        ownerDraw_ = ownerDraw;
        borderless_ = borderless;
    }

private:
    std::vector<Item> items_;
    MenuOwnerDraw* ownerDraw_ = nullptr;
    bool borderless_ = false;
};

// The pop-up menu shown now (the innermost one), as the user sees it: its
// picture, its rectangle on the screen and its items' rectangles in menu
// coordinates, in item order. None when no menu of `Menu::track` is open.
struct OpenMenu {
    std::shared_ptr<Image> picture;
    Rect screen;
    std::vector<Rect> itemRects;
};
std::optional<OpenMenu> openMenu();
// Plays a mouse move or left click (WM_MOUSEMOVE, WM_LBUTTONDOWN) at a
// point of the open menu; false when none is open.
bool playOpenMenuMouse(std::uint32_t message, Point menuPoint);

// Replaces the interactive menu: gets the menu and the point, returns the
// chosen command (0 = dismissed). An empty function restores the real menu.
void setMenuAnswerer(std::function<int(const Menu&, Point)> answerer);

}  // namespace plat
