#include "transport/spot_log.h"

#include <ace/Log_Msg.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>

namespace spot {
namespace {

// One stream for every thread of the module; ACE serialises the writes of
// all threads under its own log lock.
std::ofstream* sharedStream() {
    static std::ofstream* const stream = [] {
        std::error_code error;
        std::filesystem::create_directories(logFile().parent_path(), error);
        auto* file = new std::ofstream(logFile(), std::ios::app);  // lives until process end
        return file;
    }();
    return stream->is_open() ? stream : nullptr;
}

// ACE keeps its log settings per thread: each thread that logs is pointed
// at the file once. Without a file the lines are dropped, not put on stderr.
void routeThisThread() {
    thread_local bool routed = false;
    if (routed) return;
    routed = true;
    ACE_Log_Msg* log = ACE_LOG_MSG;
    log->clr_flags(ACE_Log_Msg::STDERR | ACE_Log_Msg::SYSLOG | ACE_Log_Msg::LOGGER);
    if (std::ofstream* stream = sharedStream()) {
        log->msg_ostream(stream, false);
        log->set_flags(ACE_Log_Msg::OSTREAM);
    } else {
        log->clr_flags(ACE_Log_Msg::OSTREAM);
    }
}

}  // namespace

std::filesystem::path logFile() {
    std::filesystem::path data;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) data = std::filesystem::path(xdg) / "talvor";
    else data = std::filesystem::path(std::getenv("HOME") ? std::getenv("HOME") : ".") / ".local/share/talvor";
    return data / "spot" / "spot.log";
}

void logLine(const char* text) {
    routeThisThread();
    ACE_DEBUG((LM_DEBUG, ACE_TEXT("(%P|%t | %D) %C"), text));
}

void logLineNumber(const char* format, long long value) {
    char line[256];
    std::snprintf(line, sizeof line, format, value);
    logLine(line);
}

void logLineText(const char* format, const char* value) {
    char line[512];
    std::snprintf(line, sizeof line, format, value);
    logLine(line);
}

}  // namespace spot
