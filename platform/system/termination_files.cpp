// Files removed when a stop signal ends the process, and the stop signals
// turned into an orderly close. The handler may run on any thread at any
// moment, so the table is fixed-size, filled before a slot is marked ready,
// and the handler only calls write, unlink, sigaction, clock_gettime and
// raise.

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include "system/system.h"

namespace plat::sys {
namespace {

constexpr int kSlots = 32;
constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

struct Slot {
    std::atomic<bool> ready{false};
    char path[PATH_MAX]{};
};

// Zero at load, with no code run: a table filled at start would touch each
// of its 32 pages in every library that carries this file.
constinit Slot slots[kSlots]{};
std::mutex tableMutex;  // registration, removal and installation; never the handler

// The write end of the stop pipe once the program closes in order; the
// first signal goes there. Further signals do not cut the close short: a
// desktop log-out sends SIGTERM and SIGHUP together, and a stopping world
// may ask twice. Only an interrupt the user types once the close has run
// for a while (a close that seems stuck) ends the process at once.
std::atomic<int> stopWriteEnd{-1};
int stopReadEnd = -1;
std::atomic<bool> stopSignalled{false};
std::atomic<long long> firstSignalAtMs{0};
constexpr long long kInsistAfterMs = 3000;

long long monotonicMs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

void removeRegisteredFiles() {
    for (Slot& slot : slots)
        if (slot.ready.load(std::memory_order_acquire)) ::unlink(slot.path);
}

void onStopSignal(int signal) {
    const int saved = errno;
    const int pipe = stopWriteEnd.load(std::memory_order_acquire);
    if (pipe >= 0) {
        if (!stopSignalled.exchange(true)) {
            firstSignalAtMs.store(monotonicMs(), std::memory_order_release);
            const unsigned char number = static_cast<unsigned char>(signal);
            [[maybe_unused]] const ssize_t written = ::write(pipe, &number, 1);
            errno = saved;
            return;
        }
        const long long since = monotonicMs() - firstSignalAtMs.load(std::memory_order_acquire);
        if (signal != SIGINT || since < kInsistAfterMs) {
            errno = saved;
            return;
        }
    }
    removeRegisteredFiles();
    // The default back: the signal ends the process as it would have
    // without us once this handler returns (it stays blocked until then).
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    errno = saved;
    ::raise(signal);
}

// Handlers go on the signals left at their default. A program that closes
// in order owns these signals: its handler also replaces one that another
// copy of this code (a library's own) put there, but never an ignored
// signal (nohup).
void installHandlers(bool orderly) {
    static bool installed = false, ordered = false;
    if (installed && (ordered || !orderly)) return;
    installed = true;
    ordered = ordered || orderly;
    for (int signal : kStopSignals) {
        struct sigaction old {};
        if (::sigaction(signal, nullptr, &old) != 0 || old.sa_handler == onStopSignal) continue;
        const bool isDefault = old.sa_handler == SIG_DFL && (old.sa_flags & SA_SIGINFO) == 0;
        const bool isIgnored = old.sa_handler == SIG_IGN && (old.sa_flags & SA_SIGINFO) == 0;
        if (!isDefault && (!orderly || isIgnored)) continue;
        struct sigaction action {};
        action.sa_handler = onStopSignal;
        // One handler at a time: a second signal sees the first one's time.
        sigemptyset(&action.sa_mask);
        for (int other : kStopSignals) sigaddset(&action.sa_mask, other);
        // A signal that only asks for the close must not fail the calls it
        // interrupts.
        action.sa_flags = SA_RESTART;
        ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace

void removeOnTermination(const std::filesystem::path& file) {
    const std::string text = file.string();
    if (text.empty() || text.size() >= PATH_MAX) return;
    std::lock_guard guard(tableMutex);
    installHandlers(false);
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

int stopSignalPipe() {
    std::lock_guard guard(tableMutex);
    if (stopReadEnd >= 0) return stopReadEnd;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
    stopReadEnd = ends[0];
    stopWriteEnd.store(ends[1], std::memory_order_release);
    installHandlers(true);
    // An orderly close ends with the process's own exit: what an owner
    // left behind goes then, as a signal's end would have removed it.
    std::atexit(removeRegisteredFiles);
    return stopReadEnd;
}

bool stopSignalCame() {
    if (stopSignalled.load(std::memory_order_acquire)) return true;
    // A signal sent to the process waits for the thread the kernel chose to
    // take it, which on a loaded machine may run long after the signal
    // came. Blocked here for a moment, a waiting one shows in this thread's
    // pending set; unblocked again, it is taken by this thread, whose
    // handler notes it before the call returns.
    sigset_t stops, old, pending;
    sigemptyset(&stops);
    for (int signal : kStopSignals) sigaddset(&stops, signal);
    if (::pthread_sigmask(SIG_BLOCK, &stops, &old) != 0) return stopSignalled.load(std::memory_order_acquire);
    bool waiting = false;
    if (::sigpending(&pending) == 0)
        for (int signal : kStopSignals) waiting = waiting || sigismember(&pending, signal) == 1;
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return waiting || stopSignalled.load(std::memory_order_acquire);
}

int readStopSignal() {
    if (stopReadEnd < 0) return 0;
    unsigned char number = 0;
    ssize_t n;
    do n = ::read(stopReadEnd, &number, 1);
    while (n < 0 && errno == EINTR);
    return n == 1 ? number : 0;
}

}  // namespace plat::sys
