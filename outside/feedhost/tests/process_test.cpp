// The real program: single instance, a request over the real pipe, and a
// clean end on SIGTERM. Each test gets its own install root and its own
// runtime folder, so it never meets another Feedhost of this user.

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "feedgate/api/byte_io.h"
#include "pipe_commands.h"
#include "pipe_host.h"
#include "pipelink.h"
#include "reply_decoders.h"
#include "request_encoders.h"
#include "system/system.h"
#include "testkit/marketsim/market_sim.h"
#include "testkit/seed/seed.h"
#include "testkit/world/world.h"
#include "wait_for.h"

namespace feedhost {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class EnvOverride {
public:
    EnvOverride(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~EnvOverride() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

template <typename Pred>
bool waitFor(Pred pred, std::chrono::milliseconds limit = 20s) {
    return testkit::waitFor(pred, limit, 20ms);
}

int ignoreIncoming(ipcbuffer*, void*, int) {
    return 0;
}

// The incoming messages of the test's connection: id and commodity ids.
struct Incoming {
    std::mutex mutex;
    std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> messages;

    static int collect(ipcbuffer* buffer, void* context, int) {
        if (!buffer) return 0;
        auto* self = static_cast<Incoming*>(context);
        std::uint8_t header[8];
        while (buffer->copy(header, 8, 0) > 0) {
            feedgate::ByteReader h(header, 8);
            h.u32();
            std::vector<std::uint8_t> m(h.u32());
            if (m.size() < 8 ||
                buffer->read(m.data(), static_cast<int>(m.size())) != static_cast<int>(m.size()))
                break;
            feedgate::ByteReader in(m);
            const std::uint32_t id = in.u32();
            in.u32();
            std::vector<std::uint32_t> ids;
            if (id >= 65 && id <= 82) {
                const std::uint32_t n = in.u32();
                for (std::uint32_t i = 0; i < n && in.ok(); ++i) ids.push_back(in.u32());
            }
            std::lock_guard lock(self->mutex);
            self->messages.emplace_back(id, std::move(ids));
        }
        return 0;
    }
    bool has(std::uint32_t id, std::uint32_t commodity) {
        std::lock_guard lock(mutex);
        for (const auto& [m, ids] : messages)
            if (m == id && std::find(ids.begin(), ids.end(), commodity) != ids.end()) return true;
        return false;
    }
};

// One request and its whole reply, as the client library does it.
std::vector<std::uint8_t> ask(const std::vector<std::uint8_t>& request) {
    if (pipelink_send(request.data(), static_cast<int>(request.size())) <= 0) return {};
    std::vector<std::uint8_t> reply(8);
    if (pipelink_reply(reply.data(), 8) != 8) return {};
    feedgate::ByteReader h(reply);
    h.u32();
    const std::uint32_t length = h.u32();
    if (length <= 8) return reply;
    reply.resize(length);
    if (pipelink_reply(reply.data() + 8, static_cast<int>(length - 8)) != static_cast<int>(length - 8))
        return {};
    return reply;
}

class FeedhostProcess : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "feedhost-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "run");
        ::chmod((root_ / "run").c_str(), 0700);
        home_.emplace("TALVOR_HOME", root_.string());
        runtime_.emplace("XDG_RUNTIME_DIR", (root_ / "run").string());
        const char* bin = std::getenv("TALVOR_TEST_BIN");
        program_ = (bin ? fs::path(bin) : fs::path(".")) / "Feedhost";
        ASSERT_TRUE(fs::exists(program_)) << program_;
    }
    void TearDown() override {
        pipelink_disconnect();
        if (first_.running()) {
            first_.kill();
            first_.wait(10s);
        }
        runtime_.reset();
        home_.reset();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    void startFirst() {
        ASSERT_TRUE(first_.start({program_.string()}, root_));
        ASSERT_TRUE(waitFor([] { return pipelink_find(kPipeName); })) << "the pipe was never served";
    }

    fs::path root_;
    fs::path program_;
    std::optional<EnvOverride> home_, runtime_;
    plat::sys::Process first_;
};

TEST_F(FeedhostProcess, SecondInstanceExitsAtOnceAndTermEndsTheFirstCleanly) {
    startFirst();

    plat::sys::Process second;
    ASSERT_TRUE(second.start({program_.string()}, root_));
    ASSERT_TRUE(second.wait(15s)) << "the second instance kept running";
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(first_.running());
    EXPECT_TRUE(pipelink_find(kPipeName));

    first_.terminate();
    ASSERT_TRUE(first_.wait(20s)) << "SIGTERM did not end the host";
    EXPECT_EQ(first_.exitCode(), 0);
    EXPECT_FALSE(pipelink_find(kPipeName));
}

TEST_F(FeedhostProcess, AnswersARequestOverThePipeAndSavesOnTerm) {
    startFirst();
    ASSERT_EQ(pipelink_connect(kPipeName, 3000, ignoreIncoming, nullptr), 1);

    // Id 0 is never attended: the data service answers false.
    const auto request = feedport::request::AttendDataCheckRef(0, DATATYPE_QUOTE, PERIOD_NONE);
    ASSERT_GT(pipelink_send(request.data(), static_cast<int>(request.size())), 0);
    std::vector<std::uint8_t> reply(9);
    ASSERT_EQ(pipelink_reply(reply.data(), 8), 8);
    EXPECT_EQ(reply[0], feedport::kAttendDataCheckRef);
    EXPECT_EQ(reply[4], 9);  // header and one byte
    ASSERT_EQ(pipelink_reply(reply.data() + 8, 1), 1);
    EXPECT_FALSE(feedport::decodeBool(reply, feedport::kAttendDataCheckRef));
    pipelink_disconnect();

    first_.terminate();
    ASSERT_TRUE(first_.wait(20s)) << "SIGTERM did not end the host";
    EXPECT_EQ(first_.exitCode(), 0);
}

}  // namespace
}  // namespace feedhost

