/*
 * Walks the shown bars from left to right and decides which get a date or time label and where
 * quarter separators stand, then offers the small calculations for the cursor's label. Bar times
 * are split into local calendar parts, and each period family picks the coarsest part that changed
 * since the last labelled bar. A label is dropped when it would stand too close to the one before
 * it. The caller's last_quarter_month is the only state that outlives a call; the functions are
 * otherwise independent of each other.
 */
#include "kline_axis_labels.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <ctime>
#include <cwchar>
#include <string>

namespace {

struct LocalParts {
    int year = 0, month = 0, day = 0, hour = -1, minute = -1;  // year: two digits
};

// INT64_MAX and times that cannot be converted keep the defaults, so month and day are 0 and hour
// and minute -1. The result depends on the process's time zone.
LocalParts partsOf(std::int64_t time) {
    LocalParts p;
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm tm{};
    if (time == INT64_MAX || localtime_r(&t, &tm) == nullptr) return p;
    // Keeps the last two digits: 2024 gives 24 and 2000 gives 0, printed as "00".
    p.year = (tm.tm_year + 1900) % 100;
    p.month = tm.tm_mon + 1;
    p.day = tm.tm_mday;
    p.hour = tm.tm_hour;
    p.minute = tm.tm_min;
    return p;
}

std::wstring fmt2(int a, int b) {
    wchar_t buf[32];
    std::swprintf(buf, 32, L"%02d/%02d", a, b);
    return buf;
}

std::wstring fmt3(int a, int b, int c) {
    wchar_t buf[32];
    std::swprintf(buf, 32, L"%02d/%02d/%02d", a, b, c);
    return buf;
}

std::wstring clock(int h, int m) {
    wchar_t buf[32];
    std::swprintf(buf, 32, L"%02d:%02d", h, m);
    return buf;
}

bool isQuarterStart(int month) { return month == 1 || month == 4 || month == 7 || month == 10; }

}  // namespace

void build_KLineLabels(const stKLineLabelInput& in, int& last_quarter_month, std::vector<stAxisTick>& labels,
                       std::vector<stAxisTick>& separators) {
    labels.clear();
    separators.clear();
    // Both lists are already empty here, so refused input leaves no stale labels, and
    // last_quarter_month stays as it was.
    if (in.strip_width < 2 * in.label_unit || in.last_shown < in.first_shown || !in.time_at) return;
    labels.reserve(static_cast<std::size_t>(in.last_shown - in.first_shown + 1));

    // Centre of the first bar, in whole pixels: strip_left 10 and body 7.6 give 10 + 7 / 2 = 13.
    float x = static_cast<float>(in.strip_left + static_cast<int>(in.body) / 2);
    float lastLabelX = FLT_MIN;
    float previousX = FLT_MIN;
    // These describe the last labelled bar, not the last visited one.
    int lastYear = -1, lastMonth = -1, lastDay = -1, lastHour = -1;
    // With label_unit 6 a label needs more than 48 pixels from the one before, a new year more
    // than 72.
    const float room = 8.0f * static_cast<float>(in.label_unit);
    const float yearRoom = 12.0f * static_cast<float>(in.label_unit);

    auto add = [&](std::wstring text) {
        stAxisTick tick;
        tick.x = static_cast<int>(x);
        tick.text = std::move(text);
        tick.text_shown = true;
        labels.push_back(std::move(tick));
        lastLabelX = x;
    };

    for (int i = in.first_shown; i <= in.last_shown; ++i) {
        const LocalParts t = partsOf(in.time_at(i));
        const bool first = i == in.first_shown;
        // After a label at x = 13 with label_unit 6, the next one needs x above 61. The first bar
        // is labelled without this test.
        const bool hasRoom = x > lastLabelX + room;
        const int p = in.period;
        if (p >= 6 && p <= 8) {
            bool placed = true;
            if (first || (t.day != lastDay && hasRoom))
                add(fmt2(t.month, t.day));
            else if (t.day == lastDay && t.hour != lastHour && hasRoom)
                add(clock(t.hour, t.minute));
            else if (t.day == lastDay && t.hour == lastHour && hasRoom)
                add(std::to_wstring(t.minute));
            else
                placed = false;
            // Updated only when a label was placed. A new day that found no room therefore still
            // counts as new at the following bars and gets its date as soon as there is room.
            if (placed) lastDay = t.day, lastHour = t.hour;
        } else if (p > 8) {
            bool placed = true;
            if (first || (t.day != lastDay && hasRoom))
                add(fmt2(t.month, t.day));
            else if (t.day == lastDay && t.hour != lastHour && hasRoom)
                add(std::to_wstring(t.hour));
            else
                placed = false;
            if (placed) lastDay = t.day, lastHour = t.hour;
        } else if (p >= 1 && p <= 3) {
            // Only the first bar of a quarter's opening month passes: with 10 stored, the first
            // January bar makes a separator and stores 1, and the next January bars are skipped.
            // The stored month carries over into the next call.
            if (isQuarterStart(t.month) && t.month != last_quarter_month) {
                stAxisTick sep;
                sep.x = static_cast<int>(previousX);
                sep.text_shown = false;
                sep.kind = kQuarterSeparator;
                separators.push_back(sep);
                last_quarter_month = t.month;
            }
            // Set after the separator test, so a separator takes the centre of the bar before the
            // quarter's first bar.
            previousX = x;
            bool placed = true;
            // While a new year waits for its wider room, month labels are held back, since that
            // branch asks for the same year.
            if (first || (t.year != lastYear && x > lastLabelX + yearRoom))
                add(fmt3(t.year, t.month, t.day));
            else if (t.year == lastYear && t.month != lastMonth && hasRoom)
                add(fmt2(t.month, t.day));
            else if (t.month == lastMonth && t.day != lastDay && hasRoom)
                add(std::to_wstring(t.day));
            else
                placed = false;
            if (placed) lastYear = t.year, lastMonth = t.month, lastDay = t.day;
        } else if (p == 4 || p == 5) {
            bool placed = true;
            if (first || (t.year != lastYear && hasRoom))
                add(fmt2(t.year, t.month));
            else if (t.year == lastYear && t.month != lastMonth && hasRoom)
                add(std::to_wstring(t.month));
            else
                placed = false;
            if (placed) lastYear = t.year, lastMonth = t.month;
        }
        // Advances for labelled and unlabelled bars alike. x stays fractional so rounding does not
        // add up: from 12 with body 4.5 and gap 1 it runs 17.5, 23, drawn at 17 and 23.
        x = x + in.body + static_cast<float>(in.gap);
    }
}

