#pragma once
// Shared state of the window layer inside platform/ui. Not installed.

#include <chrono>
#include <cstdint>
#include <string>

#include "message.h"

class QObject;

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
// Carries out a request on a window of this process (or, for the
// instance activation, on the program itself).
bool runCommand(Handle to, std::uint8_t op);
void startIpcServer();
// Handles the requests other programs have sent to this one (UI thread;
// called while the UI thread waits for another program's reply).
void serveIncoming();
void stopIpcServer();

}  // namespace plat::detail
