// Requests on windows of this or another program: raise, hide, close, and
// bringing a running instance forward.
#include <mutex>

#include "internal.h"
#include "ipc.h"
#include "ipc_wire.h"
#include "window.h"

namespace plat::ipc {
namespace {

std::mutex handlerLock;
std::function<void()> activationHandler;
Handle mainWindow = 0;

bool request(Handle h, std::uint8_t op) {
    if (h == 0) return false;
    if (handleProcess(h) == currentProcessId()) return detail::runCommand(h, op);
    return detail::remoteCommand(h, handleProcess(h), op, std::chrono::milliseconds(3000));
}

}  // namespace

bool raiseWindow(Handle h) { return request(h, wire::kRaise); }
bool hideWindow(Handle h) { return request(h, wire::kHide); }
bool closeWindow(Handle h) { return request(h, wire::kClose); }

void setActivationHandler(std::function<void()> handler) {
    std::lock_guard g(handlerLock);
    activationHandler = std::move(handler);
}

void setInstanceMainWindow(Handle h) {
    std::lock_guard g(handlerLock);
    mainWindow = h;
}

}  // namespace plat::ipc

namespace plat::detail {

bool runCommand(Handle to, std::uint8_t op) {
    if (op == ipc::wire::kActivateInstance) {
        std::function<void()> handler;
        Handle main = 0;
        {
            std::lock_guard g(ipc::handlerLock);
            handler = ipc::activationHandler;
            main = ipc::mainWindow;
        }
        if (handler) {
            handler();
            return true;
        }
        Window* w = Window::fromHandle(main);
        if (w) w->bringToFront();
        return w != nullptr;
    }
    Window* w = Window::fromHandle(to);
    if (!w) return false;
    switch (op) {
        case ipc::wire::kRaise: w->bringToFront(); return true;
        case ipc::wire::kHide: w->hide(); return true;
        case ipc::wire::kClose: return post(to, WM_CLOSE);
        case ipc::wire::kExists: return true;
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
        // Written aside and renamed, so a later instance never reads half.
        sys::writeFileAtomically(impl_->file, std::to_string(currentProcessId()) + "\n");
        sys::removeOnTermination(impl_->file);
    }
}

SingleInstance::~SingleInstance() {
    if (impl_->lock->acquired() && !impl_->file.empty() && firstProcess() == currentProcessId()) {
        sys::forgetOnTermination(impl_->file);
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
    if (!(in >> pid) || pid == 0 || pid > 0xFFFFFFFFul) return 0;
    return static_cast<std::uint32_t>(pid);
}

bool SingleInstance::activateFirst(std::chrono::milliseconds limit) const {
    const std::uint32_t pid = firstProcess();
    if (pid == 0 || pid == currentProcessId()) return false;
    return detail::remoteCommand(0, pid, wire::kActivateInstance, limit);
}

}  // namespace plat::ipc
