// Requests on windows of this or another program: raise, hide, close, and
// bringing a running instance forward.
#include <algorithm>
#include <mutex>

#include "internal.h"
#include "ipc.h"
#include "ipc_wire.h"
#include "text/text.h"
#include "window.h"

namespace plat::ipc {
namespace {

// Guards the two values below. They are set through setActivationHandler and setInstanceMainWindow
// and read by runCommand when another instance asks this program to come forward.
std::mutex handlerLock;
std::function<void()> activationHandler;
Handle mainWindow = 0;

// A window of this program is handled by a direct call, without the socket. For another program
// the call blocks until the answer comes, at most about 3 seconds, and returns what runCommand
// returned there.
bool request(Handle h, std::uint8_t op) {
    if (h == 0) return false;
    if (handleProcess(h) == currentProcessId()) return detail::runCommand(h, op);
    return detail::remoteCommand(h, handleProcess(h), op, std::chrono::milliseconds(3000));
}

// A question answered by the window's own program.
bool query(Handle h, std::uint8_t op, std::uint64_t argument, std::int64_t* result, std::string* text) {
    if (h == 0) return false;
    // Both branches fill these locals, so the caller's result and text stay untouched when the
    // question fails.
    std::int64_t r = 0;
    std::string t;
    const bool ok = handleProcess(h) == currentProcessId()
                        ? detail::answerQuery(h, op, argument, currentProcessId(), r, t)
                        : detail::remoteQuery(h, op, argument, std::chrono::milliseconds(3000), &r, &t);
    if (ok && result) *result = r;
    if (ok && text) *text = std::move(t);
    return ok;
}

}  // namespace

Handle parentWindow(Handle h) {
    std::int64_t parent = 0;
    return query(h, wire::kParent, 0, &parent, nullptr) ? static_cast<Handle>(parent) : 0;
}

std::wstring windowClassName(Handle h) {
    std::string name;
    return query(h, wire::kClassName, 0, nullptr, &name) ? text::fromUtf8(name) : std::wstring();
}

std::wstring windowText(Handle h) {
    std::string caption;
    return query(h, wire::kText, 0, nullptr, &caption) ? text::fromUtf8(caption) : std::wstring();
}

std::uint64_t nativeWindowId(Handle h) {
    std::int64_t id = 0;
    return query(h, wire::kNativeId, 0, &id, nullptr) ? static_cast<std::uint64_t>(id) : 0;
}

bool watchWindow(Handle watched, Handle watcher) {
    // The watcher travels as the query's argument. answerQuery checks its owner again on the
    // holder's side, against the process id of the connected peer.
    if (watcher == 0 || handleProcess(watcher) != currentProcessId()) return false;
    return query(watched, wire::kWatch, watcher, nullptr, nullptr);
}

void packWatchedWindowState(const WatchedWindowState& state, WParam& wparam, LParam& lparam) {
    // Left goes into the low 32 bits, top into the high 32. The cast through uint32 keeps a
    // negative left from spreading its sign bits over top: left -10, top 20 gives
    // 0x00000014FFFFFFF6.
    wparam = static_cast<WParam>(static_cast<std::uint32_t>(state.rect.left)) |
             (static_cast<WParam>(static_cast<std::uint32_t>(state.rect.top)) << 32);
    // Width and height get 24 bits each, with negative sizes sent as 0, and the flags start at bit
    // 48. An 800 by 600 window that is visible and active (flags 1 + 8) packs to
    // 0x0009000258000320.
    const auto w = static_cast<std::uint64_t>(std::max(0, state.rect.width())) & 0xFFFFFF;
    const auto h = static_cast<std::uint64_t>(std::max(0, state.rect.height())) & 0xFFFFFF;
    const std::uint64_t flags = (state.visible ? 1u : 0u) | (state.raised ? 2u : 0u) | (state.gone ? 4u : 0u) |
                               (state.active ? 8u : 0u);
    lparam = static_cast<LParam>(w | (h << 24) | (flags << 48));
}

WatchedWindowState watchedWindowState(WParam wparam, LParam lparam) {
    WatchedWindowState s;
    // Going back through uint32 to int32 restores the sign: 0xFFFFFFF6 becomes -10 again. The
    // shifts and flag bits here must match packWatchedWindowState, since the two programs share
    // nothing but the numbers.
    const auto left = static_cast<std::int32_t>(static_cast<std::uint32_t>(wparam & 0xFFFFFFFFu));
    const auto top = static_cast<std::int32_t>(static_cast<std::uint32_t>(wparam >> 32));
    const auto l = static_cast<std::uint64_t>(lparam);
    s.rect = Rect::fromSize(left, top, static_cast<int>(l & 0xFFFFFF), static_cast<int>((l >> 24) & 0xFFFFFF));
    const std::uint64_t flags = l >> 48;
    s.visible = flags & 1u;
    s.raised = flags & 2u;
    s.gone = flags & 4u;
    s.active = flags & 8u;
    return s;
}

bool raiseWindow(Handle h) { return request(h, wire::kRaise); }
bool hideWindow(Handle h) { return request(h, wire::kHide); }
bool closeWindow(Handle h) { return request(h, wire::kClose); }

bool dismissWindow(Handle h) {
    if (h == 0) return false;
    const std::uint32_t pid = handleProcess(h);
    // The close is requested only if the hide found its window.
    if (pid == currentProcessId()) return detail::runCommand(h, wire::kHide) && detail::runCommand(h, wire::kClose);
    // One connection keeps the order: the window is hidden before it closes.
    return detail::remoteCommandUnanswered(h, pid, wire::kHide) && detail::remoteCommandUnanswered(h, pid, wire::kClose);
}

void setActivationHandler(std::function<void()> handler) {
    std::lock_guard g(handlerLock);
    activationHandler = std::move(handler);
}

// There is one main window per process, not per SingleInstance object: the last call wins.
void setInstanceMainWindow(Handle h) {
    std::lock_guard g(handlerLock);
    mainWindow = h;
}

}  // namespace plat::ipc

