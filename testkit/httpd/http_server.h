#pragma once
// A small HTTP/1.1 server for tests and the demo: it stands in for the
// outside web services on 127.0.0.1 only. Routes are plain functions; the
// services themselves are "route modules", functions that register their
// routes on a server.
//
// Threads: the server runs one thread of its own, and every handler runs on
// it, one request at a time. route(), requests(), port() and baseUrl() may be
// called from any thread.
//
// Bounds: any local user can reach the server, so what it holds is bounded.
// It keeps the latest kKeptRequests requests, each body cut to
// kKeptBodyBytes and the older bodies emptied beyond kKeptBodiesBytes;
// it holds at most Limits::connections connections, closing the one that
// has waited longest for a request to make room for a new one; a connection
// that waits longer than Limits::idle for a request is closed; when the
// process is out of descriptors it closes a waiting connection and accepts
// again a moment later instead of at once.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tls_identity.h"

namespace testkit {

struct HttpRequest {
    std::string method;                          // "GET", "POST", ...
    std::string target;                          // as sent: path and query
    std::string path;                            // decoded path without the query
    std::map<std::string, std::string> query;    // decoded query parameters
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

struct HttpResponse {
    // Every member has a default, so routes may give only a leading part
    // ({status, headers, body}) without a missing-initializer warning.
    int status = 200;
    std::map<std::string, std::string> headers{};
    std::string body{};
    // One Set-Cookie header each ("name=value; Path=/").
    std::vector<std::string> cookies{};
};

using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

struct MultipartField {
    std::string name, filename, contentType, body;
};

// The parts of a multipart/form-data body; empty when the request is not
// multipart or its body is malformed.
std::vector<MultipartField> parseMultipart(const HttpRequest& request);

// Decodes %XX escapes, and '+' as a space when `plusIsSpace` (query text).
std::string percentDecode(const std::string& text, bool plusIsSpace);
// The fields of a query or of an application/x-www-form-urlencoded body.
std::map<std::string, std::string> parseFormFields(const std::string& text);

class HttpServer {
public:
    static constexpr std::size_t kKeptRequests = 1024;
    static constexpr std::size_t kKeptBodyBytes = 1 << 20;
    static constexpr std::size_t kKeptBodiesBytes = 16 << 20;

    struct Limits {
        std::size_t connections = 256;
        // Waiting for a request: a kept-alive connection between requests,
        // or a request not yet whole.
        std::chrono::milliseconds idle{60000};
    };

    HttpServer();
    ~HttpServer();  // stops the server
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Method "*" matches any; a path ending in "*" matches by prefix. An exact
    // path wins over a prefix, a longer prefix over a shorter one. Unmatched
    // requests get 404; a handler that throws gives 500.
    void route(std::string method, std::string path, HttpHandler handler);

    // Before start(); the defaults suit every test and the demo.
    void setLimits(const Limits& limits);
    bool start(std::uint16_t port = 0);  // 127.0.0.1 only; 0 = ephemeral port
    // The same, every connection over TLS with `identity`'s certificate.
    bool startTls(const TlsIdentity& identity, std::uint16_t port = 0);
    // Closes every connection and joins the thread; never call it from a handler.
    void stop();
    std::uint16_t port() const;
    std::string baseUrl() const;                // "http://127.0.0.1:<port>" ("https://" with TLS)
    // The latest kKeptRequests requests received, in order, each body cut
    // to its first kKeptBodyBytes, the older ones' emptied where the bodies
    // would hold more than kKeptBodiesBytes together (the handler got each
    // whole).
    std::vector<HttpRequest> requests() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace testkit
