// Incoming messages: decoding, the kind slots, the signals fired on the
// callback thread under g_criticalsection, and registrations.

#include <atomic>
#include <cstring>
#include <thread>

#include "client_fixture.h"
#include "feedgate/api/fault_report.h"
#include "pipelink.h"
#include "qvutility.h"
#include "request_encoders.h"

namespace feedport::test {
namespace {

namespace rq = request;
using feedgate::ByteWriter;

// Builds an arrival message where only the ids, kind and tag vary. The fixed fields differ from
// each other, and the row count is negative, so a swapped or wrongly signed field shows up in the
// checks. With one id the payload is 44 bytes.
Bytes arrival(std::uint32_t id, std::vector<std::uint32_t> ids, std::uint32_t kind, std::uint32_t tag) {
    ByteWriter w;
    w.u32(static_cast<std::uint32_t>(ids.size()));
    for (auto v : ids) w.u32(v);
    w.u32(kind);
    w.u32(6);
    w.i32(-3);
    w.u64(20240101000000000ULL);
    w.u64(30010101000000000ULL);
    w.i32(42);
    w.u32(tag);
    return message(id, w);
}

// The arguments of one slot call, copied so that they outlast the callback, plus the thread it ran
// on.
struct Call {
    std::vector<std::uint32_t> ids;
    int kind = 0;
    int period = 0;
    int rows = 0;
    std::uint64_t first = 0, last = 0;
    int count = 0;
    unsigned tag = 0;
    std::thread::id thread;
};

// Records the calls of one slot.
struct Recorder {
    std::mutex mutex;
    std::vector<Call> calls;
    // The returned slot keeps a pointer to this recorder, so the recorder must outlive the
    // connection. The tests declare recorders before their scoped connections, which are therefore
    // dropped first.
    DataArrivalSlot slot() {
        return [this](const std::vector<uint32_t>& ids, eDataType_T kind, eTimePeriod_T period, int rows,
                      uint64_t first, uint64_t last, int count, unsigned int tag) {
            std::lock_guard lock(mutex);
            calls.push_back({ids, kind, period, rows, first, last, count, tag, std::this_thread::get_id()});
        };
    }
    std::size_t size() {
        std::lock_guard lock(mutex);
        return calls.size();
    }
};

// An ipcbuffer over bytes in memory, as Pipelink hands a batch over.
class MemoryBatch final : public ipcbuffer {
public:
    explicit MemoryBatch(Bytes bytes) : bytes_(std::move(bytes)) {}
    // Gives what is left when less than count remains, and moves past it; at the end it returns 0.
    int read(void* out, int count) override {
        const int n = std::min<int>(count, static_cast<int>(bytes_.size() - position_));
        std::memcpy(out, bytes_.data() + position_, static_cast<std::size_t>(n));
        position_ += static_cast<std::size_t>(n);
        return n;
    }
    // All or nothing, unlike read: asking for 8 bytes with 3 left returns 0 and moves nothing.
    // With consume at 0 it only peeks, so the same bytes can be read again.
    int copy(void* out, int count, int consume) override {
        if (count <= 0 || bytes_.size() - position_ < static_cast<std::size_t>(count)) return 0;
        std::memcpy(out, bytes_.data() + position_, static_cast<std::size_t>(count));
        if (consume) position_ += static_cast<std::size_t>(count);
        return count;
    }
    std::size_t left() const { return bytes_.size() - position_; }

private:
    Bytes bytes_;
    std::size_t position_ = 0;
};

// Calls the pipe handler directly on the test's own thread, so the slots have already run when it
// returns and the checks after it need no waiting.
void deliver(const Bytes& batch) {
    MemoryBatch b(batch);
    DataProcessor::OnPipeMessage(&b, &DataProcessor::Instance(), 0);
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

using Incoming = ClientTest;

TEST_F(Incoming, EachMessageFiresItsKindSlotOnTheCallbackThread) {
    // The position in this table is the slot number s, which gives the message ids: 65 + 2s for a
    // pull and 66 + 2s for a push. Kind 5 stands at s = 3, so its ids are 71 and 72.
    const int kinds[kKindSlots] = {2, 3, 9, 5, 11, 6, 4, 8, 7};
    Recorder pulls[kKindSlots], pushes[kKindSlots];
    std::vector<boost::signals2::scoped_connection> connections;
    for (int s = 0; s < kKindSlots; ++s) {
        connections.emplace_back(AttendDataPullRegister(eDataType_T(kinds[s]), pulls[s].slot()));
        connections.emplace_back(AttendDataPushRegister(eDataType_T(kinds[s]), pushes[s].slot()));
    }
    // pushToAll reaches only the clients connected at that moment, so the registrations must have
    // arrived at the host first.
    ASSERT_TRUE(host_.waitFor(kAttendDataPushRegister, kKindSlots));
    for (int s = 0; s < kKindSlots; ++s) {
        host_.pushToAll(arrival(65 + 2 * s, {100u + s}, kinds[s], 1));
        host_.pushToAll(arrival(66 + 2 * s, {200u + s, 7}, kinds[s], 2));
    }
    ASSERT_TRUE(eventually([&] {
        for (int s = 0; s < kKindSlots; ++s)
            if (pulls[s].size() < 1 || pushes[s].size() < 1) return false;
        return true;
    }));
    for (int s = 0; s < kKindSlots; ++s) {
        SCOPED_TRACE(s);
        // Exactly one call each: a message that also fired another kind's slot, or the push slot
        // besides the pull slot, would raise a count to 2.
        ASSERT_EQ(pulls[s].size(), 1u);
        ASSERT_EQ(pushes[s].size(), 1u);
        const Call& pull = pulls[s].calls[0];
        EXPECT_EQ(pull.ids, std::vector<std::uint32_t>{100u + s});
        EXPECT_EQ(pull.kind, kinds[s]);
        EXPECT_EQ(pull.period, 6);
        EXPECT_EQ(pull.rows, -3);
        EXPECT_EQ(pull.first, 20240101000000000ULL);
        EXPECT_EQ(pull.last, 30010101000000000ULL);
        EXPECT_EQ(pull.count, 42);
        EXPECT_EQ(pull.tag, 1u);
        // This is why the messages go through the real pipe here; deliver would run the slots on
        // the test's thread.
        EXPECT_NE(pull.thread, std::this_thread::get_id());
        EXPECT_EQ(pushes[s].calls[0].ids, (std::vector<std::uint32_t>{200u + s, 7}));
        EXPECT_EQ(pushes[s].calls[0].tag, 2u);
    }
}

TEST_F(Incoming, OtherKindsShareTheLastSlotAndRegisterAsAsked) {
    host_.clearReceived();
    Recorder a, b, c;
    boost::signals2::scoped_connection ca = AttendDataPullRegister(eDataType_T(7), a.slot());
    boost::signals2::scoped_connection cb = AttendDataPullRegister(eDataType_T(0), b.slot());
    boost::signals2::scoped_connection cc = AttendDataPullRegister(eDataType_T(12), c.slot());
    // Compares whole messages, so each registration must carry the kind that was asked for, even
    // though the three share one slot on the client side.
    for (std::uint32_t kind : {7u, 0u, 12u})
        EXPECT_TRUE(eventually([&] {
            const auto sent = host_.received(kAttendDataPullRegister);
            return std::find(sent.begin(), sent.end(), rq::AttendDataPullRegister(eDataType_T(kind))) != sent.end();
        })) << kind;
    // 81 is the pull id of the last slot, 65 + 2 * 8. All three recorders get the call, and the
    // kind they see is the message's 12, not the one they registered with.
    deliver(arrival(81, {1}, 12, 0));
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(a.calls[0].kind, 12);
}

TEST_F(Incoming, TwoRegistrationsOfOneKindSendTwiceAndBothSlotsRun) {
    host_.clearReceived();
    Recorder a, b;
    boost::signals2::scoped_connection ca = AttendDataPushRegister(eDataType_T(5), a.slot());
    boost::signals2::scoped_connection cb = AttendDataPushRegister(eDataType_T(5), b.slot());
    EXPECT_TRUE(host_.waitFor(kAttendDataPushRegister, 2));
    deliver(arrival(72, {3}, 5, 0));
    EXPECT_EQ(a.size(), 1u);
    EXPECT_EQ(b.size(), 1u);
    // Ends only the second registration: the next message brings the first recorder to 2 calls and
    // leaves this one at 1.
    cb.disconnect();
    deliver(arrival(72, {3}, 5, 0));
    EXPECT_EQ(a.size(), 2u);
    EXPECT_EQ(b.size(), 1u);
}

TEST_F(Incoming, OneBatchFiresInOrderAndDropsWhatIsNotAMessage) {
    Recorder quotes;
    boost::signals2::scoped_connection c = AttendDataPullRegister(eDataType_T(2), quotes.slot());
    Bytes truncated = arrival(65, {9, 9, 9}, 2, 9);
    // With three ids the whole message is 60 bytes; the header still says 60 while 54 remain.
    truncated.resize(truncated.size() - 6);
    // A message whose layout is longer than its bytes is dropped on its own.
    ByteWriter shortBody;
    // The count promises one id and the id follows, so the fields run out at the kind.
    shortBody.u32(1);
    shortBody.u32(1);
    // The messages between the good ones state their true lengths, so the reader can step over
    // them and still find the third good one.
    deliver(join({arrival(65, {1}, 2, 1), arrival(65, {2}, 2, 2), message(85, Bytes{}), message(65, shortBody),
                  message(99, {1, 2, 3}), arrival(65, {3}, 2, 3)}));
    ASSERT_EQ(quotes.size(), 3u);
    EXPECT_EQ(quotes.calls[0].tag, 1u);
    EXPECT_EQ(quotes.calls[1].tag, 2u);
    EXPECT_EQ(quotes.calls[2].tag, 3u);
    // A header that promises more than the batch holds ends the batch.
    MemoryBatch broken(join({arrival(65, {4}, 2, 4), truncated}));
    DataProcessor::OnPipeMessage(&broken, &DataProcessor::Instance(), 0);
    EXPECT_EQ(quotes.size(), 4u);
    EXPECT_EQ(broken.left(), 0u);
    // A length below the header's own size as well.
    Bytes bad = message(65, Bytes{});
    // Byte 4 is the low byte of the length, right after the four-byte id, so the length drops from
    // 8 to 3. The next message's start is then unknown, and the good message behind it must not
    // fire.
    bad[4] = 3;
    MemoryBatch garbage(join({bad, arrival(65, {5}, 2, 5)}));
    DataProcessor::OnPipeMessage(&garbage, &DataProcessor::Instance(), 0);
    EXPECT_EQ(quotes.size(), 4u);
}

// Nothing incoming is dropped in silence: each drop is one report.
TEST_F(Incoming, EveryDropIsReportedOnce) {
    Recorder quotes;
    boost::signals2::scoped_connection c = AttendDataPullRegister(eDataType_T(2), quotes.slot());
    ByteWriter shortBody;
    shortBody.u32(1);
    Bytes truncated = arrival(65, {9, 9, 9}, 2, 9);
    truncated.resize(truncated.size() - 6);
    Bytes belowHeader = message(65, Bytes{});
    belowHeader[4] = 3;
    // Each batch holds one fault and one good message; fired tells whether the good one is still
    // reached. Only the length below the header stands in front of a good message that is lost
    // with it.
    const struct {
        const char* what;
        Bytes batch;
        std::size_t fired;
    } cases[] = {
        {"a body shorter than its layout", join({message(65, shortBody), arrival(65, {1}, 2, 1)}), 1},
        {"an id that fires nothing", join({message(99, {1, 2, 3}), arrival(65, {1}, 2, 1)}), 1},
        {"a length past the batch", join({arrival(65, {1}, 2, 1), truncated}), 1},
        {"a length below the header", join({belowHeader, arrival(65, {1}, 2, 1)}), 0},
        {"bytes too few for a header", join({arrival(65, {1}, 2, 1), Bytes{1, 2, 3}}), 1},
    };
    for (const auto& k : cases) {
        // Both counters run on across the cases, so each case is judged by the difference.
        const std::size_t before = quotes.size();
        const std::uint64_t faults = fgapi::faultCount();
        deliver(k.batch);
        EXPECT_EQ(fgapi::faultCount() - faults, 1u) << k.what;
        EXPECT_EQ(quotes.size() - before, k.fired) << k.what;
    }
}

TEST_F(Incoming, NoticesCarryTheirArguments) {
    // wideNull is kept apart because a null text and an empty one would both be stored as an empty
    // string.
    struct Notice {
        int kind, value;
        bool wideNull;
        std::wstring wide;
        std::string narrow;
        unsigned extra;
    };
    std::vector<Notice> notices;
    boost::signals2::scoped_connection n = EventNoticeRegister(
        [&](eEventNoticeType_T kind, int value, const wchar_t* wide, const std::string& narrow, unsigned int extra) {
            notices.push_back({kind, value, wide == nullptr, wide ? wide : L"", narrow, extra});
        });
    std::vector<std::pair<std::vector<std::uint32_t>, int>> fetchNotices;
    boost::signals2::scoped_connection f = FetchDataEventNoticeRegister(
        [&](const std::vector<uint32_t>& ids, eDataType_T, eTimePeriod_T, unsigned int, eEventNoticeType_T notice) {
            fetchNotices.push_back({ids, notice});
        });
    std::vector<std::pair<int, int>> indexNotices;
    boost::signals2::scoped_connection u =
        UpdateUserIndexNoticeRegister([&](int a, int b) { indexNotices.push_back({a, b}); });
    for (auto id : {kEventNoticeRegister, kFetchDataEventNoticeRegister, kUpdateUserIndexNoticeRegister})
        EXPECT_TRUE(host_.waitFor(id)) << id;

    // Each text starts with a flag byte: 0 means no text follows, 1 means a zero-terminated text
    // does. An absent wide text reaches the slot as a null pointer, an absent narrow one as an
    // empty string.
    ByteWriter none;
    none.u32(1);
    none.i32(0);
    none.u8(0);
    none.u8(0);
    none.u32(0);
    ByteWriter texts;
    texts.u32(100);
    texts.i32(12);
    texts.u8(1);
    texts.bytes("\xd5\xe6", 2);  // 真 in GBK
    texts.u8(0);
    texts.u8(1);
    texts.bytes("body", 4);
    texts.u8(0);
    texts.u32(5);
    ByteWriter fetch;
    // A count of zero is valid: no ids follow, the next value is already the kind, and the slot
    // gets an empty list.
    fetch.u32(0);
    fetch.u32(4);
    fetch.u32(11);
    fetch.u32(77);
    fetch.u32(102);
    ByteWriter index;
    index.i32(3);
    index.i32(-4);
    deliver(join({message(83, none), message(83, texts), message(84, fetch), message(86, index)}));

    ASSERT_EQ(notices.size(), 2u);
    EXPECT_TRUE(notices[0].wideNull);
    EXPECT_EQ(notices[0].narrow, "");
    EXPECT_EQ(notices[1].kind, 100);
    EXPECT_EQ(notices[1].value, 12);
    EXPECT_FALSE(notices[1].wideNull);
    // The two GBK bytes become one wide character, while the narrow text arrives unchanged.
    EXPECT_EQ(notices[1].wide, L"\u771f");
    EXPECT_EQ(notices[1].narrow, "body");
    EXPECT_EQ(notices[1].extra, 5u);
    ASSERT_EQ(fetchNotices.size(), 1u);
    EXPECT_TRUE(fetchNotices[0].first.empty());
    EXPECT_EQ(fetchNotices[0].second, 102);
    ASSERT_EQ(indexNotices.size(), 1u);
    EXPECT_EQ(indexNotices[0], std::make_pair(3, -4));
}

// Slots run inside g_criticalsection: a module holding it is never
// interrupted by a slot that fills its data.
TEST_F(Incoming, SlotsWaitForTheModuleHoldingTheLock) {
    std::atomic<int> calls{0};
    boost::signals2::scoped_connection c =
        AttendDataPushRegister(eDataType_T(4), [&](auto&&...) { ++calls; });
    ASSERT_TRUE(host_.waitFor(kAttendDataPushRegister));
    {
        // The push has to come through the pipe: deliver would run the slot on this thread, the
        // very one holding the lock, and show nothing about waiting.
        CTheCriticalSection::Owner hold(g_criticalsection);
        host_.pushToAll(arrival(78, {1}, 4, 0));
        // The reply to a later request comes after the push on the same
        // connection: once it is here, so is the push.
        CheckDB();
        EXPECT_EQ(calls.load(), 0);
    }
    // Leaving the block released the lock, but the callback thread still needs a moment to run the
    // slot, hence the polling.
    EXPECT_TRUE(eventually([&] { return calls.load() == 1; }));
}

}  // namespace
}  // namespace feedport::test

namespace feedport::test {
namespace {

// The receive buffer: 8192 bytes first, then growth by the need plus 8192.
TEST(PipeBufferGrowth, StepsOfTheNeedPlus8192) {
    PipeBuffer buffer;
    // A need of 0 still allocates, and the position starts at 8, which leaves 8184 of the 8192
    // bytes.
    ASSERT_TRUE(GrowBuffer(&buffer, 0));
    EXPECT_EQ(buffer.capacity, 8192u);
    EXPECT_EQ(buffer.position, 8u);
    ASSERT_TRUE(GrowBuffer(&buffer, 8184));  // fits the first allocation exactly
    EXPECT_EQ(buffer.capacity, 8192u);
    // Moves on as if those bytes had been filled. The position is now 8192, so 100 more no longer
    // fit and the capacity becomes 8192 + 100 + 8192 = 16484.
    buffer.position += 8184;
    ASSERT_TRUE(GrowBuffer(&buffer, 100));
    EXPECT_EQ(buffer.capacity, 8192u + 100u + 8192u);
    EXPECT_FALSE(GrowBuffer(nullptr, 1));
    EXPECT_FALSE(GrowBuffer(&buffer, UINT32_MAX));  // refused, the buffer kept
    EXPECT_EQ(buffer.capacity, 8192u + 100u + 8192u);
}

}  // namespace
}  // namespace feedport::test
