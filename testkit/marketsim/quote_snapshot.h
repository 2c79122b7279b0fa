#pragma once
// The quotes of one world at one instant, and the rankings made of them,
// worked out once and shared by every answer of that instant. While a board
// is shown the data service asks for the same sorted pages and full sorts
// again after each answer; generating and sorting a whole market for each
// request would cost the server far more than the client spends.
//
// Rankings are kept for the whole minute: every value one sorts by (prices,
// volumes, the minutes done and begun, the day) changes only when a minute of
// the world ends, so a ranking made at one instant holds until the minute
// is over, and a running clock ranks a block once a minute.
//
// A market's server keeps its rankings current as the market moves: the
// rankings clients asked for in the last ten minutes are made again as each
// minute begins (Answers::keepRankingsCurrent), so a client asking for one
// is answered at once instead of waiting while the whole market is sorted.
//
// A snapshot that keeps nothing generates afresh on every call: the
// reference the kept answers are compared with.
//
// Thread safety: every operation may be called from any thread. A ranking
// reads the day's minutes (speed, volume ratio) outside the snapshot's lock,
// so a quote or a quick ranking is answered while a slow one is being made.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <utility>
#include <vector>

#include "feedgate/wire/wire_records.h"
#include "testkit/world/world.h"

namespace testkit::marketsim {

// Members of a block or market with the value they sort by, in the order of
// the answer (best first), ties in the members' order.
using Ranking = std::vector<std::pair<std::int64_t, std::uint32_t>>;

// The commodities of a block (a block id above the protocol's market block
// base) or of a market (its number).
std::vector<std::uint32_t> membersOf(const world::World& world, std::uint32_t block_or_market);

// A commodity's quote as the protocol's record (rank 0).
feedgate::wire::Qt quoteRecord(const world::Commodity* c, const world::Quote& q, std::uint64_t now);

// The rankings of one world made within one minute.
class RankingShelf {
public:
    // A block or market, the column and the direction.
    using Key = std::tuple<std::uint32_t, int, bool>;

    // `wanted`: the rankings asked for in the last minutes, to be made
    // again for this one.
    RankingShelf(const world::World& world, std::uint64_t now, std::vector<Key> wanted = {})
        : world_(&world), minute_(minuteOf(now)), wanted_(std::move(wanted)) {}
    // Whether a ranking made for this shelf holds at `now` in `world`.
    bool holdsFor(const world::World& world, std::uint64_t now) const { return &world == world_ && minuteOf(now) == minute_; }

    std::shared_ptr<const Ranking> find(std::uint32_t block, int title, bool ascending) const;
    void keep(std::uint32_t block, int title, bool ascending, std::shared_ptr<const Ranking> ranking);
    // Records that a client asked for a ranking in this minute.
    void asked(const Key& key);
    std::vector<Key> askedKeys() const;
    const std::vector<Key>& wanted() const { return wanted_; }

private:
    // Decimal time YYYYMMDDhhmmssmmm without its seconds.
    static std::uint64_t minuteOf(std::uint64_t time) { return time / 100000; }

    const world::World* world_;
    std::uint64_t minute_;
    const std::vector<Key> wanted_;
    mutable std::mutex lock_;
    std::map<Key, std::shared_ptr<const Ranking>> rankings_;
    std::vector<Key> asked_;
};

// Called with a column's number as a ranking by it is worked out (not when a
// kept one is found), outside every lock: tests hold a ranking there, as a
// server still ranking its market.
using RankingGate = std::function<void(int title)>;

class QuoteSnapshot {
public:
    // Without a shelf nothing is kept.
    QuoteSnapshot(const world::World& world, std::uint64_t now, std::shared_ptr<RankingShelf> rankings,
                  RankingGate gate = {});
    QuoteSnapshot(const QuoteSnapshot&) = delete;
    QuoteSnapshot& operator=(const QuoteSnapshot&) = delete;

    const world::World& world() const { return world_; }
    std::uint64_t now() const { return now_; }
    const std::shared_ptr<RankingShelf>& rankings() const { return rankings_; }

    // The quote record of a commodity at this instant (also for an id the
    // world does not know, which is never kept).
    feedgate::wire::Qt quote(std::uint32_t id) const;
    // A block's or market's members ranked by a column. `asked`: for a
    // client, which has the ranking made again in the next minute.
    std::shared_ptr<const Ranking> ranking(std::uint32_t block_or_market, int title, bool ascending,
                                           bool asked = true) const;

private:
    struct Entry {
        world::Quote quote;
        feedgate::wire::Qt record;
    };
    // The entry of the commodity at `index` in world().commodities(), under lock_.
    const Entry& entryLocked(std::size_t index, Entry& scratch) const;
    std::int64_t sortValue(const Entry& e, int title) const;

    const world::World& world_;
    const std::uint64_t now_;
    const std::shared_ptr<RankingShelf> rankings_;
    const bool keep_;
    const RankingGate gate_;
    mutable std::mutex lock_;
    // By position in world().commodities(); made on first use.
    mutable std::vector<std::unique_ptr<const Entry>> entries_;
};

}  // namespace testkit::marketsim
