#pragma once
// The application object of the window tests of this binary: made by the
// first test that needs it, never destroyed (the window system must
// outlive every static object).
#include "ui/application.h"

namespace imtest {

inline plat::Application& uiApp() {
    if (plat::Application* existing = plat::Application::instance()) return *existing;
    static int argc = 1;
    static char name[] = "imclient_tests";
    static char* argv[] = {name, nullptr};
    return *new plat::Application(argc, argv, plat::Application::Options{false});
}

}  // namespace imtest
