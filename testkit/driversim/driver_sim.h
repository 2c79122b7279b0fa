#pragma once
// DriverSim: a real TCP server on 127.0.0.1 that speaks the market-data
// driver's packet protocol: test link, login, rights, node requests, and
// node-data packets for quotes, full-market images with XOR deltas,
// snapshots, ticks, trends and history of a small synthetic market, encoded
// with the block container, zero suppression and packed prices.
//
// Scriptable for tests: reply delay, silence, refused login or rights,
// dropped connections, raw (bad) bytes, pushed deltas.
//
// Threads: the server runs one I/O thread; every public operation may be
// called from any thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "synthetic_market.h"

namespace testkit::driversim {

struct DriverSimOptions {
    bool acceptLogin = true;
    std::uint32_t generation = 7;    // generation word of every node
    std::int64_t firstSequence = 10; // sequence of the first full images
    bool deflateBlocks = true;       // blocks deflated (else stored)
    int seriesCount = 5;             // records answered to an uncounted series request
};

class DriverSim {
public:
    explicit DriverSim(DriverSimOptions options = {}, std::uint32_t seed = 20131001);
    ~DriverSim();
    DriverSim(const DriverSim&) = delete;
    DriverSim& operator=(const DriverSim&) = delete;

    bool start(std::uint16_t port = 0);
    void stop();
    std::uint16_t port() const;
    const SyntheticMarket& market() const;

    // Every whole packet received, in arrival order (all connections).
    std::vector<std::string> received() const;
    std::vector<std::string> receivedOfType(std::uint32_t type) const;
    void clearReceived();
    int connectionsAccepted() const;
    int openConnections() const;
    int loginCount() const;
    std::string lastLoginUser() const;
    std::string lastLoginPassword() const;

    // Scripting.
    void setAcceptLogin(bool accept);
    void setRight(int serviceId, bool granted);  // default: granted
    void setReplyDelay(int ms);
    void setSilent(bool silent);  // answer nothing at all
    void dropAll();               // closes every open connection
    void sendRaw(const std::string& bytes);  // to every open connection

    // Moves the given securities one quote version on and sends the XOR
    // delta of their full-market records (next market sequence).
    void pushMarketDelta(int serviceId, const std::vector<std::string>& codes);
    // Moves one security one version on and sends its snapshot delta.
    void pushQuoteDelta(int serviceId, const std::string& code);
    // Current quote version and sequences (for the tests' expectations).
    int version(int serviceId, const std::string& code) const;
    std::int64_t marketSequence(int serviceId) const;
    std::int64_t quoteSequence(int serviceId, const std::string& code) const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

// A node-data packet (type 102, or 105 for the segmented form).
std::string nodeDataPacket(std::uint32_t type, std::uint32_t generation, std::int64_t sequence, std::uint32_t flags,
                           std::uint16_t keepCount, std::uint16_t recordSize, const std::vector<std::uint16_t>& path,
                           const std::string& body);
// Node path elements of a code (two bytes each, first byte low).
std::vector<std::uint16_t> codeElements(const std::string& code);
std::string codeOfElements(const std::vector<std::uint16_t>& elements, std::size_t from, std::size_t to);

}  // namespace testkit::driversim
