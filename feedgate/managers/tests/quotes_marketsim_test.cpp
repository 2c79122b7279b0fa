// The quote manager fed by the real request channel against the market-data
// test server: quotes asked through the channel's builder come back on its
// response signal, are decoded with the wire codecs and handed to the
// manager, whose fetch must then give the world's prices.

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "feedgate/wire/channels/network_io.h"
#include "feedgate/wire/wire_codec.h"
#include "market_sim.h"
#include "qdm_fixture.h"
#include "testkit/marketsim/wirelink_to_sim.h"
#include "testkit/support/wait_for.h"
#include "testkit/world/world.h"

namespace fw = feedgate::wire;

namespace {

const testkit::world::World& world() {
    static testkit::world::World w;
    return w;
}

std::uint16_t worldMarketOf(std::uint32_t id) {
    if (id >= 0xFFFC0000u) return 6;
    if (const auto* c = world().commodity(id)) return c->market;
    return 0;
}

class QuotesAgainstMarketsim : public QdmTest {
protected:
    void SetUp() override {
        QdmTest::SetUp();
        // The manager's static data: the world's commodities.
        QuoteMgrServices s = mgr().Services();
        s.fetchCommodity = [](std::uint32_t id) {
            auto c = std::make_shared<stCommodity>();
            if (const auto* w = world().commodity(id)) {
                c->id = w->id;
                c->market = w->market;
                c->exchange = w->exchange;
                c->type = w->type;
                c->scale = w->scale;
            }
            return c;
        };
        s.marketOf = worldMarketOf;
        // No repeat requests from the manager's answer path.
        option = false;
        mgr().SetServices(std::move(s));

        ASSERT_TRUE(sim_.start(0));
        testkit::marketsim::connectWirelinkTo(sim_.port());
        auto services = feedgate::channels::defaultChannelServices();
        services.now = [] { return std::int64_t{1700000000}; };
        services.idMarket = worldMarketOf;
        io_ = std::make_unique<NetworkIO>(services);
        io_->ConnectResponse([this](const std::string&, const stFrameHeader_T* rh, const std::uint8_t* rp,
                                    std::int32_t rlen, const stFrameHeader_T* ah, const std::uint8_t* ap,
                                    std::int32_t alen) { onResponse(rh, rp, rlen, ah, ap, alen); });
        io_->Open();
        ASSERT_TRUE(testkit::waitFor([] { return wirelink::status().signed_in; }, std::chrono::seconds(20)));
    }

    void TearDown() override {
        io_.reset();
        sim_.stop();
        QdmTest::TearDown();
    }

    // Runs on the network IO's thread, as the data service's dispatcher does.
    void onResponse(const stFrameHeader_T* rh, const std::uint8_t* rp, std::int32_t rlen, const stFrameHeader_T* ah,
                    const std::uint8_t* ap, std::int32_t alen) {
        if (ah && (ah->type & 0x00FF) == fw::kTypeQuoteSort) {
            onSortResponse(rh, rp, rlen, ah, ap, alen);
            return;
        }
        if (ah && (ah->type & 0x00FF) == fw::kTypeFullSort) {
            onFullSortResponse(rh, rp, rlen, ah, ap, alen);
            return;
        }
        if (!ah || (ah->type & 0x00FF) != fw::kTypeQuoteList) return;
        std::vector<fw::QlReq> items;
        if (rh && rp && rlen > 0) {
            fw::FrameView req{*rh, rp, static_cast<std::size_t>(rlen)};
            if (!fw::DecodeRecords(req, items)) items.clear();
        }
        std::vector<stQuote_T> records;
        fw::FrameView view{*ah, ap, static_cast<std::size_t>(alen > 0 ? alen : 0)};
        const bool ok = fw::DecodeRecords(view, records);
        if (ok)
            mgr().OnQuoteAnswer(items.data(), static_cast<int>(items.size()), records.data(),
                                static_cast<int>(records.size()), "", false);
        {
            std::lock_guard lock(mutex_);
            if (!ok) ++bad_answers_;
            for (const auto& r : records) sent_[r.cid] = r;
            ++quote_answers_;
        }
        cv_.notify_all();
    }

