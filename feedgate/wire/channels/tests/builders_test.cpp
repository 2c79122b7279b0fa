/*
 * Checks the request builders of NetworkIO by the frames that reach a loop transport: each test
 * files requests, waits until enough frames were sent and then decodes their headers and records.
 * Other tests check what is refused, how attend counts hold subscriptions and pushes, and the
 * notice that ends a URL fetch. Ids carry their market, as the fixture maps them: 1600000 belongs
 * to market 1 and 2000001 to market 2.
 */
#include <gtest/gtest.h>

#include "channel_fixture.h"

namespace fw = feedgate::wire;
using wiretest::ChannelTest;
using wiretest::Sent;

namespace {

// Every request is answered at once with an empty body, so that all the
// frames a builder files reach the transport.
class Builders : public ChannelTest {
protected:
    // The base SetUp comes first because it creates io_, which the status calls need. The three
    // markets set here are the ones whose ids the tests use.
    void SetUp() override {
        ChannelTest::SetUp();
        io_->SetMarketStatus(1, 2);
        io_->SetMarketStatus(2, 2);
        io_->SetMarketStatus(6, 2);
        loop_.setResponder([](const Sent& s) {
            std::uint16_t n = 0;
            // Built in a statement of its own because emptyBody also sets n; inside the call to
            // answer the order in which arguments are evaluated would be open.
            auto body = emptyBody(s.header().type, n);
            return std::vector<std::vector<std::uint8_t>>{answer(s, body, n)};
        });
    }
    // Decodes as many records as the frame's own header announces, so a test that checks the size
    // of the result checks the header's count too.
    template <typename T>
    static std::vector<T> records(const Sent& s) {
        std::vector<T> out;
        feedgate::ByteReader in(s.records(), s.recordsSize());
        feedgate::DecodeList<T>(in, s.header().record_number, out);
        return out;
    }
    // Works on a copy of the sent list and keeps the sending order, so the frames can be indexed
    // by the order in which they went out.
    std::vector<Sent> ofType(std::uint16_t type) {
        std::vector<Sent> out;
        for (auto& s : loop_.sent())
            if (s.header().type == type) out.push_back(s);
        return out;
    }
};

TEST_F(Builders, OneOffQuotesAreSplitIntoRequestsOf200PerMarket) {
    std::vector<std::uint32_t> ids;
    std::vector<std::int64_t> times;
    // 450 ids of market 1 make frames of 200, 200 and 50 records; the single id of market 2 added
    // below gets a frame of its own, which makes four.
    for (std::uint32_t i = 0; i < 450; ++i) ids.push_back(1600000 + i), times.push_back(0);
    ids.push_back(2000001);
    times.push_back(0);
    ASSERT_EQ(io_->RequestQuoteData(static_cast<int>(ids.size()), ids.data(), times.data(), "", "", false), 0);
    ASSERT_TRUE(waitSent(4));
    const auto quotes = ofType(fw::kTypeQuoteList);
    ASSERT_EQ(quotes.size(), 4u);
    const std::uint16_t counts[] = {200, 200, 50, 1};
    const std::uint32_t routes[] = {1, 1, 1, 2};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(quotes[i].header().record_number, counts[i]);
        EXPECT_EQ(quotes[i].route, routes[i]);
    }
    // A full frame is the 8-byte header and 200 records of 12 bytes, 2408 bytes in all.
    EXPECT_EQ(quotes[0].frame.size(), 8u + 200 * 12);
}

TEST_F(Builders, RenewingQuoteSubscriptionsAsksEveryAttendedIdFromTheStart) {
    io_->AddAttendData(1600000, 2, 0);
    io_->AddAttendData(1600037, 2, 0);
    io_->AddAttendData(2000001, 2, 0);
    // With the last argument true the ids come from the attend list: this id and its time 5 must
    // show up in no record.
    const std::uint32_t ignored = 1699999;
    const std::int64_t t = 5;
    ASSERT_EQ(io_->RequestQuoteData(1, &ignored, &t, "", "", true), 0);
    advance(3);
    ASSERT_TRUE(waitSent(2));
    const auto subs = ofType(0x4002);
    // One frame for each market: two attended ids belong to market 1 and one to market 2.
    ASSERT_EQ(subs.size(), 2u);
    // A set, so the test does not depend on the order of the ids within or across the frames.
    std::set<std::int32_t> cids;
    for (auto& s : subs)
        for (auto& r : records<fw::QlReq>(s)) {
            cids.insert(r.cid);
            // Time zero written as date and clock, 1970-01-01 08:00:00.000, and not the 5 passed
            // in.
            EXPECT_EQ(+r.time, 19700101080000000LL);
        }
    EXPECT_EQ(cids, (std::set<std::int32_t>{1600000, 1600037, 2000001}));
}

