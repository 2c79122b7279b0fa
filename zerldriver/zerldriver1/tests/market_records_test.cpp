/*
 * Encodes synthetic market data in wire form, delivers it to nodes registered in the feedhost, and
 * checks what those nodes publish through DataSignals. A full image fills a table; later deltas,
 * which are XOR differences against the restored records, change it when their sequence number
 * follows on. Image and delta arrive on two paths that differ in the last element, so tests of
 * their interplay register both nodes before delivering. The service list, feedhost, signals and
 * request sender are process-wide, so the fixture sets them up and undoes them around each test.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "../../tests/services.h"
#include "data_signals.h"
#include "encoders.h"
#include "feedhost.h"
#include "market_data.h"
#include "packet_format.h"
#include "record_format.h"
#include "ref_data.h"
#include "request_steps.h"
#include "snapshot.h"
#include "synthetic_market.h"

using namespace zerl::rec;
namespace sim = testkit::driversim;

namespace {

// Collects what the report, quote and reference signals publish.
class Records : public ::testing::Test {
protected:
    void SetUp() override {
        zerltest::loadServices({{"SH", 1}, {"SQ", 12}, {"QQ", 13}});
        // The feedhost is a singleton, so nodes left by an earlier test would otherwise still
        // receive these deliveries.
        CFeedhost::Instance().Clear();
        auto& s = DataSignals::Instance();
        connections = {
            s.report.connect([this](const std::string&, std::shared_ptr<ReportMap> m) { reports.push_back(*m); }),
            s.quote.connect([this](const std::string&, const std::string& code, std::shared_ptr<data::CReportData> q) {
                quotes.emplace_back(code, *q);
            }),
            s.ref.connect([this](const std::string&, std::shared_ptr<RefMap> m) { refs.push_back(*m); }),
        };
        // Requests are recorded instead of sent, and -1 tells the caller that the send failed.
        // Tests can then check that a node asked for new data.
        SetRequestSender([this](const std::string&, const std::vector<std::uint16_t>& path, int type, int, std::uint32_t,
                                std::int64_t) {
            sent.emplace_back(type, path);
            return -1;
        });
    }
    void TearDown() override {
        // The slots capture this while DataSignals lives on, so a connection left open would call
        // into a destroyed fixture.
        for (auto& c : connections) c.disconnect();
        SetRequestSender(nullptr);
        CFeedhost::Instance().Clear();
        zerl::ZerlServerManager::Instance().Clear();
    }

    // A registered node of class Node under `path`.
    template <class Node>
    std::shared_ptr<Node> node(const NodePath& path, const std::string& key, int type) {
        // The node and the feedhost get the same path, because deliver finds the node by it. Tests
        // may drop the returned pointer; the feedhost's shared pointer then keeps the node alive
        // for later deliveries.
        auto n = std::make_shared<Node>(path, key, type);
        CFeedhost::Instance().AddNode(path, n);
        return n;
    }
    static void deliver(const NodePath& path, std::uint32_t generation, std::int64_t sequence, const std::string& body,
                        std::uint32_t flags = 0) {
        // The last header field is the record size that series nodes use; it stays 0 for the nodes
        // tested here.
        CFeedhost::Instance().DeliverNodeData(path, NodeHeader{generation, sequence, flags, 0, 0}, body, 0);
    }

    const sim::SyntheticMarket market;
    // a and b refer into market, so market must stay declared before them: members are initialised
    // in declaration order.
    const sim::SimSecurity& a = market.markets()[0].securities[0];  // SH 600000
    const sim::SimSecurity& b = market.markets()[0].securities[1];  // SH 600036
    std::vector<boost::signals2::connection> connections;
    std::vector<ReportMap> reports;
    std::vector<std::pair<std::string, data::CReportData>> quotes;
    std::vector<RefMap> refs;
    std::vector<std::pair<int, NodePath>> sent;
};

// Builds the body of a full market image: a four-byte tag, then one deflated block with all
// records. Passing another tag gives an otherwise valid image.
std::string image(const std::vector<std::string>& restored, std::uint32_t tag = kMarketMethodTag) {
    std::string records;
    // Each record is copied because chaining rewrites its quote in place and the caller's restored
    // record must stay as it was.
    for (std::string r : restored) {
        sim::chainQuote(reinterpret_cast<unsigned char*>(r.data()) + kMarketCodeSize, kMarketLevels);
        records += r;
    }
    std::string body(4, '\0');
    zerl::putU32(body.data(), tag);
    return body + sim::packBlock(records, true);
}

// Delta of whole restored records (codes chained as on the wire).
std::string delta(const std::vector<std::pair<std::string, std::string>>& beforeAfter) {
    // The first code is XORed with zeros and so travels as plain text. Each later code is XORed
    // with the one before it.
    std::string records, previous(kMarketCodeSize, '\0');
    for (const auto& [before, after] : beforeAfter) {
        std::string d = sim::xorBytes(after, before);
        // The plain XOR would leave the code bytes zero for a known record, so they are replaced
        // by the chained code. After 600000, code 600036 differs in its last two characters only,
        // giving 0x03 and 0x06 there and zeros before them.
        d.replace(0, kMarketCodeSize, sim::xorBytes(after.substr(0, kMarketCodeSize), previous));
        previous = after.substr(0, kMarketCodeSize);
        records += d;
    }
    // A delta has four zero bytes where the image has its tag, and its block is stored rather than
    // deflated.
    return std::string(4, '\0') + sim::packBlock(records, false);
}

// The first path element counts the elements after it, here 3, and the second is the service
// number, 1 for SH.
const NodePath kFull{3, 1, kPathMarket, kPathFull}, kDelta{3, 1, kPathMarket, kPathDelta};

}  // namespace

// One image gives one report holding all its records, keyed by code. The first sell and buy levels
// lie one price unit either side of the last price, which holds only if the chained levels were
// restored.
TEST_F(Records, FullMarketImageDeliversEveryRecord) {
    auto full = node<CMarketData>(kFull, "SH", 1);
    node<CMarketData>(kDelta, "SH", 1);
    deliver(kFull, 7, 10, image({market.marketRecord(a, 1), market.marketRecord(b, 1)}));
    ASSERT_EQ(reports.size(), 1u);
    ASSERT_EQ(reports[0].size(), 2u);
    const auto& q = reports[0].at("600000");
    EXPECT_FLOAT_EQ(q.price0, market.lastPrice(a, 1) / 100.0f);
    EXPECT_FLOAT_EQ(q.price1, a.basePrice / 100.0f);  // un-chained against price0
    EXPECT_FLOAT_EQ(q.sellLevels[0].price, (market.lastPrice(a, 1) + 1) / 100.0f);
    EXPECT_FLOAT_EQ(q.buyLevels[0].price, (market.lastPrice(a, 1) - 1) / 100.0f);
    EXPECT_EQ(q.minutesTag, 480);
    EXPECT_TRUE(std::isnan(q.price4));  // not a futures market
    EXPECT_TRUE(full->Loaded());
}

// Apart from the tag the image is valid, so the tag alone must cause the refusal.
TEST_F(Records, WrongTagChangesNothing) {
    auto full = node<CMarketData>(kFull, "SH", 1);
    deliver(kFull, 7, 10, image({market.marketRecord(a, 1)}, 0x0011005D));
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(full->Table().empty());
}

// Calls the table class directly, without node or feedhost. The block holds one whole record plus
// 50 bytes, and those 50 bytes must not become a second record.
TEST_F(Records, ImageTailShorterThanARecordIsIgnored) {
    CFullMarketCompress table;
    std::string records = market.marketRecord(a, 1) + std::string(50, '\x01');
    std::string body(4, '\0');
    zerl::putU32(body.data(), kMarketMethodTag);
    table.TakeImage(body + sim::packBlock(records, false));
    EXPECT_EQ(table.Table().size(), 1u);
}

// Sequence 11 directly follows the image at 10, so the delta is applied at once. Both changed
// records arrive together in a single second report.
TEST_F(Records, DeltasUpdateAndQueueChangedRecords) {
    auto full = node<CMarketData>(kFull, "SH", 1);
    node<CMarketData>(kDelta, "SH", 1);
    deliver(kFull, 7, 10, image({market.marketRecord(a, 1), market.marketRecord(b, 1)}));
    // Two codes in one delta: the second carries the XOR of both codes.
    deliver(kDelta, 7, 11,
            delta({{market.marketRecord(a, 1), market.marketRecord(a, 2)},
                   {market.marketRecord(b, 1), market.marketRecord(b, 2)}}));
    ASSERT_EQ(reports.size(), 2u);
    ASSERT_EQ(reports[1].size(), 2u);
    EXPECT_FLOAT_EQ(reports[1].at("600036").price0, market.lastPrice(b, 2) / 100.0f);
    EXPECT_EQ(reports[1].at("600000").extraWord, 2u);
}

TEST_F(Records, DeltaForAnUnknownCodeBecomesTheRecord) {
    auto full = node<CMarketData>(kFull, "SH", 1);
    node<CMarketData>(kDelta, "SH", 1);
    deliver(kFull, 7, 10, image({market.marketRecord(a, 1)}));
    // With nothing before it, the XOR difference is the record itself, so a code missing from the
    // table can be added by a delta.
    const std::string zero(kMarketRecordSize, '\0');
    deliver(kDelta, 7, 11, delta({{zero, market.marketRecord(b, 3)}}));
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_FLOAT_EQ(reports[1].at("600036").price0, market.lastPrice(b, 3) / 100.0f);
}

TEST_F(Records, DeltasBeforeTheImageAreDroppedThenReplayedInOrder) {
    auto full = node<CMarketData>(kFull, "SH", 1);
    node<CMarketData>(kDelta, "SH", 1);
    // Cached deltas 5, 7, 8 over an image at 6: 5 is old, 7 does not follow 5, 8 follows 7.
    const std::string r1 = market.marketRecord(a, 1);
    deliver(kDelta, 7, 5, delta({{r1, market.marketRecord(a, 5)}}), NF_KEEP);
    deliver(kDelta, 7, 7, delta({{r1, market.marketRecord(a, 7)}}), NF_KEEP);
    // This delta is taken against record 1, not record 7, because 7 is to be dropped. If 7 were
    // applied as well, the XOR of both would spoil the price checked below.
    deliver(kDelta, 7, 8, delta({{market.marketRecord(a, 1), market.marketRecord(a, 8)}}), NF_KEEP);
    EXPECT_TRUE(reports.empty());  // not loaded yet
    deliver(kFull, 7, 6, image({r1}));
    ASSERT_EQ(reports.size(), 2u);  // the image, then delta 8
    EXPECT_FLOAT_EQ(reports[1].at("600000").price0, market.lastPrice(a, 8) / 100.0f);
}

// Generation 0, sequence 0 and no payload act as a reset. Listeners still get a report, with an
// empty map, so that they can clear their own copy.
TEST_F(Records, EmptyDeltaWithSequenceZeroEmptiesTheTable) {
    auto full = node<CMarketData>(kFull, "SH", 1);
    node<CMarketData>(kDelta, "SH", 1);
    deliver(kFull, 7, 10, image({market.marketRecord(a, 1)}));
    deliver(kDelta, 0, 0, "");
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_TRUE(reports[1].empty());
    EXPECT_TRUE(full->Table().empty());
}

TEST_F(Records, ShortDeltaPayloadIsIgnored) {
    auto full = node<CMarketData>(kFull, "SH", 1);
    node<CMarketData>(kDelta, "SH", 1);
    deliver(kFull, 7, 10, image({market.marketRecord(a, 1)}));
    // Two bytes cannot even hold the four-byte head of a delta, and the loaded record has to
    // survive.
    deliver(kDelta, 7, 11, "ab");
    EXPECT_EQ(full->Table().size(), 1u);
}

namespace {
// The code is packed two characters to an element, the first in the low byte: "60" becomes 0x3036
// and "00" becomes 0x3030. Six elements follow the count.
const NodePath kQuoteFull{6, 1, 0x3036, 0x3030, 0x3030, kPathQuote, kPathFull};
const NodePath kQuoteDelta{6, 1, 0x3036, 0x3030, 0x3030, kPathQuote, kPathDelta};

// Unlike the market image, a snapshot image has no tag and no block head; it is a single chained
// record under the other zero-suppression scheme.
std::string snapshotImage(std::string record) {
    sim::chainQuote(reinterpret_cast<unsigned char*>(record.data()), kSnapshotLevels);
    return sim::nsCompress(record);
}
}  // namespace

// A snapshot node publishes one quote per applied packet. The fifth levels lie five price units
// from the last price, so an error in un-chaining any earlier price level would show up there.
TEST_F(Records, SnapshotImageThenConsecutiveDeltas) {
    auto full = node<CSnapshot>(kQuoteFull, "SH600000", 104);
    node<CSnapshot>(kQuoteDelta, "SH600000", 104);
    deliver(kQuoteFull, 7, 10, snapshotImage(market.snapshotRecord(a, 1)));
    ASSERT_EQ(quotes.size(), 1u);
    EXPECT_EQ(quotes[0].first, "600000");
    EXPECT_EQ(quotes[0].second.sellLevels.size(), 5u);
    EXPECT_FLOAT_EQ(quotes[0].second.sellLevels[4].price, (market.lastPrice(a, 1) + 5) / 100.0f);
    EXPECT_FLOAT_EQ(quotes[0].second.buyLevels[4].price, (market.lastPrice(a, 1) - 5) / 100.0f);
    EXPECT_FLOAT_EQ(quotes[0].second.buyLevels[4].volume, 1000 + 1);

    const auto d = [&](int from, int to) {
        return sim::nsCompress(sim::xorBytes(market.snapshotRecord(a, to), market.snapshotRecord(a, from)));
    };
    deliver(kQuoteDelta, 7, 11, d(1, 2));
    ASSERT_EQ(quotes.size(), 2u);
    EXPECT_FLOAT_EQ(quotes[1].second.price0, market.lastPrice(a, 2) / 100.0f);
    // Sequence 12 is missing, so this difference has no matching base record. Neither the quote
    // nor the applied sequence may move.
    deliver(kQuoteDelta, 7, 13, d(2, 3));  // applied + 2: dropped
    EXPECT_EQ(quotes.size(), 2u);
    EXPECT_EQ(full->AppliedSequence(), 11u);
}

// No image has been loaded when the delta arrives. The reaction is one request of type 102 for the
// full path, although the packet came in on the delta path.
TEST_F(Records, SnapshotDeltaWithSequenceOneStartsAFreshRequest) {
    node<CSnapshot>(kQuoteFull, "SH600000", 104);
    node<CSnapshot>(kQuoteDelta, "SH600000", 104);
    deliver(kQuoteDelta, 7, 1, "x");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, 102);
    EXPECT_EQ(sent[0].second, kQuoteFull);
}

// A zero price normally drops the record, but for service 13 with a six-character code it is kept
// with value 0. The same record is sent to both services, so the service makes the difference.
TEST_F(Records, ReferenceRecordsSkipZeroPricesExceptLongFuturesCodes) {
    const NodePath shRef{3, 1, kPathRef, kPathDelta}, qqRef{3, 13, kPathRef, kPathDelta};
    node<CRef>(shRef, "SH", 1);
    node<CRef>(qqRef, "QQ", 210);
    std::string zeroPrice = market.refRecord(a, false);
    // The low 24 bits hold the magnitude, so this is a zero price with two decimals rather than an
    // all-zero word.
    zerl::putU32(&zeroPrice[kRefPrice1], 0x3E000000);  // zero magnitude
    deliver(shRef, 7, 1, zeroPrice + market.refRecord(b, false));
    ASSERT_EQ(refs.size(), 1u);
    EXPECT_EQ(refs[0].count("600000"), 0u);
    EXPECT_TRUE(std::isnan(refs[0].at("600036").refFuturesPrice));
    deliver(qqRef, 7, 1, zeroPrice);  // service 13, six characters: kept
    ASSERT_EQ(refs.size(), 2u);
    EXPECT_EQ(refs[1].count("600000"), 1u);
    EXPECT_FLOAT_EQ(refs[1].at("600000").refFuturesValue, 0.0f);
    deliver(shRef, 7, 2, std::string(41, '\0'));  // not a whole number of records
    ASSERT_EQ(refs.size(), 3u);
    // A payload of the wrong length still publishes, but the map is empty.
    EXPECT_TRUE(refs[2].empty());
}
