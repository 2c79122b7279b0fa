#pragma once
// The request queue between the builders and the request thread. Light on
// purpose: the ACE task behind it stays in its own source file.

#include <string>
#include <vector>

namespace spot {

// Appends a request text; a producer other than the request thread waits
// while the queue holds its high-water mark of bytes.
void queue_request(const std::string& text);
// Releases every waiting request unsent.
void flush_requests();
// Copies of the waiting request texts, head first.
std::vector<std::string> pending_requests();

// True when nothing waits and no request is in flight.
bool request_thread_idle();

// Starts the request thread once per process (the request loop of
// exchange_query_task.cpp); later calls do nothing. 0 on success.
int start_request_thread();

}  // namespace spot
