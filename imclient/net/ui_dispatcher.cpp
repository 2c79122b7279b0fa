#include "net/ui_dispatcher.h"

#include <glib.h>

namespace utils {

CAsyncFuncWndDispatcherImpl& CAsyncFuncWndDispatcherImpl::Instance() {
    static CAsyncFuncWndDispatcherImpl dispatcher;
    return dispatcher;
}

void CAsyncFuncWndDispatcherImpl::Post(std::function<void()> call) {
    auto* queued = new std::function<void()>(std::move(call));
    // An idle source, never a direct call: the call runs after the current
    // message even when posted from the UI thread itself.
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        queued, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace utils
