#include "ui/ipc.h"

#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "system/system.h"
#include "test_app.h"
#include "ui/soft_check.h"

namespace plat {
namespace {

namespace fs = std::filesystem;

std::string peerPath() { return (fs::read_symlink("/proc/self/exe").parent_path() / "plat_ui_test_peer").string(); }

// Pumps this program's messages (its socket is served on the UI thread)
// until the peer ends; its exit code, or -1 when it never ended.
int runPeer(const std::vector<std::string>& args) {
    std::vector<std::string> argv{peerPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    sys::Process p;
    if (!p.start(argv)) return -2;
    if (!test::pumpUntil([&] { return !p.running(); }, std::chrono::seconds(60))) {
        p.kill();
        p.wait();
        return -1;
    }
    p.wait();
    return p.exitCode();
}

class IpcTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::app();
        ASSERT_FALSE(ipc::socketPath(currentProcessId()).empty());
        ASSERT_TRUE(fs::exists(ipc::socketPath(currentProcessId()))) << "the application serves its socket";
        ASSERT_TRUE(target.create(nullptr, Rect::fromSize(0, 0, 50, 50), ws::Frameless));
    }

    struct Target : test::RecordingWindow {
        std::vector<std::string> payloads;
        std::vector<Handle> senders;
        LResult handleMessage(Message& m) override {
            if (m.id == WM_COPYDATA) {
                auto* cds = reinterpret_cast<const CopyDataStruct*>(m.lparam);
                payloads.emplace_back(static_cast<const char*>(cds->lpData), cds->cbData);
                senders.push_back(static_cast<Handle>(m.wparam));
            }
            if (m.id == WM_USER + 12) return static_cast<LResult>(m.wparam * 2);
            return RecordingWindow::handleMessage(m);
        }
    } target;
};

TEST_F(IpcTest, TwoProgramsExchangeCopyDataAndPostedMessagesByHandle) {
    test::RecordingWindow other;
    ASSERT_TRUE(other.create(nullptr, Rect::fromSize(0, 0, 20, 20), ws::Frameless | ws::Visible));
    // The answer goes out as soon as the peer's messages are in.
    bool answered = false;
    std::string peerArgsTarget = std::to_string(target.handle());
    std::vector<std::string> args{"exchange", peerArgsTarget, std::to_string(other.handle())};
    std::vector<std::string> argv{peerPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    sys::Process p;
    ASSERT_TRUE(p.start(argv));
    ASSERT_TRUE(test::pumpUntil(
        [&] {
            if (!answered && !target.only(WM_USER + 9).empty()) {
                const Handle peer = static_cast<Handle>(target.only(WM_USER + 9)[0].wparam);
                EXPECT_TRUE(copyData(peer, target.handle(), 8, std::string("回信")));
                EXPECT_TRUE(post(peer, WM_USER + 10));
                answered = true;
            }
            return !p.running();
        },
        std::chrono::seconds(60)));
    p.wait();
    EXPECT_EQ(p.exitCode(), 0);

    ASSERT_EQ(target.payloads.size(), 1u);
    EXPECT_EQ(target.payloads[0], "来自另一个进程");
    EXPECT_EQ(handleProcess(target.senders[0]), static_cast<std::uint32_t>(p.pid()));
    auto posted = target.only(WM_USER + 9);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].lparam, 42);
    EXPECT_FALSE(other.isVisible()) << "the peer hid our window";
    EXPECT_FALSE(isWindow(static_cast<Handle>(posted[0].wparam))) << "the peer's window went with it";
}

TEST_F(IpcTest, ForgedSenderIsRefused) {
    EXPECT_EQ(runPeer({"forge", std::to_string(target.handle())}), 0);
    EXPECT_TRUE(target.payloads.empty());
}

TEST_F(IpcTest, ProgramOfAnotherUserIsRefused) {
    if (::getuid() != 0) GTEST_SKIP() << "needs root to run a peer as another user";
    const auto before = softFailureCount();
    // The peer ends once the connection was closed on it unanswered.
    EXPECT_EQ(runPeer({"otheruser", std::to_string(target.handle())}), 0);
    test::pumpPending();
    EXPECT_TRUE(target.only(WM_USER + 11).empty());
    EXPECT_GT(softFailureCount(), before) << "the refusal is logged";
}

