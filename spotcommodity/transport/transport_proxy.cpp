// The transport's calls as the trading module makes them: each opens the
// transport's library the first time (beside this module's own file) and
// goes on to its call. See transport_calls.h.

#include <string>
#include <utility>

#include "protocol/local_results.h"
#include "protocol/operation_table.h"
#include "protocol/order_outcome.h"
#include "store/query_result.h"
#include "system/system.h"
#include "transport/engine_calls.h"
#include "transport/exchange_timer.h"
#include "transport/request_queue.h"
#include "transport/spot_log.h"
#include "transport/transport_calls.h"
#include "ui/soft_check.h"

namespace spot {
namespace {

// Without its library the transport sends nothing: each request is refused
// at once with a sentence the user reads (the order's or the cancel's
// outcome, or a failed exchange), and the rest of the terminal works on.
void refuseRequest(const std::string& text) {
    const std::string_view operation = operationOf(text);
    ResultHeader refused;
    refused.RETCODE = kRequestNotSent;
    refused.MESSAGE = std::wstring(kTradingUnavailable) +
                      (operation == "ordersubmit" ? L"委托未提交。" : operation == "ordercancel" ? L"撤单未提交。" : L"");
    if (reportOrderOutcome(operation, refused)) return;
    QueryResult::instance()->set_transport_error(refused);
    QueryResult::instance()->raise(kNetwork);
}

void none() {}
void noStarter(std::function<void()>) {}
bool no() { return false; }
bool yes() { return true; }
void noText(const char*) {}
void noNumber(const char*, long long) {}
void noValue(const char*, const char*) {}
std::filesystem::path noFile() { return {}; }
std::vector<std::string> noRequests() { return {}; }
int notStarted() { return -1; }
constexpr TransportCalls kMissing{.init_transport = none,
                                  .start_timer_thread_once = none,
                                  .set_timer_thread_starter = noStarter,
                                  .timer_thread_started = no,
                                  .heartbeat_tick = none,
                                  .reset_heartbeat_for_test = none,
                                  .logLine = noText,
                                  .logLineNumber = noNumber,
                                  .logLineText = noValue,
                                  .logFile = noFile,
                                  .queue_request = refuseRequest,
                                  .flush_requests = none,
                                  .pending_requests = noRequests,
                                  .adopt_request_thread = none,
                                  .request_thread_idle = yes,
                                  .start_request_thread = notStarted};

bool g_available = false;

const TransportCalls& transport() {
    static const TransportCalls* const calls = [] {
        // Kept loaded to the process's end: the request and timer threads
        // run in it, and their ends are registered in it.
        auto& library = *new plat::sys::Library;
        const auto folder = plat::sys::moduleFolder(reinterpret_cast<const void*>(&transport));
        const TransportCalls* found = nullptr;
        if (library.load(folder / kTransportLibrary))
            if (auto entry = library.function<TransportEntry>(kTransportEntry)) found = entry(&engineCalls());
        g_available = found != nullptr;
        if (!found) {
            plat::softFailure("QvSpotCommodity", "the exchange transport did not load: " + library.error());
            found = &kMissing;
        }
        return found;
    }();
    return *calls;
}

}  // namespace

bool transport_available() {
    transport();
    return g_available;
}
void init_transport() { transport().init_transport(); }
void start_timer_thread_once() { transport().start_timer_thread_once(); }
void set_timer_thread_starter(std::function<void()> starter) { transport().set_timer_thread_starter(std::move(starter)); }
bool timer_thread_started() { return transport().timer_thread_started(); }
void heartbeat_tick() { transport().heartbeat_tick(); }
void reset_heartbeat_for_test() { transport().reset_heartbeat_for_test(); }
void logLine(const char* text) { transport().logLine(text); }
void logLineNumber(const char* format, long long value) { transport().logLineNumber(format, value); }
void logLineText(const char* format, const char* value) { transport().logLineText(format, value); }
std::filesystem::path logFile() { return transport().logFile(); }
void queue_request(const std::string& text) { transport().queue_request(text); }
void flush_requests() { transport().flush_requests(); }
std::vector<std::string> pending_requests() { return transport().pending_requests(); }
void adopt_request_thread() { transport().adopt_request_thread(); }
bool request_thread_idle() { return transport().request_thread_idle(); }
int start_request_thread() { return transport().start_request_thread(); }

}  // namespace spot
