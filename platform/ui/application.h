#pragma once
// The UI thread's application object. Every program with windows, and every
// test that uses them, creates one first (on the thread that will be the UI
// thread) and keeps it for the life of the process.
//
// It sets up the fonts (the Windows CJK face names map to an installed CJK
// face) and, unless told not to, serves this process's local socket so that
// windows of other programs can reach its windows (see ipc.h).

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace plat {

class Image;

class Application {
public:
    struct Options {
        bool serveIpc = true;
    };
    Application(int& argc, char** argv);
    Application(int& argc, char** argv, Options options);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    static Application* instance();

    // The message loop: runs until `quit`. Returns the exit code.
    int exec();
    // Handles every message and event pending now, then returns.
    static void processEvents();
    // Handles the pending messages and events, first waiting for one when
    // none is pending: a loop that waits for another thread's work to end
    // sleeps until that thread posts (postTask) rather than polling.
    static void waitForEvents();
    // Ends the loop of `exec` with `code` (PostQuitMessage); asked before
    // `exec` runs, `exec` returns the code at once. Without `exec` (tests)
    // the modal loops that run later are not affected.
    static void quit(int code = 0);
    static bool isUiThread();
    // The icon the desktop shows for the program's windows that set none of
    // their own (their title bars, the task switcher); a null picture is
    // no icon.
    static void setWindowIcon(const Image& icon);
    // Runs `task` on the UI thread after the messages pending now (any
    // thread may call it): for work that must wait until the current
    // message is over, such as a window object deleting itself.
    static void postTask(std::function<void()> task);
    // Runs `task` on the UI thread once `delay` has passed (any thread may
    // call it).
    static void postTaskAfter(std::chrono::milliseconds delay, std::function<void()> task);

    // Closes the program in order on a stop signal (SIGTERM, SIGINT,
    // SIGHUP; see plat::sys::stopSignalPipe): the first one ends every loop
    // that runs, modal ones as if cancelled and `exec` with 0, and every
    // loop started afterwards ends at once (a close after a signal never
    // waits on a question). The program then runs, after `exec`, the close
    // its exit command runs. Further signals do not cut that close short,
    // but for a user's deliberate second Ctrl-C seconds later.
    void closeOnStopSignal();
    // The stop signal that ended the loops; 0 while none came.
    static int stopSignal();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace plat
