#pragma once
// Web requests of the IM windows: a request carries the factory's default
// header lines (and the cookie line it was made with), is sent on a worker
// thread and completes on the UI thread.
//
// Threads: made, sent and completed on the UI thread; workers are joined
// by Shutdown (also when the factory goes).
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "net/http_result.h"
#include "net/worker_set.h"

namespace utils {

// How much a request may take: bytes of the body (and of the header
// lines), and the time from start to end. A reply past either fails.
struct WebRequestLimits {
    std::size_t maxBytes = 4 * 1024 * 1024;
    int timeoutMs = 30000;
};

// AddRequestHeader: add the line only when no line of that name is there.
inline constexpr unsigned kAddHeaderIfNew = 0x10000000;
// Send kinds.
inline constexpr int kHttpGet = 1;

using WebCompletion = std::function<void(const THttpResponseResult&)>;

class CWebRequestFactory;

class CWebRequest {
public:
    int Id() const { return id_; }
    // Keeps the line, trimmed, with "\r\n" appended when missing. A line
    // holding a control character (a line break of a peer's cookie) is
    // dropped.
    void AddRequestHeader(const std::string& line, unsigned flags = 0);
    const std::vector<std::string>& Headers() const { return headers_; }
    // Queues the request; returns at once. Only kind 1 (GET) is known:
    // another kind completes with an error.
    void Send(const std::string& address, int kind);
    // Queues a multipart POST of the fields (name, value); returns at once.
    // No redirect is followed: the fields (a password) reach only `address`.
    void PostForm(const std::string& address, std::vector<std::pair<std::string, std::string>> fields);

private:
    friend class CWebRequestFactory;
    CWebRequest(CWebRequestFactory& factory, int id) : factory_(factory), id_(id) {}
    CWebRequestFactory& factory_;
    int id_;
    std::vector<std::string> headers_;
};

class CWebRequestFactory {
public:
    explicit CWebRequestFactory(WebRequestLimits limits = {});
    ~CWebRequestFactory() { Shutdown(); }

    std::shared_ptr<CWebRequest> CreateRequest(WebCompletion completion, const std::string& cookieText, int flag);
    void Shutdown() { workers_.JoinAll(); }

private:
    friend class CWebRequest;
    void send(CWebRequest& request, const std::string& address, int kind,
              std::vector<std::pair<std::string, std::string>> fields = {});

    WebRequestLimits limits_;
    std::vector<std::string> defaultHeaders_;
    std::map<int, WebCompletion> completions_;
    int nextId_ = 1;
    WorkerSet workers_;
};

}  // namespace utils

utils::CWebRequestFactory& GetWebRequestFactory();
