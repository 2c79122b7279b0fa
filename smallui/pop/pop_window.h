#pragma once
// The pop-up notifier's window: one notice on a picture-skinned, layered
// window at the bottom-right of the work area. It rises in 18 steps of 10 ms,
// stays on top for 11 s and closes itself; a click on the headline or the
// text tells the target window (UM_NEWSCLICKED with the notice's id) and
// closes it a second later. The close button closes it at once; the top
// strip drags it.

#include <cstdint>

#include "pop_notice.h"
#include "ui/image.h"
#include "ui/program_messages.h"
#include "ui/window.h"

namespace qvpop {


class PopWindow : public plat::Window {
public:
    static constexpr int kSlideSteps = 18;
    static constexpr unsigned kSlideMs = 10;
    static constexpr unsigned kShownMs = 11000;
    static constexpr unsigned kAfterClickMs = 1000;
    static constexpr std::uintptr_t kSlideTimer = 1;
    static constexpr std::uintptr_t kCloseTimer = 2;
    static constexpr int kCloseStatePressed = 20;
    // The strip at the top that drags the window.
    static constexpr int kCaptionHeight = 22;

    PopWindow(plat::Image background, plat::Image closeButton);
    ~PopWindow() override;

    // Makes the (hidden) window and its final place in the work area.
    bool createPopup(plat::Handle target);
    // Copies the notice, draws it and starts rising from the work area's bottom.
    void showNotice(const PopNotice& notice);

    const plat::Rect& finalRect() const { return final_; }
    int step() const { return step_; }
    bool hover() const { return hover_; }
    int closeState() const { return closeState_; }
    int constantAlpha() const { return active_ ? 254 : 216; }
    const plat::Rect& headlineRect() const { return headline_; }
    const plat::Rect& textRect() const { return textRect_; }
    const plat::Rect& closeRect() const { return closeRect_; }
    // The picture of the last drawing (before its constant alpha).
    const plat::Image& lastPicture() const { return picture_; }
    // The program ends its message loop when the window goes (the default).
    bool quitOnDestroy = true;
    // Sends UM_NEWSCLICKED; only windows of this user's programs hear it.
    static bool tellTarget(plat::Handle target, std::int32_t id);

protected:
    plat::LResult handleMessage(plat::Message& m) override;

private:
    void redraw();
    void drawContent(plat::Canvas& dc, int width, int height);
    void onTimer(std::uintptr_t id);
    bool overNotice(plat::Point p) const { return headline_.contains(p) || textRect_.contains(p); }

    plat::Image background_;
    plat::Image closeButton_;
    plat::Image picture_;
    plat::Handle target_ = 0;
    plat::Rect final_;
    int step_ = 0;
    bool hover_ = false;
    bool active_ = true;
    int closeState_ = 0;
    bool clicked_ = false;
    plat::Rect headline_, textRect_, closeRect_;
    PopNotice notice_;
};

}  // namespace qvpop
