/*
 * Sends URL fetch requests through NetworkIO to a local HTTP server and checks the notices that
 * report the results. A request returns a number, and its notice carries that number and a success
 * byte in the records, with the fetched body as text. The server has to be running before a
 * request is filed, so the base fixture starts it first; the derived fixture then replaces the
 * NetworkIO with one that uses the real fetcher.
 */
#include <gtest/gtest.h>

#include "channel_fixture.h"
#include "feedgate/common/http_fetch.h"
#include "feedgate/wire/channels/sync_request_io.h"
#include "http_server.h"
#include "url_routes.h"

namespace uf = feedgate::channels::url_fetch;

namespace {

class SyncRequest : public wiretest::ChannelTest {
protected:
    void SetUp() override {
        // A proxy set in the environment could divert requests meant for the local server.
        for (const char* v : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY"}) ::unsetenv(v);
        testkit::marketsim::addUrlFetchRoutes(http_);
        ASSERT_TRUE(http_.start(0));
        ChannelTest::SetUp();
    }
    feedgate::channels::ChannelServices services() {
        auto s = ChannelTest::services();
        s.getURLData = [](const std::string& cookie, std::string& answer, const std::string& url, int timeout_ms) {
            return GetURLData(cookie, answer, url, timeout_ms);
        };
        return s;
    }
    static std::uint32_t number(const Noticed& n) {
        std::uint32_t v = 0;
        // Copied byte by byte because the number need not be aligned inside the record buffer.
        std::memcpy(&v, n.records.data() + uf::kRequestNumber, 4);
        return v;
    }
    testkit::HttpServer http_;
};

// The fixture builds its NetworkIO from ChannelTest::services(); this test
// needs the real fetcher, so it builds its own.
class SyncRequestWithFetcher : public SyncRequest {
protected:
    void SetUp() override {
        SyncRequest::SetUp();
        // Destroys the old NetworkIO before the new one is built; a plain assignment would have
        // both alive for a moment.
        io_.reset();
        io_ = std::make_unique<NetworkIO>(services());
        io_->ConnectEventNotice([this](const std::string& text, const stFrameHeader_T* h, const std::uint8_t* records,
                                       std::int32_t length, eComProtoType_T proto, std::int32_t kind) {
            Noticed n;
            n.kind = kind;
            n.proto = proto;
            n.type = h ? h->type : 0;
            n.text = text;
            // Copies the records, since the test reads them after the callback has returned.
            if (records && length > 0) n.records.assign(records, records + length);
            std::lock_guard lock(seen_mutex_);
            notices_.push_back(n);
        });
    }
};

TEST_F(SyncRequestWithFetcher, FetchesInFilingOrderWithOneNoticeEach) {
    const int first = io_->RequestFetchURLData(http_.baseUrl() + "/fetch/text", 5000, 1);
    const int second = io_->RequestFetchURLData(http_.baseUrl() + "/fetch/missing", 5000, 2);
    ASSERT_TRUE(wiretest::waitFor([&] { return notices().size() == 2; }));
    const auto n = notices();
    EXPECT_EQ(n[0].kind, 100);
    EXPECT_EQ(n[0].proto, COM_PROTO_INTERNAL);
    EXPECT_EQ(n[0].type, 0x0C01);
    // The number ties the notice to its request, so this also proves the order.
    EXPECT_EQ(number(n[0]), static_cast<std::uint32_t>(first));
    EXPECT_EQ(n[0].text, testkit::marketsim::kFetchText);
    EXPECT_EQ(n[0].records[uf::kSuccess], 1);
    EXPECT_EQ(number(n[1]), static_cast<std::uint32_t>(second));
    EXPECT_EQ(n[1].text, testkit::marketsim::kFetchMissing);  // the 404 body is kept
    EXPECT_EQ(n[1].records[uf::kSuccess], 0);
}

TEST_F(SyncRequestWithFetcher, CancelledRequestIsDroppedSilently) {
    // The first fetch keeps the worker busy while the second is cancelled.
    io_->RequestFetchURLData(http_.baseUrl() + "/fetch/slow?ms=300", 5000, 1);
    const int second = io_->RequestFetchURLData(http_.baseUrl() + "/fetch/text", 5000, 2);
    io_->CancelBackgroundTask(second);
    const int third = io_->RequestFetchURLData(http_.baseUrl() + "/fetch/text", 5000, 3);
    // Three requests but two notices. Results come in filing order, so a notice for the cancelled
    // request would have taken index 1.
    ASSERT_TRUE(wiretest::waitFor([&] { return notices().size() == 2; }));
    EXPECT_EQ(number(notices()[1]), static_cast<std::uint32_t>(third));
}

TEST_F(SyncRequestWithFetcher, TheCallersTimeOutIsHonoured) {
    // The server waits 1500 ms and the caller allows 300, so the fetch fails, but it still
    // produces its notice.
    io_->RequestFetchURLData(http_.baseUrl() + "/fetch/slow?ms=1500", 300, 1);
    ASSERT_TRUE(wiretest::waitFor([&] { return notices().size() == 1; }));
    EXPECT_EQ(notices()[0].records[uf::kSuccess], 0);
}

}  // namespace
