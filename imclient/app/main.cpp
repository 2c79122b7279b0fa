// QirvoIMClient: the IM client program.
#include "app/qirvo_im_client_app.h"

int main(int argc, char** argv) {
    CQirvoIMClientApp app;
    if (!app.InitInstance(argc, argv)) return app.ExitCode();
    return app.Run();
}
