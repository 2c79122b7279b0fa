// The fetch-data event notices of failed and notified requests, and the
// event notices of finished internal requests.

#include <cstring>

#include <gtest/gtest.h>

#include "feedgate/api/byte_io.h"
#include "feedgate/wire/channels/sync_request_io.h"
#include "feedgate/wire/frame_format.h"
#include "netio_fixture.h"

namespace {

using netiotest::ManagerTest;

// Fields stand in the order of the signal's arguments, because the handlers fill them by brace
// initialization.
struct FetchNotice {
    std::vector<std::uint32_t> ids;
    int kind = -1;
    int period = -1;
    unsigned number = 0;
    int notice = 0;
};

// The first five fields are the input, the rest the expected notice. When raised is false, the
// expected ids, kind, period and number are not compared.
struct NotifyCase {
    const char* name;
    std::uint16_t type;
    std::uint16_t record_number;
    std::vector<std::uint8_t> body;
    std::string text;
    bool raised;
    std::vector<std::uint32_t> ids;
    int kind;
    int period;
    unsigned number;
};

// Writes each value as four little-endian bytes followed by zeros up to stride, which must be at
// least 4. For example, {11, 12, 13} with stride 12 gives 36 bytes, with the values at offsets 0,
// 12 and 24.
std::vector<std::uint8_t> u32s(std::initializer_list<std::uint32_t> values, std::size_t stride = 4) {
    std::vector<std::uint8_t> out;
    for (auto v : values) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        out.resize(out.size() + stride - 4);
    }
    return out;
}

// Lays out the id in bytes 0 to 3 and the period in byte 4, then fills with zeros to 17 bytes.
std::vector<std::uint8_t> historyRequest(std::uint32_t id, std::int8_t period) {
    auto body = u32s({id});
    body.push_back(static_cast<std::uint8_t>(period));
    body.resize(17);
    return body;
}

class NotifyFetchData : public ManagerTest {
protected:
    // Returns the notices raised during one NotifyFetchData call. The handler writes into the
    // local vector by reference, so it is disconnected before returning, and a notice raised after
    // the call would not be seen.
    std::vector<FetchNotice> raise(const NotifyCase& c, int kind = 102) {
        std::vector<FetchNotice> seen;
        auto conn = mgr_->FetchDataEventNoticeRegister([&](const std::vector<std::uint32_t>& ids, eDataType_T k,
                                                           eTimePeriod_T p, unsigned n, eEventNoticeType_T notice) {
            seen.push_back({ids, k, p, n, notice});
        });
        stFrameHeader_T h;
        h.type = c.type;
        h.record_number = c.record_number;
        mgr_->NotifyFetchData(c.text, h, c.body.data(), static_cast<std::int32_t>(c.body.size()), kind);
        conn.disconnect();
        return seen;
    }
};

TEST_F(NotifyFetchData, MapsEachRequestKindToItsIdsKindAndPeriod) {
    // The rows pin down several rules. Expected kinds mostly equal the type without its 0x4000
    // bit, as 0x4005 gives 5, but 0x400A gives 3. A numeric text on a quote list replaces the ids
    // and turns kind 2 into 3; on minutes it becomes the number, and the non-numeric "x" yields 0.
    // Sorted ids lose their 0x40000 part, so 0x40005 becomes 5. A record number of 5 over a
    // 24-byte body with stride 12 still yields only two ids. History periods 19 and 23 both become
    // 3, while 9 stays 9.
    const NotifyCase cases[] = {
        {"quote list, no text", 2, 3, u32s({11, 12, 13}, 12), "", true, {11, 12, 13}, 2, 0, 0},
        {"quote list, block tag", 2, 3, u32s({11, 12, 13}, 12), "123", true, {123}, 3, 0, 0},
        {"quote list subscription", 0x4002, 1, u32s({21}, 12), "", true, {21}, 2, 0, 0},
        {"quote list, count beyond the body", 2, 5, u32s({31, 32}, 12), "", true, {31, 32}, 2, 0, 0},
        {"sorted page", 3, 1, u32s({0x40000 + 5}), "", true, {5}, 3, 0, 0},
        {"short sorted page subscription", 0x400A, 1, u32s({0x40000 + 9}), "", true, {9}, 3, 0, 0},
        {"minutes with a tag", 4, 1, u32s({600000}), "42", true, {600000}, 4, 11, 42},
        {"deals", 0x4005, 1, u32s({600001}), "", true, {600001}, 5, 0, 0},
        {"price statistics", 6, 1, u32s({600002}), "x", true, {600002}, 6, 0, 0},
        {"history, period 19", 8, 1, historyRequest(600003, 19), "", true, {600003}, 8, 3, 0},
        {"history, period 23", 8, 1, historyRequest(600003, 23), "", true, {600003}, 8, 3, 0},
        {"history, period 9", 0x4008, 1, historyRequest(600003, 9), "", true, {600003}, 8, 9, 0},
        {"full sort", 9, 1, u32s({0x40000 + 7}), "", true, {7}, 9, 0, 0},
        {"market monitor", 11, 1, {1, 0, 0, 0}, "7", true, {1}, 11, 0, 7},
        {"history minutes", 12, 1, u32s({600004}), "", true, {600004}, 12, 11, 0},
        {"unused kind 7", 7, 1, u32s({1}), "", false, {}, 0, 0, 0},
        {"real-time push minutes", 0x4804, 1, u32s({1}), "", false, {}, 0, 0, 0},
        {"sorted page without a body", 3, 1, {}, "", false, {}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Puts the row's name into any failure message, since all rows share the same assertions.
        SCOPED_TRACE(c.name);
        const auto seen = raise(c);
        if (!c.raised) {
            EXPECT_TRUE(seen.empty());
            continue;
        }
        // Exactly one notice is expected per request, and stopping here on a mismatch protects the
        // seen[0] accesses below.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].ids, c.ids);
        EXPECT_EQ(seen[0].kind, c.kind);
        EXPECT_EQ(seen[0].period, c.period);
        EXPECT_EQ(seen[0].number, c.number);
        EXPECT_EQ(seen[0].notice, 102);
    }
}

TEST_F(NotifyFetchData, PassesTheNoticeKindOn) {
    // Uses 104 instead of the helper's default 102, so a notice kind fixed inside the manager
    // would fail here.
    const auto seen = raise({"deals", 5, 1, u32s({600001}), "", true, {600001}, 5, 0, 0}, 104);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].notice, 104);
}

