#include "test_proxy.h"

#include <mutex>
#include <thread>
#include <utility>  // Boost 1.74 asio uses std::exchange without including it
#include <vector>

#include <boost/asio.hpp>

namespace testkit::driversim {

namespace asio = boost::asio;
using asio::ip::tcp;

struct TestProxy::Impl {
    // Declared first so that it is destroyed last: the acceptor and the sockets below refer to it.
    asio::io_context io;
    tcp::acceptor acceptor{io};
    std::thread acceptThread;
    mutable std::mutex lock;
    // Holds client and server sockets alike, so that stop() can shut them down and wake the
    // threads blocked on them.
    std::vector<std::shared_ptr<tcp::socket>> sockets;
    std::vector<std::thread> relays;
    int tunnels = 0;
    std::string kind, user, target, authorization;
    std::string requiredAuthorization;  // empty: none asked
    bool socks5Login = false;
    std::string socks5User, socks5Password;
    bool stopping = false;
    std::uint16_t port = 0;

    // Registers a socket for stop(). The flag is tested under the same lock that stop() sets it
    // under, so the two can't miss each other.
    void track(const std::shared_ptr<tcp::socket>& s) {
        std::lock_guard<std::mutex> hold(lock);
        if (stopping) {
            boost::system::error_code ec;
            s->shutdown(tcp::socket::shutdown_both, ec);  // a tunnel begun during stop() goes nowhere
        }
        sockets.push_back(s);
    }

    // Reads one byte at a time so that nothing after the NUL is taken from the socket; for SOCKS4A
    // the host name follows there. Returns at most 512 characters, without the NUL. A closed
    // connection makes asio::read throw, which ends serve().
    static std::string readUntilNul(tcp::socket& s) {
        std::string out;
        char c;
        while (asio::read(s, asio::buffer(&c, 1)) == 1 && c != '\0' && out.size() < 512) out.push_back(c);
        return out;
    }

    // Reads the client's request; returns the target endpoint text or empty.
    // `forward` receives a plain HTTP request head to send on to the target.
    std::string handshake(tcp::socket& client, std::string& reply, std::string& forward) {
        // The first byte decides: 4 and 5 are SOCKS versions, anything else is taken as the first
        // letter of an HTTP method.
        unsigned char first = 0;
        asio::read(client, asio::buffer(&first, 1));
        if (first == 4) {
            unsigned char head[7];
            asio::read(client, asio::buffer(head, 7));
            // The port comes high byte first: 0x1F 0x90 gives 0x1F90, that is 8080.
            const int port = (head[1] << 8) | head[2];
            std::string id = readUntilNul(client);
            std::string host = std::to_string(head[3]) + "." + std::to_string(head[4]) + "." +
                               std::to_string(head[5]) + "." + std::to_string(head[6]);
            std::string kindName = "socks4";
            // An address 0.0.0.x with x not zero marks SOCKS4A: the real host name follows the
            // user id as a second NUL-ended text.
            if (head[3] == 0 && head[4] == 0 && head[5] == 0 && head[6] != 0) {
                host = readUntilNul(client);
                kindName = "socks4a";
            }
            // The length is given because the reply begins with a NUL, which would otherwise end
            // the string at once. serve() sends it only after the target has accepted.
            reply = std::string("\x00\x5a\x00\x00\x00\x00\x00\x00", 8);
            std::lock_guard<std::mutex> hold(lock);
            kind = kindName;
            user = id;
            target = host + ":" + std::to_string(port);
            return target;
        }
        if (first == 5) return socks5(client, reply);
        // HTTP: read the head up to the blank line.
        std::string head(1, static_cast<char>(first));
        char c;
        // Reading stops exactly at the blank line, so a request body or early tunnel bytes stay in
        // the socket for pump(). The size limit ends a head that has no blank line.
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 8192 &&
               asio::read(client, asio::buffer(&c, 1)) == 1)
            head.push_back(c);
        std::string auth;
        const auto at = head.find("Proxy-Authorization: ");
        // 21 is the length of the header name with its colon and space; the value runs to the end
        // of that line.
        if (at != std::string::npos) auth = head.substr(at + 21, head.find("\r\n", at) - at - 21);
        {
            // Stored before the check below, so a request answered with 407 still shows in
            // lastKind() and lastAuthorization(), while the target keeps its earlier value.
            std::lock_guard<std::mutex> hold(lock);
            kind = "http";
            authorization = auth;
        }
        if (!requiredAuthorization.empty() && auth != requiredAuthorization) {
            asio::write(client, asio::buffer(std::string(
                "HTTP/1.1 407 Proxy Authentication Required\r\n"
                "Proxy-Authenticate: Basic realm=\"testkit\"\r\nContent-Length: 0\r\n"
                "Connection: close\r\n\r\n")));
            return {};
        }
        std::string endpoint;
        if (head.rfind("CONNECT ", 0) == 0) {
            endpoint = head.substr(8, head.find(' ', 8) - 8);
            reply = "HTTP/1.1 200 Connection established\r\n\r\n";
        } else {
            // "GET http://host:port/path HTTP/1.1": forward it in origin form.
            const auto method = head.find(' ');
            // The address must follow the method's space directly; a request in origin form has no
            // target here and ends with an empty result.
            const auto scheme = head.find("http://", method);
            if (method == std::string::npos || scheme != method + 1) return {};
            const auto hostAt = scheme + 7;
            const auto pathAt = head.find_first_of("/ ", hostAt);
            endpoint = head.substr(hostAt, pathAt - hostAt);
            if (endpoint.find(':') == std::string::npos) endpoint += ":80";
            std::string rest = head.substr(pathAt);
            if (rest[0] == ' ') rest.insert(0, "/");
            // `reply` stays empty on this path: the client's first bytes must be the target's own
            // answer.
            forward = head.substr(0, method + 1) + rest;
        }
        std::lock_guard<std::mutex> hold(lock);
        target = endpoint;
        return endpoint;
    }

