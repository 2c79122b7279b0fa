#pragma once
// How long a user waits for a usable board: the time from the process's
// start to the first paint of a quote list with rows, written once to the
// terminal's log.
//
// Threads: UI thread.

#include <functional>

namespace shell {

// Waits for the first quote list painted with rows and then writes
// "[>>] start to board: <a> ms from the process's start, <b> ms from the
// terminal's" to the log (<b> from this call), then runs `afterBoard`.
// Called at the terminal's start.
void LogStartToBoard(std::function<void()> afterBoard = {});

}  // namespace shell
