// QirvoIMClient: the IM client program.
#include "app/qirvo_im_client_app.h"
#include "circle/circles.h"
#include "core/app_options.h"
#include "live/live_operations.h"
#include "live/live_rooms.h"
#include "ui/main_window.h"

int main(int argc, char** argv) {
    CQirvoIMClientApp app;
    // The options are read by InitInstance; the factory asks them when it runs.
    InstallMainWindowFactory(argc, argv);
    InstallLiveRooms();
    InstallLiveOperations();
    InstallCircles();
    if (!app.InitInstance(argc, argv)) return app.ExitCode();
    return app.Run();
}
