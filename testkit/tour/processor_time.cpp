/*
 * Adds up processor time from two sources that complement each other. The kernel's usage counters
 * give this process and the children it has already waited for; a scan of /proc gives the
 * descendants that still have an entry there. The scan yields a flat table of processes, which is
 * then walked from this process downwards through the parent ids, and the ticks found are turned
 * into seconds.
 */
#include "processor_time.h"

#include <filesystem>
#include <map>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "system/process_clock.h"

namespace testkit::tour {
namespace {

double secondsOf(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

struct Running {
    unsigned long long parent = 0;
    unsigned long long ticks = 0;  // its own and its ended children's
};

// Every process now running, by id: its parent and the clock ticks it and
// its ended children used.
std::map<unsigned long long, Running> runningProcesses() {
    std::map<unsigned long long, Running> running;
    std::error_code ec;
    for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Only the all-digit names in /proc are processes.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string record = plat::sys::readProcRecord(it->path() / "stat");
        const auto parent = plat::sys::statRecordNumber(record, 4);
        if (!parent) continue;  // ended meanwhile
        // A field that cannot be read adds 0.
        Running r{*parent, 0};
        // utime, stime, cutime, cstime
        for (int field = 14; field <= 17; ++field) r.ticks += plat::sys::statRecordNumber(record, field).value_or(0);
        running.emplace(std::stoull(name), r);
    }
    return running;
}

// The clock ticks of the running descendants of `root`.
unsigned long long descendantTicks(const std::map<unsigned long long, Running>& running, unsigned long long root) {
    std::multimap<unsigned long long, unsigned long long> children;
    for (const auto& [id, r] : running) children.emplace(r.parent, id);
    unsigned long long ticks = 0;
    // The root's own ticks are never added, only those of the processes below it: its time comes
    // from getrusage.
    std::vector<unsigned long long> open{root};
    while (!open.empty()) {
        const unsigned long long parent = open.back();
        open.pop_back();
        const auto [first, last] = children.equal_range(parent);
        for (auto it = first; it != last; ++it) {
            ticks += running.at(it->second).ticks;
            open.push_back(it->second);
        }
    }
    return ticks;
}

}  // namespace

ProcessorTime processorTimeSoFar() {
    rusage self{}, ended{};
    ::getrusage(RUSAGE_SELF, &self);
    ::getrusage(RUSAGE_CHILDREN, &ended);
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    // Scanned after the ended children were read, so a child reaped in between is not counted in
    // both.
    const unsigned long long runningTicks =
        descendantTicks(runningProcesses(), static_cast<unsigned long long>(::getpid()));
    ProcessorTime t;
    t.own = secondsOf(self.ru_utime) + secondsOf(self.ru_stime);
    // Ticks become seconds by the system's rate: 250 ticks at 100 a second add 2.5.
    t.programs = secondsOf(ended.ru_utime) + secondsOf(ended.ru_stime) +
                 (perSecond > 0 ? static_cast<double>(runningTicks) / static_cast<double>(perSecond) : 0.0);
    return t;
}

}  // namespace testkit::tour