    void onSortResponse(const stFrameHeader_T* rh, const std::uint8_t* rp, std::int32_t rlen,
                        const stFrameHeader_T*, const std::uint8_t* ap, std::int32_t alen) {
        fw::QsReq req;
        bool ok = rh && rp && rlen > 0;
        if (ok) {
            feedgate::ByteReader in(rp, static_cast<std::size_t>(rlen));
            ok = fw::Decode(in, req);
            req.block_id = fw::FromWireBlockId(req.block_id);
        }
        fw::QsBody body;
        if (ok) {
            feedgate::ByteReader in(ap, static_cast<std::size_t>(alen > 0 ? alen : 0));
            ok = fw::DecodeBody(in, body);
        }
        if (ok) mgr().OnSortAnswer(req, body, false);
        {
            std::lock_guard lock(mutex_);
            if (!ok) ++bad_answers_;
            sort_pages_.push_back(body);
        }
        cv_.notify_all();
    }

    void onFullSortResponse(const stFrameHeader_T* rh, const std::uint8_t* rp, std::int32_t rlen,
                            const stFrameHeader_T* ah, const std::uint8_t* ap, std::int32_t alen) {
        std::vector<fw::FsReq> reqs;
        bool ok = rh && rp && rlen > 0;
        if (ok) ok = fw::DecodeRecords(fw::FrameView{*rh, rp, static_cast<std::size_t>(rlen)}, reqs) && !reqs.empty();
        std::vector<fw::FsResp> groups;
        if (ok)
            ok = fw::DecodeFullSortBlocks(fw::FrameView{*ah, ap, static_cast<std::size_t>(alen > 0 ? alen : 0)},
                                          groups);
        if (ok)
            mgr().OnFullSortAnswer(fw::FromWireBlockId(reqs.front().block_id), groups,
                                   static_cast<int>(groups.size()), false);
        {
            std::lock_guard lock(mutex_);
            if (!ok) ++bad_answers_;
            full_sorts_.push_back(groups);
        }
        cv_.notify_all();
    }

    bool waitFullSorts(std::size_t n) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(20), [&] { return full_sorts_.size() >= n; });
    }

    bool waitSortAnswers(std::size_t n) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(20), [&] { return sort_pages_.size() >= n; });
    }

    // The channel may split one request per market: waits for every id.
    bool waitAnswered(const std::vector<std::uint32_t>& ids) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(20), [&] {
            for (auto id : ids)
                if (!sent_.count(id)) return false;
            return true;
        });
    }

    bool waitQuoteAnswers(int n) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(20), [&] { return quote_answers_ >= n; });
    }

    // A few commodities of the world, of different markets where possible.
    std::vector<std::uint32_t> someCommodities() const {
        std::vector<std::uint32_t> ids;
        std::map<std::uint16_t, int> per_market;
        for (const auto& c : world().commodities()) {
            if (per_market[c.market]++ >= 2) continue;
            ids.push_back(c.id);
            if (ids.size() >= 6) break;
        }
        return ids;
    }

    testkit::marketsim::MarketSim sim_{world()};
    std::unique_ptr<NetworkIO> io_;
    std::mutex mutex_;
    std::condition_variable cv_;
    int quote_answers_ = 0;
    int bad_answers_ = 0;
    std::map<std::uint32_t, stQuote_T> sent_;
    std::vector<fw::QsBody> sort_pages_;
    std::vector<std::vector<fw::FsResp>> full_sorts_;

    void checkFullSort(bool smallest);
};

