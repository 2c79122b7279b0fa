/*
 * Shows a notice in a layered window that slides up at the corner of the work area, waits and
 * closes itself. createPopup works out the resting place and must come before showNotice, which
 * starts the slide timer; when the slide ends, the close timer takes over and posts WM_CLOSE, and
 * the destruction can end the message loop. Changes of look go through redraw, which rebuilds the
 * whole picture and also sets the rectangles that the mouse handling tests, so what is drawn and
 * what can be clicked stay in step.
 */
#include "pop_window.h"

#include <chrono>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "ui/application.h"
#include "ui/cursor.h"

namespace qvpop {

namespace {

constexpr plat::Color kPopTextColour = 0x000000;
constexpr plat::Color kPopHoverColour = plat::rgb(4, 62, 159);

// The program's process belongs to this user.
bool ownedByThisUser(plat::Handle h) {
    // On Linux the owner of /proc/<pid> is the user the process runs as. If the process has ended,
    // stat fails and the answer is false.
    struct stat st {};
    const std::string proc = "/proc/" + std::to_string(plat::handleProcess(h));
    return ::stat(proc.c_str(), &st) == 0 && st.st_uid == ::getuid();
}

}  // namespace

PopWindow::PopWindow(plat::Image background, plat::Image closeButton)
    : background_(std::move(background)), closeButton_(std::move(closeButton)) {}

PopWindow::~PopWindow() { destroy(); }

bool PopWindow::createPopup(plat::Handle target) {
    if (exists()) destroy();
    const std::uint32_t style = plat::ws::Frameless | plat::ws::Tool | plat::ws::Topmost | plat::ws::Translucent;
    if (!create(nullptr, plat::Rect::fromSize(0, 0, background_.width(), background_.height()), style)) return false;
    setCaptionHeight(kCaptionHeight);
    target_ = target;
    const plat::Rect work = plat::Window::workArea({0, 0});
    // With a work area ending at 1920 x 1080 and the 254 x 176 frame, this gives left 1666 and top
    // 904; the offset then moves it to 1664, leaving two pixels free at the right.
    final_ = {work.right - background_.width(), work.bottom - background_.height(), work.right, work.bottom};
    final_ = final_.offset(-2, 0);
    return true;
}

void PopWindow::showNotice(const PopNotice& notice) {
    notice_ = notice;
    active_ = true;
    // Starts with its top on the bottom edge of the work area, so the slide begins from outside
    // it.
    move(plat::Rect::fromSize(final_.left, final_.bottom, final_.width(), final_.height()), false);
    redraw();
    show(plat::ShowCommand::ShowNoActivate);
    step_ = 1;
    setTimer(kSlideTimer, kSlideMs);
}

bool PopWindow::tellTarget(plat::Handle target, std::int32_t id) {
    // A click is reported only to a window whose process belongs to the same user; no target
    // counts as not told.
    if (target == 0 || !ownedByThisUser(target)) return false;
    // Going through uint32_t keeps a negative id from being sign-extended when WParam is wider.
    // The time limit keeps a hung target from blocking the pop-up for longer than a second.
    return plat::sendTimeout(target, UM_NEWSCLICKED, static_cast<plat::WParam>(static_cast<std::uint32_t>(id)), 0,
                             std::chrono::milliseconds(1000));
}

void PopWindow::onTimer(std::uintptr_t id) {
    if (id == kSlideTimer) {
        if (step_ <= kSlideSteps) {
            // The whole picture rises from the bottom edge of the work area.
            const int h = final_.height() / kSlideSteps;
            move(plat::Rect::fromSize(final_.left, final_.bottom - h * step_, final_.width(), final_.height()), false);
            redraw();
            ++step_;
        } else {
            // The step height is rounded down, so the slide can end a little short: 176 rows in 10
            // steps would rise 17 each and stop at 170. This move makes up the rest.
            move(final_, false);
            active_ = true;
            redraw();
            killTimer(kSlideTimer);
            // A notice clicked while rising keeps its one second.
            if (!clicked_) setTimer(kCloseTimer, kShownMs);
        }
    } else if (id == kCloseTimer) {
        // Posted rather than destroyed on the spot, so the window is still there while this
        // handler finishes.
        plat::post(handle(), plat::WM_CLOSE);
        killTimer(kCloseTimer);
    }
}

plat::LResult PopWindow::handleMessage(plat::Message& m) {
    switch (m.id) {
        case plat::WM_CREATE:
            return 0;
        case plat::WM_DESTROY:
            // Ends app.exec in main, which then releases the slot for the next pop-up.
            if (quitOnDestroy) plat::Application::quit(0);
            return 0;
        case plat::WM_CLOSE:
            destroy();
            return 0;
        case plat::WM_TIMER:
            onTimer(m.wparam);
            return 0;
        case plat::WM_NCHITTEST: {
            const plat::Point p = plat::pointFromLParam(m.lparam);
            const plat::Rect wr = windowRect();
            // The hit test brings screen coordinates, while closeRect_ is relative to the window.
            const plat::Point local{p.x - wr.left, p.y - wr.top};
            // The button starts at row 0, inside the caption strip, so it is tested first; as
            // caption it would not get the client mouse messages that press it.
            if (closeRect_.contains(local)) return plat::HTCLIENT;
            if (local.y >= 0 && local.y < kCaptionHeight && local.x >= 0 && local.x < wr.width()) return plat::HTCAPTION;
            return plat::HTCLIENT;
        }
        case plat::WM_ACTIVATE:
            active_ = plat::loWord(m.wparam) != 0;
            redraw();
            return 0;
        case plat::WM_SETCURSOR:
            setCursor(hover_ ? plat::Cursor::standard(plat::IDC_HAND) : plat::Cursor::standard(plat::IDC_ARROW));
            return 0;
        case plat::WM_MOUSEMOVE: {
            // Hover follows the pointer at once (a hover time of 1 ms).
            trackMouseLeave();
            const bool over = overNotice(plat::pointFromLParam(m.lparam));
            // Repaints only when the pointer enters or leaves the notice, not on each move.
            if (over != hover_) {
                hover_ = over;
                setCursor(plat::Cursor::standard(hover_ ? plat::IDC_HAND : plat::IDC_ARROW));
                redraw();
            }
            return 0;
        }
        case plat::WM_MOUSELEAVE:
            hover_ = false;
            redraw();
            return 0;
        case plat::WM_LBUTTONDOWN: {
            const plat::Point p = plat::pointFromLParam(m.lparam);
            if (closeRect_.contains(p)) {
                closeState_ = kCloseStatePressed;
                // With the capture, the button-up arrives even if the pointer has left the window,
                // so the pressed state is always taken back.
                setCapture();
                redraw();
                return 0;
            }
            if (hover_ && overNotice(p)) {
                // The result is not used: the pop-up closes after kAfterClickMs whether or not the
                // target answered.
                tellTarget(target_, notice_.id);
                // Stops the end of the slide from starting the close timer again with the longer
                // kShownMs stay.
                clicked_ = true;
                setTimer(kCloseTimer, kAfterClickMs);
            }
            return 0;
        }
        case plat::WM_LBUTTONUP: {
            const plat::Point p = plat::pointFromLParam(m.lparam);
            if (closeState_ == kCloseStatePressed) {
                releaseCapture();
                closeState_ = 0;
                // Letting go outside the button cancels the press and only repaints it.
                if (closeRect_.contains(p)) {
                    plat::post(handle(), plat::WM_CLOSE);
                    return 0;
                }
                redraw();
                return 0;
            }
            if (hover_ && !overNotice(p)) {
                hover_ = false;
                redraw();
            }
            return 0;
        }
        default:
            return plat::Window::handleMessage(m);
    }
}

void PopWindow::redraw() {
    if (!exists() || background_.isNull()) return;
    const int w = background_.width(), h = background_.height();
    picture_ = plat::Image(w, h);
    picture_.fill(0, 0);
    {
        // The inner block ends the canvas before the picture is handed to updateLayered.
        plat::Canvas dc(picture_);
        dc.drawImage(background_, 0, 0);
        const int half = closeButton_.width() / 2;
        // The image holds two states side by side: at 50 pixels wide, half is 25, the normal state
        // is columns 0 to 25 and the pressed one 25 to 50. On a 254-pixel frame the button covers
        // 229 to 254.
        closeRect_ = {w - half, 0, w, closeButton_.height()};
        const plat::Rect src = closeState_ == kCloseStatePressed ? plat::Rect{half, 0, 2 * half, closeButton_.height()}
                                                                 : plat::Rect{0, 0, half, closeButton_.height()};
        dc.drawImage(closeButton_, closeRect_, src);
        drawContent(dc, final_.width(), final_.height());
    }
    // Uses the window's present position, so a move has to come before the redraw that goes with
    // it.
    updateLayered(picture_, windowRect().topLeft(), constantAlpha());
}

void PopWindow::drawContent(plat::Canvas& dc, int width, int height) {
    // At 254 x 176 the headline spans 20 to 234 across and 40 to 60 down, the text 15 to 239 and
    // 66 to 161.
    headline_ = {20, 40, width - 20, 60};
    textRect_ = {15, 66, width - 15, height - 15};
    // Lets the background picture show through between the letters.
    dc.setBkMode(plat::BkMode::Transparent);
    dc.setTextColor(hover_ ? kPopHoverColour : kPopTextColour);
    dc.setFont(plat::Font{L"微软雅黑", 14});
    dc.drawText(noticeText(notice_.title), headline_,
                plat::DT_CENTER | plat::DT_SINGLELINE | plat::DT_WORD_ELLIPSIS | plat::DT_NOPREFIX);
    dc.setFont(plat::Font{L"微软雅黑", 12});
    dc.drawText(noticeText(notice_.text), textRect_,
                plat::DT_LEFT | plat::DT_WORDBREAK | plat::DT_LINELIMIT | plat::DT_WORD_ELLIPSIS | plat::DT_NOPREFIX);
}

}  // namespace qvpop
