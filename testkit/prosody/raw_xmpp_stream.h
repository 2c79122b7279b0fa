#pragma once
// A raw XMPP client stream over a socket, for tests and benchmarks that
// speak to the local server without the chat library: open the stream,
// sign in with PLAIN, bind a resource, send stanzas and read until a text
// shows up. Header-only.
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace testkit {

inline std::string base64(const std::string& bytes) {
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) value |= static_cast<unsigned char>(bytes[i + 2]);
        out += table[(value >> 18) & 63];
        out += table[(value >> 12) & 63];
        out += i + 1 < bytes.size() ? table[(value >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? table[value & 63] : '=';
    }
    return out;
}

// One client connection that reads until a text shows up.
class RawXmppStream {
public:
    explicit RawXmppStream(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawXmppStream() { ::close(fd_); }
    bool connected() const { return connected_; }

    bool send(const std::string& text) { return ::write(fd_, text.data(), text.size()) == ssize_t(text.size()); }

    // Everything received since the last call, read until one of `wanted`
    // shows up or the stream ends or 20 s pass.
    std::string readUntil(std::initializer_list<std::string> wanted) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::string got;
        const auto found = [&] {
            for (const auto& w : wanted)
                if (got.find(w) != std::string::npos) return true;
            return false;
        };
        while (!found() && std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    }

    // Everything that has arrived, without waiting (for callers that pump
    // an event loop of their own meanwhile).
    std::string readAvailable() {
        std::string got;
        for (;;) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 0) <= 0) break;
            char buffer[4096];
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    }

    void openStream(const std::string& domain) {
        send("<?xml version='1.0'?><stream:stream to='" + domain +
             "' xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams' version='1.0'>");
    }

    // Opens the stream and signs in with PLAIN; the server's answer.
    std::string signIn(const std::string& domain, const std::string& user, const std::string& password) {
        openStream(domain);
        readUntil({"</stream:features>"});
        send("<auth xmlns='urn:ietf:params:xml:ns:xmpp-sasl' mechanism='PLAIN'>" +
             base64(std::string(1, '\0') + user + std::string(1, '\0') + password) + "</auth>");
        return readUntil({"<success", "</failure>"});
    }

    // Signs in, opens the new stream and binds `resource`; true when bound.
    bool signInAndBind(const std::string& domain, const std::string& user, const std::string& password,
                       const std::string& resource) {
        if (signIn(domain, user, password).find("<success") == std::string::npos) return false;
        openStream(domain);
        readUntil({"</stream:features>"});
        send("<iq type='set' id='bind1'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'><resource>" + resource +
             "</resource></bind></iq>");
        if (readUntil({"</iq>"}).find("<jid>") == std::string::npos) return false;
        send("<presence/>");
        return true;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

}  // namespace testkit
