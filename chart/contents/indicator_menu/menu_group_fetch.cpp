/*
 * Downloads a commodity's association document on a worker thread and hands it back through a
 * hidden window. A request stores the commodity and wakes the worker, which fetches outside the
 * lock, queues the answer and posts a message; the window's handler then passes the queued answers
 * to the callback. The mutex guards the pending request, the flags and the answer queue.
 */
#include "menu_group_fetch.h"

#include "evaldesk/share_http.h"
#include "quantcore/data/formula_settings.h"
#include "ui/message.h"
#include "ui/window.h"

namespace {

constexpr int kAssociateTimeoutMs = 10000;
// The receiver window's own message, apart from the commands' numbers.
constexpr std::uint32_t kGroupFetchArrived = plat::WM_APP + 0x1D4;
// The goods id of a content that shows no goods.
constexpr std::uint32_t kNoGoods = 0xFFFFFFFFu;

}  // namespace

std::string kmenu_AssociateUrl(std::uint32_t commodity) {
    return quantcore::data::formulaSettings().index_service_address + "/IC_ToKMRJson/" + std::to_string(commodity) +
           ".json";
}

std::string kmenu_FetchAssociate(std::uint32_t commodity) {
    // Neither the zero id nor the no-goods marker names goods the service knows.
    if (commodity == 0 || commodity == kNoGoods) return {};
    std::string body;
    const std::string url = kmenu_AssociateUrl(commodity);
    if (!gGet_URLFile(url.c_str(), nullptr, body, kAssociateTimeoutMs,
                      quantcore::data::formulaSettings().index_service_host))
        return {};
    return body;
}

class KMenuGroupFetch::Receiver : public plat::Window {
public:
    explicit Receiver(KMenuGroupFetch& owner) : owner_(owner) {}
    ~Receiver() override { destroy(); }
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == kGroupFetchArrived) {
            owner_.deliver();
            return 0;
        }
        return Window::handleMessage(m);
    }

private:
    KMenuGroupFetch& owner_;
};

KMenuGroupFetch::KMenuGroupFetch(Arrived arrived) : arrived_(std::move(arrived)) {
    // The window must exist before the thread starts, because run reads its handle first.
    receiver_ = std::make_unique<Receiver>(*this);
    receiver_->create(nullptr, plat::Rect::fromSize(0, 0, 1, 1), plat::ws::Popup | plat::ws::Tool);
    worker_ = std::thread([this] { run(); });
}

KMenuGroupFetch::~KMenuGroupFetch() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
    // Released only after the join, since until then the worker may still post to it.
    receiver_.reset();
}

void KMenuGroupFetch::request(std::uint32_t commodity) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Overwrites a request not yet taken: with 5 in transfer, asking for 6 and then 7 fetches
        // only 7 next.
        pending_ = commodity;
        has_pending_ = true;
    }
    wake_.notify_all();
}

bool KMenuGroupFetch::busy() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Answers queued but not yet delivered count as busy too.
    return has_pending_ || fetching_ || !answers_.empty();
}

void KMenuGroupFetch::run() {
    const plat::Handle to = receiver_->handle();
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stop_ || has_pending_; });
        if (stop_) return;
        const std::uint32_t commodity = pending_;
        has_pending_ = false;
        fetching_ = true;
        // The transfer runs unlocked, so request and busy need not wait for it on the UI thread.
        lock.unlock();
        std::string body = kmenu_FetchAssociate(commodity);
        lock.lock();
        fetching_ = false;
        // A stop during the transfer drops the answer instead of queuing it.
        if (stop_) return;
        answers_.emplace_back(commodity, std::move(body));
        plat::post(to, kGroupFetchArrived);
    }
}

void KMenuGroupFetch::deliver() {
    std::deque<std::pair<std::uint32_t, std::string>> answers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Swapped out so that the callbacks run without the mutex and may call request. One
        // message can deliver several answers, and a later one may then find none.
        answers.swap(answers_);
    }
    for (const auto& [commodity, body] : answers)
        if (arrived_) arrived_(commodity, body);
}
