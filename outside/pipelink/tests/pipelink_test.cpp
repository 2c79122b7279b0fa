#include "pipelink.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "frame_format.h"
#include "pipelink_server.h"
#include "socket_io.h"
#include "system/system.h"
#include "wait_for.h"

namespace pipelink {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string peerPath() { return (fs::read_symlink("/proc/self/exe").parent_path() / "pipelink_test_peer").string(); }

std::string uniqueName() {
    static int n = 0;
    return "pipelink-test-" + std::to_string(::getpid()) + "-" + std::to_string(++n);
}
std::wstring wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Runs the peer to its end; its exit code, or -1 when it hung.
int runPeer(const std::vector<std::string>& args) {
    std::vector<std::string> argv{peerPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto r = plat::sys::runAndWait(argv, 30s);
    return r.finished ? r.exitCode : -1;
}

// A server in this process that answers "ask:<x>" with "answer:<x>." and
// records what else happens.
class EchoServer {
public:
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::string> messages;
    std::vector<std::string> faults;
    int disconnects = 0;
    Server server;

    bool start(const std::wstring& name) {
        ServerHandlers h;
        h.onMessage = [this](ClientId id, const std::uint8_t* data, std::size_t size) {
            const std::string m(reinterpret_cast<const char*>(data), size);
            {
                std::lock_guard lock(mutex);
                messages.push_back(m);
                cv.notify_all();
            }
            if (m.rfind("ask:", 0) == 0) {
                const std::string a = "answer:" + m.substr(4) + ".";
                server.reply(id, a.data(), a.size());
            }
        };
        h.onDisconnect = [this](ClientId) {
            std::lock_guard lock(mutex);
            ++disconnects;
            cv.notify_all();
        };
        h.onFault = [this](ClientId, const std::string& why) {
            std::lock_guard lock(mutex);
            faults.push_back(why);
            cv.notify_all();
        };
        return server.start(name, h, limits);
    }
    ServerLimits limits;
    template <class Pred>
    void waitFor(Pred pred) {
        std::unique_lock lock(mutex);
        cv.wait(lock, pred);
    }
};

std::string ask(const std::string& request) {
    if (pipelink_send(request.data(), static_cast<int>(request.size())) != static_cast<int>(request.size()))
        return "<send failed>";
    std::string out;
    char c;
    while (out.empty() || out.back() != '.') {
        if (pipelink_reply(&c, 1) != 1) return "<reply failed>";
        out += c;
    }
    return out;
}

struct CallbackLog {
    std::mutex mutex;
    std::condition_variable cv;
    std::string pushed;
    int brokenCalls = 0;
};

int logCallback(ipcbuffer* buffer, void* context, int flag) {
    auto* log = static_cast<CallbackLog*>(context);
    std::lock_guard lock(log->mutex);
    if (!buffer) {
        if (flag) ++log->brokenCalls;
    } else {
        char buf[512];
        for (int n; (n = buffer->read(buf, sizeof buf)) > 0;) log->pushed.append(buf, static_cast<std::size_t>(n));
    }
    log->cv.notify_all();
    return 0;
}

// The connection's reader thread calls back into a CallbackLog until the
// connection ends: declared right after the log, this ends the connection
// before the log goes, however the test leaves its scope.
struct DisconnectAtEnd {
    DisconnectAtEnd() = default;
    DisconnectAtEnd(const DisconnectAtEnd&) = delete;
    DisconnectAtEnd& operator=(const DisconnectAtEnd&) = delete;
    ~DisconnectAtEnd() { pipelink_disconnect(); }
};

// The first frame of a served raw connection: the server's accept.
bool readsGreeting(int fd) {
    std::uint8_t raw[frame::kHeaderSize];
    frame::Header h{};
    return ::recv(fd, raw, sizeof raw, MSG_WAITALL) == static_cast<ssize_t>(sizeof raw) &&
           frame::decodeHeader(raw, h) && h.kind == frame::kAccept && h.length == 0;
}

class PipelinkTest : public ::testing::Test {
protected:
    void TearDown() override { pipelink_disconnect(); }
    std::string name = uniqueName();
    std::wstring wname = wide(name);
};

TEST_F(PipelinkTest, ClientInAnotherProcessGetsRepliesAndPushesApart) {
    // The peer's server half is the same code; here the peer is the client.
    // What the handlers touch is declared before the server, so it outlives
    // the server's threads.
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::string> oneWay;
    Server server;
    ServerHandlers h;
    h.onMessage = [&](ClientId id, const std::uint8_t* data, std::size_t size) {
        const std::string m(reinterpret_cast<const char*>(data), size);
        std::string answer;
        if (m.rfind("ask:", 0) == 0) {
            answer = "answer:" + m.substr(4) + ".";
        } else if (m == "push:3") {
            // Pushes whose bytes look like a reply must still reach only the callback.
            for (int i = 0; i < 3; ++i) {
                const std::string p = "pushed:" + std::to_string(i) + ".";
                server.push(id, p.data(), p.size());
            }
            answer = "done.";
        } else {
            std::lock_guard lock(mutex);
            oneWay.push_back(m);
            cv.notify_all();
            return;
        }
        server.reply(id, answer.data(), answer.size());
    };
    ASSERT_TRUE(server.start(wname, h));
    EXPECT_TRUE(pipelink_find(wname.c_str()));
    EXPECT_EQ(runPeer({"client", name}), 0);
    // The peer may exit before the server's loop has handled its last
    // one-way message: wait for it rather than read the list at once.
    std::unique_lock lock(mutex);
    EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(5), [&] { return !oneWay.empty(); }));
    EXPECT_EQ(oneWay, std::vector<std::string>{"bye"});
}

