/*
 * Keeps the running traces in one map under one mutex. Ending a trace takes its entry out under
 * the lock, then measures and logs it outside.
 */
#include "perf_trace.h"

#include <chrono>
#include <map>
#include <mutex>

#include "qvutility.h"

namespace qvquote {
namespace {
struct Trace {
    std::string label;
    std::chrono::steady_clock::time_point start;
};
std::mutex g_lock;
std::map<int, Trace> g_traces;
int g_next = 0;
}  // namespace

int AllocPerformance(const std::string& label) {
    std::lock_guard lock(g_lock);
    // Handles start at 1 and wrap to 0 after 0x7FFFFFFF, so the count never turns negative.
    g_next = g_next == 0x7FFFFFFF ? 0 : g_next + 1;
    g_traces[g_next] = Trace{label, std::chrono::steady_clock::now()};
    return g_next;
}

void DeallocPerformance(int handle) {
    std::unique_lock lock(g_lock);
    const auto it = g_traces.find(handle);
    if (it == g_traces.end()) return;
    const Trace trace = it->second;
    g_traces.erase(it);
    // Logging runs without the lock, so a slow write holds up no other trace.
    lock.unlock();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - trace.start);
    if (ms.count() > 1000) g_write_log(false, ".di.log", trace.label + ": " + std::to_string(ms.count()) + " ms\r\n");
}

void ForceDeallocPerformace(int handle) {
    std::lock_guard lock(g_lock);
    g_traces.erase(handle);
}

}  // namespace qvquote
