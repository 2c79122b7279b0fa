// The host's handling of what one client sends: each input is the messages
// of one connection, as [u16 length][message] pieces, handed to the host's
// serving core over a data service that records the calls. Every request
// must get exactly one reply, whatever its bytes.
#include <atomic>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "host.h"
#include "outside/feedhost/tests/fake_service.h"
#include "pipe_commands.h"
#include "request_encoders.h"

namespace {

// Stands in for the pipe to the clients. Replies are counted and dropped; pushes are accepted
// without counting, so they cannot upset the check of one reply per request.
class CountingTransport : public feedhost::Transport {
public:
    bool reply(feedhost::ClientId, const feedhost::Message&) override {
        ++replies;
        return true;
    }
    bool push(feedhost::ClientId, const feedhost::Message&) override { return true; }
    // A total for the whole process that is not reset, so the test compares its value before and
    // after a message.
    std::atomic<int> replies{0};
};

// Created on first use and not deleted, so no destructor runs at process exit. transport() and
// host() do the same.
feedhost::test::FakeService& service() {
    static auto* s = new feedhost::test::FakeService;
    return *s;
}
CountingTransport& transport() {
    static auto* t = new CountingTransport;
    return *t;
}
feedhost::Host& host() {
    static auto* h = new feedhost::Host(service(), transport());
    return *h;
}

}  // namespace

// The private home has to exist before the host is built, or its logs would go elsewhere.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::processHome();  // the host's logs go to a private install root
    host();
    return 0;
}

// Plays one connection from connect to disconnect and traps when a message gets the wrong number
// of replies.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The host lives across inputs, so each input connects under a new id and does not meet state
    // kept for an earlier client.
    static feedhost::ClientId next = 1;
    const feedhost::ClientId client = next++;
    fuzz::Input in(data, size);
    host().onConnect(client);
    while (in.left() > 0) {
        const std::string_view message = in.take(in.u16());
        // Only replies made before onMessage returns are counted for this message, so the host has
        // to answer within the call.
        const int before = transport().replies;
        host().onMessage(client, reinterpret_cast<const std::uint8_t*>(message.data()), message.size());
        // A request (known by its id) is answered exactly once, a one-way command never.
        std::uint32_t id = 0;
        // A message under four bytes leaves the id at 0.
        if (message.size() >= 4) std::memcpy(&id, message.data(), 4);
        const int replies = transport().replies - before;
        // Two or more replies are wrong for any message, even one that is cut short or has an
        // unknown id.
        if (replies > 1) __builtin_trap();
        const auto command = feedport::findCommand(id);
        // A reply is demanded only when the whole header is there and the id belongs to a known
        // request. Shorter or unknown messages may go unanswered.
        if (message.size() >= feedport::kHeaderSize && command && command->kind == feedport::CommandKind::Request &&
            replies != 1)
            __builtin_trap();
    }
    host().onDisconnect(client);
    // Comes after the disconnect, so calls recorded during it are dropped too and the record does
    // not grow from input to input.
    service().clearCalls();
    return 0;
}

// Seeds: a connection's worth of requests as the client encodes them.
void talvorFuzzSeeds(const fuzz::SeedSink& sink) {
    namespace req = feedport::request;
    // Puts the length in front, low byte first, so an 8-byte message starts with 08 00. A message
    // must stay under 65536 bytes to fit.
    auto piece = [](const feedport::request::Message& m) {
        std::string out;
        out.push_back(static_cast<char>(m.size() & 0xFF));
        out.push_back(static_cast<char>(m.size() >> 8));
        return out + std::string(m.begin(), m.end());
    };
    // Joins the messages in the given order into one seed, that is, one connection.
    auto emit = [&](const std::string& name, std::initializer_list<feedport::request::Message> messages) {
        std::string bytes;
        for (const auto& m : messages) bytes += piece(m);
        sink(name, bytes);
    };
    // Follows one subscription through its life: register, add a reference, check it, release it,
    // all on the same id and data type.
    emit("subscribe", {req::AttendDataPullRegister(DATATYPE_QUOTE), req::AttendDataPushRegister(DATATYPE_MINUTE),
                       req::AttendDataAddRef(1600000, DATATYPE_QUOTE, eTimePeriod_T{}),
                       req::AttendDataCheckRef(1600000, DATATYPE_QUOTE, eTimePeriod_T{}),
                       req::AttendDataRelease(1600000, DATATYPE_QUOTE, eTimePeriod_T{})});
    emit("commodities", {req::FetchCommodityData(1600000), req::FetchCommodity(1, L"600000"),
                         req::FetchCommodityData(std::vector<std::uint32_t>{1600000, 1600004}),
                         req::FetchCommodityState({1600000}), req::FetchSubBlock(L"BK0001")});
    emit("blocks", {req::FetchBlockCommodity({0xFFFC0001, 0xFFFC0002}),
                    req::ModifyBlockCommodity(0xFFFC0001, {1600000}, eModifyBlockType{}, 0),
                    req::ModifyBlock(0xFFFC0001, L"自选", eModifyBlockType{}, 1)});
    emit("titles", {req::FetchTitleListData({stTitleDesc{}}, {1600000}, false),
                    req::FetchFullSortData({stTitleDesc{}}, 0xFFFC0001, true), req::Empty(feedport::kFetchAllTitle)});
    emit("charts", {req::FetchKchartData(1600000, eTimePeriod_T{}, stDividedInfo_T{}, 20260101, -50, true, false),
                    req::FetchMinchartData(1600000, 0, 240, true, 7), req::FetchDealchartData(1600000, 0, 50, false)});
    emit("misc", {req::FetchURLData(3, "http://127.0.0.1/x", 0), req::UpdateStaticData("/tmp/none.zip", true),
                  req::SetUserInfo(stUserInfo{}, true), req::GetUserDefaultStock("user", 1),
                  req::FetchIndexRankingData("000001", 1, 2, 3)});
}
