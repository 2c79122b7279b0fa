/*
 * Stands in for the network and records what the channels signal. The transport's send function
 * stores each accepted frame and, once a responder is set, queues it for a reply thread, which
 * passes the responder's frames to the registered receiver. ChannelTest builds a NetworkIO on this
 * transport with a clock the test controls, and copies responses, pushes and notices into lists
 * under a lock of their own. The reply thread has to be halted before the NetworkIO is destroyed.
 */
#include "channel_fixture.h"

#include <chrono>

namespace fw = feedgate::wire;

namespace wiretest {

LoopTransport::~LoopTransport() { halt(); }

// Can be called again, as TearDown and the destructor both do: a joined thread is no longer
// joinable. The flag is set under the mutex so that the reply thread cannot miss it between its
// test and its wait. Frames still pending are left unanswered.
void LoopTransport::halt() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

feedgate::channels::Transport LoopTransport::transport() {
    feedgate::channels::Transport t;
    t.start = [this] { ++starts; };
    t.stop = [] {};
    t.send = [this](const std::uint32_t* route, const std::uint8_t* frame, std::int32_t length) -> std::int32_t {
        // A refused send returns 0 and leaves no trace, so count() and sent() show accepted frames
        // only.
        if (refuse) return 0;
        // The frame is copied, since the reply thread reads it after this call has returned.
        Sent s{*route, std::vector<std::uint8_t>(frame, frame + length)};
        {
            std::lock_guard lock(mutex_);
            sent_.push_back(s);
            // Frames sent before a responder is set are recorded but get no answer later.
            if (responder_) pending_.push_back(s);
        }
        wake_.notify_all();
        return length;
    };
    t.registerReceiver = [this](wirelink::Receiver r) {
        std::lock_guard lock(mutex_);
        receiver_ = std::move(r);
        return wirelink::Connection();
    };
    return t;
}

// Starts the reply thread at the first call; a later call only swaps the responder, which then
// also answers the frames still pending.
void LoopTransport::setResponder(Responder responder) {
    std::lock_guard lock(mutex_);
    responder_ = std::move(responder);
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
}

void LoopTransport::run() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
        wake_.wait(lock, [this] { return stop_ || !pending_.empty(); });
        while (!pending_.empty() && !stop_) {
            Sent s = pending_.front();
            pending_.pop_front();
            Responder responder = responder_;
            wirelink::Receiver receiver = receiver_;
            // Responder and receiver are copied and called without the lock: a receiver that sends
            // from within its call would otherwise block on the same mutex.
            lock.unlock();
            for (auto& frame : responder(s))
                if (receiver) receiver(frame.data(), static_cast<std::int32_t>(frame.size()));
            lock.lock();
        }
    }
}

// Hands a frame to the receiver on the caller's own thread, with no request needed; without a
// receiver it does nothing.
void LoopTransport::deliver(const std::vector<std::uint8_t>& frame) {
    wirelink::Receiver receiver;
    {
        std::lock_guard lock(mutex_);
        receiver = receiver_;
    }
    if (receiver) receiver(frame.data(), static_cast<std::int32_t>(frame.size()));
}

std::vector<Sent> LoopTransport::sent() {
    std::lock_guard lock(mutex_);
    return sent_;
}

std::size_t LoopTransport::count() {
    std::lock_guard lock(mutex_);
    return sent_.size();
}

// Gives a default Sent when nothing has been sent yet.
Sent LoopTransport::last() {
    std::lock_guard lock(mutex_);
    return sent_.empty() ? Sent{} : sent_.back();
}

// The millions of an id name its market: 1600000 gives 1, and ids below 1000000 give 0. The block
// ids at the top of the range are tested first, as 0xFFFC0005 would otherwise divide to 4294 and
// not give 6.
std::uint16_t testIdMarket(std::uint32_t id) {
    if (id >= 0xFFFC0000u) return 6;
    if (id < 1000000u) return 0;
    return static_cast<std::uint16_t>(id / 1000000u);
}

feedgate::channels::ChannelServices ChannelTest::services() {
    feedgate::channels::ChannelServices s;
    s.now = [this] { return now_.load(); };
    s.writeLogLevel = [] { return 0; };
    s.idMarket = testIdMarket;
    s.transport = loop_.transport();
    return s;
}