TEST_F(PipelinkTest, ServerInAnotherProcess) {
    plat::sys::Process peer;
    ASSERT_TRUE(peer.start({peerPath(), "server", name}));
    // The peer needs a moment to start serving; give up only when it died.
    ASSERT_TRUE(testkit::waitFor([&] { return pipelink_find(wname.c_str()) || !peer.running(); }, 30s));
    ASSERT_TRUE(pipelink_find(wname.c_str()));
    CallbackLog log;
    const DisconnectAtEnd disconnectBeforeLog;
    ASSERT_EQ(pipelink_connect(wname.c_str(), 3000, &logCallback, &log), 1);
    EXPECT_EQ(ask("ask:1"), "answer:1.");
    EXPECT_EQ(ask("push:2"), "done.");
    EXPECT_EQ(ask("ask:2"), "answer:2.");
    {
        std::unique_lock lock(log.mutex);
        log.cv.wait(lock, [&] { return log.pushed.size() >= std::strlen("pushed:0.pushed:1."); });
        EXPECT_EQ(log.pushed, "pushed:0.pushed:1.");
    }
    // The host going away is told to the callback once, without a buffer.
    EXPECT_EQ(ask("quit"), "bye.");
    {
        std::unique_lock lock(log.mutex);
        log.cv.wait(lock, [&] { return log.brokenCalls > 0; });
        EXPECT_EQ(log.brokenCalls, 1);
    }
    EXPECT_TRUE(peer.wait(30s));
    EXPECT_EQ(peer.exitCode(), 0);
    EXPECT_EQ(pipelink_send("x", 1), -1);
    EXPECT_FALSE(pipelink_find(wname.c_str()));
    EXPECT_EQ(pipelink_connect(wname.c_str(), 3000, &logCallback, &log), 0);
}

TEST_F(PipelinkTest, SecondServerOfTheSameNameIsRefused) {
    EchoServer first;
    ASSERT_TRUE(first.start(wname));
    EXPECT_EQ(runPeer({"second", name}), 0);
    Server inProcess;
    EXPECT_FALSE(inProcess.start(wname, {}));
    // The first still serves, and the name is free again once it stops.
    ASSERT_EQ(pipelink_connect(wname.c_str(), 3000, nullptr, nullptr), 1);
    EXPECT_EQ(ask("ask:x"), "answer:x.");
    pipelink_disconnect();
    first.server.stop();
    EXPECT_FALSE(pipelink_find(wname.c_str()));
    EXPECT_TRUE(inProcess.start(wname, {}));
}

TEST_F(PipelinkTest, ClientOfAnotherUserIsRefused) {
    if (::getuid() != 0) GTEST_SKIP() << "needs root to run a peer as another user";
    EchoServer server;
    ASSERT_TRUE(server.start(wname));
    EXPECT_EQ(runPeer({"otheruser", io::socketPath(wname).string()}), 0);
    server.waitFor([&] { return !server.faults.empty(); });
    EXPECT_EQ(server.faults, std::vector<std::string>{"peer of another user refused"});
    EXPECT_TRUE(server.messages.empty());
}

TEST_F(PipelinkTest, ServerOfAnotherUserIsRefused) {
    if (::getuid() != 0) GTEST_SKIP() << "needs root to run a peer as another user";
    const fs::path socket = io::socketPath(wname);
    plat::sys::Process peer;
    ASSERT_TRUE(peer.start({peerPath(), "otherserver", socket.string()}));
    // The peer listens before its socket appears under the name.
    ASSERT_TRUE(testkit::waitFor([&] { return fs::exists(socket) || !peer.running(); }, 30s));
    ASSERT_TRUE(fs::exists(socket));
    EXPECT_EQ(pipelink_connect(wname.c_str(), 3000, nullptr, nullptr), 0);
    EXPECT_EQ(pipelink_send("x", 1), -1);
    EXPECT_TRUE(peer.wait(30s));
    EXPECT_EQ(peer.exitCode(), 0);
    fs::remove(socket);
}