namespace plat::detail {

// Carries out a command in the program that owns the window, called directly for local windows and
// by the socket server for requests from others. Activation is handled first because it is
// addressed to the program: activateFirst sends handle 0, so `to` is not looked at.
bool runCommand(Handle to, std::uint8_t op) {
    if (op == ipc::wire::kActivateInstance) {
        std::function<void()> handler;
        Handle main = 0;
        {
            // Copied under the lock and called after it is released, so a handler may itself call
            // setActivationHandler without deadlocking on this non-recursive mutex.
            std::lock_guard g(ipc::handlerLock);
            handler = ipc::activationHandler;
            main = ipc::mainWindow;
        }
        if (handler) {
            handler();
            return true;
        }
        // Without a handler, the asking instance gets false when the main window was not set or no
        // longer exists.
        Window* w = Window::fromHandle(main);
        if (w) w->bringToFront();
        return w != nullptr;
    }
    Window* w = Window::fromHandle(to);
    if (!w) return false;
    switch (op) {
        case ipc::wire::kRaise: w->bringToFront(); return true;
        case ipc::wire::kHide: w->hide(); return true;
        // True means that WM_CLOSE was posted, not that the window has closed.
        case ipc::wire::kClose: return post(to, WM_CLOSE);
        // Finding the window above was the whole question; remoteIsWindow relies on this.
        case ipc::wire::kExists: return true;
        default: return false;
    }
}

// Decides the layout of a command frame: the server reads a 64-bit argument after these ops and
// expects the frame to end after the others. A new query must be added here as well as in
// answerQuery, or its argument counts as leftover bytes and the connection is dropped as
// malformed.
bool isQuery(std::uint8_t op) {
    return op == ipc::wire::kParent || op == ipc::wire::kClassName || op == ipc::wire::kWatch || op == ipc::wire::kText ||
           op == ipc::wire::kNativeId;
}

// Number answers go into `result`, strings into `text` as UTF-8; the one not used keeps the
// caller's value, so callers start with 0 and an empty string. `asker` is the process id of the
// program that asks.
bool answerQuery(Handle to, std::uint8_t op, std::uint64_t argument, std::uint32_t asker, std::int64_t& result,
                 std::string& text) {
    Window* w = Window::fromHandle(to);
    if (!w) return false;
    switch (op) {
        case ipc::wire::kParent: {
            Window* p = w->parent();
            // A top-level window is a successful answer of 0, unlike an unknown window, which
            // returns false.
            result = p ? static_cast<std::int64_t>(p->handle()) : 0;
            return true;
        }
        case ipc::wire::kClassName: text = text::toUtf8(w->className()); return true;
        case ipc::wire::kText: text = text::toUtf8(w->caption()); return true;
        case ipc::wire::kNativeId: result = static_cast<std::int64_t>(nativeTopLevelId(*w)); return true;
        case ipc::wire::kWatch:
            // Only for a window of the program that asks.
            if (handleProcess(static_cast<Handle>(argument)) != asker) return false;
            // This is not ipc::watchWindow, which would lead back here through query.
            return watchWindow(to, static_cast<Handle>(argument));
        default: return false;
    }
}

}  // namespace plat::detail

