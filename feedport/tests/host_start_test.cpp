// Starting the host program: at most one start when the pipe is missing,
// also with two threads at once, a host still getting ready from an earlier
// call or one started ahead; a wait for the host's readiness; a missing
// program fails at once.

#include <fstream>
#include <signal.h>
#include <thread>

#include "client_fixture.h"
#include "host_launcher.h"
#include "pipelink.h"
#include "qvutility.h"
#include "request_encoders.h"

namespace feedport::test {
namespace {

class HostStart : public ::testing::Test {
protected:
    void SetUp() override {
        usePrivateRuntimeFolder();
        home_ = std::make_unique<TempFolder>("start");
        ::setenv("TALVOR_HOME", home_->path().c_str(), 1);
        // The stand-in host knows its part by the name it is started under.
        const std::filesystem::path bin = std::getenv("TALVOR_TEST_BIN") ? std::getenv("TALVOR_TEST_BIN") : ".";
        std::filesystem::create_symlink(bin / FEEDPORT_TEST_PEER, home_->path() / "Feedhost");
    }
    void TearDown() override {
        FeedportFini();
        for (int pid : testkit::livingChildren("Feedhost")) ::kill(pid, SIGKILL);
        eventually([] { return !pipelink_find(string2wstring(kPipeName).c_str()); });
    }
    std::vector<int> startedHosts() const {
        std::vector<int> pids;
        std::ifstream in(home_->path() / "host-starts");
        for (int pid; in >> pid;) pids.push_back(pid);
        return pids;
    }
    std::filesystem::path host() const { return home_->path() / "Feedhost"; }

