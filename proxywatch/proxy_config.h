#pragma once
// CGetIEProxyConfig: the reader behind the Proxywatch exports. One object per
// process lives in the library (exports.cpp); tests make their own.
//
// Threads: the exports run on any thread of the host; the watch thread runs
// the refresh after a change and the change callback (outside the lock).
// Refresh, the parse of the proxy list and the reads of the answers take one
// lock, so an answer never mixes an old and a new setting.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "proxywatch/proxy_list.h"

namespace proxywatch {

// One watched folder (in place of a watched registry key): an inotify watch
// on the folder of the settings file, which sees the file written, replaced,
// created or deleted.
class CWatchKey {
public:
    CWatchKey(int inotifyFd, std::filesystem::path folder, std::string fileName);
    virtual ~CWatchKey();
    CWatchKey(const CWatchKey&) = delete;
    CWatchKey& operator=(const CWatchKey&) = delete;

    bool Armed() const { return wd_ >= 0; }
    int Descriptor() const { return wd_; }
    const std::string& FileName() const { return fileName_; }

private:
    int inotifyFd_;
    int wd_ = -1;
    std::filesystem::path folder_;
    std::string fileName_;
};

class CGetIEProxyConfig {
public:
    // Cached settings: texts cut to these many wide characters (terminator
    // included), as the settings record holds them.
    static constexpr std::size_t kProxyChars = 1024;
    static constexpr std::size_t kUrlChars = 1024;
    static constexpr std::size_t kBypassChars = 2048;

    using Clock = std::int64_t (*)();

    CGetIEProxyConfig(std::filesystem::path settingsFile, std::filesystem::path logFile);
    virtual ~CGetIEProxyConfig();
    CGetIEProxyConfig(const CGetIEProxyConfig&) = delete;
    CGetIEProxyConfig& operator=(const CGetIEProxyConfig&) = delete;

    // Reads the settings and re-parses the proxy list when they changed.
    bool Refresh(bool* changed = nullptr);
    // Bodies of the exports; `text` has room for kProxyTextSize bytes.
    bool GetCurrentConfig(std::int32_t* kind, char* text);
    bool GetProxyConfig(std::int32_t scheme, char* text);
    bool StartMonitor(void (*onChange)());
    void StopMonitor();

    // Watches the folder of the settings file (created when missing).
    bool AddWatchKey(const std::filesystem::path& settingsFile);

    // Tests: the clock of the two-second refresh window, and the number of
    // change events the watch thread has handled.
    void SetClock(Clock clock) { clock_ = clock; }
    std::uint64_t EventsHandled() const { return eventsHandled_.load(); }

private:
    struct Cached {
        bool autoDetect = false;
        std::wstring proxy, url, bypass;
    };

    void MonitorThreadProc();
    void Log(const std::wstring& text);

    std::filesystem::path settingsFile_;
    std::filesystem::path logFile_;

    std::mutex lock_;
    ProxyTexts texts_;
    std::unique_ptr<Cached> cached_;

    // Watch state: changed only by StartMonitor before the thread starts, by
    // the thread itself, and after the thread has stopped.
    std::thread thread_;
    std::shared_ptr<std::atomic<bool>> threadDone_;
    int stopFd_ = -1;      // eventfd: the stop event
    int inotifyFd_ = -1;
    void (*onChange_)() = nullptr;
    std::vector<std::unique_ptr<CWatchKey>> watchList_;
    Clock clock_ = nullptr;
    std::atomic<std::uint64_t> eventsHandled_{0};
};

}  // namespace proxywatch
