#pragma once
// The launcher's window, as far as the main program sees it: the terminal
// hides it and posts it WM_CLOSE once its own frame is up, which this
// window counts instead of closing.

#include "ui/message.h"
#include "ui/window.h"

namespace testkit {

class LauncherWindow : public plat::Window {
public:
    ~LauncherWindow() override { destroy(); }
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == plat::WM_CLOSE) {
            ++closes;
            return 0;
        }
        return Window::handleMessage(m);
    }
    int closes = 0;
};

}  // namespace testkit
