// Child processes started from an argument vector, without a shell.

#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <system_error>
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

struct Process::Watch {
    std::mutex mutex;
    std::condition_variable ended;
    bool reaped = false;
    int exitCode = -1;
};

namespace {

// Runs on a thread of its own for each child. The child is reaped under the
// lock, after waiting for its end without reaping it: until then its number
// cannot go to another process, so a signal sent under the lock reaches the
// child or a zombie, never a stranger.
void reapWhenEnded(pid_t pid, const std::shared_ptr<Process::Watch>& watch) {
    siginfo_t info{};
    int rc;
    do rc = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
    while (rc != 0 && errno == EINTR);
    std::lock_guard lock(watch->mutex);
    int status = 0;
    pid_t r;
    do r = ::waitpid(pid, &status, 0);
    while (r < 0 && errno == EINTR);
    // Taken by someone else (ECHILD): ended, its status unknown.
    watch->exitCode = r == pid ? decodeStatus(status) : -1;
    watch->reaped = true;
    watch->ended.notify_all();
}

}  // namespace

Process::~Process() { closeInput(); }

Process::Process(Process&& other) noexcept
    : pid_(other.pid_), ownGroup_(other.ownGroup_), inputPipe_(other.inputPipe_), input_(other.input_),
      watch_(std::move(other.watch_)) {
    other.pid_ = -1;
    other.input_ = -1;
}

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        closeInput();
        pid_ = other.pid_;
        ownGroup_ = other.ownGroup_;
        inputPipe_ = other.inputPipe_;
        input_ = other.input_;
        watch_ = std::move(other.watch_);
        other.pid_ = -1;
        other.input_ = -1;
    }
    return *this;
}

bool Process::start(const std::vector<std::string>& argv, const std::filesystem::path& workingFolder,
                    const std::filesystem::path& outputFile) {
    if (argv.empty() || argv[0].empty()) return false;
    if (running()) return false;  // one child per object at a time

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
    // The child's input is a stream socket rather than a pipe: a write to a
    // child that no longer reads fails with EPIPE instead of a SIGPIPE.
    int input[2] = {-1, -1};
    const bool withInput = inputPipe_ && outputFile.empty();
    if (withInput && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input) != 0) return false;
    struct InputEnds {
        int* ends;
        ~InputEnds() {
            for (int i = 0; i < 2; ++i)
                if (ends[i] >= 0) ::close(ends[i]);
        }
    } inputEnds{input};
    if (withInput && posix_spawn_file_actions_adddup2(&setup.actions, input[1], 0) != 0) return false;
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
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (ownGroup_) {
        posix_spawnattr_setpgroup(&setup.attr, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&setup.attr, flags);

    pid_t pid = -1;
    const bool byPath = argv[0].find('/') != std::string::npos;
    int rc = byPath ? posix_spawn(&pid, args[0], &setup.actions, &setup.attr, args.data(), environ)
                    : posix_spawnp(&pid, args[0], &setup.actions, &setup.attr, args.data(), environ);
    if (rc != 0) return false;
    auto watch = std::make_shared<Watch>();
    try {
        std::thread(reapWhenEnded, pid, watch).detach();
    } catch (const std::system_error&) {
        // Nothing would reap it: the start fails rather than leave a zombie.
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return false;
    }
    pid_ = pid;
    watch_ = std::move(watch);
    closeInput();
    if (withInput) {
        ::shutdown(input[0], SHUT_RD);
        std::swap(input_, input[0]);
    }
    return true;
}

bool Process::writeInput(std::string_view text) {
    while (input_ >= 0 && !text.empty()) {
        const ssize_t n = ::send(input_, text.data(), text.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return input_ >= 0;
}

void Process::closeInput() {
    if (input_ < 0) return;
    ::close(input_);
    input_ = -1;
}

bool Process::wait(std::optional<std::chrono::milliseconds> limit) {
    if (pid_ <= 0 || !watch_) return false;
    std::unique_lock lock(watch_->mutex);
    const auto reaped = [this] { return watch_->reaped; };
    if (!limit) {
        watch_->ended.wait(lock, reaped);
        return true;
    }
    return watch_->ended.wait_for(lock, *limit, reaped);
}

bool Process::running() {
    if (pid_ <= 0 || !watch_) return false;
    std::lock_guard lock(watch_->mutex);
    return !watch_->reaped;
}

int Process::exitCode() const {
    if (!watch_) return -1;
    std::lock_guard lock(watch_->mutex);
    return watch_->exitCode;
}

void Process::signal(int number) {
    if (pid_ <= 0 || !watch_) return;
    std::lock_guard lock(watch_->mutex);
    if (!watch_->reaped) ::kill(pid_, number);
}

void Process::kill() { signal(SIGKILL); }

void Process::terminate() { signal(SIGTERM); }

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
