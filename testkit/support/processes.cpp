#include "processes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <random>
#include <signal.h>
#include <string_view>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

#include "wait_for.h"

namespace testkit {

namespace {

// The lowest port the kernel hands out for outgoing connections and
// port-0 binds; below it only explicit binds take ports.
int ephemeralPortsStart() {
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    int low = 0;
    return range >> low && low > 2048 ? low : 32768;
}

bool bindsOnLoopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

}  // namespace

// Chosen at random below the ephemeral range: a port the kernel picked
// there could be taken, between this answer and the caller's bind, by any
// outgoing connection of the many tests running beside this one.
int freeLoopbackPort() {
    static thread_local std::mt19937 random(std::random_device{}() ^ static_cast<unsigned>(::getpid()));
    const int high = ephemeralPortsStart();
    const int low = std::max(1024, high - 12000);
    std::uniform_int_distribution<int> pick(low, high - 1);
    for (int tries = 0; tries < 500; ++tries) {
        const int port = pick(random);
        if (bindsOnLoopback(port)) return port;
    }
    return 0;
}

// Reads each process's one-line stat (pid, name in parentheses, state,
// parent) with plain system calls: tests call this in their waits, every few
// milliseconds, over every process of the machine, and the longer status file
// read through streams cost several times the processor time, most of it in
// the kernel.
std::set<int> livingChildren(const std::string& name) {
    std::set<int> out;
    DIR* proc = ::opendir("/proc");
    if (!proc) return out;
    const int self = ::getpid();
    while (const dirent* entry = ::readdir(proc)) {
        const char* pid = entry->d_name;
        if (*pid < '0' || *pid > '9') continue;
        char path[sizeof entry->d_name + 16];
        std::snprintf(path, sizeof path, "/proc/%s/stat", pid);
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;  // ended meanwhile
        char text[512];
        const ssize_t size = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        if (size <= 0) continue;
        text[size] = '\0';
        // The name may itself hold spaces and parentheses: it ends at the
        // last closing parenthesis.
        const char* open = std::strchr(text, '(');
        const char* close = std::strrchr(text, ')');
        if (!open || !close || close < open) continue;
        char state = 0;
        int parent = -1;
        if (std::sscanf(close + 1, " %c %d", &state, &parent) != 2) continue;
        if (parent == self && state != 'Z' && std::string_view(open + 1, close - open - 1) == name)
            out.insert(std::atoi(pid));
    }
    ::closedir(proc);
    return out;
}

namespace {

// True when every thread of `pid` is in the stopped state ('T' or 't').
bool allThreadsStopped(int pid) {
    std::error_code ec;
    bool any = false;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream stat(task.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // The state follows the closing parenthesis of the program name.
        const auto close = text.rfind(')');
        if (close == std::string::npos || close + 2 >= text.size()) return false;
        const char state = text[close + 2];
        if (state != 'T' && state != 't') return false;
        any = true;
    }
    return any;
}

}  // namespace

bool stopProcess(int pid) {
    if (::kill(pid, SIGSTOP) != 0) return false;
    return waitFor([pid] { return allThreadsStopped(pid); }, std::chrono::seconds(5));
}

std::filesystem::path testBinFolder() {
    const char* bin = std::getenv("TALVOR_TEST_BIN");
    return bin ? bin : ".";
}

}  // namespace testkit
