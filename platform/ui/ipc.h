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

#include "types.h"

namespace plat::ipc {

// The socket of the program with this process id.
std::filesystem::path socketPath(std::uint32_t pid);

// Requests to a window of this or another program. False when it could
// not be reached or the window does not exist.
bool raiseWindow(Handle h);  // restore when minimised, show, raise, activate
bool hideWindow(Handle h);
bool closeWindow(Handle h);  // posts WM_CLOSE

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
