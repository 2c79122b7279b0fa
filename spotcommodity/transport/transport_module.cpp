// The transport library's entry: its calls, ACE made ready first.

#include "transport/exchange_timer.h"
#include "transport/request_queue.h"
#include "transport/spot_log.h"
#include "transport/transport_calls.h"

extern "C" __attribute__((visibility("default"))) const spot::TransportCalls* QvSpotTransportCalls() {
    static const spot::TransportCalls calls = [] {
        spot::init_transport();
        return spot::TransportCalls{
            spot::init_transport,       spot::start_timer_thread_once, spot::set_timer_thread_starter,
            spot::timer_thread_started, spot::heartbeat_tick,          spot::reset_heartbeat_for_test,
            spot::logLine,              spot::logLineNumber,           spot::logLineText,
            spot::logFile,              spot::queue_request,           spot::flush_requests,
            spot::pending_requests,     spot::adopt_request_thread,    spot::request_thread_idle,
            spot::start_request_thread};
    }();
    return &calls;
}
