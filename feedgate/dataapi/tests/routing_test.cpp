// Registrations through the exports: which manager signal each data kind
// reaches, and the three notice signals.

#include <cstring>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "api_fixture.h"
#include "feedgate/api/feedgate_api.h"
#include "feedgate/managers/deal_data_mgr.h"
#include "feedgate/managers/history_data_mgr.h"
#include "feedgate/managers/market_monitor_mgr.h"
#include "feedgate/managers/min_data_mgr.h"
#include "feedgate/managers/pricestat_data_mgr.h"
#include "feedgate/managers/quote_data_mgr.h"
#include "feedgate/netio/network_io_mgr.h"
#include "feedgate/store/static_data_mgr.h"
#include "feedgate/wire/frame_format.h"

namespace {

// Tags of the fires of these tests; live data of other tests carry others.
constexpr unsigned kTagBase = 0x7A000000u;

// Pairs a signal with the name the expectation table uses. The pointers lead into the managers'
// single instances, so they stay usable after the list that holds them is gone.
struct NamedSignal {
    const char* name;
    signal8* signal;
};

// The position in this list is a signal's identity: fireAll adds it to kTagBase and indexOf looks
// it up by name. Both build the list anew, so the order must be the same on each call. The minute
// pull signal, for example, is entry 6 and fires with tag 0x7A000006.
std::vector<NamedSignal> allSignals() {
    auto& q = CQuoteDataMgr::Instance();
    auto& m = CMinDataMgr::Instance();
    auto& d = CDealDataMgr::Instance();
    auto& p = CPriceStatDataMgr::Instance();
    auto& h = CHistoryDataMgr::Instance();
    auto& mm = CMarketMonitorMgr::Instance();
    auto& s = CStaticDataMgr::Instance();
    return {{"quote pull", &q._pull_signal},        {"quote push", &q._push_signal},
            {"sort pull", &q._sort_pull_signal},    {"sort push", &q._sort_push_signal},
            {"full sort pull", &q._fullsort_pull_signal}, {"full sort push", &q._fullsort_push_signal},
            {"minute pull", &m._pull_signal},       {"minute push", &m._push_signal},
            {"deal pull", &d._pull_signal},         {"deal push", &d._push_signal},
            {"price stat pull", &p._pull_signal},   {"price stat push", &p._push_signal},
            {"history pull", &h._pull_signal},      {"history push", &h._push_signal},
            {"monitor pull", &mm._pull_signal},     {"monitor push", &mm._push_signal},
            {"static pull", &s._pull_signal},       {"static push", &s._push_signal}};
}

// Collects the list positions of the signals that reached a slot. The slot holds a pointer to its
// recorder, so the recorder must outlive the connection.
class Recorder {
public:
    DataArrivalSlot slot() {
        return [this](const std::vector<uint32_t>&, eDataType_T, eTimePeriod_T, int, uint64_t, uint64_t, int,
                      unsigned tag) {
            // Tags below the base belong to other traffic and are dropped; the subtraction below
            // would otherwise wrap them round to huge positions.
            if (tag < kTagBase) return;
            std::lock_guard lock(mutex_);
            seen_.push_back(tag - kTagBase);
        };
    }
    std::vector<unsigned> seen() {
        std::lock_guard lock(mutex_);
        return seen_;
    }

private:
    std::mutex mutex_;
    std::vector<unsigned> seen_;
};

// Fires every manager signal once, each with its own tag.
void fireAll() {
    const auto signals = allSignals();
    // The arguments are the same for all signals, even the data kind, so a slot can tell which
    // signal called it by the tag alone.
    for (unsigned i = 0; i < signals.size(); ++i)
        (*signals[i].signal)({1u}, DATATYPE_QUOTE, PERIOD_NONE, 0, 0, 0, 0, kTagBase + i);
}

using Routing = dataapitest::ApiTest;

unsigned indexOf(const char* name) {
    const auto signals = allSignals();
    for (unsigned i = 0; i < signals.size(); ++i)
        if (std::strcmp(signals[i].name, name) == 0) return i;
    // A misspelt name in the table is reported as a failure here; the 0 returned only lets the
    // test go on.
    ADD_FAILURE() << name;
    return 0;
}

// For each kind, registers one slot for pulls and one for pushes, fires all signals and checks
// which ones arrived.
TEST_F(Routing, EachDataKindReachesItsManagersSignalPair) {
    struct Case {
        int kind;
        const char* pull;
        const char* push;
    } cases[] = {
        {2, "quote pull", "quote push"},         {3, "sort pull", "sort push"},
        {9, "full sort pull", "full sort push"}, {4, "minute pull", "minute push"},
        {5, "deal pull", "deal push"},           {6, "price stat pull", "price stat push"},
        {8, "history pull", "history push"},     {11, "monitor pull", "monitor push"},
        // Kinds without a manager of their own, history minutes included
        // (they are announced on the minute manager's signals).
        {0, "static pull", "static push"},       {1, "static pull", "static push"},
        {7, "static pull", "static push"},       {10, "static pull", "static push"},
        {12, "static pull", "static push"},      {13, "static pull", "static push"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // Declared before the connections, so they are destroyed after them and no slot is left
        // pointing at a dead recorder.
        Recorder pulls, pushes;
        // The scoped connections end with each round, so a slot hears only the fires of its own
        // kind's round.
        boost::signals2::scoped_connection pull = AttendDataPullRegister(static_cast<eDataType_T>(c.kind), pulls.slot());
        boost::signals2::scoped_connection push = AttendDataPushRegister(static_cast<eDataType_T>(c.kind), pushes.slot());
        ASSERT_TRUE(pull.connected());
        ASSERT_TRUE(push.connected());
        fireAll();
        // Comparing with a one-element list checks three things at once: the right signal arrived,
        // it arrived once, and no other signal reached the slot.
        EXPECT_EQ(pulls.seen(), std::vector<unsigned>{indexOf(c.pull)});
        EXPECT_EQ(pushes.seen(), std::vector<unsigned>{indexOf(c.push)});
    }
}

TEST_F(Routing, SlotsRunInConnectionOrderUntilDisconnected) {
    std::vector<int> order;
    auto slotOf = [&order](int n) {
        return [&order, n](const std::vector<uint32_t>&, eDataType_T, eTimePeriod_T, int, uint64_t, uint64_t, int,
                           unsigned tag) {
            if (tag == kTagBase) order.push_back(n);
        };
    };
    // These connections are not scoped, so they last until the explicit disconnects below. That
    // has to happen before the test returns, because the slots write to its local vector.
    auto first = AttendDataPullRegister(DATATYPE_MINUTE, slotOf(1));
    auto second = AttendDataPullRegister(DATATYPE_MINUTE, slotOf(2));
    // A slot that does the same as an earlier one still counts as a connection of its own, so one
    // fire gives 1, 2, 1.
    auto again = AttendDataPullRegister(DATATYPE_MINUTE, slotOf(1));
    CMinDataMgr::Instance()._pull_signal({1u}, DATATYPE_MINUTE, PERIOD_TIMESHARE, 0, 0, 0, 0, kTagBase);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 1}));
    order.clear();
    first.disconnect();
    second.disconnect();
    again.disconnect();
    // The same fire as before now reaches nobody, which shows that all three disconnects took
    // effect.
    CMinDataMgr::Instance()._pull_signal({1u}, DATATYPE_MINUTE, PERIOD_TIMESHARE, 0, 0, 0, 0, kTagBase);
    EXPECT_TRUE(order.empty());
}

