// What tests that start real servers and programs ask of the machine: a free
// loopback port, the programs they started, the folder of the built programs.
#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace testkit {

// A TCP port on 127.0.0.1 that nothing listens on at the moment of asking,
// outside the range the kernel takes ports from for outgoing connections.
int freeLoopbackPort();

// The process ids of this process's living (not ended) children whose
// program name is `name`, read from /proc.
std::set<int> livingChildren(const std::string& name);

// Sends SIGSTOP to `pid` and waits (up to five seconds) until every thread
// of it is stopped: the kernel stops a thread only when it next leaves the
// kernel, so a test that needs a silent peer must not trust kill() alone.
bool stopProcess(int pid);

// The build's program folder (TALVOR_TEST_BIN), else the current folder.
std::filesystem::path testBinFolder();

}  // namespace testkit
