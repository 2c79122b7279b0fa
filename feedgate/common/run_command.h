#pragma once
// Runs a program and waits for it.

#include <chrono>
#include <string>
#include <vector>

// Starts argv[0] with the whole vector as its arguments (no shell, so no
// text of the caller is ever interpreted as shell syntax) and waits for it
// up to `limit`; a child that overruns is killed. Returns its exit code,
// -100 when it could not be started or the vector is empty or longer than
// 1023 characters in all, -101 when no exit code could be had (killed at
// the limit).
int RunCommandAndWait(const std::vector<std::string>& argv,
                      std::chrono::milliseconds limit = std::chrono::minutes(10));
