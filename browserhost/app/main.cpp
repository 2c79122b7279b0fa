// Qv3W: shows one web page for another program of the system, inside that
// program's window, and reports to it by window messages.

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "app/desktop_services.h"
#include "app/engine_switches.h"
#include "app/host_context.h"
#include "app/live_library.h"
#include "app/main_window.h"
#include "app/unset_hooks.h"
#include "core/launch_text.h"
#include "core/startup_values.h"
#include "datahelpers/qvlog.h"
#include "system/ini_file.h"
#include "system/system.h"
#include "text/text.h"
#include "ui/application.h"
#include "ui/soft_check.h"

namespace {

std::string commandLine(int argc, char** argv) {
    std::string line;
    for (int i = 0; i < argc; ++i) {
        if (i) line += ' ';
        line += argv[i];
    }
    return line;
}

std::string userName() {
    const char* user = std::getenv("USER");
    return user && *user ? user : "user";
}

void appendEngineFlags(const std::vector<std::string>& flags) {
    std::string value;
    if (const char* old = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS")) value = old;
    for (const std::string& f : flags) value += (value.empty() ? "" : " ") + f;
    ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", value.c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace browserhost;
    plat::sys::setChinaTimeZone();
    // A stop that comes while the program is still starting (its owner
    // closing at once) waits in the pipe and closes it as it would later.
    plat::sys::stopSignalPipe();
    InitLog(1, "Qv3w", "log", nullptr, 0x300000, 1);

    const std::filesystem::path dataFolder = userDataFolder() / "talvor";
    {
        const std::time_t now = std::time(nullptr);
        std::tm utc{};
        gmtime_r(&now, &utc);
        std::error_code ec;
        std::filesystem::create_directories(dataFolder / "crash", ec);
        plat::sys::installCrashHandler(dataFolder / "crash" / crashReportFileName(userName(), utc));
    }
    WriteLog("[>>] wWinMain, HINSTANCE=%08x, CmdLine=%s", static_cast<unsigned>(::getpid()),
             plat::text::utf8ToGbk(commandLine(argc, argv)).c_str());

    std::vector<std::wstring> wide;
    std::vector<std::string> narrow;
    for (int i = 1; i < argc; ++i) {
        narrow.emplace_back(argv[i]);
        wide.push_back(plat::text::fromUtf8(argv[i]));
    }
    HostContext context;
    context.launch = readLaunchArguments(wide);
    context.parent = static_cast<plat::Handle>(context.launch.parentWindow);
    context.pageMode = static_cast<int>(context.launch.pageMode);
    context.programFolder = plat::sys::programFolder();
    // Failures of the window layers are logged with the install's other logs.
    plat::setSoftCheckLogFolder(context.programFolder / "Log");
    context.switches = readSwitches(narrow);

    appendEngineFlags(engineFlags(context.switches));
    WriteLog("[>>] settings.multi_threaded_message_loop=%d", context.switches.count("multi-threaded-message-loop") ? 1 : 0);
    const auto given = context.switches.find("remote-debugging-port");
    WriteLog("[>>] settings.remote_debugging_port=%d", given == context.switches.end() ? 0 : std::atoi(given->second.c_str()));
    // The debugging port is a setting and listens on this machine only.
    const int debugPort = plat::sys::getPrivateProfileInt(L"Qv3W", L"DebugPort", kDefaultDebuggingPort,
                                                          context.sysFolder() / "talvor.ini");
    if (debugPort > 0)
        ::setenv("QTWEBENGINE_REMOTE_DEBUGGING", ("127.0.0.1:" + std::to_string(debugPort)).c_str(), 1);
    else
        ::unsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
    WriteLog("[>>] g_hParentWnd=%lld", static_cast<long long>(context.parent));

    // What the page engine's saves left when a kill came in an earlier run:
    // in its own profiles (the program's data folder) and in the caches.
    removeStaleEngineTemporaries(userDataFolder() / "Qv3W" / "QtWebEngine", dataFolder / "cache");
    const std::filesystem::path privateCache = preparePrivateCache(dataFolder / "cache", context.launch);
    context.cacheFolder = privateCache;
    context.storageName = privateCache.filename().string();

    LiveLibrary live;
    const bool liveLoaded = live.LoadLiveLibrary(plat::sys::moduleFolder(reinterpret_cast<const void*>(&commandLine))) == 0;
    // "--unset-hooks": the hooks left empty, one a line, and nothing else.
    if (argc == 2 && std::string(argv[1]) == "--unset-hooks") {
        if (liveLoaded) live.serveRoomPages();
        for (const std::string& name : UnsetHooks(live, context.programFolder)) std::printf("%s\n", name.c_str());
        return 0;
    }
    if (!liveLoaded) return 0;
    context.live = &live;
    live.serveRoomPages();

    plat::Application app(argc, argv);
    app.closeOnStopSignal();
    // A stop that came while the program loaded ends it before the page
    // engine starts, the slowest part of a start on a loaded machine.
    if (plat::sys::stopSignalCame()) return 0;
    int code = 0;
    {
        MainWindow window(context);
        window.onDestroyed = [] { plat::Application::quit(0); };
        if (!window.createMain()) return 0;
        code = app.exec();
    }
    return code;
}
