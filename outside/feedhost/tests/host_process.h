#pragma once
// The real data host as the process tests run it: its own install root and
// runtime folder per test, the program started from the build, requests
// over the real pipe, the incoming messages collected.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "feedgate/api/byte_io.h"
#include "pipe_host.h"
#include "pipelink.h"
#include "system/system.h"
#include "testkit/marketsim/market_sim.h"
#include "testkit/seed/seed.h"
#include "testkit/world/world.h"
#include "wait_for.h"

namespace feedhost {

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

inline int ignoreIncoming(ipcbuffer*, void*, int) {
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
inline std::vector<std::uint8_t> ask(const std::vector<std::uint8_t>& request) {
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

// The processor time a process has used so far, in clock ticks; -1 once
// it is gone.
inline long long processorTicks(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return -1;
    // The fields after the parenthesised name: utime and stime are the
    // 12th and 13th of them.
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 1; i <= 13 && rest >> field; ++i) {
        if (i == 12) utime = std::stoll(field);
        if (i == 13) stime = std::stoll(field);
    }
    return utime + stime;
}

// Waits for the host to end as long as it works: the way out saves every
// buffered history, which takes as long as the machine lets it. Only a host
// that used no processor time for `idle` counts as stuck.
inline bool endsWhileWorking(plat::sys::Process& host, std::chrono::seconds idle = 20s) {
    long long last = processorTicks(host.pid());
    auto progressed = std::chrono::steady_clock::now();
    while (!host.wait(500ms)) {
        const long long now = processorTicks(host.pid());
        if (now != last) {
            last = now;
            progressed = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - progressed > idle) {
            return false;
        }
    }
    return true;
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

    // A seeded installation whose data service signs in to `sim`.
    void installWithMarket(const testkit::world::World& world, testkit::marketsim::MarketSim& sim,
                           const testkit::seed::SeedOptions& options = {}) {
        ASSERT_TRUE(testkit::seed::writeInstall(world, root_.string(), options));
        ASSERT_TRUE(sim.start(0));
        std::ofstream ini(root_ / "wirelink.ini");
        ini << "servers=127.0.0.1:" << sim.port() << "\nuser=demo\npassword=demo\nauth_type=1\n";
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

}  // namespace feedhost