    // SOCKS5 after its version byte: methods, the optional login, the request.
    std::string socks5(tcp::socket& client, std::string& reply) {
        unsigned char count = 0;
        asio::read(client, asio::buffer(&count, 1));
        std::string methods(count, '\0');
        asio::read(client, asio::buffer(methods.data(), methods.size()));
        // Method 2 is user and password, 0 is no login. Just the one that fits the settings is
        // accepted, so a client offering no login is refused when one is required.
        const char wanted = socks5Login ? 2 : 0;
        if (methods.find(wanted) == std::string::npos) {
            asio::write(client, asio::buffer(std::string("\x05\xff", 2)));
            return {};
        }
        // The braces build the string from single characters, which keeps a NUL method byte in it.
        asio::write(client, asio::buffer(std::string{'\x05', wanted}));
        std::string name;
        if (socks5Login) {
            // The login message has its own version byte, then the length of the name; the
            // password follows with its own length byte.
            unsigned char len[2];
            asio::read(client, asio::buffer(len, 2));
            name.resize(len[1]);
            asio::read(client, asio::buffer(name.data(), name.size()));
            unsigned char plen = 0;
            asio::read(client, asio::buffer(&plen, 1));
            std::string password(plen, '\0');
            asio::read(client, asio::buffer(password.data(), password.size()));
            const bool accepted = name == socks5User && password == socks5Password;
            // The second byte is the result: 0 accepts and anything else refuses.
            asio::write(client, asio::buffer(std::string{'\x01', accepted ? '\x00' : '\x01'}));
            if (!accepted) return {};
        }
        unsigned char head[4];
        asio::read(client, asio::buffer(head, 4));
        std::string host;
        // Address type 1 is four IPv4 bytes, 3 is a name after a length byte. Others, such as
        // IPv6, end the request without a reply.
        if (head[3] == 1) {
            unsigned char ip[4];
            asio::read(client, asio::buffer(ip, 4));
            host = std::to_string(ip[0]) + "." + std::to_string(ip[1]) + "." + std::to_string(ip[2]) +
                   "." + std::to_string(ip[3]);
        } else if (head[3] == 3) {
            unsigned char len = 0;
            asio::read(client, asio::buffer(&len, 1));
            host.resize(len);
            asio::read(client, asio::buffer(host.data(), host.size()));
        } else {
            return {};
        }
        unsigned char portBytes[2];
        asio::read(client, asio::buffer(portBytes, 2));
        reply = std::string("\x05\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10);
        // The records change only once the whole request has been read, so a refused login leaves
        // the earlier ones in place. Without a login the user becomes empty.
        std::lock_guard<std::mutex> hold(lock);
        kind = "socks5";
        user = name;
        target = host + ":" + std::to_string((portBytes[0] << 8) | portBytes[1]);
        return target;
    }

    void serve(std::shared_ptr<tcp::socket> client) {
        try {
            std::string reply;
            std::string forward;
            const std::string endpoint = handshake(*client, reply, forward);
            const auto colon = endpoint.rfind(':');
            // Also catches the empty text by which handshake() says that the request was refused
            // or not understood.
            if (colon == std::string::npos) return;
            const std::string host = endpoint.substr(0, colon);
            // The target was recorded before this test, so lastTarget() shows refused hosts too.
            // "localhost" is not resolved; the connection below goes to 127.0.0.1.
            if (host != "127.0.0.1" && host != "localhost") return;  // loopback only
            auto server = std::make_shared<tcp::socket>(io);
            track(server);
            server->connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"),
                                          static_cast<unsigned short>(std::stoi(endpoint.substr(colon + 1)))));
            // Sent after the connect: if that throws, the client gets no success reply and the
            // tunnel is not counted.
            if (!reply.empty()) asio::write(*client, asio::buffer(reply));
            if (!forward.empty()) asio::write(*server, asio::buffer(forward));
            {
                std::lock_guard<std::mutex> hold(lock);
                ++tunnels;
            }
            // The copied pointers keep both sockets alive in the second thread. This thread
            // carries client to server, the other the answers.
            std::thread back([client, server] { pump(*server, *client); });
            pump(*client, *server);
            back.join();
        } catch (const std::exception&) {
        }
    }

    // Copies until the source ends or an error comes, then shuts down both sockets. That wakes the
    // opposite pump(), so the end of one direction ends the whole tunnel.
    static void pump(tcp::socket& from, tcp::socket& to) {
        char buffer[8192];
        boost::system::error_code ec;
        for (;;) {
            const std::size_t n = from.read_some(asio::buffer(buffer), ec);
            if (ec || n == 0) break;
            asio::write(to, asio::buffer(buffer, n), ec);
            if (ec) break;
        }
        to.shutdown(tcp::socket::shutdown_both, ec);
        from.shutdown(tcp::socket::shutdown_both, ec);
    }
};

