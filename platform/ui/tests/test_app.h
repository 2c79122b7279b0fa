#pragma once
// The application object shared by the tests of this binary, and helpers
// that feed Qt input events to a window's widget.

#include <chrono>
#include <functional>
#include <vector>

#include <QPoint>
#include <QString>
#include <Qt>

#include "ui/application.h"
#include "ui/window.h"

namespace plat::test {

// Created on first use on the test thread, kept until the process ends.
Application& app();
// Handles events until `done` holds (true) or `timeout` has passed (false).
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(5));
// Handles the events pending now, without waiting for more.
void pumpPending();

void mouse(Window& w, int type, Qt::MouseButton button, QPoint pos, Qt::MouseButtons held = Qt::NoButton,
           Qt::KeyboardModifiers mods = Qt::NoModifier);
void key(Window& w, int type, int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {});
void wheel(Window& w, QPoint pos, int delta, Qt::KeyboardModifiers mods = Qt::NoModifier);

// Records every message a window receives.
class RecordingWindow : public Window {
public:
    std::vector<Message> got;
    std::function<void(Canvas&)> painter;
    LResult handleMessage(Message& m) override {
        got.push_back(m);
        if (m.id == WM_PAINT && painter && paintCanvas()) painter(*paintCanvas());
        return Window::handleMessage(m);
    }
    std::vector<Message> only(std::uint32_t id) const {
        std::vector<Message> out;
        for (const auto& m : got)
            if (m.id == id) out.push_back(m);
        return out;
    }
    ~RecordingWindow() override { destroy(); }
};

}  // namespace plat::test
