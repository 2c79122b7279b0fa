#pragma once
// Log lines of the channels: the process log's "[E]" lines (always
// written, texts in GBK) and the ".di.log"/".di.err" lines (written only
// when the write-log level is not 0; the caller tests the level).

#include <string>

namespace feedgate::channels {

// "[E] <errno> <function>(<line>): <text>"; text is UTF-8 and is written in GBK.
void LogProcessError(const char* function, int line, const std::string& text);
void LogInfo(const std::string& line);   // ".di.log"
void LogError(const std::string& line);  // ".di.err"

}  // namespace feedgate::channels
