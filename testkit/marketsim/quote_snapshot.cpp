#include "quote_snapshot.h"

#include <algorithm>
#include <cmath>

#include "feedgate/wire/frame_format.h"

namespace testkit::marketsim {
namespace fw = feedgate::wire;

namespace {

// The five-minute speed and the volume ratio read the day's minutes (and the
// volume ratio the five days before), so they are worked out only for the
// rankings that sort by them.
struct RankingMinutes {
    std::int64_t speed = 0;        // change over five minutes, 1/10000 of the price then
    std::int64_t volumeRatio = 0;  // the world's volume ratio, x100
};

RankingMinutes rankingMinutes(const world::World& w, const world::Quote& q, std::uint64_t now) {
    RankingMinutes r;
    if (q.tradingDay == 0) return r;
    const std::vector<world::Bar> bars = w.minuteBars(q.id, q.tradingDay);
    std::size_t done = 0;
    while (done < bars.size() && bars[done].time <= now) ++done;
    if (done == 0) return r;
    const std::int32_t before = done > 5 ? bars[done - 6].close : q.lastClose;
    if (before > 0) r.speed = (std::int64_t(bars[done - 1].close) - before) * 10000 / before;
    // The world's own figure, the one the terminal's lists show.
    r.volumeRatio = static_cast<std::int64_t>(std::llround(w.volumeRatio(q.id, now) * 100.0));
    return r;
}

// A ratio in 1/10000, rounded half away from zero as the data service
// rounds the change rate and the amplitude it works out from a quote, so
// that a list sorted here shows its rounded values in order and a ranking
// shows the same figure as a list for the same quote.
std::int64_t ratio10000(std::int64_t part, std::int64_t whole) {
    if (whole == 0) return 0;
    return static_cast<std::int64_t>(std::round(static_cast<float>(static_cast<double>(part) / static_cast<double>(whole) * 10000.0)));
}

}  // namespace

std::vector<std::uint32_t> membersOf(const world::World& world, std::uint32_t block) {
    if (block > fw::kMarketBlockBase) {
        const world::Block* b = world.block(block - fw::kMarketBlockBase);
        if (b) return b->members;
    }
    std::vector<std::uint32_t> ids;
    for (const auto& c : world.commodities())
        if (c.market == block) ids.push_back(c.id);
    return ids;
}

fw::Qt quoteRecord(const world::Commodity* c, const world::Quote& q, std::uint64_t now) {
    fw::Qt r;
    r.cid = q.id;
    r.time = now;
    r.last = q.last;
    r.amount = static_cast<std::int64_t>(q.amount);
    r.volume = q.volume;
    r.open_interest = static_cast<std::int32_t>(q.openInterest);
    r.last_close = q.lastClose;
    r.open = q.open;
    r.high = q.high;
    r.low = q.low;
    for (int i = 0; i < 5; ++i) {
        r.buy_price[i] = q.buyPrice[i];
        r.sell_price[i] = q.sellPrice[i];
        r.buy_volume[i] = q.buyVolume[i];
        r.sell_volume[i] = q.sellVolume[i];
    }
    r.in_volume = q.volume * 45 / 100;
    r.out_volume = q.volume - r.in_volume;
    r.last_volume = static_cast<std::uint64_t>(q.volume > 0 ? (q.volume % 1000) + 100 : 0);
    r.last_inout = q.volume % 2 ? 1 : 2;
    if (c && (c->type == world::type_code::kFinancialFuture || c->type == world::type_code::kCommodityFuture))
        r.pre_settle = q.lastClose;
    r.settle = q.last;
    r.deal_count = q.dealCount;
    r.rank = 0;
    return r;
}

std::shared_ptr<const Ranking> RankingShelf::find(std::uint32_t block, int title, bool ascending) const {
    std::lock_guard lock(lock_);
    auto it = rankings_.find({block, title, ascending});
    return it == rankings_.end() ? nullptr : it->second;
}

void RankingShelf::keep(std::uint32_t block, int title, bool ascending, std::shared_ptr<const Ranking> ranking) {
    std::lock_guard lock(lock_);
    rankings_.emplace(std::make_tuple(block, title, ascending), std::move(ranking));
}

void RankingShelf::asked(const Key& key) {
    std::lock_guard lock(lock_);
    if (std::find(asked_.begin(), asked_.end(), key) == asked_.end()) asked_.push_back(key);
}

std::vector<RankingShelf::Key> RankingShelf::askedKeys() const {
    std::lock_guard lock(lock_);
    return asked_;
}

QuoteSnapshot::QuoteSnapshot(const world::World& world, std::uint64_t now,
                             std::shared_ptr<RankingShelf> rankings, RankingGate gate)
    : world_(world),
      now_(now),
      rankings_(std::move(rankings)),
      keep_(rankings_ != nullptr),
      gate_(std::move(gate)),
      entries_(keep_ ? world.commodities().size() : 0) {}

const QuoteSnapshot::Entry& QuoteSnapshot::entryLocked(std::size_t index, Entry& scratch) const {
    if (keep_ && entries_[index]) return *entries_[index];
    const world::Commodity& c = world_.commodities()[index];
    scratch.quote = world_.quoteAt(c.id, now_);
    scratch.record = quoteRecord(&c, scratch.quote, now_);
    if (!keep_) return scratch;
    entries_[index] = std::make_unique<const Entry>(scratch);
    return *entries_[index];
}

fw::Qt QuoteSnapshot::quote(std::uint32_t id) const {
    const world::Commodity* c = world_.commodity(id);
    if (!c) return quoteRecord(nullptr, world_.quoteAt(id, now_), now_);
    Entry scratch;
    std::lock_guard lock(lock_);
    return entryLocked(static_cast<std::size_t>(c - world_.commodities().data()), scratch).record;
}

// The value a ranking sorts by and sends as sort_data, in the units the
// column's display format expects: ratios in 1/10000 (format 9 shows
// value / 100 followed by "%"), the volume ratio x100 (format 8).
std::int64_t QuoteSnapshot::sortValue(const Entry& e, int title) const {
    const fw::Qt& q = e.record;
    switch (title) {
        case 91: return q.last != 0 ? ratio10000(std::int64_t(q.last) - q.last_close, q.last_close) : 0;
        case 92: return rankingMinutes(world_, e.quote, now_).speed;
        case 93: return ratio10000(std::int64_t(q.high) - q.low, q.last_close);
        case 97: return rankingMinutes(world_, e.quote, now_).volumeRatio;
        default: return q.last;
    }
}

std::shared_ptr<const Ranking> QuoteSnapshot::ranking(std::uint32_t block, int title, bool ascending, bool asked) const {
    if (keep_ && asked) rankings_->asked({block, title, ascending});
    if (keep_)
        if (auto kept = rankings_->find(block, title, ascending)) return kept;
    if (gate_) gate_(title);
    // The members' entries are taken under the lock; the values they sort by
    // are worked out after it (the speed and the volume ratio read each
    // member's minutes of the day, the whole of a first ranking's time).
    // A kept entry is never replaced, so its address holds.
    const std::vector<std::uint32_t> members = membersOf(world_, block);
    std::vector<const Entry*> entries(members.size(), nullptr);
    std::vector<Entry> unkept(keep_ ? 0 : members.size());
    {
        std::lock_guard lock(lock_);
        Entry scratch;
        for (std::size_t i = 0; i < members.size(); ++i) {
            const world::Commodity* c = world_.commodity(members[i]);
            if (c && keep_) {
                entries[i] = &entryLocked(static_cast<std::size_t>(c - world_.commodities().data()), scratch);
            } else if (c) {
                unkept[i] = entryLocked(static_cast<std::size_t>(c - world_.commodities().data()), scratch);
                entries[i] = &unkept[i];
            }
        }
    }
    auto keyed = std::make_shared<Ranking>();
    keyed->reserve(members.size());
    Entry scratch;
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (entries[i]) {
            keyed->emplace_back(sortValue(*entries[i], title), members[i]);
        } else {
            scratch.quote = world_.quoteAt(members[i], now_);
            scratch.record = quoteRecord(nullptr, scratch.quote, now_);
            keyed->emplace_back(sortValue(scratch, title), members[i]);
        }
    }
    std::stable_sort(keyed->begin(), keyed->end(), [ascending](const auto& a, const auto& b) {
        return ascending ? a.first < b.first : a.first > b.first;
    });
    if (keep_) rankings_->keep(block, title, ascending, keyed);
    return keyed;
}

}  // namespace testkit::marketsim
