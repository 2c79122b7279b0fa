/*
 * Counts each reported fault and turns it into a text line, at most one per kind per second, with
 * one mutex guarding the sink, the table of kinds and the total. The line is built and the sink
 * copied under that lock, and delivery follows once it is released. A catch-all handler enters
 * through reportDropped, which takes the text from the exception in flight and passes it to
 * reportFault.
 */
#include "fault_report.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <map>
#include <mutex>

namespace fgapi {
namespace {

struct KindState {
    std::chrono::steady_clock::time_point lastLine{};
    std::uint64_t suppressed = 0;
    bool seen = false;
};

constexpr std::chrono::seconds kLineInterval{1};
constexpr std::size_t kMaxKinds = 4096;  // bounds the table if kinds are made of outside text

std::mutex mutex;
FaultSink sink;
// The transparent std::less<> lets find compare a string_view directly, so a repeated fault
// allocates no key.
std::map<std::string, KindState, std::less<>> kinds;
std::uint64_t total = 0;
thread_local std::uint64_t threadTotal = 0;

}  // namespace

void setFaultSink(FaultSink newSink) {
    std::lock_guard lock(mutex);
    sink = std::move(newSink);
}

void reportFault(std::string_view what, std::string_view why) {
    std::string line;
    FaultSink out;
    ++threadTotal;
    {
        std::lock_guard lock(mutex);
        ++total;
        auto now = std::chrono::steady_clock::now();
        auto it = kinds.find(what);
        if (it == kinds.end()) {
            // A full table is emptied whole: suppressed counts not yet told are lost, and each
            // kind may give a line again at once.
            if (kinds.size() >= kMaxKinds) kinds.clear();
            it = kinds.emplace(std::string(what), KindState{}).first;
        }
        KindState& state = it->second;
        // After a line at 0.0 s, faults at 0.3 s and 0.9 s only raise suppressed to 2; one at 1.0
        // s gives a line that mentions those 2.
        if (state.seen && now - state.lastLine < kLineInterval) {
            ++state.suppressed;
            return;
        }
        line = "dropped " + std::string(what) + ": " + std::string(why);
        if (state.suppressed > 0) line += " (" + std::to_string(state.suppressed) + " more like it suppressed)";
        state.seen = true;
        state.lastLine = now;
        state.suppressed = 0;
        out = sink;
    }
    // The sink runs outside the lock: it may log through code that reports.
    if (out) {
        out(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

void reportDropped(std::string_view where) noexcept {
    try {
        std::string why = "unknown exception";
        if (auto e = std::current_exception()) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& ex) {
                why = ex.what();
            } catch (...) {
            }
        }
        reportFault(where, why);
    } catch (...) {
        // Reporting itself failed (out of memory): nothing more can be said.
    }
}

void resetFaultLimits() {
    std::lock_guard lock(mutex);
    kinds.clear();
}

std::uint64_t threadFaultCount() { return threadTotal; }

std::uint64_t faultCount() {
    std::lock_guard lock(mutex);
    return total;
}

}  // namespace fgapi
