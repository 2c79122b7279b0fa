#pragma once
// The module's debug log: one line per call, prefixed with the process id,
// thread id and time stamp, appended to spot/spot.log in the user's data
// folder. Callers pass fixed texts and numbers only, never a request body,
// password or session id.

#include <cstdint>
#include <filesystem>

namespace spot {

// The log file's size at which it is kept as spot.log.1 and a new one begun.
inline constexpr std::uintmax_t kMaxLogBytes = std::uintmax_t{8} << 20;

void logLine(const char* text);             // text ends with "\n"
void logLineNumber(const char* format, long long value);  // one %lld in format
void logLineText(const char* format, const char* value);  // one %s in format

// <user data folder>/spot/spot.log: $XDG_DATA_HOME/talvor, else
// ~/.local/share/talvor. At most two files' worth is kept (kMaxLogBytes).
std::filesystem::path logFile();

}  // namespace spot