TEST_F(NotifyFetchData, FinishedInternalRequestsBecomeEventNotices) {
    namespace uf = feedgate::channels::url_fetch;
    std::vector<std::uint8_t> url(uf::kRecordSize, 0);
    // The rest of the record stays zero, so this single byte makes the request number 17, which
    // comes back as the notice's value.
    url[uf::kRequestNumber] = 17;
    url[uf::kSuccess] = 0;
    stFrameHeader_T h;
    h.type = feedgate::wire::kTypeInternalUrlFetch;
    mgr_->OnClientInternalData("page text", &h, url.data(), static_cast<std::int32_t>(url.size()), COM_PROTO_INTERNAL,
                               100);
    // Same record and request number with only the success flag flipped, so the second notice
    // should differ from the first just in its wide text.
    url[uf::kSuccess] = 1;
    mgr_->OnClientInternalData("page text", &h, url.data(), static_cast<std::int32_t>(url.size()), COM_PROTO_INTERNAL,
                               100);
    // A record of another kind, and a record too short for its flag, raise nothing.
    h.type = 0x0C03;
    // The bytes are still those of the successful record, so only the header's type can keep this
    // one from being reported.
    mgr_->OnClientInternalData("", &h, url.data(), static_cast<std::int32_t>(url.size()), COM_PROTO_INTERNAL, 100);
    // With the type restored, the length of 8 passed below is the only remaining reason to raise
    // nothing.
    h.type = feedgate::wire::kTypeInternalUrlFetch;
    mgr_->OnClientInternalData("", &h, url.data(), 8, COM_PROTO_INTERNAL, 100);

    // Read without waiting, so the notices must have been raised by the time OnClientInternalData
    // returns. Two entries from four calls show that the last two were dropped.
    const auto seen = notices();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].kind, 100);
    EXPECT_EQ(seen[0].value, 17);
    // The success flag travels as wide text, "false" for 0 and "true" for 1, while the page text
    // arrives unchanged in the narrow string.
    EXPECT_EQ(seen[0].wide, L"false");
    EXPECT_EQ(seen[0].narrow, "page text");
    EXPECT_EQ(seen[1].wide, L"true");
}

// Enters through OnClientInternalData rather than NotifyFetchData, so it covers the dispatch on
// the protocol argument that the table test bypasses.
TEST_F(NotifyFetchData, AFailureNoticeOfTheChannelReachesTheFetchDataSignal) {
    std::vector<FetchNotice> seen;
    auto conn = mgr_->FetchDataEventNoticeRegister([&](const std::vector<std::uint32_t>& ids, eDataType_T k,
                                                       eTimePeriod_T p, unsigned n, eEventNoticeType_T notice) {
        seen.push_back({ids, k, p, n, notice});
    });
    const auto body = u32s({0x40000 + 5});
    stFrameHeader_T h;
    h.type = 3;
    h.record_number = 1;
    // COM_PROTO_FAILURE_NOTICE selects the fetch-data route; the body is then decoded as a sorted
    // page request, so 0x40005 arrives as id 5 with kind 3.
    mgr_->OnClientInternalData("", &h, body.data(), static_cast<std::int32_t>(body.size()), COM_PROTO_FAILURE_NOTICE,
                               102);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].ids, std::vector<std::uint32_t>{5});
    EXPECT_EQ(seen[0].kind, 3);
}

}  // namespace
