// Makes the test binary's private folders before anything else runs and
// removes them at exit (see test_environment.h).
#include "test_environment.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

#include "testkit/support/desktop_session.h"
#include "testkit/support/loaded_path_manager.h"

namespace testkit {
namespace {

// Made on first use and never destroyed: the constructor below runs before
// ordinary static objects are made, and the destructor after they are gone.
TestFolders& folders() {
    static TestFolders* made = new TestFolders;
    return *made;
}
pid_t g_owner = 0;

std::filesystem::path envPath(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::filesystem::path(value) : std::filesystem::path();
}

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "test environment: %s: %s\n", what.c_str(), std::strerror(errno));
    std::_Exit(2);
}

void makeFolder(const std::filesystem::path& path, const char* variable) {
    if (::mkdir(path.c_str(), 0700) != 0) fail("cannot make " + path.string());
    if (variable != nullptr) ::setenv(variable, path.c_str(), 1);
}

// Runs after every exit handler, so also after the static objects of the
// shared libraries are gone (they may still log into TALVOR_HOME as they
// go). A child made by fork() that exits normally runs this too: only the
// process that made the folders removes them.
__attribute__((destructor)) void removeFolders() {
    endDesktop();
    if (g_owner != ::getpid() || folders().root.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(folders().root, ec);
}

// The whole of a small /proc file of a process (empty when unreadable).
std::string readProcFile(const std::string& pid, const char* file) {
    const int fd = ::open(("/proc/" + pid + "/" + file).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return text;
}

enum class Origin { Other, UnderRoot, Undecided };

// Whether a process started under this root: its environment as it was
// started names the root, or a root below it (a test binary started by a
// test). Processes of other users are never looked at.
// A process still inside execve shows no arguments and no environment until
// the kernel has laid out its new stack, yet its spawner already runs on
// (posix_spawn returns once the new program replaces the old memory): a
// server started just before its test binary was killed is seen so by a
// scan that comes at once. Such a process is undecided, to be looked at
// again, not passed over.
Origin originOf(const std::string& pid, const std::string& root) {
    struct stat st {};
    if (::stat(("/proc/" + pid).c_str(), &st) != 0 || st.st_uid != ::getuid()) return Origin::Other;
    const std::string variables = readProcFile(pid, "environ");
    const std::string key = std::string(kRootVariable) + "=" + root;
    for (std::size_t at = 0; at < variables.size();) {
        const std::size_t end = std::min(variables.find('\0', at), variables.size());
        const std::string_view entry(variables.data() + at, end - at);
        if (entry.substr(0, key.size()) == key && (entry.size() == key.size() || entry[key.size()] == '/'))
            return Origin::UnderRoot;
        at = end + 1;
    }
    if (!variables.empty() || !readProcFile(pid, "cmdline").empty()) return Origin::Other;
    // Ended (a zombie has no memory to show) or gone: nothing to wait for.
    const std::string stat = readProcFile(pid, "stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z' || stat[close + 2] == 'X')
        return Origin::Other;
    // Nor is a kernel thread, which never has arguments or environment: run
    // as root, where they belong to the same user, they kept every scan
    // undecided, and the removal scanned every process each 2 ms for its
    // whole 5-s allowance at the end of every test binary.
    constexpr unsigned long kKernelThread = 0x00200000;  // PF_KTHREAD
    char state = 0;
    int parent = 0, group = 0, session = 0, terminal = 0, terminalGroup = 0;
    unsigned long flags = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d %d %d %d %d %lu", &state, &parent, &group, &session, &terminal,
                    &terminalGroup, &flags) == 7 &&
        (flags & kKernelThread) != 0)
        return Origin::Other;
    return Origin::Undecided;
}

// Kills every process started under the root (servers, hosts, programs a
// test started and did not stop), again until none is left: one being
// killed may just have started another, and one caught inside execve is
// looked at again once it is through (for a while: a process of the user
// that really has neither arguments nor environment must not hold the
// removal for ever).
void killStartedUnder(const std::string& root) {
    const std::string self = std::to_string(::getpid());
    const auto waitForUndecidedUntil = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (int pass = 0; pass < 1000; ++pass) {
        int killed = 0;
        int undecided = 0;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
            const std::string pid = entry.path().filename().string();
            if (pid.find_first_not_of("0123456789") != std::string::npos || pid == self) continue;
            const Origin origin = originOf(pid, root);
            if (origin == Origin::Undecided) ++undecided;
            if (origin != Origin::UnderRoot) continue;
            if (::kill(std::stoi(pid), SIGKILL) == 0) ++killed;
        }
        if (killed > 0) continue;
        if (undecided == 0 || std::chrono::steady_clock::now() > waitForUndecidedUntil) return;
        ::usleep(2000);
    }
}