TEST_F(QuotesAgainstMarketsim, FetchedQuotesCarryTheWorldsPrices) {
    const auto ids = someCommodities();
    ASSERT_GE(ids.size(), 3u);
    const std::vector<std::int64_t> times(ids.size(), 0);
    ASSERT_EQ(io_->RequestQuoteData(static_cast<int>(ids.size()), ids.data(), times.data(), "", "", false), 0);
    ASSERT_TRUE(waitAnswered(ids));

    const std::uint64_t now = sim_.now();
    std::map<std::uint32_t, stQuote_T> sent;
    {
        std::lock_guard lock(mutex_);
        EXPECT_EQ(bad_answers_, 0);
        sent = sent_;
    }
    auto fetched = mgr().FetchQuotes(ids);
    ASSERT_EQ(fetched->size(), ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::uint32_t id = ids[i];
        SCOPED_TRACE("commodity " + std::to_string(id));
        const stQuote_T& q = (*fetched)[i];
        ASSERT_TRUE(sent.count(id)) << "the server did not answer this commodity";
        const testkit::world::Quote w = world().quoteAt(id, now);
        EXPECT_EQ(q.cid, id);
        EXPECT_NE(q.last, 0);
        EXPECT_NE(q.last, kNoPrice);
        EXPECT_EQ(q.last, w.last);
        EXPECT_EQ(q.last_close, w.lastClose);
        EXPECT_EQ(q.open, w.open);
        EXPECT_EQ(q.high, w.high);
        EXPECT_EQ(q.low, w.low);
        EXPECT_EQ(+q.volume, w.volume);
        // The manager keeps what the server sent.
        EXPECT_EQ(q.last, sent[id].last);
        EXPECT_EQ(q.last_close, sent[id].last_close);
        EXPECT_EQ(std::uint64_t{q.time}, std::uint64_t{sent[id].time});  // copies: the packed field may be misaligned
        auto one = mgr().FetchQuote(id);
        ASSERT_NE(one, nullptr);
        EXPECT_EQ(one->quote.last, w.last);
    }
    // A commodity never asked for has no price.
    auto none = mgr().FetchQuotes({0x7FFFFF01u});
    ASSERT_EQ(none->size(), 1u);
    EXPECT_TRUE(none->front().last == kNoPrice || none->front().last == 0);
}

TEST_F(QuotesAgainstMarketsim, ALaterAnswerReplacesTheEarlierPrice) {
    const auto ids = someCommodities();
    ASSERT_GE(ids.size(), 1u);
    const std::uint32_t id = ids.front();
    const std::int64_t t = 0;
    ASSERT_EQ(io_->RequestQuoteData(1, &id, &t, "", "", false), 0);
    ASSERT_TRUE(waitQuoteAnswers(1));
    const std::uint64_t first = sim_.now();
    EXPECT_EQ(mgr().FetchQuotes({id})->front().last, world().quoteAt(id, first).last);

    // Move the market's clock to an instant with a different price.
    std::uint64_t later = 0;
    const std::int32_t before = world().quoteAt(id, first).last;
    for (std::uint64_t step : {1000000ULL, 3000000ULL, 10000000ULL, 20000000ULL}) {  // +10 min .. +2 h
        const std::uint64_t candidate = first + step;
        if (world().quoteAt(id, candidate).last != before) {
            later = candidate;
            break;
        }
    }
    // The market is our own: a goods whose price stands still for two hours
    // is a fault of the simulated market, not a case to pass over.
    ASSERT_NE(later, 0u) << "no price change in the probed instants";
    sim_.setTime(later);
    ASSERT_EQ(io_->RequestQuoteData(1, &id, &t, "", "", false), 0);
    ASSERT_TRUE(waitQuoteAnswers(2));
    const std::uint64_t now = sim_.now();
    EXPECT_EQ(mgr().FetchQuotes({id})->front().last, world().quoteAt(id, now).last);
    EXPECT_NE(mgr().FetchQuotes({id})->front().last, before);
}

TEST_F(QuotesAgainstMarketsim, ServerSortedPageIsKeptInTheServersOrder) {
    ASSERT_FALSE(world().blocks().empty());
    const std::uint32_t block = 0xFFFC0000u + world().blocks().front().row;
    const std::int32_t column = 91;
    const std::int32_t rows = 5;
    ASSERT_EQ(io_->RequestQuoteSortData(worldMarketOf(block), block, column, 0, 0, rows, 0, 0, "", false), 0);
    ASSERT_TRUE(waitSortAnswers(1));
    fw::QsBody page;
    {
        std::lock_guard lock(mutex_);
        EXPECT_EQ(bad_answers_, 0);
        page = sort_pages_.front();
    }
    ASSERT_FALSE(page.items.empty()) << "the server sent an empty page";
    ASSERT_LE(page.items.size(), static_cast<std::size_t>(rows));

    std::vector<stTitleDesc> descs(1);
    descs[0].id = 39;
    auto list = mgr().FetchSortPage(descs, block, static_cast<eTitleID_T>(column), 0, 0, 0, rows, true);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->ids.size(), page.items.size());
    const std::uint64_t now = sim_.now();
    for (std::size_t i = 0; i < page.items.size(); ++i) {
        SCOPED_TRACE("place " + std::to_string(i));
        EXPECT_EQ(list->ids[i], page.items[i].cid);
        // The page's quotes reach the quote cache too.
        const auto q = mgr().FetchQuotes({page.items[i].cid})->front();
        EXPECT_EQ(q.last, world().quoteAt(page.items[i].cid, now).last);
        EXPECT_NE(q.last, 0);
    }
    // Fewer rows of the same page come from the same answer.
    auto shorter = mgr().FetchSortPage(descs, block, static_cast<eTitleID_T>(column), 0, 0, 0, 2, true);
    ASSERT_EQ(shorter->ids.size(), std::min<std::size_t>(2, page.items.size()));
    for (std::size_t i = 0; i < shorter->ids.size(); ++i) EXPECT_EQ(shorter->ids[i], page.items[i].cid);
}

