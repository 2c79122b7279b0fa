#pragma once
// A market-data server of the frame protocol on 127.0.0.1, serving the
// synthetic market of testkit/world. For tests and the demo.
//
// - Connections sign in first (authentication 0x1001, then login 0x1002);
//   a connection that sends any other request before that is closed.
// - Every request record of the protocol is answered from the world at the
//   simulation time: market status, quote lists, sorted pages (both forms),
//   full sorts, minutes, history minutes, deals, price statistics, K-line
//   history, market-monitor events. Subscription forms (0x4000) are answered
//   in their 0xC000 form.
// - Real-time push subscriptions (0x4802, 0x4804, 0x4805, 0x4808) are
//   answered at once and then fed with live frames (serial number 0) while
//   the market of the item is trading; 0x480D cancels one. A market-status
//   subscription (0x4001) is answered, each time the client sends it again,
//   with the status at that moment: the client hears the open, the close
//   and a new day at its next turn. Nothing about a status is sent unasked.
// - Requests whose record_number or counts do not fit the payload are
//   answered with return code kReturnBadRequest and no body.
// - Market statuses follow the exchanges' sessions at the simulation time
//   unless a test sets one.
// - Tests can script answers: drop, delay, close the connection, or send a
//   malformed frame instead.
//
// Thread safety: every public operation may be called from any thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testkit::world {
class World;
}

namespace testkit::marketsim {

inline constexpr std::uint8_t kReturnBadRequest = 2;

struct SimConfig {
    std::string user = "demo";
    std::string password = "demo";
    // Simulation time at start (decimal YYYYMMDDhhmmssmmm); 0: 09:35 of the
    // world's last trading day.
    std::uint64_t start_time = 0;
    // Simulated seconds per real second; 0 freezes the clock (tests move it).
    double speed = 0;
    // Real milliseconds between two rounds of live push frames.
    int push_interval_ms = 500;
    // Whether the server works out every commodity's quote at its start
    // instant as it starts, on threads of its own, as a market open for a
    // while has its quotes at hand: the world generates a day's trades
    // only when first asked, which a first sorted page would wait for.
    bool quotes_at_start = false;
};

enum class Action {
    Answer,     // answer normally
    Drop,       // read the request, never answer
    Delay,      // answer after delay_ms
    Close,      // close the connection instead of answering
    Malformed,  // answer with a frame whose record_number overstates its body
};

struct ReceivedFrame {
    std::uint16_t type = 0;
    std::uint16_t serial = 0;
    std::uint16_t record_number = 0;
    std::vector<std::uint8_t> payload;
};

class MarketSim {
public:
    MarketSim(const world::World& world, SimConfig config = {});
    ~MarketSim();  // stops
    MarketSim(const MarketSim&) = delete;
    MarketSim& operator=(const MarketSim&) = delete;

    bool start(std::uint16_t port = 0);  // 127.0.0.1 only; 0 = ephemeral
    void stop();
    std::uint16_t port() const;
    // Waits until the quotes the start works out (quotes_at_start) are at
    // hand or the server stops: false when `wait` passes first, true at once
    // for a server that works out none.
    bool awaitQuotesAtHand(std::chrono::milliseconds wait) const;

    // The next `times` requests of this exact type (0 = any type) get the
    // action instead of the normal answer.
    void script(std::uint16_t type, Action action, int times = 1, int delay_ms = 0);
    void clearScript();

    // Closes every connection now (the clients see a drop).
    void closeConnections();
    // Sends raw bytes, length prefix included by the caller or not, to every
    // signed-in connection: a test of the client's stream handling.
    void sendRaw(const std::vector<std::uint8_t>& bytes);
    // Sends one frame (prefixed) to every signed-in connection.
    void sendFrame(const std::vector<std::uint8_t>& frame);

    // The world answered from from now on: the same market with more days
    // and goods (a day roll). The world before must outlive the server.
    void setWorld(const world::World& world);
    // Called as each ranking is worked out, outside every lock (a test holds
    // one there, as a server still ranking its market); before start().
    void setRankingGate(std::function<void(int title)> gate);

    // Simulation clock.
    std::uint64_t now() const;
    void setTime(std::uint64_t decimal_time);

    // Fixes a market's status (2 trading, 3 closed, 0 before the open);
    // -1 returns it to the sessions of its exchange.
    void setMarketStatus(std::uint16_t market, int status);
    int marketStatus(std::uint16_t market) const;

    // Observations.
    // Frames received since the last clear; a long session keeps only the
    // newest tens of thousands.
    std::vector<ReceivedFrame> received() const;
    void clearReceived();
    int connections() const;  // open now
    int signIns() const;      // completed since start
    int refused() const;      // connections closed for a request before sign-in
    int pushSubscriptions() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace testkit::marketsim
