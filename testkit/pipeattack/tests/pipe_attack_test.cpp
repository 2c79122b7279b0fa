// Hostile local clients against the host's serving code, in a real host
// process (pipeattack_host) under the limits an attacker would exhaust:
// the host lives, stays small, goes on serving the clients it serves, and
// takes new clients again within two seconds once the attack ends.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <signal.h>
#include <stdlib.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "attacks.h"
#include "data_processor.h"
#include "pipe_commands.h"
#include "pipelink.h"
#include "qvutility.h"
#include "socket_io.h"
#include "system/system.h"
#include "wait_for.h"

namespace testkit::pipeattack {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr long kMemoryBoundKb = 200 * 1024;

fs::path binFolder() {
    const char* bin = std::getenv("TALVOR_TEST_BIN");
    return bin ? bin : ".";
}

std::wstring pipeName() { return string2wstring(feedport::kPipeName); }

class TempFolder {
public:
    explicit TempFolder(const char* tag) {
        std::string pattern = (fs::temp_directory_path() / (std::string("pipeattack-") + tag + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

class PipeAttack : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        runtime_ = new TempFolder("run");
        ::setenv("XDG_RUNTIME_DIR", runtime_->path().c_str(), 1);
        // The attacks hold more connections than a default soft limit allows.
        rlimit limit{};
        if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
            limit.rlim_cur = limit.rlim_max;
            ::setrlimit(RLIMIT_NOFILE, &limit);
        }
    }
    static void TearDownTestSuite() {
        delete runtime_;
        runtime_ = nullptr;
    }

    void SetUp() override {
        home_ = std::make_unique<TempFolder>("home");
        ::setenv("TALVOR_HOME", home_->path().c_str(), 1);
        ASSERT_TRUE(testkit::waitFor([] { return !pipelink_find(pipeName().c_str()); }));
        socket_ = pipelink::io::socketPath(pipeName());
        ASSERT_FALSE(socket_.empty());
    }

    void TearDown() override {
        auto& client = feedport::DataProcessor::Instance();
        connection_.disconnect();
        if (attended_) client.AttendDataRelease(1, DATATYPE_QUOTE, PERIOD_NONE);
        client.Fini();
        for (auto& c : attack_) closeAll(c);
        for (pid_t pid : hostPids()) ::kill(pid, SIGKILL);
        host_.wait(10s);
        testkit::waitFor([&] { return hostPids().empty(); }, 10s);
        home_.reset();
    }

    // The host, under `limits` (prlimit options) when given.
    bool startHost(const std::vector<std::string>& limits, const std::vector<std::string>& args = {}) {
        std::vector<std::string> argv;
        if (!limits.empty()) {
            argv.push_back("prlimit");
            argv.insert(argv.end(), limits.begin(), limits.end());
            argv.push_back("--");
        }
        argv.push_back((binFolder() / "pipeattack_host").string());
        argv.insert(argv.end(), args.begin(), args.end());
        if (!host_.start(argv)) return false;
        return testkit::waitFor([] { return pipelink_find(pipeName().c_str()); }, 10s);
    }

    // A client of the real library that only listens to pushed quotes.
    void listen() {
        auto& client = feedport::DataProcessor::Instance();
        client.launcher().setProgram(home_->path() / "no-host");
        connection_ = client.AttendDataPushRegister(DATATYPE_QUOTE, [this](auto&&...) { ++pushes_; });
        client.AttendDataAddRef(1, DATATYPE_QUOTE, PERIOD_NONE);
        attended_ = true;
    }
    bool stillReceiving() {
        const int before = pushes_.load();
        return testkit::waitFor([&] { return pushes_.load() >= before + 20; }, 10s);
    }

    // The listener takes a new client within two seconds.
    bool recovers() {
        return testkit::waitFor(
            [&] {
                Connection c = connectAndGreet(socket_, 200);
                if (c.fd >= 0) ::close(c.fd);
                return c.outcome == Outcome::Served;
            },
            2s);
    }

    std::vector<pid_t> hostPids() {
        std::vector<pid_t> out;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator("/proc", ec)) {
            const std::string name = entry.path().filename();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            std::ifstream status(entry.path() / "status");
            std::string line, comm;
            pid_t parent = -1;
            bool zombie = false;
            while (std::getline(status, line)) {
                if (line.rfind("Name:", 0) == 0) comm = line.substr(line.find_first_not_of(" \t", 5));
                if (line.rfind("PPid:", 0) == 0) parent = std::stoi(line.substr(5));
                if (line.rfind("State:", 0) == 0) zombie = line.find('Z') != std::string::npos;
            }
            if ((comm == "pipeattack_host" || comm == "Feedhost") && parent == ::getpid() && !zombie)
                out.push_back(std::stoi(name));
        }
        return out;
    }