TEST_F(PipelinkTest, MalformedFrameDropsOnlyThatConnection) {
    EchoServer server;
    ASSERT_TRUE(server.start(wname));
    ASSERT_EQ(pipelink_connect(wname.c_str(), 3000, nullptr, nullptr), 1);
    const struct {
        const char* what;
        std::uint8_t header[8];
    } cases[] = {
        {"length over the cap", {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"unknown kind", {9, 0, 0, 0, 1, 0, 0, 0}},
        {"reply kind from a client", {2, 0, 0, 0, 1, 0, 0, 0}},
        {"reserved byte set", {1, 1, 0, 0, 1, 0, 0, 0}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const int fd = io::connectTo(io::socketPath(wname));
        ASSERT_GE(fd, 0);
        std::uint8_t bytes[9];
        std::memcpy(bytes, cases[i].header, 8);
        bytes[8] = 'x';
        ASSERT_EQ(::send(fd, bytes, sizeof bytes, MSG_NOSIGNAL), 9);
        EXPECT_TRUE(readsGreeting(fd)) << cases[i].what;
        char c;
        EXPECT_LE(::recv(fd, &c, 1, 0), 0) << cases[i].what;  // closed (or reset) without an answer
        ::close(fd);
        server.waitFor([&] { return server.faults.size() == i + 1; });
    }
    EXPECT_EQ(ask("ask:still"), "answer:still.");
    EXPECT_EQ(server.messages, std::vector<std::string>{"ask:still"});
}

TEST_F(PipelinkTest, ServerStopEndsClientsAndTellsTheCallback) {
    EchoServer server;
    ASSERT_TRUE(server.start(wname));
    CallbackLog log;
    const DisconnectAtEnd disconnectBeforeLog;
    ASSERT_EQ(pipelink_connect(wname.c_str(), 3000, &logCallback, &log), 1);
    EXPECT_EQ(ask("ask:1"), "answer:1.");
    server.server.stop();
    std::unique_lock lock(log.mutex);
    log.cv.wait(lock, [&] { return log.brokenCalls == 1; });
    lock.unlock();
    char c;
    EXPECT_EQ(pipelink_reply(&c, 1), 0);
    EXPECT_EQ(pipelink_send("ask:2", 5), -1);
    EXPECT_TRUE(server.server.clients().empty());
    EXPECT_FALSE(server.server.push(1, "x", 1));
}

TEST_F(PipelinkTest, CallsWithoutAConnectionFailQuietly) {
    pipelink_disconnect();
    pipelink_disconnect();
    char c;
    EXPECT_EQ(pipelink_send("x", 1), -1);
    EXPECT_EQ(pipelink_reply(&c, 1), 0);
    EXPECT_FALSE(pipelink_find(wname.c_str()));
    EXPECT_EQ(pipelink_connect(wname.c_str(), 3000, nullptr, nullptr), 0);
    EXPECT_FALSE(pipelink_find(nullptr));
}

// The callback may ask the server and wait for the reply, and may end the
// connection from inside; neither blocks the library.
struct Reentrant {
    std::mutex mutex;
    std::condition_variable cv;
    std::string answer;
    bool done = false;
};

int reentrantCallback(ipcbuffer* buffer, void* context, int) {
    if (!buffer) return 0;
    auto* r = static_cast<Reentrant*>(context);
    char header[4];
    if (buffer->copy(header, 4, 0) <= 0) return 0;
    char rest[64];
    buffer->read(rest, sizeof rest);
    const std::string answer = ask("ask:inside");
    pipelink_disconnect();
    std::lock_guard lock(r->mutex);
    r->answer = answer;
    r->done = true;
    r->cv.notify_all();
    return 0;
}

TEST_F(PipelinkTest, CallbackMayAskAndDisconnect) {
    EchoServer server;
    ASSERT_TRUE(server.start(wname));
    Reentrant r;
    ASSERT_EQ(pipelink_connect(wname.c_str(), 3000, &reentrantCallback, &r), 1);
    EXPECT_EQ(ask("ask:0"), "answer:0.");
    const auto clients = server.server.clients();
    ASSERT_EQ(clients.size(), 1u);
    ASSERT_TRUE(server.server.push(clients[0], "note", 4));
    std::unique_lock lock(r.mutex);
    r.cv.wait(lock, [&] { return r.done; });
    EXPECT_EQ(r.answer, "answer:inside.");
    lock.unlock();
    server.waitFor([&] { return server.disconnects >= 1; });
    EXPECT_EQ(pipelink_send("x", 1), -1);
}

TEST_F(PipelinkTest, UnreadRestOfAReplyIsDroppedByTheNextSend) {
    EchoServer server;
    ASSERT_TRUE(server.start(wname));
    ASSERT_EQ(pipelink_connect(wname.c_str(), 3000, nullptr, nullptr), 1);
    ASSERT_EQ(pipelink_send("ask:long", 8), 8);
    // A reply comes in one frame, so once part of it is read the rest is here.
    char part[3];
    ASSERT_EQ(pipelink_reply(part, 3), 3);
    EXPECT_EQ(ask("ask:next"), "answer:next.");
}

TEST_F(PipelinkTest, LargeMessagesCrossWhole) {
    Server server;
    ServerHandlers h;
    h.onMessage = [&](ClientId id, const std::uint8_t* data, std::size_t size) { server.reply(id, data, size); };
    ASSERT_TRUE(server.start(wname, h));
    ASSERT_EQ(pipelink_connect(wname.c_str(), 3000, nullptr, nullptr), 1);
    std::vector<std::uint8_t> big(3 * frame::kReadStep + 17);
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
    ASSERT_EQ(pipelink_send(big.data(), static_cast<int>(big.size())), static_cast<int>(big.size()));
    std::vector<std::uint8_t> back(big.size());
    ASSERT_EQ(pipelink_reply(back.data(), static_cast<int>(back.size())), static_cast<int>(back.size()));
    EXPECT_EQ(back, big);
}

}  // namespace
}  // namespace pipelink

