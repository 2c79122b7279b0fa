#pragma once
// The module's debug log: one line per call, prefixed with the process id,
// thread id and time stamp. Callers pass fixed texts and numbers only, never
// a request body, password or session id.

namespace spot {

void logLine(const char* text);             // text ends with "\n"
void logLineNumber(const char* format, long long value);  // one %lld in format
void logLineText(const char* format, const char* value);  // one %s in format

}  // namespace spot
