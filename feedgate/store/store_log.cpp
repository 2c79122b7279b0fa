/*
 * Sends log lines to one writer under two file names and user texts to a replaceable callback
 * guarded by a mutex; an alert is logged before the callback is looked up, so it is recorded even
 * with none installed.
 */
#include "feedgate/store/store_log.h"

#include <mutex>

#include "qvutility.h"

namespace fgstore {

namespace {
std::mutex g_sinkLock;
AlertSink& sink() {
    static AlertSink s;
    return s;
}
}  // namespace

void logError(const std::string& line) { g_write_log(true, ".di.err", line); }
void logInfo(const std::string& line) { g_write_log(true, ".di.log", line); }

void setAlertSink(AlertSink s) {
    std::lock_guard<std::mutex> lock(g_sinkLock);
    sink() = std::move(s);
}

void raiseAlert(const std::wstring& text, const std::wstring& caption) {
    logError(wstring2utf8string(caption) + ": " + wstring2utf8string(text) + "\r\n");
    AlertSink copy;
    {
        // Only the copy is made under the lock: a sink that calls setAlertSink itself would
        // otherwise deadlock.
        std::lock_guard<std::mutex> lock(g_sinkLock);
        copy = sink();
    }
    if (copy) copy(text, caption);
}

std::string rootPath(const std::string& relative) { return CQvPathMgr::Instance().GetRootPath() + relative; }

std::string utf8ToNarrow(const std::string& utf8) { return wstring2string(utf8string2wstring(utf8)); }
std::string narrowToUtf8(const std::string& narrow) { return wstring2utf8string(string2wstring(narrow)); }

}  // namespace fgstore
