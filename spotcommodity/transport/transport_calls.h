#pragma once
// The exchange transport (the request thread, the heartbeat's timer thread
// and the module's debug log, all on ACE) as one table of calls. The
// trading module opens the transport's own library only when its first
// call comes, that is when the user first trades: a terminal that starts
// without trading never loads ACE (thousands of symbols bound at load).

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace spot {

struct TransportCalls {
    void (*init_transport)();
    void (*start_timer_thread_once)();
    void (*set_timer_thread_starter)(std::function<void()> starter);
    bool (*timer_thread_started)();
    void (*heartbeat_tick)();
    void (*reset_heartbeat_for_test)();
    void (*logLine)(const char* text);
    void (*logLineNumber)(const char* format, long long value);
    void (*logLineText)(const char* format, const char* value);
    std::filesystem::path (*logFile)();
    void (*queue_request)(const std::string& text);
    void (*flush_requests)();
    std::vector<std::string> (*pending_requests)();
    void (*adopt_request_thread)();
    bool (*request_thread_idle)();
    int (*start_request_thread)();
};

struct EngineCalls;

// The transport's library, beside the trading module's, and its entry, which
// takes the engine's calls (transport/engine_calls.h) and gives its own.
inline constexpr char kTransportLibrary[] = "libQvSpotTransport.so";
inline constexpr char kTransportEntry[] = "QvSpotTransportCalls";
using TransportEntry = const TransportCalls* (*)(const EngineCalls* engine);

}  // namespace spot
