// Files removed when a stop signal ends the process. The handler may run on
// any thread at any moment, so the table is fixed-size, filled before a
// slot is marked ready, and the handler only calls unlink and raise.

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <signal.h>
#include <unistd.h>

#include "system/system.h"

namespace plat::sys {
namespace {

constexpr int kSlots = 32;

struct Slot {
    std::atomic<bool> ready{false};
    char path[PATH_MAX];
};

Slot slots[kSlots];
std::mutex tableMutex;  // registration and removal; never the handler
bool handlersInstalled = false;

void onStopSignal(int signal) {
    const int saved = errno;
    for (Slot& slot : slots)
        if (slot.ready.load(std::memory_order_acquire)) ::unlink(slot.path);
    errno = saved;
    // SA_RESETHAND put the default back: the signal ends the process as it
    // would have without us once this handler returns.
    ::raise(signal);
}

void installHandlers() {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction old {};
        if (::sigaction(signal, nullptr, &old) != 0 || old.sa_handler != SIG_DFL ||
            (old.sa_flags & SA_SIGINFO) != 0)
            continue;  // the program handles (or ignores) it itself
        struct sigaction action {};
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace

void removeOnTermination(const std::filesystem::path& file) {
    const std::string text = file.string();
    if (text.empty() || text.size() >= PATH_MAX) return;
    std::lock_guard guard(tableMutex);
    if (!handlersInstalled) {
        installHandlers();
        handlersInstalled = true;
    }
    for (Slot& slot : slots) {
        if (slot.ready.load(std::memory_order_relaxed)) continue;
        std::memcpy(slot.path, text.c_str(), text.size() + 1);
        slot.ready.store(true, std::memory_order_release);
        return;
    }
}

void forgetOnTermination(const std::filesystem::path& file) {
    const std::string text = file.string();
    std::lock_guard guard(tableMutex);
    for (Slot& slot : slots) {
        if (slot.ready.load(std::memory_order_relaxed) && text == slot.path) {
            slot.ready.store(false, std::memory_order_release);
            return;
        }
    }
}

}  // namespace plat::sys