namespace feedhost {
namespace {

// The whole road with the real data service: a seeded install, the test
// market-data server, a registration and a subscription; the data service's
// pull signal reaches the client as its incoming message, and SIGTERM still
// ends the host cleanly with the managers holding data.
TEST_F(FeedhostProcess, ForwardsTheDataServicesSignalsToTheClient) {
    const testkit::world::World world(testkit::world::WorldConfig::small());
    ASSERT_TRUE(testkit::seed::writeInstall(world, root_.string(), testkit::seed::SeedOptions{}));
    testkit::marketsim::MarketSim sim(world);
    ASSERT_TRUE(sim.start(0));
    {
        std::ofstream ini(root_ / "wirelink.ini");
        ini << "servers=127.0.0.1:" << sim.port() << "\nuser=demo\npassword=demo\nauth_type=1\n";
    }
    const std::uint32_t id = world.commodities().front().id;

    startFirst();
    Incoming incoming;
    ASSERT_EQ(pipelink_connect(kPipeName, 3000, &Incoming::collect, &incoming), 1);
    const auto reg = feedport::request::AttendDataPullRegister(DATATYPE_HISTORY);
    ASSERT_GT(pipelink_send(reg.data(), static_cast<int>(reg.size())), 0);
    const auto add = feedport::request::AttendDataAddRef(id, DATATYPE_HISTORY, PERIOD_DAY);
    ASSERT_GT(pipelink_send(add.data(), static_cast<int>(add.size())), 0);

    const auto commodity = feedport::decodeCommodity(ask(feedport::request::FetchCommodityData(id)),
                                                     feedport::kFetchCommodityDataOne);
    EXPECT_EQ(commodity->id, id);
    EXPECT_TRUE(
        feedport::decodeBool(ask(feedport::request::AttendDataCheckRef(id, DATATYPE_HISTORY, PERIOD_DAY)),
                             feedport::kAttendDataCheckRef));
    stDividedInfo_T divided;
    divided.time = 19700101080000000LL;
    // The host may still be signing in to the server: fetch again now and
    // then, as a chart does, until the answer is announced.
    const auto fetch =
        feedport::request::FetchKchartData(id, PERIOD_DAY, divided, 20301231000000000LL, -50, false, false);
    auto lastFetch = std::chrono::steady_clock::now() - 1s;
    EXPECT_TRUE(waitFor([&] {
        if (std::chrono::steady_clock::now() - lastFetch >= 500ms) {
            ask(fetch);
            lastFetch = std::chrono::steady_clock::now();
        }
        return incoming.has(79, id);
    })) << "no pulled history reached the client";

    pipelink_disconnect();
    first_.terminate();
    ASSERT_TRUE(first_.wait(20s)) << "SIGTERM did not end the host";
    EXPECT_EQ(first_.exitCode(), 0);
}

}  // namespace
}  // namespace feedhost
