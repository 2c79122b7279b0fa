/*
 * Passes a login's cookies to a store library opened at run time. HandOverCookies does the whole
 * exchange in order: load, open, set the cookies one by one, close. HandOverCookiesBeside runs it
 * on a background thread kept in one shared object, and AwaitCookieHandOver joins that thread; a
 * mutex guards the object.
 */
#include "crumbkeep_loader.h"

#include <mutex>
#include <thread>

#include "login_log.h"

CCrumbkeep::~CCrumbkeep() {
    open_ = nullptr;
    set_ = nullptr;
    close_ = nullptr;
    library_.unload();
}

bool CCrumbkeep::Load(const std::string& path) {
    if (library_.load(path)) {
        open_ = library_.function<OpenFn>("crumbkeep_open");
        set_ = library_.function<SetFn>("crumbkeep_set");
        close_ = library_.function<CloseFn>("crumbkeep_close");
        if (open_ && set_ && close_) return true;
    }
    // A partial set of functions is not kept: after a failed Load, Open and Set return false and
    // Close does nothing.
    open_ = nullptr;
    set_ = nullptr;
    close_ = nullptr;
    library_.unload();
    return false;
}

bool CCrumbkeep::Open() { return open_ && open_(); }

bool CCrumbkeep::Set(const char* domain, const char* path, unsigned char secure,
                     unsigned char httpOnly, std::int64_t expiry, const char* name,
                     const char* value) {
    return set_ && set_(domain, path, secure, httpOnly, expiry, name, value);
}

void CCrumbkeep::Close() {
    if (close_) close_();
}

bool HandOverCookies(const std::filesystem::path& installFolder, const stCookieItem* cookies,
                     int count, std::time_t now) {
    const std::string path = (installFolder / kCrumbkeepFile).string();
    CCrumbkeep store;
    if (!store.Load(path)) {
        launcherLog().Write(L"装载库失败: %ls", Utf8ToWide(path).c_str());
        return false;
    }
    if (!store.Open()) {
        launcherLog().Write(L"调用crumbkeep_open失败.");
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const stCookieItem& c = cookies[i];
        // With `now` at 1000, an expiry of 0 becomes 87400; other values pass unchanged.
        const std::int64_t expiry = c.expiry == 0 ? static_cast<std::int64_t>(now) + 86400 : c.expiry;
        store.Set(c.domain, c.path, c.secure, c.httpOnly, expiry, c.name, c.value);
    }
    store.Close();
    launcherLog().Write(L"成功调用libCrumbkeep.so, Count=%d", count);
    return true;
}

namespace {

std::mutex g_handOverLock;
// Joined at the latest as the process ends.
struct HandOverThread {
    std::thread thread;
    ~HandOverThread() {
        // Destroying a std::thread that is still joinable would terminate the process.
        if (thread.joinable()) thread.join();
    }
};
HandOverThread g_handOver;  // under g_handOverLock

}  // namespace

void HandOverCookiesBeside(const std::filesystem::path& installFolder, std::vector<stCookieItem> cookies,
                           std::time_t now) {
    std::lock_guard lock(g_handOverLock);
    // Assigning over a joinable std::thread would terminate the process as well, so the earlier
    // hand-over is finished first.
    if (g_handOver.thread.joinable()) g_handOver.thread.join();
    // The lambda owns its folder and cookies, so the caller's need not outlive this call.
    g_handOver.thread = std::thread([installFolder, cookies = std::move(cookies), now] {
        HandOverCookies(installFolder, cookies.data(), static_cast<int>(cookies.size()), now);
    });
}

void AwaitCookieHandOver() {
    // The lock is held through the join, so a hand-over asked for meanwhile waits too. The worker
    // itself does not take this lock and cannot block the join.
    std::lock_guard lock(g_handOverLock);
    if (g_handOver.thread.joinable()) g_handOver.thread.join();
}