namespace pipelink {
namespace {

// A callback that waits for a lock, as the data client's incoming messages
// wait for its data lock.
struct WaitsForLock {
    std::mutex lock;
    std::atomic<bool> entered{false};
    std::atomic<bool> finished{false};
};

int lockingCallback(ipcbuffer* buffer, void* context, int) {
    auto* w = static_cast<WaitsForLock*>(context);
    if (buffer) {
        char rest[64];
        while (buffer->read(rest, sizeof rest) > 0) {
        }
    }
    w->entered = true;
    std::lock_guard hold(w->lock);
    w->finished = true;
    return 0;
}

// The thread that holds the lock the callback waits for may reconnect (or
// disconnect) without waiting for that callback: waiting would deadlock.
TEST_F(PipelinkTest, DisconnectDoesNotWaitForACallbackStuckOnTheCallersLock) {
    const auto eventually = [](const std::function<bool()>& condition) { return testkit::waitFor(condition, 10s); };
    EchoServer server;
    ASSERT_TRUE(server.start(wname));
    static WaitsForLock w;  // the callback may still be leaving it when the test ends
    std::unique_lock held(w.lock);  // also waits for an earlier run's callback to leave
    w.entered = false;
    w.finished = false;
    ASSERT_EQ(pipelink_connect(wname.c_str(), 3000, &lockingCallback, &w), 1);
    EXPECT_EQ(ask("ask:0"), "answer:0.");
    const auto clients = server.server.clients();
    ASSERT_EQ(clients.size(), 1u);
    ASSERT_TRUE(server.server.push(clients[0], "note", 4));
    ASSERT_TRUE(eventually([] { return w.entered.load(); }));
    pipelink_disconnect();  // returns although the callback still waits
    EXPECT_FALSE(w.finished.load());
    held.unlock();
    EXPECT_TRUE(eventually([] { return w.finished.load(); }));
}

}  // namespace
}  // namespace pipelink

namespace pipelink {
namespace {

long residentKb() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) break;
    std::fclose(f);
    return kb;
}