// The handler of a send from another program runs a loop (a message box,
// a wait) in which that program gives up and leaves: its connection goes
// while the send is being handled, and the answer has no one to go to.
TEST_F(IpcTest, SenderThatLeavesDuringTheHandlerIsDroppedSafely) {
    sys::Process p;
    bool handled = false;
    struct Patient : Window {
        std::function<void()> onSend;
        LResult handleMessage(Message& m) override {
            if (m.id == WM_USER + 13 && onSend) onSend();
            return Window::handleMessage(m);
        }
        ~Patient() override { destroy(); }
    } patient;
    ASSERT_TRUE(patient.create(nullptr, Rect::fromSize(0, 0, 20, 20), ws::Frameless));
    patient.onSend = [&] {
        EXPECT_TRUE(test::pumpUntil([&] { return !p.running(); }, std::chrono::seconds(30)));
        // The connection's end is pending now: handling it (and the
        // deletions it leads to) happens inside this handler.
        for (int i = 0; i < 3; ++i) test::pumpPending();
        handled = true;
    };
    const auto before = softFailureCount();
    ASSERT_TRUE(p.start({peerPath(), "impatient", std::to_string(patient.handle())}));
    ASSERT_TRUE(test::pumpUntil([&] { return handled; }, std::chrono::seconds(30)));
    p.wait();
    EXPECT_EQ(p.exitCode(), 0) << "the send failed at its limit";
    EXPECT_GT(softFailureCount(), before) << "the answer nobody took is logged";
    // The server goes on serving.
    EXPECT_EQ(runPeer({"forge", std::to_string(target.handle())}), 0);
}

// An answer larger than the socket takes at once (1.2 MB against its
// buffer of some 200 KB) is written as the other program reads it.
TEST_F(IpcTest, AnAnswerLargerThanTheSocketTakesArrivesWhole) {
    constexpr std::size_t kLength = 400000;  // three UTF-8 bytes each
    target.setCaption(std::wstring(kLength, L'行'));
    EXPECT_EQ(runPeer({"caption", std::to_string(target.handle()), std::to_string(kLength)}), 0);
}

// Another program dismisses a window of this one while this one serves no
// request: it does not wait for them, and they are carried out in order once
// this program serves them.
TEST_F(IpcTest, ADismissedWindowIsHiddenAndClosedWithoutTheSenderWaiting) {
    test::RecordingWindow dismissed;
    ASSERT_TRUE(dismissed.create(nullptr, Rect::fromSize(0, 0, 20, 20), ws::Frameless | ws::Visible));
    sys::Process p;
    ASSERT_TRUE(p.start({peerPath(), "dismiss", std::to_string(dismissed.handle())}));
    // Not pumped meanwhile: the requests wait in this program's socket.
    p.wait();
    EXPECT_EQ(p.exitCode(), 0) << "the peer sent both requests without an answer";
    ASSERT_TRUE(test::pumpUntil([&] { return !dismissed.only(WM_CLOSE).empty(); }, std::chrono::seconds(60)));
    EXPECT_FALSE(dismissed.isVisible()) << "hidden before it was closed";
}

TEST_F(IpcTest, SecondInstanceBringsTheFirstForward) {
    const std::string name = "plat-ui-test-" + std::to_string(::getpid());
    ipc::SingleInstance first(name);
    ASSERT_TRUE(first.isFirst());
    EXPECT_EQ(first.firstProcess(), currentProcessId());
    int activations = 0;
    ipc::setActivationHandler([&] { ++activations; });
    EXPECT_EQ(runPeer({"second", name}), 0);
    EXPECT_EQ(activations, 1);
    ipc::setActivationHandler(nullptr);
}

TEST_F(IpcTest, UnreachableProgramsFailQuickly) {
    // A pid that serves no socket (pid 1 is never one of ours in a test).
    const Handle nowhere = makeHandle(1, 1);
    EXPECT_FALSE(post(nowhere, WM_USER));
    EXPECT_FALSE(isWindow(nowhere));
    EXPECT_FALSE(copyData(nowhere, target.handle(), 1, std::string("x")));
    EXPECT_FALSE(ipc::raiseWindow(nowhere));
}

}  // namespace
}  // namespace plat
