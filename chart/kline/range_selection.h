#pragma once
// The right-button range selection of a K-line graph: the texts naming the
// first and last bar of the box and the statistics of the bars between
// them (change, highs and lows, average price, bar count). Headless, so the
// graph only draws what these answer.
//
// Threads: any; the functions only read the data they are given. They are
// defined with the graphs (graphs.cpp).

#include <cstdint>
#include <string>
#include <vector>

class CK_Data;

struct stRangeTexts {
    std::wstring start;  // "起:..." for the first corner's bar
    std::wstring end;    // "止:..." for the opposite corner's bar
};

// Minute periods name month, day, hour and minute; others year, month and
// day. Numbers carry no leading zeros. Empty texts for a time that cannot
// be broken down.
stRangeTexts make_RangeTexts(std::int64_t first_time, std::int64_t last_time, bool minute_period);

struct stRangeStats {
    std::int64_t high = 0;
    std::int64_t low = 0;
    std::int64_t volume = 0;
    std::int64_t amount = 0;
    std::int64_t first_close = 0;
    std::int64_t last_close = 0;
    int bars = 0;
};

// Sums over the absolute bars b1..b2 (taken in time order whichever corner
// came first); false for a bar outside the held bars.
bool collect_RangeStats(const CK_Data& data, int b1, int b2, stRangeStats& out);

// The four lines of the statistics (the last one empty); a percentage or
// an average without a base to divide by shows "--".
std::vector<std::wstring> format_RangeStats(const stRangeStats& stats, int decimals);

// The line whose width centres the statistics in the box.
inline constexpr const wchar_t* kRangeStatsTemplate = L"Qirvo：00000.00  Qirvo：00000.00%";
