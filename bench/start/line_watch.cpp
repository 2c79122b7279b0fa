/*
 * Counts the complete lines holding a text across the files of a folder that match a prefix,
 * reading only what was added since the last look. Both public calls go through count(), which
 * sets the folder's watch if it is still missing and then scans; waitBeyond() repeats this and
 * sleeps on inotify in between. The read offsets, the running total and the latest matching line
 * carry over from call to call.
 */
#include "line_watch.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <string_view>
#include <sys/inotify.h>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace startbench {

LineWatch::LineWatch(fs::path folder, std::string filePrefix, std::string text)
    : folder_(std::move(folder)), prefix_(std::move(filePrefix)), text_(std::move(text)) {
    inotify_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    // The parent tells when the folder itself is made.
    if (inotify_ >= 0) ::inotify_add_watch(inotify_, folder_.parent_path().c_str(), IN_CREATE | IN_MOVED_TO);
    watchFolder();
}

LineWatch::~LineWatch() {
    if (inotify_ >= 0) ::close(inotify_);
}

// The watch fails while the folder does not exist and folderWatch_ stays negative, so each count()
// tries again until it holds.
void LineWatch::watchFolder() {
    if (inotify_ >= 0 && folderWatch_ < 0)
        folderWatch_ = ::inotify_add_watch(inotify_, folder_.c_str(), IN_CREATE | IN_MODIFY | IN_MOVED_TO);
}

void LineWatch::scan() {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder_, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix_, 0) != 0) continue;
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        std::uintmax_t& at = readTo_[name];
        std::string added;
        char chunk[65536];
        for (ssize_t n; (n = ::pread(fd, chunk, sizeof chunk, static_cast<off_t>(at + added.size()))) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            added.append(chunk, static_cast<std::size_t>(n));
        }
        ::close(fd);
        // Whole lines only: the rest of a line being written is read again.
        std::size_t begin = 0;
        // With "ab\ncd" added at offset 0, begin ends at 3: the offset moves to 3 and "cd" is read
        // again once its line is finished.
        for (std::size_t end; (end = added.find('\n', begin)) != std::string::npos; begin = end + 1) {
            const std::string_view line(added.data() + begin, end - begin);
            if (line.find(text_) == std::string_view::npos) continue;
            ++found_;
            lastLine_.assign(line);
        }
        at += begin;
    }
}

int LineWatch::count() {
    // Watch before scan: a line written after the scan then raises an event, where the other order
    // could miss it and sleep on.
    watchFolder();
    scan();
    return found_;
}

std::optional<std::string> LineWatch::waitBeyond(int seen, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (count() > seen) return lastLine_;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        // Checked after the count, so a line already there is returned even with a limit of zero.
        // Without inotify there is one look and no wait.
        if (left.count() <= 0 || inotify_ < 0) return std::nullopt;
        pollfd wake{inotify_, POLLIN, 0};
        // The cast cuts off part milliseconds; adding one makes 5.7 ms left wait 6 and not 5, so
        // the last poll does not end short of the limit.
        if (::poll(&wake, 1, static_cast<int>(left.count()) + 1) < 0 && errno != EINTR) return std::nullopt;
        // The events only wake the wait; the files say what changed.
        alignas(inotify_event) char events[4096];
        // Empties the queue, or the next poll would return at once; the non-blocking descriptor
        // ends the loop when nothing is left.
        while (::read(inotify_, events, sizeof events) > 0) {
        }
    }
}

}  // namespace startbench
