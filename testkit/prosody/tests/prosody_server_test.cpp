// The local XMPP server, spoken to over a raw socket: it must accept plain
// sign-in of seeded users on loopback, refuse wrong passwords, answer the
// expert-flag query from our module and come back on the same port after a
// restart.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <initializer_list>
#include <string>

#include "prosody_server.h"

namespace {

std::string base64(const std::string& bytes) {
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
class RawStream {
public:
    explicit RawStream(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawStream() { ::close(fd_); }
    bool connected() const { return connected_; }

    void send(const std::string& text) { ASSERT_EQ(::write(fd_, text.data(), text.size()), ssize_t(text.size())); }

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

private:
    int fd_ = -1;
    bool connected_ = false;
};

TEST(ProsodyServer, OffersPlainSignInAndRegistrationOnLoopback) {
    testkit::ProsodyServer server;
    ASSERT_TRUE(server.start()) << server.log();
    RawStream stream(server.port());
    ASSERT_TRUE(stream.connected());
    stream.openStream(server.domain());
    const std::string features = stream.readUntil({"</stream:features>"});
    EXPECT_NE(features.find("<mechanism>PLAIN</mechanism>"), std::string::npos) << features;
    EXPECT_NE(features.find("jabber.org/features/iq-register"), std::string::npos) << features;
    EXPECT_EQ(features.find("starttls"), std::string::npos) << features;
}

TEST(ProsodyServer, SignInChecksThePassword) {
    testkit::ProsodyServer server;
    ASSERT_TRUE(server.addUser("alice", "cookie \"1\"\\x"));
    ASSERT_TRUE(server.start()) << server.log();
    const struct {
        const char* user;
        const char* password;
        const char* answer;
    } cases[] = {
        {"alice", "cookie \"1\"\\x", "<success"},
        {"alice", "cookie", "<failure"},
        {"nobody", "x", "<failure"},
    };
    for (const auto& c : cases) {
        RawStream stream(server.port());
        ASSERT_TRUE(stream.connected());
        EXPECT_NE(stream.signIn(server.domain(), c.user, c.password).find(c.answer), std::string::npos)
            << c.user << " / " << c.password;
    }
}

TEST(ProsodyServer, AnswersTheExpertFlagQuery) {
    testkit::ProsodyServer server;
    ASSERT_TRUE(server.addUser("expert", "pw", true));
    ASSERT_TRUE(server.addUser("plain", "pw"));
    ASSERT_TRUE(server.start()) << server.log();
    for (const auto& [user, flag] : {std::pair{"expert", "1"}, std::pair{"plain", "0"}}) {
        RawStream stream(server.port());
        ASSERT_NE(stream.signIn(server.domain(), user, "pw").find("<success"), std::string::npos);
        stream.openStream(server.domain());
        stream.readUntil({"</stream:features>"});
        stream.send("<iq type='set' id='b1'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/></iq>");
        stream.readUntil({"</iq>"});
        stream.send(std::string("<iq type='get' id='m1' to='") + server.domain() + "'><query xmlns='" +
                    testkit::kMasterhandNamespace + "'/></iq>");
        const std::string reply = stream.readUntil({"</iq>"});
        EXPECT_NE(reply.find(std::string("masterhand='") + flag + "'"), std::string::npos) << user << ": " << reply;
    }
}

TEST(ProsodyServer, ComesBackOnTheSamePortAfterAStop) {
    testkit::ProsodyServer server;
    ASSERT_TRUE(server.addUser("alice", "pw"));
    ASSERT_TRUE(server.start()) << server.log();
    const int port = server.port();
    server.stop();
    EXPECT_FALSE(server.running());
    EXPECT_FALSE(RawStream(port).connected());
    ASSERT_TRUE(server.start()) << server.log();
    EXPECT_EQ(server.port(), port);
    RawStream stream(port);
    EXPECT_NE(stream.signIn(server.domain(), "alice", "pw").find("<success"), std::string::npos);
}

}  // namespace
