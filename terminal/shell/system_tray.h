#pragma once
// QvSystemTray: the main program's icon in the notification area and its
// menu. A double click runs the default item (hide while the frame shows,
// show while it is hidden); the right button opens the menu, whose choice
// goes to the frame as a command.
//
// UI thread only.

#include <functional>
#include <string>

#include "ui/menu.h"
#include "ui/tray.h"
#include "ui/window.h"

namespace shell {

class QvSystemTray : public plat::Window {
public:
    static constexpr int kIconId = 351;

    // The checked and enabled states of the menu, asked when it opens.
    struct MenuState {
        bool frameVisible = true;
        bool autoLogin = false;
        bool news = false;
        bool exitToHide = false;
    };
    // Menu 351 with its states; with the editions, their submenu
    // "专版选择" at position 5 when the edition table has any.
    static plat::Menu BuildMenu(const MenuState& state, bool withEditions = false);
    // Appends the submenu of the edition table (commands 32855 + index,
    // given to the table; the current edition checked); false when the
    // table is empty.
    static bool AppendEditionMenu(plat::Menu& menu);

    QvSystemTray();
    ~QvSystemTray() override;

    // Adds the icon for the frame, with its tip, and shows the balloon.
    // False when the desktop has no notification area or refused the icon.
    bool Create(plat::Window* frame, const plat::Image& icon, const std::wstring& tip, const std::wstring& balloon,
                const std::wstring& balloonTitle, std::function<MenuState()> state);
    void RemoveIcon();
    bool HasIcon() const { return icon_.isAdded(); }
    // The command a double click runs: by id, or by position of the menu.
    void SetMenuDefaultItem(int item, bool byPosition);
    int DefaultCommand() const;
    // Delivers an icon action as the desktop would (automation and tests).
    void Simulate(std::uint32_t mouseMessage) { icon_.simulate(mouseMessage); }

    plat::LResult handleMessage(plat::Message& m) override;

private:
    plat::TrayIcon icon_;
    plat::Window* frame_ = nullptr;
    std::function<MenuState()> state_;
    int defaultItem_ = 1;
    bool defaultByPosition_ = true;
};

}  // namespace shell