void ChannelTest::SetUp() {
    io_ = std::make_unique<NetworkIO>(services());
    // Makes one recorder for each list. The inner function refers to the member list itself, so it
    // stays valid after SetUp returns.
    auto record = [this](std::vector<Signalled>& into) {
        return [this, &into](const std::string& text, const stFrameHeader_T* rh, const std::uint8_t*, std::int32_t,
                             const stFrameHeader_T* ah, const std::uint8_t*, std::int32_t alen) {
            Signalled s;
            s.text = text;
            s.has_request = rh != nullptr;
            // Either header may be null; has_request tells a missing request from one whose fields
            // are zero.
            if (rh) s.request = *rh;
            if (ah) s.answer = *ah;
            s.answer_length = alen;
            std::lock_guard lock(seen_mutex_);
            into.push_back(s);
        };
    };
    io_->ConnectResponse(record(responses_));
    io_->ConnectPush(record(pushes_));
    io_->ConnectEventNotice([this](const std::string& text, const stFrameHeader_T* h, const std::uint8_t* records,
                                   std::int32_t length, eComProtoType_T proto, std::int32_t kind) {
        Noticed n;
        n.kind = kind;
        n.proto = proto;
        n.type = h ? h->type : 0;
        n.text = text;
        if (records && length > 0) n.records.assign(records, records + length);
        std::lock_guard lock(seen_mutex_);
        notices_.push_back(n);
    });
}

// Halting joins the reply thread first, so no answer can reach io_ while it is being destroyed.
void ChannelTest::TearDown() {
    loop_.halt();
    io_.reset();
}

// True as soon as at least n frames were sent; a test that needs the exact number has to compare
// it itself.
bool ChannelTest::waitSent(std::size_t n) {
    return testkit::waitFor([&] { return loop_.count() >= n; }, std::chrono::seconds(20), std::chrono::milliseconds(1));
}

std::vector<std::uint8_t> ChannelTest::answer(const Sent& request, const std::vector<std::uint8_t>& body,
                                              std::uint16_t record_number, std::uint16_t type,
                                              std::uint8_t split_number, bool split_end) {
    const stFrameHeader_T rh = request.header();
    stFrameHeader_T h;
    // Type 0 stands for the plain answer, the request's type with the response flag; a test passes
    // another type to override it. The serial number is the request's own either way.
    h.type = type ? type : static_cast<std::uint16_t>(rh.type | fw::kFlagResponse);
    h.serial_number = rh.serial_number;
    h.split_number = split_number;
    h.split_end = split_end ? 1 : 0;
    h.record_number = record_number;
    h.record_end = 1;
    std::vector<std::uint8_t> frame;
    fw::EncodeHeader(frame, h);
    frame.insert(frame.end(), body.begin(), body.end());
    return frame;
}

std::vector<std::uint8_t> ChannelTest::emptyBody(std::uint16_t request_type, std::uint16_t& record_number) {
    feedgate::ByteWriter out;
    record_number = 1;
    // Only the low byte chooses the body, so a request of type 0x4002 gets the same one as type
    // 0x02.
    switch (request_type & 0xFF) {
        case fw::kTypeMarketStatus: {
            fw::Ms ms;
            ms.time = 20261211093500000LL;
            ms.market_id = 1;
            ms.market_status = 2;
            fw::Encode(out, ms);
            break;
        }
        case fw::kTypeQuoteList: record_number = 0; break;
        case fw::kTypeQuoteSort: case fw::kTypeShortQuoteSort: fw::Encode(out, fw::QsResp{}); break;
        case fw::kTypeMinute: case fw::kTypeHistoryMinute: fw::Encode(out, fw::MinResp{}); break;
        case fw::kTypeDeal: fw::Encode(out, fw::DlResp{}); break;
        case fw::kTypePriceStat: fw::Encode(out, fw::PsResp{}); break;
        case fw::kTypeHistory: fw::Encode(out, fw::HisResp{}); break;
        case fw::kTypeMarketMonitor: fw::Encode(out, fw::MMResp{}); break;
        case fw::kTypeFullSort: fw::Encode(out, fw::FsResp{}); break;
        // Types without a case get no body, and a count of 0 to agree with that.
        default: record_number = 0; break;
    }
    return out.take();
}

std::vector<ChannelTest::Signalled> ChannelTest::responses() {
    std::lock_guard lock(seen_mutex_);
    return responses_;
}
std::vector<ChannelTest::Signalled> ChannelTest::pushes() {
    std::lock_guard lock(seen_mutex_);
    return pushes_;
}
std::vector<ChannelTest::Noticed> ChannelTest::notices() {
    std::lock_guard lock(seen_mutex_);
    return notices_;
}

}  // namespace wiretest