    static TempFolder* runtime_;
    std::unique_ptr<TempFolder> home_;
    fs::path socket_;
    plat::sys::Process host_;
    std::vector<std::vector<Connection>> attack_;
    boost::signals2::connection connection_;
    bool attended_ = false;
    std::atomic<int> pushes_{0};
};

TempFolder* PipeAttack::runtime_ = nullptr;

// 400 connections of one user under a process limit that leaves the host
// room for 300 threads: the host's threads do not grow with its clients,
// those beyond its bound are refused with a reason, and the client it
// serves goes on receiving. The limit counts every thread of the user, so
// it is set above what the user runs now: other programs of the user (a
// second test run beside this one) take none of the host's room.
TEST_F(PipeAttack, FourHundredConnectionsUnderAProcessLimit300AboveTheUsersThreads) {
    const long limit = userThreadCount() + 300;
    ASSERT_TRUE(startHost({"--nproc=" + std::to_string(limit) + ":" + std::to_string(limit)}));
    listen();
    ASSERT_TRUE(stillReceiving());
    const long threadsBefore = threadCount(host_.pid());
    attack_.push_back(openMany(socket_, 400, false));
    const auto& a = attack_.back();
    EXPECT_EQ(countOf(a, Outcome::Failed), 0u);
    EXPECT_EQ(countOf(a, Outcome::Served), 255u);  // the bound is 256, the listening client is one
    ASSERT_EQ(countOf(a, Outcome::Refused), 145u);
    for (const auto& c : a)
        if (c.outcome == Outcome::Refused) { EXPECT_NE(c.refusal.find("clients already"), std::string::npos) << c.refusal; }
    EXPECT_TRUE(host_.running());
    EXPECT_EQ(threadCount(host_.pid()), threadsBefore);
    EXPECT_LT(residentKb(host_.pid()), kMemoryBoundKb);
    EXPECT_TRUE(stillReceiving());
    closeAll(attack_.back());
    EXPECT_TRUE(recovers());
}

// 2,000 frames whose header promises the largest payload and whose bytes
// never come: the host holds only what arrived, and gives it back.
TEST_F(PipeAttack, TwoThousandHalfSentFrames) {
    ASSERT_TRUE(startHost({}, {"--max-clients", "2100"}));
    listen();
    ASSERT_TRUE(stillReceiving());
    attack_.push_back(openMany(socket_, 2000, true));
    EXPECT_EQ(countOf(attack_.back(), Outcome::Served), 2000u);
    EXPECT_TRUE(stillReceiving());
    EXPECT_LT(residentKb(host_.pid()), kMemoryBoundKb);
    closeAll(attack_.back());
    EXPECT_TRUE(recovers());
    EXPECT_LT(residentKb(host_.pid()), kMemoryBoundKb);
    EXPECT_TRUE(stillReceiving());
}

// 1,100 connections against an open-file limit of 1,024: the host answers
// those it cannot take with a reason instead of leaving them waiting, and
// serves the others.
TEST_F(PipeAttack, ElevenHundredConnectionsAgainstAnOpenFileLimitOf1024) {
    ASSERT_TRUE(startHost({"--nofile=1024:1024"}, {"--max-clients", "2000"}));
    listen();
    ASSERT_TRUE(stillReceiving());
    attack_.push_back(openMany(socket_, 1100, false));
    const auto& a = attack_.back();
    EXPECT_EQ(countOf(a, Outcome::Failed), 0u);
    EXPECT_GT(countOf(a, Outcome::Served), 900u);
    ASSERT_GT(countOf(a, Outcome::Refused), 0u);
    for (const auto& c : a)
        if (c.outcome == Outcome::Refused) {
            EXPECT_NE(c.refusal.find("out of file descriptors"), std::string::npos) << c.refusal;
        }
    EXPECT_TRUE(host_.running());
    EXPECT_LT(residentKb(host_.pid()), kMemoryBoundKb);
    EXPECT_TRUE(stillReceiving());
    closeAll(attack_.back());
    EXPECT_TRUE(recovers());
}

// kill -9 of the host while a client only receives pushes: the client
// notices, starts a new host and tells it what it listens to, without a
// call of its own, and the pushes resume.
TEST_F(PipeAttack, KillDuringAPushOnlyStream) {
    const fs::path standIn = home_->path() / "Feedhost";
    fs::create_symlink(binFolder() / "pipeattack_host", standIn);
    auto& client = feedport::DataProcessor::Instance();
    listen();
    client.launcher().setProgram(standIn);
    ASSERT_TRUE(client._OpenPipe());  // the client starts the first host
    ASSERT_EQ(client.Init(), 1);      // and tells it what it listens to
    ASSERT_TRUE(stillReceiving());
    const auto first = hostPids();
    ASSERT_EQ(first.size(), 1u);
    ::kill(first[0], SIGKILL);
    EXPECT_TRUE(stillReceiving());
    const auto second = hostPids();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(second, first);
    EXPECT_LT(residentKb(second[0]), kMemoryBoundKb);
}

}  // namespace
}  // namespace testkit::pipeattack
