#pragma once
// How long a user waits for a usable board: the time from the process's
// start to the first paint of a quote list with rows, written once to the
// terminal's log.
//
// Threads: UI thread.

#include <optional>
#include <string_view>

namespace shell {

// Milliseconds since this process started, from the kernel's record of its
// start (in its clock ticks, 10 ms on Linux); none when it cannot be read.
std::optional<long long> MillisecondsSinceProcessStart();

// The start time of the process in clock ticks after boot, from the text of
// its /proc/<pid>/stat record; none for a record that does not hold one.
std::optional<unsigned long long> StartTicksOfStatRecord(std::string_view record);

// Waits for the first quote list painted with rows and then writes
// "[>>] start to board: <a> ms from the process's start, <b> ms from the
// terminal's" to the log (<b> from this call). Called at the terminal's start.
void LogStartToBoard();

}  // namespace shell
