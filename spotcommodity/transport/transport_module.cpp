// The transport library's entry: given the engine's calls, it gives its
// own, ACE made ready first.

#include "transport/engine_calls.h"
#include "transport/exchange_timer.h"
#include "transport/request_queue.h"
#include "transport/spot_log.h"
#include "transport/transport_calls.h"

namespace {
// Borrowed, not owned: the caller's table must outlive every use of engine(), which dereferences
// this pointer without a null check.
const spot::EngineCalls* g_engine = nullptr;
}  // namespace

const spot::EngineCalls& spot::engine() { return *g_engine; }

extern "C" __attribute__((visibility("default"))) const spot::TransportCalls* QvSpotTransportCalls(
    const spot::EngineCalls* engine) {
    // Stored before the table is built and outside its one-time initialiser, so engine() works
    // from here on, and a later call replaces the engine while still getting the same table.
    g_engine = engine;
    static const spot::TransportCalls calls = [] {
        // Run inside the initialiser so that no caller holds the table before ACE is ready;
        // calling the table's init_transport afterwards finds the once-flag spent and does
        // nothing.
        spot::init_transport();
        return spot::TransportCalls{.init_transport = spot::init_transport,
                                    .start_timer_thread_once = spot::start_timer_thread_once,
                                    .set_timer_thread_starter = spot::set_timer_thread_starter,
                                    .timer_thread_started = spot::timer_thread_started,
                                    .heartbeat_tick = spot::heartbeat_tick,
                                    .reset_heartbeat_for_test = spot::reset_heartbeat_for_test,
                                    .logLine = spot::logLine,
                                    .logLineNumber = spot::logLineNumber,
                                    .logLineText = spot::logLineText,
                                    .logFile = spot::logFile,
                                    .queue_request = spot::queue_request,
                                    .flush_requests = spot::flush_requests,
                                    .pending_requests = spot::pending_requests,
                                    .adopt_request_thread = spot::adopt_request_thread,
                                    .request_thread_idle = spot::request_thread_idle,
                                    .start_request_thread = spot::start_request_thread};
    }();
    // Points to static storage: the caller must not free it, and it stays valid only while this
    // library is loaded.
    return &calls;
}
