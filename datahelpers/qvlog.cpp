/*
 * Keeps a single ProcessLog behind an atomic pointer and sends formatted lines to it. Once the
 * pointer is set, writers reach the log without taking g_create; that mutex covers making the log
 * and changing its settings, so a first WriteLog and an InitLog that run together still end up
 * with one object.
 */
#include "datahelpers/qvlog.h"

#include <atomic>
#include <cstdarg>
#include <mutex>

#include "datahelpers/filegroup.h"
#include "platform/text/text.h"

namespace {

std::atomic<ProcessLog*> g_log{nullptr};
std::mutex g_create;

// The process log is made once, even when two threads log first at the same
// time, and lives until the process ends so late lines are never lost.
ProcessLog& processLog() {
    ProcessLog* log = g_log.load(std::memory_order_acquire);
    if (log != nullptr) return *log;
    std::lock_guard<std::mutex> hold(g_create);
    // Look again under the mutex, as another thread may have made the log since the first load.
    // Relaxed is enough here because the mutex orders the two threads.
    log = g_log.load(std::memory_order_relaxed);
    if (log == nullptr) {
        log = new ProcessLog(1, "error", "log", nullptr, 10485760, 10);
        g_log.store(log, std::memory_order_release);
    }
    return *log;
}

}  // namespace

void InitLog(std::int32_t stamp, const char* name, const char* extension, const char* folder,
             std::int32_t maxSize, std::int32_t maxFiles) {
    std::lock_guard<std::mutex> hold(g_create);
    ProcessLog* log = g_log.load(std::memory_order_relaxed);
    if (log != nullptr) {
        log->Configure(stamp, name, extension, folder, maxSize, maxFiles);
        return;
    }
    // Release pairs with the acquire load in processLog, so a thread that sees the pointer also
    // sees the finished object.
    g_log.store(new ProcessLog(stamp, name, extension, folder, maxSize, maxFiles), std::memory_order_release);
}

void WriteLog(const char* format, ...) {
    if (format == nullptr) return;
    va_list args;
    va_start(args, format);
    processLog().Write(format, args);
    va_end(args);
}

std::string WideToOem(std::wstring_view text) {
    char buffer[1024];
    plat::text::writeField(buffer, sizeof buffer, plat::text::toGbk(text));
    return plat::text::readField(buffer, sizeof buffer);
}
