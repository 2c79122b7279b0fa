#pragma once
// A stand-in for the terminal's main window in UI tests: a hidden top-level
// window that records every message posted or sent to it with an id at or
// above WM_USER (the private messages other windows tell it).
//
// Threads: UI thread only (messages arrive through the event loop; tests
// wait for them with waitFor while processing events).

#include <cstdint>
#include <vector>

#include "ui/message.h"
#include "ui/window.h"

namespace testkit {

class RecordingMainWindow : public plat::Window {
public:
    struct Received {
        std::uint32_t id;
        plat::WParam wparam;
        plat::LParam lparam;
    };

    ~RecordingMainWindow() override { destroy(); }
    // Makes the window; the application object must exist by then.
    bool open() { return create(nullptr, plat::Rect::fromSize(0, 0, 100, 60), 0, L"main"); }

    // The messages of one id, in the order they came.
    std::vector<Received> received(std::uint32_t id) const {
        std::vector<Received> out;
        for (const Received& r : all_)
            if (r.id == id) out.push_back(r);
        return out;
    }

    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id >= plat::WM_USER) all_.push_back({m.id, m.wparam, m.lparam});
        return plat::Window::handleMessage(m);
    }

private:
    std::vector<Received> all_;
};

}  // namespace testkit
