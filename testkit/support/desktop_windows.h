#pragma once
// What the desktop's window manager made of the windows, asked of the X
// server itself: which window is active, how the windows are stacked,
// which window owns which, where they are and which show. For the desktop
// tests (desktop_session.h), whose programs' windows a window manager
// places, stacks and activates.
//
// Windows are X11 window ids of client windows (the ones the programs
// made; the window manager's frames around them are looked through).
//
// Threads: any one thread at a time.

#include <cstdint>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace testkit {

struct DesktopRect {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const DesktopRect&, const DesktopRect&) = default;
};

class DesktopWindows {
public:
    // Connects to the server of DISPLAY.
    DesktopWindows();
    ~DesktopWindows();
    DesktopWindows(const DesktopWindows&) = delete;
    DesktopWindows& operator=(const DesktopWindows&) = delete;

    bool connected() const { return c_ != nullptr; }
    // _NET_ACTIVE_WINDOW; 0 for none.
    std::uint32_t active();
    // The windows the window manager manages, bottom to top
    // (_NET_CLIENT_LIST_STACKING).
    std::vector<std::uint32_t> stacking();
    // True when `upper` is stacked over `lower` (both managed).
    bool above(std::uint32_t upper, std::uint32_t lower);
    // WM_TRANSIENT_FOR: the window that owns `w`; 0 for none.
    std::uint32_t owner(std::uint32_t w);
    // _NET_WM_PID.
    std::uint32_t process(std::uint32_t w);
    // _NET_WM_NAME (UTF-8), else WM_NAME.
    std::string title(std::uint32_t w);
    // The window shows (mapped, with its parents).
    bool viewable(std::uint32_t w);
    // Its place on the screen and its size, the frame left out.
    DesktopRect geometry(std::uint32_t w);
    // The names of its _NET_WM_STATE atoms.
    std::vector<std::string> states(std::uint32_t w);
    // The managed windows of the process that show.
    std::vector<std::uint32_t> shownWindowsOf(std::uint32_t pid);

private:
    std::uint32_t atom(const char* name);
    std::vector<std::uint32_t> cardinals(std::uint32_t w, const char* property, std::uint32_t type);
    std::string text(std::uint32_t w, std::uint32_t property, std::uint32_t type);

    xcb_connection_t* c_ = nullptr;
    std::uint32_t root_ = 0;
};

}  // namespace testkit
