// A stand-in for the main program while the launcher's hand-over is tested:
// started as "Talvor <launcher window> <marker>", or ahead with the
// launcher's await option and handed those, it writes its arguments to
// "talvor-started.txt" in its working folder (with "ahead" on a second line
// when it was started ahead), closes the launcher's window as the main
// program does once its own window is up, and ends when that window is
// gone. Started ahead and ended unused (its input ended first), it writes
// "talvor-ended-unused.txt" instead.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "launch_arguments.h"
#include "ui/application.h"
#include "ui/ipc.h"
#include "ui/message.h"

int main(int argc, char** argv) {
    plat::Application application(argc, argv);
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool ahead = args.size() == 1 && args[0] == login::kAwaitLaunchOption;
    if (ahead) {
        const auto handed = login::AwaitLaunchArguments(STDIN_FILENO, -1);
        if (!handed) {
            std::ofstream("talvor-ended-unused.txt") << "ended\n";
            return 0;
        }
        args = *handed;
    }
    {
        std::ofstream out("talvor-started.txt");
        for (std::size_t i = 0; i < args.size(); ++i) out << (i ? " " : "") << args[i];
        out << "\n" << (ahead ? "ahead\n" : "");
    }
    if (args.size() < 2) return 2;
    const plat::Handle launcher = static_cast<plat::Handle>(std::strtoll(args[0].c_str(), nullptr, 10));
    plat::ipc::closeWindow(launcher);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (plat::isWindow(launcher) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return 0;
}
