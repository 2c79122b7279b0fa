// A desktop of the test binary's own: an X server (Xvfb) with a window
// manager (openbox) on it, for the tests whose windows a desktop moves,
// activates and gives the keyboard to.
//
// A test binary registered as a desktop test (talvor_add_tests ... DESKTOP)
// is started with TALVOR_TEST_DESKTOP=1. Before any test, and before Qt is
// made, test_environment.cpp then starts an X server on a free display and
// the window manager on it, waits until the window manager has taken the
// screen, and points DISPLAY at it with QT_QPA_PLATFORM=xcb; the programs
// the tests start inherit both and show on the same desktop. The variable is
// taken away again, so a test binary that a test starts makes no desktop of
// its own. Each binary has its own server: the keyboard's focus is one for
// the whole desktop, and test binaries run side by side would take it from
// each other. The server and the window manager end at exit, and with the
// binary however it ends (they are killed when it dies, and the watcher of
// test_environment.h ends every process started under its root).
#pragma once

namespace testkit {

inline constexpr const char kDesktopVariable[] = "TALVOR_TEST_DESKTOP";

// Starts the desktop when the binary was started as a desktop test; ends
// the binary with a message when it cannot. Called once, at start.
void startDesktopWhenAsked();

// Starts the desktop now unless this process has one (a program that walks
// on a desktop of its own, whoever started it); ends the process with a
// message when it cannot. Call it before Qt is made.
void startDesktop();

// Ends the window manager and the X server this process started.
void endDesktop();

// The process of the X server this process started; 0 when none. Display
// numbers are taken again by servers started later, so a server is told
// apart by its process.
int desktopServerProcess();

}  // namespace testkit
