#pragma once
// A page's host window for window tests: a frameless, shown window that owns
// one page (the current one), relays the all-contents messages (45421 to
// 45441) to every content of the page as a program hosting a page does, and
// paints the page. A test that keeps what else reaches the window derives
// from it. Header-only; the test links QvPanelManager.

#include <memory>

#include "panel_codes.h"
#include "qvnodepanel.h"
#include "ui/canvas.h"
#include "ui/image.h"
#include "ui/message.h"
#include "ui/window.h"

namespace testkit {

class PageWindow : public plat::Window {
public:
    ~PageWindow() override {
        panel.reset();
        destroy();
    }

    bool open(int width, int height) {
        if (!create(nullptr, plat::Rect::fromSize(0, 0, width, height),
                    plat::ws::Frameless | plat::ws::Visible))
            return false;
        panel = std::make_unique<QvNodePanel>(this, true);
        panel->SetRect(clientRect());
        return true;
    }

    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id >= UM_ALLBEGIN && m.id <= UM_ALLEND) {
            if (panel)
                panel->DealCustomizedMessage(static_cast<int>(m.id), MSG_PARAM{m.wparam, m.lparam}, false);
            return 0;
        }
        if (m.id == plat::WM_PAINT) {
            if (plat::Canvas* c = paintCanvas(); c && panel) {
                panel->Paint(c, clientRect());
                ++paints;
            }
            return 0;
        }
        return plat::Window::handleMessage(m);
    }

    // The page painted into a picture of the window's size.
    plat::Image picture() {
        plat::Image img(clientRect().width(), clientRect().height(), plat::Image::Format::Rgb32);
        plat::Canvas c(img);
        if (panel) panel->Paint(&c, clientRect());
        return img;
    }

    std::unique_ptr<QvNodePanel> panel;
    // The window's paints so far.
    int paints = 0;
};

}  // namespace testkit
