#include <string_view>

#include "feedgate/api/commodity_records.h"

namespace {

constexpr int kMinutesPerDay = 1440;

// Value of the leading decimal digits of a four-character HHMM text (0 when
// it starts with no digit), turned into minutes of the day.
int32_t hhmmToMinutes(std::string_view text) {
  int32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
  }
  return value - (value / 100) * 40;
}

}  // namespace

void ParseOpenIntervals(stExchangeInfo& info) {
  for (int i = 0; i < stExchangeInfo::kMaxSessions; ++i) {
    const std::string& text = info.open_interval[i];
    if (text.size() != 9) continue;
    int32_t begin = hhmmToMinutes(std::string_view(text).substr(0, 4));
    const int32_t end = hhmmToMinutes(std::string_view(text).substr(5, 4));
    // The comparison is unsigned, as the begin minute is an unsigned field
    // of the exchange table.
    if ((info.code == 1 || info.code == 2) &&
        static_cast<uint32_t>(begin) < static_cast<uint32_t>(info.min_index_begin)) {
      begin = info.min_index_begin;
    }
    info.open_begin[i] = begin;
    info.open_end[i] = end;
    info.close_minute = end;
    if (begin > end) {
      info.cross_day[i] = 1;
      info.open_length[i] = end - begin + kMinutesPerDay;
    } else {
      info.open_length[i] = end - begin;
    }
    if (i > 0) {
      // The gap runs from the previous slot's end (0 when that slot was no
      // session), as the exchange table has always computed it.
      const int32_t prior = info.open_end[i - 1];
      info.open_gap[i] = begin - prior + (begin < prior ? kMinutesPerDay : 0);
    }
    ++info.interval_count;
  }
}