TestProxy::TestProxy() : m_impl(std::make_shared<Impl>()) {}
TestProxy::~TestProxy() { stop(); }

bool TestProxy::start() {
    boost::system::error_code ec;
    // Port 0 lets the system choose a free port, which is read back after listen().
    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
    m_impl->acceptor.open(endpoint.protocol(), ec);
    if (!ec) m_impl->acceptor.bind(endpoint, ec);
    if (!ec) m_impl->acceptor.listen(16, ec);
    if (ec) return false;
    m_impl->port = m_impl->acceptor.local_endpoint().port();
    auto impl = m_impl;
    m_impl->acceptThread = std::thread([impl] {
        for (;;) {
            auto client = std::make_shared<tcp::socket>(impl->io);
            boost::system::error_code error;
            impl->acceptor.accept(*client, error);
            if (error) return;
            // Held from the test to the new relay, so that stop() either finds the relay in the
            // list or keeps it from being started.
            std::lock_guard<std::mutex> hold(impl->lock);
            if (impl->stopping) return;
            impl->sockets.push_back(client);
            impl->relays.emplace_back([impl, client] { impl->serve(client); });
        }
    });
    return true;
}

void TestProxy::stop() {
    // True before a successful start() and after an earlier stop(), so the destructor may call
    // this again.
    if (!m_impl->acceptThread.joinable()) return;
    std::vector<std::thread> relays;
    {
        std::lock_guard<std::mutex> hold(m_impl->lock);
        m_impl->stopping = true;
        boost::system::error_code ec;
        // Shutting down wakes the relays' blocked reads; the sockets are closed
        // only once no relay uses them.
        for (auto& s : m_impl->sockets) s->shutdown(tcp::socket::shutdown_both, ec);
        // Taken out so that they can be joined without the lock; relays need it themselves, and
        // joining while holding it would deadlock.
        relays.swap(m_impl->relays);
    }
    {
        // Wakes the blocked accept, which then sees the stop.
        boost::system::error_code ec;
        tcp::socket poke(m_impl->io);
        poke.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), m_impl->port), ec);
        m_impl->acceptThread.join();
    }
    boost::system::error_code ec;
    m_impl->acceptor.close(ec);
    for (auto& t : relays) t.join();
    std::lock_guard<std::mutex> hold(m_impl->lock);
    for (auto& s : m_impl->sockets) s->close(ec);
    m_impl->sockets.clear();
}

// Zero until start() has succeeded.
std::uint16_t TestProxy::port() const { return m_impl->port; }

// Written without the lock, and relays read it without one, so it must be set before they exist.
void TestProxy::requireHttpAuthorization(std::string value) {
    m_impl->requiredAuthorization = std::move(value);
}

void TestProxy::requireSocks5Login(std::string user, std::string password) {
    m_impl->socks5Login = true;
    m_impl->socks5User = std::move(user);
    m_impl->socks5Password = std::move(password);
}

int TestProxy::tunnels() const {
    std::lock_guard<std::mutex> hold(m_impl->lock);
    return m_impl->tunnels;
}
// The last* values are separate copies, so with several clients at once two calls may describe
// different requests.
std::string TestProxy::lastKind() const {
    std::lock_guard<std::mutex> hold(m_impl->lock);
    return m_impl->kind;
}
// An HTTP request leaves this unchanged, so check lastKind() first.
std::string TestProxy::lastUser() const {
    std::lock_guard<std::mutex> hold(m_impl->lock);
    return m_impl->user;
}
std::string TestProxy::lastTarget() const {
    std::lock_guard<std::mutex> hold(m_impl->lock);
    return m_impl->target;
}
std::string TestProxy::lastAuthorization() const {
    std::lock_guard<std::mutex> hold(m_impl->lock);
    return m_impl->authorization;
}

}  // namespace testkit::driversim
