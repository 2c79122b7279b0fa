#pragma once
// The request queue between the builders and the request thread. Light on
// purpose: the ACE task behind it stays in its own source file.

#include <string>
#include <vector>

namespace spot {

// Makes the transport ready (ACE's start), once per process; before the
// first request thread or timer thread.
void init_transport();
// False when the installation lacks the transport: every request is then
// refused at once, an order's or a cancel's as its outcome, any other as a
// failed exchange, each with kTradingUnavailable for the user to read.
bool transport_available();

// Appends a request text and returns at once, from any thread. A heartbeat
// query already waiting is not queued twice. When the queue holds its
// high-water mark of bytes, waiting heartbeat queries are dropped to make
// room; a request that still finds it full is refused and the refusal
// raised (kind 0, or the order's or cancel's kind) for the user to read.
// The request thread's own requests are always taken.
void queue_request(const std::string& text);
// Releases every waiting request unsent.
void flush_requests();
// Copies of the waiting request texts, head first.
std::vector<std::string> pending_requests();

// The calling thread takes the request thread's place: a harness that
// dispatches replies itself, with no request thread running, queues the
// readers' follow-ups as that thread would and drains them itself.
void adopt_request_thread();

// True when nothing waits and no request is in flight.
bool request_thread_idle();

// Starts the request thread once per process (the request loop of
// exchange_query_task.cpp); later calls do nothing. 0 on success.
int start_request_thread();

}  // namespace spot
