// A small program the system tests start as a child process.
//   echo <file> <code> [args...]  writes each arg on its own line, exits <code>
//   pwd <file>                    writes the working folder, exits 0
//   sleep <ms>                    sleeps, exits 0
//   trylock <name>                exits 0 when the lock is had, 1 when refused
//   hold <name>                   takes the lock, says "held", keeps it until killed
//   running <name>                exits 0 when another process holds the lock, 1 if not
//   churn <name> <mark>           takes and lets go of the lock many times; while
//                                 holding it, creates <mark> exclusively (left,
//                                 and exit 1, when another holder had it)
//   crash <report> [abort]        installs the crash handler and faults
//   stop <file> <ms>              makes <file>, registers it as a runtime file,
//                                 closes in order on a stop signal: says
//                                 "ready", then "closing <signal>", takes <ms>
//                                 for its close and exits 0

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "system/system.h"

int main(int argc, char** argv) {
    if (argc < 2) return 100;
    const std::string mode = argv[1];
    if (mode == "echo" && argc >= 4) {
        std::ofstream out(argv[2], std::ios::binary);
        for (int i = 4; i < argc; ++i) out << argv[i] << '\n';
        return std::atoi(argv[3]);
    }
    if (mode == "pwd" && argc == 3) {
        char buf[4096];
        if (::getcwd(buf, sizeof buf) == nullptr) return 101;
        std::ofstream(argv[2], std::ios::binary) << buf;
        return 0;
    }
    if (mode == "sleep" && argc == 3) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
        return 0;
    }
    if (mode == "trylock" && argc == 3) {
        plat::sys::SingleInstanceLock lock(argv[2]);
        return lock.acquired() ? 0 : 1;
    }
    if (mode == "hold" && argc == 3) {
        plat::sys::SingleInstanceLock lock(argv[2]);
        if (!lock.acquired()) return 1;
        std::puts("held");
        std::fflush(stdout);
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    if (mode == "churn" && argc == 4) {
        for (int round = 0; round < 300; ++round) {
            plat::sys::SingleInstanceLock lock(argv[2]);
            if (!lock.acquired()) continue;
            const int fd = ::open(argv[3], O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0) return 1;  // another process holds the lock too
            ::close(fd);
            ::unlink(argv[3]);
        }
        return 0;
    }
    if (mode == "running" && argc == 3) return plat::sys::isInstanceRunning(argv[2]) ? 0 : 1;
    if (mode == "crash" && argc >= 3) {
        plat::sys::installCrashHandler(argv[2]);
        if (argc == 4) std::abort();
        volatile int* nowhere = nullptr;
        *nowhere = 1;
        return 102;
    }
    if (mode == "stop" && argc == 4) {
        std::ofstream(argv[2]) << "runtime\n";
        plat::sys::removeOnTermination(argv[2]);
        const int pipe = plat::sys::stopSignalPipe();
        if (pipe < 0) return 103;
        std::puts("ready");
        std::fflush(stdout);
        int signal = 0;
        for (pollfd polled{pipe, POLLIN, 0}; signal == 0;)
            if (::poll(&polled, 1, -1) > 0) signal = plat::sys::readStopSignal();
        std::printf("closing %d\n", signal);
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[3])));
        return 0;
    }
    return 100;
}
