#pragma once
// Makes sure the host program serves the pipe, starting it when the pipe
// is missing. One caller at a time does this; a second caller waits and then
// finds the pipe served, so two threads never start two hosts. Each call
// starts the program at most once and waits a bounded time for the pipe.

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>

#include "system/system.h"

namespace feedport {

class HostLauncher {
public:
    HostLauncher(std::wstring pipeName, std::chrono::milliseconds bound);

    // The program to start; an argument vector of its path alone.
    void setProgram(const std::filesystem::path& program);
    std::filesystem::path program() const;

    // True once the pipe is served; false when the program cannot be started,
    // ends without serving, or the bound passes first (each logged).
    bool ensureServed();

    // Programs started so far (tests).
    int starts() const;

private:
    const std::wstring pipeName_;
    const std::chrono::milliseconds bound_;
    mutable std::mutex mutex_;
    std::filesystem::path program_;
    plat::sys::Process last_;  // reaped once it ends
    int starts_ = 0;
};

}  // namespace feedport
