// The server on Boost.Beast: one io_context served by one thread; each
// connection reads a request, runs the handler on that thread, writes the
// answer and, on keep-alive, reads the next. With a TLS identity every
// connection first completes the TLS handshake. The connections, the
// timers and the kept requests' bounds are all handled on that thread.

#include "http_server.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <list>
#include <mutex>
#include <optional>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

namespace testkit {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
namespace ssl = asio::ssl;

constexpr std::uint64_t kBodyLimit = 64 * 1024 * 1024;
// After a failed accept (mostly: the process is out of descriptors) with no
// waiting connection to close, the next one waits this long; at once, it
// would fail again and again.
constexpr auto kAcceptRetry = std::chrono::milliseconds(50);

using Clock = std::chrono::steady_clock;

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

HttpResponse textResponse(int status, std::string text) {
    HttpResponse r;
    r.status = status;
    r.headers["Content-Type"] = "text/plain; charset=utf-8";
    r.body = std::move(text);
    return r;
}

// The body is taken from `in`.
HttpRequest toRequest(http::request<http::string_body>& in) {
    HttpRequest r;
    r.method = std::string(in.method_string());
    r.target = std::string(in.target());
    const std::size_t mark = r.target.find('?');
    r.path = percentDecode(r.target.substr(0, mark), false);
    if (mark != std::string::npos) r.query = parseFormFields(r.target.substr(mark + 1));
    for (const auto& field : in) {
        std::string name = lower(std::string(field.name_string()));
        std::string value(field.value());
        auto [it, fresh] = r.headers.emplace(name, value);
        if (!fresh) it->second += ", " + value;
    }
    r.body = std::move(in.body());
    return r;
}

// What a connection needs of its server.
class RequestSink {
public:
    virtual HttpResponse handle(const HttpRequest& request) = 0;

protected:
    ~RequestSink() = default;
};

// What the server keeps of a connection, plain or TLS.
class Connection {
public:
    virtual void close() = 0;
    virtual bool closed() const = 0;
    // Waiting for a request (or the TLS handshake before the first), and
    // since when.
    virtual bool waiting() const = 0;
    virtual Clock::time_point waitingSince() const = 0;

protected:
    ~Connection() = default;
};

// `Stream`: tcp::socket, or beast::ssl_stream<tcp::socket> over it.
template <class Stream>
class Session final : public Connection, public std::enable_shared_from_this<Session<Stream>> {
public:
    template <class... Args>
    Session(RequestSink& sink, Args&&... stream) : socket_(std::forward<Args>(stream)...), sink_(sink) {}

    void run() {
        waitFromNow();
        if constexpr (std::is_same_v<Stream, tcp::socket>) {
            read();
        } else {
            socket_.async_handshake(ssl::stream_base::server, [self = this->shared_from_this()](beast::error_code ec) {
                if (ec) {
                    self->close();
                    return;
                }
                self->read();
            });
        }
    }

    void close() override {
        closed_ = true;
        beast::error_code ec;
        tcp::socket& raw = beast::get_lowest_layer(socket_);
        raw.shutdown(tcp::socket::shutdown_both, ec);
        raw.close(ec);
    }
    bool closed() const override { return closed_; }
    bool waiting() const override { return waiting_ && !closed_; }
    Clock::time_point waitingSince() const override { return since_; }

private:
    void waitFromNow() {
        waiting_ = true;
        since_ = Clock::now();
    }

    void read() {
        waitFromNow();
        parser_.emplace();
        parser_->body_limit(kBodyLimit);
        http::async_read(
            socket_, buffer_, *parser_,
            [self = this->shared_from_this()](beast::error_code ec, std::size_t) { self->onRead(ec); });
    }

    void onRead(beast::error_code ec) {
        if (ec) {  // the peer closed, the request was malformed, or we stop
            close();
            return;
        }
        waiting_ = false;
        auto& in = parser_->get();
        HttpResponse reply = sink_.handle(toRequest(in));

        response_ = {};
        response_.version(in.version());
        response_.result(static_cast<unsigned>(reply.status));
        bool closeAsked = false;
        for (const auto& [name, value] : reply.headers) {
            if (lower(name) == "connection" && lower(value) == "close") closeAsked = true;
            response_.set(name, value);
        }
        for (const std::string& cookie : reply.cookies) response_.insert(http::field::set_cookie, cookie);
        response_.body() = std::move(reply.body);
        keepAlive_ = in.keep_alive() && !closeAsked;
        response_.keep_alive(keepAlive_);
        response_.prepare_payload();
        http::async_write(socket_, response_, [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
            self->onWrite(ec);
        });
    }

