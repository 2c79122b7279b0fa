#include "test_dns.h"

#include <atomic>
#include <thread>
#include <utility>  // Boost 1.74 asio uses std::exchange without including it

#include <boost/asio.hpp>

namespace testkit::driversim {

namespace asio = boost::asio;
using asio::ip::udp;

struct TestDns::Impl {
    explicit Impl(std::set<std::string> n) : names(std::move(n)) {}
    std::set<std::string> names;
    // Declared before the socket, which is built on it and must be destroyed first.
    asio::io_context io;
    udp::socket socket{io};
    std::thread thread;
    std::uint16_t port = 0;
    // Atomic because the I/O thread counts while callers read.
    std::atomic<int> queries{0};
    unsigned char buffer[512];
    udp::endpoint peer;

    void receive() {
        socket.async_receive_from(asio::buffer(buffer), peer, [this](const boost::system::error_code& ec, std::size_t n) {
            // Closing the socket also ends up here; not receiving again ends the loop.
            if (ec) return;
            answer(n);
            receive();
        });
    }

    void answer(std::size_t n) {
        // The smallest query is a 12-byte header, an empty name's zero byte, and 4 bytes of type
        // and class.
        if (n < 17) return;
        ++queries;
        // The question's name, label by label.
        std::string name;
        std::size_t i = 12;
        while (i < n && buffer[i] != 0) {
            const std::size_t len = buffer[i];
            // The label must lie wholly inside the received bytes.
            if (i + 1 + len > n) return;
            if (!name.empty()) name.push_back('.');
            name.append(reinterpret_cast<const char*>(buffer + i + 1), len);
            i += 1 + len;
        }
        if (i + 5 > n) return;
        const std::size_t questionEnd = i + 5;
        const bool typeA = buffer[i + 1] == 0 && buffer[i + 2] == 1;
        const bool known = names.count(name) != 0;
        // Keeps the query's id and question but drops whatever followed, so the later record
        // counts are zeroed.
        std::string reply(reinterpret_cast<const char*>(buffer), questionEnd);
        reply[2] = static_cast<char>(0x81);                 // response, recursion desired
        reply[3] = static_cast<char>(known ? 0x80 : 0x83);  // recursion available; NXDOMAIN
        reply[4] = 0, reply[5] = 1;                         // one question
        reply[6] = 0, reply[7] = (known && typeA) ? 1 : 0;  // answers
        reply[8] = reply[9] = reply[10] = reply[11] = 0;
        if (known && typeA) {
            // C0 0C points back to the name at offset 12; then come type A, class IN, a TTL of 60
            // seconds and four address bytes.
            const unsigned char record[] = {0xC0, 0x0C, 0, 1, 0, 1, 0, 0, 0, 60, 0, 4, 127, 0, 0, 1};
            reply.append(reinterpret_cast<const char*>(record), sizeof record);
        }
        boost::system::error_code ignored;
        socket.send_to(asio::buffer(reply), peer, 0, ignored);
    }
};

TestDns::TestDns(std::set<std::string> names) : m_impl(std::make_unique<Impl>(std::move(names))) {}
TestDns::~TestDns() { stop(); }

bool TestDns::start() {
    boost::system::error_code ec;
    m_impl->socket.open(udp::v4(), ec);
    if (!ec) m_impl->socket.bind(udp::endpoint(asio::ip::make_address("127.0.0.1"), 0), ec);
    if (ec) return false;
    m_impl->port = m_impl->socket.local_endpoint().port();
    // Queued before the thread starts, as run() returns at once without pending work.
    m_impl->receive();
    m_impl->thread = std::thread([this] { m_impl->io.run(); });
    return true;
}

void TestDns::stop() {
    // Makes stop harmless before start or when repeated, as from the destructor.
    if (!m_impl->thread.joinable()) return;
    // Posted so that the socket is closed on the thread that uses it.
    asio::post(m_impl->io, [this] {
        boost::system::error_code ec;
        m_impl->socket.close(ec);
        m_impl->io.stop();
    });
    m_impl->thread.join();
}

std::uint16_t TestDns::port() const { return m_impl->port; }
int TestDns::queries() const { return m_impl->queries; }

}  // namespace testkit::driversim
