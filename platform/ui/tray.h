#pragma once
// The notification-area icon with its balloon. Mouse actions on the icon
// reach the owner window as `callbackMessage` with wparam = the icon's id
// and lparam = WM_LBUTTONUP, WM_LBUTTONDBLCLK or WM_RBUTTONUP (the
// Shell_NotifyIcon convention); a click on the balloon as
// NIN_BALLOONUSERCLICK.

#include <cstdint>
#include <memory>
#include <string>

#include "image.h"
#include "types.h"

namespace plat {

inline constexpr std::uint32_t NIN_BALLOONUSERCLICK = 0x0405;
inline constexpr std::uint32_t NIIF_NONE = 0x0;
inline constexpr std::uint32_t NIIF_INFO = 0x1;
inline constexpr std::uint32_t NIIF_WARNING = 0x2;
inline constexpr std::uint32_t NIIF_ERROR = 0x3;

class TrayIcon {
public:
    TrayIcon();
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    bool add(Handle owner, std::uint32_t callbackMessage, int id, const Image& icon, const std::wstring& tip);
    void setIcon(const Image& icon);
    void setTip(const std::wstring& tip);
    std::wstring tip() const;
    bool showBalloon(const std::wstring& title, const std::wstring& text, int timeoutMs, std::uint32_t iconKind = NIIF_INFO);
    void remove();
    bool isAdded() const;
    // Whether the desktop shows tray icons at all.
    static bool isAvailable();

    // Delivers a mouse action as the icon would (automation and tests).
    void simulate(std::uint32_t mouseMessage);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace plat
