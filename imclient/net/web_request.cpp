/*
 * Builds HTTP requests, runs each on a worker thread and brings its result back through the UI
 * dispatcher. A request collects header lines, while its completion waits in the factory under the
 * request's id. Sending moves that completion out and gives it, with a transfer holding all the
 * data needed, to a worker, so a request can report only once. The worker fills a result and posts
 * a closure that calls the completion. Cookies are picked out of the reply's raw header lines.
 */
#include "net/web_request.h"

#include <algorithm>
#include <cctype>

#include "feedgate/common/http_session.h"
#include "net/ui_dispatcher.h"
#include "text/text.h"

namespace {

std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Takes what stands before the first colon, so "Set-Cookie: a=1" gives "set-cookie"; a line
// without a colon comes back whole, in lower case.
std::string lowerName(const std::string& line) {
    std::string name = line.substr(0, line.find(':'));
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return trim(name);
}

}  // namespace

// The scan goes on after a match, so the last cookie of that name wins; the result is empty when
// there is none. Header names match in any case, cookie names only exactly.
std::string CHttpResponseHeaders::GetCookie(const std::string& name) const {
    std::string value;
    std::size_t start = 0;
    while (start < lines_.size()) {
        auto end = lines_.find('\n', start);
        if (end == std::string::npos) end = lines_.size();
        const std::string line = trim(lines_.substr(start, end - start));
        start = end + 1;
        if (lowerName(line) != "set-cookie") continue;
        const std::string cookie = trim(line.substr(line.find(':') + 1));
        const auto equals = cookie.find('=');
        if (equals == std::string::npos || trim(cookie.substr(0, equals)) != name) continue;
        // For "sid=abc; Path=/" the equals sign is at 3 and the semicolon at 7, so 7 - 3 - 1 = 3
        // characters, "abc", are kept.
        value = trim(cookie.substr(equals + 1, cookie.find(';') == std::string::npos ? std::string::npos
                                                                                     : cookie.find(';') - equals - 1));
    }
    return value;
}

namespace utils {
namespace {

// The send kind of PostForm, apart from the kinds callers name.
constexpr int kPostForm = -2;

}  // namespace

void CWebRequest::AddRequestHeader(const std::string& line, unsigned flags) {
    const std::string trimmed = trim(line);
    // Checked after trimming, so the line end a caller may have appended does not get the line
    // refused.
    if (trimmed.empty() || feedgate::common::hasControlCharacter(trimmed)) return;
    if (flags & kAddHeaderIfNew) {
        const std::string name = lowerName(trimmed);
        for (const auto& existing : headers_)
            if (lowerName(existing) == name) return;
    }
    headers_.push_back(trimmed + "\r\n");
}

void CWebRequest::Send(const std::string& address, int kind) { factory_.send(*this, address, kind); }

void CWebRequest::PostForm(const std::string& address, std::vector<std::pair<std::string, std::string>> fields) {
    factory_.send(*this, address, kPostForm, std::move(fields));
}

CWebRequestFactory::CWebRequestFactory(WebRequestLimits limits)
    : limits_(limits), defaultHeaders_{"Accept: */*", "Accept-Language: zh-cn"} {}

std::shared_ptr<CWebRequest> CWebRequestFactory::CreateRequest(WebCompletion completion, const std::string& cookieText,
                                                               int) {
    auto request = std::shared_ptr<CWebRequest>(new CWebRequest(*this, nextId_++));
    for (const auto& line : defaultHeaders_) request->AddRequestHeader(line);
    if (!cookieText.empty()) request->AddRequestHeader(cookieText);
    completions_[request->Id()] = std::move(completion);
    return request;
}

void CWebRequestFactory::send(CWebRequest& request, const std::string& address, int kind,
                              std::vector<std::pair<std::string, std::string>> fields) {
    // Shared by the worker's job and the closure it posts. The job captures nothing of the request
    // itself, which may therefore be released while the transfer runs.
    auto completion = std::make_shared<WebCompletion>(std::move(completions_[request.Id()]));
    completions_.erase(request.Id());
    auto transfer = std::make_shared<feedgate::common::Transfer>();
    transfer->url = address;
    transfer->who = "WebRequest";
    transfer->max_bytes = limits_.maxBytes;
    transfer->timeout_ms = limits_.timeoutMs;
    // Takes off the "\r\n" that AddRequestHeader appended.
    for (const auto& line : request.Headers()) transfer->headers.push_back(trim(line));
    if (kind == kPostForm) {
        transfer->post = true;
        transfer->follow_redirects = false;
        // Two parallel lists: a field's name and value must keep the same index.
        for (auto& [name, value] : fields) {
            transfer->names.push_back(std::move(name));
            transfer->values.push_back(std::move(value));
        }
    }
    workers_.Start([transfer, completion, kind] {
        THttpResponseResult result;
        std::string body;
        // An unknown kind never reaches the network, but still completes, with error -1.
        if (kind != kHttpGet && kind != kPostForm) {
            result.errorCode = -1;
        } else {
            // Both pointers lead to locals of this job, so they are valid only until it returns.
            transfer->body = &body;
            transfer->responseHeaders = &result.headers;
            const auto outcome = feedgate::common::perform(*transfer);
            result.status = outcome.status;
            result.errorCode = !outcome.setup ? -1 : outcome.code;
        }
        result.body = plat::text::fromUtf8(body);
        // The result is copied into the closure because the worker's own is gone by the time the
        // UI thread runs it.
        CAsyncFuncWndDispatcherImpl::Instance().Post([completion, result] {
            if (*completion) (*completion)(result);
        });
    });
}

}  // namespace utils

utils::CWebRequestFactory& GetWebRequestFactory() {
    static utils::CWebRequestFactory factory;
    return factory;
}
