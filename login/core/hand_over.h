#pragma once
// The launcher's last act: the main program is started with the data-mode
// window's handle and the launch marker, and the launcher waits until the
// main program closes that window. A main program that cannot start, that
// ends first, or that does not close the window in time ends the wait.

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

// Starts the main program from the install folder; logs the outcome. The
// caller has asked the data service to close its stores first.
bool StartMainProgram(const std::filesystem::path& installFolder, std::int64_t windowHandle,
                      plat::sys::Process& process);

// Whether the launcher stops waiting for the main program's WM_CLOSE.
bool StopWaitingForMainProgram(bool started, bool stillRunning, std::chrono::steady_clock::duration waited);

}  // namespace login