// Ends the binary's processes and removes the folder once the test binary
// has ended in any way, also when it ends with _Exit (which skips the
// removal at exit) or is killed: a server a test started never outlives it.
// A detached grandchild waits for the end of a pipe whose writing side only
// this process (and children forked from it without exec) holds.
void removeWhenGone(const std::filesystem::path& root) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return;
    const pid_t child = ::fork();
    if (child == 0) {
        if (::fork() != 0) ::_exit(0);  // the grandchild is no child of the tests
        ::setsid();                      // nor in their process group
        const int null = ::open("/dev/null", O_RDWR);
        for (int fd : {0, 1, 2}) ::dup2(null, fd);
        ::dup2(ends[0], 3);
        ::close_range(4, ~0U, 0);
        char byte;
        while (::read(3, &byte, 1) != 0 && errno == EINTR) {
        }
        killStartedUnder(root.string());
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
        ::_exit(0);
    }
    ::close(ends[0]);
    if (child > 0) ::waitpid(child, nullptr, 0);
    // ends[1] stays open until this process ends.
}

void makeFolders() {
    if (!folders().root.empty()) return;
    std::filesystem::path base = envPath("TMPDIR");
    if (base.empty()) base = "/tmp";
    std::string name = program_invocation_short_name;
    if (name.empty() || name.size() > 40) name = "test";
    std::string pattern = (base / ("talvor-" + name + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) fail("cannot make a folder in " + base.string());
    folders().root = pattern;
    g_owner = ::getpid();
    // Every process the tests start carries the root in its environment.
    ::setenv(kRootVariable, pattern.c_str(), 1);
    removeWhenGone(folders().root);

    std::filesystem::path bin = envPath("TALVOR_TEST_BIN");
    if (bin.empty()) {
        std::error_code ec;
        bin = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
        ::setenv("TALVOR_TEST_BIN", bin.c_str(), 1);
    }
    folders().testBin = bin;

    const std::filesystem::path root = folders().root;
    folders().home = root / "home";
    folders().runtime = root / "run";
    folders().config = root / "config";
    folders().data = root / "data";
    folders().temp = root / "tmp";
    makeFolder(folders().home, "TALVOR_HOME");
    makeFolder(folders().runtime, "XDG_RUNTIME_DIR");
    makeFolder(folders().config, "XDG_CONFIG_HOME");
    makeFolder(folders().data, "XDG_DATA_HOME");
    makeFolder(root / "cache", "XDG_CACHE_HOME");
    makeFolder(root / "user", "HOME");
    makeFolder(folders().temp, "TMPDIR");
}

// Runs before the static objects of the test binary (priority 101 is the
// first one open to programs), so no test object sees the shared folders.
__attribute__((constructor(101))) void makeFoldersAtStart() {
    makeFolders();
    pointLoadedPathManagerAt(folders().home);
    startDesktopWhenAsked();
}

}  // namespace

const TestFolders& testFolders() {
    makeFolders();
    return folders();
}

bool copyFromTestBin(const std::filesystem::path& relative, const std::filesystem::path& root) {
    const TestFolders& made = testFolders();
    std::filesystem::path bin = envPath("TALVOR_TEST_BIN");
    if (bin.empty()) bin = made.testBin;
    const std::filesystem::path from = bin / relative;
    const std::filesystem::path to = (root.empty() ? made.home : root) / relative;
    std::error_code ec;
    if (!std::filesystem::exists(from, ec)) return false;
    std::filesystem::create_directories(to.parent_path(), ec);
    std::filesystem::copy(from, to,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                          ec);
    return !ec;
}

}  // namespace testkit