    void onWrite(beast::error_code ec) {
        if (ec || !keepAlive_) {
            close();
            return;
        }
        read();
    }

    Stream socket_;
    RequestSink& sink_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    http::response<http::string_body> response_;
    bool keepAlive_ = false;
    bool closed_ = false;
    bool waiting_ = false;
    Clock::time_point since_{};
};

struct Route {
    std::string method;
    std::string path;  // without the closing '*' of a prefix route
    bool prefix = false;
    HttpHandler handler;
};

}  // namespace

struct HttpServer::Impl final : RequestSink {
    mutable std::mutex mutex;  // guards routes, log and port
    std::vector<Route> routes;
    std::deque<HttpRequest> log;
    std::size_t logBodies = 0;  // bytes of the bodies in log
    std::size_t logEmptied = 0;  // log's first entries, whose bodies were emptied
    std::uint16_t port = 0;
    Limits limits;  // set before the thread runs

    // Set while running. The acceptor and the sessions are touched only on
    // the server thread once it runs.
    std::unique_ptr<asio::io_context> io;
    std::unique_ptr<tcp::acceptor> acceptor;
    std::list<std::weak_ptr<Connection>> sessions;
    std::unique_ptr<asio::steady_timer> sweepTimer, acceptTimer;
    std::thread thread;
    // Set by startTls before the thread runs; read only on the server thread.
    std::unique_ptr<ssl::context> tls;

    HttpResponse handle(const HttpRequest& request) override {
        HttpHandler handler;
        {
            std::lock_guard lock(mutex);
            keep(request);
            handler = match(request);
        }
        if (!handler) return textResponse(404, "no route for " + request.method + " " + request.path);
        try {
            return handler(request);
        } catch (const std::exception& e) {
            return textResponse(500, e.what());
        } catch (...) {
            return textResponse(500, "handler failed");
        }
    }

    // REQUIRES: mutex held.
    void keep(const HttpRequest& request) {
        HttpRequest kept;
        kept.method = request.method;
        kept.target = request.target;
        kept.path = request.path;
        kept.query = request.query;
        kept.headers = request.headers;
        kept.body = request.body.substr(0, kKeptBodyBytes);
        logBodies += kept.body.size();
        log.push_back(std::move(kept));
        if (log.size() > kKeptRequests) {
            logBodies -= log.front().body.size();
            log.pop_front();
            if (logEmptied > 0) --logEmptied;
        }
        while (logBodies > kKeptBodiesBytes && logEmptied < log.size()) {
            std::string& body = log[logEmptied++].body;
            logBodies -= body.size();
            std::string().swap(body);
        }
    }

    // REQUIRES: mutex held. Exact path over prefix, longer prefix over
    // shorter, a named method over "*"; among equals the later route wins,
    // so a test can replace a handler.
    HttpHandler match(const HttpRequest& request) const {
        const Route* best = nullptr;
        std::size_t bestScore = 0;
        for (const Route& r : routes) {
            const bool methodExact = r.method == request.method;
            if (!methodExact && r.method != "*") continue;
            std::size_t score;
            if (!r.prefix && r.path == request.path)
                score = std::size_t(1) << 40;
            else if (r.prefix && request.path.compare(0, r.path.size(), r.path) == 0)
                score = r.path.size() + 1;
            else
                continue;
            score = score * 2 + (methodExact ? 1 : 0);
            if (score >= bestScore) {
                best = &r;
                bestScore = score;
            }
        }
        return best != nullptr ? best->handler : HttpHandler();
    }

    void accept() {
        acceptor->async_accept([this](beast::error_code ec, tcp::socket socket) {
            if (ec == asio::error::operation_aborted || !acceptor->is_open()) return;
            if (ec) {
                // A waiting connection gives its descriptor up for the peers
                // that have a request to make; with none to close, accept
                // waits a moment.
                if (closeLongestWaiting()) {
                    accept();
                    return;
                }
                acceptTimer->expires_after(kAcceptRetry);
                acceptTimer->async_wait([this](beast::error_code waited) {
                    if (!waited && acceptor->is_open()) accept();
                });
                return;
            }
            admit(std::move(socket));
            accept();
        });
    }

    void admit(tcp::socket socket) {
        sessions.remove_if([](const std::weak_ptr<Connection>& weak) {
            const auto s = weak.lock();
            return !s || s->closed();
        });
        if (sessions.size() >= limits.connections && !closeLongestWaiting()) {
            // Every connection is busy with a request: the new one waits for none.
            beast::error_code ignored;
            socket.close(ignored);
            return;
        }
        if (tls) {
            auto session = std::make_shared<Session<beast::ssl_stream<tcp::socket>>>(*this, std::move(socket), *tls);
            sessions.push_back(session);
            session->run();
        } else {
            auto session = std::make_shared<Session<tcp::socket>>(*this, std::move(socket));
            sessions.push_back(session);
            session->run();
        }
    }

