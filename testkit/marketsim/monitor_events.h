#pragma once
// The market-monitor events of one market's trading day, made from the
// world's prices and trades so that each says what happened: a sealed limit
// only at the limit price, a limit opened only after it was sealed, a fast
// move only when the price moved fast, a large buy or sell with the
// direction of the trade it reports.
//
// Kinds and their names are the world's (testkit/world/monitor_events.h),
// which the seed writes into the static data.
//
// Thread safety: no state; the world is read only.

#include <cstdint>
#include <vector>

#include "feedgate/wire/wire_records.h"
#include "testkit/world/monitor_events.h"

namespace testkit::world {
class World;
struct Exchange;
}  // namespace testkit::world

namespace testkit::marketsim {

using namespace world::monitor_event;
inline constexpr std::uint8_t kFastRise = kQuickRise;
inline constexpr std::uint8_t kFastFall = kQuickFall;

// Minutes between two looks at the market, and the rise or fall over them
// (in 0.01 %) that counts as fast.
inline constexpr int kMonitorStepMinutes = 3;
inline constexpr std::int32_t kFastMove = 100;

// The events of the day of `now` up to `now` for the commodities `ids` of the
// exchange, oldest first: one look every three minutes of each session, at
// one commodity of the list picked by the minute.
std::vector<feedgate::wire::MM> monitorEvents(const world::World& world, const world::Exchange& exchange,
                                              const std::vector<std::uint32_t>& ids, std::uint64_t now);

}  // namespace testkit::marketsim
