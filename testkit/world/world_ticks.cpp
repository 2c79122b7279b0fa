// The world's trades: each day's ticks, made along the path of its minutes,
// and the minute bars and day-so-far bars worked out from them.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>

#include "testkit/world/world.h"
#include "testkit/world/world_salts.h"

namespace testkit::world {

namespace {

// A tick before it has its lots: its minute, its second in that minute, its
// price and its share of the day's volume.
struct Draft {
    std::size_t minute = 0;
    int second = 0;
    std::int32_t price = 0;
    double weight = 0;
    std::int64_t lots = 0;
};

// A draft's weight leaned towards higher (lean > 0) or lower prices, by
// exp(lean * (price - target) / range).
double leaned(const Draft& draft, double lean, double target, double range) {
    return draft.weight * std::exp(lean * (draft.price - target) / range);
}

// The mean price of the drafts weighted as leaned; worked out without
// keeping the weights, as the search for the lean asks it sixty times a day.
double leanedMean(const std::vector<Draft>& drafts, double lean, double target, double range) {
    double sum = 0, value = 0;
    for (const Draft& d : drafts) {
        const double weight = leaned(d, lean, target, range);
        sum += weight;
        value += weight * d.price;
    }
    return sum > 0 ? value / sum : 0;
}

// Weights whose mean price is the target (as near as a bounded lean gets):
// the day's volume traded at its prices comes to the day's money.
std::vector<double> weightsForMean(const std::vector<Draft>& drafts, double target, double range) {
    double low = -60, high = 60;
    for (int step = 0; step < 60; ++step) {
        const double mid = (low + high) / 2;
        (leanedMean(drafts, mid, target, range) < target ? low : high) = mid;
    }
    std::vector<double> weights;
    weights.reserve(drafts.size());
    for (const Draft& d : drafts) weights.push_back(leaned(d, (low + high) / 2, target, range));
    return weights;
}

// Moves up to `lots` lots from one tick to another, keeping one at the
// source; the lots moved.
std::int64_t moveLots(std::vector<Draft>& drafts, std::size_t from, std::size_t to, std::int64_t lots) {
    const std::int64_t moved = std::clamp<std::int64_t>(lots, 0, drafts[from].lots - 1);
    drafts[from].lots -= moved;
    drafts[to].lots += moved;
    return moved;
}

// Shifts lots between ticks until the day's money (in lot-price units,
// lots times scaled price) is met within half a price step: first from the
// tick holding the most lots to the dearest (or cheapest) one, then between
// ticks one step apart.
void meetMoney(std::vector<Draft>& drafts, double target, std::int32_t step) {
    const auto money = [&] {
        double sum = 0;
        for (const Draft& d : drafts) sum += static_cast<double>(d.lots) * d.price;
        return sum;
    };
    for (int round = 0; round < 16; ++round) {
        const double gap = target - money();
        std::size_t most = 0, end = 0;
        for (std::size_t i = 0; i < drafts.size(); ++i) {
            if (drafts[i].lots > drafts[most].lots) most = i;
            if (gap > 0 ? drafts[i].price > drafts[end].price : drafts[i].price < drafts[end].price) end = i;
        }
        const double spread = std::fabs(drafts[end].price - drafts[most].price);
        if (spread <= 0) break;
        const auto lots = static_cast<std::int64_t>(std::fabs(gap) / spread);
        if (lots == 0 || moveLots(drafts, most, end, lots) == 0) break;
    }
    for (int round = 0; round < 64; ++round) {
        const auto lots = static_cast<std::int64_t>(std::llround((target - money()) / step));
        if (lots == 0) return;
        // The pair one step apart whose source holds the most lots.
        std::unordered_map<std::int32_t, std::size_t> atPrice;
        for (std::size_t i = 0; i < drafts.size(); ++i) {
            const auto [at, added] = atPrice.emplace(drafts[i].price, i);
            if (!added && drafts[i].lots > drafts[at->second].lots) at->second = i;
        }
        std::size_t bestFrom = 0, bestTo = 0;
        std::int64_t most = 1;
        for (const auto& [price, i] : atPrice) {
            const auto to = atPrice.find(price + (lots > 0 ? step : -step));
            if (to == atPrice.end() || drafts[i].lots <= most) continue;
            most = drafts[i].lots;
            bestFrom = i;
            bestTo = to->second;
        }
        if (most <= 1 || moveLots(drafts, bestFrom, bestTo, std::llabs(lots)) == 0) return;
    }
}

// The minute of the day and calendar date a minute's end label stands for,
// one minute before it (across midnight for a night session).
std::uint64_t minuteStart(std::uint64_t end, int second) {
    int calendar = static_cast<int>(end / 1000000000ULL);
    int minute = static_cast<int>(end / 10000000ULL % 100) * 60 + static_cast<int>(end / 100000ULL % 100) - 1;
    if (minute < 0) {
        minute += 1440;
        calendar = addDays(calendar, -1);
    }
    return makeTime(calendar, minute, second);
}

}  // namespace

std::vector<Tick> World::makeTicks(std::uint32_t id, int date) const {
    std::vector<Tick> out;
    const Commodity* c = commodity(id);
    std::optional<Bar> day = dailyBar(id, date);
    if (!c || !day || day->volume <= 0) return out;
    const std::vector<std::uint64_t> times = minuteTimes(*c, date);
    const std::size_t n = times.size();
    if (n < 3) return out;
    const std::uint64_t d = static_cast<std::uint64_t>(date);
    const std::vector<std::int32_t> close = minutePath(*c, *day, n, d);
    // Each minute trades 1 to 4 times along its move, the first minute from
    // the day's open; its volume follows a U-shaped profile over the day.
    std::vector<Draft> drafts;
    std::int32_t from = day->open;
    for (std::size_t m = 0; m < n; ++m) {
        const double x = 2.0 * static_cast<double>(m) / static_cast<double>(n) - 1.0;
        const double weight = 1.0 + 1.5 * x * x + 0.5 * uniform(id, d * 1000 + m, kMinuteWeight);
        int count = 1 + static_cast<int>(hash(id, times[m], kTickCount) % 4);
        if (m == 0) count = std::max(count, 2);
        for (int j = 0; j < count; ++j) {
            Draft t;
            t.minute = m;
            t.second = (j + 1) * 60 / (count + 1);
            const double f = m == 0 ? static_cast<double>(j) / (count - 1) : static_cast<double>(j + 1) / count;
            t.price = j + 1 == count ? close[m] : std::clamp(roundToTick(*c, from + (close[m] - from) * f), day->low, day->high);
            t.weight = weight / count;
            drafts.push_back(t);
        }
        from = close[m];
    }
    // Whole lots, every tick at least one, leaned so that the day's money is
    // what its bar says.
    const std::int64_t dayLots = day->volume / c->lot;
    const double target = day->amount * c->scale / static_cast<double>(c->lot);  // lot-price units
    const double range = std::max<double>(day->high - day->low, c->tick);
    const std::vector<double> weight = weightsForMean(drafts, target / static_cast<double>(dayLots), range);
    double total = 0;
    for (double w : weight) total += w;
    const std::int64_t spare = dayLots - static_cast<std::int64_t>(drafts.size());
    std::int64_t given = 0;
    for (std::size_t i = 0; i < drafts.size(); ++i) {
        drafts[i].lots = spare >= 0 ? 1 + static_cast<std::int64_t>(static_cast<double>(spare) * weight[i] / total)
                                    : static_cast<std::int64_t>(static_cast<std::int64_t>(i) < dayLots);
        given += drafts[i].lots;
    }
    if (given < dayLots) {
        // The rounding's rest goes to the tick nearest the day's mean price.
        const double mean = target / static_cast<double>(dayLots);
        std::size_t nearest = 0;
        for (std::size_t i = 1; i < drafts.size(); ++i)
            if (std::fabs(drafts[i].price - mean) < std::fabs(drafts[nearest].price - mean)) nearest = i;
        drafts[nearest].lots += dayLots - given;
    }
    if (spare >= 0) meetMoney(drafts, target, c->tick);

    std::optional<Bar> previous = date == days_.front() ? std::nullopt : dailyBar(id, previousTradingDay(date));
    const double interestFrom = previous ? static_cast<double>(previous->openInterest) : static_cast<double>(day->openInterest);
    std::int32_t last = day->open;
    for (const Draft& t : drafts) {
        if (t.lots <= 0) continue;
        Tick tick;
        tick.time = minuteStart(times[t.minute], t.second);
        tick.price = t.price;
        tick.volume = t.lots * c->lot;
        tick.direction = t.price >= last ? 1 : 2;
        if (c->kind == Kind::Future) {
            const double f = static_cast<double>(t.minute + 1) / static_cast<double>(n);
            tick.openInterest = static_cast<std::int64_t>(interestFrom + (static_cast<double>(day->openInterest) - interestFrom) * f);
        }
        last = t.price;
        out.push_back(tick);
    }
    return out;
}

std::shared_ptr<const std::vector<Tick>> World::keptTicks(std::uint32_t id, int date) const {
    if (date < 0) return std::make_shared<const std::vector<Tick>>();
    return tickCache_.get((static_cast<std::uint64_t>(id) << 32) | static_cast<std::uint32_t>(date),
                          [&] { return makeTicks(id, date); });
}

std::vector<Bar> World::makeMinuteBars(std::uint32_t id, int date) const {
    std::vector<Bar> bars;
    const Commodity* c = commodity(id);
    std::optional<Bar> day = dailyBar(id, date);
    if (!c || !day) return bars;
    const std::vector<std::uint64_t> times = minuteTimes(*c, date);
    if (times.size() < 3) return bars;
    const auto kept = keptTicks(id, date);
    const std::vector<Tick>& ticks = *kept;
    std::size_t k = 0;
    std::int32_t previous = day->open;
    std::int64_t interest = ticks.empty() ? day->openInterest : ticks.front().openInterest;
    for (const std::uint64_t end : times) {
        Bar b;
        b.time = end;
        b.open = b.high = b.low = b.close = previous;
        b.lastClose = day->lastClose;
        for (bool first = true; k < ticks.size() && ticks[k].time < end; ++k, first = false) {
            const Tick& t = ticks[k];
            if (first) b.open = b.high = b.low = t.price;
            b.high = std::max(b.high, t.price);
            b.low = std::min(b.low, t.price);
            b.close = t.price;
            b.volume += t.volume;
            b.amount += static_cast<double>(t.volume) * t.price / static_cast<double>(c->scale);
            interest = t.openInterest;
        }
        b.openInterest = interest;
        previous = b.close;
        bars.push_back(b);
    }
    return bars;
}

std::shared_ptr<const std::vector<std::int32_t>> World::keptDealsByMinute(std::uint32_t id, int date) const {
    if (date < 0) return std::make_shared<const std::vector<std::int32_t>>();
    return dealCache_.get((static_cast<std::uint64_t>(id) << 32) | static_cast<std::uint32_t>(date), [&] {
        std::vector<std::int32_t> deals;
        const Commodity* c = commodity(id);
        if (!c) return deals;
        const auto kept = keptTicks(id, date);
        const std::vector<Tick>& ticks = *kept;
        std::size_t k = 0;
        for (const std::uint64_t end : minuteTimes(*c, date)) {
            while (k < ticks.size() && ticks[k].time < end) ++k;
            deals.push_back(static_cast<std::int32_t>(k));
        }
        return deals;
    });
}

std::vector<Tick> World::ticks(std::uint32_t id, int date) const { return *keptTicks(id, date); }

std::vector<Tick> World::ticksAt(std::uint32_t id, std::uint64_t time) const {
    const Commodity* c = commodity(id);
    const int day = c ? tradingDayOf(*c, time) : 0;
    if (day == 0) return {};
    const auto bars = keptMinuteBars(id, day);
    std::uint64_t end = 0;  // the end of the last minute ended by then
    for (const Bar& b : *bars) {
        if (b.time > time) break;
        end = b.time;
    }
    const auto kept = keptTicks(id, day);
    return {kept->begin(), std::partition_point(kept->begin(), kept->end(), [end](const Tick& t) { return t.time < end; })};
}

std::optional<Bar> World::dayBarAt(std::uint32_t id, std::uint64_t time) const {
    const Quote q = quoteAt(id, time);
    if (q.tradingDay == 0 || q.open == 0) return std::nullopt;
    Bar b;
    b.time = static_cast<std::uint64_t>(q.tradingDay) * 1000000000ULL;
    b.open = q.open;
    b.high = q.high;
    b.low = q.low;
    b.close = q.last;
    b.lastClose = q.lastClose;
    b.volume = q.volume;
    b.amount = q.amount;
    b.openInterest = q.openInterest;
    return b;
}

}  // namespace testkit::world
