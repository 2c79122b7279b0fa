#include "qv_timer.h"

#include <vector>

#include "ui/window.h"

// The ticks come from a hidden window of ours, so the owner's window needs
// no code for them.
class QvTimer::Clock : public plat::Window {
public:
    explicit Clock(QvTimer& owner) : owner_(&owner) {}
    ~Clock() override { destroy(); }
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == plat::WM_TIMER && m.wparam == kTimerId) {
            firing_ = true;
            if (owner_) owner_->fire();
            firing_ = false;
            return 0;
        }
        return Window::handleMessage(m);
    }
    static constexpr std::uintptr_t kTimerId = 1;
    bool firing() const { return firing_; }
    void orphan() {
        owner_ = nullptr;
        if (exists()) killTimer(kTimerId);
    }

private:
    QvTimer* owner_;
    bool firing_ = false;
};

namespace {
// Clocks whose timer was deleted by its own tick: a window is not destroyed
// inside its own message handler, so they go at the next start.
std::vector<std::unique_ptr<plat::Window>>& graveyard() {
    static std::vector<std::unique_ptr<plat::Window>> clocks;
    return clocks;
}
}  // namespace

QvTimer::QvTimer(unsigned period)
    : period_(period == 0 ? 1 : period), tick_(std::make_shared<boost::signals2::signal<void()>>()) {}

QvTimer::~QvTimer() {
    Stop();
    tick_->disconnect_all_slots();
    if (clock_ && clock_->firing()) {
        clock_->orphan();
        graveyard().push_back(std::move(clock_));
    }
}

boost::signals2::connection QvTimer::connect(const std::function<void()>& callback) {
    return tick_->connect(callback);
}

void QvTimer::Start(plat::Handle) {
    std::erase_if(graveyard(), [](const auto& clock) { return !static_cast<Clock&>(*clock).firing(); });
    if (!clock_) {
        clock_ = std::make_unique<Clock>(*this);
        if (!clock_->create(nullptr, plat::Rect{0, 0, 1, 1}, plat::ws::Popup | plat::ws::Tool | plat::ws::NoActivate)) {
            clock_.reset();
            return;
        }
    }
    running_ = true;
    clock_->setTimer(Clock::kTimerId, period_);
}

void QvTimer::Start(plat::Window* window) {
    Start(window ? window->handle() : plat::Handle{0});
}

void QvTimer::Stop() {
    running_ = false;
    if (clock_ && clock_->exists()) clock_->killTimer(Clock::kTimerId);
}

void QvTimer::fire() {
    if (!running_) return;  // a tick already queued when Stop ran
    auto keep = tick_;
    (*keep)();
}
