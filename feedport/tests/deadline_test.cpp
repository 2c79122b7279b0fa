// Waits across threads and processes: a host that stops answering costs a
// call no more than its deadline and holds up no other thread beyond its
// own; a client that only listens finds the next host by itself; a slot
// that posts to a busy thread never deadlocks with it.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <signal.h>
#include <thread>
#include <unistd.h>

#include "client_fixture.h"
#include "feedgate/api/byte_io.h"
#include "feedgate/api/record_codec.h"
#include "pipelink.h"
#include "qvutility.h"
#include "request_encoders.h"
#include "testkit/support/processes.h"
#include "wait_for.h"

namespace feedport::test {
namespace {

namespace rq = feedport::request;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The client keeps what it attends for the next host: a test gives back
// what it took, whatever way it ends.
struct Attended {
    Attended(std::uint32_t id, eDataType_T kind) : id(id), kind(kind) { AttendDataAddRef(id, kind, PERIOD_NONE); }
    ~Attended() { AttendDataRelease(id, kind, PERIOD_NONE); }
    std::uint32_t id;
    eDataType_T kind;
};

Bytes quotePush() {
    feedgate::ByteWriter arrival;  // a pushed quote list without ids
    arrival.u32(0);
    arrival.u32(2);
    arrival.u32(0);
    arrival.i32(0);
    arrival.u64(0);
    arrival.u64(0);
    arrival.i32(0);
    arrival.u32(0);
    return message(66, arrival);
}

class Deadlines : public ClientTest {
protected:
    void SetUp() override {
        ClientTest::SetUp();
        DataProcessor::Instance().setCallDeadline(kDeadline);
    }
    void TearDown() override {
        DataProcessor::Instance().setCallDeadline(30s);
        ClientTest::TearDown();
        for (int pid : testkit::livingChildren("Feedhost")) {
            ::kill(pid, SIGCONT);
            ::kill(pid, SIGKILL);
        }
        testkit::waitFor([] { return testkit::livingChildren("Feedhost").empty(); });
    }
    static constexpr std::chrono::milliseconds kDeadline{400};
};

// A host that stops answering (a stopped process) fails each call at its
// own deadline, on every thread at once; the host going on serves the next
// call.
TEST_F(Deadlines, AStoppedHostFailsEachCallAtItsDeadlineAndTheNextCallAfterItGoesOn) {
    host_.stop();
    // The stand-in host program: a real process that answers every request.
    const auto standIn = home_->path() / "Feedhost";
    std::filesystem::create_symlink(testkit::testBinFolder() / FEEDPORT_TEST_PEER, standIn);
    DataProcessor::Instance().launcher().setProgram(standIn);
    auto& processor = DataProcessor::Instance();
    const auto answered = [&] { return processor.Exchange(rq::Empty(kCheckDB)).size() == kHeaderSize; };
    processor.setCallDeadline(30s);  // the first call waits for the host to start
    ASSERT_TRUE(answered());         // and gets its (empty) answer
    processor.setCallDeadline(kDeadline);
    const auto hosts = testkit::livingChildren("Feedhost");
    ASSERT_EQ(hosts.size(), 1u);
    const int pid = *hosts.begin();

    ASSERT_TRUE(testkit::stopProcess(pid));
    std::vector<std::future<Clock::duration>> calls;
    for (int i = 0; i < 3; ++i) {
        calls.push_back(std::async(std::launch::async, [] {
            const auto start = Clock::now();
            EXPECT_TRUE(DataProcessor::Instance().Exchange(rq::Empty(kCheckDB)).empty());
            return Clock::now() - start;
        }));
    }
    for (auto& call : calls) {
        const auto took = call.get();
        EXPECT_GE(took, kDeadline - 50ms);
        // Each ended by its own deadline, not after the others' (a serial
        // wait would take three).
        EXPECT_LT(took, 2 * kDeadline + 300ms);
    }
    ::kill(pid, SIGCONT);
    // The next call is not held to the short deadline: on a loaded machine
    // the continued host may take longer than it to answer, and a call that
    // failed would start a second host.
    processor.setCallDeadline(30s);
    EXPECT_TRUE(answered());
    EXPECT_EQ(testkit::livingChildren("Feedhost"), hosts);  // no second host was started meanwhile
}

// A client that only listens (no call of its own) reconnects when its host
// goes, and the next host hears its registrations and references at once.
TEST_F(Deadlines, AListeningClientTellsTheNextHostAtOnce) {
    std::atomic<int> pushes{0};
    boost::signals2::scoped_connection c = AttendDataPushRegister(eDataType_T(2), [&](auto&&...) { ++pushes; });
    Attended attended(600001, eDataType_T(2));
    ASSERT_TRUE(host_.waitFor(kAttendDataAddRef));

    host_.stop();
    FakeHost second;
    ASSERT_TRUE(second.start());
    // No call from here on: the client finds the new host by itself.
    ASSERT_TRUE(second.waitFor(kAttendDataAddRef));
    ASSERT_TRUE(second.waitFor(kAttendDataPushRegister));
    second.pushToAll(quotePush());
    EXPECT_TRUE(testkit::waitFor([&] { return pushes.load() == 1; }));
    FeedportFini();
    second.stop();
}

// One call whose host answers after its deadline, while other threads call
// on and pushes stream in: the late call gets its default, the others get
// their own answers or (while the late one holds the pipe past their own
// deadlines) their defaults, never the late reply; pushes go on reaching
// their slot after the client has connected again.
TEST_F(Deadlines, AReplyPastItsDeadlineIsNeverTakenForAnotherCall) {
    std::atomic<int> pushes{0};
    boost::signals2::scoped_connection c = AttendDataPushRegister(eDataType_T(2), [&](auto&&...) { ++pushes; });
    constexpr std::uint32_t kLate = 1;
    host_.respond(kFetchCommodityDataOne, [](pipelink::ClientId, const Bytes& request) {
        const Bytes payload = payloadOf(request);
        feedgate::ByteReader in(payload);
        const std::uint32_t id = in.u32();
        if (id == kLate) std::this_thread::sleep_for(kDeadline + 300ms);
        stCommodity commodity;
        commodity.id = id;
        feedgate::ByteWriter w;
        w.u32(kCommoditySize);
        feedgate::Encode(w, commodity);
        return std::optional<Bytes>(message(kFetchCommodityDataOne, w.take()));
    });
    const std::uint32_t none = stCommodity{}.id;
    ASSERT_NE(none, kLate);
    std::atomic<bool> stop{false};
    std::thread pusher([&] {
        const Bytes push = quotePush();
        while (!stop.load()) {
            host_.pushToAll(push);
            std::this_thread::sleep_for(1ms);
        }
    });
    std::mutex mutex;
    std::vector<std::string> wrong;
    const auto caller = [&](std::uint32_t base) {
        for (std::uint32_t i = 0; i < 60; ++i) {
            const std::uint32_t got = FetchCommodityData(base + i)->id;
            if (got != base + i && got != none) {
                std::lock_guard lock(mutex);
                wrong.push_back(std::to_string(got) + " for " + std::to_string(base + i));
            }
        }
    };
    std::thread a(caller, 1000), b(caller, 5000);
    EXPECT_EQ(FetchCommodityData(kLate)->id, none);
    a.join();
    b.join();
    EXPECT_EQ(wrong, std::vector<std::string>{});
    EXPECT_EQ(FetchCommodityData(77)->id, 77u);
    const int before = pushes.load();
    EXPECT_TRUE(testkit::waitFor([&] { return pushes.load() > before; }));
    stop = true;
    pusher.join();
}

// The thread of a window: runs what others post to it, one job at a time.
class UiThread {
public:
    UiThread() : thread_([this] { run(); }) {}
    ~UiThread() {
        post({});
        thread_.join();
    }
    void post(std::function<void()> job) {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        changed_.notify_all();
    }

private:
    void run() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return !jobs_.empty(); });
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            if (!job) return;
            job();
        }
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> jobs_;
    std::thread thread_;
};

