#include "hand_over.h"

#include "login_log.h"

namespace login {

std::vector<std::string> MainProgramArguments(const std::filesystem::path& installFolder,
                                              std::int64_t windowHandle) {
    return {(installFolder / kMainProgramFile).string(), std::to_string(windowHandle), kLaunchMarker};
}

bool StartMainProgram(const std::filesystem::path& installFolder, std::int64_t windowHandle,
                      plat::sys::Process& process) {
    const bool started = process.start(MainProgramArguments(installFolder, windowHandle), installFolder);
    launcherLog().Write(started ? L"启动Talvor.exe成功" : L"启动Talvor.exe失败");
    return started;
}

bool StopWaitingForMainProgram(bool started, bool stillRunning, std::chrono::steady_clock::duration waited) {
    return !started || !stillRunning || waited >= kMainProgramCloseLimit;
}

}  // namespace login