    std::unique_ptr<TempFolder> home_;
};

TEST_F(HostStart, TwoThreadsStartOneHost) {
    HostLauncher launcher(string2wstring(kPipeName));
    launcher.setProgram(host());
    bool served[2] = {};
    std::thread a([&] { served[0] = launcher.ensureServed(); });
    std::thread b([&] { served[1] = launcher.ensureServed(); });
    a.join();
    b.join();
    EXPECT_TRUE(served[0]);
    EXPECT_TRUE(served[1]);
    EXPECT_EQ(launcher.starts(), 1);
    EXPECT_EQ(startedHosts().size(), 1u);
}

TEST_F(HostStart, ProgramThatCannotServeEndsTheWait) {
    const struct {
        const char* what;
        std::filesystem::path program;
        int starts;
    } rows[] = {{"missing program", home_->path() / "absent", 0}, {"program that ends", "/bin/true", 1}};
    for (const auto& r : rows) {
        HostLauncher launcher(string2wstring(kPipeName));
        launcher.setProgram(r.program);
        const auto before = std::chrono::steady_clock::now();
        EXPECT_FALSE(launcher.ensureServed()) << r.what;
        EXPECT_EQ(launcher.starts(), r.starts) << r.what;
        // Nothing waits for a host that cannot come.
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(30)) << r.what;
    }
}

// A program closing on a stop signal (a log-out signals every program at
// once, the host too) starts no host: one started by the close would
// outlive the session. So also while the signal waits for a thread to take
// it, as it does on a loaded machine until the thread the kernel chose
// runs: here every thread holds it off. In a child process, whose stop
// signal ends nothing else of the suite.
TEST_F(HostStart, NoHostIsStartedOnceAStopSignalCame) {
    for (const bool waiting : {false, true}) {
        SCOPED_TRACE(waiting ? "waiting for a thread" : "handled");
        EXPECT_EXIT(
            {
                HostLauncher launcher(string2wstring(kPipeName));
                launcher.setProgram(host());
                if (plat::sys::stopSignalPipe() < 0) std::_Exit(2);
                if (waiting) {
                    sigset_t term;
                    sigemptyset(&term);
                    sigaddset(&term, SIGTERM);
                    ::pthread_sigmask(SIG_BLOCK, &term, nullptr);
                    ::kill(::getpid(), SIGTERM);
                } else {
                    ::raise(SIGTERM);
                }
                const bool started = launcher.startAhead();
                const bool served = launcher.ensureServed();
                std::_Exit(!started && !served && launcher.starts() == 0 && startedHosts().empty() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// A host slow to serve, as on a loaded machine, is waited for by its
// readiness: the first call is delivered once the host serves, however long
// that takes; a held host that dies ends the wait at once.
TEST_F(HostStart, ASlowHostIsWaitedForUntilItServesOrEnds) {
    const auto hold = home_->path() / "host-hold";
    std::ofstream(hold) << "x";
    FeedportFini();
    DataProcessor::Instance().launcher().setProgram(host());
    std::atomic<int> answered{-2};
    std::thread call([&] {
        PipeBuffer reply;
        answered = DataProcessor::Instance().Ask(&reply, request::Empty(kCheckDB));
    });
    ASSERT_TRUE(eventually([&] { return startedHosts().size() == 1; }));
    // The host is started and held: the call keeps waiting for it.
    EXPECT_EQ(answered.load(), -2);
    std::filesystem::remove(hold);
    call.join();
    EXPECT_EQ(answered.load(), 8);
    EXPECT_EQ(startedHosts().size(), 1u);

    // A held host killed before it serves: the launcher sees it end.
    FeedportFini();
    for (int pid : testkit::livingChildren("Feedhost")) ::kill(pid, SIGKILL);
    ASSERT_TRUE(eventually([] { return !pipelink_find(string2wstring(kPipeName).c_str()); }));
    std::ofstream(hold) << "x";
    HostLauncher launcher(string2wstring(kPipeName));
    launcher.setProgram(host());
    std::atomic<bool> done{false};
    bool served = true;
    std::thread wait([&] {
        served = launcher.ensureServed();
        done = true;
    });
    ASSERT_TRUE(eventually([&] { return startedHosts().size() == 2; }));
    EXPECT_FALSE(done.load());
    ASSERT_TRUE(eventually([&] { return !testkit::livingChildren("Feedhost").empty(); }));
    for (int pid : testkit::livingChildren("Feedhost")) ::kill(pid, SIGKILL);
    wait.join();
    EXPECT_FALSE(served);
    std::filesystem::remove(hold);
}

// A call whose deadline passes while the host it started is still getting
// ready leaves that host running; the next calls wait for it rather than
// start a second host beside it, and are served once it is ready.
TEST_F(HostStart, AHostStillGettingReadyIsWaitedForNotJoinedByASecond) {
    const auto hold = home_->path() / "host-hold";
    std::ofstream(hold) << "x";
    HostLauncher launcher(string2wstring(kPipeName));
    launcher.setProgram(host());
    EXPECT_FALSE(launcher.ensureServed(std::chrono::steady_clock::now() + std::chrono::milliseconds(200)));
    ASSERT_TRUE(eventually([&] { return startedHosts().size() == 1; }));
    // Its deadline passed at once: the held host is still running.
    EXPECT_FALSE(launcher.ensureServed(std::chrono::steady_clock::now()));
    EXPECT_EQ(launcher.starts(), 1);
    bool served = false;
    std::thread wait([&] { served = launcher.ensureServed(); });
    std::filesystem::remove(hold);
    wait.join();
    EXPECT_TRUE(served);
    EXPECT_EQ(launcher.starts(), 1);
    EXPECT_EQ(startedHosts().size(), 1u);
    EXPECT_EQ(testkit::livingChildren("Feedhost").size(), 1u);
}

// A host started ahead (the launcher starts it as the sign-in is accepted)
// comes up beside the caller's own work: the start does not wait for its
// readiness, a second start ahead and the first call start no other host,
// and that call is served by it once it is ready. With a host serving,
// nothing is started.
TEST_F(HostStart, AHostStartedAheadServesTheFirstCall) {
    const auto hold = home_->path() / "host-hold";
    std::ofstream(hold) << "x";
    FeedportFini();
    DataProcessor::Instance().launcher().setProgram(host());
    const int starts = DataProcessor::Instance().launcher().starts();
    // The host is held before it serves: a start that waited for it would
    // not come back.
    EXPECT_EQ(FeedportStartHost(), 1);
    EXPECT_EQ(FeedportStartHost(), 1);
    ASSERT_TRUE(eventually([&] { return startedHosts().size() == 1; }));
    EXPECT_FALSE(pipelink_find(string2wstring(kPipeName).c_str()));
    std::atomic<int> answered{-2};
    std::thread call([&] {
        PipeBuffer reply;
        answered = DataProcessor::Instance().Ask(&reply, request::Empty(kCheckDB));
    });
    std::filesystem::remove(hold);
    call.join();
    EXPECT_EQ(answered.load(), 8);
    EXPECT_EQ(FeedportStartHost(), 1);
    EXPECT_EQ(DataProcessor::Instance().launcher().starts(), starts + 1);
    EXPECT_EQ(startedHosts().size(), 1u);
    EXPECT_EQ(testkit::livingChildren("Feedhost").size(), 1u);
}

// A host started ahead that nothing of this process has used is ended by
// FeedportEndUnusedHost (the launcher's sign-in did not succeed); once a
// call has reached it, it is left serving.
TEST_F(HostStart, AnUnusedHostStartedAheadIsEndedAndAUsedOneKept) {
    FeedportFini();
    DataProcessor::Instance().launcher().setProgram(host());
    EXPECT_EQ(FeedportStartHost(), 1);
    ASSERT_TRUE(eventually([&] { return startedHosts().size() == 1; }));
    FeedportEndUnusedHost();
    EXPECT_TRUE(testkit::livingChildren("Feedhost").empty());

    EXPECT_EQ(FeedportStartHost(), 1);
    PipeBuffer reply;
    EXPECT_EQ(DataProcessor::Instance().Ask(&reply, request::Empty(kCheckDB)), 8);
    FeedportEndUnusedHost();
    EXPECT_EQ(testkit::livingChildren("Feedhost").size(), 1u);
    EXPECT_TRUE(pipelink_find(string2wstring(kPipeName).c_str()));
    EXPECT_EQ(startedHosts().size(), 2u);
}

// The first call of a process without a host starts it from the library's
// folder and is then delivered; calls of other threads wait for it.
TEST_F(HostStart, FirstCallsStartTheHostAndAreDelivered) {
    FeedportFini();
    DataProcessor::Instance().launcher().setProgram(host());
    std::atomic<int> delivered{0};
    auto call = [&] {
        PipeBuffer reply;
        if (DataProcessor::Instance().Ask(&reply, request::Empty(kCheckDB)) == 8) ++delivered;
    };
    std::thread a(call), b(call);
    a.join();
    b.join();
    EXPECT_EQ(delivered.load(), 2);
    EXPECT_EQ(startedHosts().size(), 1u);
    EXPECT_TRUE(pipelink_find(string2wstring(kPipeName).c_str()));
}

// Caches release what they attended when the program ends, after
// FeedportFini: without a connection a release starts no host, which would
// outlive the program.
TEST_F(HostStart, ReleaseWithoutConnectionStartsNoHost) {
    FeedportFini();
    DataProcessor& client = DataProcessor::Instance();
    client.launcher().setProgram(host());
    const int starts = client.launcher().starts();
    client.AttendDataRelease(600000, DATATYPE_HISTORY, PERIOD_DAY);
    EXPECT_EQ(client.launcher().starts(), starts);
    EXPECT_TRUE(startedHosts().empty());
}

}  // namespace
}  // namespace feedport::test
