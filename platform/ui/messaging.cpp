// Message delivery inside this process: the window table, `post` through
// Qt's event queue (ordered per posting thread) and `send` as a direct call.
#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>

#include "desktop.h"
#include "internal.h"
#include "message.h"
#include "window.h"

namespace plat::detail {
namespace {

// Guards the table and nextSerial. It is not recursive, so code that holds it must not call
// lookupWindow or register a window.
std::mutex& tableLock() {
    static std::mutex m;
    return m;
}
// Holds plain pointers and never deletes a window; use it only with tableLock held.
std::unordered_map<std::uint32_t, Window*>& table() {
    static std::unordered_map<std::uint32_t, Window*> t;
    return t;
}
std::uint32_t nextSerial = 1;

const QEvent::Type kPostedType = static_cast<QEvent::Type>(QEvent::User + 0x5A1);

// Carries the handle rather than a Window pointer, so a window destroyed before the event runs is
// simply not found. The message is copied, but not what its lparam may point to.
class PostedEvent : public QEvent {
public:
    PostedEvent(Handle to, const Message& m) : QEvent(kPostedType), to(to), msg(m) {}
    Handle to;
    Message msg;
};

// Qt runs customEvent in the thread this object lives in, which is how a message posted from
// another thread changes threads.
class Dispatcher : public QObject {
public:
    void customEvent(QEvent* e) override {
        if (e->type() != kPostedType) return;
        auto* p = static_cast<PostedEvent*>(e);
        deliverPosted(p->to, p->msg);
    }
};

// The QPointer turns null when the dispatcher is deleted, so later posts fail cleanly and
// createDispatcher can make a new one.
QPointer<Dispatcher>& dispatcherSlot() {
    static QPointer<Dispatcher> d;
    return d;
}

}  // namespace

std::uint32_t registerWindow(Window* w) {
    std::lock_guard lock(tableLock());
    std::uint32_t serial = nextSerial++;
    table()[serial] = w;
    return serial;
}

void unregisterWindow(std::uint32_t serial) {
    std::lock_guard lock(tableLock());
    table().erase(serial);
}

// The lock ends on return, so it protects the search and not the window; the pointer is good only
// while the window lives.
Window* lookupWindow(Handle h) {
    if (handleProcess(h) != currentProcessId()) return nullptr;
    std::lock_guard lock(tableLock());
    auto it = table().find(handleSerial(h));
    return it == table().end() ? nullptr : it->second;
}

bool windowExists(Handle h) { return lookupWindow(h) != nullptr; }

QObject* dispatcher() { return dispatcherSlot().data(); }

void createDispatcher() {
    if (!dispatcherSlot()) dispatcherSlot() = new Dispatcher;
}

// Deleting null is harmless. Events still queued for the dispatcher go with it, so a sender
// waiting on one runs into its time limit.
void destroyDispatcher() { delete dispatcherSlot().data(); }

bool isUiThread() {
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Looks the window up again at delivery, because it may have gone since post checked it; the
// message is then dropped.
void deliverPosted(Handle to, const Message& m) {
    if (Window* w = lookupWindow(to)) w->dispatch(m.id, m.wparam, m.lparam);
}

}  // namespace plat::detail

namespace plat::screen {

std::vector<Window*> topLevelWindows() {
    std::vector<std::pair<std::uint32_t, Window*>> found;
    {
        // style() runs under the lock here, so it must not reach back into the table.
        std::lock_guard lock(detail::tableLock());
        for (const auto& [serial, window] : detail::table())
            if (window != nullptr && (window->style() & ws::Child) == 0) found.emplace_back(serial, window);
    }
    // The map has no order; sorting by serial gives the order of registration. Serials are the
    // first member of the pair, so they decide.
    std::sort(found.begin(), found.end());
    std::vector<Window*> windows;
    windows.reserve(found.size());
    for (const auto& entry : found) windows.push_back(entry.second);
    return windows;
}

}  // namespace plat::screen

namespace plat {

std::uint32_t currentProcessId() {
    static const std::uint32_t pid = static_cast<std::uint32_t>(::getpid());
    return pid;
}

// True means queued, not handled: the window can still disappear before its turn.
bool post(Handle to, std::uint32_t id, WParam wparam, LParam lparam) {
    Message m{id, wparam, lparam};
    if (handleProcess(to) != currentProcessId()) return detail::remotePost(to, m);
    QObject* d = detail::dispatcher();
    if (!d || !detail::windowExists(to)) return false;
    // Qt takes ownership of the event and deletes it after delivery.
    QCoreApplication::postEvent(d, new detail::PostedEvent(to, m));
    return true;
}

namespace {

// A send from another thread, handed to the UI thread. Shared by the two
// threads, so that a sender that gave up leaves nothing dangling behind.
struct PendingSend {
    // Moves from Waiting to Running to Done, or from Waiting to Withdrawn, and changes only under
    // the mutex.
    enum class Stage { Waiting, Running, Done, Withdrawn };
    std::mutex mutex;
    std::condition_variable changed;
    Stage stage = Stage::Waiting;
    bool found = false;
    LResult result = 0;
    Message msg;
    // WM_COPYDATA: the record and its bytes are copied here, so a receiver
    // still running after the sender gave up reads memory that is alive.
    std::string bytes;
    CopyDataStruct record{};
};

// Calls a local window on the UI thread; from another thread it waits at
// most `limit` for the UI thread to handle the message. A message the UI
// thread has not begun by then is withdrawn (never handled later); one it is
// handling runs on, and its result is dropped.
bool sendLocal(Handle to, const Message& m, std::chrono::milliseconds limit, LResult* result,
               const CopyDataStruct* copy = nullptr) {
    // On the UI thread the call is direct and the limit does not apply; waiting for the queue here
    // would block the very thread that has to empty it.
    if (detail::isUiThread()) {
        Window* w = detail::lookupWindow(to);
        if (!w) return false;
        LResult r = w->dispatch(m.id, m.wparam, m.lparam);
        if (result) *result = r;
        return true;
    }
    QObject* d = detail::dispatcher();
    if (!d || !detail::windowExists(to)) return false;
    auto pending = std::make_shared<PendingSend>();
    pending->msg = m;
    if (copy) {
        if (copy->cbData > 0 && copy->lpData)
            pending->bytes.assign(static_cast<const char*>(copy->lpData), copy->cbData);
        // Built after the bytes are in place, since filling the string may move its buffer. A null
        // lpData stays null.
        pending->record = CopyDataStruct{copy->dwData, copy->cbData, copy->lpData ? pending->bytes.data() : nullptr};
        pending->msg.lparam = reinterpret_cast<LParam>(&pending->record);
    }
    QMetaObject::invokeMethod(
        d,
        [pending, to] {
            {
                // Check and change happen under one lock, so a message is either withdrawn or
                // begun, never both.
                std::lock_guard lock(pending->mutex);
                if (pending->stage == PendingSend::Stage::Withdrawn) return;
                pending->stage = PendingSend::Stage::Running;
            }
            bool found = false;
            LResult r = 0;
            // Dispatch runs without the mutex, so the sender can wake and give up while a slow
            // handler is still busy.
            if (Window* w = detail::lookupWindow(to)) {
                found = true;
                r = w->dispatch(pending->msg.id, pending->msg.wparam, pending->msg.lparam);
            }
            std::lock_guard lock(pending->mutex);
            pending->found = found;
            pending->result = r;
            pending->stage = PendingSend::Stage::Done;
            pending->changed.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(pending->mutex);
    // The condition covers early wake-ups and a handler that finished before the wait began; a
    // negative limit counts as 0.
    const bool done = pending->changed.wait_for(lock, std::max(limit, std::chrono::milliseconds(0)),
                                                [&] { return pending->stage == PendingSend::Stage::Done; });
    if (!done) {
        // With a limit of 100 ms, a handler begun at 80 ms and needing 50 ms is Running here: the
        // sender returns false at 100 and the handler ends at 130.
        if (pending->stage == PendingSend::Stage::Waiting) pending->stage = PendingSend::Stage::Withdrawn;
        return false;
    }
    if (pending->found && result) *result = pending->result;
    return pending->found;
}

constexpr std::chrono::milliseconds kDefaultSendLimit{5000};

}  // namespace

// Returns 0 on a timeout or a missing window as well as for a real result of 0; use sendTimeout
// where the difference matters.
LResult send(Handle to, std::uint32_t id, WParam wparam, LParam lparam) {
    LResult r = 0;
    sendTimeout(to, id, wparam, lparam, kDefaultSendLimit, &r);
    return r;
}

bool sendTimeout(Handle to, std::uint32_t id, WParam wparam, LParam lparam, std::chrono::milliseconds limit,
                 LResult* result) {
    Message m{id, wparam, lparam};
    if (handleProcess(to) != currentProcessId()) return detail::remoteSend(to, m, limit, result);
    return sendLocal(to, m, limit, result);
}

bool copyData(Handle to, Handle from, std::uintptr_t dwData, const void* data, std::uint32_t size,
              std::chrono::milliseconds limit) {
    if (handleProcess(to) != currentProcessId()) return detail::remoteCopyData(to, from, dwData, data, size, limit);
    // A local record is enough: sendLocal uses it directly on the UI thread and copies it for any
    // other. True tells that the message was handled, not what the receiver answered.
    CopyDataStruct cds{dwData, size, data};
    return sendLocal(to, Message{WM_COPYDATA, static_cast<WParam>(from), reinterpret_cast<LParam>(&cds)}, limit,
                     nullptr, &cds);
}

std::string handleToString(Handle h) { return std::to_string(h); }

// Accepts decimal digits only, without sign or spaces. 0 stands for failure, so the text "0"
// cannot be told from a bad one.
Handle handleFromString(std::string_view text) {
    if (text.empty() || text.size() > 20) return 0;
    Handle value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        const Handle digit = static_cast<Handle>(c - '0');
        // Tests before multiplying, as overflow would wrap silently. With value
        // 1844674407370955161, digit 5 passes and gives UINT64_MAX, while digit 6 lowers the bound
        // to 1844674407370955160 and is refused.
        if (value > (UINT64_MAX - digit) / 10) return 0;
        value = value * 10 + digit;
    }
    return value;
}

bool isWindow(Handle h) {
    if (h == 0) return false;
    if (handleProcess(h) != currentProcessId()) return detail::remoteIsWindow(h);
    return detail::windowExists(h);
}

}  // namespace plat
