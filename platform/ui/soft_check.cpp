#include "soft_check.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <unistd.h>
#include <vector>

namespace plat {
namespace {

struct KindState {
    std::chrono::steady_clock::time_point lastLine{};
    std::uint64_t suppressed = 0;
};

constexpr std::chrono::seconds kLineInterval{1};
// Bounds the table when kinds carry outside text (a file name).
constexpr std::size_t kMaxKinds = 4096;

std::mutex& lock() {
    static std::mutex m;
    return m;
}

struct State {
    std::filesystem::path folder;
    std::map<std::string, KindState, std::less<>> kinds;
    std::uint64_t total = 0;
};

State& state() {
    // Kept until the process ends: checks may fail while statics go.
    static auto* s = new State;
    return *s;
}

std::string today() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    char date[16] = "00000000";
    if (::localtime_r(&now, &local)) std::strftime(date, sizeof date, "%Y%m%d", &local);
    return date;
}

// One append per line, so lines of several threads and libraries that
// share the file never mix. False when the file cannot be written.
bool appendLine(const std::filesystem::path& folder, const std::string& line) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path file = folder / (today() + ".di.err");
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const std::string text = line + "\r\n";
    const char* p = text.data();
    std::size_t left = text.size();
    bool ok = true;
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    ::close(fd);
    return ok;
}

std::string shortPlace(std::string_view where) {
    // A source path is told by its file name only.
    const auto slash = where.rfind('/');
    return std::string(slash == std::string_view::npos ? where : where.substr(slash + 1));
}

void writeLine(const std::filesystem::path& folder, const std::string& line) {
    if (folder.empty() || !appendLine(folder, line)) std::fprintf(stderr, "%s\n", line.c_str());
}

// The count of every kind whose last lines were held back, which no later
// line of that kind will tell in this file; the caller holds the lock.
std::vector<std::string> takeSuppressedLines(State& s, std::string_view when) {
    std::vector<std::string> lines;
    for (auto& [where, kind] : s.kinds) {
        if (kind.suppressed == 0) continue;
        lines.push_back("ui: " + shortPlace(where) + ": " + std::to_string(kind.suppressed) +
                        " more like it suppressed " + std::string(when));
        kind.suppressed = 0;
    }
    return lines;
}

void tellSuppressedAtExit() {
    std::vector<std::string> lines;
    std::filesystem::path folder;
    {
        std::lock_guard guard(lock());
        lines = takeSuppressedLines(state(), "before the exit");
        folder = state().folder;
    }
    for (const std::string& line : lines) writeLine(folder, line);
}

}  // namespace

void setSoftCheckLogFolder(const std::filesystem::path& folder) {
    std::vector<std::string> lines;
    std::filesystem::path old;
    {
        std::lock_guard guard(lock());
        State& s = state();
        if (s.folder == folder) return;
        // A new log starts its own interval for every kind: its first line of
        // a kind is never held back for a line the old log already shows.
        lines = takeSuppressedLines(s, "before the log moved");
        s.kinds.clear();
        old = std::exchange(s.folder, folder);
    }
    for (const std::string& line : lines) writeLine(old, line);
}

void softFailure(std::string_view where, std::string_view what) {
    std::string line;
    std::filesystem::path folder;
    {
        std::lock_guard guard(lock());
        State& s = state();
        ++s.total;
        const auto now = std::chrono::steady_clock::now();
        auto it = s.kinds.find(where);
        if (it == s.kinds.end()) {
            if (s.kinds.size() >= kMaxKinds) s.kinds.clear();
            it = s.kinds.emplace(std::string(where), KindState{}).first;
        } else if (now - it->second.lastLine < kLineInterval) {
            ++it->second.suppressed;
            static std::once_flag atExit;
            std::call_once(atExit, [] { std::atexit(tellSuppressedAtExit); });
            return;
        }
        line = "ui: " + shortPlace(where) + ": " + std::string(what);
        if (it->second.suppressed > 0)
            line += " (" + std::to_string(it->second.suppressed) + " more like it suppressed)";
        it->second.lastLine = now;
        it->second.suppressed = 0;
        folder = s.folder;
    }
    // Written outside the lock: a slow disk holds up no other thread's check.
    writeLine(folder, line);
}

void logFailure(std::string_view where, std::string_view what) {
    std::filesystem::path folder;
    {
        std::lock_guard guard(lock());
        ++state().total;
        folder = state().folder;
    }
    writeLine(folder, "ui: " + shortPlace(where) + ": " + std::string(what));
}

void softDropped(std::string_view where) noexcept {
    try {
        std::string why = "unknown exception";
        if (auto e = std::current_exception()) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& ex) {
                why = ex.what();
            } catch (...) {
                why = "exception of an unknown type";
            }
        }
        softFailure(where, "dropped after " + why);
    } catch (...) {
        // Logging itself failed (out of memory): nothing more can be said.
        std::fputs("ui: a soft check could not be logged\n", stderr);
    }
}

std::uint64_t softFailureCount() {
    std::lock_guard guard(lock());
    return state().total;
}

}  // namespace plat
