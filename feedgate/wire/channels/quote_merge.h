#pragma once
// Merging received quotes into the quote manager's cached records, with the
// change flags, the derived columns and the price limits, plus the sort
// value of a cached column and the ordering of sorted-page keys.
//
// Called inside the quote manager's lock; no allocation, no locking here.

#include <cstdint>

#include "feedgate/api/quote_records.h"
#include "feedgate/wire/wire_records.h"

namespace feedgate::channels {

// Change-flag bits of one column.
inline constexpr std::uint8_t kFlagChanged = 0x01;
inline constexpr std::uint8_t kFlagFalling = 0x04;
inline constexpr std::uint8_t kFlagRising = 0x08;

}  // namespace feedgate::channels

// A full quote record (240 bytes). A cached record without its commodity
// record is left untouched.
void MergeQuote(const stQuote_T& received, stQuoteExt& cached);
// A short quote record (132 bytes, no order book).
void MergeShortQuote(const feedgate::wire::ShortQt& received, stQuoteExt& cached);
// The 64-bit sort value of a column; INT64_MAX for missing values and
// columns without a value.
std::int64_t GetQuoteSortValue(const stQuoteExt& quote, int column);
// Trading minutes of the day before the time (decimal timestamp).
std::uint16_t TradingMinuteOffset(const stExchangeInfo& exchange, std::uint64_t time);
// Ordering of sorted-page keys (sorted-page request records).
bool SortKeyLess(const feedgate::wire::QsReq& a, const feedgate::wire::QsReq& b);
