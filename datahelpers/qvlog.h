#pragma once
// The process log (see filegroup.h). Any thread may log.
//
// Callers form their lines themselves: error lines begin
// "[E] %d %s(%d): " (last system error, function, source line), trace lines
// "[>>] ". Never log a password, cookie, token or key.

#include <cstdint>
#include <string>
#include <string_view>

// Creates the process log with these settings, or gives the existing one
// the new settings (its open file stays in use until the next rotation).
// stamp != 0: every line begins "<pid > [YYYY-MM-DD hh:mm:ss] ".
// folder nullptr: the program folder followed by "log/".
void InitLog(std::int32_t stamp, const char* name, const char* extension, const char* folder,
             std::int32_t maxSize, std::int32_t maxFiles);

// Writes one line ending in "\r\n" and flushes it. Before any InitLog the log
// is made as InitLog(1, "error", "log", nullptr, 10485760, 10). Failures are
// dropped silently.
void WriteLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The text in the narrow system code page (GBK), at most 1023 bytes (cut
// without splitting a character). Each call returns its own string.
std::string WideToOem(std::wstring_view text);
