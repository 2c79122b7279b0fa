// QirvoIMClient: the IM client program.
#include <cstdio>
#include <string>

#include "app/qirvo_im_client_app.h"
#include "app/unset_hooks.h"
#include "circle/circles.h"
#include "core/app_options.h"
#include "live/live_operations.h"
#include "live/live_rooms.h"
#include "system/system.h"
#include "ui/main_window.h"
#include "ui/soft_check.h"

int main(int argc, char** argv) {
    // Failures of the window layers are logged with the install's other logs.
    plat::setSoftCheckLogFolder(plat::sys::programFolder() / "Log");
    CQirvoIMClientApp app;
    // The options are read by InitInstance; the factory asks them when it runs.
    InstallMainWindowFactory(argc, argv);
    InstallLiveRooms();
    InstallLiveOperations();
    InstallCircles();
    // "--unset-hooks": the hooks left empty, one a line, and nothing else.
    if (argc == 2 && std::string(argv[1]) == "--unset-hooks") {
        for (const std::string& name : UnsetHooks()) std::printf("%s\n", name.c_str());
        return 0;
    }
    if (!app.InitInstance(argc, argv)) return app.ExitCode();
    return app.Run();
}