// A served raw connection (its greeting read), or -1.
int rawClient(const std::wstring& name) {
    const int fd = io::connectTo(io::socketPath(name));
    if (fd < 0) return -1;
    if (!readsGreeting(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST_F(PipelinkTest, ClientsBeyondTheBoundAreRefusedWithAReasonAndOneNotice) {
    // Declared before the server: its threads call the handlers until it
    // stops, after the test's last line (the last client still connected).
    std::mutex mutex;
    std::vector<std::string> notices;
    std::atomic<int> disconnects{0};
    Server server;
    ServerHandlers h;
    h.onMessage = [&](ClientId id, const std::uint8_t* data, std::size_t size) { server.reply(id, data, size); };
    h.onDisconnect = [&](ClientId) { ++disconnects; };
    h.onRefusing = [&](const std::string& why) {
        std::lock_guard lock(mutex);
        notices.push_back(why);
    };
    ServerLimits limits;
    limits.maxClients = 2;
    ASSERT_TRUE(server.start(wname, h, limits));
    const int a = rawClient(wname), b = rawClient(wname);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    ASSERT_TRUE(testkit::waitFor([&] { return server.clients().size() == 2; }));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pipelink_connect(wname.c_str(), 1000, nullptr, nullptr), -1);
        char why[128];
        EXPECT_GT(pipelink_refusal(why, sizeof why), 0);
        EXPECT_NE(std::string(why).find("clients already"), std::string::npos) << why;
    }
    {
        std::lock_guard lock(mutex);
        ASSERT_EQ(notices.size(), 1u);  // one notice for the whole stretch
        EXPECT_NE(notices[0].find("bound of 2"), std::string::npos) << notices[0];
    }
    EXPECT_EQ(pipelink_send("x", 1), -1);
    ::close(a);
    ASSERT_TRUE(testkit::waitFor([&] { return disconnects.load() == 1; }));
    ASSERT_EQ(pipelink_connect(wname.c_str(), 1000, nullptr, nullptr), 1);
    EXPECT_EQ(pipelink_refusal(nullptr, 0), 0);
    ::close(b);
}

// A server of small requests bounds their length: a longer frame drops its
// client as a fault, before any of its payload is held, and the others are
// served as before.
TEST_F(PipelinkTest, AMessageLongerThanTheServersBoundDropsThatClient) {
    EchoServer server;
    server.limits.maxMessageBytes = 4096;
    ASSERT_TRUE(server.start(wname));
    const int fd = rawClient(wname);
    ASSERT_GE(fd, 0);
    std::uint8_t header[frame::kHeaderSize];
    frame::encodeHeader(header, frame::kMessage, 256u << 20);
    ASSERT_EQ(::send(fd, header, sizeof header, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof header));
    server.waitFor([&] { return !server.faults.empty() && server.disconnects >= 1; });
    EXPECT_NE(server.faults[0].find("a message of 268435456 bytes, more than the 4096"), std::string::npos)
        << server.faults[0];
    char byte;
    EXPECT_EQ(::recv(fd, &byte, 1, 0), 0);  // the server closed it
    ::close(fd);
    ASSERT_EQ(pipelink_connect(wname.c_str(), 3000, nullptr, nullptr), 1);
    const std::string longest = "ask:" + std::string(4096 - 5, 'x');
    EXPECT_EQ(ask(longest + "?"), "answer:" + longest.substr(4) + "?.");
}

TEST_F(PipelinkTest, HalfSentFramesHoldOnlyTheBytesThatArrived) {
    EchoServer server;
    ASSERT_TRUE(server.start(wname));
    const long before = residentKb();
    std::vector<int> fds;
    // Each promises the largest payload and sends three bytes of it.
    const std::uint8_t partial[11] = {1, 0, 0, 0, 0, 0, 0, 0x10, 'a', 'b', 'c'};
    for (int i = 0; i < 200; ++i) {
        const int fd = rawClient(wname);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::send(fd, partial, sizeof partial, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof partial));
        fds.push_back(fd);
    }
    ASSERT_EQ(pipelink_connect(wname.c_str(), 3000, nullptr, nullptr), 1);
    EXPECT_EQ(ask("ask:meanwhile"), "answer:meanwhile.");  // the others are still served
    EXPECT_LT(residentKb() - before, 64 * 1024) << "kB grown for 200 half-sent frames";
    for (int fd : fds) ::close(fd);
    ASSERT_TRUE(server.server.clients().size() <= 201);
    server.waitFor([&] { return server.disconnects >= 200; });
    EXPECT_EQ(server.messages, std::vector<std::string>{"ask:meanwhile"});
}

// Requests that arrive back to back in one write, or with a payload cut
// between writes, are each handled once and answered in order.
TEST_F(PipelinkTest, RequestsSentBackToBackAreAnsweredInOrder) {
    EchoServer server;
    ASSERT_TRUE(server.start(wname));
    const int fd = rawClient(wname);
    ASSERT_GE(fd, 0);
    std::vector<std::uint8_t> bytes;
    std::string expected;
    for (int i = 0; i < 5; ++i) {
        const std::string m = "ask:" + std::to_string(i) + std::string(static_cast<std::size_t>(i) * 1000, 'x');
        std::uint8_t header[frame::kHeaderSize];
        frame::encodeHeader(header, frame::kMessage, static_cast<std::uint32_t>(m.size()));
        bytes.insert(bytes.end(), header, header + sizeof header);
        bytes.insert(bytes.end(), m.begin(), m.end());
        expected += "answer:" + m.substr(4) + ".";
    }
    // All but the last payload's tail at once, then the tail.
    const std::size_t cut = bytes.size() - 100;
    ASSERT_EQ(::send(fd, bytes.data(), cut, MSG_NOSIGNAL), static_cast<ssize_t>(cut));
    server.waitFor([&] { return server.messages.size() >= 4; });
    ASSERT_EQ(::send(fd, bytes.data() + cut, bytes.size() - cut, MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size() - cut));
    io::FrameReader reader;
    std::string replies;
    frame::Header h{};
    std::vector<std::uint8_t> payload;
    while (replies.size() < expected.size() && reader.next(fd, h, payload) == io::ReadResult::Frame) {
        EXPECT_EQ(h.kind, frame::kReply);
        replies.append(payload.begin(), payload.end());
    }
    EXPECT_EQ(replies, expected);
    ::close(fd);
    server.waitFor([&] { return server.disconnects == 1; });
    EXPECT_EQ(server.messages.size(), 5u);
}

