// The world's prices: the daily walk of each commodity, the path of its
// minutes through the day and the quote at a moment.
#include <algorithm>
#include <cmath>

#include "testkit/world/world.h"
#include "testkit/world/world_salts.h"

namespace testkit::world {

namespace {

// The spread of one day's log return by kind. runDays also scales the opening gap, the reach of
// high and low and the pull to the base price by it, so a change here moves whole bars, not just
// closes.
double volatility(Kind kind) {
    switch (kind) {
        case Kind::AShare: return 0.022;
        case Kind::Index: return 0.012;
        case Kind::BlockIndex: return 0.014;
        case Kind::Fund: return 0.015;
        case Kind::Bond: return 0.002;
        case Kind::Future: return 0.015;
    }
    return 0.02;
}

}  // namespace

// Gives the walk's state just before the first day of a stride, extending the kept list one stride
// at a time. The lock is needed because this const method grows shared state; the result is a
// copy, so callers run on from it unlocked.
World::WalkState World::checkpoint(const Commodity& c, std::size_t stride) const {
    // The walk of a day depends only on the state before it and on the seed,
    // so bars from a checkpoint are the same as from the start.
    std::lock_guard<std::mutex> lock(checkpointLock_);
    std::vector<WalkState>& points = checkpoints_[c.id];
    // Point 0 is the state before the first day. Only futures carry open interest; for the other
    // kinds it stays zero.
    if (points.empty()) points.push_back(WalkState{static_cast<double>(c.basePrice), c.kind == Kind::Future ? 150000.0 : 0.0});
    while (points.size() <= stride) {
        WalkState next = points.back();
        // With a null output the days are walked for their end state alone. The bounds are
        // inclusive, so the new point stands exactly where the next stride begins.
        runDays(c, (points.size() - 1) * kCheckpointStride, points.size() * kCheckpointStride - 1, next, nullptr, 0);
        points.push_back(next);
    }
    return points[stride];
}

// Starts at the checkpoint at or before the first wanted day; days between the two are walked but
// not put out.
void World::walk(const Commodity& c, std::size_t lastIndex, std::vector<Bar>* out, std::size_t firstIndex) const {
    const std::size_t wanted = std::min(firstIndex, lastIndex) / kCheckpointStride;
    WalkState state = checkpoint(c, wanted);
    runDays(c, wanted * kCheckpointStride, lastIndex, state, out, firstIndex);
}

// Keeps a whole stride of bars under id (high 32 bits) and stride (low bits), which dailyBars then
// slices. The stride must begin inside days_; the last one may be short.
std::shared_ptr<const std::vector<Bar>> World::dailyStride(const Commodity& c, std::size_t stride) const {
    return dailyCache_.get((static_cast<std::uint64_t>(c.id) << 32) | stride, [&] {
        std::vector<Bar> bars;
        const std::size_t first = stride * kCheckpointStride;
        const std::size_t last = std::min(first + kCheckpointStride, days_.size()) - 1;
        bars.reserve(last - first + 1);
        walk(c, last, &bars, first);
        return bars;
    });
}

// Advances the state over an inclusive range of days; on entry it must be the state before `from`.
// Every draw is keyed by id, date and salt instead of coming from a running generator, so a walk
// can resume anywhere.
void World::runDays(const Commodity& c, std::size_t from, std::size_t lastIndex, WalkState& state, std::vector<Bar>* out,
                    std::size_t firstIndex) const {
    const std::vector<ExRights> events = exRights(c.id);
    std::size_t nextEvent = 0;
    const double sigma = volatility(c.kind);
    double& close = state.close;
    double& interest = state.interest;
    const double baseVolume = c.kind == Kind::AShare ? static_cast<double>(c.floatShares) * 0.004
                              : c.kind == Kind::Index ? 2.0e10
                              : c.kind == Kind::BlockIndex ? 3.0e9
                              : c.kind == Kind::Fund ? 5.0e7
                              : c.kind == Kind::Bond ? 2.0e5
                                                     : 1.2e5;
    for (std::size_t k = from; k <= lastIndex && k < days_.size(); ++k) {
        const int date = days_[k];
        double ref = close;
        while (nextEvent < events.size() && events[nextEvent].date < date) ++nextEvent;
        if (nextEvent < events.size() && events[nextEvent].date == date) {
            const ExRights& e = events[nextEvent];
            const double s = static_cast<double>(c.scale);
            // The ex-rights reference price, in scaled units. At scale 100, a close of 1000 with
            // 0.5 cash and 0.1 bonus shares gives (1000 - 50) / 1.1, about 863.6, before rounding
            // to a tick.
            ref = (close - e.cashPerShare * s + e.rightsPrice * s * e.rightsPerShare) /
                  (1.0 + e.bonusPerShare + e.transferPerShare + e.rightsPerShare);
        }
        const std::int32_t refTick = roundToTick(c, ref);
        // Limits round inwards so that neither exceeds the rate: with reference 1003, rate 0.1 and
        // tick 1 they are 1103 and 903. Without a limit rate the upper bound is just a number no
        // price reaches.
        const double up = c.limitRate > 0 ? std::floor(refTick * (1 + c.limitRate) / c.tick) * c.tick : 1e18;
        const double down = c.limitRate > 0 ? std::ceil(refTick * (1 - c.limitRate) / c.tick) * c.tick : c.tick;
        // A share does not fall below a yuan where its limits let it stay
        // above one (a listing that low would be delisted, not traded).
        const double floor = c.kind == Kind::AShare ? std::min<double>(c.scale, up) : c.tick;
        // std::clamp needs its low bound not above its high one; taking the smaller of a yuan and
        // `up` keeps that true for a share whose upper limit is below a yuan.
        auto clip = [&](double p) { return std::clamp(p, std::max<double>(down, floor), up); };
        // The walk is pulled back to the base price, enough that over ten
        // years a price strays by a factor of two or three, not of ten.
        const double drift = -0.1 * std::log(std::max(ref, 1.0) / c.basePrice);
        const std::uint64_t d = static_cast<std::uint64_t>(date);
        const double newClose = clip(ref * std::exp(drift * sigma + sigma * normal(c.id, d, kReturn)));
        const double open = clip(ref * std::exp(0.3 * sigma * normal(c.id, d, kOpen)));
        const double high = clip(std::max(open, newClose) * (1 + 0.4 * sigma * std::fabs(normal(c.id, d, kHigh))));
        const double low = clip(std::min(open, newClose) * (1 - 0.4 * sigma * std::fabs(normal(c.id, d, kLow))));
        // The rounded close goes into the state, so the next day's reference equals the close
        // printed in this bar unless an ex-rights event falls between.
        close = roundToTick(c, newClose);
        // Both branches must move the open interest by the same draw; otherwise bars would depend
        // on where the output began.
        if (out && k >= firstIndex) {
            Bar b;
            // Times are decimal digits: the date, then hours, minutes, seconds and milliseconds. A
            // daily bar has zeros after its date.
            b.time = static_cast<std::uint64_t>(date) * 1000000000ULL;
            b.lastClose = refTick;
            b.close = static_cast<std::int32_t>(close);
            b.open = roundToTick(c, open);
            // Taken again after rounding, so that high and low still enclose open and close.
            b.high = std::max({roundToTick(c, high), b.open, b.close});
            b.low = std::min({roundToTick(c, low), b.open, b.close});
            const double lots = baseVolume / c.lot * std::exp(0.4 * normal(c.id, d, kVolume));
            b.volume = std::max<std::int64_t>(1, static_cast<std::int64_t>(lots)) * c.lot;
            // Money is volume times the mean of the four prices, unscaled. For 10000 units at
            // 1000, 1020, 990 and 1010 with scale 100 it is 100500. makeTicks leans its trades to
            // meet this figure.
            b.amount = std::round(static_cast<double>(b.volume) * (b.open + b.high + b.low + b.close) / 4.0 /
                                  static_cast<double>(c.scale));
            if (c.kind == Kind::Future) {
                interest = std::max(1000.0, interest * (1 + 0.03 * normal(c.id, d, kInterest)));
                b.openInterest = static_cast<std::int64_t>(interest);
            }
            out->push_back(b);
        } else if (c.kind == Kind::Future) {
            interest = std::max(1000.0, interest * (1 + 0.03 * normal(c.id, d, kInterest)));
        }
    }
}

// Bars of the trading days within both dates, inclusive. An unknown id, a reversed range or a
// range without trading days gives an empty list.
std::vector<Bar> World::dailyBars(std::uint32_t id, int fromDate, int toDate) const {
    std::vector<Bar> out;
    const Commodity* c = commodity(id);
    if (!c || fromDate > toDate) return out;
    auto lo = std::lower_bound(days_.begin(), days_.end(), fromDate);
    auto hi = std::upper_bound(days_.begin(), days_.end(), toDate);
    // An empty range must leave here, as the unsigned `last` below would otherwise wrap when hi is
    // the beginning.
    if (lo >= hi) return out;
    out.reserve(static_cast<std::size_t>(hi - lo));
    const std::size_t first = static_cast<std::size_t>(lo - days_.begin());
    const std::size_t last = static_cast<std::size_t>(hi - days_.begin()) - 1;
    for (std::size_t stride = first / kCheckpointStride; stride <= last / kCheckpointStride; ++stride) {
        const std::shared_ptr<const std::vector<Bar>> bars = dailyStride(*c, stride);
        const std::size_t base = stride * kCheckpointStride;
        // Day indexes become positions in the stride. If a stride were 100 days, days 250 to 320
        // would take 50 to 99 of stride 2 and 0 to 20 of stride 3.
        const std::size_t from = std::max(first, base) - base;
        const std::size_t to = std::min(last, base + bars->size() - 1) - base;
        out.insert(out.end(), bars->begin() + static_cast<std::ptrdiff_t>(from),
                   bars->begin() + static_cast<std::ptrdiff_t>(to) + 1);
    }
    return out;
}

std::optional<Bar> World::dailyBar(std::uint32_t id, int date) const {
    std::vector<Bar> bars = dailyBars(id, date, date);
    if (bars.empty()) return std::nullopt;
    return bars.front();
}

// Labels each minute by its end, in trading order. A night session has to be the first in the
// exchange's list; it opens on the evening of the previous trading day.
std::vector<std::uint64_t> World::minuteTimes(const Commodity& c, int date) const {
    std::vector<std::uint64_t> times;
    const Exchange* e = exchange(c.exchange);
    if (!e) return times;
    int evening = previousTradingDay(date);
    // The first day of the calendar has no predecessor, so its night session is put on the nearest
    // weekday before it.
    if (evening == 0) {
        evening = addDays(date, -1);
        while (weekday(evening) == 0 || weekday(evening) == 6) evening = addDays(evening, -1);
    }
    for (const Session& s : e->sessions) {
        int day = (e->hasNightSession() && &s == &e->sessions.front()) ? evening : date;
        for (int m = 1; m <= s.length(); ++m) {
            int minute = s.beginMin + m;
            int calendar = day;
            // A night session runs on into the next calendar date: from minute 1260, the 180th
            // label is 1440 and becomes 00:00 of the following day. After a Friday evening that is
            // Saturday, though the trading day is later.
            if (minute >= 1440) {
                minute -= 1440;
                calendar = addDays(day, 1);
            }
            times.push_back(makeTime(calendar, minute));
        }
    }
    return times;
}

std::vector<Bar> World::minuteBars(std::uint32_t id, int date) const { return *keptMinuteBars(id, date); }

// The bars are folded from the day's ticks, which follow minutePath, so minutes and trades agree.
// Negative dates get an empty list without entering the cache.
std::shared_ptr<const std::vector<Bar>> World::keptMinuteBars(std::uint32_t id, int date) const {
    if (date < 0) return std::make_shared<const std::vector<Bar>>();
    return minuteCache_.get((static_cast<std::uint64_t>(id) << 32) | static_cast<std::uint32_t>(date),
                            [&] { return makeMinuteBars(id, date); });
}

// Gives the closing price of each of n minutes. It needs n of at least 3, one minute for each leg;
// makeTicks checks that before calling.
std::vector<std::int32_t> World::minutePath(const Commodity& c, const Bar& day, std::size_t n, std::uint64_t d) const {
    // The day walks open -> one extreme -> the other -> close, each leg a
    // straight line with a pinned random wiggle, so the time-share reaches
    // the day's high and low gradually and stays inside them. Each leg gets
    // time in proportion to the way it has to go, which keeps every minute's
    // step a small part of the day's range.
    const std::uint32_t id = c.id;
    const double range = static_cast<double>(day.high - day.low);
    // Lengths of the two routes without the high-low leg they share. With open 1000, high 1050,
    // low 990 and close 1040 they are 100 and 20, so the low comes first with the greater chance.
    const double highFirst = static_cast<double>(std::abs(day.high - day.open) + std::abs(day.close - day.low));
    const double lowFirst = static_cast<double>(std::abs(day.open - day.low) + std::abs(day.high - day.close));
    const double preferHigh = highFirst < lowFirst ? 0.75 : highFirst > lowFirst ? 0.25 : 0.5;
    const bool high = uniform(id, d, kMinuteOrder) < preferHigh;
    const std::int32_t first = high ? day.high : day.low, second = high ? day.low : day.high;
    const std::int32_t node[4] = {day.open, first, second, day.close};
    // Gives a leg of no length some time too, and keeps the total above zero on a flat day.
    const double slack = std::max(0.1 * range, static_cast<double>(c.tick));
    double weight[3], total = 0;
    for (int leg = 0; leg < 3; ++leg) {
        weight[leg] = (std::abs(node[leg + 1] - node[leg]) + slack) * (0.5 + uniform(id, d, kMinuteSpan + 10 * leg));
        total += weight[leg];
    }
    // Minute indexes of the legs' ends; the open stands before minute 0.
    const long span = static_cast<long>(n);
    // The bounds leave at least one minute for every later leg. With 240 minutes and weights 1:2:1
    // the legs take 60, 120 and 60, ending at indexes 59, 179 and 239.
    const long len1 = std::clamp(std::lround(static_cast<double>(span) * weight[0] / total), 1L, span - 2);
    const long len2 = std::clamp(std::lround(static_cast<double>(span) * weight[1] / total), 1L, span - 1 - len1);
    const long end[4] = {-1, len1 - 1, len1 - 1 + len2, span - 1};
    // Steps of this size add up over n minutes to a spread of a quarter of the day's range.
    const double sigma = 0.25 * range / std::sqrt(static_cast<double>(n));
    std::vector<std::int32_t> price(n);
    for (int leg = 0; leg < 3; ++leg) {
        const long from = end[leg], to = end[leg + 1];
        const long length = to - from;
        std::vector<double> noise(static_cast<std::size_t>(length) + 1, 0.0);
        for (long j = 1; j <= length; ++j) {
            // The key is the date times 1000 plus the minute's number, so draws of different days
            // stay apart while a day has fewer than 1000 minutes.
            const double z = std::clamp(normal(id, d * 1000 + static_cast<std::uint64_t>(from + j + 1), kMinuteStep), -3.0, 3.0);
            noise[static_cast<std::size_t>(j)] = noise[static_cast<std::size_t>(j - 1)] + sigma * z;
        }
        for (long j = 1; j <= length; ++j) {
            const double t = static_cast<double>(j) / static_cast<double>(length);
            // Subtracting the leg's final noise in proportion to t brings the wiggle back to zero
            // at its end, so legs join without a jump.
            const double p = node[leg] + (node[leg + 1] - node[leg]) * t + noise[static_cast<std::size_t>(j)] -
                             t * noise[static_cast<std::size_t>(length)];
            price[static_cast<std::size_t>(from + j)] = std::clamp(roundToTick(c, p), day.low, day.high);
        }
        // Sets the leg's end exactly, so the day's high, low and close are reached whatever the
        // rounding above gave.
        price[static_cast<std::size_t>(to)] = node[leg + 1];
    }
    return price;
}

std::vector<Minute> World::minutes(std::uint32_t id, int date) const {
    std::vector<Minute> out;
    const Commodity* c = commodity(id);
    if (!c) return out;
    std::int64_t volume = 0;
    double amount = 0;
    const auto kept = keptMinuteBars(id, date);
    for (const Bar& b : *kept) {
        volume += b.volume;
        amount += b.amount;
        Minute m;
        m.time = b.time;
        m.price = b.close;
        m.volume = b.volume;
        m.amount = b.amount;
        m.openInterest = b.openInterest;
        // The average so far is money over volume, scaled back: 3015 for 300 units at scale 100 is
        // 1005. Until something has traded the minute's close stands in.
        m.average = volume > 0 ? static_cast<std::int32_t>(std::lround(amount / static_cast<double>(volume) * c->scale)) : b.close;
        out.push_back(m);
    }
    return out;
}

// Maps an instant to the day whose trading it belongs to, 0 before the calendar begins. The night
// session is tested first because its trades count for the next trading day.
int World::tradingDayOf(const Commodity& c, std::uint64_t time) const {
    const Exchange* e = exchange(c.exchange);
    const int date = static_cast<int>(time / 1000000000ULL);
    const std::uint64_t hhmm = time / 100000 % 10000;
    const int minute = static_cast<int>(hhmm / 100 * 60 + hhmm % 100);
    if (date < days_.front()) return 0;
    if (e && e->hasNightSession()) {
        const Session& night = e->sessions.front();
        if (minute >= night.beginMin && isTradingDay(date)) return nextTradingDay(date);
        // After midnight the session belongs to the evening before, so Saturday 01:00 after a
        // Friday session leads to the trading day after Friday, not to Friday.
        if (night.crossesMidnight() && minute < night.endMin) {
            const int evening = addDays(date, -1);
            if (isTradingDay(evening)) return nextTradingDay(evening);
        }
    }
    if (date > days_.back()) return days_.back();
    return isTradingDay(date) ? date : previousTradingDay(date);
}

// Builds the quote from the minutes ended by `time`. A tradingDay left at zero means there is no
// quote, which volumeRatio and dayBarAt test for.
Quote World::quoteAt(std::uint32_t id, std::uint64_t time) const {
    Quote q;
    q.id = id;
    q.time = time;
    const Commodity* c = commodity(id);
    if (!c) return q;
    const int day = tradingDayOf(*c, time);
    std::optional<Bar> bar = day ? dailyBar(id, day) : std::nullopt;
    if (!bar) return q;
    q.tradingDay = day;
    q.lastClose = bar->lastClose;
    if (c->limitRate > 0) {
        // The same rounding as in runDays, on the same reference price, so the quoted limits are
        // those the day's bar was clipped to.
        q.limitUp = static_cast<std::int32_t>(std::floor(bar->lastClose * (1 + c->limitRate) / c->tick)) * c->tick;
        q.limitDown = static_cast<std::int32_t>(std::ceil(bar->lastClose * (1 - c->limitRate) / c->tick)) * c->tick;
    }
    const auto kept = keptMinuteBars(id, day);
    const std::vector<Bar>& bars = *kept;
    std::size_t done = 0;
    while (done < bars.size() && bars[done].time <= time) ++done;
    // True from the end of the first minute until the end of the last, breaks between sessions
    // included.
    q.trading = done > 0 && done < bars.size();
    // Before the first minute ends only the last price is filled; dayBarAt takes an open of zero
    // as no bar yet.
    if (done == 0) {
        q.last = bar->lastClose;
    } else {
        q.open = bar->open;
        q.high = q.low = bar->open;
        for (std::size_t m = 0; m < done; ++m) {
            q.high = std::max(q.high, bars[m].high);
            q.low = std::min(q.low, bars[m].low);
            q.volume += bars[m].volume;
            q.amount += bars[m].amount;
            q.openInterest = bars[m].openInterest;
        }
        const auto deals = keptDealsByMinute(id, day);
        q.dealCount = done <= deals->size() ? (*deals)[done - 1] : 0;
        q.last = bars[done - 1].close;
        // On a day with fewer lots than drafted ticks the trades may miss an extreme, so the
        // finished day takes high and low from its bar.
        if (done == bars.size()) q.high = bar->high, q.low = bar->low;
    }
    if (c->kind != Kind::Index && c->kind != Kind::BlockIndex) {
        for (int level = 0; level < 5; ++level) {
            // The best buy is the last price itself and the best sell one tick above: at 1000 with
            // tick 1, buys run 1000 to 996 and sells 1001 to 1005. Levels beyond a limit get price
            // 0.
            q.buyPrice[level] = std::max(c->tick, q.last - c->tick * level);
            q.sellPrice[level] = q.last + c->tick * (level + 1);
            if (q.limitUp && q.sellPrice[level] > q.limitUp) q.sellPrice[level] = 0;
            if (q.limitDown && q.buyPrice[level] < q.limitDown) q.buyPrice[level] = 0;
            // One to 500 lots, fixed by id and instant. The offset of 10 keeps the sell side's
            // draws apart from the five buy levels.
            q.buyVolume[level] = static_cast<std::int64_t>(1 + hash(id, time, kBook + level) % 500) * c->lot;
            q.sellVolume[level] = static_cast<std::int64_t>(1 + hash(id, time, kBook + 10 + level) % 500) * c->lot;
        }
    }
    return q;
}

// Averages the trading days before `date`, which is itself left out. Near the start of the
// calendar fewer than five are used, and with none the result is 0.
double World::fiveDayAverageVolume(std::uint32_t id, int date) const {
    int from = previousTradingDay(date);
    const int to = from;
    if (to == 0) return 0;
    for (int i = 1; i < 5 && previousTradingDay(from) != 0; ++i) from = previousTradingDay(from);
    const std::vector<Bar> days = dailyBars(id, from, to);
    if (days.empty()) return 0;
    double total = 0;
    for (const Bar& b : days) total += static_cast<double>(b.volume);
    return total / static_cast<double>(days.size());
}

// Today's volume per begun minute over the past days' volume per minute. With 60000 in 30 minutes
// against an average of 240000 over 240 minutes it is 2000 / 1000 = 2.
double World::volumeRatio(std::uint32_t id, std::uint64_t time) const {
    const Quote q = quoteAt(id, time);
    if (q.tradingDay == 0) return 0;
    const auto kept = keptMinuteBars(id, q.tradingDay);
    const std::vector<Bar>& bars = *kept;
    const double average = fiveDayAverageVolume(id, q.tradingDay);
    if (bars.empty() || average <= 0) return 0;
    // A minute has begun when the instant is not before its start, one
    // minute before its end.
    std::size_t begun = 0;
    for (const Bar& b : bars) {
        const int date = static_cast<int>(b.time / 1000000000ULL);
        const int minute = static_cast<int>(b.time / 10000000ULL % 100) * 60 + static_cast<int>(b.time / 100000ULL % 100) - 1;
        // A label of 00:00 gives minute -1, whose start is 23:59 of the date before.
        const std::uint64_t start = minute < 0 ? makeTime(addDays(date, -1), 1439) : makeTime(date, minute);
        if (start <= time) ++begun;
    }
    if (begun == 0) return 0;
    const double perMinuteToday = static_cast<double>(q.volume) / static_cast<double>(begun);
    const double perMinutePast = average / static_cast<double>(bars.size());
    return perMinuteToday / perMinutePast;
}

}  // namespace testkit::world
