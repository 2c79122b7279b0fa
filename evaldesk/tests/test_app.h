#pragma once
// The application object of this test binary, made on first use and kept
// until the process ends (the window system outlives every static object).

#include "ui/application.h"

namespace evaldesk::test {

inline plat::Application& app() {
    static int argc = 1;
    static char name[] = "evaldesk_tests";
    static char* argv[] = {name, nullptr};
    static plat::Application* a = new plat::Application(argc, argv, plat::Application::Options{false});
    return *a;
}

}  // namespace evaldesk::test
