// Sends from another thread of this process wait at most their limit, also
// when the UI thread is busy or is itself waiting for the sender.
#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "test_app.h"
#include "testkit/support/wait_for.h"
#include "ui/message.h"
#include "ui/window.h"

namespace plat {
namespace {

using namespace std::chrono_literals;

// Answers WM_USER + 1 with wparam * 2; WM_COPYDATA with the byte count, after
// copying the bytes; either one first waits while `holdUntil` says so.
class Receiver : public Window {
public:
    std::function<bool()> holdUntil;
    std::atomic<bool> began{false};
    int handled = 0;
    std::string copied;
    LResult handleMessage(Message& m) override {
        if (m.id != WM_USER + 1 && m.id != WM_COPYDATA) return defaultHandling(m);
        began = true;
        if (holdUntil) {
            EXPECT_TRUE(testkit::waitFor(holdUntil));
        }
        ++handled;
        if (m.id == WM_COPYDATA) {
            auto* cds = reinterpret_cast<const CopyDataStruct*>(m.lparam);
            copied.assign(static_cast<const char*>(cds->lpData), cds->cbData);
            return static_cast<LResult>(cds->cbData);
        }
        return static_cast<LResult>(m.wparam * 2);
    }
    ~Receiver() override { destroy(); }
};

class SendLimitTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::app();
        ASSERT_TRUE(receiver.create(nullptr, Rect::fromSize(0, 0, 10, 10), ws::Frameless));
    }
    // Pumps until a later message posted now has been handled, which shows
    // that everything queued before it was handled (or dropped) too.
    void drainQueue() {
        static constexpr std::uint32_t kMarker = WM_USER + 77;
        struct Marker : Window {
            bool seen = false;
            LResult handleMessage(Message& m) override {
                if (m.id == kMarker) seen = true;
                return defaultHandling(m);
            }
            ~Marker() override { destroy(); }
        } marker;
        ASSERT_TRUE(marker.create(nullptr, Rect::fromSize(0, 0, 5, 5), ws::Frameless));
        ASSERT_TRUE(post(marker.handle(), kMarker));
        ASSERT_TRUE(test::pumpUntil([&] { return marker.seen; }));
    }
    Receiver receiver;
};

TEST_F(SendLimitTest, AnsweredWithinTheLimit) {
    LResult result = 0;
    auto sent = std::async(std::launch::async, [&] {
        return sendTimeout(receiver.handle(), WM_USER + 1, 21, 0, 5s, &result);
    });
    ASSERT_TRUE(test::pumpUntil([&] { return sent.wait_for(0s) == std::future_status::ready; }));
    EXPECT_TRUE(sent.get());
    EXPECT_EQ(result, 42);
}

TEST_F(SendLimitTest, BusyUiThreadMakesTheSendFailAtItsLimitAndTheMessageIsWithdrawn) {
    const struct {
        const char* name;
        std::chrono::milliseconds limit;
    } cases[] = {{"short limit", 100ms}, {"no wait", 0ms}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LResult result = -1;
        auto sent = std::async(std::launch::async, [&] {
            return sendTimeout(receiver.handle(), WM_USER + 1, 21, 0, c.limit, &result);
        });
        // The UI thread waits for the sender and handles nothing meanwhile:
        // without a bound on the send, neither would ever go on.
        const bool ended = sent.wait_for(10s) == std::future_status::ready;
        if (!ended) test::pumpUntil([&] { return sent.wait_for(0s) == std::future_status::ready; });
        ASSERT_TRUE(ended);
        EXPECT_FALSE(sent.get());
        EXPECT_EQ(result, -1) << "no result for a failed send";
        drainQueue();
        EXPECT_EQ(receiver.handled, 0) << "a withdrawn message is never handled";
    }
    EXPECT_FALSE(receiver.began);
}

TEST_F(SendLimitTest, ReceiverStillRunningAtTheLimitFinishesSafely) {
    std::atomic<bool> senderGaveUp{false};
    receiver.holdUntil = [&] { return senderGaveUp.load(); };
    struct Case {
        const char* name;
        bool copy;
    };
    for (const Case& c : {Case{"send", false}, Case{"copy data", true}}) {
        SCOPED_TRACE(c.name);
        senderGaveUp = false;
        receiver.began = false;
        receiver.handled = 0;
        LResult result = -1;
        auto sent = std::async(std::launch::async, [&] {
            bool ok = false;
            if (c.copy) {
                // The sender's bytes are gone once it returns.
                auto bytes = std::make_unique<std::string>("600000,浦发银行");
                ok = copyData(receiver.handle(), 0, 3, bytes->data(), static_cast<std::uint32_t>(bytes->size()), 200ms);
                std::memset(bytes->data(), 'x', bytes->size());
            } else {
                ok = sendTimeout(receiver.handle(), WM_USER + 1, 21, 0, 200ms, &result);
            }
            senderGaveUp = true;
            return ok;
        });
        // The receiver begins, then holds the UI thread until the sender
        // has given up.
        ASSERT_TRUE(test::pumpUntil([&] { return receiver.handled == 1; }));
        EXPECT_TRUE(receiver.began);
        EXPECT_FALSE(sent.get());
        EXPECT_EQ(result, -1);
        if (c.copy) {
            EXPECT_EQ(receiver.copied, "600000,浦发银行");
        }
    }
}

}  // namespace
}  // namespace plat