// Incoming messages run the slots under g_criticalsection. A slot that posts
// to a window's thread returns at once, even while that thread is busy
// waiting for g_criticalsection and making data calls: both go on.
TEST_F(Deadlines, ASlotThatPostsToABusyWindowThreadCannotDeadlock) {
    host_.respond(kCheckDB, message(kCheckDB, Bytes{1}));
    UiThread ui;
    std::atomic<int> handled{0}, uiCalls{0};
    std::promise<void> slotEntered;
    std::atomic<bool> first{true};
    boost::signals2::scoped_connection c = AttendDataPushRegister(eDataType_T(2), [&](auto&&...) {
        if (first.exchange(false)) slotEntered.set_value();
        ui.post([&] { ++handled; });  // posts, never waits for the window's thread
    });
    Attended attended(600001, eDataType_T(2));
    ASSERT_TRUE(host_.waitFor(kAttendDataAddRef));

    // The window's thread is busy: it waits for the data lock that the
    // incoming message holds, then calls the data service.
    std::promise<void> uiBusy;
    ui.post([&] {
        uiBusy.set_value();
        slotEntered.get_future().wait();
        CTheCriticalSection::Owner hold(g_criticalsection);
        if (CheckDB()) ++uiCalls;
    });
    uiBusy.get_future().wait();
    for (int i = 0; i < 20; ++i) host_.pushToAll(quotePush());
    EXPECT_TRUE(testkit::waitFor([&] { return handled.load() == 20 && uiCalls.load() == 1; }, 10s));
    // And a call from this thread is not held up by either.
    EXPECT_TRUE(CheckDB());
}

}  // namespace
}  // namespace feedport::test