// Pushes stream in while the client asks again and again, so they are read
// now by the asking thread, now by the reader thread, and some come right
// behind a reply, in the same read: every push reaches the callback once and
// in order, and every reply is its request's.
TEST_F(PipelinkTest, PushesStayInOrderWhileCallsReadTheSocket) {
    Server server;
    ServerHandlers h;
    h.onMessage = [&](ClientId id, const std::uint8_t* data, std::size_t size) {
        const std::string m(reinterpret_cast<const char*>(data), size);
        const std::string answer = "answer:" + m.substr(4) + ".", after = "a" + m.substr(4) + ".";
        server.reply(id, answer.data(), answer.size());
        server.push(id, after.data(), after.size());
    };
    ASSERT_TRUE(server.start(wname, h));
    CallbackLog log;
    const DisconnectAtEnd disconnectBeforeLog;
    ASSERT_EQ(pipelink_connect(wname.c_str(), 3000, &logCallback, &log), 1);
    ASSERT_TRUE(testkit::waitFor([&] { return server.clients().size() == 1; }));
    const ClientId id = server.clients().front();
    constexpr int kPushes = 3000, kCalls = 300;
    std::thread pusher([&] {
        for (int i = 0; i < kPushes; ++i) {
            const std::string p = "p" + std::to_string(i) + ".";
            server.push(id, p.data(), p.size());
            if (i % 64 == 0) std::this_thread::yield();
        }
    });
    for (int i = 0; i < kCalls; ++i) {
        const std::string n = std::to_string(i);
        ASSERT_EQ(ask("ask:" + n), "answer:" + n + ".");
    }
    pusher.join();
    // Each sender's pushes in its own order; the two interleave freely.
    const auto apart = [](const std::string& all, char tag) {
        std::string out;
        for (std::size_t at = 0; at < all.size();) {
            const std::size_t end = all.find('.', at);
            if (end == std::string::npos) break;
            if (all[at] == tag) out += all.substr(at, end + 1 - at);
            at = end + 1;
        }
        return out;
    };
    std::string fromPusher, fromHandler;
    for (int i = 0; i < kPushes; ++i) fromPusher += "p" + std::to_string(i) + ".";
    for (int i = 0; i < kCalls; ++i) fromHandler += "a" + std::to_string(i) + ".";
    std::unique_lock lock(log.mutex);
    EXPECT_TRUE(log.cv.wait_for(lock, 10s, [&] {
        return log.pushed.size() >= fromPusher.size() + fromHandler.size();
    }));
    EXPECT_EQ(apart(log.pushed, 'p'), fromPusher);
    EXPECT_EQ(apart(log.pushed, 'a'), fromHandler);
    EXPECT_EQ(log.pushed.size(), fromPusher.size() + fromHandler.size());
}

TEST_F(PipelinkTest, AReplyThatNeverComesEndsAtTheDeadline) {
    Server server;
    ServerHandlers h;
    h.onMessage = [](ClientId, const std::uint8_t*, std::size_t) {};  // answers nothing
    ASSERT_TRUE(server.start(wname, h));
    ASSERT_EQ(pipelink_connect(wname.c_str(), 3000, nullptr, nullptr), 1);
    ASSERT_EQ(pipelink_send("ask:1", 5), 5);
    const auto start = std::chrono::steady_clock::now();
    char c[4];
    EXPECT_EQ(pipelink_reply_wait(c, sizeof c, 200), 0);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 190ms);
    EXPECT_LT(waited, 5s);
}

TEST_F(PipelinkTest, PushesToAClientThatDoesNotReadMakeItBusyUntilItReads) {
    Server server;
    std::atomic<int> writable{0};
    ServerHandlers h;
    h.onWritable = [&](ClientId) { ++writable; };
    ServerLimits limits;
    limits.maxQueuedBytes = 256 * 1024;
    ASSERT_TRUE(server.start(wname, h, limits));
    const int fd = rawClient(wname);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(testkit::waitFor([&] { return server.clients().size() == 1; }));
    const ClientId id = server.clients().front();
    const std::vector<std::uint8_t> chunk(64 * 1024, 7);
    // The socket's own buffers take some of it while the server writes on;
    // beyond the most they can hold, the queue stays over its bound whatever
    // the writer has done meanwhile.
    std::size_t socketHolds = 8u << 20;
    if (std::FILE* f = std::fopen("/proc/sys/net/core/wmem_max", "r")) {
        std::size_t most = 0;
        if (std::fscanf(f, "%zu", &most) == 1 && most > 0) socketHolds = 2 * most;
        std::fclose(f);
    }
    int pushed = 0;
    while (static_cast<std::size_t>(pushed) * chunk.size() < limits.maxQueuedBytes + socketHolds + chunk.size()) {
        ASSERT_TRUE(server.push(id, chunk.data(), chunk.size()));
        ++pushed;
    }
    ASSERT_TRUE(server.busy(id)) << pushed << " chunks pushed";
    EXPECT_EQ(writable.load(), 0);
    std::size_t expected = static_cast<std::size_t>(pushed) * (chunk.size() + frame::kHeaderSize), read = 0;
    std::vector<std::uint8_t> sink(1 << 16);
    while (read < expected) {
        const ssize_t r = ::recv(fd, sink.data(), sink.size(), 0);
        ASSERT_GT(r, 0);
        read += static_cast<std::size_t>(r);
    }
    EXPECT_TRUE(testkit::waitFor([&] { return writable.load() == 1; }));
    EXPECT_FALSE(server.busy(id));
    ::close(fd);
}


