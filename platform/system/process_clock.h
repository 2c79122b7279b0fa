#pragma once
// How long this process has run, on the kernel's clock of process starts, so
// that the times two programs give of their own starts compare.
//
// Threads: any.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace plat::sys {

// Milliseconds since this process started, from the kernel's record of its
// start (in its clock ticks, 10 ms on Linux); none when it cannot be read.
std::optional<long long> millisecondsSinceProcessStart();

// The start time of the process in clock ticks after boot, from the text of
// its /proc/<pid>/stat record; none for a record that does not hold one.
std::optional<unsigned long long> startTicksOfStatRecord(std::string_view record);

// The text of a /proc record such as /proc/<pid>/stat; empty when it cannot
// be read, as when its process ends while it is read (a read then fails
// with ESRCH, which a stream would throw).
std::string readProcRecord(const std::filesystem::path& file);

// Field `field` (numbered from 1, as proc(5) numbers them; 3 or later) of a
// /proc/<pid>/stat record read as an unsigned number; none when the record
// is cut short or the field is not a number.
std::optional<unsigned long long> statRecordNumber(std::string_view record, int field);

}  // namespace plat::sys