TEST_F(Routing, EventNoticesReachTheRegisteredSlot) {
    std::vector<std::pair<int, int>> seen;
    boost::signals2::scoped_connection c =
        EventNoticeRegister([&seen](eEventNoticeType_T kind, int value, const wchar_t*, const std::string&, unsigned) {
            // Notices of other kinds are ignored, so only the one fired below can end up in the
            // list.
            if (kind == NOTICE_USER_BLOCK_CHANGED) seen.emplace_back(kind, value);
        });
    CStaticDataMgr::Instance().FireEventNotice(NOTICE_USER_BLOCK_CHANGED, 12, nullptr, "", 0);
    // Writing 101 as a number also fixes the value of NOTICE_USER_BLOCK_CHANGED, which the
    // comparison with the constant alone would not do.
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{101, 12}}));
}

TEST_F(Routing, FetchDataNoticesCarryTheRequestsIds) {
    struct Seen {
        std::vector<uint32_t> ids;
        int kind;
        int notice;
    };
    std::vector<Seen> seen;
    boost::signals2::scoped_connection c = FetchDataEventNoticeRegister(
        [&seen](const std::vector<uint32_t>& ids, eDataType_T kind, eTimePeriod_T, unsigned, eEventNoticeType_T n) {
            seen.push_back({ids, kind, n});
        });
    // A quote-list request for one commodity that was given up.
    stFrameHeader_T header;
    header.type = feedgate::wire::kTypeQuoteList;
    // One record means one commodity id in the body, and the notice must report exactly that one.
    header.record_number = 1;
    std::uint8_t body[feedgate::wire::kQlReqSize] = {};
    const std::uint32_t id = 0x7A0001u;
    // The id takes the first four bytes of the zeroed body; memcpy avoids writing an integer
    // through a byte pointer.
    std::memcpy(body, &id, sizeof id);
    NetworkIOMgr::Instance().NotifyFetchData("", header, body, sizeof body, NOTICE_REQUEST_FAILED);
    // The slot runs within the NotifyFetchData call, so the result can be checked at once. The
    // assertion stops the test before the accesses to the first element if nothing arrived.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].ids, std::vector<uint32_t>{id});
    EXPECT_EQ(seen[0].kind, DATATYPE_QUOTE);
    EXPECT_EQ(seen[0].notice, NOTICE_REQUEST_FAILED);
}

TEST_F(Routing, UserIndexNoticeRegistrationConnects) {
    // The slot is never fired here; only the connection itself is checked.
    boost::signals2::scoped_connection c = UpdateUserIndexNoticeRegister([](int, int) {});
    EXPECT_TRUE(c.connected());
}

}  // namespace
