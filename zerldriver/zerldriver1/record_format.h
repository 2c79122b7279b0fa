#pragma once
// Wire layouts of the node payload records (little-endian). One home for the
// offsets; the decoders and the test server both use them.

#include <cstddef>
#include <cstdint>

namespace zerl::rec {

// Quote part, shared by full-market and snapshot records.
inline constexpr std::size_t kQuoteTime = 0;
inline constexpr std::size_t kQuotePrice0 = 8;  // price1..3 follow at 12, 16, 20
inline constexpr std::size_t kQuoteQuantity0 = 24;
inline constexpr std::size_t kQuoteQuantity1 = 32;
inline constexpr std::size_t kQuoteExtraWord = 40;
inline constexpr std::size_t kQuotePrice4 = 44;
inline constexpr std::size_t kQuoteExtraByte = 48;
inline constexpr std::size_t kQuoteExtraBytes = 49;
inline constexpr std::size_t kQuoteSellCount = 65;
inline constexpr std::size_t kQuoteBuyCount = 66;
inline constexpr std::size_t kQuoteSlots = 67;  // 8-byte slots {u32 price, i32 volume}
inline constexpr std::size_t kSlotSize = 8;

// Full-market record: 10-byte code, then a quote part with 2 slots.
inline constexpr std::size_t kMarketCodeSize = 10;
inline constexpr std::size_t kMarketRecordSize = 93;
inline constexpr int kMarketLevels = 1;
inline constexpr std::uint32_t kMarketMethodTag = 0x0010005D;

// Snapshot record: a quote part with 10 slots (5 sell, then 5 buy).
inline constexpr std::size_t kSnapshotRecordSize = 147;
inline constexpr int kSnapshotLevels = 5;

// Reference record.
inline constexpr std::size_t kRefRecordSize = 40;
inline constexpr std::size_t kRefCodeSize = 12;
inline constexpr std::size_t kRefWord = 12;
inline constexpr std::size_t kRefPrice1 = 16;
inline constexpr std::size_t kRefPrice2 = 20;
inline constexpr std::size_t kRefPrice3 = 24;
inline constexpr std::size_t kRefValue = 28;
inline constexpr std::size_t kRefFuturesValue = 32;

// Trend point, history bar, tick.
inline constexpr std::size_t kTrendSize = 40;
inline constexpr std::size_t kBarSize = 46;
inline constexpr std::size_t kTickSize = 77;

// Last path elements of the series nodes and their data kinds.
inline constexpr std::uint16_t kPathTrend = 13;
inline constexpr std::uint16_t kPathTick = 14;
inline constexpr std::uint16_t kPathHistory5 = 16;
inline constexpr std::uint16_t kPathHistory6 = 17;
inline constexpr std::uint16_t kPathHistory12 = 24;
inline constexpr std::uint16_t kPathKind170 = 1221;
inline constexpr std::uint16_t kPathKind200 = 0xF004;
inline constexpr std::uint16_t kPathQuote = 10;
inline constexpr std::uint16_t kPathRef = 3;
inline constexpr std::uint16_t kPathMarket = 9;
inline constexpr std::uint16_t kPathFull = 0xFFFF;
inline constexpr std::uint16_t kPathDelta = 0xFFFE;

}  // namespace zerl::rec