    // Closes the connection that has waited longest for a request; false
    // when none waits.
    bool closeLongestWaiting() {
        std::shared_ptr<Connection> longest;
        for (const auto& weak : sessions) {
            const auto s = weak.lock();
            if (s && s->waiting() && (!longest || s->waitingSince() < longest->waitingSince())) longest = s;
        }
        if (!longest) return false;
        longest->close();
        return true;
    }

    void sweepIdle() {
        sweepTimer->expires_after(std::max<Clock::duration>(limits.idle / 4, std::chrono::milliseconds(10)));
        sweepTimer->async_wait([this](beast::error_code ec) {
            if (ec) return;
            const Clock::time_point cutoff = Clock::now() - limits.idle;
            for (const auto& weak : sessions) {
                const auto s = weak.lock();
                if (s && s->waiting() && s->waitingSince() <= cutoff) s->close();
            }
            sweepIdle();
        });
    }
};

HttpServer::HttpServer() : impl_(std::make_unique<Impl>()) {}

HttpServer::~HttpServer() {
    stop();
}

void HttpServer::setLimits(const Limits& limits) {
    if (impl_->thread.joinable()) return;
    impl_->limits = limits;
    impl_->limits.connections = std::max<std::size_t>(limits.connections, 1);
}

void HttpServer::route(std::string method, std::string path, HttpHandler handler) {
    Route r;
    r.method = std::move(method);
    r.prefix = !path.empty() && path.back() == '*';
    if (r.prefix) path.pop_back();
    r.path = std::move(path);
    r.handler = std::move(handler);
    std::lock_guard lock(impl_->mutex);
    impl_->routes.push_back(std::move(r));
}

bool HttpServer::startTls(const TlsIdentity& identity, std::uint16_t port) {
    if (impl_->thread.joinable()) return false;
    auto context = std::make_unique<ssl::context>(ssl::context::tls_server);
    beast::error_code ec;
    context->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3, ec);
    if (!ec) context->use_certificate_chain(asio::buffer(identity.certificatePem), ec);
    if (!ec) context->use_private_key(asio::buffer(identity.privateKeyPem), ssl::context::pem, ec);
    if (ec) return false;
    impl_->tls = std::move(context);
    if (start(port)) return true;
    impl_->tls.reset();
    return false;
}

bool HttpServer::start(std::uint16_t port) {
    if (impl_->thread.joinable()) return false;
    auto io = std::make_unique<asio::io_context>(1);
    auto acceptor = std::make_unique<tcp::acceptor>(*io);
    const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), port);
    beast::error_code ec;
    acceptor->open(endpoint.protocol(), ec);
    if (!ec) acceptor->set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor->bind(endpoint, ec);
    if (!ec) acceptor->listen(asio::socket_base::max_listen_connections, ec);
    if (ec) return false;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->port = acceptor->local_endpoint().port();
    }
    impl_->sweepTimer = std::make_unique<asio::steady_timer>(*io);
    impl_->acceptTimer = std::make_unique<asio::steady_timer>(*io);
    impl_->io = std::move(io);
    impl_->acceptor = std::move(acceptor);
    impl_->accept();
    impl_->sweepIdle();
    impl_->thread = std::thread([io = impl_->io.get()] { io->run(); });
    return true;
}

void HttpServer::stop() {
    if (!impl_->thread.joinable()) return;
    Impl& s = *impl_;
    asio::post(*s.io, [&s] {
        beast::error_code ec;
        s.acceptor->close(ec);
        s.sweepTimer->cancel();
        s.acceptTimer->cancel();
        for (auto& weak : s.sessions) {
            if (auto session = weak.lock()) session->close();
        }
        s.io->stop();
    });
    s.thread.join();
    s.sessions.clear();
    s.sweepTimer.reset();
    s.acceptTimer.reset();
    s.acceptor.reset();
    s.io.reset();  // destroys what is still queued, and with it the sessions
    s.tls.reset();
}

std::uint16_t HttpServer::port() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->port;
}

std::string HttpServer::baseUrl() const {
    return (impl_->tls ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port());
}

std::vector<HttpRequest> HttpServer::requests() const {
    std::lock_guard lock(impl_->mutex);
    return {impl_->log.begin(), impl_->log.end()};
}

}  // namespace testkit
