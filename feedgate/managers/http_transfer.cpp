/*
 * Turns each download or post into a Transfer record, hands it to feedgate::common::perform and
 * reduces the TransferResult to a bool or a small number. A request that does not succeed ends in
 * logFailure, and a std::exception thrown on the way is caught here and never reaches the caller.
 * The remaining functions split and run command lines, or pass a call on to the static data
 * manager or to the reload handler held in a service slot.
 */
#include "feedgate/managers/http_transfer.h"

#include <chrono>
#include <cstdio>
#include <exception>

#include "feedgate/api/fault_report.h"
#include "feedgate/common/http_session.h"
#include "feedgate/common/run_command.h"
#include "feedgate/common/service_slot.h"
#include "feedgate/store/static_data_mgr.h"
#include "qvutility.h"

namespace fgtransfer {
namespace {

using feedgate::common::Transfer;
using feedgate::common::TransferResult;

constexpr int kPostTimeoutMs = 10000;
// Counted in bytes: a line of 1023 still runs, one of 1024 gets -100 before it is split.
constexpr size_t kMaxCommandLine = 1023;
// libcurl's "failed to initialise" code, reported when no handle was made.
constexpr int kCurlFailedInit = 2;
// The unpacking commands run without a time limit of their own; a day keeps
// a hung child from holding its worker for ever.
constexpr auto kCommandLimit = std::chrono::hours(24);

// Both numbers are written because either alone can look like success: GetURLFile logs status 200
// with curl code 0 when only closing the file failed.
void logFailure(const char* who, const std::string& url, long status, int curl_code) {
    g_write_log(true, ".di.err",
                std::string(who) + " Failed! URL:" + url + " retCode:" + std::to_string(status) +
                    "curlCode:" + std::to_string(curl_code) + "\r\n");
}

int curlCode(const TransferResult& r) { return r.setup ? r.code : kCurlFailedInit; }

// The status alone is not enough: a 200 header can arrive before the body is cut off, which leaves
// status 200 with a nonzero code.
bool answered200(const TransferResult& r) { return r.setup && r.code == 0 && r.status == 200; }

// Splits a command line into its program and arguments: spaces separate,
// double quotes group (and are dropped). No shell sees the text.
std::vector<std::string> splitCommandLine(const std::string& line) {
    std::vector<std::string> argv;
    std::string current;
    // `any` records that an argument has begun, even if it is still empty: x "" y gives three
    // arguments, the second empty, while a run of spaces adds none.
    bool quoted = false, any = false;
    for (char c : line) {
        // A quote inside a word does not end it: ab"c d"e becomes the single argument abc de.
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (any) argv.push_back(current);
            current.clear();
            any = false;
        } else {
            current.push_back(c);
            any = true;
        }
    }
    // The last argument has no space after it, so it is added here; an unclosed quote also ends
    // here, with the rest of the line in one argument.
    if (any) argv.push_back(current);
    return argv;
}

MarkReloadHandler& markReloadHandler() {
    return feedgate::ServiceSlot<MarkReloadHandler>::Get();
}

}  // namespace

bool GetURLData(const std::string& url, const char* cookie, std::string& response, int32_t timeout_ms) {
    // Declared outside the try so that the log line below can still read it after an exception.
    TransferResult r;
    try {
        Transfer t;
        t.url = url;
        // A std::string must not be built from a null pointer, so a null cookie becomes an empty
        // one.
        t.cookie = cookie ? cookie : "";
        t.timeout_ms = timeout_ms;
        t.body = &response;
        t.who = "GetURLData";
        r = feedgate::common::perform(t);
        if (answered200(r)) return true;
    } catch (const std::exception&) {
    }
    logFailure("GetURLData", url, r.status, curlCode(r));
    return false;
}

bool PostURLData(const std::string& url, const char* cookie, std::string& response,
                 const std::vector<std::string>& names, const std::vector<std::string>& values) {
    TransferResult r;
    try {
        // Lists of unequal length skip the transfer and fall through to the failure line, with r
        // as it was constructed.
        if (names.size() == values.size()) {
            Transfer t;
            t.url = url;
            t.cookie = cookie ? cookie : "";
            t.timeout_ms = kPostTimeoutMs;
            // Without fields the request goes out as a plain GET.
            t.post = !names.empty();
            t.names = names;
            t.values = values;
            t.body = &response;
            t.who = "PostURLData";
            r = feedgate::common::perform(t);
            if (answered200(r)) return true;
        }
    } catch (const std::exception&) {
    }
    logFailure("PostURLData", url, r.status, curlCode(r));
    return false;
}

int GetURLFile(const std::string& url, const std::string& path, int32_t timeout_ms) {
    int result = 1;
    TransferResult r;
    // Opening truncates the file before the request is sent, so a caller that wants to keep an
    // earlier copy must pass another path, as CIndexDataMgr::downloadIndexFile does.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        result = 2;
    } else {
        try {
            Transfer t;
            t.url = url;
            t.timeout_ms = timeout_ms;
            t.file = file;
            t.who = "GetURLFile";
            r = feedgate::common::perform(t);
            // The library result is tested before the status, so a transfer cut after its 200
            // header gives 2 and not 0; a complete 404 matches neither branch and keeps 1.
            if (!r.setup || r.code != 0)
                result = 2;
            else if (r.status == 200)
                result = 0;
        } catch (const std::exception&) {
        }
        // A body that did not reach the disk is not a download.
        if (std::fclose(file) != 0 && result == 0) result = 2;
    }
    if (result != 0) logFailure("GetURLFile", url, r.status, curlCode(r));
    return result;
}

size_t WriteToString(const void* data, size_t size, size_t count, std::string* response) {
    response->append(static_cast<const char*>(data), size * count);
    return size * count;
}

int RunCommandLine(const std::string& command_line) {
    try {
        if (command_line.size() > kMaxCommandLine) return -100;
        const std::vector<std::string> argv = splitCommandLine(command_line);
        if (argv.empty()) return -100;
        return RunCommandAndWait(argv, kCommandLimit);
    } catch (...) {
        fgapi::reportDropped("RunCommandLine");
        return -100;
    }
}

std::vector<std::string> ReadStringTableValues(const std::string& name, bool this_user) {
    return CStaticDataMgr::Instance().ReadStringTable(name, this_user);
}

void InvalidateHistoryData(uint32_t market, int32_t period, const std::vector<uint32_t>& ids) {
    const std::vector<uint32_t> copy = ids;
    // Calling an empty std::function throws, so the handler is tested first.
    if (const auto& handler = markReloadHandler()) handler(static_cast<uint16_t>(market), period, copy);
}

// Replaces the handler set before; an empty one turns InvalidateHistoryData back into a call that
// does nothing.
void SetMarkReloadHandler(MarkReloadHandler handler) { markReloadHandler() = std::move(handler); }

int32_t GetWriteLogLevel() { return CStaticDataMgr::Instance().GetWriteLogLevel(); }

}  // namespace fgtransfer
