// Waits across threads and processes: a host that stops answering costs a
// call no more than its deadline and holds up no other thread beyond its
// own; a client that only listens finds the next host by itself; a slot
// that posts to a busy thread never deadlocks with it.

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "client_fixture.h"
#include "feedgate/api/byte_io.h"
#include "pipelink.h"
#include "qvutility.h"
#include "request_encoders.h"
#include "wait_for.h"
#include "testkit/support/processes.h"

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