// A stopped server keeps no listening socket open, whether its clients were
// many or none: one left open would take connections that no one accepts,
// and a client connecting meanwhile would wait there instead of learning
// that the pipe is gone. The kernel lists every open socket bound to a name.
TEST_F(PipelinkTest, AStoppedServerKeepsNoSocketOpen) {
    const auto socketsNamed = [](const std::string& path) {
        std::ifstream table("/proc/net/unix");
        int count = 0;
        for (std::string line; std::getline(table, line);)
            if (line.size() >= path.size() && line.compare(line.size() - path.size(), path.size(), path) == 0) ++count;
        return count;
    };
    const std::string path = io::socketPath(wname).string();
    ASSERT_FALSE(path.empty());
    for (const int clients : {0, 1, 3, 0, 6}) {
        EchoServer server;
        ASSERT_TRUE(server.start(wname));
        std::vector<int> fds;
        for (int i = 0; i < clients; ++i) fds.push_back(rawClient(wname));
        for (int fd : fds) ASSERT_GE(fd, 0);
        ASSERT_TRUE(testkit::waitFor([&] { return server.server.clients().size() == static_cast<std::size_t>(clients); }));
        server.server.stop();
        EXPECT_EQ(socketsNamed(path), 0) << clients << " clients";
        for (int fd : fds) ::close(fd);
    }
}

// Serves "ask:<x>" with "answer:<x>." and a push "a<x>." behind it, and
// pushes from a thread of its own meanwhile: what many callers and the
// reader thread read side by side.
struct BusyServer {
    Server server;
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::string> unanswered;  // requests not answered at once
    bool answerLate = false;              // "ask:late..." waits for answerNow()
    std::map<std::string, ClientId> lateFrom;

    bool start(const std::wstring& name) {
        ServerHandlers h;
        h.onMessage = [this](ClientId id, const std::uint8_t* data, std::size_t size) {
            const std::string m(reinterpret_cast<const char*>(data), size);
            if (m.rfind("ask:late", 0) == 0) {
                std::lock_guard lock(mutex);
                unanswered.push_back(m);
                lateFrom[m] = id;
                cv.notify_all();
                return;
            }
            const std::string answer = "answer:" + m.substr(4) + ".", after = "a" + m.substr(4) + ".";
            server.reply(id, answer.data(), answer.size());
            server.push(id, after.data(), after.size());
        };
        return server.start(name, h);
    }
    bool waitForLate(const std::string& m) {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, 10s, [&] { return lateFrom.count(m) > 0; });
    }
};

// Every push of one sender in its order, apart from the others'.
std::string pushesTagged(const std::string& all, const std::string& tag) {
    std::string out;
    for (std::size_t at = 0; at < all.size();) {
        const std::size_t end = all.find('.', at);
        if (end == std::string::npos) break;
        if (all.compare(at, tag.size(), tag) == 0) out += all.substr(at, end + 1 - at);
        at = end + 1;
    }
    return out;
}

// Streams pushes "p<i>." to the one client until told to stop, holding
// off while the client has more than the server's bound waiting, as the
// host does: past the bound the server reads no more of the client's
// requests, and a stream that never let the queue drain would leave a call
// unanswered for as long as the stream went on.
class Pusher {
public:
    Pusher(Server& server, ClientId id) : thread_([this, &server, id] {
          for (int i = 0; !stop_.load(); ++i) {
              while (server.busy(id) && !stop_.load()) std::this_thread::yield();
              const std::string p = "p" + std::to_string(i) + ".";
              if (!server.push(id, p.data(), p.size())) break;
              sent_ += p;
              if (i % 16 == 0) std::this_thread::yield();
          }
      }) {}
    ~Pusher() { finish(); }
    // What was pushed, once the pushing ended.
    const std::string& finish() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        return sent_;
    }

private:
    std::atomic<bool> stop_{false};
    std::string sent_;
    std::thread thread_;
};

// Several threads ask in turn (an exchange at a time, as the data client
// keeps them) while pushes stream in: the socket passes between the callers
// and the reader thread all the time. Each caller reads only its own
// replies, and every push reaches the callback once, in its order.
TEST_F(PipelinkTest, ManyCallersAndStreamingPushesEachGetTheirOwn) {
    BusyServer server;
    ASSERT_TRUE(server.start(wname));
    CallbackLog log;
    const DisconnectAtEnd disconnectBeforeLog;
    ASSERT_EQ(pipelink_connect(wname.c_str(), 3000, &logCallback, &log), 1);
    ASSERT_TRUE(testkit::waitFor([&] { return server.server.clients().size() == 1; }));
    Pusher pusher(server.server, server.server.clients().front());
    constexpr int kCallers = 4, kCalls = 150;
    std::mutex exchange;
    std::vector<std::string> wrong(kCallers);
    std::vector<std::thread> callers;
    for (int t = 0; t < kCallers; ++t) {
        callers.emplace_back([&, t] {
            for (int i = 0; i < kCalls; ++i) {
                const std::string x = std::to_string(t) + "-" + std::to_string(i);
                std::lock_guard lock(exchange);
                const std::string got = ask("ask:" + x);
                if (got != "answer:" + x + ".") wrong[t] += got + " for " + x + "; ";
            }
        });
    }
    for (auto& c : callers) c.join();
    const std::string pushed = pusher.finish();
    for (int t = 0; t < kCallers; ++t) EXPECT_EQ(wrong[t], "") << "caller " << t;
    std::vector<std::string> perCaller(kCallers);
    for (int t = 0; t < kCallers; ++t)
        for (int i = 0; i < kCalls; ++i) perCaller[t] += "a" + std::to_string(t) + "-" + std::to_string(i) + ".";
    std::size_t total = pushed.size();
    for (auto& p : perCaller) total += p.size();
    std::unique_lock lock(log.mutex);
    EXPECT_TRUE(log.cv.wait_for(lock, 20s, [&] { return log.pushed.size() >= total; }));
    EXPECT_EQ(pushesTagged(log.pushed, "p"), pushed);
    for (int t = 0; t < kCallers; ++t)
        EXPECT_EQ(pushesTagged(log.pushed, "a" + std::to_string(t) + "-"), perCaller[t]) << "caller " << t;
    EXPECT_EQ(log.pushed.size(), total);
}

