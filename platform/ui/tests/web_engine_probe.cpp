// The other program of the engine-loading test: a program of the view's
// library that shows a board without a web page has no web engine in its
// address space; its first view brings it. Writes one line:
//   "<engine mapped before the first view> <after it>"  (0 or 1 each).

#include <cstdio>
#include <fstream>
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

}  // namespace

int main(int argc, char** argv) {
    plat::Application app(argc, argv);
    plat::Window host;
    if (!host.create(nullptr, plat::Rect::fromSize(0, 0, 200, 100), plat::ws::Frameless)) return 2;
    const bool before = engineMapped();
    plat::WebView view;
    if (!view.create(host, 1, plat::Rect::fromSize(0, 0, 200, 100))) return 3;
    const bool after = engineMapped();
    view.destroy();
    host.destroy();
    std::printf("%d %d\n", before ? 1 : 0, after ? 1 : 0);
    return 0;
}
