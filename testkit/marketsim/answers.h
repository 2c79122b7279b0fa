#pragma once
// Answer bodies of the market-data protocol built from the world at a
// simulation time. Pure functions of (world, request, time, statuses): the
// quotes and rankings of the latest instant asked are kept and shared by the
// answers of that instant (see QuoteSnapshot), which changes no answer.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "feedgate/wire/frame_header.h"
#include "quote_snapshot.h"
#include "testkit/world/world.h"

namespace testkit::marketsim {

struct Reply {
    std::uint16_t type = 0;           // response type
    std::uint16_t record_number = 0;  // records or blocks in the body
    std::uint8_t return_code = 0;
    std::vector<std::uint8_t> body;
};

using StatusOf = std::function<int(std::uint16_t market)>;

// What a deal push subscriber has had of a commodity's ticks: the trading
// day, and how many of that day's ticks (in time order) it holds.
struct DealsSent {
    int day = 0;
    std::size_t count = 0;
};

// A commodity's ticks of the trading day at an instant, as answers read them.
struct DealDay {
    const world::Commodity* commodity = nullptr;
    int day = 0;
    std::vector<world::Tick> ticks;  // the minutes ended by the instant
    std::int32_t lastClose = 0;
};

class Answers {
public:
    // keep_quotes false generates every answer afresh (the reference kept
    // answers are compared with).
    Answers(const world::World& world, StatusOf status, bool keep_quotes = true)
        : world_(&world), status_(std::move(status)), keep_(keep_quotes) {}

    // The world answered from. A new one (the same market a trading day
    // longer) takes over for the next answers; the one before must stay
    // alive, as an answer under way may still read it.
    const world::World& world() const { return *world_.load(); }
    void setWorld(const world::World& world);

    // The answer to a data request (base types 1-12 in their plain,
    // subscription and real-time push forms). False when the request's
    // record_number or payload does not fit its type: the caller refuses it.
    bool answer(const feedgate::wire::FrameView& request, std::uint64_t now, Reply& out) const;

    // Bodies of the live push frames.
    std::vector<std::uint8_t> quotes(const std::vector<std::uint32_t>& ids, std::uint64_t now) const;
    std::vector<std::uint8_t> minutes(std::uint32_t id, int min_index, int rows, std::uint64_t now) const;
    std::vector<std::uint8_t> deals(std::uint32_t id, std::int64_t after, int rows, std::uint64_t now) const;
    // What the answer to a deal request (after, rows) at `now` leaves its
    // client holding, for the subscription's pushes to go on from.
    DealsSent dealsAnswered(std::uint32_t id, std::int64_t after, int rows, std::uint64_t now) const;
    // A push's body: every tick of the day not sent yet (at most one
    // answer's worth, the rest at the next push); `sent` moves past them. A
    // minute's ticks appear once it has ended, stamped within it, so what
    // was sent is counted, not timed.
    std::vector<std::uint8_t> dealsNotSent(std::uint32_t id, DealsSent& sent, std::uint64_t now) const;
    // K-line bars of a period code (day to year in their plain, forward and
    // backward forms; 1 to 60 minutes over the last trading days).
    std::vector<std::uint8_t> history(std::uint32_t id, int period, std::uint64_t time, int rows, std::uint64_t now) const;
    // Whether the market of a commodity is trading at its status now.
    bool trading(std::uint32_t id) const;
    // Makes the rankings clients asked for in the last minutes before
    // `now`'s for `now`'s minute, unless made already (a server's own work
    // between requests). Returns how many it made.
    int keepRankingsCurrent(std::uint64_t now) const;
    // Called as each ranking is worked out (tests hold one there); set
    // before the first answer.
    void setRankingGate(RankingGate gate) { gate_ = std::move(gate); }

private:
    DealDay dealDay(std::uint32_t id, std::uint64_t now) const;
    // The ticks [first, last) of the day an answer to (after, rows) carries.
    static std::pair<std::size_t, std::size_t> dealRange(const DealDay& day, std::int64_t after, int rows);
    std::vector<std::uint8_t> dealBody(const DealDay& day, std::size_t first, std::size_t last,
                                       std::uint64_t now) const;
    std::vector<world::Bar> historyBars(const world::Commodity& c, int period, std::uint64_t now) const;
    // The quotes of the world answered from at `now`: the kept one when the
    // last answer asked for the same world and instant.
    std::shared_ptr<const QuoteSnapshot> snapshot(std::uint64_t now) const;
    // The rankings asked for within the last kRankingsKeptMinutes minutes
    // ranked, `ending` the shelf of the last; under snapshotLock_.
    std::vector<RankingShelf::Key> recentlyAsked(const RankingShelf& ending) const;
    static constexpr std::uint64_t kRankingsKeptMinutes = 10;

    std::atomic<const world::World*> world_;
    StatusOf status_;
    const bool keep_;
    RankingGate gate_;
    mutable std::mutex snapshotLock_;
    mutable std::shared_ptr<const QuoteSnapshot> snapshot_;
    mutable std::uint64_t minutesRanked_ = 0;
    mutable std::map<RankingShelf::Key, std::uint64_t> lastAsked_;  // the minute ranked when last asked
};

}  // namespace testkit::marketsim
