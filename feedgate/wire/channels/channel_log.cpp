/*
 * Writes the channels' log lines, passing each on to the process log or to the log files.
 */
#include "feedgate/wire/channels/channel_log.h"

#include <cerrno>

#include "datahelpers/qvlog.h"
#include "platform/text/text.h"
#include "qvutility.h"

namespace feedgate::channels {

void LogProcessError(const char* function, int line, const std::string& text) {
    // Read first, because the conversion and the logging below may change errno.
    const int error = errno;
    WriteLog("[E] %d %s(%d): %s", error, function, line, plat::text::utf8ToGbk(text).c_str());
}

void LogInfo(const std::string& line) { g_write_log(true, ".di.log", line); }
void LogError(const std::string& line) { g_write_log(true, ".di.err", line); }

}  // namespace feedgate::channels