// ---- SingleInstance ------------------------------------------------------------

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "system/atomic_file.h"
#include "system/system.h"

namespace plat::ipc {
namespace {

// The name becomes a file name: bytes other than letters, digits, '-' and
// '_' are written as %XX, so no name can leave the runtime folder.
std::filesystem::path instanceFile(const std::string& name) {
    std::filesystem::path folder = sys::runtimeFolder();
    if (folder.empty() || name.empty()) return {};
    std::string file;
    // The '%' is escaped too, so different names give different files: "a/b" becomes
    // a%2Fb.instance and "a%2Fb" becomes a%252Fb.instance. The unsigned char keeps bytes above
    // 0x7F at two hex digits, which is all that hex has room for.
    for (unsigned char c : name) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
            file += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            file += hex;
        }
    }
    return folder / (file + ".instance");
}

}  // namespace

// The lock alone decides who is first; the file only tells later instances which process to ask.
struct SingleInstance::Impl {
    std::string name;
    std::unique_ptr<sys::SingleInstanceLock> lock;
    std::filesystem::path file;
};

SingleInstance::SingleInstance(const std::string& name) : impl_(new Impl) {
    impl_->name = name;
    impl_->lock = std::make_unique<sys::SingleInstanceLock>(name);
    impl_->file = instanceFile(name);
    if (impl_->lock->acquired() && !impl_->file.empty()) {
        // Written aside and renamed, so a later instance never reads half;
        // a runtime file, not flushed to disk on the way to the first window.
        sys::writeFileAtomically(impl_->file, std::to_string(currentProcessId()) + "\n", std::nullopt,
                                 sys::Flush::renameOnly);
        sys::removeOnTermination(impl_->file);
    }
}

SingleInstance::~SingleInstance() {
    // The lock object lives until impl_ is destroyed after this body, so the file is removed while
    // this instance still holds the lock. The process id check leaves a file that names another
    // process alone.
    if (impl_->lock->acquired() && !impl_->file.empty() && firstProcess() == currentProcessId()) {
        sys::forgetOnTermination(impl_->file);
        // With an error code, a failed removal does not throw out of the destructor.
        std::error_code ec;
        std::filesystem::remove(impl_->file, ec);
    }
}

bool SingleInstance::isFirst() const { return impl_->lock->acquired(); }

void SingleInstance::setMainWindow(Handle h) { setInstanceMainWindow(h); }

std::uint32_t SingleInstance::firstProcess() const {
    if (impl_->file.empty()) return 0;
    std::ifstream in(impl_->file);
    unsigned long pid = 0;
    // A missing file, text that is no number, zero and values beyond 32 bits all count as unknown.
    if (!(in >> pid) || pid == 0 || pid > 0xFFFFFFFFul) return 0;
    return static_cast<std::uint32_t>(pid);
}

bool SingleInstance::activateFirst(std::chrono::milliseconds limit) const {
    const std::uint32_t pid = firstProcess();
    if (pid == 0 || pid == currentProcessId()) return false;
    // The server accepts this op although handle 0 names no window of its process. True means that
    // the first instance ran its handler or raised its main window.
    return detail::remoteCommand(0, pid, wire::kActivateInstance, limit);
}

}  // namespace plat::ipc