// Returns an empty text when the time cannot be converted.
std::wstring format_CursorTime(std::int64_t time, int period, bool has_data) {
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm tm{};
    if (localtime_r(&t, &tm) == nullptr) return {};
    wchar_t buf[64];
    if (!has_data) {
        std::wcsftime(buf, 64, L"%H:%M", &tm);
        return buf;
    }
    if (period <= 5) {
        // Starts with Sunday to match tm_wday, where Sunday is 0.
        static const wchar_t* const kWeekdays[] = {L"日", L"一", L"二", L"三", L"四", L"五", L"六"};
        std::wcsftime(buf, 64, L"%Y-%m-%d", &tm);
        return std::wstring(buf) + L" " + kWeekdays[tm.tm_wday % 7];
    }
    std::wcsftime(buf, 64, L"%m/%d %H:%M", &tm);
    return buf;
}

stCursorBox calc_CursorLabelBox(int x, int text_width, int strip_left, int strip_top, int strip_right,
                                int strip_bottom) {
    stCursorBox box{};
    box.top = std::min(strip_top, strip_bottom + 2);
    box.bottom = std::max(strip_top, strip_bottom + 2) - 1;
    // Halving drops an odd pixel: width 41 gives half 20 and a box 2 * 20 + 4 = 44 wide.
    const int half = text_width / 2;
    box.left = x - half - 2;
    box.right = x + half + 2;
    if (box.right > strip_right) {
        box.right = strip_right;
        box.left = strip_right - 2 * half - 4;
    }
    // Tested after the right edge so that the left edge wins: a box wider than the strip starts at
    // strip_left and runs over the right side.
    if (box.left < strip_left) {
        const int shift = strip_left - box.left;
        box.left += shift;
        box.right += shift;
    }
    return box;
}

// The column is divided by the bar step and truncated: 20 pixels into the strip with body 5 and
// gap 1 is 20 / 6, so k = 3. The step must not be zero. Without the keyboard cursor the result is
// not limited by total, so callers have to check it.
int calc_TimeAtIndex(int x, int strip_left, float body, int gap, bool key_driven, int first_shown, int total,
                     int cursor_offset) {
    int k = static_cast<int>(static_cast<float>(x - strip_left) / (body + static_cast<float>(gap)));
    if (key_driven) {
        if (first_shown + k > total)
            k = -1;
        else
            k = cursor_offset;
    }
    return first_shown + k;
}
