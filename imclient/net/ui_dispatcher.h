#pragma once
// Calls queued to the UI thread: the thread that runs glib's default
// context (the client's UI thread, where Qt and the chat library run).
//
// Threads: Post may be called from any thread; the call runs on the UI
// thread after the current message, and is then released.
#include <functional>
#include <memory>

namespace utils {

class CAsyncFuncWndDispatcherImpl {
public:
    static CAsyncFuncWndDispatcherImpl& Instance();
    void Post(std::function<void()> call);
};

// Binds completions to the life of their owner: a completion made by Bind
// does nothing once the CAsyncCallback has gone. Owned and destroyed on the
// UI thread, where the completions run.
class CAsyncCallback {
public:
    CAsyncCallback() : alive_(std::make_shared<int>(0)) {}
    template <class... Args>
    std::function<void(Args...)> Bind(std::function<void(Args...)> call) const {
        std::weak_ptr<int> alive = alive_;
        return [alive, call = std::move(call)](Args... args) {
            if (!alive.expired()) call(args...);
        };
    }

private:
    std::shared_ptr<int> alive_;
};

}  // namespace utils
