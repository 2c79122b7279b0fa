#pragma once
// TestProxy: a small proxy on 127.0.0.1 for the driver's proxy settings:
// SOCKS4, SOCKS4A, SOCKS5 (no login or user and password) and HTTP (CONNECT
// and plain requests in absolute form, forwarded in origin form). It records what each client asked for
// (user id, target, Proxy-Authorization) and then relays bytes both ways.
// Targets may only be 127.0.0.1 or "localhost".
//
// Threads: one accepting thread and two relay threads per tunnel; stop()
// closes everything and joins them.

#include <cstdint>
#include <memory>
#include <string>

namespace testkit::driversim {

class TestProxy {
public:
    TestProxy();
    ~TestProxy();
    bool start();
    void stop();
    std::uint16_t port() const;

    int tunnels() const;             // tunnels opened so far
    std::string lastKind() const;    // "socks4", "socks4a", "socks5", "http"
    std::string lastUser() const;    // SOCKS user id
    std::string lastTarget() const;  // "host:port" as the client named it
    std::string lastAuthorization() const;  // HTTP Proxy-Authorization value

    // When set, HTTP clients must send this Proxy-Authorization value (else
    // 407), and SOCKS5 clients must log in with this user and password
    // (else the user is rejected). Call before start().
    void requireHttpAuthorization(std::string value);
    void requireSocks5Login(std::string user, std::string password);

    struct Impl;

private:
    std::shared_ptr<Impl> m_impl;
};

}  // namespace testkit::driversim
