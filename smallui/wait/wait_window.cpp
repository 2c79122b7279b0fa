#include <algorithm>
#include <map>
#include <memory>

#include "datahelpers/qvlog.h"
#include "qvwait.h"
#include "ui/window.h"
#include "wait_animation.h"
#include "wait_picture.h"

namespace qvwait {

namespace {

WaitAnimation* g_waitAnimation = nullptr;
// The window the wait windows centre on: the parent of the last wait_open.
plat::Handle g_waitCentreOn = 0;

constexpr std::uintptr_t kFirstFrameTimer = 1;
constexpr std::uintptr_t kNextFrameTimer = 2;

// The top-left corner that centres a picture of this size over `parent`,
// never left of or above the screen's origin.
plat::Point centredOver(const plat::Rect& parent, int width, int height) {
    const int x = parent.left + (parent.width() - width) / 2;
    const int y = parent.top + (parent.height() - height) / 2;
    return {std::max(0, x), std::max(0, y)};
}

class WaitDialog : public plat::Window {
public:
    ~WaitDialog() override { destroy(); }

    // One drawing: the frame selected by the previous drawing, then the
    // next frame is selected.
    void drawFrame() {
        WaitAnimation* a = g_waitAnimation;
        if (a == nullptr || !exists() || a->frames.empty()) return;
        const plat::Image& picture = a->frames[static_cast<std::size_t>(a->activeFrame)].image;
        if (a->frameIndex >= a->frameCount) a->frameIndex = 0;
        a->activeFrame = a->frameIndex;
        ++a->frameIndex;
        ++a->drawings;
        updateLayered(picture, windowRect().topLeft(), 254);
    }

protected:
    plat::LResult handleMessage(plat::Message& m) override {
        switch (m.id) {
            case plat::WM_CREATE:
                if (g_waitAnimation != nullptr) setTimer(kFirstFrameTimer, 0);
                return 0;
            case plat::WM_MOVE:
            case plat::WM_SIZE:
                if (recentre()) return 0;
                return plat::Window::handleMessage(m);
            case plat::WM_SETFOCUS:
                return 0;
            case plat::WM_CLOSE:
                killTimer(kFirstFrameTimer);
                killTimer(kNextFrameTimer);
                destroy();
                return 0;
            case plat::WM_TIMER:
                if ((m.wparam == kFirstFrameTimer || m.wparam == kNextFrameTimer) && g_waitAnimation != nullptr)
                    tick(m.wparam);
                return 0;
            default:
                return plat::Window::handleMessage(m);
        }
    }

private:
    void tick(std::uintptr_t fired) {
        WaitAnimation* a = g_waitAnimation;
        killTimer(fired);
        if (a->frameIndex >= a->frameCount) a->frameIndex = 0;
        const int delay = a->frames[static_cast<std::size_t>(a->frameIndex)].delayMs;
        // A picture without frame delays stays on its first frame.
        if (delay > 0 && a->frameCount > 1) {
            a->lastInterval = static_cast<unsigned>(delay);
            setTimer(kNextFrameTimer, a->lastInterval);
        }
        drawFrame();
    }
    // Back over the parent when the wait window fits inside it.
    bool recentre() {
        plat::Window* parent = plat::Window::fromHandle(g_waitCentreOn);
        if (parent == nullptr || g_waitAnimation == nullptr) return false;
        const plat::Rect p = parent->windowRect();
        const plat::Rect mine = windowRect();
        if (mine.width() > p.width() || mine.height() > p.height()) return false;
        const plat::Point at = centredOver(p, mine.width(), mine.height());
        if (at != mine.topLeft()) move(plat::Rect::fromSize(at.x, at.y, mine.width(), mine.height()));
        return true;
    }
};

// Wait windows by handle. A closed one stays here until the next open or
// close removes it (a window object is not deleted inside its own message).
std::map<plat::Handle, std::unique_ptr<WaitDialog>>& waitDialogs() {
    static std::map<plat::Handle, std::unique_ptr<WaitDialog>> dialogs;
    return dialogs;
}

void forgetClosedWaitDialogs() {
    std::erase_if(waitDialogs(), [](const auto& entry) { return !entry.second->exists(); });
}

// The process log of the library's hosts: set up by the first call into the
// library, once the host has settled its folders (a library's load runs
// before the host program's own start-up).
void initWaitLogOnce() {
    static const bool done = [] {
        InitLog(1, "wait", "log", nullptr, 0x300000, 10);
        return true;
    }();
    (void)done;
}

}  // namespace

WaitAnimation* WaitAnimation::existing() { return g_waitAnimation; }

WaitAnimation* WaitAnimation::instance() {
    if (g_waitAnimation != nullptr) return g_waitAnimation;
    const PictureBytes gif = waitPicture();
    auto a = std::make_unique<WaitAnimation>();
    a->frames = plat::Image::loadFramesFromMemory(gif.data, gif.size);
    // A missing or unreadable picture gives no wait window; the host goes on.
    if (a->frames.empty() || a->frames.front().image.isNull()) {
        WriteLog("[E] 0 %s(%d): the wait picture cannot be read", __func__, __LINE__);
        return nullptr;
    }
    a->width = a->frames.front().image.width();
    a->height = a->frames.front().image.height();
    a->frameCount = static_cast<int>(a->frames.size());
    g_waitAnimation = a.release();
    return g_waitAnimation;
}

}  // namespace qvwait

extern "C" {

plat::Handle wait_open(plat::Handle parent, const wchar_t* text) {
    using namespace qvwait;
    initWaitLogOnce();
    forgetClosedWaitDialogs();
    WaitAnimation* a = WaitAnimation::instance();
    if (a == nullptr) return 0;
    plat::Window* parentWnd = plat::Window::fromHandle(parent);
    if (parentWnd == nullptr) return 0;
    const plat::Rect p = parentWnd->windowRect();
    if (a->width > p.width() || a->height > p.height()) return 0;
    const plat::Point at = centredOver(p, a->width, a->height);
    auto dialog = std::make_unique<WaitDialog>();
    const std::uint32_t style = plat::ws::Frameless | plat::ws::Tool | plat::ws::Topmost | plat::ws::Translucent |
                                plat::ws::NoActivate | plat::ws::Disabled;
    if (!dialog->create(nullptr, plat::Rect::fromSize(at.x, at.y, a->width, a->height), style)) return 0;
    dialog->enable(false);
    dialog->drawFrame();
    dialog->show(plat::ShowCommand::ShowNoActivate);
    g_waitCentreOn = parent;
    const plat::Handle h = dialog->handle();
    if (text != nullptr) dialog->setCaption(text);
    waitDialogs()[h] = std::move(dialog);
    return h;
}

void wait_set(plat::Handle wait, const wchar_t* text) {
    if (wait == 0) return;
    plat::Window* w = plat::Window::fromHandle(wait);
    if (w == nullptr) return;
    w->setCaption(text != nullptr ? text : L"");
    w->invalidate();
}

void wait_close(plat::Handle wait) {
    if (wait == 0) return;
    plat::send(wait, plat::WM_CLOSE);
    qvwait::forgetClosedWaitDialogs();
}

}
