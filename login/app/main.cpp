// TalvorLogin: updates the software, signs the user in, refreshes the
// pre-market data and starts the main program. The process ends when the
// last of its windows closes.
#include <cstdio>
#include <execinfo.h>
#include <string>
#include <thread>

#include "crumbkeep_loader.h"
#include "data_update.h"
#include "feedgate/api/feedgate_api.h"
#include "feedport.h"
#include "http_client.h"
#include "launcher_app.h"
#include "launcher_controls.h"
#include "login_log.h"
#include "system/system.h"
#include "ui/application.h"
#include "ui/font.h"
#include "ui/soft_check.h"
#include "unset_hooks.h"

int main(int argc, char** argv) {
    // "--unset-hooks": the hooks left empty, one a line, and nothing else.
    const bool listHooks = argc == 2 && std::string(argv[1]) == "--unset-hooks";
    login::ui::CTalvorLoginApp& app = login::ui::theApp();
    // The main program's loading is the longest part of the user's wait: it
    // starts at once, beside the launcher's own, and waits for the sign-in
    // (see MainProgramAhead; a start-up that ends early ends it too).
    if (!listHooks) app.m_mainProgramAhead.start(plat::sys::programFolder());
    // The font configuration is read beside the making of the application
    // object, which waits for it at its first look at the fonts.
    plat::preloadFontConfiguration();
    plat::Application application(argc, argv);
    application.closeOnStopSignal();
    // Failures of the window layers are logged with the install's other logs.
    plat::setSoftCheckLogFolder(plat::sys::programFolder() / "Log");
    app.dataService.checkDb = [] { return CheckDB(); };
    app.dataService.closeDb = [] { return CloseDB(); };
    app.dataService.startHost = [] { FeedportStartHost(); };
    app.dataService.endUnusedHost = [] { FeedportEndUnusedHost(); };
    app.dataService.handOverHost = [] { FeedportHandOverHost(); };
    app.dataService.setUserInfo = [](const stUserInfo& info) { SetUserInfo(&info, true); };
    app.dataService.apply = [&app](const std::string& archive) {
        return login::ApplyDataArchive(app.m_installFolder / login::kFeedportFile, archive);
    };
    if (listHooks) {
        for (const std::string& name : login::ui::UnsetHooks(app)) std::printf("%s\n", name.c_str());
        return 0;
    }
    // libcurl is mapped beside the start's steps before the update check,
    // whose request would wait for it. That thread holds the loader's lock
    // while it maps libcurl's libraries, and every library opened and every
    // thread made meanwhile waits for it, so what the steps would ask of the
    // loader on the way is done first: the unwinder that the crash
    // handler's installation loads for its backtrace, the code page
    // converter of the log's first line, the data-point client's set-up,
    // which looks up its own folder (no host has been started ahead yet:
    // there is none to end), and the thread that reads the pictures.
    void* frame[1];
    ::backtrace(frame, 1);
    WideToAnsi(L"检查");
    FeedportEndUnusedHost();
    // The face of the windows' texts loads here too: a thread's first text
    // first touches thread-local objects, and each first touch takes the
    // loader's lock, which the software window's first paint would
    // otherwise wait for behind libcurl's libraries.
    plat::preloadFaces({login::ui::defaultGuiFont()}, L"0123456789%.软件配置数据检查下载中");
    app.startPictureReader();
    std::thread httpLibrary(HttpOpenLibrary);
    app.InitInstance();
    httpLibrary.join();
    AwaitCookieHandOver();
    return app.ExitInstance();
}
