/*
 * Builds the tray menu from a fixed table and turns mouse notifications from the icon into
 * commands for the frame. Create makes a tiny window whose handle receives those notifications,
 * and handleMessage answers them using the frame and state callback stored by Create. The right
 * button builds the menu afresh, so its ticks and greyed items follow the current state; a double
 * click posts whatever DefaultCommand returns.
 */
#include "system_tray.h"

#include <algorithm>

#include "qvutility.h"
#include "shell_ids.h"
#include "specifically_edition.h"
#include "ui/message_ids.h"

namespace shell {

namespace {

// Menu 351; id 0 is a separator.
struct TrayItem {
    int id;
    const wchar_t* text;
};
// The order matters beyond looks: a position given to SetMenuDefaultItem counts these rows,
// separators included, and kEditionMenuPosition indexes them too.
constexpr TrayItem kTrayMenu[] = {
    {ID_SHOWMAIN, L"显示主窗口"},     {ID_HIDEMAIN, L"隐藏主窗口 (Alt+Z)"},
    {ID_ONLINEFRIENDS, L"在线股友"},  {ID_MYSTOCKS, L"我的自选股"},
    {ID_SHARESTOCKS, L"自选股共享"},  {0, nullptr},
    {ID_AUTOLOGIN, L"自动登录"},      {ID_NEWSOPTION, L"显示重要新闻通知"},
    {ID_EXITTOHIDE, L"关闭按钮隐藏到托盘"}, {0, nullptr},
    {ID_HELP, L"帮助"},               {ID_QUIT, L"退出"},
};

// Row 5 is the first separator, so the submenu lands just above it, after 自选股共享.
constexpr std::size_t kEditionMenuPosition = 5;

}  // namespace

bool QvSystemTray::AppendEditionMenu(plat::Menu& menu) {
    SpecificallyEdition& table = SpecificallyEdition::GetInstance();
    if (table.GetCount() == 0) return false;
    plat::Menu editions;
    // Ids stop at ID_EDITION_LAST; editions beyond that range get neither a menu item nor a
    // command id here.
    const int count = std::min(table.GetCount(), ID_EDITION_LAST - ID_EDITION_FIRST + 1);
    for (int i = 0; i < count; ++i) {
        const std::string title = table.GetTitle(i);
        table.SetCommandId(i, ID_EDITION_FIRST + i);
        editions.appendItem(ID_EDITION_FIRST + i, string2wstring(title),
                            plat::MF_STRING | (title == table.GetCurrent() ? plat::MF_CHECKED : 0));
    }
    menu.appendSubmenu(L"专版选择", std::move(editions));
    return true;
}

plat::Menu QvSystemTray::BuildMenu(const MenuState& state, bool withEditions) {
    plat::Menu menu;
    for (const TrayItem& item : kTrayMenu) {
        // Comparing addresses finds the row only because item is a reference into kTrayMenu; a
        // copy would never match.
        if (withEditions && &item == &kTrayMenu[kEditionMenuPosition]) AppendEditionMenu(menu);
        if (item.id == 0) {
            menu.appendSeparator();
            continue;
        }
        std::uint32_t flags = plat::MF_STRING;
        const bool disabled = (item.id == ID_SHOWMAIN && state.frameVisible) || (item.id == ID_HIDEMAIN && !state.frameVisible);
        if (disabled) flags |= plat::MF_GRAYED;
        const bool checked = (item.id == ID_AUTOLOGIN && state.autoLogin) || (item.id == ID_NEWSOPTION && state.news) ||
                             (item.id == ID_EXITTOHIDE && state.exitToHide);
        if (checked) flags |= plat::MF_CHECKED;
        menu.appendItem(item.id, item.text, flags);
    }
    return menu;
}

QvSystemTray::QvSystemTray() = default;

QvSystemTray::~QvSystemTray() {
    // The icon was added with this window's handle, so it goes while the window still exists.
    RemoveIcon();
    destroy();
}

bool QvSystemTray::Create(plat::Window* frame, const plat::Image& icon, const std::wstring& tip,
                          const std::wstring& balloon, const std::wstring& balloonTitle, std::function<MenuState()> state) {
    frame_ = frame;
    state_ = std::move(state);
    // A repeated call keeps the existing window and goes straight on to adding the icon.
    if (!exists() && !create(nullptr, plat::Rect{0, 0, 1, 1}, plat::ws::Tool | plat::ws::Frameless)) return false;
    // The tip holds at most 127 characters, the balloon 255 and its title 63.
    if (!icon_.add(handle(), UM_TRAYNOTIFY, kIconId, icon, tip.substr(0, 127))) return false;
    // Desktops without balloon messages keep the icon alone.
    if (!balloon.empty()) icon_.showBalloon(balloonTitle.substr(0, 63), balloon.substr(0, 255), 20000, plat::NIIF_WARNING);
    return true;
}

void QvSystemTray::RemoveIcon() {
    if (icon_.isAdded()) icon_.remove();
}

void QvSystemTray::SetMenuDefaultItem(int item, bool byPosition) {
    defaultItem_ = item;
    defaultByPosition_ = byPosition;
}

int QvSystemTray::DefaultCommand() const {
    if (!defaultByPosition_) return defaultItem_;
    // Built without the editions, so positions match the rows of kTrayMenu: the initial default,
    // position 1, gives ID_HIDEMAIN. A position outside the menu gives 0.
    const plat::Menu menu = BuildMenu({});
    const auto& items = menu.items();
    return defaultItem_ >= 0 && defaultItem_ < static_cast<int>(items.size()) ? items[defaultItem_].id : 0;
}

plat::LResult QvSystemTray::handleMessage(plat::Message& m) {
    if (m.id == UM_TRAYNOTIFY) {
        if (m.wparam != static_cast<plat::WParam>(kIconId) || !frame_) return 0;
        if (m.lparam == plat::WM_RBUTTONUP) {
            const plat::Menu menu = BuildMenu(state_ ? state_() : MenuState{}, true);
            frame_->bringToFront();
            // Without TPM_RETURNCMD the choice reaches the frame as a command.
            menu.track(plat::Window::cursorPos(), frame_->handle(), 0);
        } else if (m.lparam == plat::WM_LBUTTONDBLCLK) {
            frame_->bringToFront();
            // A command of 0 posts nothing. Posting lets this handler return before the frame acts
            // on the command.
            if (const int command = DefaultCommand())
                plat::post(frame_->handle(), plat::WM_COMMAND, plat::makeCommandWParam(command, 0), 0);
        }
        return 0;
    }
    return Window::handleMessage(m);
}

}  // namespace shell
