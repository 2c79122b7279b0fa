#pragma once
// Automatic sharing of cloud indicators: once a day after 17:00 local time,
// the list of share requests is fetched from the cloud-indicator service and
// every request is handed to the K-line charts of the current page, which
// draw and publish the picture.
//
// Settings, section "Graph" of talvor.ini: "is_auto_share" (read at Start),
// "autoshare_type" (1 tips list, 2 trade list), "is_autoshare_finished"
// (0 while a run hands requests over, so an interrupted run reuses the list
// on disk), "autoshare_host" (the service's address, default kDefaultHost).
//
// Threads: Start/Stop on the UI thread; Tick runs on the timer's thread and
// reaches the page only through the hooks, which must ask or post to the UI
// thread themselves.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "panelmanager/auto_share_request.h"
#include "panelmanager/panel_codes.h"

class asio_timer;

// One list line: blanks around it removed, split at commas, empty fields
// dropped, fields past the sixth ignored, missing ones 0. Nothing when a
// field is not a number of its type.
std::optional<AutoShareRequest> ParseAutoShareLine(std::string_view line);

class CloudAutoShare {
public:
    static constexpr const char* kDefaultHost = "http://cloudindex.talvor.cn";

    struct Hooks {
        std::filesystem::path settingsFile;  // talvor.ini
        std::filesystem::path listFolder;    // where the lists are kept
        // The local time now; nothing when it cannot be had.
        std::function<std::optional<std::tm>()> localTime;
        // Whether a page exists and holds K-line contents (asked of the UI thread).
        std::function<bool()> pageHasKLines;
        // Hands one request to the page's host window (UM_AUTOSHARE).
        std::function<void(std::unique_ptr<AutoShareRequest>)> post;
    };

    explicit CloudAutoShare(Hooks hooks);
    ~CloudAutoShare();  // stops the timer
    CloudAutoShare(const CloudAutoShare&) = delete;
    CloudAutoShare& operator=(const CloudAutoShare&) = delete;

    // Reads "is_auto_share"; when set, ticks every 60 seconds.
    void Start();
    void Stop();
    bool Enabled() const { return enabled_; }
    // The work of one tick.
    void Tick();

    // Remote path and local file name of a list kind (1 or 2); nothing else.
    static std::optional<std::pair<std::string, std::string>> ListOf(int kind);

private:
    Hooks hooks_;
    std::unique_ptr<asio_timer> timer_;
    bool enabled_ = false;
    bool runUnderWay_ = false;  // touched by the timer's thread only
};
