// Transfers verify TLS peers: a server whose certificate no authority
// signed is refused, by every kind of request.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "http_client.h"
#include "system/system.h"
#include "temp_folder.h"
#include "testkit/support/processes.h"
#include "testkit/support/wait_for.h"

namespace {

// Tells whether a plain TCP connection to the loopback port succeeds. No TLS handshake takes
// place, so the answer says that something listens and nothing about its certificate.
bool accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

class TlsPeerTest : public login::test::TempFolderTest {
protected:
    // The server is stopped before the base class removes the folder that holds its key and
    // certificate. The base step has to be called by name, as this override takes its place.
    void TearDown() override {
        server_.kill();
        server_.wait(std::chrono::seconds(5));
        TempFolderTest::TearDown();
    }
    plat::sys::Process server_;
};

TEST_F(TlsPeerTest, SelfSignedServerIsRefused) {
    const auto key = (dir_ / "key.pem").string();
    const auto cert = (dir_ / "cert.pem").string();
    const auto made = plat::sys::runAndWait(
        {"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
         "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"},
        std::chrono::seconds(60), dir_, "/dev/null");
    ASSERT_TRUE(made.finished && made.exitCode == 0);
    const int port = testkit::freeLoopbackPort();
    ASSERT_TRUE(server_.start({"openssl", "s_server", "-quiet", "-www", "-key", key, "-cert", cert,
                               "-accept", "127.0.0.1:" + std::to_string(port)},
                              dir_, "/dev/null"));
    // Without this wait the requests could fail merely because the server is not listening yet.
    ASSERT_TRUE(testkit::waitFor([&] { return accepts(port); }));

    const std::string url = "https://127.0.0.1:" + std::to_string(port) + "/";
    const stHttpConnection direct;
    std::string body;
    EXPECT_FALSE(HttpGetString(url, direct, body));
    EXPECT_EQ(HttpDownloadFile(url, direct, (dir_ / "x").string(), true, nullptr, false),
              HTTP_TRANSFER_ERROR);
    // The error code alone would also fit a failed connection; the text ties the refusal to the
    // certificate.
    EXPECT_NE(HttpLastError().find("certificate"), std::string::npos) << HttpLastError();
    std::string reply;
    int count = 0;
    EXPECT_EQ(HttpRequestWithCookies(url, direct, (dir_ / "jar").string(), reply, nullptr, count),
              HTTP_TRANSFER_ERROR);
    EXPECT_TRUE(reply.empty());
}

}  // namespace
