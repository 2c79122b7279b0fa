#pragma once
// Shared state of the window layer inside platform/ui. Not installed.

#include <chrono>
#include <cstdint>
#include <string>

#include "message.h"

class QObject;
class QWidget;
struct xcb_connection_t;

namespace plat {
class Window;
}

namespace plat::detail {

// Window table: serial numbers are never reused within a process.
std::uint32_t registerWindow(Window* w);
void unregisterWindow(std::uint32_t serial);
Window* lookupWindow(Handle h);  // UI thread
bool windowExists(Handle h);     // any thread

// The UI-thread object that receives posted messages.
QObject* dispatcher();
void createDispatcher();
void destroyDispatcher();
bool isUiThread();

// A message for a local window, from the socket or from `post`.
void deliverPosted(Handle to, const Message& m);

// Other programs, through their local sockets (ipc.cpp).
bool remotePost(Handle to, const Message& m);
bool remoteSend(Handle to, const Message& m, std::chrono::milliseconds limit, LResult* result);
bool remoteCopyData(Handle to, Handle from, std::uintptr_t dwData, const void* data, std::uint32_t size,
                    std::chrono::milliseconds limit);
bool remoteIsWindow(Handle h);
// A request of ipc_wire.h's Op to program `pid` about window `to`.
bool remoteCommand(Handle to, std::uint32_t pid, std::uint8_t op, std::chrono::milliseconds limit);
// The same request, sent without waiting for the other program to carry it
// out (its answer is dropped when it comes).
bool remoteCommandUnanswered(Handle to, std::uint32_t pid, std::uint8_t op);
// Carries out a request on a window of this process (or, for the
// instance activation, on the program itself).
bool runCommand(Handle to, std::uint8_t op);
// A request that answers a number or a text (ipc_wire.h's kParent,
// kClassName, kWatch, kText) about a window of this process. `asker` is the process
// that asked (this one for a local request).
bool answerQuery(Handle to, std::uint8_t op, std::uint64_t argument, std::uint32_t asker, std::int64_t& result,
                 std::string& text);
bool isQuery(std::uint8_t op);
bool remoteQuery(Handle to, std::uint8_t op, std::uint64_t argument, std::chrono::milliseconds limit,
                 std::int64_t* result, std::string* text);
// The watched windows (window_watch.cpp): `watcher` hears of `watched`'s
// place, visibility and raising; a top-level window raised by the program.
bool watchWindow(Handle watched, Handle watcher);
void noteRaised(Window* topLevel);
// The keys of the desktop a window registered (hot_keys.cpp) go with it.
void dropHotKeys(Handle window);
// The window system's id of the top-level window holding `w` where windows
// of two programs can be tied (X11), else 0 (window_owner.cpp).
std::uint64_t nativeTopLevelId(Window& w);
// Makes the top-level widget owned by the window `owner` (this program's or
// another's): WM_TRANSIENT_FOR where the window system ties them.
bool tieToOwner(QWidget& top, Handle owner);
// A dialog about to show without an owner (`parent`) is kept in front of
// the window it is opened from (the active window). An owner named by
// tieToOwner stays.
void tieAsShown(QWidget& top, QWidget* parent);
// A tool window: no taskbar entry, out of the window switcher.
void keepOffTaskbar(QWidget& top);
// The X11 connection under Qt; null on other window systems.
xcb_connection_t* x11Connection();
void startIpcServer();
// Handles the requests other programs have sent to this one (UI thread;
// called while the UI thread waits for another program's reply).
void serveIncoming();
void stopIpcServer();

}  // namespace plat::detail
