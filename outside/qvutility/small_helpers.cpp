/*
 * Keeps process-wide state in file-local maps and counters; every public function except the
 * rounding takes the same mutex before touching it. A timing trace is opened under a fresh handle
 * and later taken out of the map, alone or with all the others. Its line is written only after the
 * lock is released, so file output does not hold up the other helpers.
 */
#include "small_helpers.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <unordered_map>

#include "qvutility.h"

namespace {

std::mutex g_mutex;
std::unordered_map<std::uint32_t, std::uint32_t> g_lastCommodity;
std::map<std::uint32_t, std::wstring> g_products;
std::uint32_t g_currentProduct = 1;

struct Trace {
    std::string name;
    std::chrono::steady_clock::time_point start;
};
std::map<int, Trace> g_traces;
int g_nextTrace = 1;

void writeTrace(const Trace& trace) {
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - trace.start).count();
    char line[64];
    // Only the number goes through the fixed buffer; the name is joined as a string, so its length
    // does not matter here.
    std::snprintf(line, sizeof line, " %.3f ms\r\n", ms);
    g_write_log(true, ".di.log", trace.name + line);
}

}  // namespace

void save_CommodityId(std::uint32_t block, std::uint32_t commodity) {
    std::lock_guard lock(g_mutex);
    g_lastCommodity[block] = commodity;
}

bool get_saveCommodityId(std::uint32_t block, std::uint32_t& commodity) {
    std::lock_guard lock(g_mutex);
    auto found = g_lastCommodity.find(block);
    // On a miss the caller's variable keeps its old value.
    if (found == g_lastCommodity.end()) return false;
    commodity = found->second;
    return true;
}

void add_tableProduct(std::uint32_t product, const std::wstring& key) {
    std::lock_guard lock(g_mutex);
    g_products[product] = key;
    g_currentProduct = product;
}

std::uint32_t get_numProduct() {
    std::lock_guard lock(g_mutex);
    return g_currentProduct;
}

std::int64_t roudned_off(double value, int divisor) {
    if (divisor == 0) return 0;
    return static_cast<std::int64_t>(std::llround(value / divisor));
}

int AllocPerformance(const std::string& name) {
    std::lock_guard lock(g_mutex);
    const int handle = g_nextTrace++;
    g_traces[handle] = Trace{name, std::chrono::steady_clock::now()};
    return handle;
}

void DeallocPerformance(int handle) {
    Trace trace;
    {
        std::lock_guard lock(g_mutex);
        auto found = g_traces.find(handle);
        // An unknown or already ended handle is ignored, so ending a trace twice writes one line.
        if (found == g_traces.end()) return;
        trace = found->second;
        g_traces.erase(found);
    }
    writeTrace(trace);
}

void ForceDeallocPerformace() {
    std::map<int, Trace> open;
    {
        std::lock_guard lock(g_mutex);
        open.swap(g_traces);
    }
    // Handles rise with each start, so the map's order writes the oldest trace first.
    for (const auto& [handle, trace] : open) writeTrace(trace);
}
