#pragma once
// The host window of the quote views' window tests: a frameless window that
// owns one page, paints it, relays the all-contents messages (45421 to
// 45441) to every content as a program hosting a page does, and keeps the
// other private messages it receives for the tests to read.

#include <memory>
#include <vector>

#include "qvnodepanel.h"
#include "ui/message.h"
#include "ui/window.h"

namespace qvquote::test {

class PageHost : public plat::Window {
public:
    PageHost() = default;
    ~PageHost() override {
        panel.reset();
        destroy();
    }

    bool open(int width, int height) {
        if (!create(nullptr, plat::Rect{0, 0, width, height}, plat::ws::Frameless | plat::ws::Visible)) return false;
        panel = std::make_unique<QvNodePanel>(this, true);
        panel->SetRect(clientRect());
        return true;
    }

    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id >= 45421 && m.id <= 45441) {
            got.push_back(m);
            if (panel) panel->DealCustomizedMessage(static_cast<int>(m.id), MSG_PARAM{m.wparam, m.lparam}, false);
            return 0;
        }
        if ((m.id >= 45000 && m.id < 47000) || m.id == plat::WM_KEYUP) got.push_back(m);
        if (m.id == plat::WM_PAINT) {
            if (plat::Canvas* c = paintCanvas(); c && panel) panel->Paint(c, paintRect());
            return 0;
        }
        return Window::handleMessage(m);
    }

    std::vector<plat::Message> received(std::uint32_t id) const {
        std::vector<plat::Message> out;
        for (const auto& m : got)
            if (m.id == id) out.push_back(m);
        return out;
    }

    std::unique_ptr<QvNodePanel> panel;
    std::vector<plat::Message> got;
};

}  // namespace qvquote::test
