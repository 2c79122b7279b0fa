#pragma once
// QvWindowTip of the trading module: a one-line owner-drawn tip for the
// query window's picture buttons. In normal mode a show request at a new
// point moves the tip there and restarts its timer; with auto-hide the
// timer then hides it. In follow mode every request re-shows it. (The
// utility library's tip of the same name lists lines with icons; this one
// stays apart, in namespace spot.)
//
// Threads: user-interface thread.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/font.h"
#include "platform/ui/window.h"

namespace spot {

class QvWindowTip {
public:
    QvWindowTip();
    ~QvWindowTip();
    QvWindowTip(const QvWindowTip&) = delete;
    QvWindowTip& operator=(const QvWindowTip&) = delete;

    static constexpr std::uintptr_t kTimer = 909;

    std::uint16_t delay = 1000;  // ms
    bool follow = false;
    bool autoHide = false;

    bool Create(plat::Window* owner);
    void set_Text(const std::wstring& text);
    // `point` in the owner's client coordinates.
    void show_At(plat::Point point);
    void destroy();

    int width() const { return width_; }
    int height() const { return height_; }
    bool shown() const { return shown_ != 0; }
    plat::Window* window() const;

private:
    class Pop;
    void onTimer();
    void paint(plat::Canvas& canvas);

    std::unique_ptr<Pop> pop_;
    int marginX_ = 0;
    int marginY_ = 0;
    int width_ = 0;
    int height_ = 0;
    plat::Point last_{0, 0};
    int shown_ = 0;
    std::wstring text_;
    plat::Font font_{L"MS Sans Serif", 17};
    plat::Window* owner_ = nullptr;
};

}  // namespace spot
