// The other program of the engine-loading test: a program of the view's
// library that shows a board without a web page has no web engine in its
// address space; its first view brings it. The engine's threads end with
// the application, so none is left running while the process exits. Writes
// one line:
//   "<engine mapped before the first view> <after it> <engine threads left
//    once the application ended>"  (0 or 1 each, then a count).

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "ui/application.h"
#include "ui/web/web_view.h"
#include "ui/window.h"

namespace {

bool engineMapped() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("libQt6WebEngineCore") != std::string::npos) return true;
    return false;
}

// The threads of the web engine's browser side (its IO, GPU and compositor
// threads are named "Chrome_..."); its pool's idle workers are its own
// business and stay.
int engineThreads() {
    int n = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name.rfind("Chrome_", 0) == 0) ++n;
    }
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    auto app = std::make_unique<plat::Application>(argc, argv);
    bool before = false;
    bool after = false;
    {
        plat::Window host;
        if (!host.create(nullptr, plat::Rect::fromSize(0, 0, 200, 100), plat::ws::Frameless)) return 2;
        before = engineMapped();
        plat::WebView view;
        if (!view.create(host, 1, plat::Rect::fromSize(0, 0, 200, 100))) return 3;
        after = engineMapped();
        if (engineThreads() == 0) return 4;  // the engine did not start
        view.destroy();
        host.destroy();
    }
    app.reset();
    std::printf("%d %d %d\n", before ? 1 : 0, after ? 1 : 0, engineThreads());
    return 0;
}
