#pragma once
// A demo world for the start's benches: a seeded installation with
// automatic sign-in on (as after a sign-in with "自动登录" ticked) and every
// peer its programs talk to serving, as scripts/start-to-board runs it.
// The programs run from the installation as a desktop entry starts them;
// everything the bench starts is ended by the test environment's watcher
// when the bench ends, however it ends.
//
// Threads: one at a time.

#include <filesystem>
#include <string>

#include "system/system.h"

namespace startbench {

class DemoSession {
public:
    // Seeds and starts the world in `folder` (made; removed again at the
    // end) with the programs of `programs`, and waits until it serves.
    DemoSession(std::filesystem::path folder, const std::filesystem::path& programs);
    ~DemoSession();  // the programs ended, the world stopped, the folder gone
    DemoSession(const DemoSession&) = delete;
    DemoSession& operator=(const DemoSession&) = delete;

    // Empty when the world serves; else what went wrong.
    const std::string& error() const { return error_; }
    std::filesystem::path installation() const { return folder_ / "demo"; }
    std::filesystem::path folder() const { return folder_; }

    // Ends every program of the installation (each asked first, killed
    // after a grace) and returns once they have ended; the data service's
    // host keeps serving when `keepDataHost`.
    void endPrograms(bool keepDataHost);

private:
    std::filesystem::path folder_;
    plat::sys::Process world_;
    std::string error_;
};

}  // namespace startbench
