// A stand-in for the main program while the launcher's hand-over is tested:
// started as "Talvor <launcher window> <marker>", it writes its arguments to
// "talvor-started.txt" in its working folder, closes the launcher's window
// as the main program does once its own window is up, and ends when that
// window is gone.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "ui/application.h"
#include "ui/ipc.h"
#include "ui/message.h"

int main(int argc, char** argv) {
    plat::Application application(argc, argv);
    {
        std::ofstream out("talvor-started.txt");
        for (int i = 1; i < argc; ++i) out << (i > 1 ? " " : "") << argv[i];
        out << "\n";
    }
    if (argc < 3) return 2;
    const plat::Handle launcher = static_cast<plat::Handle>(std::strtoll(argv[1], nullptr, 10));
    plat::ipc::closeWindow(launcher);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (plat::isWindow(launcher) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return 0;
}
