// Child processes started from an argument vector, without a shell.

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string_view>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/syscall.h>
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

// This process's environment with `assignments` ("NAME=value"; any other
// text is ignored) set over it: a variable they name is left out of what is
// inherited. The pointers stay valid while `assignments` and the
// environment are unchanged.
std::vector<char*> environmentWith(const std::vector<std::string>& assignments) {
    std::vector<const std::string*> set;
    for (const std::string& assignment : assignments) {
        const std::size_t equals = assignment.find('=');
        if (equals != 0 && equals != std::string::npos) set.push_back(&assignment);
    }
    const auto setHere = [&](std::string_view entry) {
        return std::any_of(set.begin(), set.end(), [&](const std::string* assignment) {
            return entry.starts_with(std::string_view(*assignment).substr(0, assignment->find('=') + 1));
        });
    };
    std::vector<char*> result;
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (!setHere(*entry)) result.push_back(*entry);
    for (const std::string* assignment : set) result.push_back(const_cast<char*>(assignment->c_str()));
    result.push_back(nullptr);
    return result;
}

}  // namespace

struct Process::Watch {
    std::mutex mutex;
    std::condition_variable ended;
    bool reaped = false;
    int exitCode = -1;
};

namespace {

// Reaps a child that has ended, under its watch's lock, and tells its
// waiters; false (with `waitForEnd` unset) when it has not ended after all.
bool reapEnded(pid_t pid, Process::Watch& watch, bool waitForEnd) {
    std::lock_guard lock(watch.mutex);
    // Reaped already, by the watcher or by a look of running(): the status
    // stays the one it gave.
    if (watch.reaped) return true;
    int status = 0;
    pid_t r;
    do r = ::waitpid(pid, &status, waitForEnd ? 0 : WNOHANG);
    while (r < 0 && errno == EINTR);
    if (r == 0) return false;
    // Taken by someone else (ECHILD): ended, its status unknown.
    watch.exitCode = r == pid ? decodeStatus(status) : -1;
    watch.reaped = true;
    watch.ended.notify_all();
    return true;
}

// Reaps one child on a thread of its own: the way when the shared watcher
// below cannot take it. The child is reaped under the lock, after waiting
// for its end without reaping it: until then its number cannot go to
// another process, so a signal sent under the lock reaches the child or a
// zombie, never a stranger.
void reapWhenEnded(pid_t pid, const std::shared_ptr<Process::Watch>& watch) {
    siginfo_t info{};
    int rc;
    do rc = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
    while (rc != 0 && errno == EINTR);
    reapEnded(pid, *watch, true);
}

// One thread watches every child through a descriptor of the child's own
// (pidfd), which turns readable when the child has ended but before it is
// reaped. A start makes no thread: a thread's start waits for the loader's
// lock, which a library being mapped on another thread can hold for tens
// of milliseconds. The thread is made with the first child.
class ChildWatcher {
public:
    // The process's watcher; nullptr when its thread could not be made.
    static ChildWatcher* instance() {
        static ChildWatcher* const watcher = make();
        return watcher;
    }

    // Takes the child; false when no descriptor of it can be had.
    bool watch(pid_t pid, std::shared_ptr<Process::Watch> watch) {
        // The system call itself: the C library's declaration of its wrapper
        // lacks C linkage in some releases.
        const int descriptor = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        if (descriptor < 0) return false;
        {
            std::lock_guard lock(mutex_);
            added_.push_back({descriptor, pid, std::move(watch)});
        }
        const std::uint64_t one = 1;
        while (::write(wake_, &one, sizeof one) < 0 && errno == EINTR) {
        }
        return true;
    }

private:
    struct Child {
        int descriptor;
        pid_t pid;
        std::shared_ptr<Process::Watch> watch;
    };

    static ChildWatcher* make() {
        const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake < 0) return nullptr;
        auto* watcher = new ChildWatcher(wake);  // lives to the process's end, as its thread
        try {
            std::thread([watcher] { watcher->run(); }).detach();
        } catch (const std::system_error&) {
            ::close(wake);
            delete watcher;
            return nullptr;
        }
        return watcher;
    }

    explicit ChildWatcher(int wake) : wake_(wake) {}

    void run() {
        std::vector<Child> children;
        std::vector<pollfd> fds;
        for (;;) {
            fds.assign(1, pollfd{wake_, POLLIN, 0});
            for (const Child& child : children) fds.push_back({child.descriptor, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), -1) < 0) continue;  // EINTR
            if (fds[0].revents != 0) {
                std::uint64_t count;
                while (::read(wake_, &count, sizeof count) > 0) {
                }
                std::lock_guard lock(mutex_);
                children.insert(children.end(), std::make_move_iterator(added_.begin()),
                                std::make_move_iterator(added_.end()));
                added_.clear();
            }
            // The children of this round are those behind fds[1..]: the ones
            // just added come after them.
            std::size_t kept = 0;
            for (std::size_t i = 0; i < children.size(); ++i) {
                const bool ended = i + 1 < fds.size() && fds[i + 1].revents != 0 &&
                                   reapEnded(children[i].pid, *children[i].watch, false);
                if (!ended) {
                    if (kept != i) children[kept] = std::move(children[i]);
                    ++kept;
                    continue;
                }
                ::close(children[i].descriptor);
            }
            children.resize(kept);
        }
    }

    const int wake_;
    std::mutex mutex_;
    std::vector<Child> added_;
};

}  // namespace

Process::~Process() { closeInput(); }

Process::Process(Process&& other) noexcept
    : pid_(other.pid_), ownGroup_(other.ownGroup_), inputPipe_(other.inputPipe_), input_(other.input_),
      environment_(std::move(other.environment_)), watch_(std::move(other.watch_)) {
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
        environment_ = std::move(other.environment_);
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

    std::vector<char*> environment = environmentWith(environment_);
    pid_t pid = -1;
    const bool byPath = argv[0].find('/') != std::string::npos;
    int rc = byPath ? posix_spawn(&pid, args[0], &setup.actions, &setup.attr, args.data(), environment.data())
                    : posix_spawnp(&pid, args[0], &setup.actions, &setup.attr, args.data(), environment.data());
    if (rc != 0) return false;
    auto watch = std::make_shared<Watch>();
    try {
        ChildWatcher* watcher = ChildWatcher::instance();
        if (!watcher || !watcher->watch(pid, watch)) std::thread(reapWhenEnded, pid, watch).detach();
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
    // A child that has just ended is not running, whether or not the watcher
    // thread has come to it yet: reaped here, it answers at once.
    return !reapEnded(pid_, *watch_, false);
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
