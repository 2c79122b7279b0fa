/*
 * Builds the answers of a simulated market server, as wire bytes, for a clock time `now` that the
 * caller passes in. answer() decodes a request frame, picks a branch by the low byte of its type
 * and fills a Reply; minutes, deals and history are computed from the world directly, while quotes
 * and rankings come from a QuoteSnapshot. When keep_ is set, that snapshot is shared between calls
 * with the same world and time, and snapshotLock_ guards its replacement. setWorld() drops it. For
 * pushed deals, dealsAnswered() yields the starting DealsSent, which dealsNotSent() then reads and
 * advances.
 */
#include "answers.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "feedgate/wire/wire_codec.h"
#include "monitor_events.h"
#include "sim_time.h"
#include "testkit/world/world.h"

namespace testkit::marketsim {
namespace fw = feedgate::wire;
using feedgate::ByteReader;
using feedgate::ByteWriter;

namespace {

// Times are decimal digits starting with yyyymmdd, so this one lies in the year 3001, beyond real
// data. From this value on, dealRange() and history() take a start time as "no upper bound" when
// they count backwards.
constexpr std::uint64_t kOpenEnd = 30010101000000000ULL;
constexpr std::size_t kMaxItems = 2000;  // records of one answer at most

// The five order book levels become one difference and one ratio in ten-thousandths: with 300 bid
// and 100 asked, the difference is 200 and the ratio 200 * 10000 / 400 = 5000. An empty book gives
// ratio 0, which avoids a division by zero.
fw::ShortQt toShort(const fw::Qt& q) {
    fw::ShortQt s;
    s.cid = static_cast<std::int32_t>(q.cid);
    s.time = static_cast<std::int64_t>(q.time);
    s.last = q.last;
    s.amount = q.amount;
    s.volume = q.volume;
    s.open_interest = q.open_interest;
    s.last_close = q.last_close;
    s.open = q.open;
    s.high = q.high;
    s.low = q.low;
    s.in_volume = q.in_volume;
    s.out_volume = q.out_volume;
    s.last_volume = q.last_volume;
    s.last_inout = q.last_inout;
    s.settle = q.settle;
    s.deal_count = q.deal_count;
    s.rank = q.rank;
    std::int64_t bids = 0, asks = 0;
    for (int i = 0; i < 5; ++i) bids += q.buy_volume[i], asks += q.sell_volume[i];
    s.entrust_difference = bids - asks;
    s.entrust_ratio = bids + asks ? static_cast<std::int32_t>((bids - asks) * 10000 / (bids + asks)) : 0;
    return s;
}

// `size` is the wire size of one T. The payload must be exactly that many bytes per announced
// record, and at least one record must be announced, so a truncated or padded request is refused
// before decoding starts.
template <typename T>
bool readAll(const fw::FrameView& f, std::size_t size, std::vector<T>& out) {
    if (f.header.record_number == 0 || f.payload_size != size * f.header.record_number) return false;
    ByteReader in(f.payload, f.payload_size);
    return feedgate::DecodeList<T>(in, f.header.record_number, out);
}

// For requests that carry exactly one record; `out` is left untouched when the frame is refused.
template <typename T>
bool readOne(const fw::FrameView& f, std::size_t size, T& out) {
    std::vector<T> all;
    if (f.header.record_number != 1 || !readAll(f, size, all)) return false;
    out = all.front();
    return true;
}

}  // namespace

// An unknown instrument counts as not trading; a known one depends on its market's status being 2.
bool Answers::trading(std::uint32_t id) const {
    const world::Commodity* c = world().commodity(id);
    return c && status_(c->market) == 2;
}

// Without keep_ each call builds a snapshot of its own, with no ranking shelf. With it, one
// snapshot serves callers until the world or `now` differs. Callers hold a shared_ptr, so a
// snapshot already handed out stays usable after another call has replaced it.
std::shared_ptr<const QuoteSnapshot> Answers::snapshot(std::uint64_t now) const {
    const world::World& w = world();
    if (!keep_) return std::make_shared<const QuoteSnapshot>(w, now, nullptr, gate_);
    std::lock_guard lock(snapshotLock_);
    if (!snapshot_ || &snapshot_->world() != &w || snapshot_->now() != now) {
        // The shelf of rankings can outlive the snapshot: it is carried over while it still holds
        // for this world and time. Once it no longer does, a new shelf for the same world starts
        // with the keys that were asked for recently, so they can be built ahead. A different
        // world starts without keys.
        std::shared_ptr<RankingShelf> rankings;
        if (snapshot_ && snapshot_->rankings()->holdsFor(w, now))
            rankings = snapshot_->rankings();
        else if (snapshot_ && &snapshot_->world() == &w)
            rankings = std::make_shared<RankingShelf>(w, now, recentlyAsked(*snapshot_->rankings()));
        else
            rankings = std::make_shared<RankingShelf>(w, now);
        snapshot_ = std::make_shared<const QuoteSnapshot>(w, now, std::move(rankings), gate_);
    }
    return snapshot_;
}

// Changes lastAsked_ and minutesRanked_ although it is const, so it must run under snapshotLock_,
// as it does from snapshot(). The counter advances once per shelf replaced, not by the clock. If
// the limit were 3, a key last asked for at count 5 would be kept at 6 and 7 and dropped at 8,
// since 8 - 5 reaches the limit.
std::vector<RankingShelf::Key> Answers::recentlyAsked(const RankingShelf& ending) const {
    ++minutesRanked_;
    for (const auto& key : ending.askedKeys()) lastAsked_[key] = minutesRanked_;
    std::vector<RankingShelf::Key> wanted;
    for (auto it = lastAsked_.begin(); it != lastAsked_.end();) {
        if (minutesRanked_ - it->second >= kRankingsKeptMinutes) {
            it = lastAsked_.erase(it);
        } else {
            wanted.push_back(it->first);
            ++it;
        }
    }
    return wanted;
}

// Builds the rankings the current shelf wants but does not have yet, and returns how many that
// were. The loop runs after snapshot() has released its lock, so requests can fetch the same
// snapshot meanwhile. Without keep_ there is no shelf to fill, hence the early 0.
int Answers::keepRankingsCurrent(std::uint64_t now) const {
    if (!keep_) return 0;
    const auto snap = snapshot(now);
    int made = 0;
    for (const auto& [block, title, ascending] : snap->rankings()->wanted()) {
        if (snap->rankings()->find(block, title, ascending)) continue;
        snap->ranking(block, title, ascending, false);
        ++made;
    }
    return made;
}

// Keeps only the address, so the world must stay alive while answers are made from it. The reset
// matters because snapshot() recognises a world by its address: a new world placed where the old
// one was would otherwise look unchanged.
void Answers::setWorld(const world::World& world) {
    world_.store(&world);
    std::lock_guard lock(snapshotLock_);
    snapshot_.reset();
}

// One snapshot serves the whole list, so the quotes show the same moment. The records are written
// back to back in the order of `ids` with no head in front; the caller has to know their number.
std::vector<std::uint8_t> Answers::quotes(const std::vector<std::uint32_t>& ids, std::uint64_t now) const {
    ByteWriter out;
    const auto snap = snapshot(now);
    for (std::uint32_t id : ids) fw::Encode(out, snap->quote(id));
    return out.take();
}

// An unknown instrument still gets a well-formed body: a head with the time and zero records. For
// a known one, the head's begin, end and total describe the day so far, while the records are just
// the part that min_index and rows select.
std::vector<std::uint8_t> Answers::minutes(std::uint32_t id, int min_index, int rows, std::uint64_t now) const {
    const world::Commodity* c = world().commodity(id);
    fw::MinBody body;
    body.head.time = static_cast<std::int64_t>(now);
    if (c) {
        const int day = world().tradingDayOf(*c, now);
        // The minutes ended by now: a minute is known once it has ended.
        auto all = day ? world().minutes(id, day) : std::vector<world::Minute>{};
        // Cuts at the first later minute, which relies on the world returning minutes in time
        // order.
        all.erase(std::find_if(all.begin(), all.end(), [now](const world::Minute& m) { return m.time > now; }), all.end());
        const world::Quote q = world().quoteAt(id, now);
        body.head.last_close = q.lastClose;
        body.head.high = q.high;
        body.head.low = q.low;
        if (!all.empty()) {
            body.head.begin_time = static_cast<std::int64_t>(all.front().time);
            body.head.end_time = static_cast<std::int64_t>(all.back().time);
        }
        // The total goes out in 16 bits, so it stops at 65535 instead of wrapping around to a
        // small number.
        body.head.total_count = static_cast<std::uint16_t>(std::min<std::size_t>(all.size(), 0xFFFF));
        // A positive count runs forwards from the minute index, a negative
        // one backwards up to it (1440, the end of the day, asks for the
        // latest minutes).
        std::vector<world::Minute> chosen;
        // min_index itself is included in both directions. With minutes 599 to 603 known and
        // min_index 600, rows 2 gives 600 and 601, and rows -2 gives 599 and 600.
        for (const auto& m : all) {
            if (m.time > now) break;
            const int index = minuteOfDay(m.time);
            if (rows >= 0 ? index < min_index : index > min_index) continue;
            chosen.push_back(m);
        }
        // A count of 0 means as many as one answer may hold. The count is widened to 64 bits
        // before its sign is changed, because the lowest int has no positive counterpart.
        const std::size_t limit =
            std::min<std::size_t>(rows != 0 ? static_cast<std::size_t>(rows < 0 ? -static_cast<std::int64_t>(rows) : rows) : kMaxItems, kMaxItems);
        // The records kept are the ones next to min_index: the last ones when counting backwards,
        // the first ones when counting forwards. Either way they stay in ascending time order.
        if (chosen.size() > limit) {
            if (rows < 0) chosen.erase(chosen.begin(), chosen.end() - static_cast<std::ptrdiff_t>(limit));
            else chosen.resize(limit);
        }
        for (const auto& m : chosen) {
            const int index = minuteOfDay(m.time);
            fw::Min r;
            r.index = static_cast<std::uint16_t>(index);
            r.price = m.price;
            r.amount = static_cast<std::int64_t>(m.amount);
            r.volume = m.volume;
            r.open_interest = static_cast<std::int32_t>(m.openInterest);
            body.items.push_back(r);
        }
    }
    body.head.count = static_cast<std::uint16_t>(body.items.size());
    ByteWriter out;
    fw::EncodeBody(out, body);
    return out.take();
}

// The common basis of deals(), dealsAnswered() and dealsNotSent(). Because they all read the day
// through here, a tick position found by one means the same tick in another. An unknown instrument
// leaves `commodity` null, which dealBody() turns into a head without records.
DealDay Answers::dealDay(std::uint32_t id, std::uint64_t now) const {
    DealDay d;
    d.commodity = world().commodity(id);
    if (!d.commodity) return d;
    d.day = world().tradingDayOf(*d.commodity, now);
    // The trades of the minutes ended by now, the ones the quote counts.
    if (d.day) d.ticks = world().ticksAt(id, now);
    d.lastClose = world().quoteAt(id, now).lastClose;
    return d;
}

// Returns a half-open range of positions in d.ticks. For tick times 1, 2, 2, 3 and a start time of
// 2, upTo() is 3: rows 5 gives [3, 4), the tick after the start time, and rows -2 gives [1, 3),
// the two ticks at it. Forward paging thus does not repeat the tick the client named.
std::pair<std::size_t, std::size_t> Answers::dealRange(const DealDay& d, std::int64_t after, int rows) {
    // A positive count runs forwards after the start time, a negative one
    // backwards up to it (an open-ended start asks for the latest ticks).
    const auto timeOf = [](const world::Tick& t) { return static_cast<std::int64_t>(t.time); };
    // A binary search, so the ticks must be in time order. It counts the ticks at or before
    // `time`, ticks with equal times included.
    const auto upTo = [&](std::int64_t time) {
        return static_cast<std::size_t>(std::partition_point(d.ticks.begin(), d.ticks.end(),
                                                             [&](const world::Tick& t) { return timeOf(t) <= time; }) -
                                        d.ticks.begin());
    };
    std::size_t first = 0, last = d.ticks.size();
    if (rows >= 0) first = upTo(after);
    else if (after < static_cast<std::int64_t>(kOpenEnd)) last = upTo(after);
    // Zero rows ask for a full answer of kMaxItems, forwards. When the range is too long, a
    // backward request keeps its newest ticks and a forward one its oldest, so a forward reader
    // can go on from where the answer ended.
    const std::size_t limit = std::min<std::size_t>(
        rows > 0 ? rows : (rows < 0 ? -static_cast<std::int64_t>(rows) : kMaxItems), kMaxItems);
    if (last - first > limit) {
        if (rows < 0) first = last - limit;
        else last = first + limit;
    }
    return {first, last};
}

// The head's begin, end and total cover the day's ticks up to now; only [first, last) goes out as
// records. A client can therefore tell from the head that there is more than it received.
std::vector<std::uint8_t> Answers::dealBody(const DealDay& d, std::size_t first, std::size_t last,
                                            std::uint64_t now) const {
    fw::DlBody body;
    body.head.time = static_cast<std::int64_t>(now);
    if (d.commodity) {
        body.head.last_close = d.lastClose;
        if (!d.ticks.empty()) {
            body.head.begin_time = static_cast<std::int64_t>(d.ticks.front().time);
            body.head.end_time = static_cast<std::int64_t>(d.ticks.back().time);
        }
        body.head.total_count = static_cast<std::uint16_t>(std::min<std::size_t>(d.ticks.size(), 0xFFFF));
        for (std::size_t i = first; i < last && i < d.ticks.size(); ++i) {
            const world::Tick& t = d.ticks[i];
            fw::Dl r;
            r.time = static_cast<std::int64_t>(t.time);
            r.price = t.price;
            r.volume = t.volume;
            // Prices are integers in units of 1/scale, so the product is divided back: 10 at price
            // 1234 with scale 100 gives 12340 / 100 = 123, the fraction cut off.
            r.amount = t.volume * t.price / static_cast<std::int64_t>(d.commodity->scale);
            // Direction 1 is sent as 2 and any other direction as 1, so the two numberings must
            // not be mixed up when comparing world ticks with wire records.
            r.trade_type1 = static_cast<std::uint32_t>(t.direction == 1 ? 2 : 1);
            r.deal_count = 1;
            body.items.push_back(r);
        }
    }
    body.head.count = static_cast<std::uint16_t>(body.items.size());
    ByteWriter out;
    fw::EncodeBody(out, body);
    return out.take();
}

std::vector<std::uint8_t> Answers::deals(std::uint32_t id, std::int64_t after, int rows, std::uint64_t now) const {
    const DealDay d = dealDay(id, now);
    const auto [first, last] = dealRange(d, after, rows);
    return dealBody(d, first, last, now);
}

// Call it with the same arguments as the deals() answer that was sent, `now` included, or the
// position will not match what the client holds. If that answer covered [4, 7), the count is 7 and
// the next push starts with the tick at position 7.
DealsSent Answers::dealsAnswered(std::uint32_t id, std::int64_t after, int rows, std::uint64_t now) const {
    const DealDay d = dealDay(id, now);
    const auto [first, last] = dealRange(d, after, rows);
    // The client holds the ticks up to the newest the answer carried, or,
    // when it carried none, the ones up to the time it asked after.
    std::size_t held = last;
    if (first == last && rows >= 0)
        held = static_cast<std::size_t>(
            std::partition_point(d.ticks.begin(), d.ticks.end(),
                                 [&](const world::Tick& t) { return static_cast<std::int64_t>(t.time) <= after; }) -
            d.ticks.begin());
    return {d.day, held};
}

// Both builds the push and moves `sent` past the ticks in it, so a body that is built but not
// delivered leaves a gap at the client. One call carries at most kMaxItems ticks: a backlog of
// 4500 goes out as 2000, 2000 and 500 over three calls. With nothing new, the body has a head and
// no records.
std::vector<std::uint8_t> Answers::dealsNotSent(std::uint32_t id, DealsSent& sent, std::uint64_t now) const {
    const DealDay d = dealDay(id, now);
    // A new trading day, or a day that holds fewer ticks than were sent
    // (another world took over): everything of it is new.
    if (d.day != sent.day || sent.count > d.ticks.size()) sent = {d.day, 0};
    const std::size_t first = sent.count, last = std::min(d.ticks.size(), first + kMaxItems);
    sent.count = last;
    return dealBody(d, first, last, now);
}

namespace {

// Bars of one period from the bars of a shorter one: the first bar's open
// and reference price, the extremes, the sums, the last close, open
// interest and time.
world::Bar mergeBars(const std::vector<world::Bar>& group) {
    // The group must not be empty. Starting from a copy of the first bar is what keeps its open
    // and reference price, as the loop does not touch them.
    world::Bar out = group.front();
    for (std::size_t i = 1; i < group.size(); ++i) {
        const world::Bar& b = group[i];
        out.high = std::max(out.high, b.high);
        out.low = std::min(out.low, b.low);
        out.close = b.close;
        out.volume += b.volume;
        out.amount += b.amount;
        out.openInterest = b.openInterest;
        out.time = b.time;
    }
    return out;
}

// Starts a new group whenever the key differs from that of the bar before, so the bars must come
// in time order: a key that returns later opens a second group. keyOf is called exactly once per
// bar and in order, which the counting key of historyBars() depends on.
template <class KeyOf>
std::vector<world::Bar> groupBars(const std::vector<world::Bar>& bars, KeyOf keyOf) {
    std::vector<world::Bar> out;
    std::vector<world::Bar> group;
    long long key = 0;
    for (const auto& b : bars) {
        const long long k = keyOf(b);
        if (!group.empty() && k != key) {
            out.push_back(mergeBars(group));
            group.clear();
        }
        key = k;
        group.push_back(b);
    }
    if (!group.empty()) out.push_back(mergeBars(group));
    return out;
}

// Day number since 1970-01-01 of a yyyymmdd date (civil calendar).
long long dayNumber(int date) {
    const int y0 = date / 10000, m = date / 100 % 100, d = date % 100;
    // January and February count towards the year before, which puts the leap day at the end of
    // the shifted year. For 1970-01-01 this gives y = 1969, era 4, yoe 369, doy 306 and doe
    // 135080, and 4 * 146097 + 135080 - 719468 = 0.
    const int y = y0 - (m <= 2);
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Period codes of the request: plain, forward (18-21) and backward (22-25)
// forms of week to year share their grouping.
int plainPeriod(int period) {
    // 18 and 22 both become 2 (week), 21 and 25 both become 5 (year). Since historyBars() goes by
    // the result alone, the three forms return the same bars.
    if (period >= 18 && period <= 21) return period - 16;
    if (period >= 22 && period <= 25) return period - 20;
    return period;
}

// Zero means "not a minute period" and sends historyBars() on to its daily bars.
int minutesOfPeriod(int period) {
    switch (period) {
        case 6: return 1;
        case 7: return 5;
        case 8: return 15;
        case 9: return 30;
        case 10: return 60;
        default: return 0;
    }
}

constexpr int kMinuteBarDays = 10;  // trading days of minute K-lines kept by the server

}  // namespace

// Daily bars up to today (today's bar from the quote so far), grouped into
// weeks (Sunday to Saturday), months, quarters or years; or the minute bars
// of the last trading days grouped into 1 to 60 minutes within each day.
std::vector<world::Bar> Answers::historyBars(const world::Commodity& c, int period, std::uint64_t now) const {
    const int today = world().tradingDayOf(c, now);
    const int plain = plainPeriod(period);
    if (const int span = minutesOfPeriod(plain)) {
        std::vector<int> days;
        int day = today;
        // Collects days from the newest back and reverses them afterwards, so the bars come out
        // oldest first. When `now` belongs to no trading day, `today` is 0, the loop does not run
        // and minute periods get no bars.
        while (day && static_cast<int>(days.size()) < kMinuteBarDays) {
            days.push_back(day);
            day = world().previousTradingDay(day);
        }
        std::reverse(days.begin(), days.end());
        std::vector<world::Bar> out;
        for (const int d : days) {
            // The uncut day is kept beside the cut one because the forming bar is stamped with a
            // minute that may still lie ahead of the clock.
            const std::vector<world::Bar> whole = world().minuteBars(c.id, d);
            std::vector<world::Bar> minutes = whole;
            if (d == today)
                minutes.erase(std::remove_if(minutes.begin(), minutes.end(), [&](const auto& b) { return b.time > now; }),
                              minutes.end());
            // Counts minutes by position, not by clock, so a break in the session leaves no short
            // bar behind. With span 5, positions 0 to 4 get key 0 and 5 to 9 key 1. The count
            // restarts each day, so no bar reaches across two days.
            std::size_t index = 0;
            std::vector<world::Bar> grouped =
                groupBars(minutes, [&](const world::Bar&) { return static_cast<long long>(index++ / span); });
            // A bar carries the end of its period from its first minute on,
            // so the forming bar keeps one time while its minutes come in
            // and a client's newer copy of it replaces the older one.
            const auto periodLength = static_cast<std::size_t>(span);
            // Group g ends at position (g + 1) * span - 1 of the full day. With span 30 and a day
            // of 100 minutes, group 0 takes the time of position 29, while group 3 would need 119
            // and is held to the last one, 99.
            for (std::size_t g = 0; g < grouped.size(); ++g)
                grouped[g].time = whole[std::min((g + 1) * periodLength, whole.size()) - 1].time;
            out.insert(out.end(), grouped.begin(), grouped.end());
        }
        return out;
    }
    // On a trading day the stored bars stop at the day before, since today's stored bar would show
    // the whole day; what is known by `now` is added from dayBarAt(), if it has a bar. Outside a
    // trading day, stored bars run up to the current date.
    const int last = today ? world().previousTradingDay(today) : dateOf(now);
    std::vector<world::Bar> bars = world().dailyBars(c.id, world().config().firstDate, last);
    if (today) {
        if (const auto b = world().dayBarAt(c.id, now)) bars.push_back(*b);
    }
    // Dropping the last nine digits, the time of day, leaves yyyymmdd.
    const auto dateOfBar = [](const world::Bar& b) { return static_cast<int>(b.time / 1000000000ULL); };
    switch (plain) {
        // Day 0 (Thursday) gives 4 / 7 = 0 and day 2 (Saturday) 6 / 7 = 0, while day 3 (Sunday)
        // gives 7 / 7 = 1 and opens the next week.
        case 2:  // weeks start on Sunday; 1970-01-01 was a Thursday
            return groupBars(bars, [&](const world::Bar& b) { return (dayNumber(dateOfBar(b)) + 4) / 7; });
        case 3:
            return groupBars(bars, [&](const world::Bar& b) { return static_cast<long long>(dateOfBar(b) / 100); });
        case 4:
            return groupBars(bars, [&](const world::Bar& b) {
                // The key is the year times ten plus a quarter from 0 to 3, so neighbouring
                // quarters differ across a year's end too. May gives (5 - 1) / 3 = 1.
                const int d = dateOfBar(b);
                return static_cast<long long>(d / 10000 * 10 + (d / 100 % 100 - 1) / 3);
            });
        case 5:
            return groupBars(bars, [&](const world::Bar& b) { return static_cast<long long>(dateOfBar(b) / 10000); });
        // Any period that is neither a minute period nor one of the groupings above gets plain
        // daily bars.
        default:
            return bars;
    }
}

// As with minutes(), the head describes the whole series and the records the part asked for; an
// unknown instrument gets a head without records.
std::vector<std::uint8_t> Answers::history(std::uint32_t id, int period, std::uint64_t time, int rows,
                                           std::uint64_t now) const {
    const world::Commodity* c = world().commodity(id);
    fw::HisBody body;
    body.head.time = static_cast<std::int64_t>(now);
    if (c) {
        const std::vector<world::Bar> bars = historyBars(*c, period, now);
        if (!bars.empty()) {
            body.head.begin_time = static_cast<std::int64_t>(bars.front().time);
            body.head.end_time = static_cast<std::int64_t>(bars.back().time);
        }
        body.head.total_count = static_cast<std::uint16_t>(std::min<std::size_t>(bars.size(), 0xFFFF));
        // A time of 0 counts as open-ended as well. Backwards, that selects the newest bars;
        // forwards, there is nothing after an open end, so no records are sent. With bars at times
        // 1 to 5 and time 4, rows -2 gives 3 and 4, and rows 2 gives 4 and 5. Unlike in minutes()
        // and dealRange(), rows 0 gives no records.
        const bool open_end = time >= kOpenEnd || time == 0;
        std::vector<world::Bar> chosen;
        if (rows < 0) {
            // Backwards from time, the bar of time included.
            for (const auto& b : bars)
                if (open_end || b.time <= time) chosen.push_back(b);
            const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(-static_cast<std::int64_t>(rows)), kMaxItems);
            if (chosen.size() > n) chosen.erase(chosen.begin(), chosen.end() - static_cast<std::ptrdiff_t>(n));
        } else {
            // Forwards from time, the bar of time included: a client asking
            // again from its newest bar gets that bar as it formed since.
            for (const auto& b : bars)
                if (!open_end && b.time >= time && chosen.size() < std::min<std::size_t>(rows, kMaxItems)) chosen.push_back(b);
        }
        for (const auto& b : chosen) {
            fw::His h;
            h.time = b.time;
            h.close = b.close;
            h.amount = static_cast<std::int64_t>(b.amount);
            h.volume = b.volume;
            h.open_interest = static_cast<std::int32_t>(b.openInterest);
            h.last_close = b.lastClose;
            h.open = b.open, h.high = b.high, h.low = b.low;
            body.items.push_back(h);
        }
    }
    body.head.count = static_cast<std::uint16_t>(body.items.size());
    ByteWriter out;
    fw::EncodeBody(out, body);
    return out.take();
}

// Returns false for an unknown type or a request that does not decode. By then `out` already has
// its type set but no body, so use it only after true. The body is moved into `out` as the last
// step.
bool Answers::answer(const fw::FrameView& f, std::uint64_t now, Reply& out) const {
    const std::uint16_t type = f.header.type;
    // The low byte selects the kind of answer; the flag bits above it are carried into the reply's
    // type, where the response flag is added.
    const std::uint16_t base = type & 0x00FF;
    const bool push_form = (type & fw::kFlagRealPush) != 0;
    out = Reply{};
    out.type = static_cast<std::uint16_t>(type | fw::kFlagResponse);
    if (push_form) out.type |= fw::kFlagSubscriptionResponse;
    ByteWriter body;
    switch (base) {
        case fw::kTypeMarketStatus: {
            std::vector<fw::MsReq> reqs;
            if (!readAll(f, fw::kMsReqSize, reqs)) return false;
            for (const auto& r : reqs) {
                fw::Ms ms;
                ms.time = static_cast<std::int64_t>(now);
                ms.market_id = r.market_id;
                ms.market_status = static_cast<std::uint8_t>(status_(r.market_id));
                fw::Encode(body, ms);
            }
            out.record_number = static_cast<std::uint16_t>(reqs.size());
            break;
        }
        // Unknown ids and id 0 are dropped, so the reply counts the quotes written, not the
        // records asked for: five requested with one unknown gives record_number 4. A client has
        // to match quotes by their id, not by position.
        case fw::kTypeQuoteList: {
            std::vector<fw::QlReq> reqs;
            if (!readAll(f, fw::kQlReqSize, reqs)) return false;
            std::vector<std::uint32_t> ids;
            for (const auto& r : reqs)
                if (r.cid != 0 && world().commodity(static_cast<std::uint32_t>(r.cid))) ids.push_back(static_cast<std::uint32_t>(r.cid));
            const auto bytes = quotes(ids, now);
            body.bytes(bytes.data(), bytes.size());
            out.record_number = static_cast<std::uint16_t>(ids.size());
            break;
        }
        case fw::kTypeQuoteSort:
        case fw::kTypeShortQuoteSort: {
            fw::QsReq r;
            if (!readOne(f, fw::kQsReqSize, r)) return false;
            // The ranking and the quotes come from the same snapshot, so the order of the rows
            // agrees with the values in them even if another request moves the shared snapshot on.
            const auto snap = snapshot(now);
            const auto ranking = snap->ranking(fw::FromWireBlockId(r.block_id), r.title_id, r.direction != 0);
            fw::QsResp head;
            head.time = static_cast<std::int64_t>(now);
            std::vector<std::uint32_t> page;
            // A start behind the end of the list, or a row count of zero or less, gives an empty
            // page, which still goes out with its head.
            for (std::size_t i = r.start_pos; i < ranking->size() && page.size() < static_cast<std::size_t>(std::max(0, r.rows)) && page.size() < kMaxItems; ++i)
                page.push_back((*ranking)[i].second);
            head.count = static_cast<std::uint16_t>(page.size());
            fw::Encode(body, head);
            for (std::size_t k = 0; k < page.size(); ++k) {
                const std::uint32_t id = page[k];
                fw::Qt q = snap->quote(id);
                q.rank = static_cast<decltype(q.rank)>(r.start_pos + k);  // the row's place in the sorted list
                if (base == fw::kTypeQuoteSort) fw::Encode(body, q);
                else fw::Encode(body, toShort(q));
            }
            // The head and its rows together form one record; the number of rows is in head.count.
            out.record_number = 1;
            break;
        }
        case fw::kTypeMinute: {
            fw::MinReq r;
            if (!readOne(f, fw::kMinReqSize, r)) return false;
            // The body built here names no instrument, so a pushed reply puts the id in front of
            // it. Deals do the same, and history adds the period as well.
            if (push_form) body.u32(static_cast<std::uint32_t>(r.cid));
            const auto bytes = minutes(static_cast<std::uint32_t>(r.cid), r.min_index, r.rows, now);
            body.bytes(bytes.data(), bytes.size());
            out.record_number = 1;
            break;
        }
        case fw::kTypeDeal: {
            fw::DlReq r;
            if (!readOne(f, fw::kDlReqSize, r)) return false;
            if (push_form) body.u32(static_cast<std::uint32_t>(r.cid));
            const auto bytes = deals(static_cast<std::uint32_t>(r.cid), r.start_time, r.rows, now);
            body.bytes(bytes.data(), bytes.size());
            out.record_number = 1;
            break;
        }
        case fw::kTypePriceStat: {
            fw::PsReq r;
            if (!readOne(f, fw::kPsReqSize, r)) return false;
            const auto id = static_cast<std::uint32_t>(r.cid);
            const world::Commodity* c = world().commodity(id);
            fw::PsResp head;
            head.time = static_cast<std::int64_t>(now);
            std::vector<fw::Ps> stats;
            if (c) {
                const world::Quote q = world().quoteAt(id, now);
                head.last_close = q.lastClose;
                head.last = q.last;
                // The map keeps the levels in ascending price order. If there are more than
                // kMaxItems levels, the lowest prices are the ones sent.
                std::map<std::int32_t, fw::Ps> by_price;
                for (const auto& t : world().ticksAt(id, now)) {
                    // Trades of 10 and 5 at price 100, the first with direction 2, and 3 at 101
                    // give level 100 a volume of 15, an in_volume of 10 and a deal_count of 2. The
                    // head's volume is 18 and covers trades whose level does not fit in the
                    // answer.
                    fw::Ps& p = by_price[t.price];
                    p.price = t.price;
                    p.volume += t.volume;
                    if (t.direction == 2) p.in_volume += t.volume;
                    p.deal_count += 1;
                    head.volume += t.volume;
                }
                for (auto& [price, p] : by_price)
                    if (stats.size() < kMaxItems) stats.push_back(p);
            }
            head.count = static_cast<std::uint16_t>(stats.size());
            fw::Encode(body, head);
            for (const auto& p : stats) fw::Encode(body, p);
            out.record_number = 1;
            break;
        }
        case fw::kTypeHistory: {
            fw::HisReq r;
            if (!readOne(f, fw::kHisReqSize, r)) return false;
            if (push_form) {
                body.u32(static_cast<std::uint32_t>(r.cid));
                body.u8(static_cast<std::uint8_t>(r.period));
            }
            const auto bytes = history(static_cast<std::uint32_t>(r.cid), r.period, static_cast<std::uint64_t>(r.time), r.rows, now);
            body.bytes(bytes.data(), bytes.size());
            out.record_number = 1;
            break;
        }
        // Each request gets one block, an empty one included, so blocks and requests match by
        // position. A block holds at most kFsRespSlots rows, however many were asked for.
        case fw::kTypeFullSort: {
            std::vector<fw::FsReq> reqs;
            if (!readAll(f, fw::kFsReqSize, reqs)) return false;
            const auto snap = snapshot(now);
            for (const auto& r : reqs) {
                const auto ranking = snap->ranking(fw::FromWireBlockId(r.block_id), r.title_id, r.direction != 0);
                const Ranking& keyed = *ranking;
                fw::FsResp block;
                block.time = static_cast<std::int64_t>(now);
                for (std::size_t i = r.start_pos; i < keyed.size() && block.items.size() < fw::kFsRespSlots &&
                                                  block.items.size() < static_cast<std::size_t>(std::max(0, r.rows));
                     ++i) {
                    const std::uint32_t id = keyed[i].second;
                    const fw::Qt q = snap->quote(id);
                    fw::Fs fs;
                    fs.cid = id;
                    fs.last_close = q.last_close;
                    fs.last = q.last;
                    // The value the list was ordered by, taken from the ranking itself.
                    fs.sort_data = keyed[i].first;
                    block.items.push_back(fs);
                }
                block.count = static_cast<std::uint16_t>(block.items.size());
                fw::Encode(body, block);
            }
            out.record_number = static_cast<std::uint16_t>(reqs.size());
            break;
        }
        case fw::kTypeMarketMonitor: {
            fw::MMReq r;
            if (!readOne(f, fw::kMMReqSize, r)) return false;
            fw::MMBody mm;
            mm.head.time = static_cast<std::int64_t>(now);
            const auto ids = membersOf(world(), r.market_id);
            const world::Exchange* ex = world().exchange(r.market_id);
            // An unknown market gets a head with the time and no events.
            if (ex) {
                const std::vector<fw::MM> events = monitorEvents(world(), *ex, ids, now);
                mm.head.total_count = static_cast<std::uint16_t>(std::min<std::size_t>(events.size(), 0xFFFF));
                if (!events.empty()) {
                    mm.head.begin_time = events.front().time;
                    mm.head.end_time = events.back().time;
                }
                // The start time is excluded in both directions, so a client can pass the time of
                // its newest or oldest event without receiving it again. With events at 1, 2, 3
                // and 4, start 4 and rows -2 give 2 and 3; start 2 and rows 1 give 3.
                if (r.rows < 0) {
                    // Backwards: the newest events before the start time, oldest first.
                    const std::size_t limit = std::min<std::size_t>(static_cast<std::size_t>(-static_cast<std::int64_t>(r.rows)), kMaxItems);
                    std::vector<fw::MM> before;
                    for (const auto& e : events)
                        if (e.time < r.start_time) before.push_back(e);
                    const std::size_t skip = before.size() > limit ? before.size() - limit : 0;
                    mm.items.assign(before.begin() + static_cast<std::ptrdiff_t>(skip), before.end());
                } else {
                    const std::size_t limit = std::min<std::size_t>(r.rows > 0 ? r.rows : kMaxItems, kMaxItems);
                    for (const auto& e : events)
                        if (e.time > r.start_time && mm.items.size() < limit) mm.items.push_back(e);
                }
            }
            mm.head.count = static_cast<std::uint16_t>(mm.items.size());
            fw::EncodeBody(body, mm);
            out.record_number = 1;
            break;
        }
        case fw::kTypeHistoryMinute: {
            fw::HisMinReq r;
            if (!readOne(f, fw::kHisMinReqSize, r)) return false;
            const auto id = static_cast<std::uint32_t>(r.cid);
            fw::HisMinBody hm;
            hm.head.time = static_cast<std::int64_t>(now);
            // The sign of `days` selects the form; 0, like an unknown instrument, gets a head
            // without records. In the backward form only the sign counts: one day is sent whatever
            // the number.
            if (world().commodity(id) && r.days < 0) {
                // The backward form: the client asks for the days it misses one
                // at a time, naming the day before the oldest it holds; the
                // answer is that trading day (or the one before it), stamped
                // with its own date, which the client files it under.
                int day = static_cast<int>(r.start_date);
                if (!world().isTradingDay(day)) day = world().previousTradingDay(day);
                if (day) {
                    for (const auto& m : world().minutes(id, day)) {
                        if (m.time > now) break;  // today's minutes end at the clock
                        // The first minute opens the head: it replaces the time set from `now` and
                        // gives high and low a real price to start from, since a low left at zero
                        // would stay there.
                        if (hm.items.empty()) {
                            hm.head.time = static_cast<std::int64_t>(m.time);
                            hm.head.begin_time = static_cast<std::int64_t>(m.time);
                            hm.head.high = hm.head.low = m.price;
                        }
                        hm.head.end_time = static_cast<std::int64_t>(m.time);
                        // Compared by value: the packed head's fields may be misaligned for std::max's references.
                        if (m.price > hm.head.high) hm.head.high = m.price;
                        if (m.price < hm.head.low) hm.head.low = m.price;
                        fw::HisMin x;
                        x.index = static_cast<std::uint16_t>(minuteOfDay(m.time));
                        x.price = m.price;
                        x.amount = static_cast<std::int64_t>(m.amount);
                        x.volume = m.volume;
                        hm.items.push_back(x);
                    }
                    if (auto bar = world().dailyBar(id, day)) hm.head.last_close = bar->lastClose;
                }
            } else if (world().commodity(id) && r.days > 0) {
                std::vector<int> days;
                int day = static_cast<int>(r.start_date);
                // The start date itself is used only if the request wants it matched and it is a
                // trading day; otherwise the days begin with the trading day before it. The loop
                // then walks back over at most 10 days, and stops early where the calendar runs
                // out.
                if (!r.match_start_date || !world().isTradingDay(day)) day = world().previousTradingDay(day);
                while (day && static_cast<int>(days.size()) < std::min(r.days, 10)) {
                    days.push_back(day);
                    day = world().previousTradingDay(day);
                }
                std::reverse(days.begin(), days.end());
                for (std::size_t d = 0; d < days.size(); ++d) {
                    for (const auto& m : world().minutes(id, days[d])) {
                        if (m.time > now) break;  // today's minutes end at the clock
                        if (hm.items.empty()) {
                            hm.head.begin_time = static_cast<std::int64_t>(m.time);
                            hm.head.high = hm.head.low = m.price;
                        }
                        hm.head.end_time = static_cast<std::int64_t>(m.time);
                        // Compared by value: the packed head's fields may be misaligned for std::max's references.
                        if (m.price > hm.head.high) hm.head.high = m.price;
                        if (m.price < hm.head.low) hm.head.low = m.price;
                        fw::HisMin x;
                        // Minute indexes repeat from day to day, so the offset tells the days
                        // apart, counted back from the newest: of three days, the oldest gets 2
                        // and the newest 0.
                        x.offset = static_cast<std::uint16_t>(days.size() - 1 - d);
                        x.index = static_cast<std::uint16_t>(minuteOfDay(m.time));
                        x.price = m.price;
                        x.amount = static_cast<std::int64_t>(m.amount);
                        x.volume = m.volume;
                        hm.items.push_back(x);
                    }
                }
                if (!days.empty()) {
                    // The reference price of the oldest day, since the series starts there.
                    auto bar = world().dailyBar(id, days.front());
                    if (bar) hm.head.last_close = bar->lastClose;
                }
            }
            // Both count fields have 16 bits. Cutting the list first keeps them equal to the
            // number of records that follow.
            if (hm.items.size() > 0xFFFF) hm.items.resize(0xFFFF);
            hm.head.total_count = hm.head.count = static_cast<std::uint16_t>(hm.items.size());
            fw::EncodeBody(body, hm);
            out.record_number = 1;
            break;
        }
        default:
            return false;
    }
    out.body = body.take();
    return true;
}

}  // namespace testkit::marketsim
