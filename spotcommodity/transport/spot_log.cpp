#include "transport/spot_log.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include <ace/Log_Msg.h>

namespace spot {
namespace {

// One stream for every thread of the module. Every write and the turn to
// a fresh file happen under g_logLock, so no thread writes into a stream
// being reopened.
std::mutex g_logLock;

std::ofstream* sharedStream() {
    static std::ofstream* const stream = [] {
        std::error_code error;
        std::filesystem::create_directories(logFile().parent_path(), error);
        auto* file = new std::ofstream(logFile(), std::ios::app);  // lives until process end
        return file;
    }();
    return stream->is_open() ? stream : nullptr;
}

// Past kMaxLogBytes the file becomes spot.log.1 (an older one goes) and
// logging goes on in a new file: a session that logs all day keeps at most
// two files' worth. Called under g_logLock.
void turnOverIfFull() {
    std::ofstream* stream = sharedStream();
    if (!stream) return;
    const auto position = stream->tellp();
    if (position < 0 || static_cast<std::uintmax_t>(position) < kMaxLogBytes) return;
    stream->close();
    std::error_code error;
    auto older = logFile();
    older += ".1";
    std::filesystem::rename(logFile(), older, error);
    stream->open(logFile(), std::ios::app);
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
    std::lock_guard guard(g_logLock);
    ACE_DEBUG((LM_DEBUG, ACE_TEXT("(%P|%t | %D) %C"), text));
    turnOverIfFull();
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
