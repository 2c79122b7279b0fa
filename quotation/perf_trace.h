#pragma once
// Timing traces of page fetches: a named trace is started, and ended when
// the page it waits for arrives complete. Ended traces that took long are
// written to the ".di.log" file; nothing else is kept.
//
// Threads: any.

#include <string>

namespace qvquote {

// Starts a trace; returns its handle (never -1).
int AllocPerformance(const std::string& label);
// Ends the trace of a handle; logs it when it took longer than a second.
void DeallocPerformance(int handle);
// Ends the trace at once, without logging.
void ForceDeallocPerformace(int handle);

}  // namespace qvquote