TEST_F(Builders, PushQuotesSkipIdsAlreadyPushedForAnotherHolder) {
    // Attended twice, so 1600000 counts as pushed already for another holder; 1600037 has one
    // holder and is the only id left in the request.
    io_->AddAttendData(1600000, 2, 0);
    io_->AddAttendData(1600000, 2, 0);
    io_->AddAttendData(1600037, 2, 0);
    const std::uint32_t ids[] = {1600000, 1600037};
    const std::int64_t times[] = {0, 0};
    ASSERT_EQ(io_->RequestQuotePushData(2, ids, times, "", ""), 0);
    ASSERT_TRUE(waitSent(1));
    const Sent s = loop_.sent()[0];
    EXPECT_EQ(s.header().type, fw::kTypePushQuoteList);
    EXPECT_EQ(s.route, 10000u);  // the push lane routes by market x 10000
    const auto recs = records<fw::QlReq>(s);
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].cid, 1600037);
}

TEST_F(Builders, RecordsOfTheSingleRequestBuilders) {
    const std::int32_t rows[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(io_->RequestFullSortData(6, 0xFFFC0005u, rows, 77, "", false), 0);
    ASSERT_EQ(io_->RequestMinData(1, 1600000, 570, 1, 100, "", false), 0);
    ASSERT_EQ(io_->RequestHisMinData(1, 1600000, 20261210, true, 3, "", false), 0);
    ASSERT_TRUE(waitSent(3));
    const auto fs = records<fw::FsReq>(ofType(fw::kTypeFullSort).at(0));
    ASSERT_EQ(fs.size(), 6u);
    // One call gives six records, one for each entry of rows; title, direction and row count are
    // matched by position. Only the low part of the block id travels: 0xFFFC0005 becomes 5.
    const std::int32_t titles[] = {91, 92, 93, 91, 92, 97};
    const std::uint32_t directions[] = {0, 0, 0, 1, 1, 0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(+fs[i].block_id, 5u);
        EXPECT_EQ(+fs[i].title_id, titles[i]);
        EXPECT_EQ(+fs[i].direction, directions[i]);
        EXPECT_EQ(+fs[i].rows, rows[i]);
        EXPECT_EQ(+fs[i].time, 77);
    }
    const Sent min = ofType(fw::kTypeMinute).at(0);
    // Two arguments share one 16-bit word, low byte first: 570 * 32 + 1 is 18241, or 0x4741, so
    // byte 4 is 0x41 and byte 5 is 0x47.
    EXPECT_EQ(min.records()[4] | min.records()[5] << 8, 570 * 32 + 1);
    const Sent hm = ofType(fw::kTypeHistoryMinute).at(0);
    std::uint32_t word = 0;
    std::memcpy(&word, hm.records() + 4, 4);
    // The argument true sets the top bit of the word; the date keeps the bits below it.
    EXPECT_EQ(word, 0x80000000u | 20261210u);
}

TEST_F(Builders, RefusedArguments) {
    const std::int32_t rows[6] = {};
    const std::uint32_t id = 1600000;
    const std::int64_t t = 0;
    // The builders run while this table is filled, before the first comparison, so one wrong
    // result does not keep the other calls from being made.
    struct Case {
        const char* name;
        int result;
    } cases[] = {
        {"status market 0", io_->RequestMarketStatusData(0, "", false)},
        {"quotes count 0", io_->RequestQuoteData(0, &id, &t, "", "", false)},
        {"quotes no ids", io_->RequestQuoteData(1, nullptr, &t, "", "", false)},
        {"push quotes no times", io_->RequestQuotePushData(1, &id, nullptr, "", "")},
        {"sort market 0", io_->RequestQuoteSortData(0, 0xFFFC0001u, 91, 0, 0, 10, 0, 0, "", false)},
        {"full sort block 0", io_->RequestFullSortData(6, 0, rows, 0, "", false)},
        {"full sort no rows", io_->RequestFullSortData(6, 0xFFFC0001u, nullptr, 0, "", false)},
        {"minutes id 0", io_->RequestMinData(1, 0, 570, 0, 10, "", false)},
        {"push minutes market 0", io_->RequestMinPushData(0, id, 570, 0, 10, "")},
        {"deals id 0", io_->RequestDealData(1, 0, 0, 10, "", false)},
        {"price stats market 0", io_->RequestPriceStatData(0, id, 0, "", false)},
        {"history id 0", io_->RequestHistoryData(1, 0, 6, 0, 10, "", false, false)},
        {"monitor market 0", io_->RequestMarketMonitorData(0, 0, 10, "", false)},
        {"history minutes cid 0", io_->RequestHisMinData(1, 0, 20261210, false, 1, "", false)},
        {"url empty", io_->RequestFetchURLData("", 1000, 1)},
        {"url time-out 0", io_->RequestFetchURLData("http://127.0.0.1/", 0, 1)},
        {"download market 0", io_->RequestDownloadHisData(0, {}, 1, 1, 1)},
        {"download third 0", io_->RequestDownloadHisData(1, {}, 1, 1, 0)},
        {"cancel id 0", io_->RequestCancelPushData(2, 0, 0, 2)},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result, -1) << c.name;
    // A refusal must also leave nothing behind: both queues counted here stay empty.
    EXPECT_EQ(io_->Sizes().rp_prepare + io_->Sizes().rp_send, 0u);
}

TEST_F(Builders, CancellationRecordNamesTheSubscriptionKind) {
    ASSERT_EQ(io_->RequestCancelPushData(2, 2000001, 11, 4), 0);
    ASSERT_EQ(io_->RequestCancelPushData(2, 2000002, 0, 3), 0);
    ASSERT_TRUE(waitSent(2));
    const auto sent = ofType(fw::kTypePushCancel);
    ASSERT_EQ(sent.size(), 2u);
    const std::vector<std::uint8_t> first(sent[0].records(), sent[0].records() + sent[0].recordsSize());
    // 2000001 is 0x1E8481, sent low byte first as 81 84 1E 00; data type 4 gives the bytes 04 48,
    // and the third argument, 11, is the last byte.
    EXPECT_EQ(first, (std::vector<std::uint8_t>{0x81, 0x84, 0x1E, 0x00, 0x04, 0x48, 0, 0, 11}));
    EXPECT_EQ(sent[1].records()[4], 0);  // data type 3 has no push kind
}

TEST_F(Builders, AttendCountsKeepSubscriptionsUntilTheLastRelease) {
    io_->AddAttendData(1600000, fw::kTypeDeal, 0);
    io_->AddAttendData(1600000, fw::kTypeDeal, 0);
    ASSERT_EQ(io_->RequestDealData(1, 1600000, 0, 10, "", true), 0);
    // Two holders were added, so the first release leaves one and the subscription must still be
    // sent below.
    io_->AttendDataRelease(1600000, fw::kTypeDeal, 0);
    EXPECT_TRUE(io_->CheckAttendData(1600000, fw::kTypeDeal, 0));
    advance(3);
    ASSERT_TRUE(waitSent(1));
    io_->AttendDataRelease(1600000, fw::kTypeDeal, 0);
    EXPECT_FALSE(io_->CheckAttendData(1600000, fw::kTypeDeal, 0));
    // The last release also takes the request out of the push list; the size is polled until it
    // reaches 0.
    ASSERT_TRUE(wiretest::waitFor([&] { return io_->Sizes().push == 0; }));
}

TEST_F(Builders, ReleasingAQuoteOfMarket2CancelsItsPush) {
    io_->AddAttendData(2000001, 2, 0);
    const std::uint32_t id = 2000001;
    const std::int64_t t = 0;
    // The flag is raised before the request is filed, so the release below meets a push that has
    // not been sent.
    loop_.refuse = true;  // keep the push request queued
    ASSERT_EQ(io_->RequestQuotePushData(1, &id, &t, "", ""), 0);
    io_->AttendDataRelease(2000001, 2, 0);
    loop_.refuse = false;
    advance(20);  // a cancellation refused meanwhile is tried again
    ASSERT_TRUE(wiretest::waitFor([&] { return !ofType(fw::kTypePushCancel).empty(); }));
}

TEST_F(Builders, UrlFetchRecordCutsLongAddresses) {
    const int number = io_->RequestFetchURLData(std::string(1500, 'a'), 1000, 9);
    EXPECT_GT(number, 0);
    // No fetcher is installed here: the worker reports a failure at once.
    ASSERT_TRUE(wiretest::waitFor([&] { return notices().size() == 1; }));
    const auto record = notices()[0].records;
    // The record is 8 bytes, the 1024-byte address field, a 4-byte time-out and the success byte:
    // 1037 in all, with success at offset 1036.
    ASSERT_GE(record.size(), 1037u);
    // Of 1500 characters 1023 are kept, which leaves room in the field for the closing zero.
    EXPECT_EQ(strnlen(reinterpret_cast<const char*>(record.data() + 8), 1024), 1023u);
    EXPECT_EQ(record[1036], 0);
    // Request numbers go up by one for each accepted fetch.
    EXPECT_EQ(io_->RequestFetchURLData("http://x/", 1000, 9), number + 1);
}

}  // namespace
