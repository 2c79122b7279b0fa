#pragma once
// Messages between the programs of the system.
//
// Every program with an Application serves one local socket in the per-user
// runtime folder, named after its process id. A Handle names its process,
// so `post`, `send`, `sendTimeout` and `copyData` of message.h reach windows
// of other programs through these sockets; this header adds the requests
// that act on another program's window and the single-instance helper.
//
// Security: the runtime folder is private to the user (mode 0700) and both
// ends check the peer's uid (SO_PEERCRED); a connection from another user
// is closed unread. A copy-data record whose sender handle does not name the
// connecting process is refused.
//
// Across processes only numbers travel: a pointer in wparam or lparam means
// nothing on the other side. A cross-process `post` returns true once the
// other program's socket took the message; it is handled there later, in
// the order posted from this process.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "message.h"
#include "types.h"

namespace plat::ipc {

// The socket of the program with this process id.
std::filesystem::path socketPath(std::uint32_t pid);

// Requests to a window of this or another program. False when it could
// not be reached or the window does not exist.
bool raiseWindow(Handle h);  // restore when minimised, show, raise, activate
bool hideWindow(Handle h);
bool closeWindow(Handle h);  // posts WM_CLOSE
// Hides a window and then closes it, as the two above, without waiting for
// its program to carry them out: for a window whose going nothing waits for.
// False when the requests could not be sent.
bool dismissWindow(Handle h);

// Questions about a window of this or another program. The parent of a
// top-level window, an unknown window or one that could not be reached is
// 0; the class name of such a window is empty (see Window::className).
Handle parentWindow(Handle h);
std::wstring windowClassName(Handle h);
std::wstring windowText(Handle h);  // the caption (GetWindowText)
// The window system's id of the top-level window that holds `h` (an X11
// window), for tying a window of this program to it; 0 where the window
// system has no such ids or the window could not be reached.
std::uint64_t nativeWindowId(Handle h);

// A window of this program that shows itself over a window of another
// (its holder) follows it: after `watchWindow(holder, watcher)` the holder's
// program posts WM_WATCHEDWINDOW to `watcher` at once and whenever the holder
// moves or changes size on the screen (its own or its top-level window's
// move counts), is shown or hidden, or its top-level window is raised,
// activated or deactivated; and once with `gone` when the holder is
// destroyed. The watcher
// must be a window of the asking program. False when the holder could not
// be reached.
inline constexpr std::uint32_t WM_WATCHEDWINDOW = 0x03FE;
struct WatchedWindowState {
    Rect rect;  // the holder's screen rectangle
    bool visible = false;
    bool raised = false;  // its top-level window came to the front
    bool active = false;  // its top-level window is shown and holds the focus
    bool gone = false;
};
bool watchWindow(Handle watched, Handle watcher);
// The message's parameters and back.
void packWatchedWindowState(const WatchedWindowState& state, WParam& wparam, LParam& lparam);
WatchedWindowState watchedWindowState(WParam wparam, LParam lparam);

// What this program does when another instance asks it to come forward
// (see SingleInstance). Without a handler the window set as the main window
// is raised.
void setActivationHandler(std::function<void()> handler);

// One instance per user: the first holds a lock named `name` and records its
// process; later ones find it and ask it to come forward.
class SingleInstance {
public:
    explicit SingleInstance(const std::string& name);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    bool isFirst() const;
    // In the first instance: the window that "raise" brings forward.
    void setMainWindow(Handle h);
    // In a later instance: asks the first to come forward. False when it
    // did not answer within `limit`.
    bool activateFirst(std::chrono::milliseconds limit = std::chrono::milliseconds(3000)) const;
    // The process id of the first instance (0 when unknown).
    std::uint32_t firstProcess() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace plat::ipc