// A caller whose wait runs out gives the socket back, whether it was
// reading the socket itself or waiting for the reader thread (which holds it
// while pushes stream in): pushes go on reaching the callback, the late
// reply is not taken for a push, and once the caller has ended the
// connection, as it must, the next connection's calls are answered.
TEST_F(PipelinkTest, ACallerWhoseWaitRunsOutLeavesTheSocketToTheReader) {
    for (const bool streaming : {false, true}) {
        SCOPED_TRACE(streaming ? "pushes streaming" : "no pushes");
        BusyServer server;
        ASSERT_TRUE(server.start(wname));
        CallbackLog log;
        const DisconnectAtEnd disconnectBeforeLog;
        ASSERT_EQ(pipelink_connect(wname.c_str(), 3000, &logCallback, &log), 1);
        ASSERT_TRUE(testkit::waitFor([&] { return server.server.clients().size() == 1; }));
        const ClientId id = server.server.clients().front();
        std::optional<Pusher> pusher;
        if (streaming) pusher.emplace(server.server, id);
        ASSERT_EQ(pipelink_send("ask:late1", 9), 9);
        ASSERT_TRUE(server.waitForLate("ask:late1"));
        char c[16];
        EXPECT_EQ(pipelink_reply_wait(c, sizeof c, 50), 0);
        std::string pushed;
        if (pusher) pushed = pusher->finish();
        // The reply comes after all, and more pushes behind it.
        ASSERT_TRUE(server.server.reply(id, "answer:late1.", 13));
        for (const char* p : {"q1.", "q2."}) ASSERT_TRUE(server.server.push(id, p, 3));
        pushed += "q1.q2.";
        {
            std::unique_lock lock(log.mutex);
            EXPECT_TRUE(log.cv.wait_for(lock, 10s, [&] { return log.pushed.size() >= pushed.size(); }));
            EXPECT_EQ(log.pushed, pushed);
        }
        pipelink_disconnect();
        ASSERT_EQ(pipelink_connect(wname.c_str(), 3000, &logCallback, &log), 1);
        EXPECT_EQ(ask("ask:next"), "answer:next.");
        pipelink_disconnect();
    }
}

// The server going away while a caller waits for its reply ends the wait
// at once, not at the deadline, whoever holds the socket; the callback is
// told once, and the connection counts as ended.
TEST_F(PipelinkTest, TheServerGoingAwayMidCallEndsTheWait) {
    for (const bool streaming : {false, true}) {
        SCOPED_TRACE(streaming ? "pushes streaming" : "no pushes");
        BusyServer server;
        ASSERT_TRUE(server.start(wname));
        CallbackLog log;
        const DisconnectAtEnd disconnectBeforeLog;
        ASSERT_EQ(pipelink_connect(wname.c_str(), 3000, &logCallback, &log), 1);
        ASSERT_TRUE(testkit::waitFor([&] { return server.server.clients().size() == 1; }));
        std::optional<Pusher> pusher;
        if (streaming) pusher.emplace(server.server, server.server.clients().front());
        ASSERT_EQ(pipelink_send("ask:late2", 9), 9);
        ASSERT_TRUE(server.waitForLate("ask:late2"));
        std::thread stopper([&] {
            std::this_thread::sleep_for(20ms);  // the caller is waiting by then
            if (pusher) pusher->finish();
            server.server.stop();
        });
        const auto start = std::chrono::steady_clock::now();
        char c[16];
        EXPECT_EQ(pipelink_reply_wait(c, sizeof c, 60000), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
        stopper.join();
        EXPECT_EQ(pipelink_connected(), 0);
        std::unique_lock lock(log.mutex);
        EXPECT_TRUE(log.cv.wait_for(lock, 10s, [&] { return log.brokenCalls == 1; }));
        lock.unlock();
        pipelink_disconnect();
    }
}

}  // namespace
}  // namespace pipelink
