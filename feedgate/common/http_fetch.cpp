/*
 * Wraps perform() in three calls with simple results. Each fills a Transfer, runs it and counts it
 * as a success only when the set-up worked, libcurl gave code 0 and the HTTP status is 200. Two
 * append the body to the caller's string, the third writes it to a file, and failures go through
 * logFailure() before the call returns.
 */
#include "feedgate/common/http_fetch.h"

#include <cstdio>

#include "feedgate/common/http_session.h"
#include "qvutility.h"

using feedgate::common::perform;
using feedgate::common::Transfer;
using feedgate::common::TransferResult;

namespace {

constexpr int kPostTimeoutMs = 10000;

void logFailure(const char* who, const std::string& url, const TransferResult& r) {
    g_write_log(true, ".di.err",
                std::string(who) + " Failed! URL:" + url + ", status:" + std::to_string(r.status) +
                    ", code:" + std::to_string(r.code) + "\r\n");
}

}  // namespace

bool GetURLData(const std::string& cookie, std::string& answer, const std::string& url, int timeout_ms) {
    Transfer t;
    t.url = url;
    t.cookie = cookie;
    t.timeout_ms = timeout_ms;
    t.body = &answer;
    t.who = "GetURLData";
    const TransferResult r = perform(t);
    const bool ok = r.setup && r.code == 0 && r.status == 200;
    if (!ok) logFailure("GetURLData", url, r);
    return ok;
}

bool PostURLData(const std::string& url, const std::vector<std::string>& names,
                 const std::vector<std::string>& values, const std::string& cookie, std::string& answer) {
    // perform() reads values by the index of names, so a shorter list would be read past its end.
    // The log line shows the defaults, status 0 and code -1.
    if (names.size() != values.size()) {
        logFailure("PostURLData", url, TransferResult{});
        return false;
    }
    Transfer t;
    t.url = url;
    t.cookie = cookie;
    t.timeout_ms = kPostTimeoutMs;
    t.post = true;
    t.names = names;
    t.values = values;
    t.body = &answer;
    t.who = "PostURLData";
    const TransferResult r = perform(t);
    const bool ok = r.setup && r.code == 0 && r.status == 200;
    if (!ok) logFailure("PostURLData", url, r);
    return ok;
}

int GetURLFile(const std::string& url, const std::string& path, int timeout_ms) {
    // Opened before the request, so an existing file is emptied even when the transfer then fails.
    // When it cannot be opened, nothing is sent and result stays 2.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    TransferResult r;
    int result = 2;
    if (file) {
        Transfer t;
        t.url = url;
        t.timeout_ms = timeout_ms;
        t.file = file;
        t.who = "GetURLFile";
        r = perform(t);
        // Buffered bytes may be written only by fclose(), so it runs before the verdict. An error
        // code from libcurl is kept.
        if (std::fclose(file) != 0 && r.code == 0) r.code = -1;  // the body did not reach the disk
        if (r.setup && r.code == 0) result = r.status == 200 ? 0 : 1;
    }
    if (result != 0) logFailure("GetURLFile", url, r);
    return result;
}
