// The test binary's own X server and window manager (see desktop_session.h).
#include "desktop_session.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <errno.h>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <xcb/xcb.h>

#include "testkit/support/test_environment.h"

namespace testkit {
namespace {

// A process of the desktop that this process started.
struct Started {
    pid_t pid = 0;
    int pidfd = -1;  // readable once the process has ended
};

Started g_server;
Started g_manager;
pid_t g_desktopOwner = 0;
std::string g_log;

constexpr auto kStartAllowance = std::chrono::seconds(60);

[[noreturn]] void failStart(const std::string& what) {
    std::fprintf(stderr, "test desktop: %s\n", what.c_str());
    if (FILE* log = std::fopen(g_log.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, log)) std::fputs(line, stderr);
        std::fclose(log);
    }
    endDesktop();
    std::_Exit(2);
}

// Starts `args` with the current environment; its output goes to the
// desktop's log, `keep` (when not -1) becomes its descriptor 3. It is
// killed when this process dies.
Started start(const std::vector<std::string>& args, int keep = -1) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) failStart("cannot start " + args[0] + ": " + std::strerror(errno));
    if (pid == 0) {
        // SIGTERM lets the X server remove its lock and socket.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(127);
        const int null = ::open("/dev/null", O_RDONLY);
        const int log = ::open(g_log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ::dup2(null, 0);
        ::dup2(log >= 0 ? log : null, 1);
        ::dup2(log >= 0 ? log : null, 2);
        if (keep >= 0) ::dup2(keep, 3);
        ::close_range(keep >= 0 ? 4 : 3, ~0U, 0);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    return {pid, static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))};
}

int millisecondsLeft(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// The display number the X server writes to its descriptor 3 once it takes
// connections.
std::string startServer(std::chrono::steady_clock::time_point deadline) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) failStart("cannot make a pipe");
    g_server = start({"Xvfb", "-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset"},
                     ends[1]);
    ::close(ends[1]);
    std::string text;
    for (;;) {
        pollfd p{ends[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, millisecondsLeft(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) failStart("the X server named no display in time");
        char buffer[32];
        const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) failStart("the X server ended before it named its display");
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.find('\n') != std::string::npos) break;
    }
    ::close(ends[0]);
    text.erase(text.find('\n'));
    return ":" + text;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The window `property` of `window` names (none when unset).
xcb_window_t windowProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_WINDOW, 0, 1), nullptr),
        &std::free);
    if (!reply || xcb_get_property_value_length(reply.get()) != sizeof(xcb_window_t)) return XCB_WINDOW_NONE;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

// The window manager has taken the screen once the root names its check
// window and that window names itself. A manager may name the window on the
// root before the window names itself, so the window is watched too before
// it is read.
bool managerReady(xcb_connection_t* c, xcb_window_t root, xcb_atom_t check) {
    const xcb_window_t window = windowProperty(c, root, check);
    if (window == XCB_WINDOW_NONE) return false;
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
    return windowProperty(c, window, check) == window;
}

void waitForManager(const std::string& display, std::chrono::steady_clock::time_point deadline) {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(c)) failStart("cannot connect to the X server at " + display);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t check = atom(c, "_NET_SUPPORTING_WM_CHECK");
    // Watch the root before looking, so a change in between is not missed.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    bool ready = managerReady(c, root, check);
    while (!ready) {
        // Events read while a reply was awaited wait in the connection's
        // queue, which the descriptor does not show: take them before
        // waiting, and look again after any change of the check property on
        // either window.
        bool changed = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                reinterpret_cast<xcb_property_notify_event_t*>(event)->atom == check)
                changed = true;
            std::free(event);
        }
        if (xcb_connection_has_error(c)) failStart("the X server ended");
        if (changed) {
            ready = managerReady(c, root, check);
            continue;
        }
        pollfd p[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {g_manager.pidfd, POLLIN, 0}};
        const int n = ::poll(p, g_manager.pidfd >= 0 ? 2 : 1, millisecondsLeft(deadline));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) failStart("the window manager did not take the screen in time");
        if (p[1].revents != 0) failStart("the window manager ended at its start");
    }
    // The test hands' keys are strokes: a key held down while a busy
    // program handles its press must not repeat as a key the user holds.
    const std::uint32_t repeat = XCB_AUTO_REPEAT_MODE_OFF;
    std::free(xcb_request_check(c, xcb_change_keyboard_control_checked(c, XCB_KB_AUTO_REPEAT_MODE, &repeat)));
    xcb_disconnect(c);
}

// Asked to end, and killed when it does not within a while.
void stop(Started& process) {
    if (process.pid <= 0) return;
    ::kill(process.pid, SIGTERM);
    if (process.pidfd >= 0) {
        pollfd p{process.pidfd, POLLIN, 0};
        while (::poll(&p, 1, 10000) < 0 && errno == EINTR) {
        }
        if (p.revents == 0) ::kill(process.pid, SIGKILL);
    }
    while (::waitpid(process.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    if (process.pidfd >= 0) ::close(process.pidfd);
    process = {};
}

}  // namespace

void startDesktopWhenAsked() {
    const char* asked = std::getenv(kDesktopVariable);
    if (asked == nullptr || std::strcmp(asked, "1") != 0) return;
    startDesktop();
}

void startDesktop() {
    // The programs and test binaries the tests start use this desktop.
    ::unsetenv(kDesktopVariable);
    if (g_desktopOwner == ::getpid()) return;
    g_desktopOwner = ::getpid();
    g_log = (testFolders().root / "desktop.log").string();
    const auto deadline = std::chrono::steady_clock::now() + kStartAllowance;
    const std::string display = startServer(deadline);
    ::setenv("DISPLAY", display.c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("XAUTHORITY");
    g_manager = start({"openbox", "--sm-disable"});
    waitForManager(display, deadline);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
}

int desktopServerProcess() { return g_desktopOwner == ::getpid() ? static_cast<int>(g_server.pid) : 0; }

void endDesktop() {
    if (g_desktopOwner != ::getpid()) return;
    stop(g_manager);
    stop(g_server);
}

}  // namespace testkit
