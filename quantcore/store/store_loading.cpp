#include "quantcore/store/store_loading.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace quantcore {
namespace {

enum class State { Idle, Running, Done };

struct Loading {
    std::mutex lock;
    std::condition_variable finished;
    // Guarded by lock: the loader until it runs, the state, who runs the
    // loader, and afterStoreLoaded's slots.
    std::function<void()> loader;
    State state = State::Done;
    std::thread::id runner;
    std::vector<std::function<void()>> waiting;
    // Done, read without the lock: readers on hot paths (the bar cache's
    // accessor in a selection's loop) pay one load.
    std::atomic<bool> done{true};
};

Loading& loading() {
    static Loading l;
    return l;
}

}  // namespace

void setStoreLoader(std::function<void()> loader) {
    Loading& l = loading();
    std::lock_guard guard(l.lock);
    if (l.state == State::Running) return;  // a running load is not replaced
    l.loader = std::move(loader);
    l.state = l.loader ? State::Idle : State::Done;
    l.done.store(l.state == State::Done, std::memory_order_release);
}

void ensureStoreLoaded() {
    Loading& l = loading();
    if (l.done.load(std::memory_order_acquire)) return;
    std::function<void()> loader;
    {
        std::unique_lock guard(l.lock);
        if (l.state == State::Running) {
            if (l.runner == std::this_thread::get_id()) return;
            l.finished.wait(guard, [&] { return l.state == State::Done; });
            return;
        }
        if (l.state == State::Done) return;
        l.state = State::Running;
        l.runner = std::this_thread::get_id();
        loader = std::move(l.loader);
        l.loader = nullptr;
    }
    struct Finish {
        Loading& l;
        ~Finish() {
            std::vector<std::function<void()>> slots;
            {
                std::lock_guard guard(l.lock);
                l.state = State::Done;
                l.runner = {};
                l.done.store(true, std::memory_order_release);
                slots.swap(l.waiting);
            }
            l.finished.notify_all();
            for (const auto& slot : slots) slot();
        }
    } finish{l};
    loader();
}

bool storeLoaded() { return loading().done.load(std::memory_order_acquire); }

void afterStoreLoaded(std::function<void()> slot) {
    Loading& l = loading();
    {
        std::lock_guard guard(l.lock);
        if (l.state != State::Done) {
            l.waiting.push_back(std::move(slot));
            return;
        }
    }
    slot();
}

}  // namespace quantcore
