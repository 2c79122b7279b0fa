#pragma once
// The launcher's last act: the main program is started with the data-mode
// window's handle and the launch marker, and the launcher waits until the
// main program closes that window. A main program that cannot start, that
// ends first, or that does not close the window in time ends the wait.
// The program may have been started ahead, as the sign-in begins
// (MainProgramAhead): the hand-over then gives it the same arguments.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "system/system.h"

namespace login {

// Known to the launcher and the main program alike; the main program
// refuses to run without it. 36 characters.
inline constexpr char kLaunchMarker[] = "3f6c2a9e-7d41-4b08-a5e3-91c0d2b7f64a";
static_assert(sizeof kLaunchMarker - 1 == 36);

inline constexpr const char kMainProgramFile[] = "Talvor";
// How long the launcher waits for the main program to close its window.
inline constexpr std::chrono::seconds kMainProgramCloseLimit{180};

// The argument vector: the program, the handle in signed decimal, the marker.
std::vector<std::string> MainProgramArguments(const std::filesystem::path& installFolder,
                                              std::int64_t windowHandle);

// The variables the main program gets over the launcher's environment, given
// the launcher's GLIBC_TUNABLES (null when unset): the C library's allocator
// takes blocks under 4 MiB from its heap, the setting added to the user's
// own tunables unless they set that one; the
// user's own value rides beside it for the programs the main program starts
// (user_tunables.h).
std::vector<std::string> MainProgramEnvironment(const char* tunables);

// The main program started ahead: it loads its libraries and makes its
// application object beside the launcher's windows, then waits for its
// arguments (launch_arguments.h). Only the user's sign-in lets it go on;
// whatever else ends the launcher's run (an installation, whose files
// replace the program's, a sign-in that does not succeed, a stop signal)
// ends it unused.
class MainProgramAhead {
public:
    // Starts the program from `installFolder` unless one started here waits.
    void start(const std::filesystem::path& installFolder);
    // Ends the program waiting here: its input ends, and it is waited for a
    // while (then killed), so that no file of it is in use afterwards.
    void endUnused();
    // Hands the arguments to the program waiting here and moves it to
    // `process`; false when none waits or it no longer reads.
    bool hand(const std::vector<std::string>& arguments, plat::sys::Process& process);
    // The waiting program's process number; -1 when none waits.
    int pid() const { return waiting_.pid(); }

private:
    plat::sys::Process waiting_;
};

// Starts the main program from the install folder, or hands its arguments
// to the one `ahead` holds; logs the outcome. The caller has asked the data
// service to close its stores first.
bool StartMainProgram(const std::filesystem::path& installFolder, std::int64_t windowHandle,
                      plat::sys::Process& process, MainProgramAhead* ahead = nullptr);

// Whether the launcher stops waiting for the main program's WM_CLOSE.
bool StopWaitingForMainProgram(bool started, bool stillRunning, std::chrono::steady_clock::duration waited);

}  // namespace login
