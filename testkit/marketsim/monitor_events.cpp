/*
 * Builds a day's monitor events by sampling, with nothing remembered between calls. For each
 * session, monitorEvents steps through the minutes up to `now`, picks one commodity per step and
 * passes it to look, which compares its quote with the one a step earlier. The first matching kind
 * wins, so a look gives at most one event.
 */
#include "monitor_events.h"

#include <algorithm>
#include <optional>

#include "testkit/world/world.h"

namespace testkit::marketsim {
namespace fw = feedgate::wire;

namespace {

std::int32_t ratioOf(std::int64_t price, std::int64_t base) {
    // Truncates toward zero: 10099 against 10000 gives 99, just short of kFastMove. A zero base
    // gives 0, so a missing earlier price never counts as a fast move.
    return base ? static_cast<std::int32_t>((price - base) * 10000 / base) : 0;
}

// What one look at a commodity at minute `m` saw, if anything notable.
std::optional<fw::MM> look(const world::World& w, std::uint32_t id, int date, int m) {
    const std::uint64_t t = world::makeTime(date, m);
    const world::Quote q = w.quoteAt(id, t);
    const world::Quote before = w.quoteAt(id, world::makeTime(date, m - kMonitorStepMinutes));
    if (q.last <= 0) return std::nullopt;
    fw::MM e;
    e.time = static_cast<std::int64_t>(t);
    e.cid = static_cast<std::int32_t>(id);
    e.price = q.last;
    e.volume = q.volume;
    e.increase_ratio = ratioOf(q.last, q.lastClose);
    e.increase_speed = ratioOf(q.last, before.last);
    // A limit of 0 means none is set; without that test any price would reach an upper limit of 0.
    const bool up = q.limitUp && q.last >= q.limitUp, down = q.limitDown && q.last <= q.limitDown;
    const bool wasUp = before.limitUp && before.last >= before.limitUp;
    const bool wasDown = before.limitDown && before.last <= before.limitDown;
    if (up || down) {
        e.event_type = up ? kLimitUpSealed : kLimitDownSealed;
        return e;
    }
    // Neither limit holds now, so having been at one a step ago means it opened.
    if (wasUp || wasDown) {
        e.event_type = wasUp ? kLimitUpOpened : kLimitDownOpened;
        return e;
    }
    if (e.increase_speed >= kFastMove || e.increase_speed <= -kFastMove) {
        e.event_type = e.increase_speed > 0 ? kFastRise : kFastFall;
        return e;
    }
    // Otherwise the largest trade since the last look, as a buy or a sell.
    const std::uint64_t from = world::makeTime(date, m - kMonitorStepMinutes);
    std::optional<world::Tick> largest;
    // The window excludes `from` and includes `t`; among equal volumes the first tick met stays.
    for (const world::Tick& tick : w.ticks(id, q.tradingDay ? q.tradingDay : date))
        if (tick.time > from && tick.time <= t && (!largest || tick.volume > largest->volume)) largest = tick;
    if (!largest || largest->direction == 0) return std::nullopt;
    e.event_type = largest->direction == 1 ? kBigBuy : kBigSell;
    e.price = largest->price;
    e.volume = largest->volume;
    return e;
}

}  // namespace

std::vector<fw::MM> monitorEvents(const world::World& w, const world::Exchange& ex, const std::vector<std::uint32_t>& ids,
                                  std::uint64_t now) {
    std::vector<fw::MM> events;
    const int date = static_cast<int>(now / 1000000000ULL);
    if (ids.empty() || !w.isTradingDay(date)) return events;
    for (const auto& s : ex.sessions) {
        if (s.crossesMidnight()) continue;
        // Starting one step in keeps the earlier quote within the session: a begin of 570 gives
        // 573, 576 and so on.
        for (int m = s.beginMin + kMonitorStepMinutes; m <= s.endMin; m += kMonitorStepMinutes) {
            if (world::makeTime(date, m) > now) break;
            // With ten ids, minute 573 gives 4537587 % 10, index 7; the same list and minute
            // always pick the same commodity.
            const std::uint32_t id = ids[static_cast<std::size_t>(m) * 7919u % ids.size()];
            if (auto e = look(w, id, date, m)) events.push_back(*e);
        }
    }
    std::sort(events.begin(), events.end(), [](const fw::MM& a, const fw::MM& b) { return a.time < b.time; });
    return events;
}

}  // namespace testkit::marketsim
