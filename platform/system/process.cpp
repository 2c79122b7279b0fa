// Child processes started from an argument vector, without a shell.

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "system/system.h"

extern char** environ;

namespace plat::sys {
namespace {

int decodeStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Owns the spawn attribute objects for the length of one start.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
    }
    ~SpawnSetup() {
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&actions);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

Process::~Process() = default;

Process::Process(Process&& other) noexcept
    : pid_(other.pid_), exitCode_(other.exitCode_), reaped_(other.reaped_) {
    other.pid_ = -1;
    other.exitCode_ = -1;
    other.reaped_ = false;
}

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        pid_ = other.pid_;
        exitCode_ = other.exitCode_;
        reaped_ = other.reaped_;
        other.pid_ = -1;
        other.exitCode_ = -1;
        other.reaped_ = false;
    }
    return *this;
}

bool Process::start(const std::vector<std::string>& argv, const std::filesystem::path& workingFolder,
                    const std::filesystem::path& outputFile) {
    if (argv.empty() || argv[0].empty()) return false;
    if (pid_ > 0 && !reaped_) return false;  // one child per object at a time

    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    SpawnSetup setup;
    if (!workingFolder.empty() &&
        posix_spawn_file_actions_addchdir_np(&setup.actions, workingFolder.c_str()) != 0) {
        return false;
    }
    if (!outputFile.empty() &&
        (posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0) != 0 ||
         posix_spawn_file_actions_addopen(&setup.actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600) != 0 ||
         posix_spawn_file_actions_addopen(&setup.actions, 2, "/dev/null", O_WRONLY, 0) != 0)) {
        return false;
    }
    // The child gets the standard three descriptors and nothing else of
    // ours: a listening socket, a server's connections or a file that some
    // library opened without close-on-exec would otherwise live on in every
    // program started from here (and in theirs), keeping ports bound and
    // connections open after this process has closed them.
    if (posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3) != 0) return false;
    // The child starts with no blocked signals and default dispositions, not
    // with whatever this process happens to have set (e.g. SIGPIPE ignored).
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigmask(&setup.attr, &none);
    posix_spawnattr_setsigdefault(&setup.attr, &all);
    posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const bool byPath = argv[0].find('/') != std::string::npos;
    int rc = byPath ? posix_spawn(&pid, args[0], &setup.actions, &setup.attr, args.data(), environ)
                    : posix_spawnp(&pid, args[0], &setup.actions, &setup.attr, args.data(), environ);
    if (rc != 0) return false;
    pid_ = pid;
    exitCode_ = -1;
    reaped_ = false;
    return true;
}

bool Process::wait(std::optional<std::chrono::milliseconds> limit) {
    if (pid_ <= 0) return false;
    if (reaped_) return true;
    int status = 0;
    if (!limit) {
        pid_t r;
        do r = ::waitpid(pid_, &status, 0);
        while (r < 0 && errno == EINTR);
        if (r < 0 && errno == ECHILD) return reapedElsewhere();
        if (r != pid_) return false;
        exitCode_ = decodeStatus(status);
        reaped_ = true;
        return true;
    }
    // Poll with a short, growing sleep: children that end quickly are seen
    // at once, long waits cost little.
    const auto deadline = std::chrono::steady_clock::now() + *limit;
    auto nap = std::chrono::microseconds(200);
    for (;;) {
        pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            exitCode_ = decodeStatus(status);
            reaped_ = true;
            return true;
        }
        if (r < 0 && errno == ECHILD) return reapedElsewhere();
        if (r < 0 && errno != EINTR) return false;
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now);
        std::this_thread::sleep_for(std::min(nap, left));
        nap = std::min(nap * 2, std::chrono::microseconds(20000));
    }
}

bool Process::running() {
    if (pid_ <= 0 || reaped_) return false;
    return !wait(std::chrono::milliseconds(0));
}

// A child not yet reaped keeps its pid, so the signal cannot reach a
// stranger that reused the number.
void Process::kill() {
    if (pid_ > 0 && !reaped_) ::kill(pid_, SIGKILL);
}

void Process::terminate() {
    if (pid_ > 0 && !reaped_) ::kill(pid_, SIGTERM);
}

ProcessResult runAndWait(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                         const std::filesystem::path& workingFolder, const std::filesystem::path& outputFile) {
    ProcessResult result;
    Process child;
    if (!child.start(argv, workingFolder, outputFile)) return result;
    result.started = true;
    result.finished = child.wait(limit);
    if (!result.finished) {
        child.kill();
        child.wait();
    }
    result.exitCode = child.exitCode();
    return result;
}

}  // namespace plat::sys
