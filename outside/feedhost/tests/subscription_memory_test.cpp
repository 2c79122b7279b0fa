// The real program gives back what clients' subscriptions held once the
// clients have gone: eight clients of 65,536 subscriptions each, over their
// own connections of the pipe, then closed.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "attacks.h"
#include "host_process.h"
#include "request_encoders.h"
#include "socket_io.h"

namespace feedhost {
namespace {

namespace frame = pipelink::frame;

bool readWhole(int fd, std::uint8_t* out, std::size_t size) {
    std::size_t have = 0;
    while (have < size) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 60000) <= 0) return false;
        const ssize_t r = ::recv(fd, out + have, size - have, 0);
        if (r <= 0) return false;
        have += static_cast<std::size_t>(r);
    }
    return true;
}

// Reads frames until one of `kind`; pushed messages are passed over.
bool readUntil(int fd, frame::Kind kind) {
    for (;;) {
        std::uint8_t raw[frame::kHeaderSize];
        frame::Header h{};
        if (!readWhole(fd, raw, sizeof raw) || !frame::decodeHeader(raw, h)) return false;
        std::vector<std::uint8_t> payload(h.length);
        if (!readWhole(fd, payload.data(), payload.size())) return false;
        if (h.kind == kind) return true;
    }
}

// A client of the pipe holding `count` subscriptions from `first` on, each
// one taken by the host once the answer to a later request is back.
int subscribedClient(std::uint32_t first, std::uint32_t count) {
    const auto connection = testkit::pipeattack::connectAndGreet(pipelink::io::socketPath(kPipeName), 10000);
    const int fd = connection.fd;
    if (connection.outcome != testkit::pipeattack::Outcome::Served) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    std::vector<std::uint8_t> batch;
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto message = feedport::request::AttendDataAddRef(first + i, DATATYPE_QUOTE, PERIOD_DAY);
        std::uint8_t header[frame::kHeaderSize];
        frame::encodeHeader(header, frame::kMessage, static_cast<std::uint32_t>(message.size()));
        batch.insert(batch.end(), header, header + sizeof header);
        batch.insert(batch.end(), message.begin(), message.end());
    }
    const auto check = feedport::request::AttendDataCheckRef(first, DATATYPE_QUOTE, PERIOD_DAY);
    std::size_t sent = 0;
    while (sent < batch.size()) {
        const ssize_t n = ::send(fd, batch.data() + sent, batch.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    if (sent < batch.size() || !pipelink::io::writeFrame(fd, frame::kMessage, check.data(), check.size()) ||
        !readUntil(fd, frame::kReply)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST_F(FeedhostProcess, SubscriptionsOfClientsThatWentAreGivenBack) {
    constexpr int kClients = 8;
    constexpr std::uint32_t kEach = 65536;
    constexpr long kSlackKb = 48 * 1024;
    const testkit::world::World world(testkit::world::WorldConfig::small());
    testkit::marketsim::MarketSim sim(world);
    ASSERT_NO_FATAL_FAILURE(installWithMarket(world, sim));
    startFirst();
    // The data service is built on the first call: the host's memory is
    // taken once a client has made one.
    const int first = subscribedClient(1, 1);
    ASSERT_GE(first, 0);
    ::close(first);
    const long before = testkit::pipeattack::residentKb(first_.pid());

    std::vector<int> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.push_back(subscribedClient(1 + static_cast<std::uint32_t>(c) * kEach, kEach));
        ASSERT_GE(clients.back(), 0) << "client " << c;
    }
    const long held = testkit::pipeattack::residentKb(first_.pid());
    ASSERT_GT(held, before + kSlackKb) << "the subscriptions took no memory to speak of";
    for (int fd : clients) ::close(fd);
    long after = held;
    EXPECT_TRUE(waitFor(
        [&] {
            after = testkit::pipeattack::residentKb(first_.pid());
            return after < before + kSlackKb;
        },
        30s))
        << "the host holds " << after << " KB, " << before << " KB before the clients came and " << held
        << " KB with their subscriptions";
}

}  // namespace
}  // namespace feedhost
