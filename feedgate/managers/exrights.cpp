/*
 * Adjusts the prices of K-line bars for dividend events by way of a working copy. The five prices
 * of each bar go into one list of floats per price, the records are applied to those lists one
 * after another, and the rounded results are written back only at the end, so an exception while
 * the lists are built leaves the bars untouched. Bars must be in ascending time order, since each
 * pass stops at the first bar outside its date range.
 */
#include "feedgate/managers/exrights.h"

#include <array>
#include <cstddef>
#include <exception>

namespace {

constexpr std::size_t kPriceCount = 5;

// The five adjusted prices of a bar, in one fixed order.
std::array<std::int32_t*, kPriceCount> pricesOf(stHistory_T& bar) {
  return {&bar.last_close, &bar.open, &bar.high, &bar.low, &bar.close};
}

struct PriceLists {
  std::array<std::vector<float>, kPriceCount> values;
  // A missing price is carried through untouched: adjusting INT_MAX would
  // turn the mark into a plausible-looking price (and overflow on the way
  // back to an integer).
  std::array<std::vector<bool>, kPriceCount> missing;
};

// With cash_adjust -100 and share_ratio 2, a price of 1000 becomes (1000 - 100) / 2 = 450. A bar
// on the dividend date itself stays as it is.
void adjustForward(PriceLists& lists, const HistoryItems& bars, const stAllocate_T& rec) {
  const auto date = static_cast<std::uint64_t>(rec.dividend_date);
  for (std::size_t i = 0; i < bars.size() && bars[i].time < date; ++i) {
    for (std::size_t k = 0; k < kPriceCount; ++k) {
      if (lists.missing[k][i]) continue;
      float& v = lists.values[k][i];
      v = static_cast<float>((static_cast<double>(v) + rec.cash_adjust) / rec.share_ratio);
    }
  }
}

void adjustBackward(PriceLists& lists, const HistoryItems& bars, const stAllocate_T& rec) {
  const auto date = static_cast<std::uint64_t>(rec.dividend_date);
  // The test comes before the decrement, so i runs from the last bar down to 0 and never wraps.
  // With the same record, 450 becomes 450 * 2 + 100 = 1000.
  for (std::size_t i = bars.size(); i-- > 0 && bars[i].time >= date;) {
    for (std::size_t k = 0; k < kPriceCount; ++k) {
      if (lists.missing[k][i]) continue;
      float& v = lists.values[k][i];
      v = static_cast<float>(static_cast<double>(v) * rec.share_ratio - rec.cash_adjust);
    }
  }
}

}  // namespace

std::uint8_t AdjustDividedKchart(std::shared_ptr<std::vector<stAllocate_T>> records, std::int32_t mode,
                                 std::shared_ptr<stKchartFetchData> result) {
  try {
    if (!records || !result || records->empty() || result->items.empty()) return 0;
    auto& bars = result->items;

    PriceLists lists;
    for (std::size_t k = 0; k < kPriceCount; ++k) {
      lists.values[k].reserve(bars.size());
      lists.missing[k].reserve(bars.size());
    }
    for (auto& bar : bars) {
      auto prices = pricesOf(bar);
      for (std::size_t k = 0; k < kPriceCount; ++k) {
        lists.values[k].push_back(static_cast<float>(*prices[k]));
        // The mark is tested on the integer, because a float cannot hold INT_MAX exactly.
        lists.missing[k].push_back(*prices[k] == kNoPrice);
      }
    }

    if (mode == DIVIDED_FORWARD) {
      for (const auto& rec : *records) adjustForward(lists, bars, rec);
    } else if (mode == DIVIDED_BACKWARD) {
      for (auto it = records->rbegin(); it != records->rend(); ++it) adjustBackward(lists, bars, *it);
    }

    // A result of 474.6 is stored as 475. Even without a record in range, a price above 2^24 can
    // change: 16777217 comes back as 16777216.
    for (std::size_t i = 0; i < bars.size(); ++i) {
      auto prices = pricesOf(bars[i]);
      for (std::size_t k = 0; k < kPriceCount; ++k) {
        if (lists.missing[k][i]) continue;
        *prices[k] = static_cast<std::int32_t>(static_cast<double>(lists.values[k][i]) + 0.5);
      }
    }
    return 0;
  } catch (const std::exception&) {
    return 255;
  }
}
