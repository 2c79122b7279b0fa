/*
 * Reads a process's stat record as text, picks numbered fields out of it, and sets the start tick
 * against the boot clock to get this process's age. Parsing is kept apart from reading and works
 * on text alone, so failures pass down as empty values: an unreadable file gives an empty record,
 * which yields no field and so no age.
 */
#include "process_clock.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <string>
#include <time.h>
#include <unistd.h>

namespace plat::sys {

std::string readProcRecord(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string text;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        // A failure midway drops the chunks already read, so a caller never parses half a record.
        if (got < 0) {
            text.clear();
            break;
        }
        if (got == 0) break;
        text.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return text;
}

std::optional<unsigned long long> statRecordNumber(std::string_view record, int field) {
    // The program's name (second field) is in parentheses and may hold
    // spaces and parentheses itself: the fields are counted after the last
    // ')'.
    const std::size_t close = record.rfind(')');
    if (field < 3 || close == std::string_view::npos) return std::nullopt;
    std::string_view rest = record.substr(close + 1);
    // For "7 (a) b) S 1 7" the rest is " S 1 7": field 3 is "S", field 4 is "1".
    for (int at = 3;; ++at) {
        const std::size_t begin = rest.find_first_not_of(" \n");
        if (begin == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(begin);
        // The last field may have no separator after it; min() turns npos into the end of the
        // text.
        const std::size_t end = std::min(rest.find_first_of(" \n"), rest.size());
        if (at == field) {
            unsigned long long value = 0;
            const auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + end, value);
            // The whole field must be digits that fit: "S", "-1" and "12x" all give none.
            if (ec != std::errc() || ptr != rest.data() + end) return std::nullopt;
            return value;
        }
        rest.remove_prefix(end);
    }
}

std::optional<unsigned long long> startTicksOfStatRecord(std::string_view record) {
    return statRecordNumber(record, 22);
}

std::optional<long long> millisecondsSinceProcessStart() {
    const std::string record = readProcRecord("/proc/self/stat");
    const std::optional<unsigned long long> ticks = startTicksOfStatRecord(record);
    const long perSecond = sysconf(_SC_CLK_TCK);
    timespec now{};
    // The start time counts from boot, suspended time included.
    if (!ticks || perSecond <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0) return std::nullopt;
    const long long nowMs = static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    // Multiplied before dividing to keep the fraction of a second: 12345 ticks at 100 per second
    // give 123450 ms, not 123000.
    const long long startMs = static_cast<long long>(*ticks) * 1000 / perSecond;
    return nowMs - startMs;
}

}  // namespace plat::sys
