#pragma once
// Attacks on a Pipelink pipe from this process, and what they need to watch
// the serving process. Everything stays on the per-user socket of one pipe.

#include <cstddef>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testkit::pipeattack {

// What became of one connection attempt.
enum class Outcome { Served, Refused, Failed };

struct Connection {
    int fd = -1;
    Outcome outcome = Outcome::Failed;
    std::string refusal;  // the server's reason, when refused
};

// Connects to `socket` and reads the server's first frame within
// `waitMs`: its accept, or its refusal and reason.
Connection connectAndGreet(const std::filesystem::path& socket, int waitMs);

// `count` connections held open. With `halfFrame`, each served one also
// sends the header of a frame that promises the largest payload, and three
// bytes of it.
std::vector<Connection> openMany(const std::filesystem::path& socket, std::size_t count, bool halfFrame);
void closeAll(std::vector<Connection>& connections);
std::size_t countOf(const std::vector<Connection>& connections, Outcome outcome);

// Resident memory and thread count of a process, from /proc; -1 when gone.
long residentKb(pid_t pid);
long threadCount(pid_t pid);
// Every thread of every process of this user (real id): what the kernel
// holds against RLIMIT_NPROC when one of them makes another.
long userThreadCount();

}  // namespace testkit::pipeattack
