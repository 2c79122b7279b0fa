/*
 * Answers questions about the proxy in force from a settings file, and can run one thread that
 * reports when that file changes. Both getters read the file anew through Refresh before they
 * answer, so they work without the monitor. Refresh compares what it read with a cached copy and
 * rebuilds the answer texts under lock_, since callers and the watch thread both come through it.
 * The watch list and the inotify descriptor have no lock: they are set up before the thread starts
 * and torn down only after it is joined. An eventfd wakes the thread from its poll to end it.
 */
#include "proxywatch/proxy_config.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <system_error>
#include <unistd.h>

#include "platform/text/text.h"
#include "proxywatch/proxy_log.h"
#include "proxywatch/proxy_settings.h"
#include "proxywatch/proxywatch.h"

namespace proxywatch {
namespace {

// The folder is watched, not the file, so a settings file that is created later or replaced by a
// rename is still noticed.
constexpr std::uint32_t kWatchMask =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// fieldChars counts the terminator and must be at least 1: with 4, "abc" stays whole and "abcd"
// becomes "abc".
std::wstring cut(const std::wstring& s, std::size_t fieldChars) {
    return s.size() < fieldChars ? s : s.substr(0, fieldChars - 1);
}

// Copies at most kProxyTextSize - 1 bytes and the terminator.
void copyOut(char* out, const std::string& text) {
    // The caller's buffer must hold n + 1 bytes, which is up to kProxyTextSize.
    std::size_t n = text.size() < static_cast<std::size_t>(kProxyTextSize) - 1 ? text.size()
                                                                                : kProxyTextSize - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// Updates one cached text; true when that counts as a change.
bool updateText(std::wstring& cached, const std::optional<std::wstring>& now, std::size_t fieldChars) {
    // The comparison is made after the cut, so a difference beyond the field's length is no
    // change. An absent text is cached as empty, so going from absent to empty is none either.
    if (now) {
        std::wstring value = cut(*now, fieldChars);
        if (value == cached) return false;
        cached = std::move(value);
        return true;
    }
    if (cached.empty()) return false;
    cached.clear();
    return true;
}

std::wstring orNull(const std::optional<std::wstring>& s) { return s ? RedactUserInfo(*s) : L"NULL"; }

}  // namespace

CWatchKey::CWatchKey(int inotifyFd, std::filesystem::path folder, std::string fileName)
    : inotifyFd_(inotifyFd), folder_(std::move(folder)), fileName_(std::move(fileName)) {
    // An error here is not reported by itself; a folder that still does not exist makes
    // inotify_add_watch fail.
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (inotifyFd_ >= 0) wd_ = ::inotify_add_watch(inotifyFd_, folder_.c_str(), kWatchMask);
}

// Needs the inotify descriptor still open, so the watch list is always cleared before that
// descriptor is closed.
CWatchKey::~CWatchKey() {
    if (inotifyFd_ >= 0 && wd_ >= 0) ::inotify_rm_watch(inotifyFd_, wd_);
}

CGetIEProxyConfig::CGetIEProxyConfig(std::filesystem::path settingsFile, std::filesystem::path logFile)
    : settingsFile_(std::move(settingsFile)), logFile_(std::move(logFile)) {
    stopFd_ = ::eventfd(0, EFD_CLOEXEC);
}

CGetIEProxyConfig::~CGetIEProxyConfig() {
    StopMonitor();
    if (thread_.joinable()) {
        // The watch thread overran the stop limit (a change callback that
        // does not return): the reader cannot go before it does.
        std::uint64_t one = 1;
        (void)!::write(stopFd_, &one, sizeof one);
        thread_.join();
    }
    watchList_.clear();
    if (inotifyFd_ >= 0) ::close(inotifyFd_);
    if (stopFd_ >= 0) ::close(stopFd_);
}

void CGetIEProxyConfig::Log(const std::wstring& text) { WriteProxyLog(logFile_, text); }

// Returns false, leaving the cache and *changed untouched, when the settings cannot be read. The
// file is read before the lock is taken and the log written after it is released, so neither holds
// up other callers.
bool CGetIEProxyConfig::Refresh(bool* changed) {
    std::optional<ProxySettings> s = ReadProxySettings(settingsFile_);
    if (!s) return false;
    bool change = false;
    std::wstring line;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (!cached_) {
            cached_ = std::make_unique<Cached>();
            cached_->autoDetect = s->autoDetect;
            updateText(cached_->proxy, s->proxy, kProxyChars);
            updateText(cached_->url, s->autoConfigUrl, kUrlChars);
            updateText(cached_->bypass, s->bypass, kBypassChars);
            // The first read counts as a change even when all settings are empty, so that the
            // answer texts get filled in.
            change = true;
        } else {
            if (cached_->autoDetect != s->autoDetect) {
                cached_->autoDetect = s->autoDetect;
                change = true;
            }
            // The |= evaluates its right side even when change is already true; a short-circuiting
            // || would leave later fields stale.
            change |= updateText(cached_->proxy, s->proxy, kProxyChars);
            change |= updateText(cached_->url, s->autoConfigUrl, kUrlChars);
            updateText(cached_->bypass, s->bypass, kBypassChars);  // never counts as a change
        }
        if (change) {
            line = L"IE Settings:\n\tfAutoDetect      = " + std::to_wstring(s->autoDetect ? 1 : 0) +
                   L"\n\tlpszAutoConfigUrl= " + orNull(s->autoConfigUrl) + L"\n\tlpszProxy        = " +
                   orNull(s->proxy) + L"\n\tlpszProxyBypass  = " + orNull(s->bypass) + L"\n";
            if (s->proxy) {
                ApplyProxyList(plat::text::toGbk(cut(*s->proxy, kProxyChars)), texts_);
            } else {
                // Only the flags are replaced. Older texts may stay in place, but the getters read
                // a text only when its flag is set.
                texts_.flags = kFlagDirect;
            }
        }
    }
    if (changed) *changed = change;
    if (change) Log(line);
    return true;
}

// With several proxies set, the first in the order HTTP, SOCKS, HTTPS, FTP wins. With no flag set,
// kind receives kProxyNone, text is left alone and the result is false.
bool CGetIEProxyConfig::GetCurrentConfig(std::int32_t* kind, char* text) {
    if (!Refresh()) return false;
    // Taken only after Refresh has returned, because Refresh locks the same non-recursive mutex.
    std::lock_guard<std::mutex> hold(lock_);
    std::int32_t k = kProxyNone;
    const std::string* answer = nullptr;
    static const std::string kEmpty;
    if (texts_.flags & kFlagHttp) k = kProxyHttp, answer = &texts_.http;
    else if (texts_.flags & kFlagSocks) k = kProxySocks, answer = &texts_.socks;
    else if (texts_.flags & kFlagHttps) k = kProxyHttps, answer = &texts_.https;
    else if (texts_.flags & kFlagFtp) k = kProxyFtp, answer = &texts_.ftp;
    else if (texts_.flags & kFlagDirect) k = kProxyDirect, answer = &kEmpty;
    if (kind) *kind = k;
    if (answer == nullptr) return false;
    if (text) copyOut(text, *answer);
    return true;
}

bool CGetIEProxyConfig::GetProxyConfig(std::int32_t scheme, char* text) {
    if (!Refresh()) return false;
    std::uint32_t flag = 0;
    switch (scheme) {
        case kProxyHttp: flag = kFlagHttp; break;
        case kProxyHttps: flag = kFlagHttps; break;
        case kProxyFtp: flag = kFlagFtp; break;
        case kProxySocks: flag = kFlagSocks; break;
        default: return false;
    }
    std::lock_guard<std::mutex> hold(lock_);
    const std::string* source = scheme == kProxyHttp    ? &texts_.http
                                : scheme == kProxyHttps ? &texts_.https
                                : scheme == kProxyFtp   ? &texts_.ftp
                                                        : &texts_.socks;
    // A known scheme without a proxy gives an empty text and still returns true; false is for an
    // unknown scheme or a failed read.
    if (text) copyOut(text, (texts_.flags & flag) ? *source : std::string());
    return true;
}

bool CGetIEProxyConfig::AddWatchKey(const std::filesystem::path& settingsFile) {
    auto key = std::make_unique<CWatchKey>(inotifyFd_, settingsFile.parent_path(), settingsFile.filename().string());
    if (!key->Armed()) return false;
    watchList_.push_back(std::move(key));
    return true;
}

bool CGetIEProxyConfig::StartMonitor(void (*onChange)()) {
    if (thread_.joinable() || stopFd_ < 0) return false;  // one watch at a time
    onChange_ = onChange;
    // Non-blocking, because the watch thread reads until nothing is left and would otherwise hang
    // in that read, deaf to the stop signal.
    if (inotifyFd_ < 0) inotifyFd_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    AddWatchKey(settingsFile_);  // a folder that cannot be watched is simply not watched
    // The thread holds its own share of this flag and sets it as its last act, which tells
    // StopMonitor that a join will not block for long.
    threadDone_ = std::make_shared<std::atomic<bool>>(false);
    try {
        thread_ = std::thread([this, done = threadDone_] {
            MonitorThreadProc();
            done->store(true);
        });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void CGetIEProxyConfig::StopMonitor() {
    if (!thread_.joinable()) return;
    std::uint64_t one = 1;
    (void)!::write(stopFd_, &one, sizeof one);
    // Waits at most two seconds; a thread that has not ended is kept.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
    // std::thread has no join with a time limit, hence the polling of the flag.
    while (!threadDone_->load() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The thread may still be using the watch list and the descriptor, so both stay. thread_ stays
    // joinable too, which makes StartMonitor refuse until a later stop succeeds. A stop called
    // from inside the change callback ends here, as the thread cannot finish meanwhile.
    if (!threadDone_->load()) return;
    thread_.join();
    watchList_.clear();
    if (inotifyFd_ >= 0) ::close(inotifyFd_);
    inotifyFd_ = -1;
}

void CGetIEProxyConfig::MonitorThreadProc() {
    Log(L"进入监视线程...");
    std::int64_t lastRefresh = 0;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        pollfd fds[2] = {{stopFd_, POLLIN, 0}, {inotifyFd_, POLLIN, 0}};
        // Worked out anew each round, since the last watch may have been dropped below; then only
        // the stop signal is waited for.
        const nfds_t count = (inotifyFd_ >= 0 && !watchList_.empty()) ? 2 : 1;
        int ready = ::poll(fds, count, -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents & POLLIN) {
            std::uint64_t value = 0;
            (void)!::read(stopFd_, &value, sizeof value);  // auto-reset
            break;
        }
        if (count < 2 || !(fds[1].revents & POLLIN)) continue;

        bool relevant = false;
        // Empties the queue, so a burst of events leads to one refresh at most.
        for (;;) {
            ssize_t n = ::read(inotifyFd_, buffer, sizeof buffer);
            if (n <= 0) break;
            for (char* p = buffer; p < buffer + n;) {
                auto* ev = reinterpret_cast<inotify_event*>(p);
                // Events vary in length: each header is followed by len bytes of padded name.
                p += sizeof(inotify_event) + ev->len;
                for (auto it = watchList_.begin(); it != watchList_.end(); ++it) {
                    if ((*it)->Descriptor() != ev->wd) continue;
                    if (ev->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
                        // The folder went away: this watch cannot be re-armed.
                        relevant = true;
                        // Erasing invalidates the iterator, so the loop must be left at once, as
                        // the break below does. A later IN_IGNORED for the same descriptor finds
                        // no entry and is passed over.
                        watchList_.erase(it);
                    } else if (ev->len > 0 && (*it)->FileName() == ev->name) {
                        relevant = true;
                    }
                    break;
                }
            }
        }
        if (!relevant) continue;

        const std::int64_t now = clock_ ? clock_() : static_cast<std::int64_t>(std::time(nullptr));
        // Times are whole seconds: after a refresh at 100, an event at 101 is not refreshed and
        // one at 102 is.
        if (now > lastRefresh + 1) {
            lastRefresh = now;
            bool changed = false;
            if (Refresh(&changed) && changed) {
                // Runs on the watch thread with lock_ released, so the callback may call the
                // getters.
                if (onChange_) onChange_();
                Log(L"有变化");
            }
        }
        // Also counts relevant rounds that the time limit kept from refreshing.
        eventsHandled_.fetch_add(1);
    }
    Log(L"监视注册表变化的线程正常终止。");
    Log(L"离开监视线程.");
}

}  // namespace proxywatch
