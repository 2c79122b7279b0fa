#pragma once
// A blocking call (a web exchange) run on a worker thread while the UI
// thread keeps handling messages, so the window stays responsive and its
// cancel button can raise the call's cancel flag. The caller keeps its
// window from starting a second call meanwhile.
//
// Threads: called on the UI thread; `call` runs on the worker and touches
// no window.

#include <atomic>
#include <functional>
#include <thread>

#include "ui/application.h"

namespace login::ui {

template <class Result>
Result RunBesideUi(const std::function<Result()>& call) {
    Result result{};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        result = call();
        done = true;
        // Wakes the loop below, which sleeps until an event comes.
        plat::Application::postTask([] {});
    });
    while (!done) plat::Application::waitForEvents();
    worker.join();
    return result;
}

}  // namespace login::ui