// Each of the six rankings of a full sort must get exactly the members of
// its own group of the answer.
void QuotesAgainstMarketsim::checkFullSort(bool smallest) {
    // The block with the most members, or the one with the fewest (at least one).
    const testkit::world::Block* pick = nullptr;
    for (const auto& b : world().blocks()) {
        if (b.members.empty()) continue;
        if (!pick || (smallest ? b.members.size() < pick->members.size() : b.members.size() > pick->members.size()))
            pick = &b;
    }
    ASSERT_NE(pick, nullptr);
    {
        const testkit::world::Block* b = pick;
        const std::uint32_t block = 0xFFFC0000u + b->row;
        SCOPED_TRACE("block " + std::to_string(block) + " of " + std::to_string(b->members.size()) + " members");
        blockChanges.clear();
        const std::int32_t rows[6] = {kFullSortRows, kFullSortRows, kFullSortRows,
                                      kFullSortRows, kFullSortRows, kFullSortRows};
        ASSERT_EQ(io_->RequestFullSortData(worldMarketOf(block), block, rows, 0, "", false), 0);
        ASSERT_TRUE(waitFullSorts(1));
        std::vector<fw::FsResp> groups;
        {
            std::lock_guard lock(mutex_);
            EXPECT_EQ(bad_answers_, 0);
            groups = full_sorts_.back();
        }
        ASSERT_EQ(groups.size(), 6u);
        // What each ranking block holds after the answer, from the recorded changes.
        std::map<std::uint32_t, std::vector<std::uint32_t>> rankings;
        for (const auto& change : blockChanges) {
            if (change.operation == 2) rankings[change.block].clear();
            else rankings[change.block].insert(rankings[change.block].end(), change.ids.begin(), change.ids.end());
        }
        for (int i = 1; i <= 6; ++i) {
            SCOPED_TRACE("ranking " + std::to_string(i));
            std::vector<std::uint32_t> expected;
            for (const auto& item : groups[i - 1].items) expected.push_back(item.cid);
            EXPECT_EQ(rankings[RankingBlockId(block, i)], expected);
        }
        // The kept records are the answer's, group after group, with the world's prices.
        const std::uint64_t now = sim_.now();
        std::size_t k = 0;
        {
            // FetchFullSortRecords sorts locally; the list fetch shows the kept answer.
            std::vector<stTitleDesc> descs(1);
            descs[0].id = 39;
            auto list = mgr().FetchFullSortList(descs, block, true);
            ASSERT_NE(list, nullptr);
            std::size_t total = 0;
            for (const auto& g : groups) total += g.items.size();
            EXPECT_EQ(list->count, total);
        }
        for (const auto& g : groups)
            for (const auto& item : g.items) {
                const auto w = world().quoteAt(item.cid, now);
                EXPECT_EQ(item.last, w.last) << "item " << k;
                EXPECT_EQ(item.last_close, w.lastClose) << "item " << k;
                ++k;
            }
    }
}

TEST_F(QuotesAgainstMarketsim, FullSortFillsEachRankingWithItsOwnGroup) { checkFullSort(false); }

// A block with fewer members than a ranking has rows: the groups of the
// answer are short, and each must still fill its own ranking (counting
// places over the flattened answer would spill them into the previous one).
TEST_F(QuotesAgainstMarketsim, FullSortOfASmallBlockKeepsRankingsApart) { checkFullSort(true); }

}  // namespace
