#pragma once
// The market monitor's event kinds: the names the static database lists
// (position = the event_type a market-monitor record carries) and which way
// each one moves the price.
//
// The terminal colours an event by its kind alone: the kinds 1, 3, 5, 7, 9,
// 12, 15 and 17 as rising, 11 by the sign of its increase ratio, every other
// kind as falling. It also shows the increase speed for the kinds 5 to 8 and
// the increase ratio for 9 and 10, the price and volume for most others. The
// names below sit where their meaning fits both.

#include <cstdint>

namespace testkit::world {

enum class MonitorMove { Falling, Rising, BySign };

struct MonitorEventKind {
    std::uint8_t type;
    const char* name;
    MonitorMove move;
};

namespace monitor_event {
inline constexpr std::uint8_t kBigSell = 0;         // price / volume
inline constexpr std::uint8_t kBigBuy = 1;          // price / volume
inline constexpr std::uint8_t kLimitDownSealed = 2; // price / volume
inline constexpr std::uint8_t kLimitUpSealed = 3;   // price / volume
inline constexpr std::uint8_t kLimitUpOpened = 4;   // price / volume
inline constexpr std::uint8_t kQuickRise = 5;       // increase speed
inline constexpr std::uint8_t kQuickFall = 6;       // increase speed
inline constexpr std::uint8_t kRocket = 7;          // increase speed
inline constexpr std::uint8_t kDive = 8;            // increase speed
inline constexpr std::uint8_t kBigRise = 9;         // increase ratio
inline constexpr std::uint8_t kBigFall = 10;        // increase ratio
inline constexpr std::uint8_t kSwing = 11;          // price / increase speed; way by the ratio's sign
inline constexpr std::uint8_t kLimitDownOpened = 12;// price / volume
}  // namespace monitor_event

inline constexpr MonitorEventKind kMonitorEventKinds[] = {
    {monitor_event::kBigSell, "大笔卖出", MonitorMove::Falling},
    {monitor_event::kBigBuy, "大笔买入", MonitorMove::Rising},
    {monitor_event::kLimitDownSealed, "封跌停板", MonitorMove::Falling},
    {monitor_event::kLimitUpSealed, "封涨停板", MonitorMove::Rising},
    {monitor_event::kLimitUpOpened, "打开涨停", MonitorMove::Falling},
    {monitor_event::kQuickRise, "快速拉升", MonitorMove::Rising},
    {monitor_event::kQuickFall, "快速下跌", MonitorMove::Falling},
    {monitor_event::kRocket, "火箭发射", MonitorMove::Rising},
    {monitor_event::kDive, "高台跳水", MonitorMove::Falling},
    {monitor_event::kBigRise, "大幅上涨", MonitorMove::Rising},
    {monitor_event::kBigFall, "大幅下跌", MonitorMove::Falling},
    {monitor_event::kSwing, "盘中异动", MonitorMove::BySign},
    {monitor_event::kLimitDownOpened, "打开跌停", MonitorMove::Rising},
};

}  // namespace testkit::world
