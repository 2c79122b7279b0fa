#pragma once
// The skinned pop-up menu: a tree of panels, one translucent pop-up window
// per open level, each holding items that may carry a sub-menu panel.
// TrackPopupMenu shows the menu at a screen point and blocks in its own
// loop until an item is chosen (its command) or the menu is dismissed
// (-1); at its end the panel tree is destroyed, so every showing starts
// with Create and a fresh set of items.
//
// While the menu tracks, its root window holds the mouse capture and the
// keyboard focus, so every click and key of the program reaches the
// menu's filter first.
//
// Threads: UI thread only. Only one menu tracks at a time.

#include <memory>
#include <string>
#include <vector>

#include "menu/pic_box.h"
#include "menu/win32_base.h"
#include "signals.h"

namespace menu {

class CTalvorMenu;
class CTalvorMenuPanel;

inline constexpr int kItemHeight = 22;
inline constexpr int kSeparatorHeight = 3;
inline constexpr int kIconColumn = 25;

class CTalvorMenuItem {
public:
    ~CTalvorMenuItem();
    void SetItem(int command, const std::wstring& text, const std::wstring& iconId);
    // Places the icon in the item's rectangle.
    void Layout();
    void Draw(plat::Canvas* g) const;
    // The text as shown, with "(" shortcut ")" when there is one.
    std::wstring DisplayText() const;
    bool Selectable() const { return visible && enabled && !separator; }

    wchar_t shortcut = 0;
    plat::Rect rect;
    std::wstring text;
    int command = 0;
    bool hot = false;
    bool enabled = true;
    bool visible = true;
    bool checked = false;
    CLocalPicBox icon;
    std::unique_ptr<CTalvorMenuPanel> subMenu;
    CTalvorMenuPanel* ownerPanel = nullptr;
    int separator = 0;
};

class CTalvorMenuPanel : public CWin32BaseDlg, public ui::CEventObject {
public:
    CTalvorMenuPanel(plat::Window* owner, CTalvorMenuPanel* parentPanel);
    ~CTalvorMenuPanel() override;

    void ApplySkin(int depth, const std::vector<std::wstring>& keys);
    void Measure();
    void FitOnScreen();
    void OnCreated() override;
    void Redraw() override;
    void Close() override;
    bool FilterMessage(plat::Message& m) override;
    plat::LResult OnKeyDown(plat::Message& m) override;
    plat::LResult WindowProc(plat::Message& m) override;
    int HandleKey(int vk);
    bool IsOpen() const { return HasWindow(); }

    void SetHot(CTalvorMenuItem* item, bool on);
    // Opens the panel at a screen point; `modal` runs the menu's loop.
    void Open(plat::Window* owner, bool modal, int x, int y);
    void CloseTree();
    // The item at a screen point in this panel or its open sub-menus.
    CTalvorMenuItem* HitTest(plat::Point screen);
    // The panel that takes the keys.
    CTalvorMenuPanel* FindKeyboardPanel();
    void RunModal();
    void EndMenu();
    CTalvorMenuPanel* Root();
    // Clears the keyboard flag of this panel and its open sub-menus.
    void ClearKeyboard();
    // Screen rectangle of the panel's window (empty when closed).
    plat::Rect ScreenRect() const;

    CTalvorMenuPanel* parentPanel;
    CTalvorMenuItem* hotItem = nullptr;
    std::vector<std::unique_ptr<CTalvorMenuItem>> items;
    std::vector<std::wstring> skinKeys;
    int width = 0, height = 0, x = 0, y = 0;
    int fitWidth = 0, fitHeight = 0;
    int frameEdge = 0;
    int depth = -1;
    CLocalPicBox frameTL, frameTR, frameBL, frameBR, frameL, frameR, frameT, frameB, frameC;
    bool cursorSet = false;
    plat::Point lastMouse{-100000, -100000};
    int keyboard = 0;
    int result = -1;
    CTalvorMenu* owningMenu = nullptr;

private:
    // Handles a mouse message of the loop at a screen point.
    bool FilterMouse(std::uint32_t id, plat::Point screen);
    void SelectStep(int direction);
};

class CTalvorMenu : public ui::CEventObject {
public:
    CTalvorMenu();
    ~CTalvorMenu() override;

    // Prepares a new root panel for `owner`; always 1.
    int Create(plat::Window* owner);
    // Appends an item to the root panel, or to the parent item's sub-menu
    // (made on first use). A separator gets only the separator flag.
    static CTalvorMenuItem* AppendItem(CTalvorMenuItem* parentItem, CTalvorMenu& menu, int command,
                                       const std::wstring& text, bool separator = false);
    CTalvorMenuItem* AppendItem(CTalvorMenuItem* parentItem, int command, const std::wstring& text,
                                bool separator = false) {
        return AppendItem(parentItem, *this, command, text, separator);
    }
    // Shows the menu at a screen point; the chosen command or -1.
    int TrackPopupMenu(int x, int y);
    void DestroyPanelTree();
    CTalvorMenuPanel* RootPanel() const { return rootPanel.get(); }
    // The menu whose loop runs, null otherwise.
    static CTalvorMenu* Current();

    int tracking = 0;
    plat::Window* owner = nullptr;
    std::unique_ptr<CTalvorMenuPanel> rootPanel;
    std::vector<std::wstring> skinKeys{L"MenuTopLeft", L"MenuBottomLeft", L"MenuTopRight", L"MenuBottomRight",
                                       L"MenuLeft",    L"MenuRight",      L"MenuTop",      L"MenuBottom",
                                       L""};
};

}  // namespace menu
