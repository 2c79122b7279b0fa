// Crash reports: a backtrace written from the fatal signal's handler.
//
// Only async-signal-safe calls run inside the handler (open, write, close,
// sigaction, raise, nanosleep); backtrace() is made safe by calling it once
// at installation, which loads the unwinder before any crash.

#include <atomic>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "system/system.h"

namespace plat::sys {
namespace {

char reportPath[4096];
std::atomic<bool> crashing{false};
alignas(16) char alternateStack[64 * 1024];

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

const char* signalName(int sig) {
    switch (sig) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGBUS:
            return "SIGBUS";
        case SIGFPE:
            return "SIGFPE";
        case SIGILL:
            return "SIGILL";
        case SIGABRT:
            return "SIGABRT";
        default:
            return "signal";
    }
}

void writeText(int fd, const char* text) {
    std::size_t left = std::strlen(text);
    while (left > 0) {
        ssize_t n = ::write(fd, text, left);
        if (n <= 0) return;
        text += n;
        left -= static_cast<std::size_t>(n);
    }
}

void writeNumber(int fd, unsigned long value, unsigned base) {
    char digits[32];
    int i = sizeof digits;
    digits[--i] = '\0';
    do {
        digits[--i] = "0123456789abcdef"[value % base];
        value /= base;
    } while (value != 0 && i > 0);
    writeText(fd, digits + i);
}

void onFatalSignal(int sig, siginfo_t* info, void*) {
    // A second thread that faults meanwhile waits for the first to finish
    // the report and end the process.
    if (crashing.exchange(true)) {
        timespec pause{1, 0};
        for (;;) ::nanosleep(&pause, nullptr);
    }
    int fd = ::open(reportPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        writeText(fd, "Fatal signal ");
        writeNumber(fd, static_cast<unsigned long>(sig), 10);
        writeText(fd, " (");
        writeText(fd, signalName(sig));
        writeText(fd, ") in process ");
        writeNumber(fd, static_cast<unsigned long>(::getpid()), 10);
        if (sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL) {
            writeText(fd, ", address 0x");
            writeNumber(fd, reinterpret_cast<unsigned long>(info != nullptr ? info->si_addr : nullptr), 16);
        }
        writeText(fd, ", time ");
        writeNumber(fd, static_cast<unsigned long>(::time(nullptr)), 10);
        writeText(fd, "\nBacktrace:\n");
        void* frames[128];
        int count = ::backtrace(frames, 128);
        ::backtrace_symbols_fd(frames, count, fd);
        ::close(fd);
    }
    // Die of the same signal, so the parent and any core dump see the cause.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    ::raise(sig);
}

}  // namespace

void installCrashHandler(const std::filesystem::path& reportFile) {
    const std::string& path = reportFile.native();
    if (path.empty() || path.size() >= sizeof reportPath) return;
    std::memcpy(reportPath, path.c_str(), path.size() + 1);

    void* warmUp[4];
    ::backtrace(warmUp, 4);

    // A stack overflow leaves no room on the thread's own stack; the handler
    // runs on a stack of its own (for the thread that installs it).
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    ::sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int sig : kSignals) ::sigaction(sig, &action, nullptr);
}

}  // namespace plat::sys
