#pragma once
// What the windows of one browser host share: the launch values, the
// switches the parent sets, the main window and the current page view, the
// login list the pages read. One per program (tests make their own).
//
// Threads: the UI thread; the switches are atomic because the page input
// decision may read them from the engine's input path.

#include <atomic>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/launch_text.h"
#include "core/login_list.h"
#include "ui/window.h"

namespace browserhost {

class ChildView;
class LiveLibrary;

struct HostContext {
    LaunchFields launch;
    // The engine switches of the command line ("--name" or "--name=value").
    std::map<std::string, std::string> switches;
    plat::Handle parent = 0;  // field 0 when it is a strict decimal, else 0
    int pageMode = 0;
    std::filesystem::path programFolder;
    // The pages' profile: its name and folder (the private cache folder).
    std::string storageName = "L";
    std::filesystem::path cacheFolder;

    std::atomic<bool> keyboardFlag{false};
    std::atomic<bool> focusFlag{false};
    std::atomic<bool> forwardKeys{true};
    std::atomic<bool> closing{false};

    plat::Handle mainWindow = 0;
    ChildView* currentView = nullptr;
    LoginList logins;
    LiveLibrary* live = nullptr;

    // Windows that pages opened by script; they go with the context.
    std::vector<std::unique_ptr<plat::Window>> scriptWindows;

    // Windows whose parent lives in another program: their logical parent.
    std::map<plat::Handle, plat::Handle> outsideParents;

    std::function<std::time_t()> now = [] { return std::time(nullptr); };

    std::filesystem::path sysFolder() const { return programFolder / "sys"; }
    // The local parent of a window, else the outside one it was given.
    plat::Handle parentOf(plat::Handle window) const;
};

// Writes one log line ("[>>] ..." lines) to the program's log.
void hostLog(const std::string& line);

}  // namespace browserhost
