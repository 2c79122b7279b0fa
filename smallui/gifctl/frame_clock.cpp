/*
 * Lets controls with similar frame delays share one hidden window and its timer. join files a
 * control under its delay / 50 and makes the window when no bucket has that id; the window's
 * WM_TIMER comes back through tick, which lowers the idle count of the bucket's members. busy_ is
 * raised while join and leave change the lists, so a tick arriving in between does not walk them.
 */
#include "frame_clock.h"

#include <algorithm>

#include "dyn_gif_impl.h"
#include "ui/window.h"

namespace dyngif {

namespace {

// A never-shown window whose timer drives one bucket of the clock.
class HiddenClockWindow : public plat::Window {
public:
    FrameClock::Bucket* bucket = nullptr;
    // Destroys the window while this class's handleMessage is still in place; in the base
    // destructor the override would no longer be reached.
    ~HiddenClockWindow() override { destroy(); }

protected:
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == plat::WM_TIMER && bucket != nullptr) {
            FrameClock::instance().tick(*bucket);
            return 0;
        }
        return plat::Window::handleMessage(m);
    }
};

}  // namespace

struct FrameClock::Bucket {
    HiddenClockWindow window;
    std::uint32_t timerId = 0;
    unsigned interval = 0;
    std::vector<CDynGifCtl*> controls;
};

FrameClock& FrameClock::instance() {
    static FrameClock clock;
    return clock;
}

FrameClock::~FrameClock() = default;

std::uint32_t FrameClock::join(CDynGifCtl* control, unsigned intervalMs) {
    busy_ = true;
    // Integer division groups close delays: 100 and 140 ms both give 2, and the second control
    // then ticks at the interval of the first.
    const std::uint32_t id = intervalMs / 50;
    control->clockId = id;
    auto it = std::find_if(buckets_.begin(), buckets_.end(), [&](const auto& b) { return b->timerId == id; });
    Bucket* b = nullptr;
    if (it == buckets_.end()) {
        buckets_.push_back(std::make_unique<Bucket>());
        b = buckets_.back().get();
        // The bucket lives on the heap, so this pointer stays good when buckets_ grows and moves
        // its elements.
        b->window.bucket = b;
        if (b->window.create(nullptr, {0, 0, 0, 0}, plat::ws::Frameless | plat::ws::Tool)) {
            b->window.setTimer(id, intervalMs);
            b->timerId = id;
            b->interval = intervalMs;
        }
    } else {
        b = it->get();
    }
    // A control that joins the same bucket twice is listed once, so one tick lowers its count by
    // one.
    if (std::find(b->controls.begin(), b->controls.end(), control) == b->controls.end()) b->controls.push_back(control);
    busy_ = false;
    return id;
}

void FrameClock::leave(CDynGifCtl* control) {
    busy_ = true;
    auto it = std::find_if(buckets_.begin(), buckets_.end(), [&](const auto& b) { return b->timerId == control->clockId; });
    if (it != buckets_.end()) {
        Bucket& b = **it;
        std::erase(b.controls, control);
        if (b.controls.empty() && b.timerId != 0) {
            b.window.killTimer(b.timerId);
            b.window.destroy();
            // Erasing frees the bucket, so b must not be used after this.
            buckets_.erase(it);
            control->clockId = 0;
        }
    }
    busy_ = false;
}

void FrameClock::tick(Bucket& b) {
    if (busy_) return;
    for (CDynGifCtl* c : b.controls) {
        --c->idleCount;
        // Keeps an unattended count from running down to integer overflow: -30001 becomes -30,
        // which is still negative.
        if (c->idleCount < -30000) c->idleCount = -30;
    }
}

const FrameClock::Bucket* FrameClock::bucket(std::uint32_t clockId) const {
    for (const auto& b : buckets_)
        if (b->timerId == clockId) return b.get();
    return nullptr;
}

std::size_t FrameClock::membersOf(std::uint32_t clockId) const {
    const Bucket* b = bucket(clockId);
    return b ? b->controls.size() : 0;
}

unsigned FrameClock::intervalOf(std::uint32_t clockId) const {
    const Bucket* b = bucket(clockId);
    return b ? b->interval : 0;
}

std::uint64_t FrameClock::windowOf(std::uint32_t clockId) const {
    const Bucket* b = bucket(clockId);
    return b ? b->window.handle() : 0;
}

}  // namespace dyngif
