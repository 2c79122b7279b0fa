#pragma once
// Test fixture of the channels: a hand-driven clock, a transport that
// records every frame (and can answer them on a thread of its own), and a
// NetworkIO wired to both.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "feedgate/wire/channels/network_io.h"
#include "feedgate/wire/wire_codec.h"
#include "testkit/support/wait_for.h"

namespace wiretest {

struct Sent {
    std::uint32_t route = 0;
    std::vector<std::uint8_t> frame;
    stFrameHeader_T header() const {
        stFrameHeader_T h;
        feedgate::wire::DecodeHeader(frame.data(), frame.size(), h);
        return h;
    }
    const std::uint8_t* records() const { return frame.data() + 8; }
    std::size_t recordsSize() const { return frame.size() - 8; }
};

// Records frames; refuses them while `refuse` is set; an optional responder
// answers each taken frame on the transport's own thread.
class LoopTransport {
public:
    using Responder = std::function<std::vector<std::vector<std::uint8_t>>(const Sent&)>;
    ~LoopTransport();
    // Stops the responder thread; no frame is answered afterwards.
    void halt();
    feedgate::channels::Transport transport();
    void setResponder(Responder responder);
    void deliver(const std::vector<std::uint8_t>& frame);
    std::vector<Sent> sent();
    std::size_t count();
    Sent last();
    std::atomic<bool> refuse{false};
    std::atomic<int> starts{0};

private:
    void run();
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Sent> sent_;
    std::deque<Sent> pending_;
    Responder responder_;
    std::thread thread_;
    bool stop_ = false;
    wirelink::Receiver receiver_;
};

// The market of an id as the test world numbers them: commodities
// exchange * 1000000 + code, blocks from 0xFFFC0000 in market 6, small
// numbers (markets themselves) in no market.
std::uint16_t testIdMarket(std::uint32_t id);

class ChannelTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    feedgate::channels::ChannelServices services();
    void advance(std::int64_t seconds) { now_ += seconds; }
    // Waits until the transport has taken n frames in all.
    bool waitSent(std::size_t n);
    // An answer to a sent request: same serial, response type, given body.
    static std::vector<std::uint8_t> answer(const Sent& request, const std::vector<std::uint8_t>& body,
                                            std::uint16_t record_number, std::uint16_t type = 0,
                                            std::uint8_t split_number = 1, bool split_end = true);
    // The body of an empty but well-formed answer of a request's type.
    static std::vector<std::uint8_t> emptyBody(std::uint16_t request_type, std::uint16_t& record_number);

    std::atomic<std::int64_t> now_{1700000000};
    LoopTransport loop_;
    std::unique_ptr<NetworkIO> io_;

    struct Signalled {
        std::string text;
        bool has_request = false;
        stFrameHeader_T request{};
        stFrameHeader_T answer{};
        std::int32_t answer_length = 0;
    };
    struct Noticed {
        std::int32_t kind = 0;
        eComProtoType_T proto = COM_PROTO_INTERNAL;
        std::uint16_t type = 0;
        std::string text;
        std::vector<std::uint8_t> records;
    };
    std::mutex seen_mutex_;
    std::vector<Signalled> responses_, pushes_;
    std::vector<Noticed> notices_;
    std::vector<Signalled> responses();
    std::vector<Signalled> pushes();
    std::vector<Noticed> notices();
};

}  // namespace wiretest

namespace wiretest {
// testkit::waitFor with the channel tests' generous limit.
inline bool waitFor(const std::function<bool()>& condition,
                    std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    return testkit::waitFor(condition, limit);
}
}  // namespace wiretest
