#include "hand_over.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "launch_arguments.h"
#include "login_log.h"
#include "user_tunables.h"

namespace login {

std::vector<std::string> MainProgramArguments(const std::filesystem::path& installFolder,
                                              std::int64_t windowHandle) {
    return {(installFolder / kMainProgramFile).string(), std::to_string(windowHandle), kLaunchMarker};
}

// The allocator takes blocks under 4 MiB (a window's picture, a grid's kept
// picture) from its heap, where a freed one's pages serve the next, rather
// than from mappings of their own, each page of which is a fresh fault at
// its first touch. The heap stays on small pages: a huge page's first touch
// clears all of its 2 MiB at once, used or not, and beside busy programs
// that clearing cost the start more than the faults it saved.
std::vector<std::string> MainProgramEnvironment(const char* tunables) {
    constexpr std::pair<std::string_view, std::string_view> kTunables[] = {
        {"glibc.malloc.mmap_threshold", "4194304"},
    };
    const std::string_view own = tunables ? tunables : "";
    const auto ownSetting = [own](std::string_view name) {
        for (std::size_t from = 0; from < own.size();) {
            const std::size_t end = std::min(own.find(':', from), own.size());
            const std::string_view entry = own.substr(from, end - from);
            if (entry.substr(0, entry.find('=')) == name) return true;
            from = end + 1;
        }
        return false;
    };
    std::string value(own);
    for (const auto& [name, setting] : kTunables) {
        if (ownSetting(name)) continue;
        if (!value.empty()) value.append(":");
        value.append(name).append("=").append(setting);
    }
    if (value == own) return {};
    return {"GLIBC_TUNABLES=" + value, std::string(kUserTunablesVariable) + "=" + std::string(own)};
}

void MainProgramAhead::start(const std::filesystem::path& installFolder) {
    if (waiting_.running()) return;
    plat::sys::Process program;
    program.setInputPipe(true);
    program.setEnvironment(MainProgramEnvironment(std::getenv("GLIBC_TUNABLES")));
    if (program.start({(installFolder / kMainProgramFile).string(), kAwaitLaunchOption}, installFolder))
        waiting_ = std::move(program);
}

void MainProgramAhead::endUnused() {
    if (waiting_.pid() <= 0) return;
    waiting_.closeInput();
    if (!waiting_.wait(std::chrono::seconds(5))) {
        waiting_.kill();
        waiting_.wait(std::chrono::seconds(5));
    }
    waiting_ = plat::sys::Process();
}

bool MainProgramAhead::hand(const std::vector<std::string>& arguments, plat::sys::Process& process) {
    if (!waiting_.running() || !waiting_.writeInput(LaunchArgumentsText(arguments))) return false;
    waiting_.closeInput();
    process = std::move(waiting_);
    waiting_ = plat::sys::Process();
    return true;
}

bool StartMainProgram(const std::filesystem::path& installFolder, std::int64_t windowHandle,
                      plat::sys::Process& process, MainProgramAhead* ahead) {
    std::vector<std::string> arguments = MainProgramArguments(installFolder, windowHandle);
    const bool handed = ahead && ahead->hand({arguments.begin() + 1, arguments.end()}, process);
    // One that failed to read them ends unused; the program starts anew.
    if (ahead && !handed) ahead->endUnused();
    if (!handed) process.setEnvironment(MainProgramEnvironment(std::getenv("GLIBC_TUNABLES")));
    const bool started = handed || process.start(arguments, installFolder);
    launcherLog().Write(started ? L"启动Talvor成功" : L"启动Talvor失败");
    return started;
}

bool StopWaitingForMainProgram(bool started, bool stillRunning, std::chrono::steady_clock::duration waited) {
    return !started || !stillRunning || waited >= kMainProgramCloseLimit;
}

}  // namespace login
