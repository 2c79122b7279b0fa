#pragma once
// How long a user waits for a usable board: the time from the process's
// start to the first paint of a quote list with rows, written once to the
// terminal's log.
//
// Threads: UI thread.

#include <chrono>
#include <functional>

namespace shell {

// Waits for the first quote list painted with rows and then writes
// "[>>] start to board: <a> ms from the process's start, <b> ms from the
// terminal's" to the log (<b> from this call), then runs `afterBoard`.
// Called at the terminal's start. A program started ahead adds ", <w> ms of
// it waiting for the launcher": <a> less <w> is what its own start took.
void LogStartToBoard(std::function<void()> afterBoard = {});

// How long a program started ahead waited for the launcher's arguments;
// noted before LogStartToBoard is called.
void NoteWaitForLaunch(std::chrono::milliseconds waited);

}  // namespace shell
